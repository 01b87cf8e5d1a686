#include "core/BoundingHull.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "core/Strand.h"
#include "core/TeamAllocation.h"
#include "core/VectorOps.h"

namespace orvo::trelix {

namespace {

using vec::dot3;

constexpr double kTwoPi = 6.283185307179586;

/// Runs body(i) for i in [0, count) with every worker one contiguous block (the static schedule
/// gives the first count mod workers workers one item more).
template <typename Body>
void staticBlocks(std::size_t count, Body&& body) {
#pragma omp parallel for schedule(static)
    for (std::size_t i = 0; i < count; ++i) body(i);
}

/// Raises extents[k][i] to the child's hull points' reach along direction k at every sample.
void ComputeMaxExtentsPerSample(std::vector<float>& extents, std::size_t numRing, const Strand& strand,
                                const Strand& child) {
    const std::size_t n = strand.numSamples;
    const std::size_t R = child.numHullVertices;
    const double theta = kTwoPi / static_cast<double>(numRing);
    const double ct = std::cos(theta), st = std::sin(theta);
    staticBlocks(n, [&](std::size_t i) {
        const double* P = strand.positions() + 3 * i;
        const double* N = strand.normals() + 3 * i;
        const double* B = strand.binormals() + 3 * i;
        const double nn = dot3(N, N), bb = dot3(B, B);
        auto coords = [&](double out[2], const double v[3]) {
            out[0] = dot3(v, N) / nn;
            out[1] = dot3(v, B) / bb;
        };
        const double* C = child.positions() + 3 * i;
        const double d[3] = {C[0] - P[0], C[1] - P[1], C[2] - P[2]};
        double off[2], cn[2], cb[2];
        coords(off, d);
        coords(cn, child.normals() + 3 * i);
        coords(cb, child.binormals() + 3 * i);
        const double* hull = child.localHull(false) + 2 * R * i;
        for (std::size_t q = 0; q < R; ++q) {
            const double u = hull[2 * q], v = hull[2 * q + 1];
            const double x = off[0] + u * cn[0] + v * cb[0], y = off[1] + u * cn[1] + v * cb[1];
            // The projection on direction k is the first of the pair, which turns by theta per k.
            double a = y, b = x;
            for (std::size_t k = 0; k < numRing; ++k) {
                float& e = extents[k * n + i];
                e = std::max(e, static_cast<float>(a));
                const double a2 = a * ct - b * st;
                b = b * ct + a * st;
                a = a2;
            }
        }
    });
}

/// Sliding-window maximum over 2m + 1 samples centred on each sample (missing values are 0),
/// with a monotonic queue in a power-of-two ring buffer.
void dilate(float* row, std::size_t n, std::size_t m, std::vector<std::size_t>& queue,
            std::vector<float>& copy) {
    std::size_t cap = 1;
    while (cap < 2 * m + 1) cap <<= 1;
    queue.resize(cap);
    copy.assign(row, row + n);
    std::size_t head = 0, tail = 0;  // queue holds sample indices of decreasing values
    auto value = [&](std::size_t j) { return j < n ? copy[j] : 0.0f; };
    std::size_t next = 0;
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t hi = i + m;
        for (; next <= hi; ++next) {
            const float v = value(next);
            while (tail != head && value(queue[(tail - 1) & (cap - 1)]) <= v) --tail;
            queue[tail++ & (cap - 1)] = next;
            if (tail - head > cap) ++head;
        }
        const std::size_t lo = i >= m ? i - m : 0;
        while (queue[head & (cap - 1)] < lo) ++head;
        row[i] = value(queue[head & (cap - 1)]);
    }
}

}  // namespace

void BinomialSmoothingWeights(std::vector<double>& g, std::size_t m) {
    g.assign(2 * m + 1, 0.0);
    // 4^-m is a normal double up to m = 511: there the weights grow exactly from the first one.
    // Past it the first weight is subnormal, then 0, and the recurrence would carry its lost bits
    // into every weight (all 0 from m = 538, collapsing every ring onto the strand).
    constexpr std::size_t kLargestNormalStart = 511;
    if (m <= kLargestNormalStart) {
        g[0] = std::pow(0.25, static_cast<double>(m));
        for (std::size_t j = 1; j <= m; ++j)
            g[j] = g[j - 1] * static_cast<double>(2 * m - j + 1) / static_cast<double>(j);
    } else {
        // From the centre outwards, where the weights only shrink, then divided by their sum; the
        // weights that leave the double range end at 0 as their true values round.
        g[m] = 1.0;
        for (std::size_t j = m; j-- > 0;) g[j] = g[j + 1] * static_cast<double>(j + 1) / static_cast<double>(2 * m - j);
        double sum = g[m];
        for (std::size_t j = 0; j < m; ++j) sum += 2.0 * g[j];
        for (std::size_t j = 0; j <= m; ++j) g[j] /= sum;
    }
    for (std::size_t j = m + 1; j <= 2 * m; ++j) g[j] = g[2 * m - j];
}

void GenerateBoundingHullVertices(double (*out)[3], std::size_t numRing, std::size_t numSegments,
                                  const Strand& strand, const Strand* const* children,
                                  std::size_t numChildren) {
    const std::size_t n = strand.numSamples;
    if (n == 0 || numRing == 0) return;
    const std::size_t m =
        numSegments == 0
            ? 1
            : std::max<std::size_t>(1, static_cast<std::size_t>(std::ceil(1.333 * static_cast<double>(n - 1) /
                                                                          static_cast<double>(numSegments))));
    // 1. Extents.
    std::vector<float> extents(numRing * n, 0.0f);
    for (std::size_t c = 0; c < numChildren; ++c) {
        const Strand* child = children ? children[c] : nullptr;
        if (!child || !child->hasLocalHulls() || child->numHullVertices == 0 || child->numSamples < n)
            continue;
        ComputeMaxExtentsPerSample(extents, numRing, strand, *child);
    }
    // 2. Dilation along the strand.
    TeamAllocation allocation;
#pragma omp parallel
    {
        std::vector<std::size_t> queue;
        std::vector<float> copy;
#pragma omp for schedule(static)
        for (std::size_t k = 0; k < numRing; ++k)
            allocation.run([&, k] { dilate(&extents[k * n], n, m, queue, copy); });
    }
    allocation.rethrow();
    // 3. Binomial kernel.
    std::vector<double> g;
    BinomialSmoothingWeights(g, m);
    // 4. Polygon vertices where neighbouring support lines meet.
    std::vector<double> poly(2 * numRing * n);
    const double theta = kTwoPi / static_cast<double>(numRing);
    const bool meet = numRing >= 3;
    staticBlocks(n, [&](std::size_t i) {
        for (std::size_t k = 0; k < numRing; ++k) {
            const double phi = kTwoPi * static_cast<double>(k) / static_cast<double>(numRing);
            const double ek = extents[k * n + i], ep = extents[((k + numRing - 1) % numRing) * n + i];
            const double vx = -std::sin(phi), vy = std::cos(phi);
            double x = ek * vx, y = ek * vy;
            if (meet) {
                const double t = (ek * std::cos(theta) - ep) / std::sin(theta);
                x += t * -std::cos(phi);
                y += t * -std::sin(phi);
            }
            poly[2 * (k * n + i)] = x;
            poly[2 * (k * n + i) + 1] = y;
        }
    });
    // 5. Rings, the smoothing window centred one sample back.
    const std::size_t segments = std::max<std::size_t>(numSegments, 1);
    const std::size_t rings = numSegments + 1;
    staticBlocks(rings, [&](std::size_t r) {
        const std::size_t num = r * (n - 1);
        const std::size_t i0 = num / segments;
        const double f = static_cast<double>(num % segments) / static_cast<double>(segments);
        const std::size_t i1 = std::min(i0 + 1, n - 1);
        for (std::size_t k = 0; k < numRing; ++k) {
            auto smoothed = [&](double xy[2], std::size_t i) {
                xy[0] = xy[1] = 0;
                for (std::size_t j = 0; j <= 2 * m; ++j) {
                    const long long s =
                        static_cast<long long>(i) + static_cast<long long>(j) - static_cast<long long>(m) - 1;
                    const std::size_t c =
                        static_cast<std::size_t>(std::clamp<long long>(s, 0, static_cast<long long>(n - 1)));
                    xy[0] += g[j] * poly[2 * (k * n + c)];
                    xy[1] += g[j] * poly[2 * (k * n + c) + 1];
                }
            };
            double a[2], b[2];
            smoothed(a, i0);
            smoothed(b, i1);
            const double* P0 = strand.positions() + 3 * i0;
            const double* N0 = strand.normals() + 3 * i0;
            const double* B0 = strand.binormals() + 3 * i0;
            const double* P1 = strand.positions() + 3 * i1;
            const double* N1 = strand.normals() + 3 * i1;
            const double* B1 = strand.binormals() + 3 * i1;
            for (int q = 0; q < 3; ++q) {
                const double p0 = P0[q] + a[0] * N0[q] + a[1] * B0[q];
                const double p1 = P1[q] + b[0] * N1[q] + b[1] * B1[q];
                out[r * numRing + k][q] = p0 + (p1 - p0) * f;
            }
        }
    });
}

}  // namespace orvo::trelix
