/*
 * Defines the 2x2 matrix of float as a thin layer of constructors and Set over Gf_MatrixBase. The
 * conversion from double is only declared inside the class; its body comes at the end, where the
 * include of the double header has made both types complete.
 */
#ifndef PXR_BASE_GF_MATRIX2F_H
#define PXR_BASE_GF_MATRIX2F_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec2f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix2d;

/// A 2x2 matrix of float, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix2f : public Gf_MatrixBase<GfMatrix2f, float, 2, GfVec2f> {
public:
    GfMatrix2f() = default;
    explicit GfMatrix2f(float s) { SetDiagonal(s); }
    // Arguments run along the rows: with (1, 2, 3, 4) the row vector (1, 0) maps to (1, 2), not
    // (1, 3).
    GfMatrix2f(float m00, float m01, float m10, float m11) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[1][0] = m10; _mtx[1][1] = m11; }
    explicit GfMatrix2f(const float m[2][2]) { Set(m); }
    explicit GfMatrix2f(const GfVec2f &v) { SetDiagonal(v); }
    explicit GfMatrix2f(const GfMatrix2d &m);
    GfMatrix2f &Set(float m00, float m01, float m10, float m11) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[1][0] = m10; _mtx[1][1] = m11; return *this; }
    using Gf_MatrixBase<GfMatrix2f, float, 2, GfVec2f>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix2f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix2d.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix2f::GfMatrix2f(const GfMatrix2d &m) { Gf_CopyMatrix(m, this->data(), 2); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
