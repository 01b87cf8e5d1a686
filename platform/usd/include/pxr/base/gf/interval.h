#ifndef PXR_BASE_GF_INTERVAL_H
#define PXR_BASE_GF_INTERVAL_H

#include "pxr/pxr.h"

#include <cstddef>
#include <iosfwd>
#include <limits>

PXR_NAMESPACE_OPEN_SCOPE

/// An interval of the real line whose ends are each open or closed, possibly infinite.
class GfInterval {
public:
    /// The empty interval (0, 0).
    GfInterval() : _min(0.0, false), _max(0.0, false) {}
    /// The single point [val, val].
    GfInterval(double val) : _min(val, true), _max(val, true) {}
    GfInterval(double min, double max, bool minClosed = true, bool maxClosed = true)
        : _min(min, minClosed), _max(max, maxClosed) {}

    bool operator==(const GfInterval &r) const { return _min == r._min && _max == r._max; }
    bool operator!=(const GfInterval &r) const { return !(*this == r); }
    /// Orders by minimum, then maximum (a closed end before an open one at the same value).
    bool operator<(const GfInterval &r) const;

    size_t Hash() const;

    double GetMin() const { return _min.value; }
    double GetMax() const { return _max.value; }
    void SetMin(double v) { _min = _Bound(v, _min.closed); }
    void SetMin(double v, bool minClosed) { _min = _Bound(v, minClosed); }
    void SetMax(double v) { _max = _Bound(v, _max.closed); }
    void SetMax(double v, bool maxClosed) { _max = _Bound(v, maxClosed); }
    bool IsMinClosed() const { return _min.closed; }
    bool IsMaxClosed() const { return _max.closed; }
    bool IsMinOpen() const { return !_min.closed; }
    bool IsMaxOpen() const { return !_max.closed; }
    bool IsMaxFinite() const { return _max.value != std::numeric_limits<double>::infinity() && _max.value == _max.value; }
    bool IsMinFinite() const { return _min.value != -std::numeric_limits<double>::infinity() && _min.value == _min.value; }
    bool IsFinite() const { return IsMinFinite() && IsMaxFinite(); }

    /// True when no number lies inside.
    bool IsEmpty() const {
        return _min.value > _max.value || (_min.value == _max.value && (!_min.closed || !_max.closed));
    }
    /// Width of the interval; zero when empty.
    double GetSize() const { return IsEmpty() ? 0.0 : _max.value - _min.value; }
    /// A value inside the interval, or 0 when it is empty.
    double GetSampleValue() const;

    bool Contains(double d) const {
        return ((d > _min.value) || (d == _min.value && _min.closed)) &&
               ((d < _max.value) || (d == _max.value && _max.closed));
    }
    bool Contains(const GfInterval &i) const { return (*this & i) == i; }
    bool Intersects(const GfInterval &i) const { return !(*this & i).IsEmpty(); }

    /// Intersection.
    GfInterval &operator&=(const GfInterval &rhs);
    /// The smallest interval holding both.
    GfInterval &operator|=(const GfInterval &rhs);
    GfInterval &operator+=(const GfInterval &rhs);
    GfInterval &operator-=(const GfInterval &rhs) { return *this += -rhs; }
    GfInterval operator-() const { return GfInterval(-_max.value, -_min.value, _max.closed, _min.closed); }
    GfInterval operator&(const GfInterval &rhs) const { return GfInterval(*this) &= rhs; }
    GfInterval operator|(const GfInterval &rhs) const { return GfInterval(*this) |= rhs; }
    GfInterval operator+(const GfInterval &rhs) const { return GfInterval(*this) += rhs; }
    GfInterval operator-(const GfInterval &rhs) const { return GfInterval(*this) -= rhs; }

    /// (-inf, inf).
    static GfInterval GetFullInterval() {
        return GfInterval(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                          false, false);
    }

private:
    struct _Bound {
        _Bound(double v, bool c) : value(v), closed(c) {
            // An infinite end cannot be attained.
            if (v == std::numeric_limits<double>::infinity() || v == -std::numeric_limits<double>::infinity())
                closed = false;
        }
        bool operator==(const _Bound &o) const { return value == o.value && closed == o.closed; }
        double value;
        bool closed;
    };
    _Bound _min, _max;
};

inline size_t hash_value(const GfInterval &i) { return i.Hash(); }

/// Prints as "[min, max]" with parentheses for open ends.
std::ostream &operator<<(std::ostream &, const GfInterval &);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
