// The rod's equilibrium against closed forms, scipy's elastica and Eigen's dense solve.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <cmath>
#include <sstream>

#include "RodFixtures.h"
#include "detail/YRodBlockSolve.h"
#include "mavotest/AllocationLimit.h"
#include "mavotest/Process.h"

using namespace YElasticRods;
using rodtest::generalMaterial;
using rodtest::randomShape;
using rodtest::tangentOf;

namespace {

constexpr double kPi = 3.14159265358979323846;

double energy(const RodStateVars& s, const RodProperties& p) {
    return EvaluateEnergy(s, p, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// A horizontal rod along +x clamped at the origin, isotropic bending.
RodProperties cantilever(double mass, double B, double L) {
    RodProperties p;
    p.mass = mass;
    p.length = L;
    p.bendStiffness11 = p.bendStiffness22 = B;
    p.twistStiffness = B;
    return p;
}

RodStateVars straightAlong(const EulerAngles& e, int N) {
    RodStateVars s;
    s.segments.assign(std::size_t(N), e);
    return s;
}

Yvec3<float> tipOf(const RodStateVars& s, double L) {
    std::vector<Yvec3<float>> pts(2, Yvec3<float>(0, 0, 0));
    SampleRod(pts.data(), 2, s, L);
    return pts[1];
}

}  // namespace

TEST(RodBlockSolve, EqualsEigensDenseLDLT) {
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (int n = 1; n <= 50; ++n) {
        // A random symmetric block-tridiagonal matrix made positive definite by its diagonal.
        const int m = 3 * n;
        Eigen::MatrixXd A = Eigen::MatrixXd::Zero(m, m);
        for (int r = 0; r < m; ++r)
            for (int c = r; c < std::min(m, (r / 3 + 2) * 3); ++c)
                A(r, c) = A(c, r) = u(rng);
        A += Eigen::MatrixXd::Identity(m, m) * (std::abs(A.eigenvalues().real().minCoeff()) + 0.5);
        Eigen::VectorXd b(m);
        for (int r = 0; r < m; ++r)
            b(r) = u(rng);
        std::vector<double> M(std::size_t(27 * n), 0.0), y(b.data(), b.data() + m);
        for (int r = 0; r < n; ++r)
            for (int blk = 0; blk < 3; ++blk) {
                const int cb = r - 1 + blk;
                if (cb < 0 || cb >= n)
                    continue;
                for (int a = 0; a < 3; ++a)
                    for (int c = 0; c < 3; ++c)
                        M[std::size_t(27 * r + 9 * blk + 3 * c + a)] = A(3 * r + a, 3 * cb + c);
            }
        ASSERT_TRUE(YElasticRods::detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(y.data()),
                                                              reinterpret_cast<Yvec3<double>*>(M.data()), n));
        const Eigen::VectorXd x = A.ldlt().solve(b);
        for (int r = 0; r < m; ++r)
            EXPECT_NEAR(x(r), y[std::size_t(r)], 1e-10 * (1 + std::abs(x(r)))) << "n " << n << " row " << r;
    }
}

TEST(RodBlockSolve, SingularPivotIsReported) {
    std::vector<double> M(27, 0.0), y = {1, 2, 3};
    M[9] = 1.0;  // B(0) = diag(1, 0, 0)
    EXPECT_FALSE(YElasticRods::detail::SolveBlocTridiagonal(reinterpret_cast<Yvec3<double>*>(y.data()),
                                                           reinterpret_cast<Yvec3<double>*>(M.data()), 1));
    double a[2] = {0, 1}, b[2] = {0, 1}, c[2] = {1, 0}, r[2] = {1, 1};
    EXPECT_FALSE(YElasticRods::detail::SolveTridiagonal(a, b, c, r, 2));
}

TEST(RodStatics, RodWithADownwardRootHangsStraight) {
    RodProperties p = cantilever(0.01, 1e-4, 0.5);
    p.rootFrame = GetEulerAngles(Yvec3<double>(0, -1, 0));
    // Start bent to one side; it must fall back to the vertical.
    RodStateVars s = straightAlong(GetEulerAngles(y_normalize(Yvec3<double>(0.3, -1, 0.2))), 20);
    ASSERT_TRUE(FindEquilibrium(s, p, 200));
    for (const EulerAngles& e : s.segments) {
        const Yvec3<double> t = tangentOf(e);
        EXPECT_NEAR(-1.0, t.y, 1e-9);
    }
    const Yvec3<float> tip = tipOf(s, p.length);
    EXPECT_NEAR(-0.5, tip.y, 1e-6);
    EXPECT_NEAR(0.0, tip.x, 1e-5);
}

TEST(RodStatics, StiffLightCantileverBendsAsEulerBernoulliSays) {
    const double m = 0.001, B = 0.05, L = 0.4;
    const RodProperties p = cantilever(m, B, L);
    RodStateVars s = straightAlong(EulerAngles{}, 100);
    ASSERT_TRUE(FindEquilibrium(s, p, 50));
    const double expected = m * kGravity * L * L * L / (8 * B);
    const double sag = -tipOf(s, L).y;
    EXPECT_NEAR(expected, sag, 0.02 * expected);
}

TEST(RodStatics, HeavySoftCantileverMatchesScipysElastica) {
    const double m = 0.05, B = 2e-4, L = 0.3;
    const RodProperties p = cantilever(m, B, L);
    RodStateVars s = straightAlong(EulerAngles{}, 100);
    ASSERT_TRUE(FindEquilibrium(s, p, 400));
    const Yvec3<float> tip = tipOf(s, L);
    // B θ'' = w (L - s) cos θ, θ(0) = 0, θ'(L) = 0, with x' = cos θ, y' = sin θ.
    std::ostringstream args;
    args.precision(17);
    args << m / L * kGravity << ' ' << B << ' ' << L;
    const char* script = R"PY(
import sys
import numpy as np
from scipy.integrate import solve_bvp
w, B, L = (float(x) for x in sys.stdin.read().split())
def bc(a, b):
    return np.array([a[0], b[1], a[2], a[3]])
# Continuation in the load: each solve starts from the previous, lighter one.
s = np.linspace(0, L, 200)
q = np.zeros((4, s.size))
q[2] = s
for frac in np.linspace(0.1, 1.0, 10):
    f = lambda s, q: np.vstack([q[1], frac * w * (L - s) * np.cos(q[0]) / B, np.cos(q[0]), np.sin(q[0])])
    sol = solve_bvp(f, bc, s, q, tol=1e-8, max_nodes=100000)
    assert sol.success, sol.message
    s, q = sol.x, sol.y
print(sol.sol(L)[2], sol.sol(L)[3])
)PY";
    const auto rows = mavotest::pythonRows(script, {}, args.str());
    ASSERT_EQ(1u, rows.size());
    ASSERT_EQ(2u, rows[0].size());
    // A heavy rod: the tip hangs well below half its length.
    EXPECT_LT(rows[0][1], -0.5 * L);
    EXPECT_NEAR(rows[0][0], tip.x, 0.01 * L);
    EXPECT_NEAR(rows[0][1], tip.y, 0.01 * L);
}

TEST(RodStatics, PlanarAndFullSolversAgree) {
    const double m = 0.004, B = 1e-3, L = 0.3;
    const int N = 40;
    const RodProperties p = cantilever(m, B, L);
    RodStateVars s = straightAlong(EulerAngles{}, N);
    ASSERT_TRUE(FindEquilibrium(s, p, 200));
    std::vector<double> angles(static_cast<std::size_t>(N));
    ASSERT_TRUE(FindEquilibrium2D(angles, p, 50));
    std::vector<Yvec3<float>> a(21, Yvec3<float>(0, 0, 0)), b = a;
    SampleRod(a.data(), 21, s, L);
    SampleRod2D(b.data(), 21, angles, L);
    EXPECT_LT(b[20].y, -0.1 * L);  // it does sag
    for (std::size_t k = 0; k < a.size(); ++k) {
        EXPECT_NEAR(a[k].x, b[k].x, 1e-3 * L) << k;
        EXPECT_NEAR(a[k].y, b[k].y, 1e-3 * L) << k;
        EXPECT_NEAR(0.0, a[k].z, 1e-6) << k;
    }
}

TEST(RodStatics, EnergyNeverRisesFromOneIterationToTheNext) {
    const RodProperties p = generalMaterial();
    for (unsigned seed : {1u, 2u, 3u}) {
        RodStateVars s = randomShape(12, seed, p, 0.6);
        ASSERT_TRUE(FindEquilibrium(s, p, 1));
        double last = energy(s, p);
        for (int it = 0; it < 60; ++it) {
            ASSERT_TRUE(FindEquilibrium(s, p, 1));
            const double e = energy(s, p);
            EXPECT_LE(e, last + 1e-15 * std::fabs(last)) << "seed " << seed << " iteration " << it;
            last = e;
        }
    }
}

TEST(RodStatics, DegenerateRodsAndZeroIterations) {
    const RodProperties p = generalMaterial();
    RodStateVars s = randomShape(6, 2, p);
    s.segments[0] = EulerAngles{};
    const RodStateVars before = s;
    ASSERT_TRUE(FindEquilibrium(s, p, 0));
    EXPECT_EQ(p.rootFrame.roll, s.segments[0].roll);
    EXPECT_EQ(p.rootFrame.angleZ, s.segments[0].angleZ);
    EXPECT_EQ(p.rootFrame.convention, s.segments[0].convention);
    for (std::size_t i = 1; i < s.segments.size(); ++i)
        EXPECT_EQ(before.segments[i].angleY, s.segments[i].angleY);
    // Straight, untwisted, weightless: nothing moves.
    RodProperties q = cantilever(0.0, 1e-3, 0.2);
    RodStateVars straight = straightAlong(EulerAngles{}, 8);
    ASSERT_TRUE(FindEquilibrium(straight, q, 20));
    for (const EulerAngles& e : straight.segments) {
        EXPECT_EQ(0.0, e.roll);
        EXPECT_EQ(0.0, e.angleZ);
        EXPECT_EQ(0.0, e.angleY);
    }
    // The planar rod without weight lines up with its root angle in one step.
    q.rootFrame.roll = 0.3;
    std::vector<double> angles(6);
    ASSERT_TRUE(FindEquilibrium2D(angles, q, 0));
    EXPECT_EQ(0.3, angles[0]);
    EXPECT_EQ(-0.7853981633974483, angles[3]);
    ASSERT_TRUE(FindEquilibrium2D(angles, q, 1));
    for (double a : angles)
        EXPECT_NEAR(0.0, std::remainder(a - 0.3, 2 * kPi), 1e-12);
}

TEST(RodStatics, RecoverTwistingRemovesTwistAndNeverRaisesTheEnergy) {
    RodProperties p = cantilever(0.0, 1e-3, 0.2);
    // Straight rod with scattered rolls: the twist energy is relaxed towards zero.
    RodStateVars s = straightAlong(EulerAngles{}, 8);
    for (std::size_t i = 1; i < s.segments.size(); ++i)
        s.segments[i].roll = 0.2 * double(i % 3);
    std::vector<double> g, H, w;
    std::vector<double>* work[3] = {&g, &H, &w};
    const double e0 = energy(s, p);
    RecoverTwisting(s, p, work);
    const double e1 = energy(s, p);
    EXPECT_LT(e1, 1e-6 * e0);
    // Already relaxed: zero steps, nothing changes.
    const RodStateVars relaxed = s;
    RecoverTwisting(s, p, work);
    for (std::size_t i = 0; i < s.segments.size(); ++i)
        EXPECT_NEAR(relaxed.segments[i].roll, s.segments[i].roll, 1e-12);
    // On general shapes the energy never ends above where it started.
    const RodProperties q = generalMaterial();
    for (unsigned seed : {4u, 5u, 6u}) {
        RodStateVars r = randomShape(10, seed, q, 0.8);
        const double before = energy(r, q);
        RecoverTwisting(r, q, work);
        EXPECT_LE(energy(r, q), before);
    }
}

// Each iteration reuses the buffers of the first: a solve of one iteration and one of twenty make the same
// allocations (counted by the test program's allocation functions).
TEST(RodStatics, IterationsAfterTheFirstAllocateNothing) {
    const RodProperties p = generalMaterial();
    auto allocations = [&](int iterations) {
        RodStateVars s = randomShape(100, 7, p, 0.6);
        s.segments[0] = p.rootFrame;
        mavotest::AllocationCount count;
        EXPECT_TRUE(FindEquilibrium(s, p, iterations));
        return count.count();
    };
    const std::size_t one = allocations(1);
    EXPECT_GT(one, 0u);  // the first iteration's buffers are seen
    for (int iterations : {2, 5, 20}) EXPECT_EQ(one, allocations(iterations)) << iterations << " iterations";
}
