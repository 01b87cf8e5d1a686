#ifndef PXR_BASE_GF_DETAIL_QUAT_BASE_H
#define PXR_BASE_GF_DETAIL_QUAT_BASE_H

// The quaternion arithmetic shared by GfQuatd, GfQuatf and GfQuath: real part plus imaginary
// vector, Hamilton product (q1 * q2 rotates by q2, then by q1).

#include "pxr/pxr.h"
#include "pxr/base/gf/limits.h"

#include <cmath>
#include <cstddef>
#include <functional>

PXR_NAMESPACE_OPEN_SCOPE

template <class Q, class S, class V3>
class Gf_QuatBase {
public:
    typedef S ScalarType;
    typedef V3 ImaginaryType;

    S GetReal() const { return _real; }
    void SetReal(S real) { _real = real; }
    const V3 &GetImaginary() const { return _imaginary; }
    void SetImaginary(const V3 &imaginary) { _imaginary = imaginary; }
    void SetImaginary(S i, S j, S k) { _imaginary = V3(i, j, k); }

    static Q GetIdentity() { return Q(S(1)); }
    static Q GetZero() { return Q(S(0)); }

    S GetLength() const { return S(std::sqrt(static_cast<double>(Dot(Self(), Self())))); }
    Q GetNormalized(S eps = S(GF_MIN_VECTOR_LENGTH)) const {
        Q q(Self());
        q.Normalize(eps);
        return q;
    }
    /// Scales to unit length and returns the length before; below eps the quaternion becomes
    /// the identity.
    S Normalize(S eps = S(GF_MIN_VECTOR_LENGTH)) {
        const S length = GetLength();
        if (length < eps)
            Self() = GetIdentity();
        else
            Self() /= static_cast<double>(length);
        return length;
    }
    Q GetConjugate() const { return Q(_real, -_imaginary); }
    Q GetInverse() const { return GetConjugate() / static_cast<double>(Dot(Self(), Self())); }

    /// The point rotated by this (unit) quaternion.
    V3 Transform(const V3 &point) const {
        const Q p(S(0), point);
        return (Self() * p * GetInverse()).GetImaginary();
    }

    bool operator==(const Q &q) const { return _real == q._real && _imaginary == q._imaginary; }
    bool operator!=(const Q &q) const { return !(*this == q); }

    Q &operator*=(const Q &q) {
        const S r1 = _real, r2 = q._real;
        const V3 i1 = _imaginary, i2 = q._imaginary;
        _real = S(r1 * r2 - (i1 * i2));
        _imaginary = i2 * static_cast<double>(r1) + i1 * static_cast<double>(r2) + Cross(i1, i2);
        return Self();
    }
    Q &operator*=(double s) {
        _real = S(_real * s);
        _imaginary *= s;
        return Self();
    }
    Q &operator/=(double s) { return *this *= 1.0 / s; }
    Q &operator+=(const Q &q) {
        _real = S(_real + q._real);
        _imaginary += q._imaginary;
        return Self();
    }
    Q &operator-=(const Q &q) {
        _real = S(_real - q._real);
        _imaginary -= q._imaginary;
        return Self();
    }
    friend Q operator+(const Q &a, const Q &b) { return Q(a) += b; }
    friend Q operator-(const Q &a, const Q &b) { return Q(a) -= b; }
    friend Q operator*(const Q &a, const Q &b) { return Q(a) *= b; }
    friend Q operator*(const Q &q, double s) { return Q(q) *= s; }
    friend Q operator*(double s, const Q &q) { return Q(q) *= s; }
    friend Q operator/(const Q &q, double s) { return Q(q) /= s; }
    friend size_t hash_value(const Q &q) {
        return std::hash<double>()(static_cast<double>(q._real)) * 1000003u ^ hash_value(q._imaginary);
    }

protected:
    Gf_QuatBase() = default;
    Gf_QuatBase(S real, const V3 &imaginary) : _real(real), _imaginary(imaginary) {}

    static S Dot(const Q &a, const Q &b) { return S(a._real * b._real + (a._imaginary * b._imaginary)); }
    static V3 Cross(const V3 &a, const V3 &b) {
        return V3(S(a[1] * b[2] - a[2] * b[1]), S(a[2] * b[0] - a[0] * b[2]), S(a[0] * b[1] - a[1] * b[0]));
    }
    Q &Self() { return static_cast<Q &>(*this); }
    const Q &Self() const { return static_cast<const Q &>(*this); }

    S _real = S(0);
    V3 _imaginary;
};

/// Spherical interpolation between unit quaternions, along the shorter arc.
template <class Q>
Q Gf_Slerp(double alpha, const Q &q0, const Q &q1) {
    double cosTheta = static_cast<double>(q0.GetReal() * q1.GetReal() + (q0.GetImaginary() * q1.GetImaginary()));
    Q end = q1;
    if (cosTheta < 0.0) {
        cosTheta = -cosTheta;
        end = q1 * -1.0;
    }
    double s0, s1;
    if (1.0 - cosTheta > 1e-6) {
        const double theta = std::acos(cosTheta), sinTheta = std::sin(theta);
        s0 = std::sin((1.0 - alpha) * theta) / sinTheta;
        s1 = std::sin(alpha * theta) / sinTheta;
    } else {
        // Nearly equal: the chord and the arc agree to rounding.
        s0 = 1.0 - alpha;
        s1 = alpha;
    }
    return q0 * s0 + end * s1;
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
