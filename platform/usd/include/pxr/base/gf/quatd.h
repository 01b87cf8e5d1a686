/*
 * Defines the quaternion of double, with its dot product and spherical interpolation, over
 * Gf_QuatBase. The three quaternion headers include one another after their classes, so all three
 * types are complete before any converting constructor gets its body.
 */
#ifndef PXR_BASE_GF_QUATD_H
#define PXR_BASE_GF_QUATD_H

// Written by platform/usd/tools/gen_gf_quat.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/quatBase.h"
#include "pxr/base/gf/vec3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfQuatf;
class GfQuath;

/// A quaternion of double: real part and imaginary vector; zero when default-constructed.
class GfQuatd : public Gf_QuatBase<GfQuatd, double, GfVec3d> {
public:
    GfQuatd() = default;
    // GfQuatd(1.0) is the identity rotation (1, 0, 0, 0), unlike the default constructor, which
    // leaves all four parts zero.
    explicit GfQuatd(double realVal) : Gf_QuatBase<GfQuatd, double, GfVec3d>(realVal, GfVec3d(double(0))) {}
    GfQuatd(double real, double i, double j, double k) : Gf_QuatBase<GfQuatd, double, GfVec3d>(real, GfVec3d(i, j, k)) {}
    GfQuatd(double real, const GfVec3d &imaginary) : Gf_QuatBase<GfQuatd, double, GfVec3d>(real, imaginary) {}
    // Implicit because widening is exact. A call such as GfDot with one GfQuatd and one GfQuatf
    // therefore resolves to the double overload.
    GfQuatd(const GfQuatf &other);
    GfQuatd(const GfQuath &other);
};

// For unit quaternions this is the cosine of half the angle between the rotations, up to sign: the
// identity and a quarter turn about z give about 0.7071.
inline double GfDot(const GfQuatd &q1, const GfQuatd &q2) {
    return double(q1.GetReal() * q2.GetReal() + (q1.GetImaginary() * q2.GetImaginary()));
}
inline GfQuatd GfSlerp(double alpha, const GfQuatd &q0, const GfQuatd &q1) { return Gf_Slerp(alpha, q0, q1); }
inline GfQuatd GfSlerp(const GfQuatd &q0, const GfQuatd &q1, double alpha) { return Gf_Slerp(alpha, q0, q1); }

/// Prints as "(real, i, j, k)".
std::ostream &operator<<(std::ostream &, GfQuatd const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/quath.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfQuatd::GfQuatd(const GfQuatf &other) : Gf_QuatBase<GfQuatd, double, GfVec3d>(double(other.GetReal()), GfVec3d(other.GetImaginary())) {}
inline GfQuatd::GfQuatd(const GfQuath &other) : Gf_QuatBase<GfQuatd, double, GfVec3d>(double(other.GetReal()), GfVec3d(other.GetImaginary())) {}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
