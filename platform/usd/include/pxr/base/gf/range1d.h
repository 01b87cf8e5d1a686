#ifndef PXR_BASE_GF_RANGE1D_H
#define PXR_BASE_GF_RANGE1D_H

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/rangeBase.h"


#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// An axis-aligned range of double; empty when default-constructed.
class GfRange1d : public Gf_RangeBase<GfRange1d, double, double> {
public:
    GfRange1d() = default;
    GfRange1d(double min, double max) : Gf_RangeBase<GfRange1d, double, double>(min, max) {}
};

/// Prints as "[min...max]".
std::ostream &operator<<(std::ostream &, GfRange1d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
