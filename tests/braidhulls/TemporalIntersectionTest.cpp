// Moving rays against moving strand meshes, against a brute-force root search over every triangle,
// the scale updates, world strands in the hull generator, and rays against the mesh standing still.
#include <gtest/gtest.h>
#include <omp.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/HullGenerator.h"
#include "core/Strand.h"
#include "core/TemporalIntersection.h"

namespace {

using namespace orvo::trelix;

// A world strand along z through (x, y), rings of radius r with a wobble, h vertices.
Strand WorldStrand(double x, double y, double r, std::uint32_t N, std::uint32_t h, double wobble, std::mt19937& rng) {
    std::uniform_real_distribution<double> u(-wobble, wobble);
    Strand s;
    s.setNumSamples(N);
    s.setHullTypes(2);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double P[3] = {x + u(rng), y + u(rng), 0.5 * i};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = P[c];
            s.tangents()[3 * i + c] = c == 2;
            s.normals()[3 * i + c] = c == 0 ? r : 0;
            s.binormals()[3 * i + c] = c == 1 ? r : 0;
        }
        for (std::uint32_t v = 0; v < h; ++v) {
            const double a = 2 * M_PI * v / h, rr = r * (1.0 + u(rng));
            s.worldHull(false)[3 * (i * h + v)] = P[0] + rr * std::cos(a);
            s.worldHull(false)[3 * (i * h + v) + 1] = P[1] + rr * std::sin(a);
            s.worldHull(false)[3 * (i * h + v) + 2] = P[2] + u(rng);
            for (int c = 0; c < 3; ++c) s.worldHull(true)[3 * (i * h + v) + c] = s.worldHull(false)[3 * (i * h + v) + c];
        }
    }
    return s;
}

// The first time in (0, 1) at which the moving point lies in the moving triangle, found by scanning
// the triple product for sign changes and bisecting: written from the definition alone.
double BruteForceTriangle(const double* o, const double* d, const double* c[3], const double* q[3]) {
    auto at = [&](double tau, double X[3], double V[3][3]) {
        for (int a = 0; a < 3; ++a) {
            X[a] = o[a] + tau * d[a];
            for (int k = 0; k < 3; ++k) V[k][a] = c[k][a] + tau * (q[k][a] - c[k][a]);
        }
    };
    auto f = [&](double tau) {
        double X[3], V[3][3];
        at(tau, X, V);
        const double p[3] = {X[0] - V[0][0], X[1] - V[0][1], X[2] - V[0][2]};
        const double e1[3] = {V[1][0] - V[0][0], V[1][1] - V[0][1], V[1][2] - V[0][2]};
        const double e2[3] = {V[2][0] - V[0][0], V[2][1] - V[0][1], V[2][2] - V[0][2]};
        return p[0] * (e1[1] * e2[2] - e1[2] * e2[1]) + p[1] * (e1[2] * e2[0] - e1[0] * e2[2]) +
               p[2] * (e1[0] * e2[1] - e1[1] * e2[0]);
    };
    auto inside = [&](double tau) {
        double X[3], V[3][3];
        at(tau, X, V);
        double e1[3], e2[3], p[3];
        for (int a = 0; a < 3; ++a) {
            e1[a] = V[1][a] - V[0][a];
            e2[a] = V[2][a] - V[0][a];
            p[a] = X[a] - V[0][a];
        }
        auto dt = [](const double* a, const double* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; };
        const double d11 = dt(e1, e1), d12 = dt(e1, e2), d22 = dt(e2, e2), dp1 = dt(p, e1), dp2 = dt(p, e2);
        const double den = d11 * d22 - d12 * d12;
        const double u = (d22 * dp1 - d12 * dp2) / den, v = (d11 * dp2 - d12 * dp1) / den;
        return u >= -1e-9 && v >= -1e-9 && 1 - u - v >= -1e-9;
    };
    const int steps = 4000;
    double prev = f(1e-9);
    for (int k = 1; k <= steps; ++k) {
        const double tau = static_cast<double>(k) / steps, cur = f(tau);
        if ((prev < 0) != (cur < 0)) {
            double lo = static_cast<double>(k - 1) / steps, hi = tau, flo = prev;
            for (int it = 0; it < 80; ++it) {
                const double mid = 0.5 * (lo + hi), fm = f(mid);
                if ((fm < 0) == (flo < 0)) {
                    lo = mid;
                    flo = fm;
                } else {
                    hi = mid;
                }
            }
            const double root = 0.5 * (lo + hi);
            if (root > 1e-9 && root < 1.0 && inside(root)) return root;
        }
        prev = cur;
    }
    return 1.0;
}

TEST(TemporalIntersection, MovingRayHitsEqualBruteForceOverEveryTriangle) {
    std::mt19937 rng(3);
    const std::uint32_t N = 12, h = 6;
    const Strand s = WorldStrand(0, 0, 1.0, N, h, 0.15, rng);
    TemporalStrandData data;
    data.strand = &s;
    BuildTemporalData(data, false);
    ASSERT_FALSE(data.bvh.nodes.empty());
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    int hits = 0;
    for (int k = 0; k < 300; ++k) {
        const double o[3] = {2.5 + u(rng), 2.0 * u(rng), 2.5 + 1.5 * u(rng)};
        const double d[3] = {-3.0 + u(rng), u(rng), u(rng)};
        double t = 1.0;
        IntersectStrandMesh(t, o, d, data);
        double expected = 1.0;
        for (std::uint32_t i = 0; i + 1 < N; ++i)
            for (std::uint32_t v = 0; v < h; ++v) {
                const std::uint32_t w = (v + h - 1) % h;
                const double* c0 = s.positions() + 3 * i;
                const double* c1 = s.positions() + 3 * (i + 1);
                const double* a0 = s.worldHull(false) + 3 * (i * h + w);
                const double* a1 = s.worldHull(false) + 3 * (i * h + v);
                const double* b0 = s.worldHull(false) + 3 * ((i + 1) * h + w);
                const double* b1 = s.worldHull(false) + 3 * ((i + 1) * h + v);
                const double* cA[3] = {c0, c0, c1};
                const double* qA[3] = {a0, a1, b1};
                const double* cB[3] = {c1, c1, c0};
                const double* qB[3] = {b1, b0, a0};
                expected = std::min(expected, BruteForceTriangle(o, d, cA, qA));
                expected = std::min(expected, BruteForceTriangle(o, d, cB, qB));
            }
        EXPECT_NEAR(t, expected, 1e-7) << "ray " << k;
        hits += expected < 1.0;
    }
    EXPECT_GT(hits, 50);
}

TEST(TemporalIntersection, ScalesFreezeWhenTimesSettle) {
    std::mt19937 rng(1);
    const Strand s = WorldStrand(0, 0, 1.0, 5, 4, 0.0, rng);
    TemporalStrandData data;
    data.strand = &s;
    BuildTemporalData(data, false);
    // No hit: every time is 1, and the first update finds the previous time (1 - 0.5) / 0.5 = 1.
    std::vector<float> times(4 * 5, 1.0f);
    UpdateTemporalScalingFromIsectTimes(data, times.data(), 0, 6);
    for (std::size_t j = 0; j < 20; ++j) EXPECT_EQ(data.hull[3 * 20 + j], 1.0);
    EXPECT_EQ(data.frozen.size(), 1u);
    EXPECT_EQ(data.frozen[0], ~std::uint64_t(0));
    // A moving time: half way at iteration 0 (weight 0.5), then frozen once it stops changing.
    TemporalStrandData d2;
    d2.strand = &s;
    BuildTemporalData(d2, false);
    times.assign(20, 1.0f);
    times[1] = 0.6f;
    UpdateTemporalScalingFromIsectTimes(d2, times.data(), 0, 6);
    EXPECT_NEAR(d2.hull[60 + 1], 0.6 * 0.5 + 0.5, 1e-7);
    EXPECT_FALSE((d2.frozen[0] >> 1) & 1u);
    UpdateTemporalScalingFromIsectTimes(d2, times.data(), 1, 6);  // previous time (0.8 - 0.5) / 0.5 = 0.6
    EXPECT_TRUE((d2.frozen[0] >> 1) & 1u);
    EXPECT_FLOAT_EQ(static_cast<float>(d2.hull[60 + 1]), 0.6f);
    // A strand with one sample has no primitives and takes part in no hit.
    const Strand one = WorldStrand(0, 0, 1.0, 1, 4, 0.0, rng);
    TemporalStrandData d3;
    d3.strand = &one;
    BuildTemporalData(d3, false);
    double t = 1.0;
    const double o[3] = {3, 0, 0}, d[3] = {-6, 0, 0};
    IntersectStrandMesh(t, o, d, d3);
    EXPECT_EQ(t, 1.0);
}

TEST(HullGenerator, WorldStrandsStopWhereInflatingHullsMeet) {
    std::mt19937 rng(2);
    const std::uint32_t N = 20, h = 8;
    for (std::uint64_t iterations : {0u, 6u}) {
        SCOPED_TRACE(iterations);
        Strand a = WorldStrand(0, 0, 2.0, N, h, 0.0, rng), b = WorldStrand(3.0, 0, 2.0, N, h, 0.0, rng);
        HullGenerator gen;
        gen.setNumIntersectorIterations(iterations);
        Strand* list[2] = {&a, &b};
        gen.computeHulls(list, 2, list, 2, false, nullptr, nullptr);
        for (std::uint32_t i = 2; i + 2 < N; ++i)
            for (std::uint32_t v = 0; v < h; ++v) {
                // Equal hulls meet on the bisector plane x = 1.5; nothing crosses it.
                EXPECT_LE(a.worldHull(false)[3 * (i * h + v)], 1.5 + 1e-6) << i << " " << v;
                EXPECT_GE(b.worldHull(false)[3 * (i * h + v)], 1.5 - 1e-6) << i << " " << v;
            }
        // The facing vertex reaches the plane when cast without earlier shrinking.
        if (iterations == 0) {
            EXPECT_NEAR(a.worldHull(false)[3 * (10 * h + 0)], 1.5, 1e-6);
        }
    }
    // Excluded from each other, the two keep their rings.
    Strand a = WorldStrand(0, 0, 2.0, N, h, 0.0, rng), b = WorldStrand(3.0, 0, 2.0, N, h, 0.0, rng);
    const std::vector<double> before = a.hullData;
    HullGenerator gen;
    Strand* list[2] = {&a, &b};
    const std::uint64_t excludeB[1] = {1}, excludeA[1] = {0};
    const std::uint64_t* lists[2] = {excludeB, excludeA};
    const std::uint64_t counts[2] = {1, 1};
    gen.computeHulls(list, 2, list, 2, false, lists, counts);
    for (std::size_t k = 0; k < before.size(); ++k) ASSERT_NEAR(a.hullData[k], before[k], 1e-12);
}

TEST(HullGenerator, WorldStrandsGiveTheSameHullsOnAnyThreadsAndInAnyOrder) {
    // Short world strands (as the scalp's patches and colliders) are hulled several at once, a
    // long one shares its rays among threads; each reads only the others' moving meshes, which
    // change between iterations, so neither the thread count nor the order of the list matters.
    // A grid of crowded wobbly strands, one long strand across it, and a few exclusions.
    auto build = [](int threads, bool reversed) {
        std::mt19937 rng(7);
        std::vector<Strand> strands;
        for (int k = 0; k < 24; ++k) strands.push_back(WorldStrand(k % 6, k / 6, 0.7, 20, 8, 0.1, rng));
        strands.push_back(WorldStrand(2.5, 1.5, 0.8, 300, 8, 0.2, rng));
        const std::size_t n = strands.size();
        // Strand k leaves out strand k + 1 (in the order given).
        std::vector<std::uint64_t> excluded(n), counts(n);
        std::vector<const std::uint64_t*> lists(n);
        std::vector<Strand*> list(n);
        for (std::size_t k = 0; k < n; ++k) {
            const std::size_t at = reversed ? n - 1 - k : k;
            list[at] = &strands[k];
            const std::size_t next = (k + 1) % n;
            excluded[at] = reversed ? n - 1 - next : next;
            counts[at] = k % 3 == 0 ? 1 : 0;
            lists[at] = &excluded[at];
        }
        const int saved = omp_get_max_threads();
        omp_set_num_threads(threads);
        HullGenerator gen;
        gen.setNumIntersectorIterations(6);
        gen.computeHulls(list.data(), n, list.data(), n, true, lists.data(), counts.data());
        omp_set_num_threads(saved);
        std::vector<double> all;
        for (const Strand& s : strands) all.insert(all.end(), s.hullData.begin(), s.hullData.end());
        return all;
    };
    const std::vector<double> one = build(1, false);
    // The strands did meet: some ring vertex moved in.
    EXPECT_NE(one, [] {
        std::mt19937 r(7);
        std::vector<double> all;
        for (int k = 0; k < 24; ++k) {
            const Strand s = WorldStrand(k % 6, k / 6, 0.7, 20, 8, 0.1, r);
            all.insert(all.end(), s.hullData.begin(), s.hullData.end());
        }
        const Strand s = WorldStrand(2.5, 1.5, 0.8, 300, 8, 0.2, r);
        all.insert(all.end(), s.hullData.begin(), s.hullData.end());
        return all;
    }());
    EXPECT_EQ(one, build(16, false));
    EXPECT_EQ(one, build(16, true));
    EXPECT_EQ(one, build(3, true));
}

// The mesh standing still: a regular prism's exact distances, random rays against every triangle
// tested by its plane and edge sides, and the cases that must not hit.
TEST(StaticStrandMesh, RaysFromTheAxisStopOnThePrismFaces) {
    std::mt19937 rng(1);
    const std::uint32_t N = 17, h = 6;  // z from 0 to 8
    const double r = 2.0;
    const Strand s = WorldStrand(0, 0, r, N, h, 0.0, rng);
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
    const std::uint32_t N = 27, h = 7;  // z from 0 to 13
    const Strand s = WorldStrand(0, 0, 1.0, N, h, 0.2, rng);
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
    const Strand s = WorldStrand(0, 0, 1.0, 11, 5, 0.0, rng);
    TemporalStrandData moving;
    moving.strand = &s;
    BuildTemporalData(moving, false);
    double t = 10.0;
    IntersectStaticStrandMesh(t, o, d, moving);
    EXPECT_EQ(t, 10.0);
    // One sample: no primitives.
    const Strand one = WorldStrand(0, 0, 1.0, 1, 5, 0.0, rng);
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
