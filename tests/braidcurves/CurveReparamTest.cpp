// Braid curve samples across a rebuild: arc lengths and parameters back and forth, twist angles in
// the curve's frame and back on a reparameterised copy, and the straightened curve's length
// against scipy's integral of the original.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <vector>

#include "core/CurveMath.h"
#include "core/CurveReparam.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

/// A bent cubic of six CVs over knots [0, 0, 0, a, b, c, c, c] with uneven spans.
ReparamCurve Bent(double scale = 1.0) {
    ReparamCurve c;
    const double p[6][3] = {{0, 0, 0}, {1, 0.5, 0}, {2, 1.5, 0.5}, {3, 1.0, 1.5}, {4, 0.0, 1.0}, {5, 0.5, 0.0}};
    for (const auto& q : p) c.cvs.insert(c.cvs.end(), {q[0], q[1], q[2], 1.0});
    for (double k : {0.0, 0.0, 0.0, 0.7, 1.1, 3.0, 3.0, 3.0}) c.knots.push_back(k * scale);
    c.degree = 3;
    c.spans = 3;
    return c;
}

void PointAt(const ReparamCurve& c, double u, double out[3]) {
    SampleNURBSCurve(reinterpret_cast<double(*)[3]>(out), &u, 1, reinterpret_cast<const double(*)[4]>(c.cvs.data()),
                     c.numCVs(), c.knots.data(), c.degree);
}

double Dot(const double* a, const double* b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

}  // namespace

TEST(CurveReparamTest, ArcLengthsAndParametersAreInversesInsideAndOutsideTheDomain) {
    SampledCurve s;
    ASSERT_TRUE(SampleCurveForReparam(s, Bent(), 5));
    EXPECT_EQ(s.numSamples, 48u);
    EXPECT_EQ(s.sourceParams()[0], 0.0);
    EXPECT_NEAR(s.sourceParams()[47], 3.0, 1e-12);
    const std::vector<double> params = {-0.4, 0.0, 0.3, 0.7, 1.9, 2.999, 3.0, 3.6};
    const std::vector<double> lengths = ArcLengthsFromParams(s, params.data(), params.size());
    EXPECT_EQ(lengths[1], 0.0);
    EXPECT_LT(lengths[0], 0.0);
    EXPECT_NEAR(lengths[6], s.length(), 1e-12);
    EXPECT_GT(lengths[7], s.length());
    for (std::size_t k = 1; k < lengths.size(); ++k) EXPECT_GT(lengths[k], lengths[k - 1]);
    const std::vector<double> back = ParamsFromArcLengths(s, lengths.data(), lengths.size());
    for (std::size_t k = 0; k < params.size(); ++k) EXPECT_NEAR(back[k], params[k], 1e-12) << k;
}

TEST(CurveReparamTest, SamplesKeepTheirPlaceAndTwistOnAReparameterisedCurve) {
    // The same curve with its knots scaled by 4: every point moves to four times its parameter.
    const ReparamCurve before = Bent(1.0), after = Bent(4.0);
    SampledCurve s0, s1;
    ASSERT_TRUE(SampleCurveForReparam(s0, before, 5));
    ASSERT_TRUE(SampleCurveForReparam(s1, after, 5));
    const std::vector<double> params = {0.2, 0.9, 1.6, 2.8};
    // Normals at known angles in the first curve's frame.
    std::vector<double> normals;
    ReparamFrameSearch search0(s0);
    const double angles[] = {0.3, 1.2, -2.0, 2.9};
    for (int j = 0; j < 4; ++j) {
        double N[3], B[3];
        search0.frameAt(params[j], N, B);
        for (int c = 0; c < 3; ++c) normals.push_back(std::cos(angles[j]) * N[c] + std::sin(angles[j]) * B[c]);
    }
    const std::vector<double> twisting = TwistingFromNormals(s0, normals.data(), 4, params.data(), 4);
    ASSERT_EQ(twisting.size(), 10u);
    EXPECT_EQ(twisting[6], 0.0);
    for (int j = 1; j < 4; ++j) EXPECT_NEAR(twisting[6 + j], angles[j] - angles[0], 1e-12);
    const std::vector<double> lengths = ArcLengthsFromParams(s0, params.data(), params.size());
    std::vector<double> newParams = ParamsFromArcLengths(s1, lengths.data(), lengths.size());
    std::vector<double> newNormals;
    NormalsFromTwisting(newNormals, newParams, s1, twisting, false);
    ASSERT_EQ(newNormals.size(), 12u);
    for (int j = 0; j < 4; ++j) {
        double p0[3], p1[3];
        PointAt(before, params[j], p0);
        PointAt(after, newParams[j], p1);
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(p1[c], p0[c], 1e-3) << j;
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(newNormals[3 * j + c], normals[3 * j + c], 1e-6) << j;
    }
    // Dropping the twist leaves one normal at the start: the start frame turned by the first
    // sample's angle.
    std::vector<double> reset = newParams, resetNormals;
    NormalsFromTwisting(resetNormals, reset, s1, twisting, true);
    ASSERT_EQ(reset.size(), 1u);
    EXPECT_EQ(reset[0], 0.0);
    ASSERT_EQ(resetNormals.size(), 3u);
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(resetNormals[c], std::cos(angles[0]) * s1.normals()[c] + std::sin(angles[0]) * s1.binormals()[c],
                    1e-6);
    // No twisting stored: nothing at all.
    std::vector<double> none = newParams, noneNormals;
    NormalsFromTwisting(noneNormals, none, s1, {}, false);
    EXPECT_TRUE(none.empty());
    EXPECT_TRUE(noneNormals.empty());
}

TEST(CurveReparamTest, AnOppositeStartTangentStillGivesAUnitNormal) {
    SampledCurve s;
    ASSERT_TRUE(SampleCurveForReparam(s, Bent(), 3));
    std::vector<double> twisting(6);
    for (int c = 0; c < 3; ++c) {
        twisting[c] = -s.tangents()[c];
        twisting[3 + c] = s.normals()[c];
    }
    std::vector<double> params, normals;
    NormalsFromTwisting(normals, params, s, twisting, false);
    ASSERT_EQ(normals.size(), 3u);
    EXPECT_NEAR(Dot(normals.data(), normals.data()), 1.0, 1e-12);
    EXPECT_NEAR(Dot(normals.data(), s.tangents()), 0.0, 1e-12);
}

TEST(CurveReparamTest, TheStraightenedCurveKeepsTheLengthScipyIntegrates) {
    const ReparamCurve c = Bent();
    double start[3];
    PointAt(c, 0.0, start);
    const double tangent[3] = {1.0, 0.5, 0.0};
    std::vector<double> points;
    ASSERT_TRUE(StraightenedControlPoints(points, c, start, tangent));
    ASSERT_EQ(points.size(), 18u);
    std::ostringstream in;
    in.precision(17);
    auto line = [&](const std::vector<double>& cvs, int stride) {
        for (double k : c.knots) in << k << ' ';
        for (std::size_t i = 0; i < cvs.size(); i += stride) in << cvs[i] << ' ' << cvs[i + 1] << ' ' << cvs[i + 2] << ' ';
        in << '\n';
    };
    line(c.cvs, 4);
    line(points, 3);
    const auto lengths = mavotest::pythonRows(R"PY(
import sys, numpy as np
from scipy.interpolate import BSpline
from scipy.integrate import quad
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    if not v: continue
    k = v[:8]; c = np.array(v[8:]).reshape(6, 3)
    kk = np.array([k[0]] + k + [k[-1]])
    d = BSpline(kk, c, 3).derivative()
    total = sum(quad(lambda t: np.linalg.norm(d(t)), a, b, epsabs=1e-13, epsrel=1e-13)[0]
                for a, b in zip(k[2:-3], k[3:-2]) if b > a)
    print(repr(total))
)PY",
                                              {}, in.str());
    ASSERT_EQ(lengths.size(), 2u);
    EXPECT_NEAR(lengths[1][0], lengths[0][0], 1e-6 * lengths[0][0]);
    // Straight along the start tangent, from the start point.
    const double dir[3] = {1.0 / std::sqrt(1.25), 0.5 / std::sqrt(1.25), 0.0};
    for (int i = 0; i < 6; ++i) {
        double d[3];
        for (int e = 0; e < 3; ++e) d[e] = points[3 * i + e] - start[e];
        const double along = Dot(d, dir);
        for (int e = 0; e < 3; ++e) EXPECT_NEAR(d[e], along * dir[e], 1e-12) << i;
    }
    // A curve of no length is not straightened.
    ReparamCurve point = c;
    for (std::size_t k = 0; k < point.cvs.size(); ++k) point.cvs[k] = k % 4 == 3 ? 1.0 : 0.0;
    EXPECT_FALSE(StraightenedControlPoints(points, point, start, tangent));
}
