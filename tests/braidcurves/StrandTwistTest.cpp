// Strand twisting, hull mesh counts and the twist curve.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/CurveGenerator.h"
#include "core/CurveMath.h"
#include "core/Strand.h"

using namespace orvo::trelix;

namespace {

constexpr double kPi = 3.14159265358979323846;

Strand ringStrand(std::uint32_t N, std::uint32_t h, std::uint32_t types) {
    Strand s;
    s.setHullTypes(types);
    s.setNumSamples(N);
    s.setNumHullVertices(h);
    for (std::uint32_t i = 0; i < N; ++i) {
        s.positions()[3 * i] = i;
        for (std::uint32_t v = 0; v < h; ++v) {
            const double a = 2 * kPi * v / h, r = 1 + 0.1 * i;
            if (s.hasLocalHulls())
                for (bool set1 : {false, true}) {
                    s.localHull(set1)[2 * (h * i + v)] = r * std::cos(a);
                    s.localHull(set1)[2 * (h * i + v) + 1] = r * std::sin(a);
                }
            if (s.hasWorldHulls())
                for (bool set1 : {false, true}) {
                    double* w = s.worldHull(set1) + 3 * (h * i + v);
                    w[0] = i;
                    w[1] = r * std::cos(a);
                    w[2] = r * std::sin(a);
                }
        }
    }
    return s;
}

TEST(StrandTwist, RateZeroAndTypeZero) {
    Strand in = ringStrand(6, 8, 3);
    for (std::uint32_t i = 1; i < 6; ++i) in.phaseSteps()[i] = 0.3;
    Strand out;
    TwistStrand(out, in, 0.0);
    for (std::uint32_t i = 0; i < 6; ++i) EXPECT_EQ(out.phaseSteps()[i], 0.0);
    for (std::size_t k = 6; k < in.hullData.size(); ++k) EXPECT_NEAR(out.hullData[k], in.hullData[k], 1e-15);
    Strand t0 = ringStrand(6, 8, 0);
    for (std::uint32_t i = 1; i < 6; ++i) t0.phaseSteps()[i] = kPi / 4;
    TwistStrand(out, t0, 1.0);
    EXPECT_NEAR(out.phaseSteps()[5], 5.0, 1e-12);  // an eighth of a turn per step: one vertex each
    EXPECT_NEAR(out.unitRing[0], std::cos(2 * kPi * 5 / 8), 1e-12);
    Strand empty, e2;
    TwistStrand(e2, empty, 1.0);
    EXPECT_EQ(e2.numSamples, 0u);
}

TEST(StrandTwist, QuarterTurnShiftsTwoVerticesAndWraps) {
    Strand in = ringStrand(4, 8, 1);
    in.phaseSteps()[1] = kPi / 4;
    in.phaseSteps()[2] = kPi / 4;
    in.phaseSteps()[3] = 0.0;
    Strand out;
    TwistStrand(out, in, 1.0);
    EXPECT_NEAR(out.phaseSteps()[2], 2.0, 1e-12);
    for (std::uint32_t v = 0; v < 8; ++v)
        for (int c = 0; c < 2; ++c)
            EXPECT_NEAR(out.localHull(false)[2 * (8 * 2 + v) + c], in.localHull(false)[2 * (8 * 2 + (v + 2) % 8) + c], 1e-12);
    // h = 4: a step from 3.5 to 4.25 stores 0.25.
    Strand w = ringStrand(3, 4, 2);
    w.phaseSteps()[1] = 3.5 * 2 * kPi / 4;
    w.phaseSteps()[2] = 0.75 * 2 * kPi / 4;
    TwistStrand(out, w, 1.0);
    EXPECT_NEAR(out.phaseSteps()[1], 3.5, 1e-12);
    EXPECT_NEAR(out.phaseSteps()[2], 0.25, 1e-12);
    // Catmull-Rom weights sum to one: a constant ring stays constant at any offset.
    Strand flat = ringStrand(2, 5, 2);
    for (std::size_t k = 2 * 11; k < flat.hullData.size(); ++k) flat.hullData[k] = 0.7;
    flat.phaseSteps()[1] = 1.234;
    TwistStrand(out, flat, 1.0);
    for (std::size_t k = out.worldHullOffset(false); k < out.hullData.size(); ++k) EXPECT_NEAR(out.hullData[k], 0.7, 1e-15);
}

TEST(StrandMeshCounts, DefaultRingAndFaces) {
    Strand s;
    s.setNumSamples(5);
    const Strand* list[2] = {&s, nullptr};
    EXPECT_EQ(ComputeStrandsHullNumIndices(FaceTriangles, list, 2, nullptr), 384u);
    EXPECT_EQ(ComputeStrandsHullNumIndices(FaceQuads, list, 2, nullptr), 256u);
    EXPECT_EQ(ComputeStrandsHullNumPoints(list, 2, nullptr), 80u);
    Strand t;
    t.setNumSamples(2);
    t.setNumHullVertices(4);
    const Strand* l2[1] = {&t};
    EXPECT_EQ(ComputeStrandsHullNumPoints(l2, 1, nullptr), 8u);
    EXPECT_EQ(ComputeStrandsHullNumIndices(FaceQuads, l2, 1, nullptr), 16u);
    EXPECT_EQ(ComputeStrandsHullNumUVs(l2, 1, nullptr), 10u);
    const std::uint32_t first[1] = {1};
    EXPECT_EQ(ComputeStrandsHullNumIndices(FaceQuads, l2, 1, first), 0u);
}

TEST(TwistCurve, OffsetAlongTheTwistedNormal) {
    // A straight cubic along x with 7 CVs; the default normal is (0, 0, -1).
    std::vector<double> cvs;
    for (int i = 0; i < 7; ++i) cvs.insert(cvs.end(), {double(i), 0, 0, 1});
    const std::vector<double> knots = {0, 0, 0, 1, 2, 3, 4, 4, 4};
    double out[7][3];
    GenerateTwistCurve(out, reinterpret_cast<const double(*)[4]>(cvs.data()), 7, knots.data(), 3, nullptr, 0, nullptr,
                       nullptr, 0.0);
    for (int i = 0; i < 7; ++i) {
        EXPECT_NEAR(out[i][1], 0.0, 1e-9);
        EXPECT_NEAR(out[i][2], 0.0, 1e-9);
    }
    GenerateTwistCurve(out, reinterpret_cast<const double(*)[4]>(cvs.data()), 7, knots.data(), 3, nullptr, 0, nullptr,
                       nullptr, 0.5);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i][2], -0.5, 1e-6);
    const double up[1][3] = {{0, 1, 0}}, at[1] = {2.0};
    GenerateTwistCurve(out, reinterpret_cast<const double(*)[4]>(cvs.data()), 7, knots.data(), 3, nullptr, 1, up, at, 2.0);
    for (int i = 0; i < 7; ++i) EXPECT_NEAR(out[i][1], 2.0, 1e-6);
    // A quadratic cannot share its knots with a cubic: the source points come back.
    const std::vector<double> k2 = {0, 0, 1, 2, 3, 4, 5, 5};
    GenerateTwistCurve(out, reinterpret_cast<const double(*)[4]>(cvs.data()), 7, k2.data(), 2, nullptr, 0, nullptr, nullptr, 1.0);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(out[i][0], double(i));
}

}  // namespace
