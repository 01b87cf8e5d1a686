// Curve evaluation, sample placement and arc length, checked against closed forms and against
// scipy's BSpline on the padded textbook knot vector.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <sstream>
#include <vector>

#include "core/CurveMath.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

using P3 = double[3];
using P4 = double[4];

double bernstein3(double t, int i) {
    const double s = 1 - t;
    switch (i) {
        case 0: return s * s * s;
        case 1: return 3 * t * s * s;
        case 2: return 3 * t * t * s;
        default: return t * t * t;
    }
}

TEST(CurveSampling, ClampedCubicIsItsBernsteinForm) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-5, 5);
    double cvs[4][3];
    for (auto& p : cvs)
        for (double& x : p) x = u(rng);
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    std::vector<double> t(101);
    for (int i = 0; i <= 100; ++i) t[i] = i / 100.0;
    std::vector<double> out(3 * t.size());
    SampleBSplineCurve(reinterpret_cast<P3*>(out.data()), t.data(), t.size(), cvs, 4, knots, 3);
    for (std::size_t i = 0; i < t.size(); ++i)
        for (int c = 0; c < 3; ++c) {
            double b = 0;
            for (int k = 0; k < 4; ++k) b += bernstein3(t[i], k) * cvs[k][c];
            EXPECT_NEAR(out[3 * i + c], b, 1e-14);
        }
    // The range ends give the end control points exactly.
    EXPECT_EQ(out[0], cvs[0][0]);
    EXPECT_EQ(out[3 * 100 + 2], cvs[3][2]);
}

TEST(CurveSampling, RationalQuarterCircleLiesOnTheCircle) {
    const double w = std::sqrt(0.5);
    const double cvs[3][4] = {{1, 0, 0, 1}, {w, w, 0, w}, {0, 1, 0, 1}};
    const double knots[4] = {0, 0, 1, 1};
    std::vector<double> t(1001);
    for (int i = 0; i <= 1000; ++i) t[i] = i / 1000.0;
    std::vector<double> out(3 * t.size());
    SampleNURBSCurve(reinterpret_cast<P3*>(out.data()), t.data(), t.size(), cvs, 3, knots, 2);
    for (std::size_t i = 0; i < t.size(); ++i)
        EXPECT_NEAR(std::hypot(out[3 * i], out[3 * i + 1]), 1.0, 1e-15) << t[i];
}

/// Random curves of every degree with Maya-style knots (repeats included), evaluated here and by
/// scipy on the textbook vector padded by one knot at each end.
TEST(CurveSampling, AgreesWithScipyBSpline) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> u(-2, 2), w(0.3, 3);
    struct Case {
        unsigned p, n;
        std::vector<double> knots, cvs, params;
    };
    std::vector<Case> cases;
    std::ostringstream in;
    in.precision(17);
    for (int k = 0; k < 40; ++k) {
        Case c;
        c.p = 1 + k % 4;
        c.n = c.p + 1 + rng() % 9;
        const unsigned m = c.n + c.p - 1;
        double x = u(rng);
        for (unsigned i = 0; i < m; ++i) {
            // Repeats inside the range; the range's end spans keep a length, which scipy's search
            // at the range end needs.
            if (i == 0 || i == c.p || i == c.n - 1 || rng() % 4 != 0) x += w(rng) * 0.5;
            c.knots.push_back(x);
        }
        for (unsigned i = 0; i < c.n; ++i) {
            const double wt = k % 2 ? w(rng) : 1.0;
            for (int d = 0; d < 3; ++d) c.cvs.push_back(u(rng) * wt);
            c.cvs.push_back(wt);
        }
        const double a = c.knots[c.p - 1], b = c.knots[c.n - 1];
        for (int i = 0; i <= 50; ++i) c.params.push_back(a + (b - a) * i / 50.0);
        in << c.p << ' ' << c.n;
        for (double v : c.knots) in << ' ' << v;
        for (double v : c.cvs) in << ' ' << v;
        for (double v : c.params) in << ' ' << v;
        in << '\n';
        cases.push_back(std::move(c));
    }
    const auto ref = mavotest::pythonRows(R"PY(
import sys, numpy as np
from scipy.interpolate import BSpline
for line in sys.stdin:
    v = line.split()
    if not v: continue
    p, n = int(v[0]), int(v[1]); m = n + p - 1
    vals = [float(x) for x in v[2:]]
    k = vals[:m]; c = np.array(vals[m:m + 4 * n]).reshape(n, 4); t = np.array(vals[m + 4 * n:])
    kk = np.array([k[0] - 1.0] + k + [k[-1] + 1.0])
    h = BSpline(kk, c, p, extrapolate=True)(t)
    out = h[:, :3] / h[:, 3:4]
    print(' '.join(repr(x) for x in out.ravel()))
)PY",
                                          {}, in.str());
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        std::vector<double> out(3 * c.params.size());
        SampleNURBSCurve(reinterpret_cast<P3*>(out.data()), c.params.data(), c.params.size(),
                         reinterpret_cast<const P4*>(c.cvs.data()), c.n, c.knots.data(), c.p);
        ASSERT_EQ(ref[k].size(), out.size()) << "case " << k << " degree " << c.p << " cvs " << c.n;
        for (std::size_t i = 0; i < out.size(); ++i)
            EXPECT_NEAR(out[i], ref[k][i], 1e-12 * std::max(1.0, std::fabs(ref[k][i]))) << "case " << k;
    }
}

TEST(CurveSampling, SpanWalkEdgeCases) {
    // Degree 1: a parameter on knot k(i) gives control point i.
    const double lin[4] = {0, 1, 2, 3};
    const double knots1[4] = {0, 1, 3, 4};
    const double at[4] = {0, 1, 3, 4};
    double out[6];
    SampleBSplineCurve(out, at, 4, lin, 4, knots1, 1);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], lin[i]);
    // Outside the range the end spans extrapolate.
    const double ext[2] = {-1, 5};
    SampleBSplineCurve(out, ext, 2, lin, 4, knots1, 1);
    EXPECT_DOUBLE_EQ(out[0], -1.0);
    EXPECT_DOUBLE_EQ(out[1], 4.0);
    // A parameter below an earlier one stays on the span reached: span [3, 4] extrapolated to 0.
    const double back[2] = {3.5, 0.0};
    SampleBSplineCurve(out, back, 2, lin, 4, knots1, 1);
    EXPECT_DOUBLE_EQ(out[0], 2.5);
    EXPECT_DOUBLE_EQ(out[1], -1.0);
    // Degrees the evaluators cannot blend write nothing.
    std::vector<double> cv(10, 1.0), kn(14, 0.0);
    for (int i = 0; i < 14; ++i) kn[i] = i;
    const double x = 7;
    out[0] = 42;
    SampleBSplineCurve(out, &x, 1, cv.data(), 10, kn.data(), 5);
    EXPECT_EQ(out[0], 42);
    SampleBSplineCurve(out, &x, 1, cv.data(), 10, kn.data(), 0);
    EXPECT_EQ(out[0], 42);
    SampleBSplineCurve(out, &x, 1, cv.data(), 3, kn.data(), 3);
    EXPECT_EQ(out[0], 42);
}

TEST(CurveSampling, KnotsAreValid) {
    const double zeros[6] = {0, 0, 0, 0, 0, 0};
    EXPECT_FALSE(KnotsAreValid(zeros, 4, 3));
    const double good[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_TRUE(KnotsAreValid(good, 4, 3));
    const double nanK[6] = {0, 0, std::nan(""), 1, 1, 1};
    EXPECT_FALSE(KnotsAreValid(nanK, 4, 3));
    const double big[6] = {0, 0, 0, 1, 1, 3.4028234663852886e38};
    EXPECT_FALSE(KnotsAreValid(big, 4, 3));
    const double down[6] = {0, 0, 1, 0.5, 1, 1};
    EXPECT_FALSE(KnotsAreValid(down, 4, 3));
    const double low[6] = {-3.5e38, 0, 0, 1, 1, 1};
    EXPECT_FALSE(KnotsAreValid(low, 4, 3));
}

TEST(SamplePlacement, ParametersFromSamples) {
    const double params[5] = {0, 0.1, 0.5, 0.6, 2.0};
    const double even[5] = {0, 1, 2, 3, 4};
    double out[5] = {9, 9, 9, 9, 9};
    ComputeParametersFromSamples(out, params, 5, even, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], params[i]);
    double one = 9;
    ComputeParametersFromSamples(&one, params, 1, even, nullptr);
    EXPECT_EQ(one, 9);
    // Targets between samples interpolate; beyond the end the last interval extrapolates.
    const double targets[5] = {0.5, 1, 1, 3.5, 5};
    ComputeParametersFromSamples(out, params, 5, even, targets);
    EXPECT_DOUBLE_EQ(out[0], 0.05);
    EXPECT_DOUBLE_EQ(out[1], 0.1);
    EXPECT_DOUBLE_EQ(out[3], 1.3);
    EXPECT_DOUBLE_EQ(out[4], 3.4);
    // A measure that never grows spreads the parameters uniformly instead of dividing by zero.
    const double flat[5] = {2, 2, 2, 2, 2};
    ComputeParametersFromSamples(out, params, 5, flat, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_DOUBLE_EQ(out[i], 0.5 * i);
    // A single repeated sample: finite, monotone parameters.
    const double step[5] = {0, 1, 1, 2, 3};
    ComputeParametersFromSamples(out, params, 5, step, nullptr);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(std::isfinite(out[i]));
    for (int i = 1; i < 5; ++i) EXPECT_GE(out[i], out[i - 1]);
}

TEST(SamplePlacement, OptimalSamplingParams) {
    // Evenly spaced points keep their parameters.
    std::vector<double> p(9), pts(27);
    for (int i = 0; i < 9; ++i) {
        p[i] = 0.3 * i * i;
        pts[3 * i] = i;
        pts[3 * i + 1] = 2 * i;
    }
    std::vector<double> q = p;
    ComputeOptimalSamplingParams(q.data(), 9, reinterpret_cast<P3*>(pts.data()), nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_NEAR(q[i], p[i], 1e-12);
    // With vectors the measure grows by chord / (sqrt|V(i-1)| + sqrt|V(i)|): vectors of length
    // 16 on the second half quarter its measure per chord, so its samples spread wider apart.
    std::vector<double> v(27, 0.0);
    for (int i = 0; i < 9; ++i) v[3 * i] = i < 4 ? 1.0 : 16.0;
    q = p;
    ComputeOptimalSamplingParams(q.data(), 9, reinterpret_cast<P3*>(pts.data()), reinterpret_cast<P3*>(v.data()));
    std::vector<double> c(9, 0.0);
    for (int i = 1; i < 9; ++i) {
        const double s0 = std::sqrt(v[3 * i - 3]), s1 = std::sqrt(v[3 * i]);
        c[i] = c[i - 1] + std::sqrt(5.0) / (s0 + s1);
    }
    std::vector<double> expect(9);
    ComputeParametersFromSamples(expect.data(), p.data(), 9, c.data(), nullptr);
    for (int i = 0; i < 9; ++i) EXPECT_DOUBLE_EQ(q[i], expect[i]);
    EXPECT_LT(q[4], p[4]);
}

TEST(ArcLength, StraightPiecesGiveTheChord) {
    for (unsigned d = 1; d <= 4; ++d) {
        double pts[5][3];
        for (unsigned k = 0; k <= d; ++k) {
            const double t = double(k * k) / (d * d);  // unevenly placed on the chord
            pts[k][0] = 1 + 3 * t;
            pts[k][1] = -2 + 4 * t;
            pts[k][2] = 12 * t;
        }
        EXPECT_NEAR(ComputeBezierCurveLength(pts, d, 1e-6), 13.0, 1e-12) << d;
    }
    double none[6][3] = {};
    EXPECT_EQ(ComputeBezierCurveLength(none, 5, 1e-6), 0.0);
    // Closed pieces (first and last point equal) are measured, not divided by a zero chord.
    const double loop[4][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}};
    const double l = ComputeBezierCurveLength(loop, 3, 1e-9);
    EXPECT_TRUE(std::isfinite(l));
    EXPECT_GT(l, 1.0);
}

TEST(ArcLength, DegreeAndCountRules) {
    std::vector<double> cvs4(40), cvs3(30), knots(20);
    std::mt19937 rng(5);
    std::uniform_real_distribution<double> u(-1, 1);
    for (int i = 0; i < 10; ++i) {
        for (int c = 0; c < 3; ++c) cvs3[3 * i + c] = cvs4[4 * i + c] = u(rng);
        cvs4[4 * i + 3] = 1.0;
    }
    for (int i = 0; i < 20; ++i) knots[i] = i;
    const auto* c4 = reinterpret_cast<P4*>(cvs4.data());
    const auto* c3 = reinterpret_cast<P3*>(cvs3.data());
    EXPECT_EQ(ComputeNURBSCurveLength(c4, 10, knots.data(), 5, 1e-6), 0.0);
    EXPECT_EQ(ComputeNURBSCurveLength(c4, 3, knots.data(), 3, 1e-6), 0.0);
    EXPECT_EQ(ComputeBSplineCurveLength(c3, 4, knots.data(), 4, 1e-6), 0.0);
    // Weights 1: the same as the B-spline on the same points.
    for (unsigned d = 1; d <= 4; ++d)
        EXPECT_DOUBLE_EQ(ComputeNURBSCurveLength(c4, 10, knots.data(), d, 1e-7),
                         ComputeBSplineCurveLength(c3, 10, knots.data(), d, 1e-7));
    // Other weights: the length of the first three homogeneous components.
    std::vector<double> w4 = cvs4;
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 4; ++c) w4[4 * i + c] *= 1.0 + 0.1 * i;
    std::vector<double> w3(30);
    for (int i = 0; i < 10; ++i)
        for (int c = 0; c < 3; ++c) w3[3 * i + c] = w4[4 * i + c];
    EXPECT_DOUBLE_EQ(ComputeNURBSCurveLength(reinterpret_cast<P4*>(w4.data()), 10, knots.data(), 3, 1e-7),
                     ComputeBSplineCurveLength(reinterpret_cast<P3*>(w3.data()), 10, knots.data(), 3, 1e-7));
    // A clamped four-point cubic is one piece whose control points are the CVs.
    const double clamped[6] = {0, 0, 0, 2, 2, 2};
    EXPECT_DOUBLE_EQ(ComputeBSplineCurveLength(c3, 4, clamped, 3, 1e-8), ComputeBezierCurveLength(c3, 3, 1e-8));
    // An interior knot repeated three times splits the curve at a control point; the zero spans
    // between the repeats add nothing.
    const double split[10] = {0, 0, 0, 1, 1, 1, 2, 2, 2, 0};
    const double whole = ComputeBSplineCurveLength(c3, 7, split, 3, 1e-9);
    EXPECT_NEAR(whole, ComputeBezierCurveLength(c3, 3, 1e-9) + ComputeBezierCurveLength(c3 + 3, 3, 1e-9), 1e-12);
}

/// A circular arc and a helix, as interpolating cubic splines made by scipy: their length here
/// equals scipy's quadrature of |C'| within the tolerance, and the closed form within the
/// interpolation's own error.
TEST(ArcLength, ArcAndHelixAgainstQuadrature) {
    const auto ref = mavotest::pythonRows(R"PY(
import numpy as np
from scipy.interpolate import make_interp_spline
from scipy.integrate import quad
for kind in ('arc', 'helix'):
    t = np.linspace(0.0, 2.5, 60)
    if kind == 'arc':
        pts = np.stack([3 * np.cos(t), 3 * np.sin(t), 0 * t], 1); exact = 3 * 2.5
    else:
        pts = np.stack([2 * np.cos(t), 2 * np.sin(t), 0.5 * t], 1); exact = 2.5 * np.sqrt(4.25)
    s = make_interp_spline(t, pts, k=3)
    d = s.derivative()
    length = sum(quad(lambda x: np.linalg.norm(d(x)), a, b, epsabs=1e-13, epsrel=1e-13)[0]
                 for a, b in zip(s.t[3:-4], s.t[4:-3]) if b > a)
    print(len(s.c), repr(length), repr(exact), ' '.join(repr(x) for x in s.t[1:-1]),
          ' '.join(repr(x) for x in s.c.ravel()))
)PY");
    ASSERT_EQ(ref.size(), 2u);
    for (const auto& row : ref) {
        const unsigned n = static_cast<unsigned>(row[0]);
        const double quadLen = row[1], exact = row[2];
        const double* knots = &row[3];
        const auto* cvs = reinterpret_cast<const P3*>(&row[3 + n + 2]);
        ASSERT_EQ(row.size(), 3 + (n + 2) + 3 * n);
        for (double tol : {1e-4, 1e-8}) {
            const double l = ComputeBSplineCurveLength(cvs, n, knots, 3, tol);
            EXPECT_NEAR(l, quadLen, std::max(tol * 10, 1e-10)) << tol;
        }
        EXPECT_NEAR(ComputeBSplineCurveLength(cvs, n, knots, 3, 1e-10), exact, 1e-5);
        // Tolerance 0 refines every piece to the depth limit: the best estimate there is.
        EXPECT_NEAR(ComputeBSplineCurveLength(cvs, n, knots, 3, 0.0), quadLen, 1e-10);
    }
}

TEST(ArcLength, SamplingRateFromSampleCount) {
    const double cvs[4][4] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {2, 0, 0, 1}, {3, 0, 0, 1}};
    const double knots[6] = {0, 0, 0, 1, 1, 1};
    EXPECT_NEAR(ConvertNumSamplesToSamplingRate(101, cvs, knots, 4), 100.0 / 3.0, 1e-12);
    EXPECT_EQ(ConvertNumSamplesToSamplingRate(1, cvs, knots, 4), 0.0);
}

}  // namespace
