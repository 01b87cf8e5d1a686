// The coil solver against scipy's B-splines, GSL's hybrid root finder, closed-form helices and
// Python's big-integer arithmetic.
#include <gtest/gtest.h>

#include <gsl/gsl_errno.h>
#include <gsl/gsl_multiroots.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <sstream>

#include "YDiscreteCoils.h"
#include "detail/YCoilDetail.h"
#include "mavotest/Process.h"

using namespace YDiscreteCoils;

namespace {

constexpr double kPi = 3.14159265358979323846;

// A clamped curve of the given degree with random CVs and weights and uneven interior knots, in
// Maya's knot form (CVs + degree - 1 values).
CurveData randomCurve(unsigned degree, unsigned cvCount, unsigned seed, bool rational) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-2.0, 2.0), w(0.5, 2.0);
    CurveData c;
    c.degree = degree;
    for (unsigned i = 0; i < cvCount; ++i) {
        const double wt = rational ? w(rng) : 1.0;
        // Homogeneous: the coordinates carry the weight.
        c.cvs.emplace_back(u(rng) * wt, u(rng) * wt, u(rng) * wt, wt);
    }
    const unsigned spans = cvCount - degree;
    std::vector<double> inner;
    double t = 0.0;
    for (unsigned i = 1; i < spans; ++i)
        inner.push_back(t += 0.3 + std::fabs(u(rng)));
    const double end = t + 0.5;
    for (unsigned i = 0; i < degree; ++i)
        c.knots.push_back(0.0);
    c.knots.insert(c.knots.end(), inner.begin(), inner.end());
    for (unsigned i = 0; i < degree; ++i)
        c.knots.push_back(end);
    return c;
}

// A vertical centreline hanging from the origin (y down), sampled evenly.
std::vector<Yvec3<double>> hanging(unsigned count, double length) {
    std::vector<Yvec3<double>> p;
    for (unsigned i = 0; i < count; ++i)
        p.emplace_back(0.0, -length * i / (count - 1), 0.0);
    return p;
}

CoilProperties curlyHair() {
    CoilProperties p;
    p.NaturalRadius = 0.5;
    p.NaturalPitch = 0.8;
    p.LinearMassDensity = 0.02;
    p.BendingStiffness = 0.4;
    p.TwistingStiffness = 0.3;
    p.NumSamples = 12;
    p.OutputCVDensity = 10;
    return p;
}

}  // namespace

TEST(CoilSampling, CurvePointsEqualScipysBSpline) {
    const char* script = R"PY(
import sys
import numpy as np
from scipy.interpolate import BSpline
data = sys.stdin.read().split('\n')
d = int(data[0]); knots = [float(v) for v in data[1].split()]
cvs = np.array([float(v) for v in data[2].split()]).reshape(-1, 4)
us = [float(v) for v in data[3].split()]
# Maya's knots padded by one knot at each end give the textbook vector.
t = np.array([knots[0]] + knots + [knots[-1]])
s = BSpline(t, cvs, d, extrapolate=True)
for u in us:
    q = s(u)
    print(q[0] / q[3], q[1] / q[3], q[2] / q[3])
)PY";
    for (unsigned degree : {1u, 2u, 3u, 4u, 5u, 7u}) {
        for (bool rational : {false, true}) {
            const CurveData c = randomCurve(degree, degree + 6, 31 * degree + rational, rational);
            // Parameters ascending, one below and one beyond the domain, and exact knots.
            std::vector<double> us = {-0.2};
            const double t1 = c.knots[c.cvs.size() - 1];
            for (int i = 0; i <= 40; ++i)
                us.push_back(t1 * i / 40);
            us.push_back(c.knots[degree + 1]);
            std::sort(us.begin(), us.end());
            us.push_back(t1 + 0.3);
            std::ostringstream in;
            in.precision(17);
            in << degree << '\n';
            for (double k : c.knots)
                in << k << ' ';
            in << '\n';
            for (const auto& v : c.cvs)
                in << v.x << ' ' << v.y << ' ' << v.z << ' ' << v.w << ' ';
            in << '\n';
            for (double u : us)
                in << u << ' ';
            in << '\n';
            const auto rows = mavotest::pythonRows(script, {}, in.str());
            ASSERT_EQ(us.size(), rows.size());
            std::vector<Yvec3<double>> pts(us.size());
            ASSERT_TRUE(SampleNURBSCurve(pts.data(), us.data(), std::uint32_t(us.size()), c));
            for (std::size_t i = 0; i < us.size(); ++i) {
                ASSERT_EQ(3u, rows[i].size());
                const double tol = 1e-10 * (1 + std::fabs(rows[i][0]) + std::fabs(rows[i][1]) + std::fabs(rows[i][2]));
                EXPECT_NEAR(rows[i][0], pts[i].x, tol) << "degree " << degree << " u " << us[i];
                EXPECT_NEAR(rows[i][1], pts[i].y, tol) << "degree " << degree << " u " << us[i];
                EXPECT_NEAR(rows[i][2], pts[i].z, tol) << "degree " << degree << " u " << us[i];
            }
        }
    }
}

TEST(CoilSampling, EvenParametersEndExactlyAtTheDomainEnd) {
    const CurveData c = randomCurve(3, 8, 4, false);
    std::vector<Yvec3<double>> even(9), byParam(9), one(1);
    std::vector<double> us(9);
    const double t1 = c.knots[c.cvs.size() - 1];
    for (int i = 0; i < 9; ++i)
        us[std::size_t(i)] = i == 8 ? t1 : t1 * i / 8;
    ASSERT_TRUE(SampleNURBSCurve(even.data(), nullptr, 9, c));
    ASSERT_TRUE(SampleNURBSCurve(byParam.data(), us.data(), 9, c));
    for (int i = 0; i < 9; ++i)
        EXPECT_EQ(byParam[std::size_t(i)], even[std::size_t(i)]);
    ASSERT_TRUE(SampleNURBSCurve(one.data(), nullptr, 1, c));
    EXPECT_EQ(even[8], one[0]);
    // The last CV of a clamped curve is its end.
    EXPECT_NEAR(c.cvs.back().x, one[0].x, 1e-12);
}

TEST(CoilSampling, InconsistentCurvesAreRefused) {
    const CurveData good = randomCurve(3, 6, 1, false);
    CurveData fewKnots = good, degreeZero = good, tooFewCvs = good, descending = good, nanKnot = good, flat = good;
    fewKnots.knots.pop_back();
    degreeZero.degree = 0;
    tooFewCvs.cvs.resize(3);
    tooFewCvs.knots.resize(5);
    std::swap(descending.knots[3], descending.knots[4]);
    nanKnot.knots[4] = std::nan("");
    for (double& k : flat.knots)
        k = 1.0;
    std::vector<Yvec3<double>> out(4, Yvec3<double>(7, 7, 7));
    std::vector<PropScaleSample> scales(4);
    for (const CurveData* c : {&fewKnots, &degreeZero, &tooFewCvs, &descending, &nanKnot, &flat}) {
        EXPECT_FALSE(SampleNURBSCurve(out.data(), nullptr, 4, *c));
        EXPECT_FALSE(ExtrapolatePropScaleSamples(scales.data(), nullptr, 4, *c, {}));
        for (const auto& p : out)
            EXPECT_EQ(7.0, p.x);
    }
    EXPECT_TRUE(SampleNURBSCurve(out.data(), nullptr, 4, good));
}

namespace {

// The sampler in its plain form: every sample runs de Boor's recursion over the homogeneous CVs
// and divides by the weight, the span cursor moving forward only. The library's sampler must give
// exactly these bits for any curve and any parameters.
template <int D>
void plainSampleDegree(Yvec3<double>* points, const double* params, std::uint32_t count, const CurveData& curve) {
    const int n = int(curve.cvs.size());
    const double* U = curve.knots.data();
    const double t0 = U[D - 1], t1 = U[n - 1];
    double inv[D + 1][D + 1] = {};
    int k = D - 1, cached = -1;
    for (std::uint32_t i = 0; i < count; ++i) {
        const double u = params ? params[i] : (count <= 1 || i == count - 1) ? t1 : t0 + i * (t1 - t0) / (count - 1);
        while (k < n - 2 && u > U[k + 1])
            ++k;
        if (cached != k) {
            for (int r = 1; r <= D; ++r)
                for (int j = r; j <= D; ++j) {
                    const double lo = U[k - D + j], hi = U[k + j - r + 1];
                    inv[r][j] = hi > lo ? 1.0 / (hi - lo) : 0.0;
                }
            cached = k;
        }
        Yvec4<double> q[D + 1];
        for (int j = 0; j <= D; ++j)
            q[j] = curve.cvs[std::size_t(k - D + 1 + j)];
        for (int r = 1; r <= D; ++r)
            for (int j = D; j >= r; --j) {
                const double a = (u - U[k - D + j]) * inv[r][j];
                const double b = 1.0 - a;
                q[j].x = b * q[j - 1].x + a * q[j].x;
                q[j].y = b * q[j - 1].y + a * q[j].y;
                q[j].z = b * q[j - 1].z + a * q[j].z;
                q[j].w = b * q[j - 1].w + a * q[j].w;
            }
        const double w = q[D].w;
        points[i] = Yvec3<double>(q[D].x / w, q[D].y / w, q[D].z / w);
    }
}

void plainSample(Yvec3<double>* points, const double* params, std::uint32_t count, const CurveData& curve) {
    switch (curve.degree) {
    case 1: plainSampleDegree<1>(points, params, count, curve); break;
    case 2: plainSampleDegree<2>(points, params, count, curve); break;
    case 3: plainSampleDegree<3>(points, params, count, curve); break;
    case 4: plainSampleDegree<4>(points, params, count, curve); break;
    case 5: plainSampleDegree<5>(points, params, count, curve); break;
    case 6: plainSampleDegree<6>(points, params, count, curve); break;
    default: plainSampleDegree<7>(points, params, count, curve); break;
    }
}

// Whether two point lists hold the same bits, naming the first sample that differs.
::testing::AssertionResult sameBits(const std::vector<Yvec3<double>>& a, const std::vector<Yvec3<double>>& b) {
    if (a.size() != b.size())
        return ::testing::AssertionFailure() << "sizes " << a.size() << " and " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (std::memcmp(&a[i], &b[i], sizeof(a[i])) != 0)
            return ::testing::AssertionFailure() << "sample " << i << ": " << a[i].x << ' ' << a[i].y << ' ' << a[i].z
                                                 << " against " << b[i].x << ' ' << b[i].y << ' ' << b[i].z;
    return ::testing::AssertionSuccess();
}

// A curve of the given degree whose knots repeat (up to the degree) and whose weights are all 1,
// all random or 1 on some stretches only; the end knots are clamped or not.
CurveData knottyCurve(unsigned degree, unsigned cvCount, std::mt19937& rng, int weights, bool clamped) {
    std::uniform_real_distribution<double> u(-2.0, 2.0), w(0.25, 3.0), gap(0.05, 1.5), coin(0.0, 1.0);
    CurveData c;
    c.degree = degree;
    for (unsigned i = 0; i < cvCount; ++i) {
        const double wt = weights == 0 ? 1.0 : weights == 1 ? w(rng) : (i / 3) % 2 ? w(rng) : 1.0;
        c.cvs.emplace_back(u(rng) * wt, u(rng) * wt, u(rng) * wt, wt);
    }
    const std::size_t count = cvCount + degree - 1;
    double t = coin(rng) < 0.5 ? 0.0 : u(rng);
    while (c.knots.size() < count) {
        unsigned repeat = coin(rng) < 0.3 ? 1 + unsigned(coin(rng) * degree) : 1;
        if (clamped && (c.knots.empty() || c.knots.size() + degree >= count))
            repeat = degree;
        for (unsigned m = 0; m < repeat && c.knots.size() < count; ++m)
            c.knots.push_back(t);
        t += gap(rng);
    }
    return c;
}

}  // namespace

TEST(CoilSampling, EverySampleEqualsThePlainRecursionBitForBit) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> coin(0.0, 1.0);
    const double inf = std::numeric_limits<double>::infinity(), nan = std::numeric_limits<double>::quiet_NaN();
    int curves = 0;
    for (unsigned degree = 1; degree <= 7; ++degree)
        for (int weights = 0; weights < 3; ++weights)
            for (int clamped = 0; clamped < 2; ++clamped)
                for (int trial = 0; trial < 6; ++trial) {
                    const unsigned cvs = degree + 1 + unsigned(coin(rng) * 12);
                    const CurveData c = knottyCurve(degree, cvs, rng, weights, clamped != 0);
                    if (!IsValidCurve(c))
                        continue;
                    ++curves;
                    const double t0 = c.knots[degree - 1], t1 = c.knots[cvs - 1], len = t1 - t0;
                    // Random parameters over and beyond the domain, every knot and both ends.
                    std::vector<double> us;
                    std::uniform_real_distribution<double> over(t0 - 0.2 * len, t1 + 0.2 * len);
                    for (int i = 0; i < 60 + trial; ++i)
                        us.push_back(over(rng));
                    us.insert(us.end(), c.knots.begin(), c.knots.end());
                    us.insert(us.end(), {t0, t1, t0 - len, t1 + len, std::nextafter(t0, -inf), std::nextafter(t1, inf)});
                    std::vector<double> sorted = us;
                    std::sort(sorted.begin(), sorted.end());
                    std::vector<double> shuffled = us;
                    std::shuffle(shuffled.begin(), shuffled.end(), rng);
                    std::vector<double> odd(shuffled.begin(), shuffled.begin() + 7);
                    std::vector<double> special = {t0, nan, t0 + 0.5 * len, inf, -inf, t1, nan};
                    for (const std::vector<double>* p : {&sorted, &shuffled, &odd, &special}) {
                        std::vector<Yvec3<double>> got(p->size()), want(p->size());
                        ASSERT_TRUE(SampleNURBSCurve(got.data(), p->data(), std::uint32_t(p->size()), c));
                        plainSample(want.data(), p->data(), std::uint32_t(p->size()), c);
                        EXPECT_TRUE(sameBits(got, want)) << "degree " << degree << " weights " << weights
                                                         << " clamped " << clamped << " trial " << trial;
                    }
                    for (std::uint32_t count : {1u, 2u, 3u, 50u, 51u}) {
                        std::vector<Yvec3<double>> got(count), want(count);
                        ASSERT_TRUE(SampleNURBSCurve(got.data(), nullptr, count, c));
                        plainSample(want.data(), nullptr, count, c);
                        EXPECT_TRUE(sameBits(got, want)) << "degree " << degree << " even count " << count;
                    }
                }
    // Most random curves pass the check; a handful with a domain of no length do not.
    EXPECT_GT(curves, 200);
}

TEST(CoilSampling, KnotGapsWhoseReciprocalOverflowsSampleAsThePlainRecursion) {
    // Knots a subnormal distance apart: the reciprocal of their difference is infinite, so that
    // span's blend factors are infinite or not numbers. CVs of both signs let the infinities
    // blend to an infinite coordinate, where the weight (not a number) makes it not a number.
    for (unsigned degree = 1; degree <= 4; ++degree) {
        CurveData c;
        c.degree = degree;
        for (unsigned i = 0; i < degree + 3; ++i)
            c.cvs.emplace_back(i - 0.5, 0.5 - i, 2.0 * i - 0.7, 1.0);
        for (unsigned i = 0; i < degree; ++i)
            c.knots.push_back(0.0);
        c.knots.push_back(4e-320);
        c.knots.push_back(1.0);
        c.knots.push_back(2.0);
        while (c.knots.size() < c.cvs.size() + degree - 1)
            c.knots.push_back(3.0);
        ASSERT_TRUE(IsValidCurve(c));
        const std::vector<double> us = {0.0, 0.0, 1e-320, 2e-320, 2e-320, 3e-320, 4e-320, 4e-320, 0.5, 1.0, 1.5, 2.5, 3.0};
        std::vector<Yvec3<double>> got(us.size()), want(us.size());
        ASSERT_TRUE(SampleNURBSCurve(got.data(), us.data(), std::uint32_t(us.size()), c));
        plainSample(want.data(), us.data(), std::uint32_t(us.size()), c);
        EXPECT_TRUE(sameBits(got, want)) << "degree " << degree;
    }
}

TEST(CoilSampling, ScaleSamplesInterpolate) {
    PropScaleSamples s;
    s.scales = {{1.0, 2.0}, {3.0, 6.0}};
    s.params = {0.2, 0.6};
    const double us[] = {0.1, 0.2, 0.4, 0.6, 0.9};
    PropScaleSample out[5];
    ASSERT_TRUE(ExtrapolatePropScaleSamples(out, us, 5, CurveData{}, s));
    const double r[] = {1.0, 1.0, 2.0, 3.0, 3.0}, p[] = {2.0, 2.0, 4.0, 6.0, 6.0};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(r[i], out[i].radiusScale) << us[i];
        EXPECT_DOUBLE_EQ(p[i], out[i].pitchScale) << us[i];
    }
    // No samples, or parameters missing: (1, 1) everywhere.
    PropScaleSamples noParams;
    noParams.scales = {{5.0, 5.0}};
    for (const PropScaleSamples* e : {&noParams, new PropScaleSamples()}) {
        ASSERT_TRUE(ExtrapolatePropScaleSamples(out, us, 5, CurveData{}, *e));
        for (const auto& o : out) {
            EXPECT_EQ(1.0, o.radiusScale);
            EXPECT_EQ(1.0, o.pitchScale);
        }
        if (e != &noParams)
            delete e;
    }
}

TEST(CoilHelix, CurvatureAndTorsionOfTheClosedForm) {
    for (double r : {0.1, 0.5, 2.0})
        for (double P : {0.05, 0.8, 3.0}) {
            const double c = P / (2 * kPi);
            EXPECT_NEAR(r / (r * r + c * c), HelixCurvature(r, P), 1e-12 * HelixCurvature(r, P));
            EXPECT_NEAR(c / (r * r + c * c), HelixTorsion(r, P), 1e-12 * HelixTorsion(r, P));
            EXPECT_NEAR(std::sqrt(4 * kPi * kPi * r * r + P * P), HelixTurnLength(r, P), 1e-12);
        }
}

namespace {

struct GslSegment {
    detail::SegmentLoad load;
};

int gslResiduals(const gsl_vector* x, void* data, gsl_vector* f) {
    const auto* s = static_cast<const GslSegment*>(data);
    double f1, f2;
    detail::coilResiduals(gsl_vector_get(x, 0), gsl_vector_get(x, 1), s->load, f1, f2);
    gsl_vector_set(f, 0, f1);
    gsl_vector_set(f, 1, f2);
    return GSL_SUCCESS;
}

// GSL's hybrid solver (scaled, derivative-free) on one segment's residuals from (R, P).
bool gslSolve(double& R, double& P, const detail::SegmentLoad& load) {
    GslSegment seg{load};
    gsl_multiroot_function fn = {&gslResiduals, 2, &seg};
    gsl_vector* x = gsl_vector_alloc(2);
    gsl_vector_set(x, 0, R);
    gsl_vector_set(x, 1, P);
    gsl_multiroot_fsolver* s = gsl_multiroot_fsolver_alloc(gsl_multiroot_fsolver_hybrids, 2);
    gsl_multiroot_fsolver_set(s, &fn, x);
    int status = GSL_CONTINUE;
    for (int it = 0; it < 1000 && status == GSL_CONTINUE; ++it) {
        if (gsl_multiroot_fsolver_iterate(s))
            break;
        status = gsl_multiroot_test_residual(s->f, 1e-13);
    }
    R = gsl_vector_get(s->x, 0);
    P = gsl_vector_get(s->x, 1);
    gsl_multiroot_fsolver_free(s);
    gsl_vector_free(x);
    return status == GSL_SUCCESS;
}

}  // namespace

TEST(CoilState, SegmentSolvesAgreeWithGslsHybridSolver) {
    gsl_set_error_handler_off();
    const CoilProperties p = curlyHair();
    const auto pts = hanging(8, 12.0);
    CoilStateVars state;
    ASSERT_TRUE(FindCoilState(state, p, nullptr, pts.data(), 8));
    ASSERT_EQ(7u, state.radius.size());
    // The same chain, tip to root, each segment solved by GSL from the same start.
    const double L0sq = 4 * kPi * kPi * p.NaturalRadius * p.NaturalRadius + p.NaturalPitch * p.NaturalPitch;
    const double g = 0.001 * p.LinearMassDensity * 980.665;
    double R = p.NaturalRadius, P = p.NaturalPitch, S = 0.0;
    for (int i = 6; i >= 0; --i) {
        detail::SegmentLoad load{(pts[std::size_t(i + 1)].y - pts[std::size_t(i)].y) * g, S,
                                 4 * kPi * kPi * p.NaturalRadius / L0sq, 2 * kPi * p.NaturalPitch / L0sq,
                                 p.BendingStiffness, p.TwistingStiffness};
        ASSERT_TRUE(gslSolve(R, P, load)) << "segment " << i;
        // The solver stops once its Newton step is below 1e-4 of the value and takes the residual as the
        // mean of its values at R ± 1e-4: about 4e-8 of the value is left, where GSL solves to 1e-13.
        EXPECT_NEAR(R, state.radius[std::size_t(i)], 1e-7 * R) << "segment " << i;
        EXPECT_NEAR(P, state.pitch[std::size_t(i)], 1e-7 * P) << "segment " << i;
        S += load.t * HelixTurnLength(R, P) / P;
    }
    // Hanging: towards the root the coil carries more and opens up.
    for (std::size_t i = 0; i + 1 < state.radius.size(); ++i) {
        EXPECT_LT(state.radius[i], state.radius[i + 1]);
        EXPECT_GT(state.pitch[i], state.pitch[i + 1]);
    }
}

// The whole tip-to-root solve against a model of its equations written apart from the solver: each segment's
// helix carries no couple about its axis, and its axial force from bending and twisting balances the weight
// hanging below its middle (while that weight pulls), solved by scipy's fsolve from the segment nearer the tip;
// with scales the targets are the mean curvature and torsion at four points of the segment.
TEST(CoilState, TheStateAgreesWithScipyOnAModelOfTheBalance) {
    const char* script = R"PY(
import sys, math
from scipy.optimize import fsolve
lines = sys.stdin.read().split('\n')
R0, P0, Kb, Kt, density = map(float, lines[0].split())
P0 = abs(P0)
scaled = lines[1].strip() == '1'
n = int(lines[2])
rows = [list(map(float, lines[3 + k].split())) for k in range(n)]
weight = 0.001 * density * 980.665
tp = 2.0 * math.pi
def curvature_torsion(R, P):
    L2 = (tp * R) ** 2 + P * P
    return tp * tp * R / L2, tp * P / L2
if scaled:
    R, P = R0 * rows[-1][3], P0 * rows[-1][4]
else:
    R, P = R0, P0
hanging = 0.0
out = [None] * (n - 1)
for i in range(n - 2, -1, -1):
    drop = (rows[i + 1][1] - rows[i][1]) * weight
    if scaled:
        k = []; t = []
        for f in (0.125, 0.375, 0.625, 0.875):
            a, b = rows[i][3], rows[i + 1][3]
            c, d = rows[i][4], rows[i + 1][4]
            kk, tt = curvature_torsion(R0 * (a + f * (b - a)), P0 * (c + f * (d - c)))
            k.append(kk); t.append(tt)
        k_target, t_target = abs(sum(k) / 4.0), abs(sum(t) / 4.0)
    else:
        k_target, t_target = curvature_torsion(R0, P0)
    def balance(x):
        r, p = x
        L = math.hypot(tp * r, p)
        sin_a, cos_a = tp * r / L, p / L
        k, t = curvature_torsion(r, p)
        bend, twist = Kb * (k - k_target), Kt * (t - t_target)
        couple = bend * sin_a + twist * cos_a
        axial = (twist * sin_a - bend * cos_a) / r
        load = min(drop * L / (2.0 * p) + hanging, 0.0)
        return [couple, load + axial]
    sol = fsolve(balance, [R, P], xtol=1e-13)
    left = balance(sol)
    if max(abs(left[0]), abs(left[1])) > 1e-12:
        raise SystemExit('segment %d left %r' % (i, left))
    R, P = float(sol[0]), float(sol[1])
    out[i] = (R, P)
    hanging += drop * math.hypot(tp * R, P) / P
for r, p in out:
    print(repr(r), repr(p))
)PY";
    const CoilProperties p = curlyHair();
    struct Case {
        const char* name;
        std::vector<Yvec3<double>> points;
        std::vector<PropScaleSample> scales;
    };
    std::vector<Case> cases;
    cases.push_back({"hanging", hanging(8, 12.0), {}});
    {
        Case c{"hanging with scales", hanging(9, 10.0), {}};
        for (int i = 0; i < 9; ++i) c.scales.push_back({0.6 + 0.1 * i, 1.3 - 0.075 * i});
        cases.push_back(c);
    }
    // Down from the root, then up again towards the tip: the rising hair at the tip pushes, which the balance
    // leaves out until the weight of the hair below pulls.
    {
        Case c{"down then up", {}, {}};
        for (double y : {0.0, -2.0, -4.0, -6.0, -5.0, -4.0, -3.0, -2.0}) c.points.emplace_back(0.3 * c.points.size(), y, 0.0);
        cases.push_back(c);
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.points.size();
        std::ostringstream in;
        in.precision(17);
        in << p.NaturalRadius << ' ' << p.NaturalPitch << ' ' << p.BendingStiffness << ' ' << p.TwistingStiffness << ' '
           << p.LinearMassDensity << '\n'
           << (c.scales.empty() ? 0 : 1) << '\n'
           << n << '\n';
        for (std::size_t k = 0; k < n; ++k)
            in << c.points[k].x << ' ' << c.points[k].y << ' ' << c.points[k].z << ' '
               << (c.scales.empty() ? 1.0 : c.scales[k].radiusScale) << ' '
               << (c.scales.empty() ? 1.0 : c.scales[k].pitchScale) << '\n';
        const auto rows = mavotest::pythonRows(script, {}, in.str());
        ASSERT_EQ(rows.size(), n - 1);
        CoilStateVars state;
        ASSERT_TRUE(FindCoilState(state, p, c.scales.empty() ? nullptr : c.scales.data(), c.points.data(),
                                  std::uint32_t(n)));
        ASSERT_EQ(state.radius.size(), n - 1);
        for (std::size_t i = 0; i + 1 < n; ++i) {
            ASSERT_EQ(rows[i].size(), 2u);
            // The solver stops at a Newton step below 1e-4 of the value, with its residual the mean at R +- 1e-4.
            EXPECT_NEAR(state.radius[i], rows[i][0], 1e-7 * rows[i][0]) << "segment " << i;
            EXPECT_NEAR(state.pitch[i], rows[i][1], 1e-7 * rows[i][1]) << "segment " << i;
        }
    }
}

TEST(CoilState, UnloadedCoilsKeepTheirTargets) {
    CoilProperties p = curlyHair();
    std::vector<Yvec3<double>> level, rising;
    for (int i = 0; i < 6; ++i) {
        level.emplace_back(i * 1.0, 2.0, 0.5 * i);
        rising.emplace_back(0.0, i * 1.0, 0.0);
    }
    std::vector<PropScaleSample> scales(6, PropScaleSample{1.5, 0.5});
    for (const auto* pts : {&level, &rising}) {
        CoilStateVars s;
        ASSERT_TRUE(FindCoilState(s, p, scales.data(), pts->data(), 6));
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(0.75, s.radius[i], 1e-6);
            EXPECT_NEAR(0.4, s.pitch[i], 1e-6);
        }
        ASSERT_TRUE(FindCoilState(s, p, nullptr, pts->data(), 6));
        for (std::size_t i = 0; i < 5; ++i) {
            EXPECT_NEAR(0.5, s.radius[i], 1e-6);
            EXPECT_NEAR(0.8, s.pitch[i], 1e-6);
        }
    }
    // Fewer than two samples: empty state.
    CoilStateVars s;
    ASSERT_TRUE(FindCoilState(s, p, nullptr, level.data(), 1));
    EXPECT_TRUE(s.radius.empty() && s.pitch.empty());
    EXPECT_EQ(0.0, ComputeCoilCurveLength(s, p, level.data(), 1));
}

TEST(CoilState, DegenerateHelicesNeverGiveNaN) {
    CoilProperties p = curlyHair();
    p.NaturalRadius = p.NaturalPitch = 0.0;
    const auto pts = hanging(6, 5.0);
    CoilStateVars s;
    EXPECT_FALSE(FindCoilState(s, p, nullptr, pts.data(), 6));
    for (std::size_t i = 0; i < s.pitch.size(); ++i) {
        EXPECT_TRUE(std::isfinite(s.radius[i]));
        EXPECT_TRUE(std::isfinite(s.pitch[i]) && s.pitch[i] != 0.0);
    }
    // Scales dragged to zero radius: every segment finite.
    CoilProperties q = curlyHair();
    std::vector<PropScaleSample> zero(6, PropScaleSample{0.0, 1.0});
    FindCoilState(s, q, zero.data(), pts.data(), 6);
    for (std::size_t i = 0; i < s.pitch.size(); ++i)
        EXPECT_TRUE(std::isfinite(s.radius[i]) && std::isfinite(s.pitch[i]));
}

TEST(CoilState, LengthCountsTurnsTimesTheNaturalTurn) {
    const CoilProperties p = curlyHair();
    std::vector<Yvec3<double>> pts = {{0, 0, 0}, {0, -2, 0}, {0, -5, 0}};
    CoilStateVars s;
    s.radius = {0.5, 0.5};
    s.pitch = {0.5, -1.0};
    const double L0 = HelixTurnLength(0.5, 0.8);
    EXPECT_NEAR(2.0 / 0.5 * L0 - 3.0 * L0, ComputeCoilCurveLength(s, p, pts.data(), 3), 1e-12);
}

TEST(CoilRandom, HeterogeneityStreamEqualsBigIntegerArithmetic) {
    const char* script = R"PY(
import sys, math
M = 1 << 64
def step(x): return (x * 6364136223846793005 + 1442695040888963407) % M
for seed in (0, 7, -3, 2147483647):
    H = 0.3
    x = step(step((seed % M) ^ 6148914691236517205))
    out = []
    for _ in range(6):
        s = 0
        for _ in range(3):
            x = step(x)
            s += ((x >> 1) & 0x7FFFF) + ((x >> 22) & 0x7FFFF) + ((x >> 43) & 0x7FFFF)
        g = (s - 2359291.5) * 2.2024164931908648e-6 * H
        if abs(g) > 0.5:
            z = g / H; e = math.erf(0.5 / H * 0.7071067811865476)
            g = -(1 + math.erf(z * 0.7071067811865476)) * 0.5 / (1 - e) if z < 0 else (1 - math.erf(z * 0.7071067811865476)) * 0.5 / (1 - e)
        out.append(repr(g))
    p = step(step((seed % M) ^ 4294967295))
    out.append(repr(step(p) / float(M)))
    print(' '.join(out))
)PY";
    const auto rows = mavotest::pythonRows(script);
    ASSERT_EQ(4u, rows.size());
    const std::int32_t seeds[] = {0, 7, -3, 2147483647};
    for (int r = 0; r < 4; ++r) {
        ASSERT_EQ(7u, rows[std::size_t(r)].size());
        std::uint64_t x = detail::heterogeneityStart(seeds[r]);
        for (int k = 0; k < 6; ++k)
            EXPECT_DOUBLE_EQ(rows[std::size_t(r)][std::size_t(k)], detail::heterogeneityDraw(x, 0.3)) << seeds[r];
        const std::uint64_t p = detail::lcgStep(detail::perversionStart(seeds[r]));
        EXPECT_DOUBLE_EQ(rows[std::size_t(r)][6], double(p) / 18446744073709551616.0);
    }
}

namespace {

struct Coil {
    std::vector<Yvec3<double>> vertices;
    std::vector<double> params, angles;
    Yvec3<double> frame[3];
};

Coil makeCoil(const CoilProperties& p, const std::vector<Yvec3<double>>& centre, const CoilStateVars& s) {
    Coil c;
    const double len = ComputeCoilCurveLength(s, p, centre.data(), std::uint32_t(centre.size()));
    const std::uint32_t n = std::max(2u, std::uint32_t(std::ceil(len * p.OutputCVDensity)));
    c.vertices.resize(n);
    c.params.resize(n);
    c.angles.resize(n);
    MakeCoilVertices(c.vertices.data(), c.params.data(), n, s, p, centre.data(), std::uint32_t(centre.size()), c.frame,
                     c.angles.data());
    return c;
}

}  // namespace

TEST(CoilVertices, UnloadedStraightCoilIsItsHelix) {
    CoilProperties p = curlyHair();
    p.LinearMassDensity = 0.0;
    // A straight centreline along +x (its root normal is then well defined against +y).
    std::vector<Yvec3<double>> centre;
    for (int i = 0; i < 12; ++i)
        centre.emplace_back(i * 1.0, 0.0, 0.0);
    CoilStateVars s;
    ASSERT_TRUE(FindCoilState(s, p, nullptr, centre.data(), 12));
    const Coil c = makeCoil(p, centre, s);
    const std::size_t n = c.vertices.size();
    ASSERT_GT(n, 100u);
    const double b = (n - 1) / (11.0 / 0.8);
    for (std::size_t i = 0; i < n; ++i) {
        const Yvec3<double>& q = c.vertices[i];
        EXPECT_NEAR(0.5, std::hypot(q.y, q.z), 1e-6) << i;
        // Evenly spaced in phase: vertex i at axial distance i/b turns times the pitch.
        EXPECT_NEAR(0.8 * i / b, q.x, 1e-6) << i;
        EXPECT_TRUE(std::isfinite(c.angles[i]));
    }
    // The discrete curvature and torsion of the polyline approach the helix's.
    const double kappa = HelixCurvature(0.5, 0.8), tau = HelixTorsion(0.5, 0.8);
    const std::size_t i = n / 2;
    const Yvec3<double> d1 = c.vertices[i + 1] - c.vertices[i - 1];
    const Yvec3<double> d2 = c.vertices[i + 1] - 2.0 * c.vertices[i] + c.vertices[i - 1];
    const double ds = HelixTurnLength(0.5, 0.8) / b;
    const double k = y_cross(d1 / (2 * ds), d2 / (ds * ds)).length() / std::pow((d1 / (2 * ds)).length(), 3);
    EXPECT_NEAR(kappa, k, 1e-2 * kappa);
    const Yvec3<double> d3 = c.vertices[i + 2] - 3.0 * c.vertices[i + 1] + 3.0 * c.vertices[i] - c.vertices[i - 1];
    const Yvec3<double> cr = y_cross(d1 / (2 * ds), d2 / (ds * ds));
    const double t = y_dot(cr, d3 / (ds * ds * ds)) / cr.length2();
    EXPECT_NEAR(tau, t, 3e-2 * tau);
    // Right-handed about +x: the angle rises with the phase.
    EXPECT_GT(y_dot(y_cross(c.vertices[1] - Yvec3<double>(c.vertices[1].x, 0, 0), c.vertices[2] - Yvec3<double>(c.vertices[2].x, 0, 0)),
                    Yvec3<double>(1, 0, 0)),
              0.0);
    p.NaturalPitch = -0.8;
    const Coil left = makeCoil(p, centre, s);
    EXPECT_LT(y_dot(y_cross(left.vertices[1] - Yvec3<double>(left.vertices[1].x, 0, 0),
                            left.vertices[2] - Yvec3<double>(left.vertices[2].x, 0, 0)),
                    Yvec3<double>(1, 0, 0)),
              0.0);
}

// The coil's offsets are carried along its centreline by a twist-free (rotation-minimising) frame. On a
// circular-helix centreline such a frame turns against the Frenet frame by −∫τ ds. The carried normal is
// read off two coils of different radius on the same state (their difference is the unit offset),
// at the vertices whose phase is a whole number of turns, where the offset is the normal itself.
TEST(CoilVertices, TheCarriedFrameTurnsAgainstTheFrenetFrameByMinusTheTorsionIntegral) {
    const double r = 1.0, c = 0.5, w = std::hypot(r, c), tau = c / (w * w);
    const int samples = 401;
    const double t1 = 4 * kPi;  // two turns of the centreline
    std::vector<Yvec3<double>> centre;
    for (int k = 0; k < samples; ++k) {
        const double t = t1 * k / (samples - 1);
        centre.emplace_back(r * std::cos(t), r * std::sin(t), c * t);
    }
    double length = 0;
    for (int k = 0; k + 1 < samples; ++k)
        length += (centre[std::size_t(k + 1)] - centre[std::size_t(k)]).length();
    // 200 coil turns of 8 vertices each.
    const int turns = 200, perTurn = 8;
    const std::uint32_t count = std::uint32_t(turns * perTurn + 1);
    CoilProperties p;
    p.NaturalPitch = 1.0;  // right-handed; no variation, perversion, root phase or blend
    CoilStateVars state;
    state.pitch.assign(std::size_t(samples - 1), length / turns);
    std::vector<Yvec3<double>> v1(count), v2(count);
    state.radius.assign(std::size_t(samples - 1), 0.05);
    ASSERT_TRUE(
        MakeCoilVertices(v1.data(), nullptr, count, state, p, centre.data(), samples, nullptr, nullptr));
    state.radius.assign(std::size_t(samples - 1), 0.1);
    ASSERT_TRUE(
        MakeCoilVertices(v2.data(), nullptr, count, state, p, centre.data(), samples, nullptr, nullptr));

    double phi0 = 0, t0 = 0, phiPrev = 0, tPrev = 0, largest = 0;
    for (int q = 0; q <= turns; ++q) {
        const std::size_t i = std::size_t(q * perTurn);
        const Yvec3<double> N = (v2[i] - v1[i]) / 0.05;
        const Yvec3<double> C = 2.0 * v1[i] - v2[i];
        // The helix parameter of the centre, unwrapped, and the Frenet frame there.
        double t = std::atan2(C.y, C.x);
        if (q > 0) t += 2 * kPi * std::round((tPrev - t) / (2 * kPi));
        const Yvec3<double> T(-r * std::sin(t) / w, r * std::cos(t) / w, c / w);
        const Yvec3<double> Nf(-std::cos(t), -std::sin(t), 0.0);
        const Yvec3<double> Bf = y_cross(T, Nf);
        EXPECT_NEAR(1.0, N.length(), 1e-6) << q;
        // Across the tangent (at the two ends the spline's tangent is the chord's, half a sample off).
        EXPECT_NEAR(0.0, y_dot(N, T), q == 0 || q == turns ? 2e-2 : 1e-3) << q;
        double phi = std::atan2(y_dot(N, Bf), y_dot(N, Nf));
        if (q > 0) phi += 2 * kPi * std::round((phiPrev - phi) / (2 * kPi));
        if (q == 0) {
            phi0 = phi;
            t0 = t;
        }
        // −∫τ ds from the first vertex, with ds = w dt.
        const double expected = -tau * w * (t - t0);
        // The centreline is sampled 200 times a turn: its chords and splines shorten the path by about 1e-4.
        EXPECT_NEAR(expected, phi - phi0, 1e-4 + 3e-4 * std::fabs(expected)) << "turn " << q;
        largest = std::max(largest, std::fabs(expected));
        phiPrev = phi;
        tPrev = t;
    }
    // The frames did part: over two turns of the centreline the twist-free frame falls behind by 5.6 rad.
    EXPECT_NEAR(4 * kPi * c / w, largest, 0.05);
}

TEST(CoilVertices, RootPhaseAndBlend) {
    CoilProperties p = curlyHair();
    p.LinearMassDensity = 0.0;
    std::vector<Yvec3<double>> centre;
    for (int i = 0; i < 8; ++i)
        centre.emplace_back(i * 1.0, 0.0, 0.0);
    CoilStateVars s;
    ASSERT_TRUE(FindCoilState(s, p, nullptr, centre.data(), 8));
    const Coil plain = makeCoil(p, centre, s);
    p.RootPhase = 0.25;
    const Coil quarter = makeCoil(p, centre, s);
    // A quarter turn back: the root offset turns by -π/2 about the tangent.
    const Yvec3<double> o0 = plain.vertices[0], o1 = quarter.vertices[0];
    const double r0 = std::hypot(o0.y, o0.z), r1 = std::hypot(o1.y, o1.z);
    EXPECT_NEAR(0.5, r1, 1e-6);
    EXPECT_NEAR(0.0, (o0.y * o1.y + o0.z * o1.z) / (r0 * r1), 1e-12);
    EXPECT_NEAR(-1.0, (o0.y * o1.z - o0.z * o1.y) / (r0 * r1), 1e-12);  // sin of the turn about +x
    p.RootPhase = 0.0;
    p.RootBlendingLength = 2.0;
    const Coil blended = makeCoil(p, centre, s);
    EXPECT_NEAR(0.0, (blended.vertices[0] - centre[0]).length(), 1e-12);
    // Past the blend the coil is the plain one.
    const std::size_t far = blended.vertices.size() - 1;
    EXPECT_NEAR(0.0, (blended.vertices[far] - plain.vertices[far]).length(), 1e-9);
    // Two vertices: both material angles are 0.
    std::vector<Yvec3<double>> two(2);
    double ang[2] = {5, 5};
    Yvec3<double> frame[3];
    MakeCoilVertices(two.data(), nullptr, 2, s, p, centre.data(), 8, frame, ang);
    EXPECT_EQ(0.0, ang[0]);
    EXPECT_EQ(0.0, ang[1]);
}

TEST(CoilVertices, PerversionsReverseTheHandedness) {
    CoilProperties p = curlyHair();
    p.LinearMassDensity = 0.0;
    p.PerversionDensity = 1.0;
    std::vector<Yvec3<double>> centre;
    for (int i = 0; i < 30; ++i)
        centre.emplace_back(i * 1.0, 0.0, 0.0);
    CoilStateVars s;
    ASSERT_TRUE(FindCoilState(s, p, nullptr, centre.data(), 30));
    const Coil c = makeCoil(p, centre, s);
    // The winding sense about +x of consecutive vertices changes sign at least once and never
    // leaves the finite numbers.
    int flips = 0, last = 0;
    for (std::size_t i = 1; i < c.vertices.size(); ++i) {
        const Yvec3<double> a(0, c.vertices[i - 1].y, c.vertices[i - 1].z), b(0, c.vertices[i].y, c.vertices[i].z);
        ASSERT_TRUE(std::isfinite(c.vertices[i].x + c.vertices[i].y + c.vertices[i].z));
        const double sense = y_cross(a, b).x;
        const int sign = sense > 1e-9 ? 1 : sense < -1e-9 ? -1 : 0;
        if (sign != 0) {
            flips += last != 0 && sign != last;
            last = sign;
        }
    }
    EXPECT_GE(flips, 2);
}

TEST(CoilVertices, RunawayLengthsAndDegenerateStatesMakeNoCurve) {
    struct Case {
        double length, density;
        bool ok;
        std::uint32_t count;
    } cases[] = {
        {10.0, 3.0, true, 30},  {0.1, 1.0, true, 2},      {0.0, 5.0, true, 2},
        {std::nan(""), 1.0, false, 0}, {INFINITY, 1.0, false, 0}, {1e7, 1.0, false, 0},
        {double(kMaxPoints), 1.0, true, kMaxPoints},
    };
    for (const Case& c : cases) {
        std::uint32_t n = 99;
        EXPECT_EQ(c.ok, OutputVertexCount(c.length, c.density, n)) << c.length;
        EXPECT_EQ(c.count, n) << c.length;
    }
    // A state of zero or non-finite pitch has no phase to place vertices by: nothing is written.
    CoilProperties p = curlyHair();
    std::vector<Yvec3<double>> centre = {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}};
    for (double bad : {0.0, std::nan("")}) {
        CoilStateVars s;
        s.radius = {0.5, 0.5, 0.5};
        s.pitch = {0.8, bad, 0.8};
        std::vector<Yvec3<double>> v(10, Yvec3<double>(7, 7, 7));
        EXPECT_FALSE(MakeCoilVertices(v.data(), nullptr, 10, s, p, centre.data(), 4, nullptr, nullptr));
        for (const auto& q : v)
            EXPECT_EQ(7.0, q.x);
    }
}

TEST(CoilSampling, SceneScaleSamplesAreReadAsSortedFiniteTriples) {
    // Unsorted, one triple not finite, one scale at 0 and one negative, two values left over.
    const double values[] = {0.6, 2.0, 3.0, 0.1, 1.0, 1.0, 0.4, NAN, 1.0, 0.3, 0.0, -1.0, 9.0, 9.0};
    PropScaleSamples s;
    EXPECT_EQ(1u, ReadPropScaleSamples(values, 14, s));
    ASSERT_EQ(3u, s.params.size());
    ASSERT_EQ(3u, s.scales.size());
    EXPECT_EQ(0.1, s.params[0]);
    EXPECT_EQ(0.3, s.params[1]);
    EXPECT_EQ(0.6, s.params[2]);
    EXPECT_EQ(kMinScale, s.scales[1].radiusScale);
    EXPECT_EQ(kMinScale, s.scales[1].pitchScale);
    EXPECT_EQ(3.0, s.scales[2].pitchScale);
    // Nothing, or fewer than three values: no samples.
    EXPECT_EQ(0u, ReadPropScaleSamples(values, 2, s));
    EXPECT_TRUE(s.params.empty() && s.scales.empty());
    EXPECT_EQ(0u, ReadPropScaleSamples(nullptr, 6, s));
    EXPECT_TRUE(s.params.empty());
}

TEST(CoilSampling, InterpolationStaysBetweenFarApartScales) {
    // A huge scale next to the floor: a + f (b - a) rounds to 0 at b's own parameter.
    PropScaleSamples s;
    s.params = {1e-300, 0.3, 0.6};
    s.scales = {{1.0, 2.2300745198530623e+43}, {kMinScale, kMinScale}, {2.0, 3.0}};
    const double us[] = {0.1, 0.2999999, 0.3, 0.45, 0.6};
    PropScaleSample out[5];
    ASSERT_TRUE(ExtrapolatePropScaleSamples(out, us, 5, CurveData{}, s));
    EXPECT_EQ(kMinScale, out[2].pitchScale);
    EXPECT_EQ(kMinScale, out[2].radiusScale);
    for (const auto& o : out) {
        EXPECT_GE(o.pitchScale, kMinScale);
        EXPECT_GE(o.radiusScale, kMinScale);
    }
}
