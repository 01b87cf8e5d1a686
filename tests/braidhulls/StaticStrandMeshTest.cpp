// Rays against a strand's hull mesh standing still: a regular prism's exact distances, random
// rays against every triangle tested by its plane and edge sides, and the cases that must not hit.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/Strand.h"
#include "core/TemporalIntersection.h"

namespace {

using namespace orvo::trelix;

// A world strand along z, rings of h vertices at radius r (wobbled by up to `wobble`).
Strand Prism(std::uint32_t N, std::uint32_t h, double r, double wobble, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-wobble, wobble);
    Strand s;
    s.setNumSamples(N);
    s.setHullTypes(2);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double P[3] = {u(rng), u(rng), 1.0 * i};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = P[c];
            s.tangents()[3 * i + c] = c == 2;
            s.normals()[3 * i + c] = c == 0 ? r : 0;
            s.binormals()[3 * i + c] = c == 1 ? r : 0;
        }
        for (std::uint32_t v = 0; v < h; ++v) {
            const double a = 2 * M_PI * v / h, rr = r * (1.0 + u(rng));
            double* w = s.worldHull(false) + 3 * (i * h + v);
            w[0] = P[0] + rr * std::cos(a);
            w[1] = P[1] + rr * std::sin(a);
            w[2] = P[2] + u(rng);
            for (int c = 0; c < 3; ++c) s.worldHull(true)[3 * (i * h + v) + c] = w[c];
        }
    }
    return s;
}

TEST(StaticStrandMesh, RaysFromTheAxisStopOnThePrismFaces) {
    std::mt19937 rng(1);
    const std::uint32_t N = 9, h = 6;
    const double r = 2.0;
    const Strand s = Prism(N, h, r, 0.0, rng);
    TemporalStrandData data;
    data.strand = &s;
    BuildTemporalData(data, true);
    ASSERT_FALSE(data.bvh.nodes.empty());
    // From the axis, a ray at angle phi meets the face whose middle is at angle m at
    // r cos(pi / h) / cos(phi - m); a unit direction makes that the parameter.
    for (double phi : {0.1, 0.5, 1.0, 2.0, 3.0, 4.4, 5.9}) {
        SCOPED_TRACE(phi);
        const double sector = 2 * M_PI / h;
        const double m = (std::floor(phi / sector) + 0.5) * sector;
        const double expected = r * std::cos(M_PI / h) / std::cos(phi - m);
        const double o[3] = {0, 0, 3.7}, d[3] = {std::cos(phi), std::sin(phi), 0};
        double t = 10.0;
        IntersectStaticStrandMesh(t, o, d, data);
        EXPECT_NEAR(t, expected, 1e-12);
        // A bound already below the face stays; only a nearer hit lowers it.
        double shortT = 0.5 * expected;
        IntersectStaticStrandMesh(shortT, o, d, data);
        EXPECT_EQ(shortT, 0.5 * expected);
        // A hit exactly at the bound is no hit.
        double atT = t;
        IntersectStaticStrandMesh(atT, o, d, data);
        EXPECT_EQ(atT, t);
    }
    // From outside, along -x at height y towards the axis: the hexagon's edge from (r, 0) to
    // (r / 2, r sqrt(3) / 2), where x = r - y / sqrt(3).
    const double o[3] = {10, 0.3, 2.5}, d[3] = {-1, 0, 0};
    double t = 100.0;
    IntersectStaticStrandMesh(t, o, d, data);
    EXPECT_NEAR(t, 10.0 - (r - 0.3 / std::sqrt(3.0)), 1e-12);
    // Pointing away, or passing beyond the ends, nothing is hit.
    const double away[3] = {1, 0, 0};
    t = 100.0;
    IntersectStaticStrandMesh(t, o, away, data);
    EXPECT_EQ(t, 100.0);
    const double beyond[3] = {0, 0, 20.0}, down[3] = {0, 0.01, 1};
    t = 100.0;
    IntersectStaticStrandMesh(t, beyond, down, data);
    EXPECT_EQ(t, 100.0);
}

// The nearest hit over every triangle, by the triangle's plane and the sides of its three edges:
// another formula than the one under test.
double NearestByPlanes(const double* o, const double* d, const std::vector<const double*>& tris, double t) {
    auto sub = [](double* r, const double* a, const double* b) {
        for (int c = 0; c < 3; ++c) r[c] = a[c] - b[c];
    };
    auto cross = [](double* r, const double* a, const double* b) {
        r[0] = a[1] * b[2] - a[2] * b[1];
        r[1] = a[2] * b[0] - a[0] * b[2];
        r[2] = a[0] * b[1] - a[1] * b[0];
    };
    auto dot = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
    for (std::size_t k = 0; k + 2 < tris.size(); k += 3) {
        const double* V[3] = {tris[k], tris[k + 1], tris[k + 2]};
        double e1[3], e2[3], n[3], w[3];
        sub(e1, V[1], V[0]);
        sub(e2, V[2], V[0]);
        cross(n, e1, e2);
        sub(w, V[0], o);
        const double den = dot(n, d);
        if (den == 0.0) continue;
        const double tau = dot(n, w) / den;
        if (!(tau > 0.0 && tau < t)) continue;
        const double X[3] = {o[0] + tau * d[0], o[1] + tau * d[1], o[2] + tau * d[2]};
        bool inside = true;
        for (int e = 0; e < 3 && inside; ++e) {
            double edge[3], toX[3], c[3];
            sub(edge, V[(e + 1) % 3], V[e]);
            sub(toX, X, V[e]);
            cross(c, edge, toX);
            inside = dot(c, n) >= -1e-12 * dot(n, n);
        }
        if (inside) t = tau;
    }
    return t;
}

TEST(StaticStrandMesh, RandomRaysMatchEveryTriangleTestedAlone) {
    std::mt19937 rng(5);
    const std::uint32_t N = 14, h = 7;
    const Strand s = Prism(N, h, 1.0, 0.2, rng);
    TemporalStrandData data;
    data.strand = &s;
    BuildTemporalData(data, true);
    std::vector<const double*> tris;
    for (std::uint32_t i = 0; i + 1 < N; ++i)
        for (std::uint32_t v = 0; v < h; ++v) {
            const std::uint32_t w = (v + h - 1) % h;
            const double* a0 = s.worldHull(false) + 3 * (i * h + w);
            const double* a1 = s.worldHull(false) + 3 * (i * h + v);
            const double* b0 = s.worldHull(false) + 3 * ((i + 1) * h + w);
            const double* b1 = s.worldHull(false) + 3 * ((i + 1) * h + v);
            tris.insert(tris.end(), {a0, a1, b1, b1, b0, a0});
        }
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int hits = 0;
    for (int k = 0; k < 400; ++k) {
        // Half from inside the tube, half from outside.
        const double reach = k % 2 ? 0.3 : 3.0;
        const double o[3] = {reach * u(rng), reach * u(rng), 6.5 + 5.0 * u(rng)};
        const double d[3] = {u(rng), u(rng), 0.3 * u(rng)};
        double t = 5.0;
        IntersectStaticStrandMesh(t, o, d, data);
        const double expected = NearestByPlanes(o, d, tris, 5.0);
        EXPECT_NEAR(t, expected, 1e-9) << "ray " << k;
        hits += expected < 5.0;
    }
    EXPECT_GT(hits, 200);
}

TEST(StaticStrandMesh, DataWithoutItsOwnBoxesOrPrimitivesHitsNothing) {
    std::mt19937 rng(2);
    const double o[3] = {0, 0, 2.5}, d[3] = {1, 0, 0};
    // Built for moving casts, the hierarchy keeps no boxes of its own.
    const Strand s = Prism(6, 5, 1.0, 0.0, rng);
    TemporalStrandData moving;
    moving.strand = &s;
    BuildTemporalData(moving, false);
    double t = 10.0;
    IntersectStaticStrandMesh(t, o, d, moving);
    EXPECT_EQ(t, 10.0);
    // One sample: no primitives.
    const Strand one = Prism(1, 5, 1.0, 0.0, rng);
    TemporalStrandData single;
    single.strand = &one;
    BuildTemporalData(single, true);
    const double o1[3] = {0, 0, 0};
    IntersectStaticStrandMesh(t, o1, d, single);
    EXPECT_EQ(t, 10.0);
    // No strand at all.
    TemporalStrandData none;
    BuildTemporalData(none, true);
    IntersectStaticStrandMesh(t, o1, d, none);
    EXPECT_EQ(t, 10.0);
}

}  // namespace
