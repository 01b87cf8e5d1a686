/*
 * Supplies the single-precision 4-component vector, with storage and arithmetic from
 * Gf_VecFloatBase and free functions that forward to it or loop over the four components. Values
 * arrive from half and int vectors implicitly and from GfVec4d by explicit cast. Those
 * constructors are only declared in the class; their definitions come last, when all sibling types
 * are complete.
 */
#ifndef PXR_BASE_GF_VEC4F_H
#define PXR_BASE_GF_VEC4F_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec4d;
class GfVec4h;
class GfVec4i;

/// A 4-component vector of float; zero when default-constructed.
class GfVec4f : public Gf_VecFloatBase<GfVec4f, float, 4> {
public:
    GfVec4f() = default;
    explicit GfVec4f(float value) { for (size_t i = 0; i < 4; ++i) _data[i] = value; }
    GfVec4f(float s0, float s1, float s2, float s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; }
    template <class Scl>
    explicit GfVec4f(Scl const *p) { for (size_t i = 0; i < 4; ++i) _data[i] = float(p[i]); }
    // The cast must be written out, while GfVec4f to GfVec4d is implicit; a call mixing the two
    // therefore runs in double.
    explicit GfVec4f(GfVec4d const &other);
    GfVec4f(GfVec4h const &other);
    GfVec4f(GfVec4i const &other);
    static GfVec4f XAxis() { GfVec4f r; r._data[0] = float(1); return r; }
    static GfVec4f YAxis() { GfVec4f r; r._data[1] = float(1); return r; }
    static GfVec4f ZAxis() { GfVec4f r; r._data[2] = float(1); return r; }
    static GfVec4f WAxis() { GfVec4f r; r._data[3] = float(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 4).
    static GfVec4f Axis(size_t i) { GfVec4f r; if (i < 4) r._data[i] = float(1); return r; }
    GfVec4f &Set(float s0, float s1, float s2, float s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; return *this; }
    // Needs four readable floats at a. Without the base's name in front, the call would resolve to
    // this same function and never return.
    GfVec4f &Set(float const *a) { return Gf_VecFloatBase<GfVec4f, float, 4>::Set(a); }
};

inline float GfDot(GfVec4f const &a, GfVec4f const &b) { return a * b; }
inline GfVec4f GfCompMult(GfVec4f const &a, GfVec4f const &b) {
    GfVec4f r;
    for (size_t i = 0; i < 4; ++i) r[i] = float(a[i] * b[i]);
    return r;
}
inline GfVec4f GfCompDiv(GfVec4f const &a, GfVec4f const &b) {
    GfVec4f r;
    // Divides without testing b: a zero component gives infinity or NaN under IEEE rules in that
    // slot only. For example (8, 6, 4, 2) by (2, 2, 2, 4) is (4, 3, 2, 0.5).
    for (size_t i = 0; i < 4; ++i) r[i] = float(a[i] / b[i]);
    return r;
}
inline float GfGetLength(GfVec4f const &v) { return v.GetLength(); }
inline float GfNormalize(GfVec4f *v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
// Leaves v untouched and returns a new vector, unlike GfNormalize, which writes through its
// pointer.
inline GfVec4f GfGetNormalized(GfVec4f const &v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec4f GfGetProjection(GfVec4f const &a, GfVec4f const &b) { return a.GetProjection(b); }
inline GfVec4f GfGetComplement(GfVec4f const &a, GfVec4f const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec4f const &v1, GfVec4f const &v2, double tolerance) {
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec4f const &);

// The class has to be complete before these includes: the sibling headers define inline
// constructors that index a GfVec4f, and their own include of this header is skipped by the guard.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4h.h"
#include "pxr/base/gf/vec4i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec4f::GfVec4f(GfVec4d const &other) {
    // Rounds to the nearest float, so 0.1 becomes about 0.100000001 and does not compare equal to
    // the original once widened back to double.
    for (size_t i = 0; i < 4; ++i) _data[i] = float(other[i]);
}
inline GfVec4f::GfVec4f(GfVec4h const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = float(other[i]);
}
inline GfVec4f::GfVec4f(GfVec4i const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = float(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
