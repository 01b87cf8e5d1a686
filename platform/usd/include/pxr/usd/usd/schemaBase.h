#ifndef PXR_USD_USD_SCHEMA_BASE_H
#define PXR_USD_USD_SCHEMA_BASE_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/prim.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// The root of schema classes: a typed view of a prim.
class UsdSchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::AbstractBase;

    USD_API explicit UsdSchemaBase(const UsdPrim &prim = UsdPrim());
    USD_API explicit UsdSchemaBase(const UsdSchemaBase &otherSchema);
    UsdSchemaBase &operator=(const UsdSchemaBase &) = default;
    USD_API virtual ~UsdSchemaBase();

    UsdSchemaKind GetSchemaKind() const { return _GetSchemaKind(); }
    bool IsConcrete() const { return GetSchemaKind() == UsdSchemaKind::ConcreteTyped; }
    bool IsTyped() const {
        return GetSchemaKind() == UsdSchemaKind::ConcreteTyped || GetSchemaKind() == UsdSchemaKind::AbstractTyped;
    }
    bool IsAPISchema() const {
        return GetSchemaKind() == UsdSchemaKind::NonAppliedAPI || IsAppliedAPISchema();
    }
    bool IsAppliedAPISchema() const {
        return GetSchemaKind() == UsdSchemaKind::SingleApplyAPI || IsMultipleApplyAPISchema();
    }
    bool IsMultipleApplyAPISchema() const { return GetSchemaKind() == UsdSchemaKind::MultipleApplyAPI; }

    UsdPrim GetPrim() const { return _prim; }
    SdfPath GetPath() const { return _prim.GetPath(); }

    USD_API static const std::vector<TfToken> &GetSchemaAttributeNames(bool includeInherited = true);

    /// True when the prim is valid and fits the schema (typed: IsA; applied: HasAPI).
    explicit operator bool() const { return _prim.IsValid() && _IsCompatible(); }

protected:
    virtual UsdSchemaKind _GetSchemaKind() const { return schemaKind; }
    /// The attribute, authored with defaultValue when one is given; with writeSparsely, a
    /// default equal to the schema's fallback is not written.
    USD_API UsdAttribute _CreateAttr(TfToken const &attrName, SdfValueTypeName const &typeName, bool custom,
                                     SdfVariability variability, VtValue const &defaultValue,
                                     bool writeSparsely) const;
    USD_API virtual bool _IsCompatible() const;
    USD_API virtual const TfType &_GetTfType() const;

private:
    UsdPrim _prim;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
