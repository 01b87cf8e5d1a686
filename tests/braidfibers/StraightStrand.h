#pragma once
// Straight test strands for the fiber and debris tests.
#include <cmath>
#include <cstdint>

#include "core/Strand.h"

// A strand along z through (x, y) whose section radius at sample i is radius(i), with a circular
// local hull of h vertices (hull set 0 the unit circle, set 1 a larger one).
template <typename Radius>
inline orvo::trelix::Strand StraightStrand(std::uint32_t N, std::uint32_t h, Radius radius, std::uint32_t seed = 7,
                                          double x = 0.5, double y = -1.0) {
    orvo::trelix::Strand s;
    s.setNumSamples(N);
    s.seed = seed;
    for (std::uint32_t i = 0; i < N; ++i) {
        const double r = radius(i);
        const double P[3] = {x, y, 0.1 * i}, T[3] = {0, 0, 1}, Nm[3] = {r, 0, 0}, B[3] = {0, r, 0};
        for (int k = 0; k < 3; ++k) {
            s.positions()[3 * i + k] = P[k];
            s.tangents()[3 * i + k] = T[k];
            s.normals()[3 * i + k] = Nm[k];
            s.binormals()[3 * i + k] = B[k];
        }
        s.params()[i] = 0.1 * i;
    }
    s.updateBBox();
    s.setHullTypes(1);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i)
        for (std::uint32_t v = 0; v < h; ++v) {
            const double a = 2 * M_PI * v / h;
            double* p0 = s.localHull(false) + 2 * (std::size_t(i) * h + v);
            double* p1 = s.localHull(true) + 2 * (std::size_t(i) * h + v);
            p0[0] = std::cos(a), p0[1] = std::sin(a);
            p1[0] = 1.5 * std::cos(a), p1[1] = 1.5 * std::sin(a);
        }
    return s;
}
