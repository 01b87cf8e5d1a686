#ifndef PXR_BASE_GF_DETAIL_RANGE_BASE_H
#define PXR_BASE_GF_DETAIL_RANGE_BASE_H

// Axis-aligned ranges over a scalar or a vector type P; shared by GfRange1d ... GfRange3f.

#include "pxr/pxr.h"

#include <algorithm>
#include <cstddef>
#include <functional>
#include <limits>

PXR_NAMESPACE_OPEN_SCOPE

namespace Gf_Range {
template <class P>
struct Dim {
    static constexpr size_t N = P::dimension;
    static double Get(const P &p, size_t i) { return static_cast<double>(p[i]); }
    static void Put(P &p, size_t i, double v) { p[i] = typename P::ScalarType(v); }
};
template <>
struct Dim<double> {
    static constexpr size_t N = 1;
    static double Get(double p, size_t) { return p; }
    static void Put(double &p, size_t, double v) { p = v; }
};
template <>
struct Dim<float> {
    static constexpr size_t N = 1;
    static double Get(float p, size_t) { return p; }
    static void Put(float &p, size_t, double v) { p = float(v); }
};
}  // namespace Gf_Range

template <class R, class P, class S>
class Gf_RangeBase {
    using D = Gf_Range::Dim<P>;

public:
    typedef P MinMaxType;
    typedef S ScalarType;
    static const size_t dimension = D::N;

    /// Empty: the minimum at the largest value, the maximum at the lowest.
    Gf_RangeBase() { SetEmpty(); }
    Gf_RangeBase(const P &min, const P &max) : _min(min), _max(max) {}

    void SetEmpty() {
        for (size_t i = 0; i < D::N; ++i) {
            D::Put(_min, i, double(std::numeric_limits<S>::max()));
            D::Put(_max, i, double(-std::numeric_limits<S>::max()));
        }
    }
    const P &GetMin() const { return _min; }
    const P &GetMax() const { return _max; }
    void SetMin(const P &min) { _min = min; }
    void SetMax(const P &max) { _max = max; }

    /// True when the minimum exceeds the maximum on some axis.
    bool IsEmpty() const {
        for (size_t i = 0; i < D::N; ++i)
            if (D::Get(_min, i) > D::Get(_max, i))
                return true;
        return false;
    }
    P GetSize() const { return _max - _min; }
    P GetMidpoint() const { return Scaled(_min + _max, 0.5); }

    bool Contains(const P &point) const {
        for (size_t i = 0; i < D::N; ++i)
            if (D::Get(point, i) < D::Get(_min, i) || D::Get(point, i) > D::Get(_max, i))
                return false;
        return true;
    }
    /// Whether the range lies inside this one; an empty range is contained by every range.
    bool Contains(const R &range) const {
        return range.IsEmpty() || (Contains(range._min) && Contains(range._max));
    }

    R &UnionWith(const P &b) { return UnionWith(R(b, b)); }
    R &UnionWith(const R &b) {
        for (size_t i = 0; i < D::N; ++i) {
            D::Put(_min, i, std::min(D::Get(_min, i), D::Get(b._min, i)));
            D::Put(_max, i, std::max(D::Get(_max, i), D::Get(b._max, i)));
        }
        return Self();
    }
    R &IntersectWith(const R &b) {
        for (size_t i = 0; i < D::N; ++i) {
            D::Put(_min, i, std::max(D::Get(_min, i), D::Get(b._min, i)));
            D::Put(_max, i, std::min(D::Get(_max, i), D::Get(b._max, i)));
        }
        return Self();
    }
    static R GetUnion(const R &a, const R &b) { return R(a).UnionWith(b); }
    static R GetIntersection(const R &a, const R &b) { return R(a).IntersectWith(b); }

    /// Squared distance from the point to the range (zero inside).
    double GetDistanceSquared(const P &p) const {
        double d = 0;
        for (size_t i = 0; i < D::N; ++i) {
            const double v = D::Get(p, i), lo = D::Get(_min, i), hi = D::Get(_max, i);
            const double e = v < lo ? lo - v : (v > hi ? v - hi : 0.0);
            d += e * e;
        }
        return d;
    }

    R &operator+=(const R &b) {
        _min = _min + b._min;
        _max = _max + b._max;
        return Self();
    }
    R &operator-=(const R &b) {
        _min = _min - b._max;
        _max = _max - b._min;
        return Self();
    }
    /// Scales both ends; a negative factor swaps them.
    R &operator*=(double m) {
        if (m > 0) {
            _min = Scaled(_min, m);
            _max = Scaled(_max, m);
        } else {
            const P tmp = _min;
            _min = Scaled(_max, m);
            _max = Scaled(tmp, m);
        }
        return Self();
    }
    R &operator/=(double m) { return *this *= 1.0 / m; }
    friend R operator+(const R &a, const R &b) { return R(a) += b; }
    friend R operator-(const R &a, const R &b) { return R(a) -= b; }
    friend R operator*(double m, const R &r) { return R(r) *= m; }
    friend R operator*(const R &r, double m) { return R(r) *= m; }
    friend R operator/(const R &r, double m) { return R(r) /= m; }
    bool operator==(const R &b) const { return _min == b._min && _max == b._max; }
    friend size_t hash_value(const R &r) {
        size_t h = 0;
        for (size_t i = 0; i < D::N; ++i)
            h = (h * 1000003u ^ std::hash<double>()(D::Get(r._min, i))) * 1000003u ^ std::hash<double>()(D::Get(r._max, i));
        return h;
    }
    bool operator!=(const R &b) const { return !(*this == b); }

protected:
    static P Scaled(const P &p, double s) {
        P out = p;
        for (size_t i = 0; i < D::N; ++i)
            D::Put(out, i, D::Get(p, i) * s);
        return out;
    }
    R &Self() { return static_cast<R &>(*this); }
    P _min, _max;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
