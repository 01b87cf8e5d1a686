/*
 * Implements ordering, hashing and set arithmetic on intervals whose two bounds each carry a value
 * and a closed flag. The compound operators handle empty operands first, then settle each bound
 * separately.
 */
#include "pxr/base/gf/interval.h"

#include <functional>
#include <ostream>

PXR_NAMESPACE_OPEN_SCOPE

bool GfInterval::operator<(const GfInterval &r) const {
    if (_min.value != r._min.value)
        return _min.value < r._min.value;
    if (_min.closed != r._min.closed)
        return _min.closed;
    if (_max.value != r._max.value)
        return _max.value < r._max.value;
    return !_max.closed && r._max.closed;
}

size_t GfInterval::Hash() const {
    size_t h = std::hash<double>()(_min.value);
    h = h * 1000003u ^ std::hash<double>()(_max.value);
    // The shift by 4 frees the two low bits for the closed flags, so intervals differing just in a
    // flag hash apart.
    return h * 4 + (_min.closed ? 2 : 0) + (_max.closed ? 1 : 0);
}

// Picks a member of the interval: a closed end if there is one, otherwise (1, 3) gives 2, an open
// minimum of 1 without a finite maximum gives 2, and an unbounded interval 0. The 0.0 for an empty
// interval is not a member.
double GfInterval::GetSampleValue() const {
    if (IsEmpty())
        return 0.0;
    if (_min.closed)
        return _min.value;
    if (_max.closed)
        return _max.value;
    if (IsFinite())
        return 0.5 * (_min.value + _max.value);
    if (IsMinFinite())
        return _min.value + 1.0;
    if (IsMaxFinite())
        return _max.value - 1.0;
    return 0.0;
}

GfInterval &GfInterval::operator&=(const GfInterval &rhs) {
    if (IsEmpty())
        return *this;
    if (rhs.IsEmpty())
        return *this = GfInterval();
    // On equal values the open bound wins, as the point must lie in both. Disjoint inputs leave
    // crossed bounds: [1, 2] and [3, 4] give minimum 3 and maximum 2.
    if (rhs._min.value > _min.value || (rhs._min.value == _min.value && !rhs._min.closed))
        _min = rhs._min;
    if (rhs._max.value < _max.value || (rhs._max.value == _max.value && !rhs._max.closed))
        _max = rhs._max;
    return *this;
}

// Gives the smallest single interval covering both, gap included: [1, 2] and [4, 5] become [1, 5].
// On equal values the closed bound wins.
GfInterval &GfInterval::operator|=(const GfInterval &rhs) {
    if (rhs.IsEmpty())
        return *this;
    if (IsEmpty())
        return *this = rhs;
    if (rhs._min.value < _min.value || (rhs._min.value == _min.value && rhs._min.closed))
        _min = rhs._min;
    if (rhs._max.value > _max.value || (rhs._max.value == _max.value && rhs._max.closed))
        _max = rhs._max;
    return *this;
}

GfInterval &GfInterval::operator+=(const GfInterval &rhs) {
    if (IsEmpty() || rhs.IsEmpty())
        return *this = GfInterval();
    // A sum reaches its end only if both operands reach theirs: [1, 2) + [3, 4] = [4, 6).
    _min = _Bound(_min.value + rhs._min.value, _min.closed && rhs._min.closed);
    _max = _Bound(_max.value + rhs._max.value, _max.closed && rhs._max.closed);
    return *this;
}

std::ostream &operator<<(std::ostream &out, const GfInterval &i) {
    return out << (i.IsMinClosed() ? "[" : "(") << i.GetMin() << ", " << i.GetMax() << (i.IsMaxClosed() ? "]" : ")");
}

PXR_NAMESPACE_CLOSE_SCOPE
