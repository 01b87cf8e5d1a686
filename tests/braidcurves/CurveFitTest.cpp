// Cubic B-spline fitting: the span and knot rules of the coarse-to-fine fit, recovery of a
// uniform spline from its own samples, and the tolerance-or-limit guarantee.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <algorithm>
#include <sstream>
#include <vector>

#include "core/CurveMath.h"
#include "mavotest/Process.h"

using namespace orvo::trelix;

namespace {

using P3 = double[3];

std::vector<double> evalFit(const std::vector<double>& cvs, const std::vector<double>& knots,
                            const std::vector<double>& t) {
    std::vector<double> out(3 * t.size());
    SampleBSplineCurve(reinterpret_cast<P3*>(out.data()), t.data(), t.size(),
                       reinterpret_cast<const P3*>(cvs.data()), static_cast<unsigned>(cvs.size() / 3), knots.data(),
                       3);
    return out;
}

/// Distance from p to the fitted curve, by dense sampling then golden refinement.
double distanceToCurve(const std::vector<double>& cvs, const std::vector<double>& knots, const double* p) {
    const int M = 4000;
    std::vector<double> t(M + 1);
    for (int i = 0; i <= M; ++i) t[i] = double(i) / M;
    const auto c = evalFit(cvs, knots, t);
    double best = 1e300;
    int bi = 0;
    for (int i = 0; i <= M; ++i) {
        const double d = std::hypot(c[3 * i] - p[0], c[3 * i + 1] - p[1], c[3 * i + 2] - p[2]);
        if (d < best) best = d, bi = i;
    }
    double lo = std::max(0.0, t[bi] - 1.0 / M), hi = std::min(1.0, t[bi] + 1.0 / M);
    for (int it = 0; it < 60; ++it) {
        const double a = lo + (hi - lo) / 3, b = hi - (hi - lo) / 3;
        const auto e = evalFit(cvs, knots, {a, b});
        const double da = std::hypot(e[0] - p[0], e[1] - p[1], e[2] - p[2]);
        const double db = std::hypot(e[3] - p[0], e[4] - p[1], e[5] - p[2]);
        (da < db ? hi : lo) = da < db ? b : a;
    }
    const auto e = evalFit(cvs, knots, {0.5 * (lo + hi)});
    return std::min(best, std::hypot(e[0] - p[0], e[1] - p[1], e[2] - p[2]));
}

void checkShape(const std::vector<double>& cvs, const std::vector<double>& knots, std::size_t maxSpans) {
    const std::size_t n = cvs.size() / 3;
    ASSERT_GE(n, 4u);
    ASSERT_EQ(knots.size(), n + 2);
    const std::size_t s = n - 3;
    EXPECT_EQ(s & (s - 1), 0u) << s;
    if (maxSpans >= 1) {
        EXPECT_LE(s, maxSpans);
    }
    EXPECT_EQ(knots[2], 0.0);
    EXPECT_EQ(knots[n - 1], 1.0);
    for (std::size_t i = 0; i < knots.size(); ++i)
        if (i != n - 1) {
            EXPECT_DOUBLE_EQ(knots[i], (double(i) - 2.0) / double(s));
        }
}

/// The regularised normal equations written out densely in numpy: scipy's design matrix on the
/// padded knots, lambda = 1e-4 trace / n times the first-difference matrix.
const char* kRegularisedFit = R"PY(
import sys, numpy as np
from scipy.interpolate import BSpline
for line in sys.stdin:
    v = [float(x) for x in line.split()]
    if not v: continue
    n, m, D = int(v[0]), int(v[1]), int(v[2]); v = v[3:]
    k = v[:n + 2]; t = np.array(v[n + 2:n + 2 + m]); y = np.array(v[n + 2 + m:]).reshape(m, D)
    kk = np.array([k[0] - 1.0] + k + [k[-1] + 1.0])
    B = BSpline.design_matrix(np.clip(t, kk[3], kk[n]), kk, 3).toarray()
    A = B.T @ B; lam = 1e-4 * np.trace(A) / n
    L = 2 * np.eye(n) - np.eye(n, k=1) - np.eye(n, k=-1); L[0, 0] -= 1; L[-1, -1] -= 1
    x = np.linalg.solve(A + lam * L, B.T @ y)
    print(' '.join(repr(z) for z in x.ravel()))
)PY";

TEST(CubicFit, LeastSquaresStepEqualsTheDenseRegularisedSolve) {
    std::mt19937 rng(21);
    std::uniform_real_distribution<double> u(0, 1);
    struct Case {
        std::size_t n, m, D;
        std::vector<double> knots, t, y;
    };
    std::vector<Case> cases;
    std::ostringstream in;
    in.precision(17);
    for (int k = 0; k < 12; ++k) {
        Case c;
        c.D = 1 + k % 3;
        c.n = 4 + rng() % 12;
        c.m = k < 2 ? 1 + rng() % 3 : 20 + rng() % 200;  // fewer values than CVs too
        double x = -u(rng);
        for (std::size_t i = 0; i < c.n + 2; ++i) {
            x += 0.05 + u(rng);
            c.knots.push_back(x);
        }
        const double a = c.knots[2], b = c.knots[c.n - 1];
        for (std::size_t i = 0; i < c.m; ++i) c.t.push_back(a + (b - a) * u(rng));
        std::sort(c.t.begin(), c.t.end());
        for (std::size_t i = 0; i < c.m * c.D; ++i) c.y.push_back(4 * u(rng) - 2);
        in << c.n << ' ' << c.m << ' ' << c.D;
        for (double v : c.knots) in << ' ' << v;
        for (double v : c.t) in << ' ' << v;
        for (double v : c.y) in << ' ' << v;
        in << '\n';
        cases.push_back(std::move(c));
    }
    const auto ref = mavotest::pythonRows(kRegularisedFit, {}, in.str());
    ASSERT_EQ(ref.size(), cases.size());
    for (std::size_t k = 0; k < cases.size(); ++k) {
        const Case& c = cases[k];
        std::vector<double> out(c.n * c.D);
        if (c.D == 1)
            FitCubicBSplineCVs(out.data(), c.knots.data(), c.n, c.y.data(), c.t.data(), c.m);
        else if (c.D == 2)
            FitCubicBSplineCVs(reinterpret_cast<double(*)[2]>(out.data()), c.knots.data(), c.n,
                               reinterpret_cast<const double(*)[2]>(c.y.data()), c.t.data(), c.m);
        else
            FitCubicBSplineCVs(reinterpret_cast<P3*>(out.data()), c.knots.data(), c.n,
                               reinterpret_cast<const P3*>(c.y.data()), c.t.data(), c.m);
        ASSERT_EQ(ref[k].size(), out.size());
        double scale = 1.0;
        for (double v : ref[k]) scale = std::max(scale, std::fabs(v));
        for (std::size_t i = 0; i < out.size(); ++i) EXPECT_NEAR(out[i], ref[k][i], 1e-9 * scale) << k << ' ' << i;
    }
}

/// A uniform cubic spline of 2^k spans with random CVs in [-1, 1]^3, its knots, and its samples at
/// 1,025 uniform parameters.
struct UniformSpline {
    std::size_t spans;
    std::vector<double> cvs, knots, t, points;
    UniformSpline(int k, std::mt19937& rng) : spans(std::size_t(1) << k) {
        std::uniform_real_distribution<double> u(-1, 1);
        const std::size_t n = spans + 3;
        cvs.resize(3 * n);
        knots.resize(n + 2);
        for (double& x : cvs) x = u(rng);
        for (std::size_t i = 0; i < n + 2; ++i) knots[i] = (double(i) - 2.0) / double(spans);
        knots[n - 1] = 1.0;
        t.resize(1025);
        for (int i = 0; i <= 1024; ++i) t[i] = i / 1024.0;
        points = evalFit(cvs, knots, t);
    }
};

/// Samples of a uniform spline of 2^k spans: the fit ends on 2^k spans and stays within a small
/// multiple of the deviation that the membrane term gives the solve at the true parameters (the
/// chord-length search moves the parameters off the true ones by about as much again).
TEST(CubicFit, RecoversAUniformSplineFromItsSamples) {
    std::mt19937 rng(7);
    for (int k : {0, 1, 2, 3, 4}) {
        const UniformSpline spline(k, rng);
        const std::size_t s = spline.spans, n = s + 3;
        const std::vector<double>&cvs = spline.cvs, &knots = spline.knots, &t = spline.t, &pts = spline.points;
        std::vector<double> direct(3 * n);
        FitCubicBSplineCVs(reinterpret_cast<P3*>(direct.data()), knots.data(), n,
                           reinterpret_cast<const P3*>(pts.data()), t.data(), t.size());
        double directDev = 0;
        const auto dc = evalFit(direct, knots, t);
        for (std::size_t i = 0; i < dc.size(); ++i) directDev = std::max(directDev, std::fabs(dc[i] - pts[i]));
        std::vector<double> fc, fk;
        FitCubicBSpline(fc, fk, reinterpret_cast<const P3*>(pts.data()), t.size(), s, 1e-12);
        checkShape(fc, fk, s);
        ASSERT_EQ(fc.size(), cvs.size()) << k;
        for (int i = 0; i < 1024; i += 7)
            EXPECT_LE(distanceToCurve(fc, fk, &pts[3 * i]), 2.5 * directDev + 1e-12) << k << ' ' << i;
    }
}

/// Samples of a uniform spline of 2^k spans at uniform parameters. The fit's control points are the
/// regularised least-squares solution at the fit's own final parameters, computed independently by
/// numpy; and as the first-difference weight shrinks they and the parameters approach the true
/// ones in proportion to the weight, the first-order effect of the regularisation.
TEST(CubicFit, GivesBackTheControlPointsOfAUniformSplineUpToTheRegularisation) {
    std::mt19937 rng(7);
    std::ostringstream in;
    in.precision(17);
    std::vector<std::vector<double>> fits;
    for (int k : {0, 1, 2, 3, 4, 5}) {
        SCOPED_TRACE(k);
        const UniformSpline spline(k, rng);
        const std::size_t s = spline.spans, n = s + 3;
        const std::vector<double>&cvs = spline.cvs, &knots = spline.knots, &t = spline.t, &pts = spline.points;
        const auto* points = reinterpret_cast<const P3*>(pts.data());

        std::vector<double> fc, fk, params, plain, plainKnots;
        fitdetail::FitCubicBSpline(fc, fk, points, t.size(), s, 1e-12, fitdetail::kRegularisation, &params);
        FitCubicBSpline(plain, plainKnots, points, t.size(), s, 1e-12);
        EXPECT_EQ(fc, plain);
        EXPECT_EQ(fk, plainKnots);
        ASSERT_EQ(fc.size(), cvs.size());
        ASSERT_EQ(fk, knots);
        ASSERT_EQ(params.size(), t.size());
        in << n << ' ' << t.size() << " 3";
        for (double v : fk) in << ' ' << v;
        for (double v : params) in << ' ' << v;
        for (double v : pts) in << ' ' << v;
        in << '\n';
        fits.push_back(fc);

        double atDefault = 0.0;
        for (std::size_t i = 0; i < cvs.size(); ++i) atDefault = std::max(atDefault, std::fabs(fc[i] - cvs[i]));
        for (double weight : {1e-8, 1e-10, 1e-12}) {
            SCOPED_TRACE(weight);
            std::vector<double> wc, wk, wp;
            fitdetail::FitCubicBSpline(wc, wk, points, t.size(), s, 1e-12, weight, &wp);
            ASSERT_EQ(wc.size(), cvs.size());
            ASSERT_EQ(wp.size(), t.size());
            double cvError = 0.0, paramError = 0.0;
            for (std::size_t i = 0; i < cvs.size(); ++i) cvError = std::max(cvError, std::fabs(wc[i] - cvs[i]));
            for (std::size_t i = 0; i < t.size(); ++i) paramError = std::max(paramError, std::fabs(wp[i] - t[i]));
            std::printf("%zu spans, weight %g: control points %.3g off, parameters %.3g off (%.3g at the default)\n",
                        s, weight, cvError, paramError, atDefault);
            EXPECT_LE(cvError, 1e4 * weight);
            EXPECT_LE(paramError, 1e3 * weight);
        }
    }
    const auto ref = mavotest::pythonRows(kRegularisedFit, {}, in.str());
    ASSERT_EQ(ref.size(), fits.size());
    for (std::size_t k = 0; k < fits.size(); ++k) {
        ASSERT_EQ(ref[k].size(), fits[k].size());
        for (std::size_t i = 0; i < fits[k].size(); ++i) EXPECT_NEAR(fits[k][i], ref[k][i], 1e-6) << k << ' ' << i;
    }
}

TEST(CubicFit, MeetsTheToleranceOrTheSpanLimit) {
    std::mt19937 rng(9);
    std::uniform_real_distribution<double> u(0, 1);
    for (int c = 0; c < 12; ++c) {
        const std::size_t N = 2 + rng() % 300;
        std::vector<double> pts(3 * N);
        const double f = 1 + 5 * u(rng);
        for (std::size_t i = 0; i < N; ++i) {
            const double t = double(i) / double(N - 1) * (1 + 0.3 * u(rng) / N);
            pts[3 * i] = std::cos(f * t) * (1 + t);
            pts[3 * i + 1] = std::sin(2 * f * t);
            pts[3 * i + 2] = 3 * t;
        }
        const std::size_t maxSpans = std::size_t(1) << (rng() % 7);
        const double tol = 0.001 + 0.05 * u(rng);
        std::vector<double> fc, fk;
        FitCubicBSpline(fc, fk, reinterpret_cast<const P3*>(pts.data()), N, maxSpans, tol);
        checkShape(fc, fk, maxSpans);
        for (double x : fc) ASSERT_TRUE(std::isfinite(x));
        const std::size_t spans = fc.size() / 3 - 3;
        if (2 * spans <= maxSpans) {
            // Not at the limit: every point but the last lies within the tolerance (the fit's own
            // parameters may differ from the closest point, so this bound is what it promises).
            for (std::size_t i = 0; i + 1 < N; ++i)
                EXPECT_LE(distanceToCurve(fc, fk, &pts[3 * i]), tol + 1e-9) << c << ' ' << i;
        }
    }
}

TEST(CubicFit, SmallInputsAndLimits) {
    const double two[2][3] = {{0, 0, 0}, {1, 2, 3}};
    const double three[3][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}};
    std::vector<double> fc, fk;
    FitCubicBSpline(fc, fk, two, 2, 8192, 1e-3);
    EXPECT_EQ(fc.size(), 12u);
    for (double x : fc) EXPECT_TRUE(std::isfinite(x));
    FitCubicBSpline(fc, fk, three, 3, 8192, 1e-9);
    for (double x : fc) EXPECT_TRUE(std::isfinite(x));
    checkShape(fc, fk, 8192);
    // Below two spans the start curve is the result.
    std::vector<double> pts(3 * 50);
    for (int i = 0; i < 50; ++i) pts[3 * i] = std::sin(i * 0.3), pts[3 * i + 1] = i;
    FitCubicBSpline(fc, fk, reinterpret_cast<const P3*>(pts.data()), 50, 1, 1e-9);
    EXPECT_EQ(fc.size(), 12u);
    const std::vector<double> start = {-2, -1, 0, 1, 2, 3};
    EXPECT_EQ(fk, start);
    // A deviation at the last point alone never subdivides.
    std::vector<double> line(3 * 40, 0.0);
    for (int i = 0; i < 40; ++i) line[3 * i] = i / 39.0;
    line[3 * 39 + 1] = 5.0;
    FitCubicBSpline(fc, fk, reinterpret_cast<const P3*>(line.data()), 40, 8192, 1e-3);
    for (double x : fc) EXPECT_TRUE(std::isfinite(x));
    // Coincident points: finite CVs.
    std::vector<double> same(3 * 20, 1.5);
    FitCubicBSpline(fc, fk, reinterpret_cast<const P3*>(same.data()), 20, 64, 1e-6);
    for (double x : fc) EXPECT_TRUE(std::isfinite(x));
}

}  // namespace
