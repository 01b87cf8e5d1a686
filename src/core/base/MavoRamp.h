#pragma once

#include <cstdint>

namespace MavoRamp {

/// One control point of a curve ramp as Maya's ramp widgets describe it: the value, its position
/// along the ramp and the interpolation of the segment that starts there (0 none, 1 linear,
/// 2 smooth, 3 spline: the codes of Maya's ramp attribute).
template <class T>
struct CV {
    T value;
    T position;
    std::int32_t interpolation;
};

static_assert(sizeof(CV<float>) == 12, "three 32-bit fields, as node data hands them over");

}  // namespace MavoRamp
