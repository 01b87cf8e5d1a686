// Prim definitions: the built-in properties of schema types and applied API schemas, read from
// the generatedSchema.usda of the plug-in that declares each schema, and their composition.
#include "pxr/usd/usd/primDefinition.h"

#include "pxr/base/plug/plugin.h"
#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/vt/dictionary.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/schemaRegistry.h"

#include <map>
#include <memory>
#include <mutex>

PXR_NAMESPACE_OPEN_SCOPE

bool UsdPrimDefinition::_LayerAndPath::HasField(const TfToken &key, VtValue *value) const {
    // An entry without a layer reports no fields, which is what an empty definition holds at prim
    // level.
    return layer && layer->HasField(path, key, value);
}

const TfToken &UsdPrimDefinition::Property::GetName() const { return _name; }

bool UsdPrimDefinition::Property::IsAttribute() const { return GetSpecType() == SdfSpecTypeAttribute; }
bool UsdPrimDefinition::Property::IsRelationship() const { return GetSpecType() == SdfSpecTypeRelationship; }

// A missing entry or layer gives the unknown type, so both IsAttribute and IsRelationship are
// false for a property that was not found.
SdfSpecType UsdPrimDefinition::Property::GetSpecType() const {
    return _layerAndPath && _layerAndPath->layer ? _layerAndPath->layer->GetSpecType(_layerAndPath->path)
                                                 : SdfSpecTypeUnknown;
}

// Leaves out the fields that carry values, targets and connections, so what remains is plain
// metadata.
TfTokenVector UsdPrimDefinition::Property::ListMetadataFields() const {
    TfTokenVector out;
    if (!_layerAndPath || !_layerAndPath->layer)
        return out;
    for (const TfToken &f : _layerAndPath->layer->ListFields(_layerAndPath->path))
        if (f != SdfFieldKeys->Default && f != SdfFieldKeys->TimeSamples && f != SdfFieldKeys->TargetPaths &&
            f != SdfChildrenKeys->ConnectionChildren && f != SdfChildrenKeys->RelationshipTargetChildren)
            out.push_back(f);
    return out;
}

// The starting value is what holds when the schema says nothing: uniform for relationships,
// varying for attributes. GetMetadata replaces it only when the field is there, so its result need
// not be checked.
SdfVariability UsdPrimDefinition::Property::GetVariability() const {
    SdfVariability v = IsRelationship() ? SdfVariabilityUniform : SdfVariabilityVarying;
    GetMetadata(SdfFieldKeys->Variability, &v);
    return v;
}

std::string UsdPrimDefinition::Property::GetDocumentation() const {
    std::string doc;
    GetMetadata(SdfFieldKeys->Documentation, &doc);
    return doc;
}

UsdPrimDefinition::Attribute::Attribute(const Property &property) : Property(property) {}
UsdPrimDefinition::Attribute::Attribute(Property &&property) : Property(std::move(property)) {}

// Resolves the authored type token through the Sdf schema; a missing or unknown type name gives an
// invalid SdfValueTypeName.
SdfValueTypeName UsdPrimDefinition::Attribute::GetTypeName() const {
    return SdfSchema::GetInstance().FindType(GetTypeNameToken());
}

TfToken UsdPrimDefinition::Attribute::GetTypeNameToken() const {
    TfToken t;
    GetMetadata(SdfFieldKeys->TypeName, &t);
    return t;
}

// The fallback is the default authored on the schema's class property, so this returns false when
// the schema declares none.
bool UsdPrimDefinition::Attribute::GetFallbackValue(VtValue *value) const {
    return GetMetadata(SdfFieldKeys->Default, value);
}

UsdPrimDefinition::Relationship::Relationship(const Property &property) : Property(property) {}
UsdPrimDefinition::Relationship::Relationship(Property &&property) : Property(std::move(property)) {}

// The returned Property points into this definition's map instead of copying the entry, so it must
// not outlive the definition. An unknown name gives an empty Property.
UsdPrimDefinition::Property UsdPrimDefinition::GetPropertyDefinition(const TfToken &propName) const {
    const auto it = _propLayerAndPathMap.find(propName);
    return it == _propLayerAndPathMap.end() ? Property() : Property(propName, &it->second);
}

// The spec type is tested before converting, so asking for a relationship by this route gives an
// invalid Attribute and not a mislabelled one. GetRelationshipDefinition mirrors this.
UsdPrimDefinition::Attribute UsdPrimDefinition::GetAttributeDefinition(const TfToken &attrName) const {
    Property p = GetPropertyDefinition(attrName);
    return p.IsAttribute() ? Attribute(std::move(p)) : Attribute();
}

UsdPrimDefinition::Relationship UsdPrimDefinition::GetRelationshipDefinition(const TfToken &relName) const {
    Property p = GetPropertyDefinition(relName);
    return p.IsRelationship() ? Relationship(std::move(p)) : Relationship();
}

SdfSpecType UsdPrimDefinition::GetSpecType(const TfToken &propName) const {
    return GetPropertyDefinition(propName).GetSpecType();
}

std::string UsdPrimDefinition::GetDocumentation() const {
    VtValue v;
    return _primLayerAndPath.HasField(SdfFieldKeys->Documentation, &v) && v.IsHolding<std::string>()
               ? v.UncheckedGet<std::string>()
               : std::string();
}

// Merges one schema class into the definition. Schemas added earlier are stronger, so callers must
// add them in order of strength. A missing layer or class prim adds nothing.
void UsdPrimDefinition::_AddSchema(const SdfLayerHandle &layer, const SdfPath &classPath,
                                   const std::string &propPrefix) {
    if (!layer || layer->GetSpecType(classPath) != SdfSpecTypePrim)
        return;
    // Only the first schema added supplies prim-level fields such as the documentation.
    if (!_primLayerAndPath.layer)
        _primLayerAndPath = {layer, classPath};
    for (const TfToken &prop : layer->GetFieldAs<TfTokenVector>(classPath, SdfChildrenKeys->PropertyChildren)) {
        const TfToken token(propPrefix.empty() ? prop.GetString() : SdfPath::JoinIdentifier(propPrefix, prop.GetString()));
        // A name already present came from a stronger schema and is kept, which also stops
        // _properties from listing it twice.
        if (_propLayerAndPathMap.count(token))
            continue;
        // The key carries the prefix but the path does not: fields are read from the property as
        // it is spelled in the schema file.
        _propLayerAndPathMap[token] = {layer, classPath.AppendProperty(prop)};
        _properties.push_back(token);
    }
}

// --- the registry's definitions ---

namespace {

// The mutex guards both maps. Definitions sit behind unique_ptr and no entry is ever erased, so
// raw pointers handed out stay valid while the maps grow.
struct DefinitionCache {
    std::mutex mutex;
    std::map<std::string, SdfLayerRefPtr> layers;  // generatedSchema.usda by file
    std::map<std::string, std::unique_ptr<UsdPrimDefinition>> composed;
};

// Allocated once and never destroyed, so definitions remain usable even while other statics are
// torn down at exit.
DefinitionCache &cache() {
    static DefinitionCache *c = new DefinitionCache;
    return *c;
}

}  // namespace

// The schema's class prim: "/<schema name>" in its plug-in's generatedSchema.usda. The cache's
// mutex is held by the caller.
static bool findSchemaClass(const TfToken &schemaName, SdfLayerHandle *layer, SdfPath *path) {
    const TfType type = UsdSchemaRegistry::GetTypeFromSchemaTypeName(schemaName);
    if (!type)
        return false;
    const PlugPluginPtr plugin = PlugRegistry::GetInstance().GetPluginForType(type);
    if (!plugin)
        return false;
    const std::string file = plugin->FindPluginResource("generatedSchema.usda");
    if (file.empty())
        return false;
    DefinitionCache &c = cache();
    auto it = c.layers.find(file);
    // A failed open is stored as a null layer, so the same file is not tried again on each lookup.
    if (it == c.layers.end())
        it = c.layers.emplace(file, SdfLayer::FindOrOpen(file)).first;
    if (!it->second)
        return false;
    *layer = SdfLayerHandle(it->second);
    *path = SdfPath::AbsoluteRootPath().AppendChild(schemaName);
    // The outputs are filled in even when no class prim is found there, so callers may use them
    // only after a true result.
    return (*layer)->GetSpecType(*path) == SdfSpecTypePrim;
}

// The namespace the schema file's customLayerData gives a multiple-apply schema
// (multipleApplyAPISchemas = { string <schema name> = "<namespace>" }); empty when it gives none.
static TfToken namespaceOf(const SdfLayerHandle &layer, const TfToken &schemaName) {
    const VtValue data = layer->GetField(SdfPath::AbsoluteRootPath(), SdfFieldKeys->CustomLayerData);
    if (!data.IsHolding<VtDictionary>())
        return TfToken();
    const VtDictionary &dict = data.UncheckedGet<VtDictionary>();
    const auto schemas = dict.find("multipleApplyAPISchemas");
    if (schemas == dict.end() || !schemas->second.IsHolding<VtDictionary>())
        return TfToken();
    const VtDictionary &names = schemas->second.UncheckedGet<VtDictionary>();
    const auto ns = names.find(schemaName.GetString());
    // With multipleApplyAPISchemas = { string CollectionAPI = "collection" }, looking up
    // CollectionAPI gives "collection".
    return ns != names.end() && ns->second.IsHolding<std::string>() ? TfToken(ns->second.UncheckedGet<std::string>())
                                                                    : TfToken();
}

// Single-apply, non-applied and unknown names all give an empty token before the cache is touched.
TfToken UsdSchemaRegistry::GetPropertyNamespacePrefix(const TfToken &multiApplyAPISchemaName) const {
    if (!IsMultipleApplyAPISchema(GetTypeFromSchemaTypeName(multiApplyAPISchemaName)))
        return TfToken();
    // findSchemaClass reads and fills the layer cache and does not lock by itself.
    std::lock_guard<std::mutex> lock(cache().mutex);
    SdfLayerHandle layer;
    SdfPath path;
    return findSchemaClass(multiApplyAPISchemaName, &layer, &path) ? namespaceOf(layer, multiApplyAPISchemaName)
                                                                   : TfToken();
}

// Abstract types, API schemas and unknown names give null, so a non-null result belongs to a
// concrete type.
const UsdPrimDefinition *UsdSchemaRegistry::FindConcretePrimDefinition(const TfToken &typeName) const {
    if (!IsConcrete(GetTypeFromSchemaTypeName(typeName)))
        return nullptr;
    return _Composed(typeName, TfTokenVector());
}

const UsdPrimDefinition *UsdSchemaRegistry::FindAppliedAPIPrimDefinition(const TfToken &typeName) const {
    if (!IsAppliedAPISchema(GetTypeFromSchemaTypeName(typeName)))
        return nullptr;
    // The definition of the schema alone, instance names left as the template has them.
    DefinitionCache &c = cache();
    // The "api:" prefix keeps these entries apart from the "prim:" keys that _Composed writes into
    // the same map.
    const std::string key = "api:" + typeName.GetString();
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.composed.find(key);
    if (it == c.composed.end()) {
        std::unique_ptr<UsdPrimDefinition> def(new UsdPrimDefinition);
        SdfLayerHandle layer;
        SdfPath path;
        if (findSchemaClass(typeName, &layer, &path))
            def->_AddSchema(layer, path, std::string());
        // Recorded even when the schema class was not found; the caller then gets a definition
        // with no properties, not null.
        def->_appliedAPISchemas.push_back(typeName);
        it = c.composed.emplace(key, std::move(def)).first;
    }
    return it->second.get();
}

// An empty type with no API schemas has the key "prim:", so every caller shares one cached
// definition.
const UsdPrimDefinition *UsdSchemaRegistry::GetEmptyPrimDefinition() const {
    return _Composed(TfToken(), TfTokenVector());
}

// Hands out a copy that the caller owns, leaving the shared cached definition alone.
std::unique_ptr<UsdPrimDefinition> UsdSchemaRegistry::BuildComposedPrimDefinition(
    const TfToken &primType, const TfTokenVector &appliedAPISchemas) const {
    const UsdPrimDefinition *def = _Composed(primType, appliedAPISchemas);
    return std::unique_ptr<UsdPrimDefinition>(new UsdPrimDefinition(*def));
}

// Returns the cached definition for a type plus its API schemas, building it on first request. The
// key keeps the order of the schemas, since order decides strength: Mesh with A then B is
// "prim:Mesh;A;B", a separate entry from "prim:Mesh;B;A".
const UsdPrimDefinition *UsdSchemaRegistry::_Composed(const TfToken &primType,
                                                      const TfTokenVector &appliedAPISchemas) const {
    std::string key = "prim:" + primType.GetString();
    for (const TfToken &api : appliedAPISchemas)
        key += ";" + api.GetString();
    DefinitionCache &c = cache();
    // Held for the whole build, so two threads cannot compose the same key at once. The mutex is
    // not recursive: nothing called below may lock it again.
    std::lock_guard<std::mutex> lock(c.mutex);
    auto it = c.composed.find(key);
    if (it != c.composed.end())
        return it->second.get();
    std::unique_ptr<UsdPrimDefinition> def(new UsdPrimDefinition);
    SdfLayerHandle layer;
    SdfPath path;
    // The prim type goes in first, so its properties win over API schema properties of the same
    // name.
    if (!primType.IsEmpty() && findSchemaClass(primType, &layer, &path))
        def->_AddSchema(layer, path, std::string());
    for (const TfToken &api : appliedAPISchemas) {
        const auto split = GetTypeNameAndInstance(api);
        if (findSchemaClass(split.first, &layer, &path)) {
            // An instance's properties go under the schema's namespace and the instance name.
            const TfToken ns = split.second.IsEmpty() ? TfToken() : namespaceOf(layer, split.first);
            // For "CollectionAPI:lights" and the namespace "collection" the prefix is
            // "collection:lights", so a property "includeRoot" is entered as
            // "collection:lights:includeRoot".
            def->_AddSchema(layer, path,
                            ns.IsEmpty() ? std::string() : SdfPath::JoinIdentifier(ns.GetString(), split.second.GetString()));
        }
        // The name is listed even when its class could not be found, so the list always matches
        // what was asked for.
        def->_appliedAPISchemas.push_back(api);
    }
    return c.composed.emplace(key, std::move(def)).first->second.get();
}

PXR_NAMESPACE_CLOSE_SCOPE
