/*
 * Supplies the 3-component vector of GfHalf, mirroring the float and double versions so that
 * generic code can use any of them. Arithmetic comes from Gf_VecFloatBase, and the free functions
 * return GfHalf scalars or vectors, so each result is rounded to half precision. Conversions from
 * double and float are explicit, the one from int is not, and all three are defined after the
 * sibling headers.
 */
#ifndef PXR_BASE_GF_VEC3H_H
#define PXR_BASE_GF_VEC3H_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/half.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec3d;
class GfVec3f;
class GfVec3i;

/// A 3-component vector of GfHalf; zero when default-constructed.
class GfVec3h : public Gf_VecFloatBase<GfVec3h, GfHalf, 3> {
public:
    GfVec3h() = default;
    // Copies one value into all three components. Being explicit, it keeps a lone scalar from
    // turning into a vector in a function call.
    explicit GfVec3h(GfHalf value) { for (size_t i = 0; i < 3; ++i) _data[i] = value; }
    GfVec3h(GfHalf s0, GfHalf s1, GfHalf s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; }
    template <class Scl>
    explicit GfVec3h(Scl const *p) { for (size_t i = 0; i < 3; ++i) _data[i] = GfHalf(p[i]); }
    explicit GfVec3h(GfVec3d const &other);
    explicit GfVec3h(GfVec3f const &other);
    // Implicit, like the int conversions of GfVec3f and GfVec3d. A GfVec3i passed to GfGetLength
    // therefore matches the half, float and double overloads equally well, and the call is
    // ambiguous until the caller picks a type.
    GfVec3h(GfVec3i const &other);
    static GfVec3h XAxis() { GfVec3h r; r._data[0] = GfHalf(1); return r; }
    static GfVec3h YAxis() { GfVec3h r; r._data[1] = GfHalf(1); return r; }
    static GfVec3h ZAxis() { GfVec3h r; r._data[2] = GfHalf(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 3).
    static GfVec3h Axis(size_t i) { GfVec3h r; if (i < 3) r._data[i] = GfHalf(1); return r; }
    GfVec3h &Set(GfHalf s0, GfHalf s1, GfHalf s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; return *this; }
    GfVec3h &Set(GfHalf const *a) { return Gf_VecFloatBase<GfVec3h, GfHalf, 3>::Set(a); }
};

inline GfHalf GfDot(GfVec3h const &a, GfVec3h const &b) { return a * b; }
inline GfVec3h GfCompMult(GfVec3h const &a, GfVec3h const &b) {
    GfVec3h r;
    for (size_t i = 0; i < 3; ++i) r[i] = GfHalf(a[i] * b[i]);
    return r;
}
inline GfVec3h GfCompDiv(GfVec3h const &a, GfVec3h const &b) {
    GfVec3h r;
    for (size_t i = 0; i < 3; ++i) r[i] = GfHalf(a[i] / b[i]);
    return r;
}
inline GfHalf GfGetLength(GfVec3h const &v) { return v.GetLength(); }
inline GfHalf GfNormalize(GfVec3h *v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec3h GfGetNormalized(GfVec3h const &v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec3h GfGetProjection(GfVec3h const &a, GfVec3h const &b) { return a.GetProjection(b); }
inline GfVec3h GfGetComplement(GfVec3h const &a, GfVec3h const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec3h const &v1, GfVec3h const &v2, double tolerance) {
    // Only the final comparison is done in double; the difference and its length are already
    // rounded to half. For (1, 2, 2) against zero the length is 3, which passes at tolerance 3.
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}
inline GfVec3h GfCross(GfVec3h const &a, GfVec3h const &b) {
    // The result must fit a half: (200, 0, 0) and (0, 400, 0) would need z = 80000, above the
    // largest finite half of 65504.
    return GfVec3h(GfHalf(a[1] * b[2] - a[2] * b[1]), GfHalf(a[2] * b[0] - a[0] * b[2]), GfHalf(a[0] * b[1] - a[1] * b[0]));
}
inline GfVec3h operator^(GfVec3h const &a, GfVec3h const &b) { return GfCross(a, b); }

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec3h const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec3h::GfVec3h(GfVec3d const &other) {
    // Rounds each double to a half, so converting to GfVec3h and back need not return the starting
    // values; 0.1, for one, changes.
    for (size_t i = 0; i < 3; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec3h::GfVec3h(GfVec3f const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec3h::GfVec3h(GfVec3i const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = GfHalf(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
