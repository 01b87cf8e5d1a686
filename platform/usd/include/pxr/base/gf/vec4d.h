/*
 * Supplies the double-precision 4-component vector, with components and arithmetic inherited from
 * Gf_VecFloatBase. All four components are treated alike: the fourth counts in dot products,
 * lengths and closeness just as the first three do. Narrower vector types convert to it
 * implicitly, by constructors whose bodies follow the sibling includes at the end.
 */
#ifndef PXR_BASE_GF_VEC4D_H
#define PXR_BASE_GF_VEC4D_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec4f;
class GfVec4h;
class GfVec4i;

/// A 4-component vector of double; zero when default-constructed.
class GfVec4d : public Gf_VecFloatBase<GfVec4d, double, 4> {
public:
    GfVec4d() = default;
    // Fills the fourth component too, so GfVec4d(1.0) is (1, 1, 1, 1), not a unit vector along an
    // axis.
    explicit GfVec4d(double value) { for (size_t i = 0; i < 4; ++i) _data[i] = value; }
    GfVec4d(double s0, double s1, double s2, double s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; }
    template <class Scl>
    explicit GfVec4d(Scl const *p) { for (size_t i = 0; i < 4; ++i) _data[i] = double(p[i]); }
    GfVec4d(GfVec4f const &other);
    GfVec4d(GfVec4h const &other);
    GfVec4d(GfVec4i const &other);
    static GfVec4d XAxis() { GfVec4d r; r._data[0] = double(1); return r; }
    static GfVec4d YAxis() { GfVec4d r; r._data[1] = double(1); return r; }
    static GfVec4d ZAxis() { GfVec4d r; r._data[2] = double(1); return r; }
    static GfVec4d WAxis() { GfVec4d r; r._data[3] = double(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 4).
    static GfVec4d Axis(size_t i) { GfVec4d r; if (i < 4) r._data[i] = double(1); return r; }
    GfVec4d &Set(double s0, double s1, double s2, double s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; return *this; }
    GfVec4d &Set(double const *a) { return Gf_VecFloatBase<GfVec4d, double, 4>::Set(a); }
};

// Between two vectors, operator* is the dot product and yields a scalar: (1, 2, 3, 4) with (1, 1,
// 1, 1) gives 10. Use GfCompMult for a vector of products.
inline double GfDot(GfVec4d const &a, GfVec4d const &b) { return a * b; }
inline GfVec4d GfCompMult(GfVec4d const &a, GfVec4d const &b) {
    GfVec4d r;
    for (size_t i = 0; i < 4; ++i) r[i] = double(a[i] * b[i]);
    return r;
}
inline GfVec4d GfCompDiv(GfVec4d const &a, GfVec4d const &b) {
    GfVec4d r;
    for (size_t i = 0; i < 4; ++i) r[i] = double(a[i] / b[i]);
    return r;
}
inline double GfGetLength(GfVec4d const &v) { return v.GetLength(); }
inline double GfNormalize(GfVec4d *v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec4d GfGetNormalized(GfVec4d const &v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
// Argument order matters: a is the vector being projected and b the direction it is projected on.
inline GfVec4d GfGetProjection(GfVec4d const &a, GfVec4d const &b) { return a.GetProjection(b); }
inline GfVec4d GfGetComplement(GfVec4d const &a, GfVec4d const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec4d const &v1, GfVec4d const &v2, double tolerance) {
    // A NaN distance compares false, so such vectors are never close. For (1, 1, 1, 1) against
    // zero the distance is 2, not 1, because the components add up.
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec4d const &);

// Ends the namespace before the includes, since the headers below open it for themselves and would
// otherwise nest their types inside it.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4h.h"
#include "pxr/base/gf/vec4i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec4d::GfVec4d(GfVec4f const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = double(other[i]);
}
inline GfVec4d::GfVec4d(GfVec4h const &other) {
    for (size_t i = 0; i < 4; ++i) _data[i] = double(other[i]);
}
inline GfVec4d::GfVec4d(GfVec4i const &other) {
    // Exact for 32-bit ints, because a double has 53 significant bits.
    for (size_t i = 0; i < 4; ++i) _data[i] = double(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
