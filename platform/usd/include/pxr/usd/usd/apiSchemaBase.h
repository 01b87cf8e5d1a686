#ifndef PXR_USD_USD_API_SCHEMA_BASE_H
#define PXR_USD_USD_API_SCHEMA_BASE_H

#include "pxr/pxr.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/schemaBase.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Base of API schemas; multiple-apply schemas carry the instance name they were applied with.
class UsdAPISchemaBase : public UsdSchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::AbstractBase;

    explicit UsdAPISchemaBase(const UsdPrim &prim = UsdPrim()) : UsdSchemaBase(prim) {}
    UsdAPISchemaBase(const UsdPrim &prim, const TfToken &instanceName)
        : UsdSchemaBase(prim), _instanceName(instanceName) {}
    explicit UsdAPISchemaBase(const UsdSchemaBase &schemaObj) : UsdSchemaBase(schemaObj) {}
    USD_API ~UsdAPISchemaBase() override = 0;

    USD_API static const std::vector<TfToken> &GetSchemaAttributeNames(bool includeInherited = true);

protected:
    const TfToken &_GetInstanceName() const { return _instanceName; }
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    USD_API const TfType &_GetTfType() const override;
    /// Applied API schemas fit when the prim has them (with this instance for multiple-apply).
    USD_API bool _IsCompatible() const override;
    /// The instance names of schemaType applied to prim.
    USD_API static std::vector<TfToken> _GetMultipleApplyInstanceNames(const UsdPrim &prim, const TfType &schemaType);

private:
    TfToken _instanceName;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
