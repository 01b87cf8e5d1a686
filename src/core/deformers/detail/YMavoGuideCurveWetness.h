#pragma once
// The pieces of the wetness pull of a guide-curve deformation: how strongly a wet strand's vertex
// is drawn onto the current control points.

#include <cmath>
#include <cstdint>

namespace YMavoGuideCurveInternal {

/// The pull of a wetness (plus bias) v: rises to 1 at 0.85, falls back to 0 at 1, 0 outside [0, 1].
inline double wetnessPull(double v) {
    if (v < 0.0 || v > 1.0) return 0.0;
    if (v <= 0.85) return v / 0.85;
    return (1.0 - v) / (1.0 - 0.85);
}

/// The pull at t along the strand (0 root, 1 tip) shaped by the power: 1 - (1 - pull t)^power
/// from a power of 1, pull t power below it.
inline double wetnessStrength(double pull, double t, float power) {
    if (power >= 1.0f) return 1.0 - static_cast<double>(std::pow(static_cast<float>(1.0 - pull * t), power));
    return pull * t * static_cast<double>(power);
}

/// How much of the pull a curve of bind length L takes: none up to the short length, all from
/// the long length (at least 0.01 beyond the short one), linear between.
inline double wetnessLengthFactor(double length, double shortLength, double longLength) {
    longLength = std::fmax(shortLength + 0.009999999776482582, longLength);
    if (longLength == shortLength) return 1.0;
    if (length <= shortLength) return 0.0;
    if (length >= longLength) return 1.0;
    return static_cast<double>(static_cast<float>(length - shortLength) /
                               static_cast<float>(longLength - shortLength));
}

/// The first value drand48 gives after srand48(seed), from a state of this call alone (the
/// process-wide generator would make results depend on whatever else draws from it): the 48-bit
/// generator X' = 0x5DEECE66D X + 11 started at seed's low 32 bits above 0x330E.
inline double firstDrand48(long seed) {
    const std::uint64_t mask = (std::uint64_t(1) << 48) - 1;
    const std::uint64_t x0 = (std::uint64_t(static_cast<std::uint32_t>(seed)) << 16) | 0x330Eu;
    const std::uint64_t x1 = (x0 * 0x5DEECE66Dull + 0xBu) & mask;
    return std::ldexp(static_cast<double>(x1), -48);
}

}  // namespace YMavoGuideCurveInternal
