// One hanging hair from the centimetre-gram parameters: its SI properties and root frame, the
// leaning first guess, and the coarse-to-fine solve against a direct solve of the full chain.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "RodFixtures.h"
#include "YElasticRodEquilibrium.h"

namespace {

using namespace YElasticRods;

void frameOf(const EulerAngles& a, Yvec3<double>& t, Yvec3<double>& m1, Yvec3<double>& m2) {
    GetMaterialFrame(t, m1, m2, a);
}

double distance(const Yvec3<double>& a, const Yvec3<double>& b) { return (a - b).length(); }

TEST(ElasticRodSetup, ParametersBecomeSIPropertiesWithTheRootFrame) {
    RodParameters params;
    RodProperties p;
    initRodProperties(p, params);
    EXPECT_DOUBLE_EQ(p.mass, 6.5e-5 * 20.0 * 0.001);
    EXPECT_DOUBLE_EQ(p.length, 0.2);
    EXPECT_DOUBLE_EQ(p.bendStiffness11, 8e-9);
    EXPECT_EQ(p.bendStiffness12, 0.0);
    EXPECT_DOUBLE_EQ(p.bendStiffness22, 8e-9);
    EXPECT_DOUBLE_EQ(p.twistStiffness, 4e-9);
    EXPECT_EQ(p.naturalCurvature1, 0.0);
    Yvec3<double> t, m1, m2;
    frameOf(p.rootFrame, t, m1, m2);
    EXPECT_LT(distance(t, {0, -1, 0}), 1e-12);
    EXPECT_LT(distance(m1, {0, 0, -1}), 1e-12) << "the curvature direction fixes the roll";
    // A tilted curvature direction is made perpendicular to the tangent first; the tangent is normalised.
    params.rootTangent = {0.0, 0.0, 3.0};
    params.rootCurvatureDirection = {1.0, 0.0, 1.0};
    params.naturalCurvature = 0.25;
    initRodProperties(p, params);
    EXPECT_DOUBLE_EQ(p.naturalCurvature1, 25.0);
    frameOf(p.rootFrame, t, m1, m2);
    EXPECT_LT(distance(t, {0, 0, 1}), 1e-12);
    EXPECT_LT(distance(m1, {1, 0, 0}), 1e-12);
    // A direction along the tangent leaves no reference: the frame is still finite.
    params.rootCurvatureDirection = {0.0, 0.0, -2.0};
    initRodProperties(p, params);
    frameOf(p.rootFrame, t, m1, m2);
    EXPECT_LT(distance(t, {0, 0, 1}), 1e-12);
    EXPECT_TRUE(std::isfinite(m1.x) && std::isfinite(m1.y) && std::isfinite(m1.z));
}

TEST(ElasticRodSetup, TheFirstGuessLeansEverySegmentAnEighthOfPiOffTheRoot) {
    for (const double curvature : {0.0, 0.3}) {
        SCOPED_TRACE(curvature);
        RodParameters params;
        params.naturalCurvature = curvature;
        RodProperties p;
        initRodProperties(p, params);
        RodStateVars state;
        ComputeRodInitialState(state, p, 32);
        ASSERT_EQ(state.segments.size(), 32u);
        Yvec3<double> d1, d2, d3;
        frameOf(p.rootFrame, d1, d2, d3);
        Yvec3<double> t0, m10, m20;
        frameOf(state.segments[0], t0, m10, m20);
        EXPECT_LT(distance(t0, d1), 1e-12);
        const double a = p.length * p.naturalCurvature1 / 32.0;
        for (int i = 1; i < 32; ++i) {
            Yvec3<double> t, m1, m2;
            frameOf(state.segments[std::size_t(i)], t, m1, m2);
            EXPECT_NEAR(y_dot(t, d1), std::cos(M_PI / 8), 1e-12) << i;
            // The lean is toward d1 x v, v turning by a per segment.
            const Yvec3<double> v = std::cos(i * a) * d2 + std::sin(i * a) * d3;
            EXPECT_NEAR(y_dot(t, y_cross(d1, v)), std::sin(M_PI / 8), 1e-12) << i;
            EXPECT_LT(distance(m1, v), 1e-9) << i;
        }
    }
}

// A rod clamped pointing down hangs straight: every segment vertical, the tip at -L, at the default
// 32 segments (one solve), 100 (solved at 50, then refined) and the smallest count of 8.
TEST(ElasticRodSetup, ARodClampedDownwardHangsStraight) {
    for (const int n : {8, 32, 100}) {
        SCOPED_TRACE(n);
        RodParameters params;
        params.numSegments = n;
        RodProperties p;
        initRodProperties(p, params);
        RodStateVars state;
        ComputeRodInitialState(state, p, params.segmentCount());
        ASSERT_TRUE(FindRodEquilibrium(state, p));
        ASSERT_EQ(state.segments.size(), std::size_t(n));
        std::vector<Yvec3<float>> points(std::size_t(n) + 1, Yvec3<float>(0, 0, 0));
        SampleRod(points.data(), n + 1, state, params.length);
        EXPECT_NEAR(points.back().y, -20.0f, 1e-3f);
        for (std::size_t k = 1; k < points.size(); ++k) {
            const Yvec3<float> d = points[k] - points[k - 1];
            EXPECT_NEAR(std::acos(std::min(1.0f, std::fabs(d.y) / d.length())), 0.0f, 2e-3f) << k;
        }
    }
}

// A rod clamped sideways sags to the same rest shape whether solved coarse to fine or on the full
// chain at once with many more iterations.
TEST(ElasticRodSetup, CoarseToFineReachesTheFullChainsEquilibrium) {
    RodParameters params;
    params.rootTangent = {1.0, 0.0, 0.0};
    params.rootCurvatureDirection = {0.0, 1.0, 0.0};
    params.naturalCurvature = 0.05;
    params.numSegments = 100;
    RodProperties p;
    initRodProperties(p, params);
    RodStateVars driven;
    ComputeRodInitialState(driven, p, 100);
    RodStateVars direct = driven;
    ASSERT_TRUE(FindRodEquilibrium(driven, p));
    ASSERT_TRUE(FindEquilibrium(direct, p, 6000));
    const double eDriven = EvaluateEnergy(driven, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    const double eDirect = EvaluateEnergy(direct, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
    EXPECT_NEAR(eDriven, eDirect, 1e-6 * std::fabs(eDirect));
    std::vector<Yvec3<float>> a(101, Yvec3<float>(0, 0, 0)), b(101, Yvec3<float>(0, 0, 0));
    SampleRod(a.data(), 101, driven, 20.0);
    SampleRod(b.data(), 101, direct, 20.0);
    for (std::size_t k = 0; k < a.size(); ++k) EXPECT_LT((a[k] - b[k]).length(), 1e-2f) << k;
    EXPECT_LT(a.back().y, -1.0f) << "the rod sags";
}

}  // namespace
