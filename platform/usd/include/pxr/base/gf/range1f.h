#ifndef PXR_BASE_GF_RANGE1F_H
#define PXR_BASE_GF_RANGE1F_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"


#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of float; empty when default-constructed.
class GfRange1f : public Gf_RangeBase<GfRange1f, float, float> {
public:
    GfRange1f() = default;
    GfRange1f(float min, float max) : Gf_RangeBase<GfRange1f, float, float>(min, max) {}
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange1f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
