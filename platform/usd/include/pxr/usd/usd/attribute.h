#ifndef PXR_USD_USD_ATTRIBUTE_H
#define PXR_USD_USD_ATTRIBUTE_H

#include "pxr/pxr.h"
#include "pxr/base/gf/interval.h"
#include "pxr/base/vt/value.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/property.h"
#include "pxr/usd/usd/timeCode.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// A typed, possibly time-varying property of a prim.
class UsdAttribute : public UsdProperty {
public:
    UsdAttribute() = default;

    USD_API SdfValueTypeName GetTypeName() const;
    USD_API SdfVariability GetVariability() const;

    /// Sorted times of the samples of the layer whose opinion wins; none when that opinion is a
    /// default value.
    USD_API bool GetTimeSamples(std::vector<double> *times) const;
    USD_API bool GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const;
    USD_API size_t GetNumTimeSamples() const;
    USD_API bool GetBracketingTimeSamples(double desiredTime, double *lower, double *upper,
                                          bool *hasTimeSamples) const;
    /// An authored value or a schema fallback.
    USD_API bool HasValue() const;
    USD_API bool HasAuthoredValue() const;
    /// Whether the prim's schemas give the attribute a fallback value.
    USD_API bool HasFallbackValue() const;
    /// True when the winning opinion has more than one time sample (a cheap, conservative test).
    USD_API bool ValueMightBeTimeVarying() const;

    /// The value resolved at time: the strongest layer with samples or a default decides; samples
    /// are held or blended as the stage's interpolation type says.
    USD_API bool Get(VtValue *value, UsdTimeCode time = UsdTimeCode::Default()) const;
    template <class T>
    bool Get(T *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        VtValue v;
        if (!Get(&v, time) || !v.IsHolding<T>())
            return false;
        *value = v.UncheckedGet<T>();
        return true;
    }

    /// Authors a default (time Default) or a time sample in the edit target.
    USD_API bool Set(const VtValue &value, UsdTimeCode time = UsdTimeCode::Default()) const;
    template <class T>
    bool Set(const T &value, UsdTimeCode time = UsdTimeCode::Default()) const {
        return Set(VtValue(value), time);
    }
    /// Removes the default and every time sample in the edit target.
    USD_API bool Clear() const;
    USD_API bool ClearAtTime(UsdTimeCode time) const;
    USD_API bool ClearDefault() const;

    /// Connections (the attribute's "connect" list op at the edit target), composed over the
    /// layers as relationship targets are. Sources are made absolute against the prim's path.
    USD_API bool AddConnection(const SdfPath &source,
                               UsdListPosition position = UsdListPositionBackOfPrependList) const;
    USD_API bool RemoveConnection(const SdfPath &source) const;
    USD_API bool SetConnections(const SdfPathVector &sources) const;
    USD_API bool ClearConnections() const;
    /// False, with the list cleared, when no layer authors connections.
    USD_API bool GetConnections(SdfPathVector *sources) const;
    USD_API bool HasAuthoredConnections() const;

private:
    friend class UsdPrim;
    friend class UsdStage;
    UsdAttribute(UsdStage *stage, const SdfPath &path) : UsdProperty(stage, path, SdfSpecTypeAttribute) {}
};

typedef std::vector<UsdAttribute> UsdAttributeVector;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
