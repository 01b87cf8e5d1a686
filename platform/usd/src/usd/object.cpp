/*
 * Answers queries about prims and properties by combining what the stage's layers hold at a path
 * with the prim's schema definition and the registered field fallbacks. An object carries a stage
 * pointer, its path and an expected spec kind, so results are worked out from the layers when
 * asked for, with IsValid as the shared precondition check. Single fields are taken from the
 * strongest opinion, while children names are gathered from the weakest layer up. Edits map the
 * path into the stage's current edit target; SetMetadata and the Create methods also refuse paths
 * below an instance before they write.
 */
#include "pxr/usd/usd/object.h"

#include "usdInternal.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/usd/sdf/detail/layerEdits.h"
#include "pxr/usd/sdf/schema.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/primDefinition.h"
#include "pxr/usd/usd/property.h"
#include "pxr/usd/usd/stage.h"

#include <algorithm>
#include <set>

PXR_NAMESPACE_OPEN_SCOPE

namespace {

// The strongest authored value of a field at path among the stage's layers.
bool strongestField(const UsdStage &stage, const SdfPath &path, const TfToken &field, VtValue *value) {
    // Stops at the first layer that has the field and merges nothing, so a dictionary comes back
    // as that one layer wrote it; GetCustomData does its own merging. HasAuthoredMetadata passes a
    // null value to test for presence.
    for (const Usd_Opinion &op : Usd_Opinions(stage, path))
        if (op.layer->HasField(op.path, field, value))
            return true;
    return false;
}

// The field as the prim definition gives it, for built-in properties.
bool definedField(const UsdStage &stage, const SdfPath &path, const TfToken &field, VtValue *value) {
    if (!path.IsPrimPropertyPath())
        return false;
    return Usd_GetPrimDefinition(stage, path.GetPrimPath())
        .GetPropertyDefinition(path.GetNameToken())
        .GetMetadata(field, value);
}

// The specifier the strongest opinion other than over gives; over when none does.
SdfSpecifier specifierOf(const std::vector<Usd_Opinion> &ops) {
    // Opinions of over, class and def, strongest first, give class: the over is passed by and the
    // def is weaker. An empty list gives over, which IsDefined treats as not defined.
    for (const Usd_Opinion &op : ops) {
        VtValue v;
        if (op.layer->HasField(op.path, SdfFieldKeys->Specifier, &v) && v.IsHolding<SdfSpecifier>() &&
            v.UncheckedGet<SdfSpecifier>() != SdfSpecifierOver)
            return v.UncheckedGet<SdfSpecifier>();
    }
    return SdfSpecifierOver;
}

// Names of a children field across opinions as USD composes them: the weakest opinion's order,
// then the names each stronger one adds, in its order.
std::vector<TfToken> mergedChildren(const UsdStage &stage, const SdfPath &path, const TfToken &childrenKey) {
    std::vector<TfToken> names;
    std::set<TfToken> seen;
    const std::vector<Usd_Opinion> ops = Usd_Opinions(stage, path);
    // With [A, B] in the weakest layer and [C, A] in a stronger one the result is [A, B, C]: A
    // keeps its first position and C is added at the end.
    for (auto it = ops.rbegin(); it != ops.rend(); ++it) {
        const Usd_Opinion &op = *it;
        const VtValue v = op.layer->GetField(op.path, childrenKey);
        if (!v.IsHolding<std::vector<TfToken>>())
            continue;
        for (const TfToken &n : v.UncheckedGet<std::vector<TfToken>>())
            if (seen.insert(n).second)
                names.push_back(n);
    }
    return names;
}

}  // namespace

// --- UsdObject ---

// The pseudo-root has no prim path of its own in SdfPath's terms; it is its own prim.
UsdObject::UsdObject(UsdStage *stage, const SdfPath &path, SdfSpecType kind)
    : _stage(stage),
      _path(path),
      _primPath(path == SdfPath::AbsoluteRootPath() ? path : path.GetPrimPath()),
      _kind(kind) {}

UsdStage *UsdObject::_Stage() const { return get_pointer(_stage); }

// An object is valid when its prim exists and, for a property, when a spec or a built-in
// definition of the expected kind is found. Prims and the pseudo-root need no more than the first
// test. A _kind of SdfSpecTypeUnknown accepts either kind of property.
bool UsdObject::IsValid() const {
    const UsdStage *stage = _Stage();
    if (!stage || !Usd_PrimExists(*stage, _primPath))
        return false;
    if (_path.IsPrimPath() || _path == SdfPath::AbsoluteRootPath())
        return true;
    // The strongest layer with a spec here settles the answer, even when it is negative: an
    // attribute handle on a path whose strongest spec is a relationship is invalid, and neither
    // weaker layers nor the prim definition are asked.
    for (const Usd_Opinion &op : Usd_Opinions(*stage, _path)) {
        const SdfSpecType t = op.layer->GetSpecType(op.path);
        if (t != SdfSpecTypeUnknown)
            return _kind == SdfSpecTypeUnknown || t == _kind;
    }
    // A schema's built-in property exists on every prim of that schema, authored or not.
    if (!_path.IsPrimPropertyPath())
        return false;
    const SdfSpecType t = Usd_GetPrimDefinition(*stage, _primPath).GetSpecType(_path.GetNameToken());
    return t != SdfSpecTypeUnknown && (_kind == SdfSpecTypeUnknown || t == _kind);
}

UsdStageWeakPtr UsdObject::GetStage() const { return _stage; }

// For a property this is the prim that owns it, and for a prim it is the prim itself, because
// _primPath was cut to the prim part in the constructor.
UsdPrim UsdObject::GetPrim() const {
    const UsdStage *stage = _Stage();
    return stage ? stage->GetPrimAtPath(_primPath) : UsdPrim();
}

// Looks in three places in turn: the layers, the prim definition, and the fallback registered in
// the schema. The output is written only on success, and a null pointer turns the call into a
// test, as HasMetadata uses it.
bool UsdObject::GetMetadata(const TfToken &key, VtValue *value) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Accessed invalid object <%s>", _path.GetText());
        return false;
    }
    VtValue v;
    // The conditions short-circuit, so v keeps the answer of the first source that has one;
    // IsRegistered fills in the fallback when the other two have none.
    if (!strongestField(*_Stage(), _path, key, &v) && !definedField(*_Stage(), _path, key, &v) &&
        !SdfSchema::GetInstance().IsRegistered(key, &v))
        return false;
    // A field can be registered without a fallback. It is known then, but there is no value to
    // report.
    if (v.IsEmpty())
        return false;
    if (value)
        *value = v;
    return true;
}

// Checks run from the object to the key, the value type and the edit target, so a refused call
// leaves the layer unchanged.
bool UsdObject::SetMetadata(const TfToken &key, const VtValue &value) const {
    if (!IsValid()) {
        TF_CODING_ERROR("Accessed invalid object <%s>", _path.GetText());
        return false;
    }
    VtValue fallback;
    if (!SdfSchema::GetInstance().IsRegistered(key, &fallback)) {
        TF_CODING_ERROR("Unknown metadata field '%s' on <%s>", key.GetText(), _path.GetText());
        return false;
    }
    // The fallback doubles as the type rule: a field whose fallback is a bool refuses an int, with
    // no conversion tried. A field with an empty fallback takes a value of whatever type.
    if (!fallback.IsEmpty() && fallback.GetType() != value.GetType()) {
        TF_CODING_ERROR("Metadata field '%s' takes %s, not %s", key.GetText(), fallback.GetType().GetTypeName().c_str(),
                        value.GetType().GetTypeName().c_str());
        return false;
    }
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    // This runs before the spec test, so an edit below an instance is reported as such. The helper
    // raises its own error first, and the one here adds the layer's name.
    if (Usd_RefusesInstanceProxyEdit(*_Stage(), _path.GetPrimPath(),
                                     _path.IsPrimPath() ? "create prim spec" : "create property spec")) {
        TF_CODING_ERROR("Cannot set metadata. Failed to create spec <%s> in layer @%s@", _path.GetText(),
                        layer->GetIdentifier().c_str());
        return false;
    }
    // No spec is created here. A prim that exists only through other layers has none in the edit
    // target, so its metadata cannot be set until a spec is authored there.
    if (!layer->HasSpec(spec)) {
        TF_CODING_ERROR("Cannot author metadata on <%s>: the edit target holds no spec there", _path.GetText());
        return false;
    }
    layer->SetField(spec, key, value);
    return true;
}

// Removes the edit target's opinion alone; another layer's value or a fallback may show through
// afterwards. The result is true for a valid object even if there was nothing to erase.
bool UsdObject::ClearMetadata(const TfToken &key) const {
    if (!IsValid())
        return false;
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfPath spec = _Stage()->GetEditTarget().MapToSpecPath(_path);
    if (layer->HasSpec(spec))
        layer->EraseField(spec, key);
    return true;
}

bool UsdObject::HasMetadata(const TfToken &key) const { return GetMetadata(key, nullptr); }

// Unlike HasMetadata, this ignores the prim definition and the schema fallback, so a field with
// nothing but a default gives false.
bool UsdObject::HasAuthoredMetadata(const TfToken &key) const {
    return IsValid() && strongestField(*_Stage(), _path, key, nullptr);
}

// --- UsdProperty ---

bool UsdProperty::IsAuthored() const {
    if (!IsValid())
        return false;
    // A built-in property can be valid without a spec in a layer; this loop is what tells it apart
    // from an authored one.
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), _path))
        if (op.layer->HasSpec(op.path))
            return true;
    return false;
}

// Splits at the last colon, as GetNamespace does: a:b:c has the base name c and the namespace a:b.
// A name without a colon is its own base name and has an empty namespace.
TfToken UsdProperty::GetBaseName() const {
    const std::string &name = GetName().GetString();
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? GetName() : TfToken(name.substr(colon + 1));
}

TfToken UsdProperty::GetNamespace() const {
    const std::string &name = GetName().GetString();
    const size_t colon = name.rfind(':');
    return colon == std::string::npos ? TfToken() : TfToken(name.substr(0, colon));
}

bool UsdProperty::IsCustom() const {
    bool custom = false;
    return GetMetadata(SdfFieldKeys->Custom, &custom) && custom;
}

// --- UsdPrim ---

TfToken UsdPrim::GetTypeName() const {
    TfToken t;
    return GetMetadata(SdfFieldKeys->TypeName, &t) ? t : TfToken();
}

bool UsdPrim::SetTypeName(const TfToken &typeName) const { return SetMetadata(SdfFieldKeys->TypeName, typeName); }

// The pseudo-root counts as def without a look at the layers, and a missing stage gives over. This
// is the prim's own specifier; IsDefined and IsAbstract also take the ancestors into account.
SdfSpecifier UsdPrim::GetSpecifier() const {
    const UsdStage *stage = _Stage();
    if (!stage)
        return SdfSpecifierOver;
    if (IsPseudoRoot())
        return SdfSpecifierDef;
    return specifierOf(Usd_Opinions(*stage, _path));
}

// The three walk up the prim and its ancestors; a valid prim's ancestors exist, so each level is
// read from its opinions without asking again whether it exists, and a deep prim costs one walk.
bool UsdPrim::IsDefined() const {
    if (!IsValid())
        return false;
    // One level that composes to over is enough to fail: with /A an over and /A/B a def, /A/B is
    // not defined.
    return Usd_ForEachLevel(*_Stage(), _path, [](const SdfPath &, const std::vector<Usd_Opinion> &ops) {
        return specifierOf(ops) != SdfSpecifierOver;
    });
}

bool UsdPrim::IsAbstract() const {
    if (!IsValid())
        return false;
    // The test passes while a level is not a class, and the result is negated, so one class on the
    // way up is enough: /A/B as a def below the class /A is abstract.
    return !Usd_ForEachLevel(*_Stage(), _path, [](const SdfPath &, const std::vector<Usd_Opinion> &ops) {
        return specifierOf(ops) != SdfSpecifierClass;
    });
}

bool UsdPrim::IsActive() const {
    if (!IsValid())
        return false;
    return Usd_ForEachLevel(*_Stage(), _path, [](const SdfPath &, const std::vector<Usd_Opinion> &ops) {
        VtValue v;
        // At each level the strongest layer that has the field decides, so a stronger true
        // overrides a weaker false. An opinion that is not a bool leaves the level active, as does
        // having no opinion.
        for (const Usd_Opinion &op : ops)
            if (op.layer->HasField(op.path, SdfFieldKeys->Active, &v))
                return !(v.IsHolding<bool>() && !v.UncheckedGet<bool>());
        return true;
    });
}

// Authors on this prim alone, but IsActive reads the ancestors too, so a prim set to true stays
// inactive below an inactive parent.
bool UsdPrim::SetActive(bool active) const {
    if (IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot deactivate the pseudo-root");
        return false;
    }
    return SetMetadata(SdfFieldKeys->Active, active);
}

// --- native instancing ---

bool UsdPrim::IsInstanceable() const {
    bool instanceable = false;
    return IsValid() && !IsPseudoRoot() && GetMetadata(SdfFieldKeys->Instanceable, &instanceable) && instanceable;
}

// The flag is a request: IsInstanceable reads it back, whereas IsInstance asks the stage whether
// the path is one of its instances.
bool UsdPrim::SetInstanceable(bool instanceable) const {
    if (IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot make the pseudo-root instanceable");
        return false;
    }
    return SetMetadata(SdfFieldKeys->Instanceable, instanceable);
}

bool UsdPrim::IsInstance() const {
    const UsdStage *stage = _Stage();
    return stage && IsValid() && !IsPseudoRoot() && stage->_IsInstancePath(_path);
}

// The walk starts at the parent, so an instance itself can be edited while what lies below it
// cannot: if /Car is an instance, /Car passes and /Car/Wheel is refused. A true result means the
// error has already been raised, so the Create methods simply return.
bool Usd_RefusesInstanceProxyEdit(const UsdStage &stage, const SdfPath &primPath, const char *what) {
    for (SdfPath p = primPath.GetParentPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        if (stage._IsInstancePath(p)) {
            TF_CODING_ERROR("Cannot %s at path <%s>; authoring to an instance proxy is not allowed.", what,
                            primPath.GetText());
            return true;
        }
    return false;
}

// Starts at the parent for the same reason as the edit check: an instance is not its own proxy
// unless it lies below another instance.
bool UsdPrim::IsInstanceProxy() const {
    const UsdStage *stage = _Stage();
    if (!stage || !IsValid() || IsPseudoRoot())
        return false;
    for (SdfPath p = _path.GetParentPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        if (stage->_IsInstancePath(p))
            return true;
    return false;
}

// A path of a single element is required, which singles out the prototype's root. IsInPrototype
// drops that condition and so holds for the root and for the prims beneath it.
bool UsdPrim::IsPrototype() const {
    const UsdStage *stage = _Stage();
    return stage && IsValid() && _path.GetPathElementCount() == 1 && stage->_PrototypeOfPath(_path);
}

bool UsdPrim::IsInPrototype() const {
    const UsdStage *stage = _Stage();
    return stage && IsValid() && !IsPseudoRoot() && stage->_PrototypeOfPath(_path);
}

// Answers for an instance itself and gives an invalid prim for its proxies; those are mapped by
// GetPrimInPrototype.
UsdPrim UsdPrim::GetPrototype() const {
    const UsdStage *stage = _Stage();
    if (!stage || !IsInstance())
        return UsdPrim();
    const UsdStage::_Prototype *proto = stage->_PrototypeOfInstance(_path);
    return proto ? stage->GetPrimAtPath(proto->path) : UsdPrim();
}

UsdPrim UsdPrim::GetPrimInPrototype() const {
    const UsdStage *stage = _Stage();
    if (!stage || !IsValid() || IsPseudoRoot())
        return UsdPrim();
    // The nearest instance above the prim is used. If /Car is an instance with prototype /P, then
    // /Car/Wheel maps to /P/Wheel. With nested instances the innermost one supplies the prefix
    // that is replaced.
    for (SdfPath p = _path.GetParentPath(); !p.IsEmpty() && !p.IsAbsoluteRootPath(); p = p.GetParentPath())
        if (stage->_IsInstancePath(p)) {
            const UsdStage::_Prototype *proto = stage->_PrototypeOfInstance(p);
            return proto ? stage->GetPrimAtPath(_path.ReplacePrefix(p, proto->path)) : UsdPrim();
        }
    // No ancestor is an instance, so the prim is not a proxy and has no counterpart.
    return UsdPrim();
}

UsdPrim UsdPrim::GetParent() const {
    const UsdStage *stage = _Stage();
    if (!stage || IsPseudoRoot())
        return UsdPrim();
    return stage->GetPrimAtPath(_path.GetParentPath());
}

// The name is checked before it is appended, so a malformed one such as a/b gives an invalid prim
// and not a path to something else.
UsdPrim UsdPrim::GetChild(const TfToken &name) const {
    const UsdStage *stage = _Stage();
    if (!stage || !SdfPath::IsValidIdentifier(name.GetString()))
        return UsdPrim();
    return stage->GetPrimAtPath(_path.AppendChild(name));
}

std::vector<TfToken> UsdPrim::GetAllChildrenNames() const {
    // An instance's descendants are its prototype's, reached as instance proxies only.
    if (!IsValid() || IsInstance())
        return {};
    return mergedChildren(*_Stage(), _path, SdfChildrenKeys->PrimChildren);
}

// The names are sorted, so the order in which the layers list their properties does not show in
// the result.
std::vector<TfToken> UsdPrim::GetAuthoredPropertyNames() const {
    if (!IsValid())
        return {};
    std::vector<TfToken> names = mergedChildren(*_Stage(), _path, SdfChildrenKeys->PropertyChildren);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<TfToken> UsdPrim::GetPropertyNames() const {
    if (!IsValid())
        return {};
    std::vector<TfToken> names = mergedChildren(*_Stage(), _path, SdfChildrenKeys->PropertyChildren);
    // The set is a snapshot of the authored names, used to keep a built-in property that is also
    // authored from being listed twice: authored [b] with built-in a and b gives [a, b] after
    // sorting.
    const std::set<TfToken> authored(names.begin(), names.end());
    for (const TfToken &n : Usd_GetPrimDefinition(*_Stage(), _path).GetPropertyNames())
        if (!authored.count(n))
            names.push_back(n);
    std::sort(names.begin(), names.end());
    return names;
}

// A well-formed name on a valid prim gives a handle even if no such attribute exists. Callers test
// the handle, as HasAttribute and collectProperties do.
UsdAttribute UsdPrim::GetAttribute(const TfToken &attrName) const {
    if (!IsValid() || !SdfPath::IsValidNamespacedIdentifier(attrName.GetString()))
        return UsdAttribute();
    return UsdAttribute(_Stage(), _path.AppendProperty(attrName));
}

bool UsdPrim::HasAttribute(const TfToken &attrName) const { return bool(GetAttribute(attrName)); }

namespace {

// The valid properties of one kind among the names; authoredOnly keeps those some layer holds.
template <class Property, class Get>
std::vector<Property> collectProperties(const std::vector<TfToken> &names, bool authoredOnly, Get get) {
    std::vector<Property> out;
    for (const TfToken &name : names) {
        const Property p = get(name);
        // The names cover attributes and relationships alike. The getter builds a handle of its
        // own kind for each name, and the test on p drops those whose property is of the other
        // kind.
        if (p && (!authoredOnly || p.IsAuthored()))
            out.push_back(p);
    }
    return out;
}

}  // namespace

std::vector<UsdAttribute> UsdPrim::GetAttributes() const {
    return collectProperties<UsdAttribute>(GetPropertyNames(), false,
                                           [this](const TfToken &n) { return GetAttribute(n); });
}

// The overload without the custom argument creates a custom attribute.
UsdAttribute UsdPrim::CreateAttribute(const TfToken &name, const SdfValueTypeName &typeName,
                                      SdfVariability variability) const {
    return CreateAttribute(name, typeName, true, variability);
}

UsdAttribute UsdPrim::CreateAttribute(const TfToken &name, const SdfValueTypeName &typeName, bool custom,
                                      SdfVariability variability) const {
    if (!IsValid() || IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot create attribute '%s' on invalid prim <%s>", name.GetText(), _path.GetText());
        return UsdAttribute();
    }
    if (!SdfPath::IsValidNamespacedIdentifier(name.GetString())) {
        TF_CODING_ERROR("'%s' is not a valid attribute name", name.GetText());
        return UsdAttribute();
    }
    // Conflicts are looked for across the stage's layers and not just in the edit target, since a
    // spec in another layer would compose with the new one. Creating an attribute again with the
    // same type passes, and specs without a type name are skipped.
    const SdfPath attrPath = _path.AppendProperty(name);
    // An existing attribute of another type keeps its type: USD authors the new spec but reports
    // the strongest type, so a mismatch here is refused instead.
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), attrPath)) {
        if (op.layer->GetSpecType(op.path) == SdfSpecTypeRelationship) {
            TF_CODING_ERROR("Cannot create attribute <%s>: a relationship of that name exists", attrPath.GetText());
            return UsdAttribute();
        }
        VtValue t;
        if (op.layer->HasField(op.path, SdfFieldKeys->TypeName, &t) && t.IsHolding<TfToken>() &&
            t.UncheckedGet<TfToken>() != typeName.GetAsToken()) {
            TF_CODING_ERROR("Attribute <%s> already exists with type '%s'", attrPath.GetText(),
                            t.UncheckedGet<TfToken>().GetText());
            return UsdAttribute();
        }
    }
    // The last refusal before the layer is touched; the call below creates the spec.
    if (Usd_RefusesInstanceProxyEdit(*_Stage(), _path, "create property spec"))
        return UsdAttribute();
    const UsdEditTarget &target = _Stage()->GetEditTarget();
    // Parent prim specs missing from the edit target are created along with the attribute, so this
    // works where SetMetadata would refuse for want of a spec.
    if (!SdfJustCreatePrimAttributeInLayer(target.GetLayer(), target.MapToSpecPath(attrPath), typeName, variability,
                                           custom))
        return UsdAttribute();
    return UsdAttribute(_Stage(), attrPath);
}

std::vector<UsdAttribute> UsdPrim::GetAuthoredAttributes() const {
    return collectProperties<UsdAttribute>(GetAuthoredPropertyNames(), true,
                                           [this](const TfToken &n) { return GetAttribute(n); });
}

// As with GetAttribute, the handle may name a property that does not exist or is an attribute; its
// validity test tells.
UsdRelationship UsdPrim::GetRelationship(const TfToken &relName) const {
    if (!IsValid() || !SdfPath::IsValidNamespacedIdentifier(relName.GetString()))
        return UsdRelationship();
    return UsdRelationship(_Stage(), _path.AppendProperty(relName));
}

bool UsdPrim::HasRelationship(const TfToken &relName) const { return bool(GetRelationship(relName)); }

std::vector<UsdRelationship> UsdPrim::GetRelationships() const {
    return collectProperties<UsdRelationship>(GetPropertyNames(), false,
                                              [this](const TfToken &n) { return GetRelationship(n); });
}

// Starts from the authored names, so built-in relationships that no layer holds are left out;
// GetRelationships includes them.
std::vector<UsdRelationship> UsdPrim::GetAuthoredRelationships() const {
    return collectProperties<UsdRelationship>(GetAuthoredPropertyNames(), true,
                                              [this](const TfToken &n) { return GetRelationship(n); });
}

// Follows the same steps as CreateAttribute, except that relationships have no value type to
// compare: an existing relationship of this name is accepted, and a spec of another kind in one of
// the layers is refused.
UsdRelationship UsdPrim::CreateRelationship(const TfToken &relName, bool custom) const {
    if (!IsValid() || IsPseudoRoot()) {
        TF_CODING_ERROR("Cannot create relationship '%s' on invalid prim <%s>", relName.GetText(), _path.GetText());
        return UsdRelationship();
    }
    if (!SdfPath::IsValidNamespacedIdentifier(relName.GetString())) {
        TF_CODING_ERROR("'%s' is not a valid relationship name", relName.GetText());
        return UsdRelationship();
    }
    const SdfPath relPath = _path.AppendProperty(relName);
    for (const Usd_Opinion &op : Usd_Opinions(*_Stage(), relPath)) {
        const SdfSpecType t = op.layer->GetSpecType(op.path);
        if (t != SdfSpecTypeUnknown && t != SdfSpecTypeRelationship) {
            TF_CODING_ERROR("Cannot create relationship <%s>: an attribute of that name exists", relPath.GetText());
            return UsdRelationship();
        }
    }
    if (Usd_RefusesInstanceProxyEdit(*_Stage(), _path, "create property spec"))
        return UsdRelationship();
    const UsdEditTarget &target = _Stage()->GetEditTarget();
    if (!Sdf_JustCreatePrimRelationshipInLayer(target.GetLayer(), target.MapToSpecPath(relPath),
                                               SdfVariabilityUniform, custom))
        return UsdRelationship();
    return UsdRelationship(_Stage(), relPath);
}

// Removes the spec from the edit target alone. The property stays valid if another layer has a
// spec for it or the prim's schema defines it.
bool UsdPrim::RemoveProperty(const TfToken &propName) {
    if (!IsValid() || !SdfPath::IsValidNamespacedIdentifier(propName.GetString()))
        return false;
    const SdfPath propPath = _Stage()->GetEditTarget().MapToSpecPath(_path.AppendProperty(propName));
    const SdfLayerHandle layer = _Stage()->GetEditTarget().GetLayer();
    const SdfSpecType t = layer->GetSpecType(propPath);
    // With no property spec in this layer there is nothing to remove, and the result is false even
    // if other layers hold the property.
    if (t != SdfSpecTypeAttribute && t != SdfSpecTypeRelationship)
        return false;
    return Sdf_RemoveSpecAndDescendants(layer, propPath);
}

PXR_NAMESPACE_CLOSE_SCOPE
