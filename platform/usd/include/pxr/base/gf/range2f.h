#ifndef PXR_BASE_GF_RANGE2F_H
#define PXR_BASE_GF_RANGE2F_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"
#include "pxr/base/gf/vec2f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of GfVec2f; empty when default-constructed.
class GfRange2f : public Gf_RangeBase<GfRange2f, GfVec2f, float> {
public:
    GfRange2f() = default;
    GfRange2f(const GfVec2f &min, const GfVec2f &max) : Gf_RangeBase<GfRange2f, GfVec2f, float>(min, max) {}
    /// Corner i of the rectangle: bit 0 picks max x, bit 1 max y.
    GfVec2f GetCorner(size_t i) const { return GfVec2f((i & 1) ? _max[0] : _min[0], (i & 2) ? _max[1] : _min[1]); }
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange2f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
