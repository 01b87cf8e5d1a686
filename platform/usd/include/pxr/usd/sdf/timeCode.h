/*
 * Wraps a double so that a time has its own C++ type, distinct from an ordinary number.
 * Comparison, arithmetic and hashing all work on the wrapped double and so follow floating-point
 * rules.
 */
#ifndef PXR_USD_SDF_TIME_CODE_H
#define PXR_USD_SDF_TIME_CODE_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/api.h"

#include <functional>
#include <iosfwd>

PXR_NAMESPACE_OPEN_SCOPE

/// A time value that layer offsets and scales apply to when composed.
class SdfTimeCode {
public:
    // Implicit on purpose of mixed arithmetic: SdfTimeCode(10) * 2.0 + 5.0 converts both numbers
    // and holds 25.
    constexpr SdfTimeCode(double time = 0.0) noexcept : _time(time) {}
    constexpr double GetValue() const noexcept { return _time; }
    // Explicit, because an implicit conversion here as well as from double would make an
    // expression such as t + 1.0 ambiguous.
    explicit operator double() const noexcept { return _time; }
    size_t GetHash() const { return std::hash<double>()(_time); }

    // A NaN time is unequal even to itself and unordered against other times, so it must not
    // become a key in a sorted container.
    friend bool operator==(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time == r._time; }
    friend bool operator!=(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time != r._time; }
    friend bool operator<(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time < r._time; }
    friend bool operator>(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time > r._time; }
    friend bool operator<=(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time <= r._time; }
    friend bool operator>=(const SdfTimeCode &l, const SdfTimeCode &r) { return l._time >= r._time; }
    friend SdfTimeCode operator*(const SdfTimeCode &l, const SdfTimeCode &r) { return SdfTimeCode(l._time * r._time); }
    // The divisor is not checked; under IEEE arithmetic a zero divisor gives an infinity or NaN.
    friend SdfTimeCode operator/(const SdfTimeCode &l, const SdfTimeCode &r) { return SdfTimeCode(l._time / r._time); }
    friend SdfTimeCode operator+(const SdfTimeCode &l, const SdfTimeCode &r) { return SdfTimeCode(l._time + r._time); }
    friend SdfTimeCode operator-(const SdfTimeCode &l, const SdfTimeCode &r) { return SdfTimeCode(l._time - r._time); }

private:
    double _time;
};

inline size_t hash_value(const SdfTimeCode &t) { return t.GetHash(); }
SDF_API std::ostream &operator<<(std::ostream &out, const SdfTimeCode &ap);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
