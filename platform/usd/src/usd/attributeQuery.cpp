/*
 * Wraps a UsdAttribute for value and sample queries, and merges the sample times of several
 * attributes into one list. The single-attribute calls forward to the wrapped attribute and keep
 * no results here, so each call is answered afresh. The union calls gather every query's sorted
 * times and fold them together one query at a time.
 */
#include "pxr/usd/usd/attributeQuery.h"

#include "pxr/base/tf/diagnostic.h"

#include <algorithm>

PXR_NAMESPACE_OPEN_SCOPE

UsdAttributeQuery::UsdAttributeQuery() = default;
UsdAttributeQuery::UsdAttributeQuery(const UsdAttribute &attr) : _attr(attr) {}
UsdAttributeQuery::UsdAttributeQuery(const UsdPrim &prim, const TfToken &attrName)
    : _attr(prim.GetAttribute(attrName)) {}

// Gives one query per name in the order of attrNames, so results can be matched to names by index.
std::vector<UsdAttributeQuery> UsdAttributeQuery::CreateQueries(const UsdPrim &prim,
                                                                const std::vector<TfToken> &attrNames) {
    std::vector<UsdAttributeQuery> out;
    out.reserve(attrNames.size());
    for (const TfToken &name : attrNames)
        out.emplace_back(prim, name);
    return out;
}

const UsdAttribute &UsdAttributeQuery::GetAttribute() const { return _attr; }
bool UsdAttributeQuery::Get(VtValue *value, UsdTimeCode time) const { return _attr.Get(value, time); }
bool UsdAttributeQuery::GetTimeSamples(std::vector<double> *times) const { return _attr.GetTimeSamples(times); }
bool UsdAttributeQuery::GetTimeSamplesInInterval(const GfInterval &interval, std::vector<double> *times) const {
    return _attr.GetTimeSamplesInInterval(interval, times);
}

bool UsdAttributeQuery::GetUnionedTimeSamples(const std::vector<UsdAttributeQuery> &attrQueries,
                                              std::vector<double> *times) {
    return GetUnionedTimeSamplesInInterval(attrQueries, GfInterval::GetFullInterval(), times);
}

// An empty list of queries succeeds with no times. The interval is passed to each query, so
// samples outside it never enter the merge.
bool UsdAttributeQuery::GetUnionedTimeSamplesInInterval(const std::vector<UsdAttributeQuery> &attrQueries,
                                                        const GfInterval &interval, std::vector<double> *times) {
    if (!times)
        return false;
    times->clear();
    std::vector<double> one, merged;
    for (const UsdAttributeQuery &q : attrQueries) {
        // An invalid query fails the whole union rather than silently giving fewer samples.
        if (!q.IsValid() || !q.GetTimeSamplesInInterval(interval, &one)) {
            times->clear();
            return false;
        }
        // After the swap below, merged holds the previous union, so it must be emptied before it
        // is filled again.
        merged.clear();
        // set_union needs both inputs ascending, which GetTimeSamplesInInterval ensures by
        // sorting. Times present in both are kept once: 1, 3 and 3, 5 give 1, 3, 5. Equality is
        // exact, so times that differ by a rounding error both stay.
        std::set_union(times->begin(), times->end(), one.begin(), one.end(), std::back_inserter(merged));
        times->swap(merged);
    }
    return true;
}

size_t UsdAttributeQuery::GetNumTimeSamples() const { return _attr.GetNumTimeSamples(); }
bool UsdAttributeQuery::GetBracketingTimeSamples(double desiredTime, double *lower, double *upper,
                                                 bool *hasTimeSamples) const {
    return _attr.GetBracketingTimeSamples(desiredTime, lower, upper, hasTimeSamples);
}
bool UsdAttributeQuery::HasValue() const { return _attr.HasValue(); }
bool UsdAttributeQuery::HasAuthoredValue() const { return _attr.HasAuthoredValue(); }
bool UsdAttributeQuery::ValueMightBeTimeVarying() const { return _attr.ValueMightBeTimeVarying(); }

PXR_NAMESPACE_CLOSE_SCOPE
