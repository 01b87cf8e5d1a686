#ifndef PXR_BASE_GF_MATRIX4F_H
#define PXR_BASE_GF_MATRIX4F_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/matrix3f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix4d;

/// A 4x4 matrix of float, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix4f : public Gf_MatrixBase<GfMatrix4f, float, 4, GfVec4f> {
public:
    GfMatrix4f() = default;
    explicit GfMatrix4f(float s) { SetDiagonal(s); }
    GfMatrix4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; }
    explicit GfMatrix4f(const float m[4][4]) { Set(m); }
    explicit GfMatrix4f(const GfVec4f &v) { SetDiagonal(v); }
    explicit GfMatrix4f(const GfMatrix4d &m);
    GfMatrix4f &Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; return *this; }
    using Gf_MatrixBase<GfMatrix4f, float, 4, GfVec4f>::Set;
    /// The rotation of the quaternion (normalised first); clears the translation.
    GfMatrix4f &SetRotate(const GfQuatf &rot) {
        SetIdentity();
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix4f &SetScale(float scaleFactor) { SetDiagonal(scaleFactor); _mtx[3][3] = 1; return *this; }
    GfMatrix4f &SetScale(const GfVec3f &scaleFactors) {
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
    GfMatrix4f(const GfMatrix3f &rotmx, const GfVec3f &translate) { SetTransform(rotmx, translate); }
    GfMatrix4f &SetRotateOnly(const GfQuatf &rot) {
        Gf_SetRotateBlock(*this, rot.GetReal(), rot.GetImaginary()[0], rot.GetImaginary()[1], rot.GetImaginary()[2]);
        return *this;
    }
    GfMatrix4f &SetRotate(const GfMatrix3f &mx) { SetIdentity(); return SetRotateOnly(mx); }
    GfMatrix4f &SetRotateOnly(const GfMatrix3f &mx) {
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) _mtx[r][c] = mx[r][c];
        return *this;
    }
    GfMatrix4f &SetTranslate(const GfVec3f &trans) { SetIdentity(); return SetTranslateOnly(trans); }
    GfMatrix4f &SetTranslateOnly(const GfVec3f &t) { _mtx[3][0] = t[0]; _mtx[3][1] = t[1]; _mtx[3][2] = t[2]; return *this; }
    GfMatrix4f &SetTransform(const GfMatrix3f &rotmx, const GfVec3f &translate) {
        SetIdentity();
        SetRotateOnly(rotmx);
        return SetTranslateOnly(translate);
    }
    GfVec3f ExtractTranslation() const { return GfVec3f(_mtx[3][0], _mtx[3][1], _mtx[3][2]); }
    GfMatrix3f ExtractRotationMatrix() const {
        return GfMatrix3f(_mtx[0][0], _mtx[0][1], _mtx[0][2], _mtx[1][0], _mtx[1][1], _mtx[1][2], _mtx[2][0], _mtx[2][1], _mtx[2][2]);
    }
    /// The rotation of the upper 3x3 block, which should be a pure rotation.
    GfQuatf ExtractRotationQuat() const {
        double m[3][3], q[4];
        for (int r = 0; r < 3; ++r) for (int c = 0; c < 3; ++c) m[r][c] = _mtx[r][c];
        Gf_QuatFromRotationBlock(m, q);
        return GfQuatf(float(q[0]), float(q[1]), float(q[2]), float(q[3]));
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
std::ostream &operator<<(std::ostream &, GfMatrix4f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix4d.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix4f::GfMatrix4f(const GfMatrix4d &m) {
    for (int r = 0; r < 4; ++r) for (int c = 0; c < 4; ++c) _mtx[r][c] = float(m[r][c]);
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
