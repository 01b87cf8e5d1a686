/*
 * Wraps one attribute handle so that code reading the same attribute repeatedly can keep a query
 * object instead of looking the attribute up. Typed reads are forwarded to the held attribute, and
 * the static functions take several queries at once to merge their sample times. The class
 * declares no setters, so values are authored through the attribute itself.
 */
#ifndef PXR_USD_USD_ATTRIBUTE_QUERY_H
#define PXR_USD_USD_ATTRIBUTE_QUERY_H

#include "pxr/pxr.h"
#include "pxr/base/gf/interval.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/common.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/timeCode.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Repeated value queries on one attribute. Here every query resolves afresh, so a query stays
/// correct across edits (USD caches and asks for a new query after edits).
class UsdAttributeQuery {
public:
    USD_API UsdAttributeQuery();
    USD_API explicit UsdAttributeQuery(const UsdAttribute &attr);
    USD_API UsdAttributeQuery(const UsdPrim &prim, const TfToken &attrName);
    USD_API static std::vector<UsdAttributeQuery> CreateQueries(const UsdPrim &prim,
                                                                const std::vector<TfToken> &attrNames);

    USD_API const UsdAttribute &GetAttribute() const;
    bool IsValid() const { return GetAttribute().IsValid(); }
    explicit operator bool() const { return IsValid(); }

    template <typename T>
    bool Get(T *value, UsdTimeCode time = UsdTimeCode::Default()) const {
        // The type must match exactly, since the attribute tests the resolved value with IsHolding
        // and does not cast: a float value read into a double returns false and leaves the output
        // untouched.
        return _attr.Get(value, time);
    }
    // Overload resolution prefers this non-template form for a VtValue pointer, so a caller can
    // read a value without knowing its type.
    USD_API bool Get(VtValue *value, UsdTimeCode time = UsdTimeCode::Default()) const;

    USD_API bool GetTimeSamples(std::vector<double> *times) const;
    USD_API bool GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const;
    /// The sorted union of the queries' sample times.
    USD_API static bool GetUnionedTimeSamples(const std::vector<UsdAttributeQuery> &attrQueries,
                                              std::vector<double> *times);
    USD_API static bool GetUnionedTimeSamplesInInterval(const std::vector<UsdAttributeQuery> &attrQueries,
                                                        const GfInterval &interval, std::vector<double> *times);
    USD_API size_t GetNumTimeSamples() const;
    USD_API bool GetBracketingTimeSamples(double desiredTime, double *lower, double *upper,
                                          bool *hasTimeSamples) const;
    USD_API bool HasValue() const;
    USD_API bool HasAuthoredValue() const;
    USD_API bool ValueMightBeTimeVarying() const;

private:
    // The only state. It refers to its stage through a weak pointer, so a query does not keep the
    // stage alive.
    UsdAttribute _attr;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
