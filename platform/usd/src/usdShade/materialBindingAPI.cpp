// Direct material bindings and their resolution down the namespace hierarchy.
#include "pxr/usd/usdShade/materialBindingAPI.h"

#include "pxr/base/tf/diagnostic.h"
#include "pxr/base/tf/registryManager.h"
#include "pxr/usd/usd/schemaRegistry.h"

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfType) { TfType::Define<UsdShadeMaterialBindingAPI, TfType::Bases<UsdAPISchemaBase>>(); }

namespace {

TfToken bindingRelName(const TfToken &purpose) {
    return purpose.IsEmpty() ? UsdShadeTokens->materialBinding
                             : TfToken(UsdShadeTokens->materialBinding.GetString() + ":" + purpose.GetString());
}

}  // namespace

UsdShadeMaterialBindingAPI::~UsdShadeMaterialBindingAPI() = default;

UsdShadeMaterialBindingAPI UsdShadeMaterialBindingAPI::Get(const UsdStagePtr &stage, const SdfPath &path) {
    if (!stage) {
        TF_CODING_ERROR("Invalid stage");
        return UsdShadeMaterialBindingAPI();
    }
    return UsdShadeMaterialBindingAPI(stage->GetPrimAtPath(path));
}

UsdShadeMaterialBindingAPI UsdShadeMaterialBindingAPI::Apply(const UsdPrim &prim) {
    if (prim.ApplyAPI<UsdShadeMaterialBindingAPI>())
        return UsdShadeMaterialBindingAPI(prim);
    return UsdShadeMaterialBindingAPI();
}

UsdSchemaKind UsdShadeMaterialBindingAPI::_GetSchemaKind() const { return schemaKind; }

const TfType &UsdShadeMaterialBindingAPI::_GetStaticTfType() {
    static TfType tfType = TfType::Find<UsdShadeMaterialBindingAPI>();
    return tfType;
}

bool UsdShadeMaterialBindingAPI::_IsTypedSchema() { return false; }

const TfType &UsdShadeMaterialBindingAPI::_GetTfType() const { return _GetStaticTfType(); }

const TfTokenVector &UsdShadeMaterialBindingAPI::GetSchemaAttributeNames(bool includeInherited) {
    static const TfTokenVector none;
    return includeInherited ? UsdAPISchemaBase::GetSchemaAttributeNames(true) : none;
}

UsdShadeMaterialBindingAPI::DirectBinding::DirectBinding(const UsdRelationship &bindingRel)
    : _bindingRel(bindingRel) {
    SdfPathVector targets;
    if (bindingRel && bindingRel.GetTargets(&targets) && !targets.empty() && targets.front().IsPrimPath())
        _materialPath = targets.front();
    // The purpose is what follows "material:binding:" in the relationship's name.
    const std::string &name = bindingRel.GetName().GetString();
    const std::string &prefix = UsdShadeTokens->materialBinding.GetString();
    if (name.size() > prefix.size() + 1 && name.compare(0, prefix.size(), prefix) == 0 && name[prefix.size()] == ':')
        _materialPurpose = TfToken(name.substr(prefix.size() + 1));
}

UsdShadeMaterial UsdShadeMaterialBindingAPI::DirectBinding::GetMaterial() const {
    if (_materialPath.IsEmpty() || !_bindingRel)
        return UsdShadeMaterial();
    return UsdShadeMaterial(_bindingRel.GetStage()->GetPrimAtPath(_materialPath));
}

UsdRelationship UsdShadeMaterialBindingAPI::GetDirectBindingRel(const TfToken &materialPurpose) const {
    const UsdPrim prim = GetPrim();
    return prim ? prim.GetRelationship(bindingRelName(materialPurpose)) : UsdRelationship();
}

UsdShadeMaterialBindingAPI::DirectBinding UsdShadeMaterialBindingAPI::GetDirectBinding(
    const TfToken &materialPurpose) const {
    return DirectBinding(GetDirectBindingRel(materialPurpose));
}

bool UsdShadeMaterialBindingAPI::Bind(const UsdShadeMaterial &material, const TfToken &bindingStrength,
                                      const TfToken &materialPurpose) const {
    const UsdPrim prim = GetPrim();
    if (!prim || !material) {
        TF_CODING_ERROR("Bind needs a valid prim and a valid material");
        return false;
    }
    const UsdRelationship rel = prim.CreateRelationship(bindingRelName(materialPurpose), /* custom = */ false);
    if (!rel || !rel.SetTargets({material.GetPath()}))
        return false;
    return SetMaterialBindingStrength(rel, bindingStrength);
}

bool UsdShadeMaterialBindingAPI::UnbindDirectBinding(const TfToken &materialPurpose) const {
    const UsdPrim prim = GetPrim();
    if (!prim)
        return false;
    // An empty target list blocks weaker bindings, as USD unbinds.
    const UsdRelationship rel = prim.CreateRelationship(bindingRelName(materialPurpose), /* custom = */ false);
    return rel && rel.SetTargets({});
}

TfToken UsdShadeMaterialBindingAPI::GetMaterialBindingStrength(const UsdRelationship &bindingRel) {
    TfToken strength;
    if (bindingRel && bindingRel.GetMetadata(UsdShadeTokens->bindMaterialAs, &strength) &&
        strength == UsdShadeTokens->strongerThanDescendants)
        return strength;
    return UsdShadeTokens->weakerThanDescendants;
}

bool UsdShadeMaterialBindingAPI::SetMaterialBindingStrength(const UsdRelationship &bindingRel,
                                                            const TfToken &bindingStrength) {
    if (!bindingRel)
        return false;
    if (bindingStrength == UsdShadeTokens->fallbackStrength)
        return true;
    if (bindingStrength != UsdShadeTokens->strongerThanDescendants &&
        bindingStrength != UsdShadeTokens->weakerThanDescendants) {
        TF_CODING_ERROR("Invalid binding strength '%s'", bindingStrength.GetText());
        return false;
    }
    return bindingRel.SetMetadata(UsdShadeTokens->bindMaterialAs, bindingStrength);
}

TfTokenVector UsdShadeMaterialBindingAPI::GetMaterialPurposes() {
    return {UsdShadeTokens->allPurpose, UsdShadeTokens->preview, UsdShadeTokens->full};
}

UsdShadeMaterial UsdShadeMaterialBindingAPI::ComputeBoundMaterial(const TfToken &materialPurpose,
                                                                  UsdRelationship *bindingRel) const {
    if (!GetPrim()) {
        TF_CODING_ERROR("ComputeBoundMaterial on an invalid prim");
        return UsdShadeMaterial();
    }
    TfTokenVector purposes{materialPurpose};
    if (!materialPurpose.IsEmpty())
        purposes.push_back(UsdShadeTokens->allPurpose);
    for (const TfToken &purpose : purposes) {
        UsdShadeMaterial bound;
        UsdRelationship winner;
        for (UsdPrim p = GetPrim(); p && !p.IsPseudoRoot(); p = p.GetParent()) {
            const DirectBinding binding = UsdShadeMaterialBindingAPI(p).GetDirectBinding(purpose);
            const UsdShadeMaterial material = binding.GetMaterial();
            if (!material)
                continue;
            if (!bound || GetMaterialBindingStrength(binding.GetBindingRel()) == UsdShadeTokens->strongerThanDescendants) {
                bound = material;
                winner = binding.GetBindingRel();
            }
        }
        if (bound) {
            if (bindingRel)
                *bindingRel = winner;
            return bound;
        }
    }
    return UsdShadeMaterial();
}

PXR_NAMESPACE_CLOSE_SCOPE
