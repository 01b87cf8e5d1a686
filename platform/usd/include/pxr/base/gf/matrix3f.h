#ifndef PXR_BASE_GF_MATRIX3F_H
#define PXR_BASE_GF_MATRIX3F_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/quatf.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix3d;

/// A 3x3 matrix of float, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix3f : public Gf_MatrixBase<GfMatrix3f, float, 3, GfVec3f> {
public:
    GfMatrix3f() = default;
    explicit GfMatrix3f(float s) { SetDiagonal(s); }
    GfMatrix3f(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; }
    explicit GfMatrix3f(const float m[3][3]) { Set(m); }
    explicit GfMatrix3f(const GfVec3f &v) { SetDiagonal(v); }
    explicit GfMatrix3f(const GfMatrix3d &m);
    GfMatrix3f &Set(float m00, float m01, float m02, float m10, float m11, float m12, float m20, float m21, float m22) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; return *this; }
    using Gf_MatrixBase<GfMatrix3f, float, 3, GfVec3f>::Set;
    /// The rotation of the quaternion (normalised first).
    GfMatrix3f &SetRotate(const GfQuatf &rot) {
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix3f &SetScale(float scaleFactor) { SetDiagonal(scaleFactor); return *this; }
    GfMatrix3f &SetScale(const GfVec3f &scaleFactors) {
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
std::ostream &operator<<(std::ostream &, GfMatrix3f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix3d.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix3f::GfMatrix3f(const GfMatrix3d &m) {
    for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) _mtx[r][c] = float(m[r][c]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
