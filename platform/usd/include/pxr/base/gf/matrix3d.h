#ifndef PXR_BASE_GF_MATRIX3D_H
#define PXR_BASE_GF_MATRIX3D_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/quatd.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix3f;

/// A 3x3 matrix of double, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix3d : public Gf_MatrixBase<GfMatrix3d, double, 3, GfVec3d> {
public:
    GfMatrix3d() = default;
    explicit GfMatrix3d(double s) { SetDiagonal(s); }
    GfMatrix3d(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; }
    explicit GfMatrix3d(const double m[3][3]) { Set(m); }
    explicit GfMatrix3d(const GfVec3d &v) { SetDiagonal(v); }
    explicit GfMatrix3d(const GfMatrix3f &m);
    GfMatrix3d &Set(double m00, double m01, double m02, double m10, double m11, double m12, double m20, double m21, double m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; return *this; }
    using Gf_MatrixBase<GfMatrix3d, double, 3, GfVec3d>::Set;
    /// The rotation of the quaternion (normalised first).
    GfMatrix3d &SetRotate(const GfQuatd &rot) {
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix3d &SetScale(double scaleFactor) { SetDiagonal(scaleFactor); return *this; }
    GfMatrix3d &SetScale(const GfVec3d &scaleFactors) {
        SetIdentity();
        for (int i = 0; i < 3; ++i) _mtx[i][i] = scaleFactors[i];
        return *this;
    }
    /// Determinant of the matrix.
    double GetDeterminant3() const {
        return _mtx[0][0] * (_mtx[1][1] * _mtx[2][2] - _mtx[1][2] * _mtx[2][1]) -
               _mtx[0][1] * (_mtx[1][0] * _mtx[2][2] - _mtx[1][2] * _mtx[2][0]) +
               _mtx[0][2] * (_mtx[1][0] * _mtx[2][1] - _mtx[1][1] * _mtx[2][0]);
    }
    bool IsRightHanded() const { return GetDeterminant3() > 0.0; }
    bool IsLeftHanded() const { return GetDeterminant3() < 0.0; }
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix3d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix3f.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix3d::GfMatrix3d(const GfMatrix3f &m) {
    for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) _mtx[r][c] = double(m[r][c]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
