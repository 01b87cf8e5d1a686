// Wind on fly-away runs: the evaluated wind against its closed forms, the bend of single runs
// (envelope, stiffness, degenerate runs, direction, self-collision), and the braid set's wind.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "core/BraidSet.h"
#include "core/FiberBundle.h"
#include "core/FibersGenerator.h"
#include "core/FlyAways.h"
#include "core/SampledCurve.h"
#include "core/WindMotion.h"

namespace {

using namespace orvo::trelix;

const double kIdentity[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};

std::uint64_t Step(std::uint64_t x) {
    return x * 6364136223846793005ull + 1442695040888963407ull;
}

TEST(Wind, EvaluatedWindFollowsItsSettings) {
    WindMotionProperties p;
    float d[3], speed = -1;
    EvaluateWind(d, speed, p, kIdentity);
    EXPECT_FLOAT_EQ(d[0], 1.0f);
    EXPECT_FLOAT_EQ(d[1], 0.0f);
    EXPECT_FLOAT_EQ(d[2], 0.0f);
    // Change rate 0: key 0, fraction 0, the uniform distribution: (U1 + 4 U2 + U3) / 6 of the range.
    const std::uint64_t z1 = Step(0), z2 = Step(z1), z3 = Step(z2);
    const double u = [](std::uint64_t x) { return double(x) * 5.421010862427522e-20; }(z1);
    const double u2 = double(z2) * 5.421010862427522e-20, u3 = double(z3) * 5.421010862427522e-20;
    EXPECT_NEAR(speed, (u + 4 * u2 + u3) / 6 * 10.0, 1e-5);
    EXPECT_GE(speed, 0.0f);
    EXPECT_LE(speed, 10.0f);
    for (double t : {0.0, 1.5, 100.0}) {
        p.WindMotionTime = t;
        float e[3], s2 = 0;
        EvaluateWind(e, s2, p, kIdentity);
        EXPECT_EQ(s2, speed);
        EXPECT_EQ(e[0], d[0]);
    }
    // A changing wind stays within its ranges; a direction along the up axis stays finite.
    p.WindChangeRate = 3.0;
    p.WindSpeedMin = 2;
    p.WindSpeedMax = 4;
    p.WindBearingRange = 40;
    p.WindPitchRange = 20;
    p.WindDirX = 0;
    p.WindDirY = 5;
    for (double t = 0; t < 5; t += 0.37) {
        p.WindMotionTime = t;
        EvaluateWind(d, speed, p, kIdentity);
        EXPECT_GE(speed, 2.0f - 1e-5f);
        EXPECT_LE(speed, 4.0f + 1e-5f);
        for (float x : d) EXPECT_TRUE(std::isfinite(x));
        EXPECT_NEAR(std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]), 1.0, 1e-5);
        // Within 10 degrees of the pitch range about the up axis.
        EXPECT_GT(d[1], std::cos(11 * M_PI / 180));
    }
}

// One strand, one fiber of n vertices along +z from the origin.
struct OneRun {
    FiberBundle bundle;
    SampledCurve curve;
    std::vector<FlyAwayTopo> runs;
    explicit OneRun(std::size_t n) {
        const std::size_t fibers[1] = {1}, samples[1] = {n};
        bundle.setBundleSize(1, fibers, samples, 7);
        for (std::size_t i = 0; i < n; ++i) {
            bundle.positions[i][0] = 0.001f * float(i * i);
            bundle.positions[i][1] = 0;
            bundle.positions[i][2] = 0.1f * float(i);
            for (int c = 0; c < 3; ++c) bundle.tangents[i][c] = c == 2 ? 1.0f : 0.0f;
        }
        curve.setNumSamples(static_cast<std::uint32_t>(n));
        for (std::size_t i = 0; i < n; ++i) curve.tangents()[3 * i + 1] = 1.0;  // the braid runs along y
        runs.push_back({0, 0, static_cast<std::uint16_t>(n), -1});
    }
    std::vector<float> positions() const {
        return std::vector<float>(&bundle.positions[0][0], &bundle.positions[0][0] + 3 * bundle.numVertices);
    }
};

TEST(Wind, RunsBendTowardsTheWindAsTheSettingsSay) {
    WindMotionProperties p;
    p.WindSpeedMin = p.WindSpeedMax = 5;
    p.FiberStiffness = 0.5;
    {
        OneRun r(20);
        const auto before = r.positions();
        DeformFlyAwaysFromWind(r.bundle, r.runs, p, r.curve, nullptr, kIdentity);
        const auto after = r.positions();
        EXPECT_EQ(after[0], before[0]);  // the root stays
        EXPECT_GT(after[3 * 19], before[3 * 19] + 0.1f);  // the tip moved along the wind (+x)
        for (std::size_t i = 1; i < 20; ++i) {
            // Segment lengths along the run stay about the same.
            auto len = [](const std::vector<float>& v, std::size_t i) {
                return std::hypot(v[3 * i] - v[3 * i - 3], v[3 * i + 1] - v[3 * i - 2], v[3 * i + 2] - v[3 * i - 1]);
            };
            EXPECT_NEAR(len(after, i), len(before, i), 0.02);
        }
    }
    for (auto edit : {+[](WindMotionProperties& q) { q.WindMotionEnvelope = 0; },
                      +[](WindMotionProperties& q) { q.FiberStiffness = 1; }}) {
        WindMotionProperties q = p;
        edit(q);
        OneRun r(20);
        const auto before = r.positions();
        DeformFlyAwaysFromWind(r.bundle, r.runs, q, r.curve, nullptr, kIdentity);
        const auto after = r.positions();
        for (std::size_t i = 0; i < before.size(); ++i) EXPECT_NEAR(after[i], before[i], 1e-6);
    }
    // A run of one vertex, and a run whose vertices sit on its root, keep their shape.
    {
        OneRun r(20);
        r.runs[0] = {0, 4, 5, -1};
        const auto before = r.positions();
        DeformFlyAwaysFromWind(r.bundle, r.runs, p, r.curve, nullptr, kIdentity);
        EXPECT_EQ(r.positions(), before);
        for (std::size_t i = 0; i < 20; ++i)
            for (int c = 0; c < 3; ++c) r.bundle.positions[i][c] = 1.0f;
        r.runs[0] = {0, 0, 20, -1};
        DeformFlyAwaysFromWind(r.bundle, r.runs, p, r.curve, nullptr, kIdentity);
        for (float v : r.positions()) EXPECT_EQ(v, 1.0f);
    }
    // Wind straight into the braid at a straight run leaning out from a braid along y: 75 % of it
    // is removed and the speed falls with the square of what remains, so the run moves far less
    // than with the avoidance off.
    {
        WindMotionProperties q = p;
        q.WindDirX = -0.05;
        q.WindDirZ = -0.1;
        OneRun a(20), b(20);
        for (OneRun* r : {&a, &b})
            for (std::size_t i = 0; i < 20; ++i) r->bundle.positions[i][0] = 0.05f * float(i);
        DeformFlyAwaysFromWind(a.bundle, a.runs, q, a.curve, nullptr, kIdentity);
        q.WindSelfCollisionAvoidance = 0;
        DeformFlyAwaysFromWind(b.bundle, b.runs, q, b.curve, nullptr, kIdentity);
        auto moved = [](const OneRun& r) {
            return std::hypot(r.bundle.positions[19][0] - 0.05f * 19, r.bundle.positions[19][1],
                              r.bundle.positions[19][2] - 0.1f * 19);
        };
        EXPECT_GT(moved(b), 0.1);
        EXPECT_LT(moved(a), 0.5 * moved(b));
    }
}

TEST(Wind, BraidSetListsItsFlyAwaysAndKeepsTheVelocities) {
    BraidSet set;
    set.lockTopology = true;
    InputBraidData* d = set.editBraidData(0);
    d->curve.cvs = {0, 0, 0, 1, 1, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
    d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
    d->refCurve = d->curve;
    d->fiberProperties.NumFibers = 400;
    d->fiberProperties.FlyAwayTipProbability = 2.0;
    d->fiberProperties.FlyAwayTipLength = 0.5;
    d->fiberProperties.FlyAwayTipVariance = 1.0;
    set.updateAllEmptyBraidStrands(false, false);
    set.setupWindMotion(7);  // past the end: nothing
    EXPECT_EQ(set.editWindMotion(7), nullptr);
    set.setupWindMotion(0);
    WindMotionData* w = set.editWindMotion(0);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->properties.FiberStiffness, 0.9);
    EXPECT_EQ(w->properties.WindSpeedMax, 10.0);
    EXPECT_FALSE(w->flyAways.empty());
    w->properties.FiberStiffness = 0.2;
    w->curveVelocities.assign(3 * 5, 0.5);
    FibersGenerator g;
    FiberBundle blown, still;
    set.computeBraidFibers(blown, g, 0, 0);
    EXPECT_EQ(w->curveVelocities.size(), 15u);
    set.computeBraidFibers(still, g, 0, BraidSet::FibersWithoutDeformation);
    ASSERT_EQ(blown.numVertices, still.numVertices);
    std::size_t moved = 0;
    for (std::size_t v = 0; v < blown.numVertices; ++v) {
        for (int c = 0; c < 3; ++c) ASSERT_TRUE(std::isfinite(blown.positions[v][c]));
        if (std::fabs(blown.positions[v][0] - still.positions[v][0]) > 1e-4) ++moved;
    }
    EXPECT_GT(moved, 10u);
    // Velocities that do not match the control points: wind without them, still finite.
    w->curveVelocities.assign(4, 1.0);
    set.computeBraidFibers(blown, g, 0, 0);
    EXPECT_EQ(w->curveVelocities.size(), 4u);
    for (std::size_t v = 0; v < blown.numVertices; ++v) ASSERT_TRUE(std::isfinite(blown.positions[v][0]));
}

}  // namespace

namespace {

TEST(BraidSetGuides, OneGuidePerClumpOnTheCurrentPose) {
    BraidSet set;
    InputBraidData* d = set.editBraidData(0);
    d->curve.cvs = {0, 0, 0, 1, 1, 0, 8, 1, -1, 2, 16, 1, 0, 1, 24, 1, 2, 0, 32, 1};
    d->curve.knots = {0, 0, 0, 1, 2, 2, 2};
    d->fiberProperties.NumFibers = 400;
    d->fiberProperties.FlyAwayTipProbability = 2.0;
    d->fiberProperties.FlyAwayTipLength = 0.5;
    d->fiberProperties.FlyAwayTipVariance = 1.0;
    set.updateAllEmptyBraidStrands(false, false);
    std::vector<float> points;
    std::vector<std::uint32_t> counts;
    set.generateBraidFlyAwayGuides(points, counts, 0, 0.2f, 20);
    ASSERT_FALSE(counts.empty());
    std::size_t total = 0;
    for (std::uint32_t c : counts) total += c;
    EXPECT_EQ(points.size(), 3 * total);
    for (float v : points) EXPECT_TRUE(std::isfinite(v));
    // The same again; with locked topology and a reference, listed on the reference pose.
    std::vector<float> again;
    std::vector<std::uint32_t> againCounts;
    set.generateBraidFlyAwayGuides(again, againCounts, 0, 0.2f, 20);
    EXPECT_EQ(again, points);
    set.lockTopology = true;
    d->refCurve = d->curve;
    set.updateAllEmptyBraidStrands(true, true);
    set.generateBraidFlyAwayGuides(again, againCounts, 0, 0.2f, 20);
    EXPECT_FALSE(againCounts.empty());
    set.generateBraidFlyAwayGuides(again, againCounts, 3, 0.2f, 20);
    EXPECT_TRUE(again.empty());
}

}  // namespace
