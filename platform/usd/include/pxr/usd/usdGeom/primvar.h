#ifndef PXR_USD_USD_GEOM_PRIMVAR_H
#define PXR_USD_USD_GEOM_PRIMVAR_H

#include "pxr/pxr.h"
#include "pxr/base/gf/interval.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/types.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/timeCode.h"
#include "pxr/usd/usdGeom/api.h"

#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// An attribute in the "primvars:" namespace read as a primitive variable: its interpolation,
/// element size and optional indices (held in "<name>:indices").
class UsdGeomPrimvar {
public:
    UsdGeomPrimvar() = default;
    /// The primvar on attr; invalid unless the attribute's name is a primvar name.
    USDGEOM_API explicit UsdGeomPrimvar(const UsdAttribute &attr);

    /// The authored interpolation, else "constant".
    USDGEOM_API TfToken GetInterpolation() const;
    /// Refuses (false, with a coding error) anything but USD's five interpolations.
    USDGEOM_API bool SetInterpolation(const TfToken &interpolation);
    USDGEOM_API bool HasAuthoredInterpolation() const;
    /// The authored element size, else 1.
    USDGEOM_API int GetElementSize() const;
    /// Refuses sizes below 1.
    USDGEOM_API bool SetElementSize(int eltSize);
    USDGEOM_API bool HasAuthoredElementSize() const;

    USDGEOM_API static bool IsPrimvar(const UsdAttribute &attr);
    /// "primvars:" followed by a non-empty name that is not an indices attribute's.
    USDGEOM_API static bool IsValidPrimvarName(const TfToken &name);
    /// The name without a leading "primvars:" (unchanged when it has none).
    USDGEOM_API static TfToken StripPrimvarsName(const TfToken &name);
    USDGEOM_API static bool IsValidInterpolation(const TfToken &interpolation);

    USDGEOM_API void GetDeclarationInfo(TfToken *name, SdfValueTypeName *typeName, TfToken *interpolation,
                                        int *elementSize) const;

    UsdAttribute const &GetAttr() const { return _attr; }
    USDGEOM_API bool IsDefined() const;
    explicit operator bool() const { return IsDefined(); }
    USDGEOM_API bool HasValue() const;
    USDGEOM_API bool HasAuthoredValue() const;
    TfToken const &GetName() const { return _attr.GetName(); }
    /// The name without "primvars:".
    USDGEOM_API TfToken GetPrimvarName() const;
    /// Whether the primvar name (after "primvars:") holds further namespaces.
    USDGEOM_API bool NameContainsNamespaces() const;
    /// The last component of the name.
    USDGEOM_API TfToken GetBaseName() const;
    /// The name without its last component.
    USDGEOM_API TfToken GetNamespace() const;
    USDGEOM_API SdfValueTypeName GetTypeName() const;

    template <typename T>
    bool Get(T *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Get(value, time);
    }
    template <typename T>
    bool Set(const T &value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return _attr.Set(value, time);
    }

    /// The sample times of the value and of the indices, united and sorted.
    USDGEOM_API bool GetTimeSamples(std::vector<double> *times) const;
    USDGEOM_API bool GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const;
    USDGEOM_API bool ValueMightBeTimeVarying() const;

    USDGEOM_API bool SetIndices(const VtIntArray &indices, UsdTimeCode time = UsdTimeCode::Default()) const;
    USDGEOM_API bool GetIndices(VtIntArray *indices, UsdTimeCode time = UsdTimeCode::Default()) const;
    /// Whether the primvar has an indices attribute with a value.
    USDGEOM_API bool IsIndexed() const;
    USDGEOM_API UsdAttribute GetIndicesAttr() const;
    USDGEOM_API UsdAttribute CreateIndicesAttr() const;
    USDGEOM_API bool SetUnauthoredValuesIndex(int unauthoredValuesIndex) const;
    /// The authored index standing for "no value", else -1.
    USDGEOM_API int GetUnauthoredValuesIndex() const;

    /// The value with the indices applied (each index picks element-size values); the value as
    /// it is when not indexed. False, with the value left alone, when an index is out of range.
    template <typename ScalarType>
    bool ComputeFlattened(VtArray<ScalarType> *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        VtValue flat;
        if (!value || !ComputeFlattened(&flat, time) || !flat.IsHolding<VtArray<ScalarType>>())
            return false;
        *value = flat.UncheckedGet<VtArray<ScalarType>>();
        return true;
    }
    USDGEOM_API bool ComputeFlattened(VtValue *value, UsdTimeCode time = UsdTimeCode::Default()) const;
    /// attrVal (an array) with indices applied, element size 1; false with errString set when an
    /// index is out of range or attrVal is not an array of a value type.
    USDGEOM_API static bool ComputeFlattened(VtValue *value, const VtValue &attrVal, const VtIntArray &indices,
                                             std::string *errString);

    bool operator==(const UsdGeomPrimvar &other) const { return _attr == other._attr; }
    bool operator!=(const UsdGeomPrimvar &other) const { return !(*this == other); }

private:
    static bool _Flatten(VtValue *value, const VtValue &attrVal, const VtIntArray &indices, int elementSize,
                         std::string *errString);
    UsdAttribute _attr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
