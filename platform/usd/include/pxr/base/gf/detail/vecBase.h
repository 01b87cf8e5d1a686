#ifndef PXR_BASE_GF_DETAIL_VEC_BASE_H
#define PXR_BASE_GF_DETAIL_VEC_BASE_H

// Storage and arithmetic shared by the fixed-size vector classes. Each public vector class
// derives from these with itself as V, so results come back as the public class.

#include "pxr/pxr.h"
#include "pxr/base/gf/limits.h"

#include <cmath>
#include <cstddef>
#include <functional>

PXR_NAMESPACE_OPEN_SCOPE

template <class V, class S, size_t N>
class Gf_VecBase {
public:
    typedef S ScalarType;
    static const size_t dimension = N;

    S const &operator[](size_t i) const { return _data[i]; }
    S &operator[](size_t i) { return _data[i]; }
    S const *data() const { return _data; }
    S *data() { return _data; }
    S const *GetArray() const { return _data; }

    V &Set(S const *a) {
        for (size_t i = 0; i < N; ++i)
            _data[i] = a[i];
        return Self();
    }

    bool operator==(V const &o) const {
        for (size_t i = 0; i < N; ++i)
            if (!(_data[i] == o._data[i]))
                return false;
        return true;
    }
    bool operator!=(V const &o) const { return !(*this == o); }

    V operator-() const {
        V r;
        for (size_t i = 0; i < N; ++i)
            r._data[i] = S(-_data[i]);
        return r;
    }
    V &operator+=(V const &o) {
        for (size_t i = 0; i < N; ++i)
            _data[i] = S(_data[i] + o._data[i]);
        return Self();
    }
    V &operator-=(V const &o) {
        for (size_t i = 0; i < N; ++i)
            _data[i] = S(_data[i] - o._data[i]);
        return Self();
    }
    V &operator*=(double s) {
        for (size_t i = 0; i < N; ++i)
            _data[i] = S(static_cast<double>(_data[i]) * s);
        return Self();
    }
    V &operator/=(double s) {
        for (size_t i = 0; i < N; ++i)
            _data[i] = S(static_cast<double>(_data[i]) / s);
        return Self();
    }
    friend V operator+(V const &a, V const &b) { return V(a) += b; }
    friend V operator-(V const &a, V const &b) { return V(a) -= b; }
    friend V operator*(V const &v, double s) { return V(v) *= s; }
    friend V operator*(double s, V const &v) { return V(v) *= s; }
    friend V operator/(V const &v, double s) { return V(v) /= s; }
    /// Dot product.
    friend S operator*(V const &a, V const &b) {
        S r = S(0);
        for (size_t i = 0; i < N; ++i)
            r = S(r + a._data[i] * b._data[i]);
        return r;
    }
    friend size_t hash_value(V const &v) {
        size_t h = 0;
        for (size_t i = 0; i < N; ++i)
            h = h * 1000003u ^ std::hash<double>()(static_cast<double>(v._data[i]));
        return h;
    }

protected:
    V &Self() { return static_cast<V &>(*this); }
    S _data[N] = {};
};

/// The operations of floating-point vectors.
template <class V, class S, size_t N>
class Gf_VecFloatBase : public Gf_VecBase<V, S, N> {
public:
    S GetLengthSq() const { return S(this->Self2() * this->Self2()); }
    S GetLength() const { return S(std::sqrt(static_cast<double>(GetLengthSq()))); }
    /// Scales to unit length and returns the length before; a vector shorter than eps is divided
    /// by eps instead.
    S Normalize(S eps = S(GF_MIN_VECTOR_LENGTH)) {
        const S length = GetLength();
        *this /= static_cast<double>(length > eps ? length : eps);
        return length;
    }
    V GetNormalized(S eps = S(GF_MIN_VECTOR_LENGTH)) const {
        V v(Self2());
        v.Normalize(eps);
        return v;
    }
    /// The part of this vector along v (v taken as a unit direction).
    V GetProjection(V const &v) const { return v * static_cast<double>(Self2() * v); }
    /// The part of this vector orthogonal to the unit direction b.
    V GetComplement(V const &b) const { return Self2() - GetProjection(b); }

private:
    V const &Self2() const { return static_cast<V const &>(*this); }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
