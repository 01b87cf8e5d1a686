// The curve generator: sample counts, arc-length spacing with radius and tapering, frames with
// twist and radius splines, the reference form; samples checked against scipy's evaluation of the
// same NURBS curve. Also the braid input records: the version-1 rate and the reference curve.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <vector>

#include "core/BraidInput.h"
#include "core/CurveGenerator.h"
#include "core/CurveMath.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

using P4 = double[4];

/// A straight cubic of the given length with unit-speed parameterisation: clamped knots
/// 0,0,0,L,L,L put the four CVs at thirds.
struct Line {
    double cvs[4][4];
    double knots[6];
    explicit Line(double L) {
        for (int i = 0; i < 4; ++i) {
            cvs[i][0] = L * i / 3.0;
            cvs[i][1] = cvs[i][2] = 0.0;
            cvs[i][3] = 1.0;
        }
        const double k[6] = {0, 0, 0, L, L, L};
        std::copy(k, k + 6, knots);
    }
};

/// A rational planar arc-like curve with seven CVs and uneven knots.
struct Wavy {
    std::vector<double> cvs, knots;
    Wavy() {
        const double pts[7][3] = {{0, 0, 0}, {2, 1, 0}, {4, -1, 1}, {6, 2, 0}, {8, 0, -1}, {9, 3, 0}, {12, 1, 2}};
        const double w[7] = {1, 1.5, 0.8, 1, 2, 1, 1};
        for (int i = 0; i < 7; ++i) {
            for (int c = 0; c < 3; ++c) cvs.push_back(pts[i][c] * w[i]);
            cvs.push_back(w[i]);
        }
        knots = {0, 0, 0, 1, 2.5, 3, 4, 4, 4};
    }
    const P4* cv() const { return reinterpret_cast<const P4*>(cvs.data()); }
};

double dist(const double* a, const double* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) + (a[2] - b[2]) * (a[2] - b[2]));
}

TEST(CurveGeneratorCount, CountTable) {
    Line line(10.0);
    struct Row {
        double rate;
        int maxN;
        unsigned long expect;
    } rows[] = {
        {4.0, 5000, 41}, {1.0, 5000, 16}, {10.0, 5000, 101}, {10.0, 50, 50}, {4.0, 10, 16}, {0.0, 5000, 16},
        {-3.0, 5000, 16}, {std::nan(""), 5000, 16}, {4.0, -7, 16}, {1e300, 5000, 5000},
        {std::numeric_limits<double>::infinity(), 300, 300},
    };
    for (const Row& r : rows) {
        CurveGenerator g;
        CurveProperties p;
        p.SamplingRate = r.rate;
        p.MaxNumSamples = r.maxN;
        g.setCurveProperties(p);
        EXPECT_EQ(g.estimateOutputNumSamples(line.cvs, 4, line.knots, 3), r.expect) << r.rate << ' ' << r.maxN;
        SampledCurve c;
        g.sampleNURBSCurve(c, line.cvs, 4, line.knots, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
        EXPECT_EQ(c.numSamples, r.expect);
    }
    Line shortLine(3.8);
    CurveGenerator g;
    EXPECT_EQ(g.estimateOutputNumSamples(shortLine.cvs, 4, shortLine.knots, 3), 16u);
}

TEST(CurveGeneratorSampling, StraightLineIsEvenlySpaced) {
    Line line(10.0);
    CurveGenerator g;
    SampledCurve c;
    c.seed = 5;
    g.sampleNURBSCurve(c, line.cvs, 4, line.knots, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
    ASSERT_EQ(c.numSamples, 41u);
    EXPECT_EQ(c.seed, 0u);
    for (std::uint32_t i = 0; i < 41; ++i) {
        EXPECT_NEAR(c.positions()[3 * i], 0.25 * i, 1e-12);
        EXPECT_NEAR(c.params()[i], 0.25 * i, 1e-10);
        EXPECT_NEAR(c.sourceParams()[i], 0.25 * i, 1e-12);
        EXPECT_NEAR(c.tangents()[3 * i], 1.0, 1e-14);
        EXPECT_NEAR(c.normals()[3 * i + 2], -1.0, 1e-14);
        EXPECT_NEAR(c.binormals()[3 * i + 1], 1.0, 1e-14);
    }
}

TEST(CurveGeneratorSampling, InvalidInputGivesAnEmptyCurve) {
    Line line(10.0);
    CurveGenerator g;
    SampledCurve c;
    const double equal[6] = {1, 1, 1, 1, 1, 1};
    g.sampleNURBSCurve(c, line.cvs, 4, equal, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(c.numSamples, 0u);
    // Degree 5 from the knot count: refused instead of reading past the evaluator's tables.
    std::vector<double> knots(12);
    for (int i = 0; i < 12; ++i) knots[i] = i;
    std::vector<double> cvs(32, 1.0);
    g.sampleNURBSCurve(c, reinterpret_cast<P4*>(cvs.data()), 8, knots.data(), 5, nullptr, 0, nullptr, nullptr, 0,
                       nullptr, nullptr);
    EXPECT_EQ(c.numSamples, 0u);
    // All control points on one spot: the length table is empty.
    double same[4][4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    g.sampleNURBSCurve(c, same, 4, line.knots, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(c.numSamples, 0u);
}

TEST(CurveGeneratorSampling, SamplesLieOnTheScipyCurve) {
    Wavy w;
    CurveGenerator g;
    SampledCurve c;
    const double up[3] = {0, 0, 1};
    const double radii[3] = {1.0, 0.2, 3.0}, rp[3] = {0.5, 2.0, 3.5};
    g.sampleNURBSCurve(c, w.cv(), 7, w.knots.data(), 3, up, 0, nullptr, nullptr, 3, radii, rp);
    ASSERT_GE(c.numSamples, 16u);
    std::ostringstream in;
    in.precision(17);
    for (double v : w.knots) in << v << ' ';
    in << '\n';
    for (double v : w.cvs) in << v << ' ';
    in << '\n';
    for (std::uint32_t i = 0; i < c.numSamples; ++i) in << c.sourceParams()[i] << ' ';
    in << '\n';
    const auto ref = mavotest::pythonRows(R"PY(
import sys, numpy as np
from scipy.interpolate import BSpline
rows = [[float(x) for x in l.split()] for l in sys.stdin if l.strip()]
k, c, t = rows[0], np.array(rows[1]).reshape(-1, 4), np.array(rows[2])
kk = np.array([k[0] - 1.0] + k + [k[-1] + 1.0])
h = BSpline(kk, c, 3)(t)
for p in h[:, :3] / h[:, 3:4]:
    print(repr(p[0]), repr(p[1]), repr(p[2]))
)PY",
                                          {}, in.str());
    ASSERT_EQ(ref.size(), c.numSamples);
    for (std::uint32_t i = 0; i < c.numSamples; ++i) EXPECT_LT(dist(c.positions() + 3 * i, ref[i].data()), 1e-9);
    // Frames: unit tangents, normals as long as binormals, all perpendicular.
    for (std::uint32_t i = 0; i < c.numSamples; ++i) {
        const double *T = c.tangents() + 3 * i, *N = c.normals() + 3 * i, *B = c.binormals() + 3 * i;
        EXPECT_NEAR(T[0] * N[0] + T[1] * N[1] + T[2] * N[2], 0.0, 1e-12);
        EXPECT_NEAR(std::hypot(N[0], N[1], N[2]), std::hypot(B[0], B[1], B[2]), 1e-12);
        EXPECT_GE(std::hypot(N[0], N[1], N[2]), 1e-4 * 0.999);
    }
    // The first normal is perpendicular to the up vector.
    EXPECT_NEAR(c.normals()[2], 0.0, 1e-12);
}

TEST(CurveGeneratorSampling, ConstantRadiusSpacesEvenlyInChordLength) {
    Wavy w;
    CurveGenerator g;
    CurveProperties p;
    p.SamplingRate = 20.0;
    g.setCurveProperties(p);
    SampledCurve c;
    const double radii[2] = {0.7, 0.7}, rp[2] = {0.0, 4.0};
    g.sampleNURBSCurve(c, w.cv(), 7, w.knots.data(), 3, nullptr, 0, nullptr, nullptr, 2, radii, rp);
    ASSERT_GT(c.numSamples, 100u);
    std::vector<double> chords;
    double mean = 0;
    for (std::uint32_t i = 1; i < c.numSamples; ++i) {
        chords.push_back(dist(c.positions() + 3 * i, c.positions() + 3 * (i - 1)));
        mean += chords.back();
    }
    mean /= chords.size();
    // The length table's central differences do not see an odd-even ripple of the samples, so the
    // passes leave one (about half a percent here); pairs of chords are even to a tighter bound.
    for (std::size_t i = 0; i < chords.size(); ++i) EXPECT_NEAR(chords[i] / mean, 1.0, 1e-2) << i;
    // On a straight line whose parameter speed varies sixfold, chords are arc lengths: even to the
    // passes' convergence.
    double uneven[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {5, 0, 0, 1}, {10, 0, 0, 1}};
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    SampledCurve l;
    g.sampleNURBSCurve(l, uneven, 4, knots, 3, nullptr, 0, nullptr, nullptr, 2, radii, rp);
    ASSERT_EQ(l.numSamples, 201u);
    for (std::uint32_t i = 1; i < l.numSamples; ++i)
        EXPECT_NEAR(l.positions()[3 * i] - l.positions()[3 * i - 3], 0.05, 0.05 * 1e-3) << i;
    // Constant radii give that radius everywhere.
    for (std::uint32_t i = 0; i < c.numSamples; ++i)
        EXPECT_NEAR(std::hypot(c.normals()[3 * i], c.normals()[3 * i + 1], c.normals()[3 * i + 2]), 0.7, 1e-12);
}

TEST(CurveGeneratorSampling, TaperingCrowdsTheEnd) {
    Line line(10.0);
    for (double taper : {0.5, -1.0, 0.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        CurveGenerator g;
        CurveProperties p;
        p.Tapering = taper;
        g.setCurveProperties(p);
        SampledCurve c;
        g.sampleNURBSCurve(c, line.cvs, 4, line.knots, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
        ASSERT_EQ(c.numSamples, 41u);
        for (double x : c.sampleData) ASSERT_TRUE(std::isfinite(x)) << taper;
        const double end = std::isfinite(taper) && taper > 0 ? taper : 0.01;
        const std::uint32_t n = c.numSamples;
        EXPECT_NEAR(std::fabs(c.normals()[2]), 1.0, 1e-14);
        EXPECT_NEAR(std::fabs(c.normals()[3 * (n - 1) + 2]), end, 1e-12);
        // Linear in normalised arc length.
        for (std::uint32_t i = 0; i < n; ++i) {
            const double s = c.positions()[3 * i] / 10.0;
            EXPECT_NEAR(std::fabs(c.normals()[3 * i + 2]), 1.0 + (end - 1.0) * s, 2e-3) << taper;
        }
        const double first = c.positions()[3], last = c.positions()[3 * (n - 1)] - c.positions()[3 * (n - 2)];
        EXPECT_LT(last, first);
    }
}

TEST(CurveGeneratorSampling, TwistFromGivenNormals) {
    Line line(10.0);
    CurveGenerator g;
    SampledCurve plain, twisted;
    g.sampleNURBSCurve(plain, line.cvs, 4, line.knots, 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
    // The transported normal is (0, 0, -1): giving it back means angle 0.
    const double same[1][3] = {{0, 0, -5}}, at[1] = {4.0};
    g.sampleNURBSCurve(twisted, line.cvs, 4, line.knots, 3, nullptr, 1, same, at, 0, nullptr, nullptr);
    for (std::size_t i = 0; i < plain.sampleData.size(); ++i)
        EXPECT_NEAR(twisted.sampleData[i], plain.sampleData[i], 1e-14);
    // One normal along +y: a constant quarter turn.
    const double y[1][3] = {{0, 2, 0}};
    g.sampleNURBSCurve(twisted, line.cvs, 4, line.knots, 3, nullptr, 1, y, at, 0, nullptr, nullptr);
    for (std::uint32_t i = 0; i < twisted.numSamples; ++i) {
        EXPECT_NEAR(twisted.normals()[3 * i + 1], 1.0, 1e-12);
        EXPECT_NEAR(twisted.binormals()[3 * i + 2], 1.0, 1e-12);
    }
    // Angles 0, 3 and -3 at parameters 0, 5 and 10: -3 is unwrapped to 2 pi - 3, next to 3, so the
    // twist keeps turning the same way through pi instead of swinging back through 0.
    const double turn[3][3] = {{0, 0, -1}, {0, std::sin(3.0), -std::cos(3.0)}, {0, std::sin(-3.0), -std::cos(-3.0)}};
    const double tp[3] = {0.0, 5.0, 10.0};
    g.sampleNURBSCurve(twisted, line.cvs, 4, line.knots, 3, nullptr, 3, turn, tp, 0, nullptr, nullptr);
    const double* Nm = twisted.normals() + 3 * 30;  // parameter 7.5
    EXPECT_GT(Nm[2], 0.99);
    const double* N = twisted.normals() + 3 * (twisted.numSamples - 1);
    EXPECT_NEAR(std::atan2(N[1], -N[2]), -3.0, 1e-9);
}

TEST(CurveGeneratorReference, CopiesCountAndDistribution) {
    Wavy w;
    CurveGenerator g;
    SampledCurve ref, out;
    const double radii[3] = {1.0, 0.2, 3.0}, rp[3] = {0.5, 2.0, 3.5};
    g.sampleNURBSCurve(ref, w.cv(), 7, w.knots.data(), 3, nullptr, 0, nullptr, nullptr, 3, radii, rp);
    ASSERT_GT(ref.numSamples, 16u);
    // A moved copy of the curve: same count, braid params copied, same normalised arc positions.
    Wavy moved;
    for (std::size_t i = 0; i < moved.cvs.size(); i += 4) moved.cvs[i] *= 1.5;
    g.sampleNURBSCurve(out, ref, moved.cv(), 7, moved.knots.data(), 3, nullptr, 0, nullptr, nullptr, 0, nullptr,
                       nullptr);
    ASSERT_EQ(out.numSamples, ref.numSamples);
    for (std::uint32_t i = 0; i < ref.numSamples; ++i) EXPECT_EQ(out.params()[i], ref.params()[i]);
    auto fractions = [](const SampledCurve& c) {
        std::vector<double> f(c.numSamples, 0.0);
        for (std::uint32_t i = 1; i < c.numSamples; ++i) f[i] = f[i - 1] + dist(c.positions() + 3 * i, c.positions() + 3 * i - 3);
        for (double& x : f) x /= f.back();
        return f;
    };
    const auto fr = fractions(ref), fo = fractions(out);
    for (std::uint32_t i = 0; i < ref.numSamples; ++i) EXPECT_NEAR(fo[i], fr[i], 2e-3) << i;
    SampledCurve tiny;
    tiny.setNumSamples(3);
    g.sampleNURBSCurve(out, tiny, w.cv(), 7, w.knots.data(), 3, nullptr, 0, nullptr, nullptr, 0, nullptr, nullptr);
    EXPECT_EQ(out.numSamples, 0u);
}

TEST(BraidInputRecords, VersionOneRate) {
    InputBraidData d;
    CurvePropertiesV1 v1;
    v1.NumSamples = 101;
    v1.NumRadialDiv = 8;
    v1.Tapering = 0.5;
    d.updateBraidProperties(v1);
    EXPECT_EQ(d.curveProperties.SamplingRate, 4.0);  // no reference curve yet
    EXPECT_EQ(d.curveProperties.NumRadialDiv, 8);
    EXPECT_EQ(d.curveProperties.MaxNumSamples, 5000);
    d.refCurve.cvs = {0, 0, 0, 1, 1, 0, 0, 1, 2, 0, 0, 1, 3, 0, 0, 1};
    d.refCurve.knots = {0, 0, 0, 1, 1, 1};
    d.updateBraidProperties(v1);
    EXPECT_NEAR(d.curveProperties.SamplingRate, 100.0 / 3.0, 1e-12);
    v1.NumSamples = 1;
    d.updateBraidProperties(v1);
    EXPECT_EQ(d.curveProperties.SamplingRate, 0.0);
    d.refCurve.cvs.resize(12);
    d.updateBraidProperties(v1);
    EXPECT_EQ(d.curveProperties.SamplingRate, 4.0);
    // A reference of zero length gives no usable rate: the default stays.
    d.refCurve.cvs.assign(16, 1.0);
    v1.NumSamples = 50;
    d.updateBraidProperties(v1);
    EXPECT_EQ(d.curveProperties.SamplingRate, 4.0);
}

TEST(BraidInputRecords, ReferenceCurve) {
    CurveData cur;
    cur.cvs = {0, 0, 0, 1, 2, 0, 0, 2, 4, 0, 0, 2, 3, 0, 0, 1};  // weights 1, 2, 2, 1 along x
    cur.knots = {0, 0, 0, 1, 1, 1};
    cur.radiusValues = {1, 2};
    cur.radiusParams = {0, 1};
    const double M[4][4] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {5, 6, 7, 1}};  // turn about z, move
    CurveData ref;
    UpdateRefCurve(ref, cur, M);
    ASSERT_EQ(ref.cvs.size(), 16u);
    EXPECT_EQ(ref.cvs[4], 5 * 2.0);
    EXPECT_EQ(ref.cvs[5], 2 + 6 * 2.0);
    EXPECT_EQ(ref.cvs[7], 2.0);
    EXPECT_EQ(ref.radiusValues, cur.radiusValues);
    // No normals: one default normal at knots[2], the unit (up row) x (start tangent).
    ASSERT_EQ(ref.normalValues.size(), 3u);
    ASSERT_EQ(ref.normalParams.size(), 1u);
    EXPECT_EQ(ref.normalParams[0], 0.0);
    // The tangent runs along world y, the up row is (-1, 0, 0): (-1,0,0) x (0,1,0) = (0,0,-1).
    EXPECT_NEAR(ref.normalValues[0], 0.0, 1e-15);
    EXPECT_NEAR(ref.normalValues[2], -1.0, 1e-15);
    // Normal values without parameters are replaced by the default normal too.
    cur.normalValues = {1, 0, 0};
    UpdateRefCurve(ref, cur, M);
    EXPECT_NEAR(ref.normalValues[2], -1.0, 1e-15);
    // With parameters they are turned by the matrix, not renormalised or moved.
    cur.normalValues = {2, 0, 0, 9, 9, 9};
    cur.normalParams = {0.5};
    UpdateRefCurve(ref, cur, M);
    EXPECT_EQ(ref.normalValues[1], 2.0);
    EXPECT_EQ(ref.normalValues[3], 9.0);
    // A start tangent along the up row falls back on another row: finite, unit.
    const double I[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}};
    CurveData upward;
    upward.cvs = {0, 0, 0, 1, 0, 1, 0, 1, 0, 2, 0, 1, 0, 3, 0, 1};
    upward.knots = {0, 0, 0, 1, 1, 1};
    UpdateRefCurve(ref, upward, I);
    ASSERT_EQ(ref.normalValues.size(), 3u);
    EXPECT_NEAR(std::hypot(ref.normalValues[0], ref.normalValues[1], ref.normalValues[2]), 1.0, 1e-15);
}

}  // namespace
