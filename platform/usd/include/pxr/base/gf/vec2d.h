/*
 * Supplies the double-precision 2-component vector: storage and arithmetic come from
 * Gf_VecFloatBase, and the class adds constructors, axis vectors and setters. The free functions
 * either forward to the base's operators and methods or work component by component. Constructors
 * from the float, half and int vectors are declared in the class but defined at the end, once the
 * sibling headers have made those types complete.
 */
#ifndef PXR_BASE_GF_VEC2D_H
#define PXR_BASE_GF_VEC2D_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfVec2f;
class GfVec2h;
class GfVec2i;

/// A 2-component vector of double; zero when default-constructed.
class GfVec2d : public Gf_VecFloatBase<GfVec2d, double, 2> {
public:
    GfVec2d() = default;
    explicit GfVec2d(double value) { for (size_t i = 0; i < 2; ++i) _data[i] = value; }
    GfVec2d(double s0, double s1) { _data[0] = s0; _data[1] = s1; }
    template <class Scl>
    explicit GfVec2d(Scl const *p) { for (size_t i = 0; i < 2; ++i) _data[i] = double(p[i]); }
    // Implicit, so a GfVec2f can be passed wherever a GfVec2d const & is expected; widening float
    // to double loses nothing.
    GfVec2d(GfVec2f const &other);
    GfVec2d(GfVec2h const &other);
    GfVec2d(GfVec2i const &other);
    static GfVec2d XAxis() { GfVec2d r; r._data[0] = double(1); return r; }
    static GfVec2d YAxis() { GfVec2d r; r._data[1] = double(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 2).
    static GfVec2d Axis(size_t i) { GfVec2d r; if (i < 2) r._data[i] = double(1); return r; }
    GfVec2d &Set(double s0, double s1) { _data[0] = s0; _data[1] = s1; return *this; }
    // The Set overloads declared here hide the base's Set, hence the qualified call; a plain
    // Set(a) would pick this overload again and recurse without end.
    GfVec2d &Set(double const *a) { return Gf_VecFloatBase<GfVec2d, double, 2>::Set(a); }
};

inline double GfDot(GfVec2d const &a, GfVec2d const &b) { return a * b; }
inline GfVec2d GfCompMult(GfVec2d const &a, GfVec2d const &b) {
    GfVec2d r;
    for (size_t i = 0; i < 2; ++i) r[i] = double(a[i] * b[i]);
    return r;
}
inline GfVec2d GfCompDiv(GfVec2d const &a, GfVec2d const &b) {
    GfVec2d r;
    for (size_t i = 0; i < 2; ++i) r[i] = double(a[i] / b[i]);
    return r;
}
inline double GfGetLength(GfVec2d const &v) { return v.GetLength(); }
inline double GfNormalize(GfVec2d *v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v->Normalize(eps); }
inline GfVec2d GfGetNormalized(GfVec2d const &v, double eps = double(GF_MIN_VECTOR_LENGTH)) { return v.GetNormalized(eps); }
inline GfVec2d GfGetProjection(GfVec2d const &a, GfVec2d const &b) { return a.GetProjection(b); }
inline GfVec2d GfGetComplement(GfVec2d const &a, GfVec2d const &b) { return a.GetComplement(b); }
/// Whether the vectors are no farther apart than tolerance.
inline bool GfIsClose(GfVec2d const &v1, GfVec2d const &v2, double tolerance) {
    // The bound is inclusive and applies to the distance, not to each component: (0, 0) and (3, 4)
    // are 5 apart, so tolerance 5 passes and 4.9 fails.
    return static_cast<double>((v1 - v2).GetLength()) <= tolerance;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec2d const &);

// The namespace is closed here because the sibling headers open it themselves. They must stay
// below the class: they include this header back, the guard skips it, and their own inline
// constructors then need GfVec2d complete.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2h.h"
#include "pxr/base/gf/vec2i.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfVec2d::GfVec2d(GfVec2f const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = double(other[i]);
}
inline GfVec2d::GfVec2d(GfVec2h const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = double(other[i]);
}
inline GfVec2d::GfVec2d(GfVec2i const &other) {
    for (size_t i = 0; i < 2; ++i) _data[i] = double(other[i]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
