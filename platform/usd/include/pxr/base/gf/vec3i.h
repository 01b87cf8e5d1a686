/*
 * Supplies the 3-component integer vector, built on Gf_VecBase rather than Gf_VecFloatBase, so the
 * length and normalising functions of the floating-point vectors have no counterpart here. It
 * depends on none of its siblings; they include it and define the conversions out of it.
 */
#ifndef PXR_BASE_GF_VEC3I_H
#define PXR_BASE_GF_VEC3I_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE


/// A 3-component vector of int; zero when default-constructed.
class GfVec3i : public Gf_VecBase<GfVec3i, int, 3> {
public:
    GfVec3i() = default;
    explicit GfVec3i(int value) { for (size_t i = 0; i < 3; ++i) _data[i] = value; }
    GfVec3i(int s0, int s1, int s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; }
    // Converting from floating-point elements drops the fraction, so 2.9 becomes 2 and -2.9
    // becomes -2. The values must fit an int.
    template <class Scl>
    explicit GfVec3i(Scl const *p) { for (size_t i = 0; i < 3; ++i) _data[i] = int(p[i]); }
    static GfVec3i XAxis() { GfVec3i r; r._data[0] = int(1); return r; }
    static GfVec3i YAxis() { GfVec3i r; r._data[1] = int(1); return r; }
    static GfVec3i ZAxis() { GfVec3i r; r._data[2] = int(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 3).
    static GfVec3i Axis(size_t i) { GfVec3i r; if (i < 3) r._data[i] = int(1); return r; }
    GfVec3i &Set(int s0, int s1, int s2) { _data[0] = s0; _data[1] = s1; _data[2] = s2; return *this; }
    GfVec3i &Set(int const *a) { return Gf_VecBase<GfVec3i, int, 3>::Set(a); }
};

inline int GfDot(GfVec3i const &a, GfVec3i const &b) { return a * b; }
inline GfVec3i GfCompMult(GfVec3i const &a, GfVec3i const &b) {
    GfVec3i r;
    // Products must stay within int, as signed overflow is undefined: 50000 * 50000 is already too
    // large for 32 bits.
    for (size_t i = 0; i < 3; ++i) r[i] = int(a[i] * b[i]);
    return r;
}
inline GfVec3i GfCompDiv(GfVec3i const &a, GfVec3i const &b) {
    GfVec3i r;
    // Integer division truncates toward zero: (7, -7, 9) by (2, 2, 3) gives (3, -3, 3). No
    // component of b may be zero.
    for (size_t i = 0; i < 3; ++i) r[i] = int(a[i] / b[i]);
    return r;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec3i const &);

PXR_NAMESPACE_CLOSE_SCOPE


#endif
