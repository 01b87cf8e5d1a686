// Fitting natural curvature, twist and stiffness to given shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

#include "RodFixtures.h"
#include "YMavoMsg.h"
#include "detail/YRodBlockSolve.h"

using namespace YElasticRods;
using rodtest::generalMaterial;
using rodtest::DebugCapture;
using rodtest::randomShape;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A planar arc: every vertex turns the tangent by theta about +z.
RodStateVars arc(int N, double theta) {
    RodStateVars s;
    for (int i = 0; i < N; ++i)
        s.segments.push_back(EulerAngles{0.0, i * theta, 0.0, 0});
    return s;
}

// |H⁻¹ g|² of a shape under a material.
double newtonStep2(const RodStateVars& s, const RodProperties& p) {
    std::vector<double> g, H;
    EvaluateEnergy(s, p, &g, &H, nullptr, nullptr, nullptr, nullptr);
    if (!detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(g.data()), reinterpret_cast<Yvec3<double>*>(H.data()),
                                      int(s.segments.size()) - 1))
        return std::nan("");
    double s2 = 0.0;
    for (double v : g)
        s2 += v * v;
    return s2;
}

}  // namespace

TEST(RodFit, CurvatureOfACircularArc) {
    const int N = 10;
    const double theta = 0.1;
    // Isotropic bending: the rolls have no softer axis to turn to.
    RodProperties p = generalMaterial(0.5);
    p.mass = 0.0;
    p.bendStiffness11 = p.bendStiffness22 = 1e-3;
    p.bendStiffness12 = 0.0;
    p.naturalCurvature1 = p.naturalCurvature2 = p.naturalTwist = 0.0;
    const RodStateVars s = arc(N, theta);
    p.rootFrame = s.segments[0];
    DebugCapture capture;
    ASSERT_TRUE(FindCurvature(p, s, 6));
    const double h = p.length / (N - 0.5);
    EXPECT_NEAR(2 * std::tan(theta / 2) / h, std::hypot(p.naturalCurvature1, p.naturalCurvature2), 1e-6);
    EXPECT_NEAR(0.0, p.naturalTwist, 1e-6);
    EXPECT_NEAR(0.0, energyBend(), 1e-12);
    const auto lines = capture.lines();
    ASSERT_EQ(6u, lines.size());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0u, lines[std::size_t(i)].rfind("iter " + std::to_string(i) + ": eb ", 0)) << lines[std::size_t(i)];
    EXPECT_NE(std::string::npos, lines[0].find(" ( bend: "));
    EXPECT_NE(std::string::npos, lines[0].find(" ) et "));
    // The shape passed in is never changed.
    for (int i = 0; i < N; ++i)
        EXPECT_EQ(i * theta, s.segments[std::size_t(i)].angleZ);
}

TEST(RodFit, ZeroIterationsChangeAndPrintNothing) {
    const RodProperties p0 = generalMaterial();
    RodProperties p = p0;
    const RodStateVars s = randomShape(6, 2, p);
    DebugCapture capture;
    ASSERT_TRUE(FindCurvature(p, s, 0));
    ASSERT_TRUE(FindStiffness(p, s, 0));
    FindProperties(p, s, 0);
    EXPECT_TRUE(capture.lines().empty());
    EXPECT_EQ(p0.naturalCurvature1, p.naturalCurvature1);
    EXPECT_EQ(p0.bendStiffness11, p.bendStiffness11);
}

TEST(RodFit, StiffnessOfAnEquilibriumIsRecovered) {
    const RodProperties truth = generalMaterial();
    RodStateVars s = randomShape(10, 8, truth, 0.2);
    ASSERT_TRUE(FindEquilibrium(s, truth, 400));
    RodProperties p = truth;
    p.bendStiffness11 *= 1.6;
    p.bendStiffness22 *= 0.7;
    p.twistStiffness *= 1.3;
    DebugCapture capture;
    ASSERT_TRUE(FindStiffness(p, s, 2));
    EXPECT_NEAR(truth.bendStiffness11, p.bendStiffness11, 1e-3 * truth.bendStiffness11);
    EXPECT_NEAR(truth.bendStiffness22, p.bendStiffness22, 1e-3 * truth.bendStiffness22);
    EXPECT_NEAR(truth.twistStiffness, p.twistStiffness, 1e-3 * truth.twistStiffness);
    EXPECT_EQ(truth.bendStiffness12, p.bendStiffness12);
    const auto lines = capture.lines();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ(0u, lines[0].rfind("bend stiff. (", 0)) << lines[0];
    EXPECT_NE(std::string::npos, lines[0].find(")  twist stiff. "));
}

TEST(RodFit, PropertiesNeverLengthenTheNewtonStep) {
    const RodProperties truth = generalMaterial();
    RodStateVars s = randomShape(8, 3, truth, 0.2);
    ASSERT_TRUE(FindEquilibrium(s, truth, 300));
    RodProperties p = truth;
    p.bendStiffness11 *= 2.0;
    p.bendStiffness22 *= 2.0;
    p.naturalCurvature1 += 0.8;
    // The fit works on the shape after its own twist recovery under the starting material.
    RodStateVars recovered = s;
    std::vector<double> g, H, w;
    std::vector<double>* work[3] = {&g, &H, &w};
    RecoverTwisting(recovered, p, work);
    const double before = newtonStep2(recovered, p);
    FindProperties(p, s, 1);
    EXPECT_LT(newtonStep2(recovered, p), before);
    EXPECT_EQ(truth.bendStiffness12, p.bendStiffness12);
    EXPECT_EQ(truth.mass, p.mass);
    EXPECT_EQ(truth.naturalTwist, p.naturalTwist);
    // Further iterations keep the held values and stay finite.
    FindProperties(p, s, 20);
    EXPECT_EQ(truth.bendStiffness12, p.bendStiffness12);
    EXPECT_TRUE(std::isfinite(p.bendStiffness11) && std::isfinite(p.naturalCurvature2));
}

TEST(RodFit, PropertiesOfAnEquilibriumWithoutAStepStayAsTheyAre) {
    RodProperties p = generalMaterial();
    p.mass = 0.0;
    p.naturalCurvature1 = p.naturalCurvature2 = p.naturalTwist = 0.0;
    RodStateVars straight;
    straight.segments.assign(6, p.rootFrame);
    const RodProperties before = p;
    FindProperties(p, straight, 2);
    EXPECT_EQ(before.bendStiffness11, p.bendStiffness11);
    EXPECT_EQ(before.bendStiffness22, p.bendStiffness22);
    EXPECT_EQ(before.twistStiffness, p.twistStiffness);
    EXPECT_EQ(before.naturalCurvature1, p.naturalCurvature1);
    EXPECT_EQ(before.naturalCurvature2, p.naturalCurvature2);
}

TEST(RodFit, NegativeOffDiagonalStiffnessEnds) {
    // A negative bendStiffness12 used to be limited by a bound it never met, so the fit looped
    // for ever; the test area's time limit catches a relapse.
    RodProperties p = generalMaterial();
    p.bendStiffness12 = -4e-4;
    RodStateVars s = randomShape(10, 6, p, 0.3);
    RodProperties q = p;
    q.bendStiffness11 *= 3.0;
    q.twistStiffness *= 0.3;
    FindProperties(q, s, 10);
    EXPECT_EQ(p.bendStiffness12, q.bendStiffness12);
    EXPECT_TRUE(std::isfinite(q.bendStiffness11) && std::isfinite(q.twistStiffness));
    EXPECT_TRUE(std::isfinite(q.naturalCurvature1) && std::isfinite(q.naturalCurvature2));
}

TEST(RodFit, AligningTheFramesKeepsEveryEnergy) {
    struct Case {
        double k1, k2;
        double alpha;
    } cases[] = {{0.0, 1.0, kPi / 2}, {1.0, 0.0, 0.0}, {-0.6, 0.8, std::atan2(0.8, -0.6)}, {0.0, 0.0, 0.0}};
    for (const Case& c : cases) {
        RodProperties p = generalMaterial();
        p.naturalCurvature1 = c.k1;
        p.naturalCurvature2 = c.k2;
        RodStateVars s = randomShape(7, 12, p);
        const RodProperties before = p;
        const RodStateVars shape = s;
        const double e0 = EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        AlignMaterialFramesToNaturalCurvature(p, &s);
        EXPECT_NEAR(std::hypot(c.k1, c.k2), p.naturalCurvature1, 1e-15);
        EXPECT_EQ(0.0, p.naturalCurvature2);
        EXPECT_NEAR(before.rootFrame.roll + c.alpha, p.rootFrame.roll, 1e-15);
        for (std::size_t i = 0; i < s.segments.size(); ++i)
            EXPECT_NEAR(shape.segments[i].roll + c.alpha, s.segments[i].roll, 1e-15);
        const double e1 = EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
        EXPECT_NEAR(e0, e1, 1e-12 * std::fabs(e0)) << c.k1 << ", " << c.k2;
        if (c.k1 == 0.0 && c.k2 == 1.0) {
            EXPECT_NEAR(before.bendStiffness22, p.bendStiffness11, 1e-18);
            EXPECT_NEAR(before.bendStiffness11, p.bendStiffness22, 1e-18);
            EXPECT_NEAR(-before.bendStiffness12, p.bendStiffness12, 1e-18);
        }
    }
    // Without a state only the properties turn.
    RodProperties p = generalMaterial();
    AlignMaterialFramesToNaturalCurvature(p, nullptr);
    EXPECT_EQ(0.0, p.naturalCurvature2);
}
