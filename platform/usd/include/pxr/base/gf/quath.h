/*
 * Defines the quaternion of 16-bit floats, with dot product and interpolation that return half
 * precision again. Both conversions into it are explicit as they lose precision, while the wider
 * types accept it implicitly.
 */
#ifndef PXR_BASE_GF_QUATH_H
#define PXR_BASE_GF_QUATH_H

// Written by platform/usd/tools/gen_gf_quat.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/quatBase.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/half.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfQuatd;
class GfQuatf;

/// A quaternion of GfHalf: real part and imaginary vector; zero when default-constructed.
class GfQuath : public Gf_QuatBase<GfQuath, GfHalf, GfVec3h> {
public:
    GfQuath() = default;
    explicit GfQuath(GfHalf realVal) : Gf_QuatBase<GfQuath, GfHalf, GfVec3h>(realVal, GfVec3h(GfHalf(0))) {}
    GfQuath(GfHalf real, GfHalf i, GfHalf j, GfHalf k) : Gf_QuatBase<GfQuath, GfHalf, GfVec3h>(real, GfVec3h(i, j, k)) {}
    GfQuath(GfHalf real, const GfVec3h &imaginary) : Gf_QuatBase<GfQuath, GfHalf, GfVec3h>(real, imaginary) {}
    explicit GfQuath(const GfQuatd &other);
    explicit GfQuath(const GfQuatf &other);
};

// The result is rounded to half, whose largest finite value is 65504. Two quaternions with real
// part 256 already give 65536, which becomes infinity.
inline GfHalf GfDot(const GfQuath &q1, const GfQuath &q2) {
    return GfHalf(q1.GetReal() * q2.GetReal() + (q1.GetImaginary() * q2.GetImaginary()));
}
inline GfQuath GfSlerp(double alpha, const GfQuath &q0, const GfQuath &q1) { return Gf_Slerp(alpha, q0, q1); }
inline GfQuath GfSlerp(const GfQuath &q0, const GfQuath &q1, double alpha) { return Gf_Slerp(alpha, q0, q1); }

/// Prints as "(real, i, j, k)".
std::ostream &operator<<(std::ostream &, GfQuath const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quatf.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfQuath::GfQuath(const GfQuatd &other) : Gf_QuatBase<GfQuath, GfHalf, GfVec3h>(GfHalf(other.GetReal()), GfVec3h(other.GetImaginary())) {}
// Rounding can disturb unit length: 0.70710678 becomes 0.70703125, so a quarter turn about z ends
// up with a squared length of about 0.9998. Normalize again where exact length matters.
inline GfQuath::GfQuath(const GfQuatf &other) : Gf_QuatBase<GfQuath, GfHalf, GfVec3h>(GfHalf(other.GetReal()), GfVec3h(other.GetImaginary())) {}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
