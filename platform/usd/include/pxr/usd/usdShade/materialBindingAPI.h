#ifndef USDSHADE_GENERATED_MATERIALBINDINGAPI_H
#define USDSHADE_GENERATED_MATERIALBINDINGAPI_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/relationship.h"
#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usdShade/api.h"
#include "pxr/usd/usdShade/material.h"
#include "pxr/usd/usdShade/tokens.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Binding materials to prims through the relationships "material:binding[:<purpose>]"
/// (a single-apply API schema). Direct bindings only: collection-based bindings are not read.
class UsdShadeMaterialBindingAPI : public UsdAPISchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::SingleApplyAPI;

    explicit UsdShadeMaterialBindingAPI(const UsdPrim &prim = UsdPrim()) : UsdAPISchemaBase(prim) {}
    explicit UsdShadeMaterialBindingAPI(const UsdSchemaBase &schemaObj) : UsdAPISchemaBase(schemaObj) {}
    USDSHADE_API ~UsdShadeMaterialBindingAPI() override;

    USDSHADE_API static const TfTokenVector &GetSchemaAttributeNames(bool includeInherited = true);
    USDSHADE_API static UsdShadeMaterialBindingAPI Get(const UsdStagePtr &stage, const SdfPath &path);
    /// Applies the schema to the prim; an invalid object when the prim refuses it.
    USDSHADE_API static UsdShadeMaterialBindingAPI Apply(const UsdPrim &prim);

    /// One direct binding: the relationship and the material it targets.
    class DirectBinding {
    public:
        DirectBinding() = default;
        USDSHADE_API explicit DirectBinding(const UsdRelationship &bindingRel);
        /// The material at the first target; invalid when that is no material prim.
        USDSHADE_API UsdShadeMaterial GetMaterial() const;
        const SdfPath &GetMaterialPath() const { return _materialPath; }
        const UsdRelationship &GetBindingRel() const { return _bindingRel; }
        const TfToken &GetMaterialPurpose() const { return _materialPurpose; }

    private:
        UsdRelationship _bindingRel;
        SdfPath _materialPath;
        TfToken _materialPurpose;
    };

    USDSHADE_API UsdRelationship GetDirectBindingRel(const TfToken &materialPurpose = UsdShadeTokens->allPurpose) const;
    USDSHADE_API DirectBinding GetDirectBinding(const TfToken &materialPurpose = UsdShadeTokens->allPurpose) const;

    /// Binds the material for the purpose, authoring the strength unless it is the fallback.
    USDSHADE_API bool Bind(const UsdShadeMaterial &material,
                           const TfToken &bindingStrength = UsdShadeTokens->fallbackStrength,
                           const TfToken &materialPurpose = UsdShadeTokens->allPurpose) const;
    USDSHADE_API bool UnbindDirectBinding(const TfToken &materialPurpose = UsdShadeTokens->allPurpose) const;

    /// The relationship's "bindMaterialAs" metadata: strongerThanDescendants or (the fallback)
    /// weakerThanDescendants.
    USDSHADE_API static TfToken GetMaterialBindingStrength(const UsdRelationship &bindingRel);
    USDSHADE_API static bool SetMaterialBindingStrength(const UsdRelationship &bindingRel,
                                                        const TfToken &bindingStrength);
    /// allPurpose, preview and full.
    USDSHADE_API static TfTokenVector GetMaterialPurposes();

    /// The material that binds to the prim for the purpose, from the prim's and its ancestors'
    /// direct bindings: the nearest, unless an ancestor's binding is stronger than descendants
    /// (then the highest such). A purpose other than allPurpose falls back to allPurpose bindings
    /// when it finds none of its own. Invalid when nothing binds.
    USDSHADE_API UsdShadeMaterial ComputeBoundMaterial(const TfToken &materialPurpose = UsdShadeTokens->allPurpose,
                                                       UsdRelationship *bindingRel = nullptr) const;

protected:
    USDSHADE_API UsdSchemaKind _GetSchemaKind() const override;

private:
    friend class UsdSchemaRegistry;
    USDSHADE_API static const TfType &_GetStaticTfType();
    static bool _IsTypedSchema();
    USDSHADE_API const TfType &_GetTfType() const override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
