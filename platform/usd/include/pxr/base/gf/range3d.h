#ifndef PXR_BASE_GF_RANGE3D_H
#define PXR_BASE_GF_RANGE3D_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"
#include "pxr/base/gf/vec3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of GfVec3d; empty when default-constructed.
class GfRange3d : public Gf_RangeBase<GfRange3d, GfVec3d, double> {
public:
    GfRange3d() = default;
    GfRange3d(const GfVec3d &min, const GfVec3d &max) : Gf_RangeBase<GfRange3d, GfVec3d, double>(min, max) {}
    /// Corner i of the box: bit 0 picks max x, bit 1 max y, bit 2 max z.
    GfVec3d GetCorner(size_t i) const {
        return GfVec3d((i & 1) ? _max[0] : _min[0], (i & 2) ? _max[1] : _min[1], (i & 4) ? _max[2] : _min[2]);
    }
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange3d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
