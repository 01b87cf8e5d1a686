#ifndef PXR_USD_USD_TIME_CODE_H
#define PXR_USD_USD_TIME_CODE_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/timeCode.h"
#include "pxr/usd/usd/api.h"

#include <cmath>
#include <iosfwd>
#include <limits>

PXR_NAMESPACE_OPEN_SCOPE

/// A time at which to read a value: a number, the default (no time), or the earliest time.
class UsdTimeCode {
public:
    constexpr UsdTimeCode(double t = 0.0) noexcept : _value(t) {}
    constexpr UsdTimeCode(const SdfTimeCode &timeCode) noexcept : _value(timeCode.GetValue()) {}

    static constexpr UsdTimeCode EarliestTime() { return UsdTimeCode(std::numeric_limits<double>::lowest()); }
    static constexpr UsdTimeCode Default() { return UsdTimeCode(std::numeric_limits<double>::quiet_NaN()); }

    bool IsEarliestTime() const { return IsNumeric() && _value == std::numeric_limits<double>::lowest(); }
    bool IsDefault() const { return std::isnan(_value); }
    bool IsNumeric() const { return !IsDefault(); }
    /// The numeric time; the default time has none (coding error, NaN).
    USD_API double GetValue() const;

    friend bool operator==(const UsdTimeCode &a, const UsdTimeCode &b) {
        return a.IsDefault() == b.IsDefault() && (a.IsDefault() || a._value == b._value);
    }
    friend bool operator!=(const UsdTimeCode &a, const UsdTimeCode &b) { return !(a == b); }
    /// The default time sorts before every numeric time.
    friend bool operator<(const UsdTimeCode &a, const UsdTimeCode &b) {
        return (a.IsDefault() && b.IsNumeric()) || (a.IsNumeric() && b.IsNumeric() && a._value < b._value);
    }

private:
    double _value;
};

USD_API std::ostream &operator<<(std::ostream &os, const UsdTimeCode &time);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
