#pragma once
// Transform interpolation: a 4x4 matrix split into translation, rotation and a remaining symmetric
// 3x3 part (scale and shear) by polar decomposition, interpolated part by part and reassembled.
#include <cmath>

#include <orvo/Yhmat3.h>
#include <orvo/Ymat.h>
#include <orvo/Ymat_body.h>

#include "Rotation.h"

namespace Ybake {

/// Translation, rotation and remaining part (row-major 3x3) of H; true when the rotation came out
/// negated (a negative determinant). Throws the decomposition's exception when it does not converge.
template <typename T>
bool y_rdecompose(const Yhmat3<T>& H, Yvec3<T>& t, Yquat<T>& q, T (&M)[9]) {
    t = Yvec3<T>(H.m[12] / H.m[15], H.m[13] / H.m[15], H.m[14] / H.m[15]);
    T a[9], v[9], s[3];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) a[r * 3 + c] = H.m[r * 4 + c];
    Ymat<T> U(a, 9, 3, 3), V(v, 9);
    Yvec<T> sigma(s, 3);
    U.c_svdecomposition(sigma, V);
    T R[9];
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c) R[r * 3 + c] = U(r, 0) * V(c, 0) + U(r, 1) * V(c, 1) + U(r, 2) * V(c, 2);
    const T det = R[0] * (R[4] * R[8] - R[5] * R[7]) + R[1] * (R[5] * R[6] - R[3] * R[8]) +
                  R[2] * (R[3] * R[7] - R[4] * R[6]);
    const bool negated = det < T(0);
    if (negated)
        for (T& e : R) e = -e;
    const T tr = (R[0] + R[4]) + R[8];
    if (tr >= T(0)) {
        q.w = std::sqrt(tr + T(1)) * T(0.5);
        const T k = T(0.25) / q.w;
        q.x = (R[5] - R[7]) * k, q.y = (R[6] - R[2]) * k, q.z = (R[1] - R[3]) * k;
    } else if (R[0] >= R[4] && R[0] >= R[8]) {
        q.x = std::sqrt(R[0] - (R[8] + R[4]) + T(1)) * T(0.5);
        const T k = T(0.25) / q.x;
        q.y = (R[3] + R[1]) * k, q.z = (R[2] + R[6]) * k, q.w = (R[5] - R[7]) * k;
    } else if (R[4] >= R[8]) {
        q.y = std::sqrt(R[4] - (R[8] + R[0]) + T(1)) * T(0.5);
        const T k = T(0.25) / q.y;
        q.x = (R[3] + R[1]) * k, q.z = (R[7] + R[5]) * k, q.w = (R[6] - R[2]) * k;
    } else {
        q.z = std::sqrt(R[8] - (R[0] + R[4]) + T(1)) * T(0.5);
        const T k = T(0.25) / q.z;
        q.x = (R[2] + R[6]) * k, q.y = (R[7] + R[5]) * k, q.w = (R[1] - R[3]) * k;
    }
    // M = V diag(sigma) V^T, the symmetric remaining part.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            M[r * 3 + c] = (V(r, 0) * s[0]) * V(c, 0) + (V(r, 1) * s[1]) * V(c, 1) + (V(r, 2) * s[2]) * V(c, 2);
    return negated;
}

/// The matrix of a translation, a (not necessarily unit) quaternion and a remaining 3x3 part.
template <typename T>
Yhmat3<T> y_reassemble(const Yvec3<T>& t, const Yquat<T>& q, const T (&S)[9]) {
    const T x = q.x, y = q.y, z = q.z, w = q.w;
    const T k = T(2) / ((w * w + ((x * x + y * y) + z * z)) + Ymath<T>::Min);
    const T R[9] = {T(1) - (y * y + z * z) * k, (x * y + w * z) * k,         (x * z - y * w) * k,
                    (x * y - w * z) * k,         T(1) - (x * x + z * z) * k, (x * w + y * z) * k,
                    (y * w + x * z) * k,         (y * z - x * w) * k,         T(1) - (x * x + y * y) * k};
    Yhmat3<T> out;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            out.m[r * 4 + c] = R[r * 3 + 0] * S[0 * 3 + c] + R[r * 3 + 1] * S[1 * 3 + c] + R[r * 3 + 2] * S[2 * 3 + c];
        out.m[r * 4 + 3] = T(0);
    }
    out.m[12] = t.x, out.m[13] = t.y, out.m[14] = t.z, out.m[15] = T(1);
    return out;
}

template <typename T>
Yhmat3<T> y_lerp(const Yhmat3<T>& a, const Yhmat3<T>& b, float tf) {
    const T t = static_cast<T>(tf);
    Yvec3<T> ta, tb;
    Yquat<T> qa, qb;
    T sa[9], sb[9], s[9];
    y_rdecompose(a, ta, qa, sa);
    y_rdecompose(b, tb, qb, sb);
    const T u = T(1) - t;
    const Yvec3<T> tr(ta.x * u + tb.x * (T(1) - u), ta.y * u + tb.y * (T(1) - u), ta.z * u + tb.z * (T(1) - u));
    const Yquat<T> q = y_slerp(qa, qb, t);
    for (int i = 0; i < 9; ++i) s[i] = sa[i] * (T(1) - t) + sb[i] * t;
    return y_reassemble(tr, q, s);
}

}  // namespace Ybake
