/*
 * Builds a half-precision four-vector on Gf_VecFloatBase, adding constructors, axis vectors and
 * conversions from the double, float and int vectors. The geometric free functions forward to the
 * base's operators and methods, while the component-wise product and quotient loop over the
 * elements themselves. Values arriving from wider types are cast to half one component at a time
 * and can lose precision or range.
 */
#ifndef PXR_BASE_GF_VEC4H_H
#define PXR_BASE_GF_VEC4H_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/half.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec4d;
class GfVec4f;
class GfVec4i;

/// A 4-component vector of GfHalf; zero when default-constructed.
class GfVec4h : public Gf_VecFloatBase<GfVec4h, GfHalf, 4> {
public:
    GfVec4h() = default;
    explicit GfVec4h(GfHalf value) { for (size_t i = 0; i < 4; ++i) _data[i] = value; }
    GfVec4h(GfHalf s0, GfHalf s1, GfHalf s2, GfHalf s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; }
    // Reads p[0] to p[3] with an explicit cast each, so p must be non-null and point to at least
    // four elements.
    template <class Scl>
    explicit GfVec4h(Scl const *p) { for (size_t i = 0; i < 4; ++i) _data[i] = GfHalf(p[i]); }
    explicit GfVec4h(GfVec4d const &other);
    explicit GfVec4h(GfVec4f const &other);
    // Implicit, unlike the two conversions above, so a GfVec4i can be passed where a GfVec4h is
    // expected; large integers are rounded.
    GfVec4h(GfVec4i const &other);
    static GfVec4h XAxis() { GfVec4h r; r._data[0] = GfHalf(1); return r; }
    static GfVec4h YAxis() { GfVec4h r; r._data[1] = GfHalf(1); return r; }
    static GfVec4h ZAxis() { GfVec4h r; r._data[2] = GfHalf(1); return r; }
    static GfVec4h WAxis() { GfVec4h r; r._data[3] = GfHalf(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 4).
    static GfVec4h Axis(size_t i) { GfVec4h r; if (i < 4) r._data[i] = GfHalf(1); return r; }
    GfVec4h &Set(GfHalf s0, GfHalf s1, GfHalf s2, GfHalf s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; return *this; }
    // Redeclared because the four-argument Set would otherwise hide the base's pointer overload.
    GfVec4h &Set(GfHalf const *a) { return Gf_VecFloatBase<GfVec4h, GfHalf, 4>::Set(a); }
};

inline GfHalf GfDot(GfVec4h const &a, GfVec4h const &b) { return a * b; }
inline GfVec4h GfCompMult(GfVec4h const &a, GfVec4h const &b) {
    GfVec4h r;
    // The product is cast back to half: 300 * 300 = 90000 passes the largest finite half, 65504,
    // and becomes infinity.
    for (size_t i = 0; i < 4; ++i) r[i] = GfHalf(a[i] * b[i]);
    return r;
}
inline GfVec4h GfCompDiv(GfVec4h const &a, GfVec4h const &b) {
    GfVec4h r;
    for (size_t i = 0; i < 4; ++i) r[i] = GfHalf(a[i] / b[i]);
    return r;
}
inline GfHalf GfGetLength(GfVec4h const &v) { return v.GetLength(); }
inline GfHalf GfNormalize(GfVec4h *v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec4h GfGetNormalized(GfVec4h const &v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec4h GfGetProjection(GfVec4h const &a, GfVec4h const &b) { return a.GetProjection(b); }
inline GfVec4h GfGetComplement(GfVec4h const &a, GfVec4h const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec4h const &v1, GfVec4h const &v2, double tolerance) {
    // The bound is inclusive: vectors exactly 0.5 apart are close at tolerance 0.5.
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec4h const &);

// The sibling headers are included only after the class, since the converting constructors index
// their arguments and need complete types, which the forward declarations do not give.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec4h::GfVec4h(GfVec4d const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec4h::GfVec4h(GfVec4f const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec4h::GfVec4h(GfVec4i const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = GfHalf(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
