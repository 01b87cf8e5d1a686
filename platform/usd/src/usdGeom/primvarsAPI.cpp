// The primvars of a prim: attributes in the "primvars:" namespace (indices attributes left out).
#include "pxr/usd/usdGeom/primvarsAPI.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/usd/schemaRegistry.h"
#include "pxr/usd/usd/typed.h"

#include <map>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) { TfType::Define<UsdGeomPrimvarsAPI, TfType::Bases<UsdAPISchemaBase>>(); }

namespace {

// Callers may pass a name with or without the namespace: "displayColor" becomes
// "primvars:displayColor", while "primvars:displayColor" comes back unchanged and is not prefixed
// twice. Nothing is validated here; an empty name becomes the bare "primvars:", which is left to
// IsValidPrimvarName.
TfToken namespacedName(const TfToken &name) {
    return TfStringStartsWith(name.GetString(), "primvars:") ? name : TfToken("primvars:" + name.GetString());
}

// Shared by the four listing methods, which differ in the attribute list they pass and in the test
// they apply. The result keeps the order of the input, and keep runs only on attributes that
// IsPrimvar has accepted.
template <class Keep>
std::vector<UsdGeomPrimvar> primvarsOf(const std::vector<UsdAttribute> &attrs, Keep keep) {
    std::vector<UsdGeomPrimvar> out;
    for (const UsdAttribute &attr : attrs)
        if (UsdGeomPrimvar::IsPrimvar(attr)) {
            UsdGeomPrimvar primvar(attr);
            if (keep(primvar))
                out.push_back(primvar);
        }
    return out;
}

}  // namespace

UsdGeomPrimvarsAPI::~UsdGeomPrimvarsAPI() = default;

UsdGeomPrimvarsAPI UsdGeomPrimvarsAPI::Get(const UsdStagePtr &stage, const SdfPath &path) {
    // Only a null stage is reported. A path without a prim gives an API object over an invalid
    // prim, so the caller has to test the result.
    if (!stage) {
        TF_CODING_ERROR("Invalid stage");
        return UsdGeomPrimvarsAPI();
    }
    return UsdGeomPrimvarsAPI(stage->GetPrimAtPath(path));
}

UsdSchemaKind UsdGeomPrimvarsAPI::_GetSchemaKind() const { return schemaKind; }

const TfType &UsdGeomPrimvarsAPI::_GetStaticTfType() {
    static TfType tfType = TfType::Find<UsdGeomPrimvarsAPI>();
    return tfType;
}

// The answer is false, since the type is registered with UsdAPISchemaBase as its base; it is
// worked out once and kept in the static.
bool UsdGeomPrimvarsAPI::_IsTypedSchema() {
    static bool isTyped = _GetStaticTfType().IsA<UsdTyped>();
    return isTyped;
}

const TfType &UsdGeomPrimvarsAPI::_GetTfType() const { return _GetStaticTfType(); }

const TfTokenVector &UsdGeomPrimvarsAPI::GetSchemaAttributeNames(bool includeInherited) {
    // The result is a reference, so the empty vector has to outlive the call. The list is empty
    // because primvar names are chosen per prim and not fixed by the schema.
    static const TfTokenVector none;
    (void)includeInherited;
    return none;
}

// A plain prefix test: "primvars:st:indices" passes as well, although it is not a primvar itself.
bool UsdGeomPrimvarsAPI::CanContainPropertyName(const TfToken &name) {
    return TfStringStartsWith(name.GetString(), "primvars:");
}

UsdGeomPrimvar UsdGeomPrimvarsAPI::CreatePrimvar(const TfToken &name, const SdfValueTypeName &typeName,
                                                 const TfToken &interpolation, int elementSize) const {
    const UsdPrim prim = GetPrim();
    const TfToken attrName = namespacedName(name);
    if (!prim || !UsdGeomPrimvar::IsValidPrimvarName(attrName)) {
        TF_CODING_ERROR("Cannot create primvar '%s' on <%s>", name.GetText(), prim.GetPath().GetText());
        return UsdGeomPrimvar();
    }
    // Checked before anything is authored, so a rejected interpolation leaves no half-made
    // attribute on the prim. An empty token is allowed and means that the caller does not choose
    // one.
    if (!interpolation.IsEmpty() && !UsdGeomPrimvar::IsValidInterpolation(interpolation)) {
        TF_CODING_ERROR("Cannot create primvar '%s' with interpolation '%s'", name.GetText(), interpolation.GetText());
        return UsdGeomPrimvar();
    }
    const UsdAttribute attr = prim.CreateAttribute(attrName, typeName, /* custom = */ false);
    if (!attr)
        return UsdGeomPrimvar();
    UsdGeomPrimvar primvar(attr);
    // Interpolation and element size are authored only when given. An empty token or an element
    // size of 0 or less leaves that metadata as it was, which matters when the attribute already
    // existed.
    if (!interpolation.IsEmpty())
        primvar.SetInterpolation(interpolation);
    if (elementSize > 0)
        primvar.SetElementSize(elementSize);
    return primvar;
}

bool UsdGeomPrimvarsAPI::RemovePrimvar(const TfToken &name) {
    const TfToken attrName = namespacedName(name);
    UsdPrim prim = GetPrim();
    if (!prim || !UsdGeomPrimvar::IsValidPrimvarName(attrName) || !prim.GetAttribute(attrName))
        return false;
    // The indices go first, so if they cannot be removed the primvar's own attribute is still
    // there. Removing "st" takes away "primvars:st:indices", if present, and then "primvars:st".
    // RemoveProperty works on the current edit target.
    const TfToken indices(attrName.GetString() + ":indices");
    if (prim.GetAttribute(indices) && !prim.RemoveProperty(indices))
        return false;
    return prim.RemoveProperty(attrName);
}

UsdGeomPrimvar UsdGeomPrimvarsAPI::GetPrimvar(const TfToken &name) const {
    const TfToken attrName = namespacedName(name);
    // A name that is not valid for a primvar gives an invalid primvar without an error, so
    // HasPrimvar can use this as a silent test.
    if (!UsdGeomPrimvar::IsValidPrimvarName(attrName))
        return UsdGeomPrimvar();
    const UsdAttribute attr = GetPrim().GetAttribute(attrName);
    return attr ? UsdGeomPrimvar(attr) : UsdGeomPrimvar();
}

bool UsdGeomPrimvarsAPI::HasPrimvar(const TfToken &name) const { return static_cast<bool>(GetPrimvar(name)); }

std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::GetPrimvars() const {
    return primvarsOf(GetPrim().GetAttributes(), [](const UsdGeomPrimvar &) { return true; });
}

std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::GetAuthoredPrimvars() const {
    return primvarsOf(GetPrim().GetAuthoredAttributes(), [](const UsdGeomPrimvar &) { return true; });
}

// Values that come from a schema fallback count here; GetPrimvarsWithAuthoredValues leaves those
// out.
std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::GetPrimvarsWithValues() const {
    return primvarsOf(GetPrim().GetAttributes(), [](const UsdGeomPrimvar &p) { return p.HasValue(); });
}

std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::GetPrimvarsWithAuthoredValues() const {
    return primvarsOf(GetPrim().GetAuthoredAttributes(), [](const UsdGeomPrimvar &p) { return p.HasAuthoredValue(); });
}

std::vector<UsdGeomPrimvar> UsdGeomPrimvarsAPI::FindInheritablePrimvars() const {
    // Walk from the root down so that nearer prims replace what farther ones named.
    std::vector<UsdPrim> chain;
    // The chain starts with this prim itself, so its own constant primvars are part of the result.
    // The pseudo-root ends the walk, as it carries no primvars.
    for (UsdPrim p = GetPrim(); p && !p.IsPseudoRoot(); p = p.GetParent())
        chain.push_back(p);
    std::map<TfToken, UsdGeomPrimvar> byName;
    // Only constant primvars pass down, but one of another interpolation still hides the farther
    // one of its name. If /A authors a constant "primvars:x" and /A/B a vertex one, the entry set
    // at /A is erased at /A/B, and a query on /A/B/C finds no "primvars:x".
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
        for (const UsdGeomPrimvar &p : UsdGeomPrimvarsAPI(*it).GetPrimvarsWithAuthoredValues())
            if (p.GetInterpolation() == UsdGeomTokens->constant)
                byName[p.GetName()] = p;
            else
                byName.erase(p.GetName());
    // The map holds one entry per name, so the result has no duplicates and comes out sorted by
    // name rather than by depth.
    std::vector<UsdGeomPrimvar> out;
    for (const auto &kv : byName)
        out.push_back(kv.second);
    return out;
}

PXR_NAMESPACE_CLOSE_SCOPE
