#ifndef USDGEOM_GENERATED_PRIMVARSAPI_H
#define USDGEOM_GENERATED_PRIMVARSAPI_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usdGeom/api.h"
#include "pxr/usd/usdGeom/primvar.h"
#include "pxr/usd/usdGeom/tokens.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Creating, finding and listing the primvars of any prim; a non-applied API schema.
class UsdGeomPrimvarsAPI : public UsdAPISchemaBase {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::NonAppliedAPI;

    explicit UsdGeomPrimvarsAPI(const UsdPrim &prim = UsdPrim()) : UsdAPISchemaBase(prim) {}
    explicit UsdGeomPrimvarsAPI(const UsdSchemaBase &schemaObj) : UsdAPISchemaBase(schemaObj) {}
    USDGEOM_API ~UsdGeomPrimvarsAPI() override;

    /// Empty: the schema declares no attributes.
    USDGEOM_API static const TfTokenVector &GetSchemaAttributeNames(bool includeInherited = true);
    USDGEOM_API static UsdGeomPrimvarsAPI Get(const UsdStagePtr &stage, const SdfPath &path);

    /// Creates (or takes) the attribute "primvars:<name>" (name with or without the namespace),
    /// non-custom, and authors the interpolation when given and the element size when above 0.
    /// An invalid primvar, with a coding error, for a name that cannot be a primvar's.
    USDGEOM_API UsdGeomPrimvar CreatePrimvar(const TfToken &name, const SdfValueTypeName &typeName,
                                             const TfToken &interpolation = TfToken(), int elementSize = -1) const;
    /// Removes the primvar's and its indices' specs at the edit target.
    USDGEOM_API bool RemovePrimvar(const TfToken &name);
    USDGEOM_API UsdGeomPrimvar GetPrimvar(const TfToken &name) const;
    /// Every primvar of the prim, built-in ones included, in name order.
    USDGEOM_API std::vector<UsdGeomPrimvar> GetPrimvars() const;
    USDGEOM_API std::vector<UsdGeomPrimvar> GetAuthoredPrimvars() const;
    USDGEOM_API std::vector<UsdGeomPrimvar> GetPrimvarsWithValues() const;
    USDGEOM_API std::vector<UsdGeomPrimvar> GetPrimvarsWithAuthoredValues() const;
    /// The constant-interpolation primvars with values on the ancestors, nearest first winning,
    /// then the prim's own.
    USDGEOM_API std::vector<UsdGeomPrimvar> FindInheritablePrimvars() const;
    USDGEOM_API bool HasPrimvar(const TfToken &name) const;
    /// Whether the name lies in the "primvars:" namespace.
    USDGEOM_API static bool CanContainPropertyName(const TfToken &name);

protected:
    USDGEOM_API UsdSchemaKind _GetSchemaKind() const override;

private:
    friend class UsdSchemaRegistry;
    USDGEOM_API static const TfType &_GetStaticTfType();
    static bool _IsTypedSchema();
    USDGEOM_API const TfType &_GetTfType() const override;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
