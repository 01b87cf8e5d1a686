/*
 * Builds a four-component integer vector on Gf_VecBase, adding constructors, axis vectors and
 * component-wise free functions. It uses the plain base rather than the floating-point one, so no
 * length or normalizing helpers are offered here.
 */
#ifndef PXR_BASE_GF_VEC4I_H
#define PXR_BASE_GF_VEC4I_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE


/// A 4-component vector of int; zero when default-constructed.
class GfVec4i : public Gf_VecBase<GfVec4i, int, 4> {
public:
    GfVec4i() = default;
    explicit GfVec4i(int value) { for (size_t i = 0; i < 4; ++i) _data[i] = value; }
    GfVec4i(int s0, int s1, int s2, int s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; }
    // Converts p[0] to p[3] with int(), so floating-point input loses its fraction: 2.9 becomes 2
    // and -2.9 becomes -2.
    template <class Scl>
    explicit GfVec4i(Scl const *p) { for (size_t i = 0; i < 4; ++i) _data[i] = int(p[i]); }
    static GfVec4i XAxis() { GfVec4i r; r._data[0] = int(1); return r; }
    static GfVec4i YAxis() { GfVec4i r; r._data[1] = int(1); return r; }
    static GfVec4i ZAxis() { GfVec4i r; r._data[2] = int(1); return r; }
    static GfVec4i WAxis() { GfVec4i r; r._data[3] = int(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 4).
    static GfVec4i Axis(size_t i) { GfVec4i r; if (i < 4) r._data[i] = int(1); return r; }
    GfVec4i &Set(int s0, int s1, int s2, int s3) { _data[0] = s0; _data[1] = s1; _data[2] = s2; _data[3] = s3; return *this; }
    // Keeps the base's pointer overload visible beside the four-argument Set, which would hide it.
    GfVec4i &Set(int const *a) { return Gf_VecBase<GfVec4i, int, 4>::Set(a); }
};

inline int GfDot(GfVec4i const &a, GfVec4i const &b) { return a * b; }
inline GfVec4i GfCompMult(GfVec4i const &a, GfVec4i const &b) {
    GfVec4i r;
    for (size_t i = 0; i < 4; ++i) r[i] = int(a[i] * b[i]);
    return r;
}
inline GfVec4i GfCompDiv(GfVec4i const &a, GfVec4i const &b) {
    GfVec4i r;
    // Integer division truncates toward zero, so 7 / 2 gives 3 and -7 / 2 gives -3; no component
    // of b may be zero.
    for (size_t i = 0; i < 4; ++i) r[i] = int(a[i] / b[i]);
    return r;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec4i const &);

PXR_NAMESPACE_CLOSE_SCOPE


#endif
