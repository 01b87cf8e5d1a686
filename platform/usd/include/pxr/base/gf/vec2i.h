#ifndef PXR_BASE_GF_VEC2I_H
#define PXR_BASE_GF_VEC2I_H

// Written by platform/usd/tools/gen_gf_vec.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/vecBase.h"
#include "pxr/base/gf/limits.h"

#include <cstddef>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE


/// A 2-component vector of int; zero when default-constructed.
class GfVec2i : public Gf_VecBase<GfVec2i, int, 2> {
public:
    GfVec2i() = default;
    explicit GfVec2i(int value) { for (size_t i = 0; i < 2; ++i) _data[i] = value; }
    GfVec2i(int s0, int s1) { _data[0] = s0; _data[1] = s1; }
    template <class Scl>
    explicit GfVec2i(Scl const *p) { for (size_t i = 0; i < 2; ++i) _data[i] = int(p[i]); }
    static GfVec2i XAxis() { GfVec2i r; r._data[0] = int(1); return r; }
    static GfVec2i YAxis() { GfVec2i r; r._data[1] = int(1); return r; }
    /// The unit vector along axis i (the zero vector for i >= 2).
    static GfVec2i Axis(size_t i) { GfVec2i r; if (i < 2) r._data[i] = int(1); return r; }
    GfVec2i &Set(int s0, int s1) { _data[0] = s0; _data[1] = s1; return *this; }
    GfVec2i &Set(int const *a) { return Gf_VecBase<GfVec2i, int, 2>::Set(a); }
};

inline int GfDot(GfVec2i const &a, GfVec2i const &b) { return a * b; }
inline GfVec2i GfCompMult(GfVec2i const &a, GfVec2i const &b) {
    GfVec2i r;
    for (size_t i = 0; i < 2; ++i) r[i] = int(a[i] * b[i]);
    return r;
}
inline GfVec2i GfCompDiv(GfVec2i const &a, GfVec2i const &b) {
    GfVec2i r;
    for (size_t i = 0; i < 2; ++i) r[i] = int(a[i] / b[i]);
    return r;
}

/// Prints as "(x, y, ...)" with shortest round-trip numbers.
std::ostream &operator<<(std::ostream &, GfVec2i const &);

PXR_NAMESPACE_CLOSE_SCOPE


#endif
