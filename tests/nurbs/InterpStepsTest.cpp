// The cubic interpolations against the plain form of their steps: the centripetal parameters summed one
// chord at a time, the near-equal parameters merged by an index list, the collocation rows all built
// first, then the elimination and the back-substitution, each in a loop of its own. The curves must be
// the same bit for bit: every knot and every CV.
#include <gtest/gtest.h>
#include <nurbs/Ynunbsc.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

namespace {

using V3 = Yvec3<double>;

namespace plain {

// A cubic in the same knot convention as Ynunbsc, two more knots than CVs. Empty vectors stand for
// no curve.
struct Curve {
    std::vector<double> knots;
    std::vector<V3> cvs;
};

// Adds up the square roots of the chord lengths and scales the sum to 1: chords of 4 and 9 give 0,
// 0.4, 1. When closed, the index wraps so that a last chord returns to q[0], and one more
// parameter results. If the total is zero or NaN, the parameters are evenly spaced instead. The
// last one is set to exactly 1.0 rather than left to the division.
std::vector<double> centripetal(const std::vector<V3>& q, bool closed) {
    const int n = int(q.size()), closing = closed ? 1 : 0, last = n + closing - 1;
    std::vector<double> t(std::size_t(n + closing));
    t[0] = 0.0;
    for (int i = 1; i < n + closing; ++i) t[i] = t[i - 1] + std::sqrt((q[i % n] - q[i - 1]).length());
    const double total = t[last];
    for (int i = 1; i < last; ++i) t[i] = total > 0.0 ? t[i] / total : static_cast<double>(i) / last;
    t[last] = 1.0;
    return t;
}

double sq(double v) { return v * v; }

// Solves for n + 2 CVs through n points whose parameters must already be distinct. start and end
// are given together or not at all, as only start is tested; they are the positions of the second
// and second-last CV, not tangents.
Curve reduced(const std::vector<V3>& q, const V3* start, const V3* end, const std::vector<double>& t) {
    const int n = int(q.size());
    Curve out;
    if (n < 2) return out;
    V3 S, E;
    if (start != nullptr) {
        S = *start;
        E = *end;
    } else if (n == 2) {
        S = (2.0 * q[0] + q[1]) / 3.0;
        E = (2.0 * q[1] + q[0]) / 3.0;
    } else {
        // A is the first interval's share of the first two. S is the second CV of the cubic that
        // follows the parabola through the first three points; for 0, 1, 2 at even spacing A is
        // 0.5 and S is 1/3. E mirrors this at the other end.
        const double A = 1.0 - (t[2] - t[1]) / (t[2] - t[0]);
        const double B = n == 3 ? A : 1.0 - (t[n - 1] - t[n - 2]) / (t[n - 1] - t[n - 3]);
        S = ((q[1] - A * A * q[2]) / (1.0 - A) + (2.0 - A) * q[0]) / 3.0;
        E = ((q[n - 2] - (1.0 - B) * (1.0 - B) * q[n - 3]) / B + (1.0 + B) * q[n - 1]) / 3.0;
    }
    std::vector<double>& U = out.knots;
    U.assign(std::size_t(n + 4), 0.0);
    U[0] = U[1] = U[2] = t[0];
    // Interior parameters become single knots: t = 0, 1, 2, 3 gives 0 0 0 1 2 3 3 3 for 6 CVs.
    for (int i = 1; i <= n - 2; ++i) U[i + 2] = t[i];
    U[n + 1] = U[n + 2] = U[n + 3] = t[n - 1];
    std::vector<V3>& cv = out.cvs;
    cv.assign(std::size_t(n + 2), V3(0, 0, 0));
    cv[0] = q[0];
    cv[1] = S;
    cv[n] = E;
    cv[n + 1] = q[n - 1];
    if (n == 2) return out;
    std::vector<double> a(n), b(n), c(n), m(n), p(n), h(n);
    std::vector<V3> g(n);
    // Row j weights cv[j], cv[j + 1] and cv[j + 2] at the parameter t[j]. The weights sum to 1;
    // where the surrounding knots are evenly spaced they are 1/6, 2/3, 1/6.
    for (int j = 1; j <= n - 2; ++j) {
        a[j] = sq(U[j + 3] - U[j + 2]) / ((U[j + 3] - U[j + 1]) * (U[j + 3] - U[j]));
        c[j] = sq(U[j + 2] - U[j + 1]) / ((U[j + 3] - U[j + 1]) * (U[j + 4] - U[j + 1]));
        b[j] = 1.0 - (a[j] + c[j]);
    }
    m[1] = a[1];
    p[1] = b[1];
    h[0] = 1.0;
    h[1] = 1.0 - a[1];
    for (int j = 2; j <= n - 2; ++j) {
        m[j] = a[j] / p[j - 1];
        p[j] = b[j] - m[j] * c[j - 1];
        // h carries the row sums through the elimination. In exact arithmetic h[j] - c[j] equals
        // the pivot p[j], but it rounds differently, so using p[j] in the back-substitution could
        // break the bitwise match.
        h[j] = 1.0 - h[j - 1] * m[j];
    }
    g[0] = S;
    for (int j = 1; j <= n - 2; ++j) g[j] = q[j] - m[j] * g[j - 1];
    V3 X = E;
    // Runs from the known CV E downwards; X is the CV just solved, cv[j + 2].
    for (int j = n - 2; j >= 1; --j) {
        cv[j + 1] = (g[j] - c[j] * X) / (h[j] - c[j]);
        X = cv[j + 1];
    }
    return out;
}

Curve fit(const std::vector<V3>& q, const V3* start, const V3* end, const std::vector<double>& t) {
    const int n = int(t.size());
    if (n < 2) return Curve();
    // The tolerance follows the parameter range, so a list spanning only 1e-14 is not merged into
    // one point.
    const double tol = (t[n - 1] - t[0]) * 1e-12;
    std::vector<int> keep = {0};
    for (int i = 1; i < n; ++i)
        if (t[i] - t[keep.back()] > tol) keep.push_back(i);
    if (keep.back() != n - 1 && keep.size() > 1) keep.back() = n - 1;
    std::vector<V3> qq;
    std::vector<double> tt;
    for (int i : keep) {
        qq.push_back(q[i]);
        tt.push_back(t[i]);
    }
    return reduced(qq, start, end, tt);
}

}  // namespace plain

bool sameBits(const Ynunbsc& got, const plain::Curve& want) {
    if (want.cvs.empty()) return got.ncv() == 0;
    if (got.ncv() != int(want.cvs.size()) || got.degree() != 3) return false;
    // Comparing bytes tells -0.0 from 0.0 and accepts a NaN with the same bits, where == would do
    // the opposite in both cases.
    return std::memcmp(got.knots(), want.knots.data(), want.knots.size() * sizeof(double)) == 0 &&
           std::memcmp(got.cvs, want.cvs.data(), want.cvs.size() * sizeof(V3)) == 0;
}

// Point lists of every kind the callers hand over: smooth and random walks of 2 to 70 points at scales from
// 1e-150 to 1e150, points repeated exactly or within a hair, all coincident, with NaN or infinity, and
// parameter lists with repeats, near-repeats and a zero range.
struct Case {
    std::vector<V3> q;
    std::vector<double> t;
};

std::vector<Case> cases() {
    // A fixed seed repeats the same lists on each run with the same standard library. The loops
    // make 11 * 5 * 6 = 330 cases and five more are added by hand.
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<Case> out;
    for (int n : {2, 3, 4, 5, 6, 7, 12, 13, 14, 31, 70})
        for (double scale : {1e-150, 1e-6, 1.0, 3e4, 1e150})
            for (int variant = 0; variant < 6; ++variant) {
                Case c;
                V3 at(u(rng), u(rng), u(rng)), dir(0, 1, 0);
                for (int i = 0; i < n; ++i) {
                    c.q.push_back(scale * at);
                    // The random turn grows with the square of the variant; at variant 0 it is
                    // zero, so those points stay on a line along y.
                    dir = dir + 0.1 * double(variant * variant) * V3(u(rng), u(rng), u(rng));
                    at = at + dir * (0.3 * (1 + 0.5 * u(rng)));
                    if (variant == 4 && i % 3 == 1) at = c.q.back() / scale;                   // exact repeats
                    if (variant == 5 && i % 4 == 2) at = at + V3(1e-13, 0, 0) - dir * 0.3;  // near repeats
                }
                double s = 0;
                for (int i = 0; i < n; ++i) {
                    c.t.push_back(s);
                    // Variant 3 gives no step after odd indices, so t[1] equals t[2] and t[3]
                    // equals t[4]. Variant 2 makes the whole range tiny.
                    s += variant == 3 && i % 2 ? 0.0 : variant == 2 ? 1e-14 * (1 + u(rng)) : 0.5 + 0.5 * u(rng) * u(rng);
                }
                out.push_back(c);
            }
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    out.push_back({std::vector<V3>(5, V3(1, 2, 3)), {0, 0, 0, 0, 0}});
    out.push_back({{V3(0, 0, 0), V3(1, 0, 0), V3(nan, 0, 0), V3(3, 0, 0)}, {0, 1, nan, 3}});
    out.push_back({{V3(0, 0, 0), V3(1, inf, 0), V3(2, 0, 0), V3(3, 1, 0), V3(4, 0, 0)}, {0, 1, 2, inf, 4}});
    out.push_back({{V3(0, 0, 0), V3(0, 0, 0), V3(0, 1, 0)}, {0, 0, 1}});
    out.push_back({{V3(-0.0, 0, 0), V3(-0.0, -0.0, 0), V3(0, -0.0, -0.0)}, {0, 1, 2}});
    return out;
}

TEST(NurbsInterpSteps, CentripetalBesselCurvesAreThePlainStepsCurvesBitForBit) {
    // One curve object serves all cases, so storage left from a longer or empty result must not
    // leak into the next.
    Ynunbsc c;
    int checked = 0;
    for (const Case& k : cases()) {
        SCOPED_TRACE(testing::Message() << k.q.size() << " points, first " << k.q[0].x);
        c.centripetalbesselcubicinterp(k.q.data(), int(k.q.size()));
        const std::vector<double> t = k.q.size() == 2 ? std::vector<double>{0.0, 1.0} : plain::centripetal(k.q, false);
        EXPECT_TRUE(sameBits(c, plain::fit(k.q, nullptr, nullptr, t)));
        ++checked;
    }
    // Guards against a run that passes because the list of cases came out short.
    EXPECT_GT(checked, 300);
}

TEST(NurbsInterpSteps, BesselAndEndHandleCurvesOnGivenParametersAreThePlainStepsCurvesBitForBit) {
    Ynunbsc c;
    const V3 start(0.25, -1, 2), end(3, 0.5, -0.125);
    for (const Case& k : cases()) {
        SCOPED_TRACE(testing::Message() << k.q.size() << " points, parameters from " << k.t.front() << " to "
                                        << k.t.back());
        // Degree 1 makes the knot count equal the CV count, so the sequence holds one parameter
        // per point.
        const Yknotseq params(k.t.data(), int(k.t.size()), 1);
        c.besselcubicinterp(k.q.data(), params);
        EXPECT_TRUE(sameBits(c, plain::fit(k.q, nullptr, nullptr, k.t)));
        c.cubicinterp(k.q.data(), start, end, params);
        EXPECT_TRUE(sameBits(c, plain::fit(k.q, &start, &end, k.t)));
    }
}

// The closed curve's own solve is unchanged; its centripetal parameters, the closing chord included, are
// the plain ones.
TEST(NurbsInterpSteps, ClosedCentripetalCurvesUseThePlainStepsParameters) {
    Ynunbsc mine, reference;
    int compared = 0;
    for (const Case& k : cases()) {
        SCOPED_TRACE(testing::Message() << k.q.size() << " points, first " << k.q[0].x);
        mine.centripetalperiodiccubicinterp(k.q.data(), int(k.q.size()));
        const std::vector<double> t = plain::centripetal(k.q, true);
        // Both curves go through the library's closed solve, so a difference can only come from
        // the parameters. t has one entry more than there are points, for the closing chord.
        reference.periodiccubicinterp(k.q.data(), Yknotseq(t.data(), int(t.size()), 1));
        ASSERT_EQ(mine.ncv(), reference.ncv());
        if (mine.ncv() == 0) continue;
        // A cubic has ncv + 3 - 1 knots, hence ncv + 2.
        EXPECT_EQ(std::memcmp(mine.knots(), reference.knots(), sizeof(double) * (mine.ncv() + 2)), 0);
        EXPECT_EQ(std::memcmp(mine.cvs, reference.cvs, sizeof(V3) * mine.ncv()), 0);
        ++compared;
    }
    EXPECT_GT(compared, 300);
}

}  // namespace
