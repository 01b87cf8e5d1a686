/*
 * Defines the 2x2 matrix of double by adding constructors and an element-wise Set to
 * Gf_MatrixBase, which holds the _mtx storage. Values arrive row by row and go straight into that
 * array. This header and its float twin include each other below their classes, so either can be
 * included first.
 */
#ifndef PXR_BASE_GF_MATRIX2D_H
#define PXR_BASE_GF_MATRIX2D_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec2d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix2f;

/// A 2x2 matrix of double, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix2d : public Gf_MatrixBase<GfMatrix2d, double, 2, GfVec2d> {
public:
    GfMatrix2d() = default;
    // Explicit, so a bare number never turns into a matrix unasked; GfMatrix2d(1.0) is the
    // identity.
    explicit GfMatrix2d(double s) { SetDiagonal(s); }
    GfMatrix2d(double m00, double m01, double m10, double m11) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[1][0] = m10; _mtx[1][1] = m11; }
    explicit GfMatrix2d(const double m[2][2]) { Set(m); }
    explicit GfMatrix2d(const GfVec2d &v) { SetDiagonal(v); }
    explicit GfMatrix2d(const GfMatrix2f &m);
    // Declaring Set here hides the base class overloads of the same name. The using-declaration
    // after it brings them back, and the array constructor's Set(m) depends on that.
    GfMatrix2d &Set(double m00, double m01, double m10, double m11) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[1][0] = m10; _mtx[1][1] = m11; return *this; }
    using Gf_MatrixBase<GfMatrix2d, double, 2, GfVec2d>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix2d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix2f.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix2d::GfMatrix2d(const GfMatrix2f &m) { Gf_CopyMatrix(m, this->data(), 2); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
