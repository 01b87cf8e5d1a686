/*
 * Defines the 3x3 matrix of double, which gets its storage from Gf_MatrixRotBase and is tied there
 * to GfQuatd and GfVec3d. The class itself only fills _mtx, from single values, an array, a
 * diagonal or the float matrix.
 */
#ifndef PXR_BASE_GF_MATRIX3D_H
#define PXR_BASE_GF_MATRIX3D_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/vec3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix3f;

/// A 3x3 matrix of double, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix3d : public Gf_MatrixRotBase<GfMatrix3d, double, 3, GfVec3d, GfQuatd, GfVec3d> {
public:
    GfMatrix3d() = default;
    explicit GfMatrix3d(double s) { SetDiagonal(s); }
    // Each row is the image of one axis. A quarter turn about z that takes x to y is (0, 1, 0, -1,
    // 0, 0, 0, 0, 1), the transpose of the form used with column vectors.
    GfMatrix3d(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; }
    explicit GfMatrix3d(const double m[3][3]) { Set(m); }
    explicit GfMatrix3d(const GfVec3d &v) { SetDiagonal(v); }
    explicit GfMatrix3d(const GfMatrix3f &m);
    GfMatrix3d &Set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; return *this; }
    using Gf_MatrixRotBase<GfMatrix3d, double, 3, GfVec3d, GfQuatd, GfVec3d>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix3d const &);

// The namespace has to close before the next include, because that header opens it again itself
// and would otherwise nest its declarations inside.
PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix3f.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix3d::GfMatrix3d(const GfMatrix3f &m) { Gf_CopyMatrix(m, this->data(), 3); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
