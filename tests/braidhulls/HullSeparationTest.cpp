// The section test of local hulls against the closed-form regular polygon, and the separation of
// overlapping hulls on parallel straight strands against plane geometry.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "core/HullSeparation.h"
#include "core/Strand.h"

namespace {

using namespace orvo::trelix;

constexpr double kPi = 3.14159265358979323846;

// A straight strand along z through (x, y): N samples 0.25 apart, radii a (along x) and b (along y),
// and at sample i a regular h-gon of circumradius radius(i) in ring coordinates.
template <class Radius>
Strand StraightStrand(double x, double y, double a, double b, std::uint32_t N, std::uint32_t h,
                      Radius radius) {
    Strand s;
    s.setNumSamples(N);
    s.setHullTypes(1);
    s.setNumHullVertices(h);
    std::fill(s.hullData.begin(), s.hullData.end(), 0.0);
    for (std::uint32_t i = 0; i < N; ++i) {
        const double p[3] = {x, y, 0.25 * i};
        for (int c = 0; c < 3; ++c) {
            s.positions()[3 * i + c] = p[c];
            s.tangents()[3 * i + c] = c == 2 ? 1.0 : 0.0;
            s.normals()[3 * i + c] = c == 0 ? a : 0.0;
            s.binormals()[3 * i + c] = c == 1 ? b : 0.0;
        }
        s.params()[i] = p[2];
        for (std::uint32_t v = 0; v < h; ++v) {
            const double angle = 2 * kPi * v / h;
            s.localHull(false)[2 * (i * h + v)] = radius(i) * std::cos(angle);
            s.localHull(false)[2 * (i * h + v) + 1] = radius(i) * std::sin(angle);
        }
    }
    return s;
}

// Distance from the centre to the boundary of a regular h-gon of circumradius R at angle phi.
double PolygonRadius(double R, std::uint32_t h, double phi) {
    const double sector = 2 * kPi / h;
    double local = std::fmod(phi, sector);
    if (local < 0) local += sector;
    return R * std::cos(kPi / h) / std::cos(local - 0.5 * sector);
}

TEST(HullSeparation, SectionTestEqualsTheRegularPolygonBetweenTheSamplePlanes) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(0, 1);
    const std::uint32_t h = 16;
    const Strand s = StraightStrand(0.5, -1.0, 0.8, 0.5, 6, h, [](std::uint32_t i) { return 0.6 + 0.1 * i; });
    int inside = 0, outside = 0;
    for (int k = 0; k < 20000; ++k) {
        const std::uint32_t j = 1 + k % 3;
        const double z = 0.25 * (j - 0.5 + 2 * u(rng));  // on both sides of the section too
        const double phi = 2 * kPi * u(rng), rho = 1.3 * u(rng);
        const double p[3] = {0.5 + 0.8 * rho * std::cos(phi), -1.0 + 0.5 * rho * std::sin(phi), z};
        const double f = (z - 0.25 * j) / 0.25;
        const double limit = PolygonRadius(0.6 + 0.1 * (j + f), h, phi);
        if (std::fabs(rho - limit) < 1e-9) continue;
        const bool expected = f >= 0 && f < 1 && rho < limit;
        EXPECT_EQ(PointInsideLocalHullSection(s, j, 2.0, p), expected)
            << j << ' ' << z << ' ' << phi << ' ' << rho;
        (expected ? inside : outside)++;
        // A reach below the point's radius rules it out without the polygon.
        if (expected) {
            EXPECT_FALSE(PointInsideLocalHullSection(s, j, 0.9 * rho, p));
        }
    }
    EXPECT_GT(inside, 2000);
    EXPECT_GT(outside, 2000);
    const double centre[3] = {0.5, -1.0, 0.25 * 5};
    EXPECT_FALSE(PointInsideLocalHullSection(s, 5, 2.0, centre));  // no section after the last sample
}

// Two parallel strands of radius 1, centres 1.5 apart, with rings of circumradius 1: the first
// strand's vertices inside the second hull go to its boundary along their own rays; the second
// strand, handled next, stops at the first strand's new boundary. Read in plane geometry.
TEST(HullSeparation, OverlappingParallelHullsMeetAtTheBoundary) {
    const std::uint32_t N = 12, h = 16;
    const auto unit = [](std::uint32_t) { return 1.0; };
    std::vector<Strand> strands = {StraightStrand(0.0, 0.0, 1.0, 1.0, N, h, unit),
                                   StraightStrand(1.5, 0.0, 1.0, 1.0, N, h, unit)};
    const std::vector<double> original = strands[0].hullData;
    std::vector<std::int32_t> flags0(N, -1), flags1(N, -1);
    for (std::uint32_t i = N / 2; i < N; ++i) flags1[i] = 0;  // the second strand's far half stays
    const std::int32_t* movable[2] = {flags0.data(), flags1.data()};
    Strand* pointers[2] = {&strands[0], &strands[1]};
    EXPECT_GT(SeparateLocalHulls(pointers, 2, movable, pointers, 2), 0u);

    // 2-D ring of strand k at sample i in world xy.
    auto ring = [&](int k, std::uint32_t i) {
        std::vector<double> r(2 * h);
        for (std::uint32_t v = 0; v < h; ++v) {
            r[2 * v] = strands[k].positions()[3 * i] + strands[k].localHull(false)[2 * (i * h + v)];
            r[2 * v + 1] = strands[k].localHull(false)[2 * (i * h + v) + 1];
        }
        return r;
    };
    auto insideDepth = [&](const std::vector<double>& poly, double x, double y) {
        bool in = false;
        double edge = 1e300;
        for (std::uint32_t a = 0, b = h - 1; a < h; b = a++) {
            const double xa = poly[2 * a], ya = poly[2 * a + 1], xb = poly[2 * b], yb = poly[2 * b + 1];
            if ((ya > y) != (yb > y) && x < (xb - xa) * (y - ya) / (yb - ya) + xa) in = !in;
            const double ex = xb - xa, ey = yb - ya;
            const double t = std::clamp(((x - xa) * ex + (y - ya) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            edge = std::min(edge, std::hypot(x - xa - t * ex, y - ya - t * ey));
        }
        return in ? edge : -edge;
    };
    int pulled = 0;
    for (std::uint32_t i = 0; i + 1 < N; ++i) {
        const auto r0 = ring(0, i), r1 = ring(1, i);
        const auto first = StraightStrand(1.5, 0.0, 1.0, 1.0, N, h, unit);
        std::vector<double> full1(2 * h);
        for (std::uint32_t v = 0; v < h; ++v) {
            full1[2 * v] = 1.5 + first.localHull(false)[2 * (i * h + v)];
            full1[2 * v + 1] = first.localHull(false)[2 * (i * h + v) + 1];
        }
        for (std::uint32_t v = 0; v < h; ++v) {
            // Strand 0 against strand 1's hull as it was: a vertex is kept or sits on its boundary.
            const double* was = &original[strands[0].localHullOffset(false) + 2 * (i * h + v)];
            const double x = r0[2 * v], y = r0[2 * v + 1];
            if (x != was[0] || y != was[1]) {
                ++pulled;
                EXPECT_NEAR(insideDepth(full1, x, y), 0.0, 1e-6) << i << ' ' << v;
                EXPECT_LT(std::hypot(x, y), 1.0);
                EXPECT_NEAR(std::atan2(y, x), std::atan2(was[1], was[0]), 1e-12);  // along its own ray
            } else {
                EXPECT_LE(insideDepth(full1, x, y), 1e-12) << i << ' ' << v;
            }
            // Neither lies inside the other's final hull.
            EXPECT_LE(insideDepth(r1, x, y), 1e-6) << i << ' ' << v;
            if (flags1[i]) {
                EXPECT_LE(insideDepth(r0, r1[2 * v], r1[2 * v + 1]), 1e-6) << i << ' ' << v;
            }
        }
        if (!flags1[i]) {
            for (std::uint32_t v = 0; v < h; ++v) {
                EXPECT_EQ(r1[2 * v], full1[2 * v]);
                EXPECT_EQ(r1[2 * v + 1], full1[2 * v + 1]);
            }
        }
    }
    EXPECT_GT(pulled, 0);
    // Separated hulls pass through again bit for bit.
    const std::vector<double> a = strands[0].hullData, b = strands[1].hullData;
    EXPECT_EQ(SeparateLocalHulls(pointers, 2, movable, pointers, 2), 0u);
    EXPECT_EQ(std::memcmp(a.data(), strands[0].hullData.data(), a.size() * sizeof(double)), 0);
    EXPECT_EQ(std::memcmp(b.data(), strands[1].hullData.data(), b.size() * sizeof(double)), 0);
}

TEST(HullSeparation, HullsApartAndEmptyListsAreLeftAlone) {
    const std::uint32_t N = 8, h = 8;
    const auto unit = [](std::uint32_t) { return 1.0; };
    std::vector<Strand> strands = {StraightStrand(0.0, 0.0, 1.0, 1.0, N, h, unit),
                                   StraightStrand(2.5, 0.0, 1.0, 1.0, N, h, unit)};
    Strand* pointers[2] = {&strands[0], &strands[1]};
    const std::vector<double> a = strands[0].hullData, b = strands[1].hullData;
    EXPECT_EQ(SeparateLocalHulls(pointers, 2, nullptr, pointers, 2), 0u);
    EXPECT_EQ(strands[0].hullData, a);
    EXPECT_EQ(strands[1].hullData, b);
    EXPECT_EQ(SeparateLocalHulls(nullptr, 0, nullptr, nullptr, 0), 0u);
    EXPECT_EQ(SeparateLocalHulls(pointers, 2, nullptr, nullptr, 0), 0u);
    Strand* withNull[2] = {nullptr, &strands[1]};
    EXPECT_EQ(SeparateLocalHulls(withNull, 2, nullptr, pointers, 2), 0u);
}

}  // namespace
