/*
 * Defines the 4x4 matrix of float over Gf_Matrix4Base, with float vector, quaternion and 3x3
 * matrix types to match. The 3x3 header is included up front because that type is a base class
 * argument and a constructor parameter, while the double 4x4 matrix is only forward-declared until
 * the class is finished.
 */
#ifndef PXR_BASE_GF_MATRIX4F_H
#define PXR_BASE_GF_MATRIX4F_H

// Written by platform/usd/tools/gen_gf_matrix.py.

#include "pxr/pxr.h"
#include "pxr/base/gf/detail/matrixBase.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/quatf.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/matrix3f.h"

#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

class GfMatrix4d;

/// A 4x4 matrix of float, row-major, used with row vectors (v * M); zero when
/// default-constructed.
class GfMatrix4f : public Gf_Matrix4Base<GfMatrix4f, float, GfVec4f, GfQuatf, GfVec3f, GfMatrix3f> {
public:
    GfMatrix4f() = default;
    explicit GfMatrix4f(float s) { SetDiagonal(s); }
    GfMatrix4f(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; }
    explicit GfMatrix4f(const float m[4][4]) { Set(m); }
    // The fourth component lands in m33. Pass (2, 2, 2, 1) to double the size of points while
    // leaving w alone.
    explicit GfMatrix4f(const GfVec4f &v) { SetDiagonal(v); }
    // Narrowing is explicit since large coordinates lose whole units: a translation of 16777217
    // becomes 16777216 in float.
    explicit GfMatrix4f(const GfMatrix4d &m);
    // Both parts must already be float; a GfMatrix3d is not accepted here, because its conversion
    // to GfMatrix3f is explicit.
    GfMatrix4f(const GfMatrix3f &rotmx, const GfVec3f &translate) { SetTransform(rotmx, translate); }
    GfMatrix4f &Set(float m00, float m01, float m02, float m03, float m10, float m11, float m12, float m13, float m20, float m21, float m22, float m23, float m30, float m31, float m32, float m33) { _mtx[0][0] = m00; _mtx[0][1] = m01; _mtx[0][2] = m02; _mtx[0][3] = m03; _mtx[1][0] = m10; _mtx[1][1] = m11; _mtx[1][2] = m12; _mtx[1][3] = m13; _mtx[2][0] = m20; _mtx[2][1] = m21; _mtx[2][2] = m22; _mtx[2][3] = m23; _mtx[3][0] = m30; _mtx[3][1] = m31; _mtx[3][2] = m32; _mtx[3][3] = m33; return *this; }
    using Gf_Matrix4Base<GfMatrix4f, float, GfVec4f, GfQuatf, GfVec3f, GfMatrix3f>::Set;
};

/// Prints as "( (row0), (row1), ... )".
std::ostream &operator<<(std::ostream &, GfMatrix4f const &);

PXR_NAMESPACE_CLOSE_SCOPE

#include "pxr/base/gf/matrix4d.h"

PXR_NAMESPACE_OPEN_SCOPE

inline GfMatrix4f::GfMatrix4f(const GfMatrix4d &m) { Gf_CopyMatrix(m, this->data(), 4); }

PXR_NAMESPACE_CLOSE_SCOPE

#endif
