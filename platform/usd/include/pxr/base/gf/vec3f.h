/*
 * Supplies the single-precision 3-component vector, the element type of GfRange3f, with its
 * arithmetic inherited from Gf_VecFloatBase. The free functions give call syntax for the base's
 * methods and add component-wise and cross products. It sits in the middle of the conversion
 * order: half and int vectors come in implicitly, double vectors only by an explicit cast.
 */
#ifndef PXR_BASE_GF_VEC3F_H
#define PXR_BASE_GF_VEC3F_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec3d;
class GfVec3h;
// Forward declarations are enough for the constructor declarations, which take references. Their
// bodies call other[i] and so have to wait until the sibling headers are included.
class GfVec3i;

/// A 3-component vector of float; zero when default-constructed.
class GfVec3f : public Gf_VecFloatBase<GfVec3f, float, 3> {
public:
    GfVec3f() = default;
    explicit GfVec3f(float value) { for (size_t i = 0; i < 3; ++i) _data[i] = value; }
    GfVec3f(float s0, float s1, float s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; }
    template <class Scl>
    explicit GfVec3f(Scl const *p) { for (size_t i = 0; i < 3; ++i) _data[i] = float(p[i]); }
    explicit GfVec3f(GfVec3d const &other);
    GfVec3f(GfVec3h const &other);
    GfVec3f(GfVec3i const &other);
    static GfVec3f XAxis() { GfVec3f r; r._data[0] = float(1); return r; }
    static GfVec3f YAxis() { GfVec3f r; r._data[1] = float(1); return r; }
    static GfVec3f ZAxis() { GfVec3f r; r._data[2] = float(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 3).
    static GfVec3f Axis(size_t i) { GfVec3f r; if (i < 3) r._data[i] = float(1); return r; }
    GfVec3f &Set(float s0, float s1, float s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; return *this; }
    // Needs three readable floats at a. The base is named because its Set is hidden by the
    // overloads of this class.
    GfVec3f &Set(float const *a) { return Gf_VecFloatBase<GfVec3f, float, 3>::Set(a); }
};

inline float GfDot(GfVec3f const &a, GfVec3f const &b) { return a * b; }
inline GfVec3f GfCompMult(GfVec3f const &a, GfVec3f const &b) {
    GfVec3f r;
    for (size_t i = 0; i < 3; ++i) r[i] = float(a[i] * b[i]);
    return r;
}
inline GfVec3f GfCompDiv(GfVec3f const &a, GfVec3f const &b) {
    GfVec3f r;
    for (size_t i = 0; i < 3; ++i) r[i] = float(a[i] / b[i]);
    return r;
}
inline float GfGetLength(GfVec3f const &v) { return v.GetLength(); }
// Works in place on *v, which must not be null; the default threshold is GF_MIN_VECTOR_LENGTH
// converted to float.
inline float GfNormalize(GfVec3f *v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec3f GfGetNormalized(GfVec3f const &v, float eps = float(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec3f GfGetProjection(GfVec3f const &a, GfVec3f const &b) { return a.GetProjection(b); }
inline GfVec3f GfGetComplement(GfVec3f const &a, GfVec3f const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec3f const &v1, GfVec3f const &v2, double tolerance) {
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}
inline GfVec3f GfCross(GfVec3f const &a, GfVec3f const &b) {
    // For (1, 2, 3) and (4, 5, 6) this gives (12 - 15, 12 - 6, 5 - 8) = (-3, 6, -3). With nearly
    // parallel inputs the two products almost cancel, so few float digits survive; use GfVec3d
    // where that matters.
    return GfVec3f(float(a[1] * b[2] - a[2] * b[1]), float(a[2] * b[0] - a[0] * b[2]), float(a[0] * b[1] - a[1] * b[0]));
}
inline GfVec3f operator^(GfVec3f const &a, GfVec3f const &b) { return GfCross(a, b); }

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec3f const &);

// The sibling headers include each other in a ring. The guards break it, and it works whichever
// header comes first because each one completes its class before including the rest.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3h.h"
#include "pxr/base/gf/vec3i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec3f::GfVec3f(GfVec3d const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = float(other[i]);
}
inline GfVec3f::GfVec3f(GfVec3h const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = float(other[i]);
}
inline GfVec3f::GfVec3f(GfVec3i const &other) {
    for (size_t i = 0; i < 3; ++i) _data[i] = float(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
