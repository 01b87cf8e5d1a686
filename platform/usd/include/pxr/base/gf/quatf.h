/*
 * Defines the quaternion of float, its dot product and its interpolation over Gf_QuatBase. It sits
 * between the other two precisions: GfQuath converts to it silently, while GfQuatd has to be
 * converted by name.
 */
#ifndef PXR_BASE_GF_QUATF_H
#define PXR_BASE_GF_QUATF_H

// Written by platform/usd/tools/gen_gf_quat.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/quatBase.h"
#include "pxr/base/gf/vec3f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfQuatd;
class GfQuath;

/// A quaternion of float: real part and imaginary vector; zero when default-constructed.
class GfQuatf : public Gf_QuatBase<GfQuatf, float, GfVec3f> {
public:
    GfQuatf() = default;
    explicit GfQuatf(float realVal) : Gf_QuatBase<GfQuatf, float, GfVec3f>(realVal, GfVec3f(float(0))) {}
    // The real part comes first: a quarter turn about z is about (0.7071, 0, 0, 0.7071).
    GfQuatf(float real, float i, float j, float k) : Gf_QuatBase<GfQuatf, float, GfVec3f>(real, GfVec3f(i, j, k)) {}
    GfQuatf(float real, const GfVec3f &imaginary) : Gf_QuatBase<GfQuatf, float, GfVec3f>(real, imaginary) {}
    explicit GfQuatf(const GfQuatd &other);
    GfQuatf(const GfQuath &other);
};

inline float GfDot(const GfQuatf &q1, const GfQuatf &q2) {
    return float(q1.GetReal() * q2.GetReal() + (q1.GetImaginary() * q2.GetImaginary()));
}
// Both argument orders lead to the same call. They cannot be confused, since the constructor from
// a single number is explicit and alpha never converts to a quaternion.
inline GfQuatf GfSlerp(double alpha, const GfQuatf &q0, const GfQuatf &q1) { return Gf_Slerp(alpha, q0, q1); }
inline GfQuatf GfSlerp(const GfQuatf &q0, const GfQuatf &q1, double alpha) { return Gf_Slerp(alpha, q0, q1); }

/// Prints as "(real, i, j, k)".
std::ostream &operator<<(std::ostream &, GfQuatf const &);

// Closed so that the headers included next can open the namespace themselves; their guards stop
// the circle.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/quath.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfQuatf::GfQuatf(const GfQuatd &other) : Gf_QuatBase<GfQuatf, float, GfVec3f>(float(other.GetReal()), GfVec3f(other.GetImaginary())) {}
inline GfQuatf::GfQuatf(const GfQuath &other) : Gf_QuatBase<GfQuatf, float, GfVec3f>(float(other.GetReal()), GfVec3f(other.GetImaginary())) {}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
