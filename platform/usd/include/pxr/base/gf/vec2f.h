/*
 * Supplies the single-precision 2-component vector on top of Gf_VecFloatBase, together with free
 * functions for products, lengths, projection and closeness. Conversion follows precision: half
 * and int vectors convert implicitly, while a double vector needs an explicit cast. The bodies of
 * those conversions sit after the sibling includes, because they index into types that are only
 * forward-declared above the class.
 */
#ifndef PXR_BASE_GF_VEC2F_H
#define PXR_BASE_GF_VEC2F_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec2d;
class GfVec2h;
class GfVec2i;

/// A 2-component vector of float; zero when default-constructed.
class GfVec2f : public Gf_VecFloatBase<GfVec2f, float, 2> {
public:
    GfVec2f() = default;
    explicit GfVec2f(float value) { for (size_t i = 0; i < 2; ++i) _data[i] = value; }
    GfVec2f(float s0, float s1) { _data[0] = s0; _data[1] = s1; }
    template <class Scl>
    explicit GfVec2f(Scl const *p) { for (size_t i = 0; i < 2; ++i) _data[i] = float(p[i]); }
    // Explicit because narrowing can lose digits. It also steers overloads: GfDot of a GfVec2f and
    // a GfVec2d resolves to the double version, since only the float side may convert by itself.
    explicit GfVec2f(GfVec2d const &other);
    GfVec2f(GfVec2h const &other);
    GfVec2f(GfVec2i const &other);
    // Writes a single component and relies on default construction having zeroed the other; the
    // same holds for YAxis and Axis.
    static GfVec2f XAxis() { GfVec2f r; r._data[0] = float(1); return r; }
    static GfVec2f YAxis() { GfVec2f r; r._data[1] = float(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 2).
    static GfVec2f Axis(size_t i) { GfVec2f r; if (i < 2) r._data[i] = float(1); return r; }
    GfVec2f &Set(float s0, float s1) { _data[0] = s0; _data[1] = s1; return *this; }
    GfVec2f &Set(float const *a) { return Gf_VecFloatBase<GfVec2f, float, 2>::Set(a); }
};

inline float GfDot(GfVec2f const &a, GfVec2f const &b) { return a * b; }
inline GfVec2f GfCompMult(GfVec2f const &a, GfVec2f const &b) {
    GfVec2f r;
    for (size_t i = 0; i < 2; ++i) r[i] = float(a[i] * b[i]);
    return r;
}
inline GfVec2f GfCompDiv(GfVec2f const &a, GfVec2f const &b) {
    GfVec2f r;
    for (size_t i = 0; i < 2; ++i) r[i] = float(a[i] / b[i]);
    return r;
}
inline float GfGetLength(GfVec2f const &v) { return v.GetLength(); }
inline float GfNormalize(GfVec2f *v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec2f GfGetNormalized(GfVec2f const &v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec2f GfGetProjection(GfVec2f const &a, GfVec2f const &b) { return a.GetProjection(b); }
inline GfVec2f GfGetComplement(GfVec2f const &a, GfVec2f const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec2f const &v1, GfVec2f const &v2, double tolerance) {
    // Difference and length are computed in float and widened only for the comparison. A length of
    // 0.1f widens to about 0.1000000015, so it fails a tolerance of 0.1.
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec2f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2h.h"
#include "pxr/base/gf/vec2i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec2f::GfVec2f(GfVec2d const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = float(other[i]);
}
inline GfVec2f::GfVec2f(GfVec2h const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = float(other[i]);
}
inline GfVec2f::GfVec2f(GfVec2i const &other) {
    // Although this conversion is implicit, it can round: float has 24 significant bits, so
    // 16777217 becomes 16777216.
    for (size_t i = 0; i < 2; ++i) _data[i] = float(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
