#ifndef PXR_BASE_GF_RANGE2D_H
#define PXR_BASE_GF_RANGE2D_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"
#include "pxr/base/gf/vec2d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of GfVec2d; empty when default-constructed.
class GfRange2d : public Gf_RangeBase<GfRange2d, GfVec2d, double> {
public:
    GfRange2d() = default;
    GfRange2d(const GfVec2d &min, const GfVec2d &max) : Gf_RangeBase<GfRange2d, GfVec2d, double>(min, max) {}
    /// Corner i of the rectangle: bit 0 picks max x, bit 1 max y.
    GfVec2d GetCorner(size_t i) const { return GfVec2d((i & 1) ? _max[0] : _min[0], (i & 2) ? _max[1] : _min[1]); }
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange2d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
