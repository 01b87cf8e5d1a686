#pragma once
// Braid strands for the hull generator's tests and benchmark: three local-hull strands wound
// around the z axis whose distance from it swings in and out, so that neighbouring tubes meet at
// many depths and the smoothing has work along the strands and around their rings.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "core/Strand.h"

namespace mavotest {

/// Lays `strands` (resized to three) out afresh: N samples each over `length` along z, `turns`
/// turns around the axis, strand k a third of a turn after strand k - 1, at distance
/// 0.35 + 0.1 sin(3a) from the axis at angle a. The normal points at the axis and the binormal
/// completes the frame, both of length 0.3; the curve parameter is the angle; ring size h with
/// every local hull vertex zero (every sample free).
inline void LayWoundStrands(std::vector<orvo::trelix::Strand>& strands, std::uint32_t N, std::uint32_t h,
                            double turns, double length) {
    const double twoPi = 6.283185307179586;
    strands.resize(3);
    for (int k = 0; k < 3; ++k) {
        orvo::trelix::Strand& s = strands[std::size_t(k)];
        s.setNumSamples(N);
        s.setHullTypes(1);
        s.setNumHullVertices(h);
        for (std::uint32_t i = 0; i < N; ++i) {
            const double u = double(i) / double(N - 1);
            const double a = twoPi * (turns * u + double(k) / 3.0), r = 0.35 + 0.1 * std::sin(3.0 * a);
            const double p[3] = {r * std::cos(a), r * std::sin(a), length * u};
            const double t[3] = {-twoPi * turns * r * std::sin(a), twoPi * turns * r * std::cos(a), length};
            const double tl = std::sqrt(t[0] * t[0] + t[1] * t[1] + t[2] * t[2]);
            const double n[3] = {-std::cos(a), -std::sin(a), 0.0};
            const double b[3] = {t[1] * n[2] - t[2] * n[1], t[2] * n[0] - t[0] * n[2], t[0] * n[1] - t[1] * n[0]};
            for (int c = 0; c < 3; ++c) {
                s.positions()[3 * i + c] = p[c];
                s.tangents()[3 * i + c] = t[c] / tl;
                s.normals()[3 * i + c] = 0.3 * n[c];
                s.binormals()[3 * i + c] = 0.3 * b[c] / tl;
            }
            s.params()[i] = a;
        }
        std::fill(s.hullData.begin() + N, s.hullData.end(), 0.0);
    }
}

}  // namespace mavotest
