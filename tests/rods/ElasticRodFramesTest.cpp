// Frames, conventions and the conversions between rods and polylines.
#include <gtest/gtest.h>

#include <cmath>

#include "RodFixtures.h"

using namespace YElasticRods;
using rodtest::tangentOf;

namespace {

constexpr double kPi = 3.14159265358979323846;

void expectNear(const Yvec3<double>& a, const Yvec3<double>& b, double tol, const char* what) {
    EXPECT_NEAR(a.x, b.x, tol) << what;
    EXPECT_NEAR(a.y, b.y, tol) << what;
    EXPECT_NEAR(a.z, b.z, tol) << what;
}

}  // namespace

TEST(RodFrames, EulerAnglesOfTheAxes) {
    struct Case {
        Yvec3<double> t;
        int convention;
        double angleZ, angleY;
    } cases[] = {
        {{0, 1, 0}, 1, kPi / 2, 0},
        {{0, -1, 0}, 1, -kPi / 2, 0},
        {{0, 0, 1}, 0, 0, -kPi / 2},
        {{1, 0, 0}, 0, 0, 0},
    };
    for (const Case& c : cases) {
        const EulerAngles e = GetEulerAngles(c.t);
        EXPECT_EQ(c.convention, e.convention);
        EXPECT_NEAR(c.angleZ, e.angleZ, 1e-15);
        EXPECT_NEAR(c.angleY, e.angleY, 1e-15);
        EXPECT_EQ(0.0, e.roll);
    }
    // No direction at all: the rest direction, finite.
    const EulerAngles z = GetEulerAngles(Yvec3<double>(0, 0, 0));
    expectNear(Yvec3<double>(1, 0, 0), tangentOf(z), 0, "zero tangent");
}

TEST(RodFrames, AnglesGiveBackTheirTangentAndReference) {
    std::mt19937 rng(3);
    std::normal_distribution<double> n;
    for (int k = 0; k < 200; ++k) {
        Yvec3<double> t(n(rng), n(rng), n(rng)), ref(n(rng), n(rng), n(rng));
        t = t / t.length();
        const EulerAngles e = GetEulerAngles(t, &ref);
        Yvec3<double> tt, m1, m2;
        GetMaterialFrame(tt, m1, m2, e);
        expectNear(t, tt, 1e-14, "tangent");
        Yvec3<double> perp = ref - y_dot(ref, t) * t;
        perp = perp / perp.length();
        expectNear(perp, m1, 1e-12, "m1");
        expectNear(t, y_cross(m1, m2), 1e-14, "right-handed");
        // The convention is the one whose singular axis is farther away.
        EXPECT_EQ(std::fabs(t.y) > std::fabs(t.z) ? 1 : 0, e.convention);
    }
}

TEST(RodFrames, ConventionSwitchKeepsEveryFrame) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> a(-3.0, 3.0);
    RodStateVars s;
    for (int k = 0; k < 400; ++k)
        s.segments.push_back(EulerAngles{a(rng), a(rng), a(rng), k % 2});
    const RodStateVars before = s;
    UpdateEulerConventions(s);
    int switched = 0;
    for (std::size_t i = 0; i < s.segments.size(); ++i) {
        Yvec3<double> t0, a0, b0, t1, a1, b1;
        GetMaterialFrame(t0, a0, b0, before.segments[i]);
        GetMaterialFrame(t1, a1, b1, s.segments[i]);
        expectNear(t0, t1, 1e-12, "t");
        expectNear(a0, a1, 1e-12, "m1");
        expectNear(b0, b1, 1e-12, "m2");
        switched += s.segments[i].convention != before.segments[i].convention;
        // Afterwards each tangent is in the convention its dominant axis asks for.
        if (std::fabs(std::fabs(t1.y) - std::fabs(t1.z)) > 1e-9) {
            EXPECT_EQ(std::fabs(t1.y) > std::fabs(t1.z) ? 1 : 0, s.segments[i].convention);
        }
    }
    EXPECT_GT(switched, 50);
    // A tangent with |t.y| = |t.z| keeps its convention either way.
    for (int conv : {0, 1}) {
        RodStateVars tie;
        tie.segments.push_back(conv == 1 ? EulerAngles{0.2, kPi / 2, -kPi / 4, 1} : EulerAngles{0.2, kPi / 4, -kPi / 2, 0});
        const Yvec3<double> t = tangentOf(tie.segments[0]);
        ASSERT_NEAR(std::fabs(t.y), std::fabs(t.z), 1e-15);
        UpdateEulerConventions(tie);
        EXPECT_EQ(conv, tie.segments[0].convention);
    }
}

TEST(RodPolyline, StraightPolylinesGiveTheirDirection) {
    const Yvec3<double> dirs[] = {{1, 0, 0}, {0, 1, 0}, {0, -1, 0}, {0, 0, -1}, {0.6, -0.48, 0.64}};
    for (const Yvec3<double>& d : dirs) {
        const int P = 7, N = 5;
        std::vector<Yvec3<float>> pts;
        for (int i = 0; i < P; ++i)
            pts.emplace_back(float(0.5 + 2.0 * i * d.x), float(-1 + 2.0 * i * d.y), float(3 + 2.0 * i * d.z));
        RodStateVars s;
        const double L = InitRodFromPoints(s, N, pts.data(), P);
        ASSERT_EQ(std::size_t(N), s.segments.size());
        EXPECT_NEAR(12.0 - 0.0002, L, 1e-5);
        for (const EulerAngles& e : s.segments) {
            EXPECT_EQ(0, e.convention);
            expectNear(d, tangentOf(e), 1e-6, "direction");
        }
        if (d.x == 1) {
            for (const EulerAngles& e : s.segments) {
                EXPECT_EQ(0.0, e.angleZ);
                EXPECT_EQ(0.0, e.angleY);
            }
        }
        // Sampled back with its length, the rod lies evenly along the line.
        std::vector<Yvec3<float>> out(9, pts[0]);
        SampleRod(out.data(), 9, s, L);
        for (int k = 0; k < 9; ++k) {
            const double a = k * L / 8;
            EXPECT_NEAR(pts[0].x + a * d.x, out[std::size_t(k)].x, 2e-5);
            EXPECT_NEAR(pts[0].y + a * d.y, out[std::size_t(k)].y, 2e-5);
            EXPECT_NEAR(pts[0].z + a * d.z, out[std::size_t(k)].z, 2e-5);
        }
    }
}

TEST(RodPolyline, RepeatedPointsGiveFiniteDirections) {
    // Zero-length pieces (a point given twice, a polyline of one repeated point).
    const std::vector<Yvec3<float>> dup = {{0, 0, 0}, {0, 0, 0}, {1, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    const std::vector<Yvec3<float>> same(4, Yvec3<float>(2, 2, 2));
    for (const auto* pts : {&dup, &same}) {
        RodStateVars s;
        const double L = InitRodFromPoints(s, 6, pts->data(), int(pts->size()));
        EXPECT_TRUE(std::isfinite(L));
        for (const EulerAngles& e : s.segments) {
            EXPECT_TRUE(std::isfinite(e.angleZ) && std::isfinite(e.angleY) && std::isfinite(e.roll));
            EXPECT_NEAR(1.0, tangentOf(e).length(), 1e-12);
        }
    }
    RodStateVars s;
    EXPECT_EQ(0.0, InitRodFromPoints(s, 0, dup.data(), 5));
    EXPECT_EQ(0.0, InitRodFromPoints(s, 3, dup.data(), 1));
}

TEST(RodSampling, SamplesAlongTheSegments) {
    RodStateVars s;
    s.segments = {EulerAngles{0, 0, 0, 0}, EulerAngles{0, kPi / 2, 0, 1}, EulerAngles{0, 0, 0, 0}};
    const double L = 2.5;  // h = 1: a half segment along x, one along y, one along x
    // S = 2 writes only the tip.
    std::vector<Yvec3<float>> two = {{1, 1, 1}, {9, 9, 9}};
    SampleRod(two.data(), 2, s, L);
    EXPECT_EQ(1.0f, two[0].x);
    EXPECT_NEAR(1 + 0.5 + 1, two[1].x, 1e-6);
    EXPECT_NEAR(1 + 1, two[1].y, 1e-6);
    // S ≥ 4N: sample 1 lies inside the root half segment; samples on a segment's end belong to
    // the next one, at the same place.
    std::vector<Yvec3<float>> out(11, Yvec3<float>(0, 0, 0));
    SampleRod(out.data(), 11, s, L);  // spacing 0.25
    EXPECT_NEAR(0.25, out[1].x, 1e-7);
    EXPECT_NEAR(0.5, out[2].x, 1e-7);
    EXPECT_NEAR(0.0, out[2].y, 1e-7);
    EXPECT_NEAR(0.5, out[3].x, 1e-7);
    EXPECT_NEAR(0.25, out[3].y, 1e-7);
    EXPECT_NEAR(1.0, out[6].y, 1e-7);
    EXPECT_NEAR(1.5, out[10].x, 1e-6);
    EXPECT_NEAR(1.0, out[10].y, 1e-6);
    // The planar form keeps the root's z.
    std::vector<Yvec3<float>> flat(5, Yvec3<float>(0, 0, 4));
    SampleRod2D(flat.data(), 5, {0.0, kPi / 2, 0.0}, L);
    for (const auto& q : flat)
        EXPECT_EQ(4.0f, q.z);
    EXPECT_NEAR(1.5, flat[4].x, 1e-6);
    EXPECT_NEAR(1.0, flat[4].y, 1e-6);
}
