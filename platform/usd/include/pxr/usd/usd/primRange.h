#ifndef PXR_USD_USD_PRIM_RANGE_H
#define PXR_USD_USD_PRIM_RANGE_H

#include "pxr/pxr.h"
#include "pxr/usd/usd/api.h"
#include "pxr/usd/usd/prim.h"

#include <memory>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Prims in depth-first order: active, defined, non-abstract ones (USD's default predicate).
/// The prims are gathered when the range is made, so later edits do not disturb an iteration.
class UsdPrimRange {
public:
    using iterator = std::vector<UsdPrim>::const_iterator;
    using const_iterator = iterator;

    UsdPrimRange() = default;
    /// start and the prims under it.
    USD_API explicit UsdPrimRange(const UsdPrim &start);

    iterator begin() const { return _prims ? _prims->begin() : iterator(); }
    iterator end() const { return _prims ? _prims->end() : iterator(); }
    bool empty() const { return begin() == end(); }
    explicit operator bool() const { return !empty(); }

private:
    friend class UsdStage;
    std::shared_ptr<const std::vector<UsdPrim>> _prims;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
