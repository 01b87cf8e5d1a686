#include "schema/clumpRegion.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/staticTokens.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/schemaRegistry.h"
#include "pxr/usd/usd/typed.h"

#include <set>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) {
    // API schemas are named by the plug-in description, not by an alias here.
    TfType::Define<jentra::MavoUsdClumpRegion, TfType::Bases<UsdAPISchemaBase>>();
}

PXR_NAMESPACE_CLOSE_SCOPE

// Tf's macros name Tf types unqualified.
PXR_NAMESPACE_USING_DIRECTIVE

namespace jentra {

namespace {

// The schema's own name and property prefix, published on first use like every static token table.
TF_DEFINE_PRIVATE_TOKENS(_schemaTokens, ((JentraMavoClumpRegionAPI, "JentraMavoClumpRegionAPI"))(clumps));

// The instance's property name: prefix, instance name and base name joined as namespaces.
TfToken instanceProperty(const TfToken &instanceName, const TfToken &baseName) {
    return TfToken(SdfPath::JoinIdentifier(TfTokenVector{_schemaTokens->clumps, instanceName, baseName}));
}

const TfTokenVector &attrsAndRels() {
    static const TfTokenVector names = {MavoUsdTokens->clumpIDs};
    return names;
}

}  // namespace

MavoUsdClumpRegion::~MavoUsdClumpRegion() = default;

TfTokenVector MavoUsdClumpRegion::GetSchemaAttributeNames(bool includeInherited, const TfToken &instanceName) {
    static const TfTokenVector localNames = {MavoUsdTokens->clumpIDs};
    if (!includeInherited)
        return localNames;
    TfTokenVector names = PXR_NS::UsdAPISchemaBase::GetSchemaAttributeNames(true);
    for (const TfToken &n : localNames)
        names.push_back(instanceProperty(instanceName, n));
    names.insert(names.end(), localNames.begin(), localNames.end());
    return names;
}

MavoUsdClumpRegion MavoUsdClumpRegion::Get(const UsdPrim &prim, const TfToken &name) {
    return MavoUsdClumpRegion(prim, name);
}

MavoUsdClumpRegion MavoUsdClumpRegion::Get(const PXR_NS::UsdStagePtr &stage, const SdfPath &path) {
    if (!stage) {
        TF_CODING_ERROR("Invalid stage");
        return MavoUsdClumpRegion();
    }
    TfToken name;
    if (!IsJentraMavoClumpRegionAPIPath(path, &name)) {
        TF_CODING_ERROR("Invalid clumps path <%s>.", path.GetText());
        return MavoUsdClumpRegion();
    }
    return MavoUsdClumpRegion(stage->GetPrimAtPath(path.GetPrimPath()), name);
}

std::vector<MavoUsdClumpRegion> MavoUsdClumpRegion::GetSchemaInstances(const UsdPrim &prim) {
    std::vector<MavoUsdClumpRegion> out;
    const TfTokenVector applied = prim.GetAppliedSchemas();
    const TfType schemaType = _GetStaticTfType();
    const TfType schemaBase = TfType::Find<PXR_NS::UsdSchemaBase>();
    const char delimiter = PXR_NS::SdfPathTokens->namespaceDelimiter.GetString()[0];
    auto collect = [&](const TfType &type) {
        for (const std::string &alias : schemaBase.GetAliases(type))
            for (const TfToken &entry : applied) {
                const std::string &s = entry.GetString();
                if (s.size() > alias.size() && s.compare(0, alias.size(), alias) == 0 && s[alias.size()] == delimiter)
                    out.emplace_back(prim, TfToken(s.substr(alias.size() + 1)));
            }
    };
    collect(schemaType);
    std::set<TfType> derived;
    schemaType.GetAllDerivedTypes(&derived);
    for (const TfType &t : derived)
        collect(t);
    return out;
}

bool MavoUsdClumpRegion::IsSchemaPropertyBaseName(const TfToken &baseName) {
    for (const TfToken &n : attrsAndRels())
        if (n == baseName)
            return true;
    return false;
}

bool MavoUsdClumpRegion::IsJentraMavoClumpRegionAPIPath(const SdfPath &path, TfToken *name) {
    if (!path.IsPropertyPath() || !name)
        return false;
    const std::string &propName = path.GetName();
    const TfTokenVector parts = SdfPath::TokenizeIdentifierAsTokens(propName);
    if (parts.empty() || IsSchemaPropertyBaseName(parts.back()))
        return false;
    if (parts.size() < 2 || parts[0] != _schemaTokens->clumps)
        return false;
    *name = TfToken(propName.substr(propName.find(':') + 1));
    return true;
}

bool MavoUsdClumpRegion::CanApply(const UsdPrim &prim, const TfToken &name, std::string *whyNot) {
    auto refuse = [whyNot](std::string reason) {
        if (whyNot)
            *whyNot = std::move(reason);
        return false;
    };
    if (!prim)
        return refuse("Invalid prim");
    // The instance name becomes part of property names: it has to be a namespaced identifier, and
    // one that cannot be taken for the schema's own property.
    if (name.IsEmpty())
        return refuse("No instance name given for a multiple-apply API schema");
    if (!SdfPath::IsValidNamespacedIdentifier(name.GetString()))
        return refuse("Invalid instance name '" + name.GetString() + "'");
    const TfTokenVector parts = SdfPath::TokenizeIdentifierAsTokens(name.GetString());
    if (parts.empty() || IsSchemaPropertyBaseName(parts.back()))
        return refuse("The instance name '" + name.GetString() + "' ends in a property name of the schema");
    return true;
}

MavoUsdClumpRegion MavoUsdClumpRegion::Apply(const UsdPrim &prim, const TfToken &name) {
    (void)_schemaTokens->JentraMavoClumpRegionAPI;
    if (prim.ApplyAPI<MavoUsdClumpRegion>(name))
        return MavoUsdClumpRegion(prim, name);
    return MavoUsdClumpRegion();
}

UsdAttribute MavoUsdClumpRegion::GetClumpIDsAttr() const {
    return GetPrim().GetAttribute(instanceProperty(GetName(), MavoUsdTokens->clumpIDs));
}

UsdAttribute MavoUsdClumpRegion::CreateClumpIDsAttr(PXR_NS::VtValue const &defaultValue, bool writeSparsely) const {
    return PXR_NS::UsdSchemaBase::_CreateAttr(instanceProperty(GetName(), MavoUsdTokens->clumpIDs),
                                              PXR_NS::SdfValueTypeNames->IntArray, /* custom = */ false,
                                              PXR_NS::SdfVariabilityUniform, defaultValue, writeSparsely);
}

PXR_NS::UsdSchemaKind MavoUsdClumpRegion::_GetSchemaKind() const { return schemaKind; }

const TfType &MavoUsdClumpRegion::_GetStaticTfType() {
    static TfType tfType = TfType::Find<MavoUsdClumpRegion>();
    return tfType;
}

bool MavoUsdClumpRegion::_IsTypedSchema() {
    static bool isTyped = _GetStaticTfType().IsA<PXR_NS::UsdTyped>();
    return isTyped;
}

const TfType &MavoUsdClumpRegion::_GetTfType() const { return _GetStaticTfType(); }

}  // namespace jentra
