// The coil node's per-curve chain: sampling, solve, vertices, the rod relaxation and output knots.
#include <gtest/gtest.h>

#include <cmath>

#include "YCoilCurve.h"

namespace {

// A hanging cubic of 6 CVs, 20 cm long, with curly-hair settings in centimetres and grams.
YCoilCurve hangingCoil() {
    YCoilCurve c;
    c.curve.degree = 3;
    for (int i = 0; i < 6; ++i)
        c.curve.cvs.emplace_back(0.3 * std::sin(0.5 * i), -4.0 * i, 0.2 * i, 1.0);
    c.curve.knots = {0, 0, 0, 1, 2, 3, 3, 3};
    YDiscreteCoils::CoilProperties& p = c.properties;
    p.NaturalRadius = 0.4;
    p.NaturalPitch = 0.9;
    p.LinearMassDensity = 0.0005;
    p.BendingStiffness = 0.5;
    p.TwistingStiffness = 0.4;
    p.NumSamples = 20;
    p.OutputCVDensity = 6.0;
    return c;
}

bool finite(const std::vector<Yvec3<double>>& v) {
    for (const auto& q : v)
        if (!std::isfinite(q.x + q.y + q.z))
            return false;
    return true;
}

}  // namespace

TEST(CoilCurve, ChainBuildsTheCoilAndItsCount) {
    YCoilCurve c = hangingCoil();
    std::string why;
    ASSERT_TRUE(yCoilSolveCurve(c, false, why)) << why;
    EXPECT_EQ(20u, c.centerline.size());
    const double len = YDiscreteCoils::ComputeCoilCurveLength(c.state, c.properties, c.centerline.data(), 20);
    EXPECT_EQ(std::size_t(std::ceil(len * 6.0)), c.coilVertices.size());
    EXPECT_TRUE(finite(c.coilVertices));
    EXPECT_EQ(c.coilVertices.size(), c.materialAngles.size());
    EXPECT_EQ(c.coilVertices.size(), c.vertexSampleParams.size());
    // No density: two vertices.
    c.properties.OutputCVDensity = 0.0;
    ASSERT_TRUE(yCoilSolveCurve(c, false, why)) << why;
    EXPECT_EQ(2u, c.coilVertices.size());
}

TEST(CoilCurve, RelaxationMovesTheCoilAndKeepsItsRoot) {
    YCoilCurve plain = hangingCoil(), relaxed = hangingCoil();
    std::string why;
    ASSERT_TRUE(yCoilSolveCurve(plain, false, why)) << why;
    ASSERT_TRUE(yCoilSolveCurve(relaxed, true, why)) << why;
    ASSERT_EQ(plain.coilVertices.size(), relaxed.coilVertices.size());
    EXPECT_TRUE(finite(relaxed.coilVertices));
    EXPECT_NEAR(0.0, (plain.coilVertices[0] - relaxed.coilVertices[0]).length(), 1e-6);
    double moved = 0.0;
    for (std::size_t i = 0; i < plain.coilVertices.size(); ++i)
        moved = std::fmax(moved, (plain.coilVertices[i] - relaxed.coilVertices[i]).length());
    EXPECT_GT(moved, 1e-3);
    // The relaxed polyline runs along a 100-segment rod through the coil, which cuts the helix's
    // corners: no longer than the coil, and most of it.
    double a = 0.0, b = 0.0;
    for (std::size_t i = 1; i < plain.coilVertices.size(); ++i) {
        a += (plain.coilVertices[i] - plain.coilVertices[i - 1]).length();
        b += (relaxed.coilVertices[i] - relaxed.coilVertices[i - 1]).length();
    }
    EXPECT_LE(b, a);
    EXPECT_GT(b, 0.8 * a);
}

TEST(CoilCurve, RunawayOrDegenerateCoilsGiveNoCurve) {
    struct Case {
        const char* name;
        void (*change)(YCoilCurve&);
        const char* says;
    } cases[] = {
        {"density not a number", [](YCoilCurve& c) { c.properties.OutputCVDensity = std::nan(""); }, "vertex count"},
        {"density huge", [](YCoilCurve& c) { c.properties.OutputCVDensity = 1e12; }, "vertex count"},
        {"too few samples", [](YCoilCurve& c) { c.properties.NumSamples = 2; }, "NumSamples"},
        {"too many samples", [](YCoilCurve& c) { c.properties.NumSamples = 5000000; }, "NumSamples"},
        {"bad knots", [](YCoilCurve& c) { c.curve.knots.pop_back(); }, "knots"},
        {"pitch 0", [](YCoilCurve& c) { c.properties.NaturalPitch = 0.0; }, "NaturalPitch 0.000000 is no advance per turn"},
        {"pitch not a number", [](YCoilCurve& c) { c.properties.NaturalPitch = std::nan(""); }, "NaturalPitch nan"},
    };
    for (const Case& k : cases) {
        YCoilCurve c = hangingCoil();
        k.change(c);
        std::string why;
        EXPECT_FALSE(yCoilSolveCurve(c, false, why)) << k.name;
        EXPECT_NE(std::string::npos, why.find(k.says)) << k.name << ": " << why;
        EXPECT_TRUE(c.coilVertices.empty()) << k.name;
    }
    // A natural helix of no size: whatever comes out is finite, relaxed or not.
    for (bool relax : {false, true}) {
        YCoilCurve c = hangingCoil();
        c.properties.NaturalRadius = c.properties.NaturalPitch = 0.0;
        std::string why;
        yCoilSolveCurve(c, relax, why);
        EXPECT_TRUE(finite(c.coilVertices)) << relax;
    }
}

TEST(CoilCurve, OutputKnots) {
    std::vector<double> k;
    yCoilOutputKnots(k, 10);
    const double want[] = {0, 0, 0, 1.0 / 9, 2.0 / 9, 3.0 / 9, 4.0 / 9, 5.0 / 9, 6.0 / 9, 1, 1, 1};
    ASSERT_EQ(12u, k.size());
    for (int i = 0; i < 12; ++i)
        EXPECT_DOUBLE_EQ(want[i], k[std::size_t(i)]) << i;
    yCoilOutputKnots(k, 3);
    EXPECT_EQ((std::vector<double>{0, 0, 1, 1, 1}), k);
    yCoilOutputKnots(k, 2);
    EXPECT_EQ((std::vector<double>{0, 1, 1, 1}), k);
}
