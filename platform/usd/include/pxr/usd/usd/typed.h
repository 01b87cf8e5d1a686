#ifndef PXR_USD_USD_TYPED_H
#define PXR_USD_USD_TYPED_H

#include "pxr/pxr.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/schemaBase.h"
#include "pxr/usd/usd/stage.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Base of the schemas that give a prim its type ("IsA" schemas).
class UsdTyped : public UsdSchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::AbstractBase;

    explicit UsdTyped(const UsdPrim &prim = UsdPrim()) : UsdSchemaBase(prim) {}
    explicit UsdTyped(const UsdSchemaBase &schemaObj) : UsdSchemaBase(schemaObj) {}
    USD_API ~UsdTyped() override;

    USD_API static const std::vector<TfToken> &GetSchemaAttributeNames(bool includeInherited = true);
    USD_API static UsdTyped Get(const UsdStagePtr &stage, const SdfPath &path);

protected:
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    USD_API bool _IsCompatible() const override;
    USD_API const TfType &_GetTfType() const override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
