/*
 * Interpolates rotations held as quaternions with w as the scalar part. y_log() and y_exp()
 * convert between a unit quaternion and its axis scaled by half the rotation angle. y_slerp()
 * blends two rotations along the shorter arc, and y_scatmullrom() uses the three together to move
 * between the middle two of four keys. Nothing is stored between calls.
 */
#pragma once
// Rotation arithmetic of bake playback: quaternion logarithm and exponential, spherical linear and
// Catmull-Rom interpolation. Lengths get Ymath<T>::Min added before dividing instead of a test for zero.
#include <cmath>

#include <orvo/Yquat.h>
#include <orvo/Yvec3.h>
#include <ygmath/Ymath.h>

namespace Ybake {

template <typename T>
Yquat<T> y_normalize(const Yquat<T>& q) {
    const T l2 = ((q.x * q.x + q.y * q.y) + q.z * q.z) + q.w * q.w;
    const T d = std::sqrt(l2) + Ymath<T>::Min;
    return Yquat<T>(q.x / d, q.y / d, q.z / d, q.w / d);
}

// The order matters: i times j gives k, j times i gives -k.
template <typename T>
Yquat<T> qmul(const Yquat<T>& p, const Yquat<T>& q) {
    return Yquat<T>(p.w * q.x + q.w * p.x + p.y * q.z - q.y * p.z, p.w * q.y + q.w * p.y + q.x * p.z - p.x * q.z,
                    p.w * q.z + q.w * p.z + p.x * q.y - q.x * p.y, p.w * q.w - p.x * q.x - p.y * q.y - p.z * q.z);
}

// This is the inverse only for a unit quaternion, which is why y_scatmullrom() normalises its keys
// first.
template <typename T>
Yquat<T> qconj(const Yquat<T>& q) {
    return Yquat<T>(-q.x, -q.y, -q.z, q.w);
}

template <typename T>
T qdot(const Yquat<T>& a, const Yquat<T>& b) {
    return ((a.x * b.x + a.y * b.y) + a.z * b.z) + a.w * b.w;
}

namespace detail {
template <typename T>
Yvec3<T> degenerate(const Yvec3<T>& v, T length) {
    // Direction kept where there is one; every component of length/sqrt(3) with its sign otherwise.
    const T m = std::hypot(std::hypot(v.x, v.y), v.z);
    if (m == T(0)) {
        // copysign() also reads the sign of a zero, so a component of -0.0 gives -c. For length
        // pi, c is about 1.8138.
        const T c = length / std::sqrt(T(3));
        return Yvec3<T>(std::copysign(c, v.x), std::copysign(c, v.y), std::copysign(c, v.z));
    }
    const T d = m + Ymath<T>::Min;
    return Yvec3<T>(v.x / d * length, v.y / d * length, v.z / d * length);
}
}  // namespace detail

// A quarter turn about z, (0, 0, 0.7071, 0.7071), gives (0, 0, 0.7854): half the angle along the
// axis.
template <typename T>
Yvec3<T> y_log(const Yquat<T>& q) {
    const T l = std::hypot(std::hypot(q.x, q.y), std::hypot(q.z, q.w)) + Ymath<T>::Min;
    const T x = q.x / l, y = q.y / l, z = q.z / l, w = q.w / l;
    const T tiny = std::ldexp(T(1), -27);
    if (w >= T(1)) return detail::degenerate(Yvec3<T>(x, y, z), tiny);
    if (w <= T(-1)) return detail::degenerate(Yvec3<T>(x, y, z), T(M_PI));
    const T m = std::hypot(std::hypot(x, y), z);
    const T theta = std::atan2(m, w);
    T k;
    if (std::fabs(theta) <= Ymath<T>::Eps || (m < T(1) && std::fabs(theta) >= Ymath<T>::Max * m))
        k = T(1);
    else
        k = theta / m;
    return Yvec3<T>(x * k, y * k, z * k);
}

template <typename T>
Yquat<T> y_exp(const Yvec3<T>& v) {
    const T theta = std::hypot(std::hypot(v.x, v.y), v.z);
    const T tiny = std::ldexp(T(1), -27);
    if (theta == T(0)) {
        const T c = tiny / std::sqrt(T(3));
        return Yquat<T>(std::copysign(c, v.x), std::copysign(c, v.y), std::copysign(c, v.z), T(1));
    }
    // Near pi the sine is close to zero, so the direction is taken from the signs of the
    // components alone: (pi, 0, 0) gives (2^-27, 0, 0, -1).
    if (std::fabs(theta - T(M_PI)) <= T(Ymath<float>::Eps)) {
        auto sgn = [](T c) { return c == T(0) ? T(0) : std::copysign(T(1), c); };
        const Yvec3<T> u(sgn(v.x), sgn(v.y), sgn(v.z));
        const T d = std::hypot(std::hypot(u.x, u.y), u.z) + Ymath<T>::Min;
        return Yquat<T>(u.x / d * tiny, u.y / d * tiny, u.z / d * tiny, T(-1));
    }
    const T s = std::sin(theta), c = std::cos(theta);
    const T k = (theta < T(1) && std::fabs(s) >= Ymath<T>::Max * theta) ? T(1) : s / theta;
    const Yquat<T> r(v.x * k, v.y * k, v.z * k, c);
    const T d = std::hypot(std::hypot(r.x, r.y), std::hypot(r.z, r.w)) + Ymath<T>::Min;
    return Yquat<T>(r.x / d, r.y / d, r.z / d, r.w / d);
}

template <typename T>
Yquat<T> y_slerp(const Yquat<T>& a, const Yquat<T>& b, T t) {
    T u = T(1) - t;
    T v = T(1) - (T(1) - t);
    const Yquat<T> an = y_normalize(a), bn = y_normalize(b);
    const T d = qdot(an, bn);
    // At |d| >= 1 the sine below would be about zero, so the linear weights set above are kept.
    if (!(std::fabs(d) >= T(1))) {
        const T theta = std::acos(std::fabs(d)) + Ymath<T>::Min;
        const T s = std::sin(theta);
        u = std::sin(theta * (T(1) - t)) / s;
        v = std::sin(theta * (T(1) - (T(1) - t))) / s;
    }
    // q and -q are the same rotation; negating b's weight takes the shorter arc, to match theta,
    // which came from |d|.
    if (d < T(0)) v = -v;
    return y_normalize(Yquat<T>(bn.x * v + an.x * u, bn.y * v + an.y * u, bn.z * v + an.z * u, bn.w * v + an.w * u));
}

template <typename T>
Yquat<T> y_scatmullrom(const Yquat<T>& q0, const Yquat<T>& q1, const Yquat<T>& q2, const Yquat<T>& q3, T s) {
    Yquat<T> h0 = y_normalize(q0), h1 = y_normalize(q1), h2 = y_normalize(q2), h3 = y_normalize(q3);
    auto neg = [](const Yquat<T>& q) { return Yquat<T>(-q.x, -q.y, -q.z, -q.w); };
    // The keys are aligned in a chain: h2 must have its final sign before h3 is tested against it.
    if (qdot(h1, h0) < T(0)) h0 = neg(h0);
    if (qdot(h1, h2) < T(0)) h2 = neg(h2);
    if (qdot(h2, h3) < T(0)) h3 = neg(h3);
    const T sixth = T(1) / T(6);
    auto sum = [](const Yvec3<T>& p, const Yvec3<T>& q, T f) {
        return Yvec3<T>((p.x + q.x) * f, (p.y + q.y) * f, (p.z + q.z) * f);
    };
    // Inner control points of a cubic: half the sum of the two steps around a key is its tangent,
    // and a third of that is the offset, hence 1/6.
    const Yquat<T> a =
        qmul(h1, y_exp(sum(y_log(qmul(qconj(h0), h1)), y_log(qmul(qconj(h1), h2)), sixth)));
    const Yquat<T> b =
        qmul(h2, y_exp(sum(y_log(qmul(qconj(h1), h2)), y_log(qmul(qconj(h2), h3)), -sixth)));
    // De Casteljau on h1, a, b, h2: three slerps, then two, then one. s = 0 gives the rotation h1
    // and s = 1 gives h2.
    const Yquat<T> s1 = y_slerp(h1, a, s), s2 = y_slerp(a, b, s), s3 = y_slerp(b, h2, s);
    return y_slerp(y_slerp(s1, s2, s), y_slerp(s2, s3, s), s);
}

}  // namespace Ybake
