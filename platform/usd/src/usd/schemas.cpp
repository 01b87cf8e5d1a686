// Schema classes, the schema registry's names and kinds, and applied API schemas on prims.
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/primDefinition.h"
#include "pxr/usd/usd/schemaBase.h"
#include "pxr/usd/usd/schemaRegistry.h"
#include "pxr/usd/usd/typed.h"

#include "usdInternal.h"

#include "pxr/base/plug/registry.h"
#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/usd/sdf/listOp.h"
#include "pxr/usd/sdf/schema.h"

#include <algorithm>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) {
    // Name lookups in this file search the types derived from UsdSchemaBase, so the other two must
    // declare it as their base.
    TfType::Define<UsdSchemaBase>();
    TfType::Define<UsdTyped, TfType::Bases<UsdSchemaBase>>();
    TfType::Define<UsdAPISchemaBase, TfType::Bases<UsdSchemaBase>>();
}

namespace {

const TfToken &apiSchemasKey() {
    static const TfToken key("apiSchemas");
    return key;
}

// Matches the text of a plug-in's "schemaKind" entry exactly. Missing or unknown text becomes
// Invalid, which the kind queries below treat as neither concrete, abstract nor API.
UsdSchemaKind kindFromText(const std::string &s) {
    if (s == "abstractBase")
        return UsdSchemaKind::AbstractBase;
    if (s == "abstractTyped")
        return UsdSchemaKind::AbstractTyped;
    if (s == "concreteTyped")
        return UsdSchemaKind::ConcreteTyped;
    if (s == "nonAppliedAPI")
        return UsdSchemaKind::NonAppliedAPI;
    if (s == "singleApplyAPI")
        return UsdSchemaKind::SingleApplyAPI;
    if (s == "multipleApplyAPI")
        return UsdSchemaKind::MultipleApplyAPI;
    return UsdSchemaKind::Invalid;
}

TfType schemaBaseType() { return TfType::Find<UsdSchemaBase>(); }

// The apiSchemas list ops of every layer composed from weakest to strongest.
std::vector<TfToken> composedApiSchemas(const UsdStage &stage, const SdfPath &path) {
    const std::vector<Usd_Opinion> ops = Usd_Opinions(stage, path);
    std::vector<TfToken> items;
    // The strongest opinion comes first in the list, so it is walked backwards. If a weaker layer
    // prepends an API schema and a stronger one deletes it, the result lacks it.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const VtValue v = it->layer->GetField(it->path, apiSchemasKey());
        if (v.IsHolding<SdfTokenListOp>())
            v.UncheckedGet<SdfTokenListOp>().ApplyOperations(&items);
    }
    return items;
}

}  // namespace

// --- registry ---

UsdSchemaRegistry::UsdSchemaRegistry() = default;

// Created on first use and never destroyed, so references to it hold until the process ends.
UsdSchemaRegistry &UsdSchemaRegistry::GetInstance() {
    static UsdSchemaRegistry *r = new UsdSchemaRegistry;
    return *r;
}

// The schema name is the alias the type has under UsdSchemaBase, not its C++ type name. It must be
// the only alias: with none or several the result is empty, and callers treat that as having no
// schema name.
TfToken UsdSchemaRegistry::GetSchemaTypeName(const TfType &schemaType) {
    if (!schemaType)
        return TfToken();
    const std::vector<std::string> aliases = schemaBaseType().GetAliases(schemaType);
    return aliases.size() == 1 ? TfToken(aliases[0]) : TfToken();
}

TfToken UsdSchemaRegistry::GetConcreteSchemaTypeName(const TfType &schemaType) {
    return IsConcrete(schemaType) ? GetSchemaTypeName(schemaType) : TfToken();
}

// Non-applied API schemas are included here, unlike in IsAppliedAPISchema, because they have a
// name even though it is never written on a prim.
TfToken UsdSchemaRegistry::GetAPISchemaTypeName(const TfType &schemaType) {
    const UsdSchemaKind k = GetSchemaKind(schemaType);
    const bool api = k == UsdSchemaKind::NonAppliedAPI || k == UsdSchemaKind::SingleApplyAPI ||
                     k == UsdSchemaKind::MultipleApplyAPI;
    return api ? GetSchemaTypeName(schemaType) : TfToken();
}

// The inverse of GetSchemaTypeName. An empty or unknown name gives the unknown TfType, which
// GetSchemaKind turns into Invalid, so results can be passed on without a check.
TfType UsdSchemaRegistry::GetTypeFromSchemaTypeName(const TfToken &typeName) {
    if (typeName.IsEmpty())
        return TfType();
    return schemaBaseType().FindDerivedByName(typeName.GetString());
}

TfType UsdSchemaRegistry::GetConcreteTypeFromSchemaTypeName(const TfToken &typeName) {
    const TfType t = GetTypeFromSchemaTypeName(typeName);
    return IsConcrete(t) ? t : TfType();
}

// Filters through GetAPISchemaTypeName, so a type that is no API schema, or has no single alias,
// comes back as unknown.
TfType UsdSchemaRegistry::GetAPITypeFromSchemaTypeName(const TfToken &typeName) {
    const TfType t = GetTypeFromSchemaTypeName(typeName);
    return GetAPISchemaTypeName(t).IsEmpty() ? TfType() : t;
}

// Classifies a type in three steps: anything outside the UsdSchemaBase tree is Invalid, the three
// base classes are recognised directly, and the rest are looked up in plug-in metadata.
UsdSchemaKind UsdSchemaRegistry::GetSchemaKind(const TfType &schemaType) {
    if (!schemaType || !schemaType.IsA(schemaBaseType()))
        return UsdSchemaKind::Invalid;
    // These are defined in code at the top of this file, so their kind does not depend on plug-in
    // metadata.
    if (schemaType == schemaBaseType() || schemaType == TfType::Find<UsdTyped>() ||
        schemaType == TfType::Find<UsdAPISchemaBase>())
        return UsdSchemaKind::AbstractBase;
    return kindFromText(PlugRegistry::GetInstance().GetStringFromPluginMetaData(schemaType, "schemaKind"));
}

UsdSchemaKind UsdSchemaRegistry::GetSchemaKind(const TfToken &typeName) {
    return GetSchemaKind(GetTypeFromSchemaTypeName(typeName));
}

bool UsdSchemaRegistry::IsConcrete(const TfType &primType) {
    return GetSchemaKind(primType) == UsdSchemaKind::ConcreteTyped;
}

// The base classes count as abstract along with abstract typed schemas.
bool UsdSchemaRegistry::IsAbstract(const TfType &primType) {
    const UsdSchemaKind k = GetSchemaKind(primType);
    return k == UsdSchemaKind::AbstractTyped || k == UsdSchemaKind::AbstractBase;
}

// Decided by inheritance and not by schema kind, so abstract typed schemas and UsdTyped itself
// pass.
bool UsdSchemaRegistry::IsTyped(const TfType &primType) { return primType && primType.IsA(TfType::Find<UsdTyped>()); }

bool UsdSchemaRegistry::IsAppliedAPISchema(const TfType &apiSchemaType) {
    const UsdSchemaKind k = GetSchemaKind(apiSchemaType);
    return k == UsdSchemaKind::SingleApplyAPI || k == UsdSchemaKind::MultipleApplyAPI;
}

bool UsdSchemaRegistry::IsMultipleApplyAPISchema(const TfType &apiSchemaType) {
    return GetSchemaKind(apiSchemaType) == UsdSchemaKind::MultipleApplyAPI;
}

// Splits at the first colon only, so instance names may be namespaced: "CollectionAPI:lights:key"
// gives "CollectionAPI" and "lights:key". Without a colon the instance is empty, which is how
// single-apply names are told apart.
std::pair<TfToken, TfToken> UsdSchemaRegistry::GetTypeNameAndInstance(const TfToken &apiSchemaName) {
    const std::string &s = apiSchemaName.GetString();
    const size_t colon = s.find(':');
    if (colon == std::string::npos)
        return {apiSchemaName, TfToken()};
    return {TfToken(s.substr(0, colon)), TfToken(s.substr(colon + 1))};
}

// The instance must be a valid identifier, possibly namespaced: "lights:key" passes and "1st" does
// not. The schema must also be multiple-apply, so single-apply and unknown names are refused
// whatever the instance.
bool UsdSchemaRegistry::IsAllowedAPISchemaInstanceName(const TfToken &apiSchemaName, const TfToken &instanceName) {
    if (instanceName.IsEmpty() || !SdfPath::IsValidNamespacedIdentifier(instanceName.GetString()))
        return false;
    return IsMultipleApplyAPISchema(GetTypeFromSchemaTypeName(apiSchemaName));
}

// --- schema classes ---

UsdSchemaBase::UsdSchemaBase(const UsdPrim &prim) : _prim(prim) {}
UsdSchemaBase::UsdSchemaBase(const UsdSchemaBase &otherSchema) : _prim(otherSchema._prim) {}
UsdSchemaBase::~UsdSchemaBase() = default;

// The base class declares no attributes, so the flag makes no difference. UsdTyped and
// UsdAPISchemaBase return this same empty list.
const std::vector<TfToken> &UsdSchemaBase::GetSchemaAttributeNames(bool) {
    static const std::vector<TfToken> none;
    return none;
}

// Accepts any prim; UsdTyped and UsdAPISchemaBase replace this with real checks.
bool UsdSchemaBase::_IsCompatible() const { return true; }

// Creates an attribute for a schema class and optionally gives it a value. Sparse writing applies
// only to non-custom attributes, since a custom one has no schema fallback to rely on and must be
// authored.
UsdAttribute UsdSchemaBase::_CreateAttr(TfToken const &attrName, SdfValueTypeName const &typeName, bool custom,
                                        SdfVariability variability, VtValue const &defaultValue,
                                        bool writeSparsely) const {
    UsdPrim prim(GetPrim());
    if (writeSparsely && !custom) {
        // Nothing to write when the value is absent or equals what the schema already gives.
        UsdAttribute attr = prim.GetAttribute(attrName);
        VtValue fallback;
        // With no authored value, Get returns the fallback, so equality means that authoring would
        // change nothing. For a fallback of 1.0, a defaultValue of 1.0 writes nothing and 2.0 goes
        // on to create the attribute. An authored value rules out the shortcut even if it is
        // equal, because the caller's value must still go to the edit target.
        if (defaultValue.IsEmpty() ||
            (attr && !attr.HasAuthoredValue() && attr.Get(&fallback) && fallback == defaultValue))
            return attr;
    }
    UsdAttribute attr(prim.CreateAttribute(attrName, typeName, custom, variability));
    // An empty defaultValue creates the attribute without a value.
    if (attr && !defaultValue.IsEmpty())
        attr.Set(defaultValue);
    return attr;
}

const TfType &UsdSchemaBase::_GetTfType() const { return TfType::Find<UsdSchemaBase>(); }

UsdTyped::~UsdTyped() = default;

const std::vector<TfToken> &UsdTyped::GetSchemaAttributeNames(bool includeInherited) {
    return UsdSchemaBase::GetSchemaAttributeNames(includeInherited);
}

// Only a null stage is an error. A path with no prim gives a schema object around an invalid prim,
// so callers must test the result.
UsdTyped UsdTyped::Get(const UsdStagePtr &stage, const SdfPath &path) {
    if (!stage) {
        TF_CODING_ERROR("Invalid stage");
        return UsdTyped();
    }
    return UsdTyped(stage->GetPrimAtPath(path));
}

// Compatible when the prim's composed type is, or derives from, the type that _GetTfType reports.
bool UsdTyped::_IsCompatible() const { return GetPrim().IsA(_GetTfType()); }

const TfType &UsdTyped::_GetTfType() const { return TfType::Find<UsdTyped>(); }

UsdAPISchemaBase::~UsdAPISchemaBase() = default;

const std::vector<TfToken> &UsdAPISchemaBase::GetSchemaAttributeNames(bool includeInherited) {
    return UsdSchemaBase::GetSchemaAttributeNames(includeInherited);
}

const TfType &UsdAPISchemaBase::_GetTfType() const { return TfType::Find<UsdAPISchemaBase>(); }

bool UsdAPISchemaBase::_IsCompatible() const {
    // A non-applied API schema leaves no mark on a prim, so there is nothing to compare with.
    if (!IsAppliedAPISchema())
        return true;
    // An empty _instanceName is passed on as it is, and _HasAPI then accepts any instance of the
    // schema.
    return IsMultipleApplyAPISchema() ? GetPrim()._HasAPI(_GetTfType(), _instanceName) : GetPrim()._HasAPI(_GetTfType());
}

// Collects the instance part of each applied name that belongs to the schema, in applied order:
// "CollectionAPI:lights" and "CollectionAPI:shadows" give "lights" and "shadows". A type without a
// schema name gives an empty list.
std::vector<TfToken> UsdAPISchemaBase::_GetMultipleApplyInstanceNames(const UsdPrim &prim, const TfType &schemaType) {
    std::vector<TfToken> out;
    const TfToken name = UsdSchemaRegistry::GetSchemaTypeName(schemaType);
    if (name.IsEmpty())
        return out;
    for (const TfToken &applied : prim.GetAppliedSchemas()) {
        const auto split = UsdSchemaRegistry::GetTypeNameAndInstance(applied);
        if (split.first == name && !split.second.IsEmpty())
            out.push_back(split.second);
    }
    return out;
}

// --- prims and schemas ---

const UsdPrimDefinition &Usd_GetPrimDefinition(const UsdStage &stage, const SdfPath &primPath) {
    const UsdSchemaRegistry &reg = UsdSchemaRegistry::GetInstance();
    // The root path has neither a type nor API schemas, so it gets the shared empty definition.
    if (primPath.IsAbsoluteRootPath())
        return *reg.GetEmptyPrimDefinition();
    TfToken typeName;
    // Opinions come strongest first, so the first type name found wins and weaker ones are not
    // read. A field holding some other value type is passed over.
    for (const Usd_Opinion &op : Usd_Opinions(stage, primPath)) {
        VtValue v;
        if (op.layer->HasField(op.path, SdfFieldKeys->TypeName, &v) && v.IsHolding<TfToken>()) {
            typeName = v.UncheckedGet<TfToken>();
            break;
        }
    }
    // An abstract or unknown type adds no built-in properties, but the API schemas applied to the
    // prim still count.
    if (!UsdSchemaRegistry::IsConcrete(UsdSchemaRegistry::GetTypeFromSchemaTypeName(typeName)))
        typeName = TfToken();
    const UsdPrim prim = stage.GetPrimAtPath(primPath);
    // The reference is to an entry in the registry's cache and stays valid. It is not updated when
    // the prim's type or API schemas change, so ask again after such an edit.
    return *reg._Composed(typeName, prim ? prim.GetAppliedSchemas() : TfTokenVector());
}

const UsdPrimDefinition &UsdPrim::GetPrimDefinition() const {
    // An invalid prim gets the empty definition, so there is always something to return a
    // reference to.
    if (!IsValid())
        return *UsdSchemaRegistry::GetInstance().GetEmptyPrimDefinition();
    return Usd_GetPrimDefinition(*_Stage(), _path);
}

// A prim without a type name is not a schema of any kind here, so the answer is false even for
// UsdSchemaBase.
bool UsdPrim::IsA(const TfType &schemaType) const {
    if (!IsValid() || !schemaType)
        return false;
    const TfType t = UsdSchemaRegistry::GetTypeFromSchemaTypeName(GetTypeName());
    return t && t.IsA(schemaType);
}

// Composes the authored names and keeps those whose form fits the registered kind, in composed
// order. The names left out stay in the layers.
std::vector<TfToken> UsdPrim::GetAppliedSchemas() const {
    if (!IsValid())
        return {};
    std::vector<TfToken> out;
    for (const TfToken &name : composedApiSchemas(*_Stage(), _path)) {
        const auto split = UsdSchemaRegistry::GetTypeNameAndInstance(name);
        const TfType t = UsdSchemaRegistry::GetTypeFromSchemaTypeName(split.first);
        const UsdSchemaKind k = UsdSchemaRegistry::GetSchemaKind(t);
        // A bare name needs a single-apply schema and a name with an instance needs a
        // multiple-apply one. "CollectionAPI" alone is dropped, as is an instance of a
        // single-apply schema.
        const bool fits = split.second.IsEmpty() ? k == UsdSchemaKind::SingleApplyAPI
                                                 : k == UsdSchemaKind::MultipleApplyAPI;
        if (fits)
            out.push_back(name);
    }
    return out;
}

namespace {

bool contains(const std::vector<TfToken> &items, const TfToken &name) {
    return std::find(items.begin(), items.end(), name) != items.end();
}

// Takes the list by value, so the caller's stays intact, and removes every occurrence of the name.
std::vector<TfToken> without(std::vector<TfToken> items, const TfToken &name) {
    items.erase(std::remove(items.begin(), items.end(), name), items.end());
    return items;
}

// The applied name for schemaType (with instance for multiple-apply); empty, with a coding error,
// when the type is not an applied API schema of the right kind or has no registered name.
TfToken appliedName(const TfType &schemaType, const TfToken *instanceName, const char *what) {
    const UsdSchemaKind kind = UsdSchemaRegistry::GetSchemaKind(schemaType);
    // A null instanceName asks for single-apply. A pointer to an empty token still asks for
    // multiple-apply and fails the instance check below.
    const UsdSchemaKind wanted = instanceName ? UsdSchemaKind::MultipleApplyAPI : UsdSchemaKind::SingleApplyAPI;
    if (kind != wanted) {
        TF_CODING_ERROR("%s: provided schema type '%s' is not a %s API schema type.", what,
                        schemaType.GetTypeName().c_str(), instanceName ? "multiple-apply" : "single-apply");
        return TfToken();
    }
    const TfToken name = UsdSchemaRegistry::GetSchemaTypeName(schemaType);
    if (name.IsEmpty()) {
        TF_CODING_ERROR("%s: schema type '%s' has no registered schema name.", what, schemaType.GetTypeName().c_str());
        return TfToken();
    }
    if (!instanceName)
        return name;
    if (!UsdSchemaRegistry::IsAllowedAPISchemaInstanceName(name, *instanceName)) {
        TF_CODING_ERROR("%s: '%s' is not an allowed instance name for '%s'.", what, instanceName->GetText(),
                        name.GetText());
        return TfToken();
    }
    // Builds the same form that GetTypeNameAndInstance takes apart, for example "CollectionAPI"
    // and "lights" to "CollectionAPI:lights".
    return TfToken(name.GetString() + ":" + instanceName->GetString());
}

}  // namespace

// A type of the wrong kind raises a coding error in appliedName and gives false, so multiple-apply
// schemas need the overload with an instance name.
bool UsdPrim::_HasAPI(const TfType &schemaType) const {
    const TfToken name = appliedName(schemaType, nullptr, "HasAPI");
    return !name.IsEmpty() && contains(GetAppliedSchemas(), name);
}

bool UsdPrim::_HasAPI(const TfType &schemaType, const TfToken &instanceName) const {
    // This case is handled here because appliedName would reject an empty instance name.
    if (instanceName.IsEmpty()) {
        // Without an instance: whether any instance is applied.
        if (!UsdSchemaRegistry::IsMultipleApplyAPISchema(schemaType)) {
            TF_CODING_ERROR("HasAPI: provided schema type '%s' is not a multiple-apply API schema type.",
                            schemaType.GetTypeName().c_str());
            return false;
        }
        // Comparing only the part before the colon makes every instance match.
        const TfToken name = UsdSchemaRegistry::GetSchemaTypeName(schemaType);
        for (const TfToken &applied : GetAppliedSchemas())
            if (UsdSchemaRegistry::GetTypeNameAndInstance(applied).first == name)
                return true;
        return false;
    }
    const TfToken name = appliedName(schemaType, &instanceName, "HasAPI");
    return !name.IsEmpty() && contains(GetAppliedSchemas(), name);
}

// Nothing is authored unless appliedName accepts the type, so a bad request leaves the layer as it
// was. The other apply and remove calls follow the same pattern.
bool UsdPrim::_ApplyAPI(const TfType &schemaType) const {
    const TfToken name = appliedName(schemaType, nullptr, "ApplyAPI");
    return !name.IsEmpty() && AddAppliedSchema(name);
}

bool UsdPrim::_ApplyAPI(const TfType &schemaType, const TfToken &instanceName) const {
    const TfToken name = appliedName(schemaType, &instanceName, "ApplyAPI");
    return !name.IsEmpty() && AddAppliedSchema(name);
}

bool UsdPrim::_RemoveAPI(const TfType &schemaType) const {
    const TfToken name = appliedName(schemaType, nullptr, "RemoveAPI");
    return !name.IsEmpty() && RemoveAppliedSchema(name);
}

bool UsdPrim::_RemoveAPI(const TfType &schemaType, const TfToken &instanceName) const {
    const TfToken name = appliedName(schemaType, &instanceName, "RemoveAPI");
    return !name.IsEmpty() && RemoveAppliedSchema(name);
}

namespace {

// Reads the edit target's apiSchemas list op at the prim, lets edit change it, and writes it back.
template <class Edit>
bool editApiSchemas(UsdStage *stage, const UsdPrim &prim, const TfToken &name, const char *verb, Edit edit) {
    if (!prim.IsValid() || prim.IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot %s schema '%s' on invalid prim <%s>", verb, name.GetText(), prim.GetPath().GetText());
        return false;
    }
    const SdfLayerHandle layer = stage->GetEditTarget().GetLayer();
    const SdfPath spec = stage->GetEditTarget().MapToSpecPath(prim.GetPath());
    // This runs for removals too, because the deletion they author needs a spec to hold it.
    if (!SdfJustCreatePrimInLayer(layer, spec))
        return false;
    const VtValue v = layer->GetField(spec, apiSchemasKey());
    // With no authored field the edit starts from an empty, non-explicit op, so the change
    // combines with weaker layers and does not replace their lists.
    SdfTokenListOp op = v.IsHolding<SdfTokenListOp>() ? v.UncheckedGet<SdfTokenListOp>() : SdfTokenListOp();
    edit(op);
    layer->SetField(spec, apiSchemasKey(), VtValue(op));
    return true;
}

}  // namespace

bool UsdPrim::AddAppliedSchema(const TfToken &appliedSchemaName) const {
    // Explicit lists gain the name at the end; otherwise it is prepended unless already listed,
    // and an earlier deletion of it is dropped.
    return editApiSchemas(_Stage(), *this, appliedSchemaName, "apply", [&](SdfTokenListOp &op) {
        // An explicit list ignores weaker layers and has no use for prepends or deletions, so only
        // its own items change.
        if (op.IsExplicit()) {
            if (!contains(op.GetExplicitItems(), appliedSchemaName)) {
                std::vector<TfToken> items = op.GetExplicitItems();
                items.push_back(appliedSchemaName);
                op.SetExplicitItems(items);
            }
            return;
        }
        op.SetDeletedItems(without(op.GetDeletedItems(), appliedSchemaName));
        if (!contains(op.GetPrependedItems(), appliedSchemaName) && !contains(op.GetAppendedItems(), appliedSchemaName)) {
            std::vector<TfToken> items = op.GetPrependedItems();
            // The name goes to the end of the prepended items, so schemas applied earlier in this
            // layer stay stronger: [A] becomes [A, B].
            items.push_back(appliedSchemaName);
            op.SetPrependedItems(items);
        }
    });
}

bool UsdPrim::RemoveAppliedSchema(const TfToken &appliedSchemaName) const {
    return editApiSchemas(_Stage(), *this, appliedSchemaName, "remove", [&](SdfTokenListOp &op) {
        // An explicit list already hides weaker layers, so taking the name out is enough and no
        // deletion is needed.
        if (op.IsExplicit()) {
            op.SetExplicitItems(without(op.GetExplicitItems(), appliedSchemaName));
            return;
        }
        // Both lists are cleaned because a list op applies deletions before prepends and appends;
        // a name left in either would come back.
        op.SetPrependedItems(without(op.GetPrependedItems(), appliedSchemaName));
        op.SetAppendedItems(without(op.GetAppendedItems(), appliedSchemaName));
        // Weaker layers may apply it too: a deletion removes it from the composed list.
        std::vector<TfToken> deleted = without(op.GetDeletedItems(), appliedSchemaName);
        // The old entry was taken out first, so repeated removals leave the name in the deleted
        // items just once. It is recorded even if no layer applies the schema now.
        deleted.push_back(appliedSchemaName);
        op.SetDeletedItems(deleted);
    });
}

PXR_NAMESPACE_CLOSE_SCOPE
