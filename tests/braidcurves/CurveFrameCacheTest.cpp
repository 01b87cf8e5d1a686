// The curve attribute manipulator's frames: the cached samples of a straight line and of a helix
// against the closed-form rotation-minimising frame, the queries between, at and beyond the cached
// samples, slot angles and spare-slot fractions, the ribbon's offset row and the slot samples.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "core/CurveFrameCache.h"
#include "core/SampledCurve.h"

using namespace orvo::trelix;

namespace {

constexpr double kPi = 3.14159265358979323846;

double dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

void expectNear3(const double* got, const double* want, double tol) {
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(got[c], want[c], tol) << "component " << c;
}

/// Clamped knots of a cubic over [0, spans * step], as the host lists them (no extra end knots).
std::vector<double> cubicKnots(unsigned spans, double step) {
    std::vector<double> knots = {0.0, 0.0};
    for (unsigned j = 0; j <= spans; ++j) knots.push_back(j * step);
    knots.push_back(spans * step);
    knots.push_back(spans * step);
    return knots;
}

/// x(u) = (2u, 0, 0): a straight line along +X.
class Line : public CurveEvaluator {
public:
    void pointAt(double u, double out[3]) const override { out[0] = 2.0 * u, out[1] = 0.0, out[2] = 0.0; }
    void tangentAt(double, double out[3]) const override { out[0] = 2.0, out[1] = 0.0, out[2] = 0.0; }
};

/// x(u) = (R cos u, R sin u, c u).
class Helix : public CurveEvaluator {
public:
    Helix(double radius, double rise) : R(radius), c(rise) {}
    void pointAt(double u, double out[3]) const override {
        out[0] = R * std::cos(u), out[1] = R * std::sin(u), out[2] = c * u;
    }
    void tangentAt(double u, double out[3]) const override {
        out[0] = -R * std::sin(u), out[1] = R * std::cos(u), out[2] = c;
    }
    /// The Frenet normal and binormal at u.
    void frenet(double u, double N[3], double B[3]) const {
        const double L = std::sqrt(R * R + c * c);
        N[0] = -std::cos(u), N[1] = -std::sin(u), N[2] = 0.0;
        B[0] = c * std::sin(u) / L, B[1] = -c * std::cos(u) / L, B[2] = R / L;
    }
    /// The rotation-minimising normal through normal r0 at u = 0: cos(theta) N + sin(theta) B with
    /// theta falling at the torsion rate along the arc length.
    void rmf(double u, const double r0[3], double out[3]) const {
        double N0[3], B0[3], N[3], B[3];
        frenet(0.0, N0, B0);
        frenet(u, N, B);
        const double L = std::sqrt(R * R + c * c);
        const double theta = std::atan2(dot(r0, B0), dot(r0, N0)) - c / (L * L) * L * u;
        for (int k = 0; k < 3; ++k) out[k] = std::cos(theta) * N[k] + std::sin(theta) * B[k];
    }
    double R, c;
};

}  // namespace

TEST(CurveFrameCacheTest, AStraightCurveKeepsTheNormalMinusZAndSamplesEveryQuarterSpan) {
    const Line line;
    CurveFrameCache cache;
    ASSERT_TRUE(cache.computeCurveNormals(line, cubicKnots(3, 1.0), 3, 3, 4));
    ASSERT_EQ(cache.sampleParams.size(), 13u);
    EXPECT_EQ(cache.sampleParams.front(), 0.0);
    EXPECT_EQ(cache.sampleParams.back(), 3.0);
    EXPECT_DOUBLE_EQ(cache.sampleParams[5], 1.25);
    const double minusZ[3] = {0.0, 0.0, -1.0}, plusX[3] = {1.0, 0.0, 0.0};
    for (std::size_t i = 0; i < 13; ++i) {
        expectNear3(&cache.sampleNormals[3 * i], minusZ, 1e-15);
        expectNear3(&cache.sampleTangents[3 * i], plusX, 1e-15);
    }
    EXPECT_NEAR(cache.polylineLength, 6.0, 1e-12);
    double t[3], r[3], b[3];
    cache.frameAtParam(line, 1.3, t, r, b);
    expectNear3(r, minusZ, 1e-15);
    const double plusY[3] = {0.0, 1.0, 0.0};
    expectNear3(b, plusY, 1e-15);
}

TEST(CurveFrameCacheTest, HelixFramesMatchTheClosedFormRotationMinimisingFrame) {
    const Helix helix(1.5, 0.4);
    const unsigned spans = 256;
    const double step = 4.0 * kPi / spans;  // two turns
    CurveFrameCache cache;
    ASSERT_TRUE(cache.computeCurveNormals(helix, cubicKnots(spans, step), 3, spans, 4));
    const double* r0 = &cache.sampleNormals[0];
    double want[3];
    double worst = 0.0;
    for (std::size_t i = 0; i < cache.sampleParams.size(); ++i) {
        helix.rmf(cache.sampleParams[i], r0, want);
        const double* got = &cache.sampleNormals[3 * i];
        for (int c = 0; c < 3; ++c) worst = std::max(worst, std::fabs(got[c] - want[c]));
        EXPECT_NEAR(dot(got, &cache.sampleTangents[3 * i]), 0.0, 1e-12);
    }
    EXPECT_LT(worst, 1e-6);
    // Between the samples, carried from the farther neighbour in one step.
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> param(0.0, spans * step);
    double t[3], r[3], b[3];
    for (int k = 0; k < 200; ++k) {
        const double u = param(rng);
        cache.frameAtParam(helix, u, t, r, b);
        helix.rmf(u, r0, want);
        expectNear3(r, want, 1e-6);
        double bt[3] = {t[1] * r[2] - t[2] * r[1], t[2] * r[0] - t[0] * r[2], t[0] * r[1] - t[1] * r[0]};
        expectNear3(b, bt, 1e-15);
        EXPECT_NEAR(dot(t, r), 0.0, 1e-12);
    }
}

TEST(CurveFrameCacheTest, QueriesAtSamplesEndsAndBeyondTheDomain) {
    const Helix helix(1.0, 0.3);
    CurveFrameCache cache;
    ASSERT_TRUE(cache.computeCurveNormals(helix, cubicKnots(3, 1.0), 3, 3, 4));
    double t[3], r[3], b[3], p[3];
    // Exactly on interior sample 5: lo is 5, and the frame is carried back from sample 6.
    cache.frameAtParam(helix, cache.sampleParams[5], t, r, b);
    double x[3], d[3], carried[3];
    helix.pointAt(cache.sampleParams[5], x);
    helix.tangentAt(cache.sampleParams[5], d);
    const double l = std::sqrt(dot(d, d));
    for (double& v : d) v /= l;
    CarryNormalByDoubleReflection(carried, &cache.samplePoints[18], &cache.sampleTangents[18], &cache.sampleNormals[18],
                                  x, d);
    expectNear3(r, carried, 1e-15);
    // The ends give their cached frames and points, at the end parameters and past them.
    for (double u : {0.0, -0.5}) {
        cache.frameAtParam(helix, u, t, r, b);
        expectNear3(r, &cache.sampleNormals[0], 0.0);
        expectNear3(t, &cache.sampleTangents[0], 0.0);
    }
    cache.positionAtParam(helix, 3.0, p);
    expectNear3(p, &cache.samplePoints[36], 0.0);
    cache.frameAtParam(helix, 3.0, t, r, b);
    expectNear3(r, &cache.sampleNormals[36], 0.0);
    // One domain length beyond an end: half a polyline length along that end's tangent.
    const double half = cache.polylineLength / 2.0;
    cache.positionAtParam(helix, 6.0, p);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], cache.samplePoints[36 + c] + half * cache.sampleTangents[36 + c], 1e-12);
    cache.positionAtParam(helix, -3.0, p);
    for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[c], cache.samplePoints[c] - half * cache.sampleTangents[c], 1e-12);
    // Ten domain lengths out, the point is 1 - 2^-10 of a polyline length beyond the end.
    cache.positionAtParam(helix, 33.0, p);
    double reach[3];
    for (int c = 0; c < 3; ++c) reach[c] = p[c] - cache.samplePoints[36 + c];
    EXPECT_NEAR(std::sqrt(dot(reach, reach)), cache.polylineLength * (1.0 - std::exp2(-10.0)), 1e-12);
    // Inside the domain the point and tangent are the live curve's.
    cache.positionAtParam(helix, 1.7, p);
    helix.pointAt(1.7, x);
    expectNear3(p, x, 0.0);
}

TEST(CurveFrameCacheTest, ATangentTooShortToNormaliseIsReturnedAsItIs) {
    class Stall : public CurveEvaluator {
    public:
        void pointAt(double u, double out[3]) const override { out[0] = u * u * u, out[1] = 0.0, out[2] = 0.0; }
        void tangentAt(double u, double out[3]) const override {
            out[0] = 3.0 * (u - 1.0) * (u - 1.0) + 1e-12, out[1] = 0.0, out[2] = 0.0;
        }
    } curve;
    CurveFrameCache cache;
    ASSERT_TRUE(cache.computeCurveNormals(curve, cubicKnots(2, 1.0), 3, 2, 4));
    double t[3];
    cache.tangentAtParam(curve, 1.0, t);
    EXPECT_EQ(t[0], 1e-12);
    cache.tangentAtParam(curve, 0.5, t);
    EXPECT_DOUBLE_EQ(t[0], 1.0);
}

TEST(CurveFrameCacheTest, DegenerateCurvesStillGiveFiniteUnitNormals) {
    // A tangent along +Y (where (0, 1, 0) x t vanishes), and a curve that stops dead: repeated
    // points and zero tangents.
    class AlongY : public CurveEvaluator {
    public:
        void pointAt(double u, double out[3]) const override { out[0] = 0.0, out[1] = u, out[2] = 0.0; }
        void tangentAt(double, double out[3]) const override { out[0] = 0.0, out[1] = 1.0, out[2] = 0.0; }
    } alongY;
    class Dead : public CurveEvaluator {
    public:
        void pointAt(double u, double out[3]) const override { out[0] = u < 1.0 ? u : 1.0, out[1] = 0.0, out[2] = 0.0; }
        void tangentAt(double u, double out[3]) const override { out[0] = u < 1.0 ? 1.0 : 0.0, out[1] = 0.0, out[2] = 0.0; }
    } dead;
    for (const CurveEvaluator* curve : {static_cast<const CurveEvaluator*>(&alongY), static_cast<const CurveEvaluator*>(&dead)}) {
        CurveFrameCache cache;
        ASSERT_TRUE(cache.computeCurveNormals(*curve, cubicKnots(2, 1.0), 3, 2, 4));
        for (std::size_t i = 0; i < cache.sampleParams.size(); ++i) {
            const double* r = &cache.sampleNormals[3 * i];
            EXPECT_NEAR(dot(r, r), 1.0, 1e-12) << "sample " << i;
            EXPECT_NEAR(dot(r, &cache.sampleTangents[3 * i]), 0.0, 1e-12);
        }
        double t[3], r[3], b[3];
        cache.frameAtParam(*curve, 1.5, t, r, b);
        EXPECT_TRUE(std::isfinite(r[0] + r[1] + r[2] + b[0] + b[1] + b[2]));
    }
    CurveFrameCache cache;
    EXPECT_FALSE(cache.computeCurveNormals(alongY, {0.0, 1.0}, 3, 2, 4));
    EXPECT_TRUE(cache.empty());
}

TEST(CurveFrameCacheTest, SpareSlotsSplitTheDomainInHalvesThenQuarters) {
    const double want[] = {0.0, 1.0, 0.5, 0.25, 0.75, 0.125, 0.375, 0.625, 0.875, 0.0625, 0.1875};
    for (unsigned i = 0; i < sizeof(want) / sizeof(want[0]); ++i) EXPECT_DOUBLE_EQ(SpareSlotFraction(i), want[i]) << i;
}

TEST(CurveFrameCacheTest, SlotAnglesOfStoredNormalsAndBack) {
    const double r[3] = {0.0, 0.0, -1.0}, b[3] = {0.0, 1.0, 0.0};
    const double mr[3] = {0.0, 0.0, 1.0}, mb[3] = {0.0, -1.0, 0.0};
    struct Case {
        const double* normal;
        double angle;
    } cases[] = {{r, kPi}, {b, 1.5 * kPi}, {mr, 2.0 * kPi}, {mb, 0.5 * kPi}};
    for (const Case& c : cases) {
        EXPECT_NEAR(AngleOfNormal(c.normal, r, b), c.angle, 1e-15);
        double n[3];
        NormalAtAngle(n, r, b, c.angle);
        expectNear3(n, c.normal, 1e-15);
    }
    // A slot at angle pi keeps the reference normal and its side is the binormal.
    double side[3];
    SideAtAngle(side, r, b, kPi);
    expectNear3(side, b, 1e-15);
}

TEST(CurveFrameCacheTest, RibbonOffsetRowOfAStraightCurveAndOfABentOne) {
    const double line[] = {0, 0, 0, 1, 0, 0, 2, 0, 0};
    std::vector<double> offset;
    EXPECT_DOUBLE_EQ(RibbonOffsetRow(offset, line, 3), 2e-4);
    const double want[] = {0, 0, 2e-4, 1, 0, 2e-4, 2, 0, 2e-4};
    ASSERT_EQ(offset.size(), 9u);
    for (int k = 0; k < 9; ++k) EXPECT_NEAR(offset[k], want[k], 1e-18) << k;
    // A bent polyline: each offset is h away from its point and square to the central difference.
    const double bent[] = {0, 0, 0, 1, 0, 0, 2, 1, 0, 2, 2, 1, 1, 3, 2};
    const double h = RibbonOffsetRow(offset, bent, 5);
    double S = 0.0;
    for (int a = 1; a < 4; ++a) {
        double d[3];
        for (int c = 0; c < 3; ++c) d[c] = bent[3 * (a + 1) + c] - bent[3 * (a - 1) + c];
        S += std::sqrt(dot(d, d));
        double u[3];
        for (int c = 0; c < 3; ++c) u[c] = offset[3 * a + c] - bent[3 * a + c];
        EXPECT_NEAR(std::sqrt(dot(u, u)), h, 1e-15);
        EXPECT_NEAR(dot(u, d), 0.0, 1e-15);
    }
    EXPECT_NEAR(h, 1e-4 * S, 1e-18);
    // Two points have no interior difference: a ribbon of no width on the curve.
    EXPECT_EQ(RibbonOffsetRow(offset, line, 2), 0.0);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(offset[k], line[k]);
}

TEST(CurveFrameCacheTest, SwitchedOnSlotsComeOutSortedWithTheirNormals) {
    const Line line;
    CurveFrameCache cache;
    ASSERT_TRUE(cache.computeCurveNormals(line, cubicKnots(2, 1.0), 3, 2, 4));
    // Slots 1 and 3 share a parameter; slot 2 is off; the angle array is one short.
    const std::vector<double> params = {1.5, 0.5, 0.7, 0.5, 0.1};
    const std::vector<bool> toggles = {true, true, false, true, true};
    const std::vector<double> radii = {1.0, 2.0, 3.0, 4.0, 5.0};
    const std::vector<double> angles = {kPi, 1.5 * kPi, kPi, 2.0 * kPi};
    const std::vector<CurveAttrSample> samples = SwitchedOnSamples(cache, line, params, toggles, radii, angles);
    ASSERT_EQ(samples.size(), 3u);
    EXPECT_EQ(samples[0].param, 0.5);
    EXPECT_EQ(samples[1].param, 0.5);
    EXPECT_EQ(samples[2].param, 1.5);
    EXPECT_EQ(samples[2].radius, 1.0);
    const double minusZ[3] = {0.0, 0.0, -1.0};
    expectNear3(samples[2].normal, minusZ, 1e-15);
    // The two at 0.5 in either order: radius 2 with the binormal, radius 4 opposite the normal.
    for (const CurveAttrSample& s : {samples[0], samples[1]}) {
        const double want2[3] = {0.0, 1.0, 0.0}, want4[3] = {0.0, 0.0, 1.0};
        expectNear3(s.normal, s.radius == 2.0 ? want2 : want4, 1e-15);
    }
    EXPECT_TRUE(SwitchedOnSamples(cache, line, params, std::vector<bool>(5, false), radii, angles).empty());
}
