#ifndef PXR_BASE_GF_RANGE3F_H
#define PXR_BASE_GF_RANGE3F_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"
#include "pxr/base/gf/vec3f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of GfVec3f; empty when default-constructed.
class GfRange3f : public Gf_RangeBase<GfRange3f, GfVec3f, float> {
public:
    GfRange3f() = default;
    GfRange3f(const GfVec3f &min, const GfVec3f &max) : Gf_RangeBase<GfRange3f, GfVec3f, float>(min, max) {}
    /// Corner i of the box: bit 0 picks max x, bit 1 max y, bit 2 max z.
    GfVec3f GetCorner(size_t i) const {
        return GfVec3f((i & 1) ? _max[0] : _min[0], (i & 2) ? _max[1] : _min[1], (i & 4) ? _max[2] : _min[2]);
    }
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange3f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
