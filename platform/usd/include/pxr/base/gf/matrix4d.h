/*
 * Defines the 4x4 matrix of double, whose storage and transform operations come from
 * Gf_Matrix4Base. Its helper types are all double: GfVec4d for rows, GfQuatd, GfVec3d and
 * GfMatrix3d. Constructors either write _mtx directly or hand over to inherited setters.
 */
#ifndef PXR_BASE_GF_MATRIX4D_H
#define PXR_BASE_GF_MATRIX4D_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/matrix3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix4f;

/// A 4x4 matrix of double, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix4d : public Gf_Matrix4Base<GfMatrix4d, double, GfVec4d, GfQuatd, GfVec3d, GfMatrix3d> {
public:
    GfMatrix4d() = default;
    // The last diagonal entry is set too, so this is no uniform scale of points: GfMatrix4d(2.0)
    // takes (1, 1, 1, 1) to (2, 2, 2, 2), which is the same point after dividing by w.
    explicit GfMatrix4d(double s) { SetDiagonal(s); }
    // With row vectors a translation sits in the bottom row. For the identity with m30, m31, m32 =
    // 5, 6, 7, the point (1, 1, 1, 1) maps to (6, 7, 8, 1).
    GfMatrix4d(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13, double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; }
    explicit GfMatrix4d(const double m[4][4]) { Set(m); }
    explicit GfMatrix4d(const GfVec4d &v) { SetDiagonal(v); }
    explicit GfMatrix4d(const GfMatrix4f &m);
    GfMatrix4d(const GfMatrix3d &rotmx, const GfVec3d &translate) { SetTransform(rotmx, translate); }
    GfMatrix4d &Set(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13, double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; return *this; }
    using Gf_Matrix4Base<GfMatrix4d, double, GfVec4d, GfQuatd, GfVec3d, GfMatrix3d>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix4d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix4f.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix4d::GfMatrix4d(const GfMatrix4f &m) { Gf_CopyMatrix(m, this->data(), 4); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
