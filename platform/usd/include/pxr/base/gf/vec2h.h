/*
 * Supplies the 2-component vector whose elements are GfHalf, for compact storage, with the same
 * operations as its float and double siblings. Results are brought back to GfHalf, so range and
 * precision are those of a half even when the inputs look harmless. Constructors from the other
 * vector types are defined last, after the sibling headers have completed those types.
 */
#ifndef PXR_BASE_GF_VEC2H_H
#define PXR_BASE_GF_VEC2H_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/half.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec2d;
class GfVec2f;
class GfVec2i;

/// A 2-component vector of GfHalf; zero when default-constructed.
class GfVec2h : public Gf_VecFloatBase<GfVec2h, GfHalf, 2> {
public:
    GfVec2h() = default;
    explicit GfVec2h(GfHalf value) { for (size_t i = 0; i < 2; ++i) _data[i] = value; }
    GfVec2h(GfHalf s0, GfHalf s1) { _data[0] = s0; _data[1] = s1; }
    template <class Scl>
    explicit GfVec2h(Scl const *p) { for (size_t i = 0; i < 2; ++i) _data[i] = GfHalf(p[i]); }
    explicit GfVec2h(GfVec2d const &other);
    // Narrowing from float must be spelled out, whereas the opposite direction, GfVec2h to
    // GfVec2f, is implicit. Mixed half and float calls therefore settle on the float overloads.
    explicit GfVec2h(GfVec2f const &other);
    GfVec2h(GfVec2i const &other);
    static GfVec2h XAxis() { GfVec2h r; r._data[0] = GfHalf(1); return r; }
    static GfVec2h YAxis() { GfVec2h r; r._data[1] = GfHalf(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 2).
    static GfVec2h Axis(size_t i) { GfVec2h r; if (i < 2) r._data[i] = GfHalf(1); return r; }
    GfVec2h &Set(GfHalf s0, GfHalf s1) { _data[0] = s0; _data[1] = s1; return *this; }
    GfVec2h &Set(GfHalf const *a) { return Gf_VecFloatBase<GfVec2h, GfHalf, 2>::Set(a); }
};

inline GfHalf GfDot(GfVec2h const &a, GfVec2h const &b) { return a * b; }
inline GfVec2h GfCompMult(GfVec2h const &a, GfVec2h const &b) {
    GfVec2h r;
    // Each product has to fit a half, whose largest finite value is 65504: 200 * 300 = 60000 fits,
    // but 300 * 300 = 90000 does not. Convert to GfVec2f first when the factors may be large.
    for (size_t i = 0; i < 2; ++i) r[i] = GfHalf(a[i] * b[i]);
    return r;
}
inline GfVec2h GfCompDiv(GfVec2h const &a, GfVec2h const &b) {
    GfVec2h r;
    for (size_t i = 0; i < 2; ++i) r[i] = GfHalf(a[i] / b[i]);
    return r;
}
inline GfHalf GfGetLength(GfVec2h const &v) { return v.GetLength(); }
// Changes *v in place and dereferences it unchecked, so v must not be null. GfGetNormalized takes
// a const reference and returns the result instead.
inline GfHalf GfNormalize(GfVec2h *v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec2h GfGetNormalized(GfVec2h const &v, GfHalf eps = GfHalf(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec2h GfGetProjection(GfVec2h const &a, GfVec2h const &b) { return a.GetProjection(b); }
inline GfVec2h GfGetComplement(GfVec2h const &a, GfVec2h const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec2h const &v1, GfVec2h const &v2, double tolerance) {
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec2h const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec2h::GfVec2h(GfVec2d const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec2h::GfVec2h(GfVec2f const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = GfHalf(other[i]);
}
inline GfVec2h::GfVec2h(GfVec2i const &other) {
    // A half has 11 significant bits, so integers are exact up to 2048 in magnitude; 2049 already
    // has no exact half.
    for (size_t i = 0; i < 2; ++i) _data[i] = GfHalf(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
