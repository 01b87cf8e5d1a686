/*
 * Defines the 3x3 matrix of float on top of Gf_MatrixRotBase, paired with GfQuatf and GfVec3f so
 * that its related types share one precision. Mixing with the double matrix goes through a
 * constructor that has to be named in the code.
 */
#ifndef PXR_BASE_GF_MATRIX3F_H
#define PXR_BASE_GF_MATRIX3F_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/vec3f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix3d;

/// A 3x3 matrix of float, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix3f : public Gf_MatrixRotBase<GfMatrix3f, float, 3, GfVec3f, GfQuatf, GfVec3f> {
public:
    GfMatrix3f() = default;
    explicit GfMatrix3f(float s) { SetDiagonal(s); }
    GfMatrix3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; }
    // The parameter is really a pointer to rows of three floats. The compiler checks the row width
    // but not the number of rows, so the caller must supply three.
    explicit GfMatrix3f(const float m[3][3]) { Set(m); }
    explicit GfMatrix3f(const GfVec3f &v) { SetDiagonal(v); }
    // Explicit because entries are rounded to float: 0.1 held as a double comes out as about
    // 0.1000000015. The body must wait until GfMatrix3d is a complete type.
    explicit GfMatrix3f(const GfMatrix3d &m);
    GfMatrix3f &Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; return *this; }
    using Gf_MatrixRotBase<GfMatrix3f, float, 3, GfVec3f, GfQuatf, GfVec3f>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix3f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix3d.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix3f::GfMatrix3f(const GfMatrix3d &m) { Gf_CopyMatrix(m, this->data(), 3); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
