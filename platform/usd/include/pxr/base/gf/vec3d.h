/*
 * Supplies the double-precision 3-component vector used by types such as GfRange3d and GfRotation.
 * Gf_VecFloatBase holds the components and the arithmetic; this layer adds construction, axis
 * vectors, component-wise functions and the cross product. Narrower vector types convert to it
 * implicitly, through constructors defined at the end once the sibling headers have been read.
 */
#ifndef PXR_BASE_GF_VEC3D_H
#define PXR_BASE_GF_VEC3D_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec3f;
class GfVec3h;
class GfVec3i;

/// A 3-component vector of double; zero when default-constructed.
class GfVec3d : public Gf_VecFloatBase<GfVec3d, double, 3> {
public:
    // The zeros come from the base's own initialisation of _data. The axis functions depend on it,
    // as they set one component and leave the rest alone.
    GfVec3d() = default;
    explicit GfVec3d(double value) { for (size_t i = 0; i < 3; ++i) _data[i] = value; }
    GfVec3d(double s0, double s1, double s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; }
    // Reads p[0] to p[2], so p must point to at least three elements. Each is converted on its
    // own, which lets a float or int array fill a double vector.
    template <class Scl>
    explicit GfVec3d(Scl const *p) { for (size_t i = 0; i < 3; ++i) _data[i] = double(p[i]); }
    GfVec3d(GfVec3f const &other);
    GfVec3d(GfVec3h const &other);
    GfVec3d(GfVec3i const &other);
    static GfVec3d XAxis() { GfVec3d r; r._data[0] = double(1); return r; }
    static GfVec3d YAxis() { GfVec3d r; r._data[1] = double(1); return r; }
    static GfVec3d ZAxis() { GfVec3d r; r._data[2] = double(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 3).
    static GfVec3d Axis(size_t i) { GfVec3d r; if (i < 3) r._data[i] = double(1); return r; }
    GfVec3d &Set(double s0, double s1, double s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; return *this; }
    GfVec3d &Set(double const *a) { return Gf_VecFloatBase<GfVec3d, double, 3>::Set(a); }
};

inline double GfDot(GfVec3d const &a, GfVec3d const &b) { return a * b; }
inline GfVec3d GfCompMult(GfVec3d const &a, GfVec3d const &b) {
    GfVec3d r;
    for (size_t i = 0; i < 3; ++i) r[i] = double(a[i] * b[i]);
    return r;
}
inline GfVec3d GfCompDiv(GfVec3d const &a, GfVec3d const &b) {
    GfVec3d r;
    // There is no check for a zero divisor: under IEEE arithmetic 1 / 0 gives infinity and 0 / 0
    // gives NaN in that component, while the others stay valid.
    for (size_t i = 0; i < 3; ++i) r[i] = double(a[i] / b[i]);
    return r;
}
inline double GfGetLength(GfVec3d const &v) { return v.GetLength(); }
inline double GfNormalize(GfVec3d *v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec3d GfGetNormalized(GfVec3d const &v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec3d GfGetProjection(GfVec3d const &a, GfVec3d const &b) { return a.GetProjection(b); }
inline GfVec3d GfGetComplement(GfVec3d const &a, GfVec3d const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec3d const &v1, GfVec3d const &v2, double tolerance) {
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}
inline GfVec3d GfCross(GfVec3d const &a, GfVec3d const &b) {
    // Each component uses the other two axes in cyclic order, which makes the product
    // right-handed: (1, 0, 0) and (0, 1, 0) give (0, 0, 1). Swapping a and b flips the sign.
    return GfVec3d(double(a[1] * b[2] - a[2] * b[1]), double(a[2] * b[0] - a[0] * b[2]), double(a[0] * b[1] - a[1] * b[0]));
}
// In C++ ^ binds more loosely than +, * and ==, so a ^ b + c means a ^ (b + c). Put the cross
// product in parentheses inside larger expressions.
inline GfVec3d operator^(GfVec3d const &a, GfVec3d const &b) { return GfCross(a, b); }

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec3d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/vec3i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec3d::GfVec3d(GfVec3f const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = double(other[i]);
}
inline GfVec3d::GfVec3d(GfVec3h const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = double(other[i]);
}
inline GfVec3d::GfVec3d(GfVec3i const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = double(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
