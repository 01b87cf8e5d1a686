#ifndef PXR_BASE_GF_MATRIX4D_H
#define PXR_BASE_GF_MATRIX4D_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/quatd.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/matrix3d.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix4f;

/// A 4x4 matrix of double, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix4d : public Gf_MatrixBase<GfMatrix4d, double, 4, GfVec4d> {
public:
    GfMatrix4d() = default;
    explicit GfMatrix4d(double s) { SetDiagonal(s); }
    GfMatrix4d(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13, double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; }
    explicit GfMatrix4d(const double m[4][4]) { Set(m); }
    explicit GfMatrix4d(const GfVec4d &v) { SetDiagonal(v); }
    explicit GfMatrix4d(const GfMatrix4f &m);
    GfMatrix4d &Set(double m00, double m01, double m02, double m03, double m10, double m11, double m12, double m13, double m20, double m21, double m22, double m23, double m30, double m31, double m32, double m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; return *this; }
    using Gf_MatrixBase<GfMatrix4d, double, 4, GfVec4d>::Set;
    /// The rotation of the quaternion (normalised first); clears the translation.
    GfMatrix4d &SetRotate(const GfQuatd &rot) {
        SetIdentity();
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix4d &SetScale(double scaleFactor) { SetDiagonal(scaleFactor); _mtx[3][3] = 1; return *this; }
    GfMatrix4d &SetScale(const GfVec3d &scaleFactors) {
        SetIdentity();
        for (int i = 0; i < 3; ++i) _mtx[i][i] = scaleFactors[i];
        return *this;
    }
    /// Determinant of the upper 3x3 block.
    double GetDeterminant3() const {
        return _mtx[0][0] * (_mtx[1][1] * _mtx[2][2] - _mtx[1][2] * _mtx[2][1]) -
               _mtx[0][1] * (_mtx[1][0] * _mtx[2][2] - _mtx[1][2] * _mtx[2][0]) +
               _mtx[0][2] * (_mtx[1][0] * _mtx[2][1] - _mtx[1][1] * _mtx[2][0]);
    }
    bool IsRightHanded() const { return GetDeterminant3() > 0.0; }
    bool IsLeftHanded() const { return GetDeterminant3() < 0.0; }
    GfMatrix4d(const GfMatrix3d &rotmx, const GfVec3d &translate) { SetTransform(rotmx, translate); }
    GfMatrix4d &SetRotateOnly(const GfQuatd &rot) {
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix4d &SetRotate(const GfMatrix3d &mx) { SetIdentity(); return SetRotateOnly(mx); }
    GfMatrix4d &SetRotateOnly(const GfMatrix3d &mx) {
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) _mtx[r][c] = mx[r][c];
        return *this;
    }
    GfMatrix4d &SetTranslate(const GfVec3d &trans) { SetIdentity(); return SetTranslateOnly(trans); }
    GfMatrix4d &SetTranslateOnly(const GfVec3d &t) { _mtx[3][0] = t[0]; _mtx[3][1] = t[1]; _mtx[3][2] = t[2]; return *this; }
    GfMatrix4d &SetTransform(const GfMatrix3d &rotmx, const GfVec3d &translate) {
        SetIdentity();
        SetRotateOnly(rotmx);
        return SetTranslateOnly(translate);
    }
    GfVec3d ExtractTranslation() const { return GfVec3d(_mtx[3][0], _mtx[3][1], _mtx[3][2]); }
    GfMatrix3d ExtractRotationMatrix() const {
        return GfMatrix3d(_mtx[0][0], _mtx[0][1], _mtx[0][2], _mtx[1][0], _mtx[1][1], _mtx[1][2], _mtx[2][0], _mtx[2][1], _mtx[2][2]);
    }
    /// The rotation of the upper 3x3 block, which should be a pure rotation.
    GfQuatd ExtractRotationQuat() const {
        double m[3][3], q[4];
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) m[r][c] = _mtx[r][c];
        Gf_QuatFromRotationBlock(m, q);
        return GfQuatd(double(q[0]), double(q[1]), double(q[2]), double(q[3]));
    }
    /// The point transformed, divided by the resulting w.
    GfVec3d Transform(const GfVec3d &v) const {
        double out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = double(v[0] * _mtx[0][c] + v[1] * _mtx[1][c] + v[2] * _mtx[2][c] + _mtx[3][c]);
        return GfVec3d(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    }
    /// The direction transformed by the upper 3x3 block.
    GfVec3d TransformDir(const GfVec3d &v) const {
        return GfVec3d(double(v[0] * _mtx[0][0] + v[1] * _mtx[1][0] + v[2] * _mtx[2][0]),
                     double(v[0] * _mtx[0][1] + v[1] * _mtx[1][1] + v[2] * _mtx[2][1]),
                     double(v[0] * _mtx[0][2] + v[1] * _mtx[1][2] + v[2] * _mtx[2][2]));
    }
    /// The point transformed, ignoring the projective column.
    GfVec3d TransformAffine(const GfVec3d &v) const {
        return TransformDir(v) + GfVec3d(double(_mtx[3][0]), double(_mtx[3][1]), double(_mtx[3][2]));
    }
    /// The point transformed, divided by the resulting w.
    GfVec3f Transform(const GfVec3f &v) const {
        float out[4];
        for (int c = 0; c < 4; ++c)
            out[c] = float(v[0] * _mtx[0][c] + v[1] * _mtx[1][c] + v[2] * _mtx[2][c] + _mtx[3][c]);
        return GfVec3f(out[0] / out[3], out[1] / out[3], out[2] / out[3]);
    }
    /// The direction transformed by the upper 3x3 block.
    GfVec3f TransformDir(const GfVec3f &v) const {
        return GfVec3f(float(v[0] * _mtx[0][0] + v[1] * _mtx[1][0] + v[2] * _mtx[2][0]),
                     float(v[0] * _mtx[0][1] + v[1] * _mtx[1][1] + v[2] * _mtx[2][1]),
                     float(v[0] * _mtx[0][2] + v[1] * _mtx[1][2] + v[2] * _mtx[2][2]));
    }
    /// The point transformed, ignoring the projective column.
    GfVec3f TransformAffine(const GfVec3f &v) const {
        return TransformDir(v) + GfVec3f(float(_mtx[3][0]), float(_mtx[3][1]), float(_mtx[3][2]));
    }
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix4d const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix4f.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix4d::GfMatrix4d(const GfMatrix4f &m) {
    for (int r = 0; r < 4; ++r) for (int c = 0; c < 4; ++c) _mtx[r][c] = double(m[r][c]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
