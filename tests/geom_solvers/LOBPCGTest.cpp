#include <gtest/gtest.h>
#include <omp.h>
#include <solvers/YLOBPCG.h>
#include <solvers/YLaplPrecond.h>
#include <solvers/detail/YSpectralClusteringDetail.h>

#include <Eigen/Dense>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "GraphFixtures.h"

using MavoPreconditioner::LaplacianPrec;
using YSpectralClustering::internal::LaplacianFunctor;
using YSpectralClustering::internal::RowLaplacian;

namespace {

struct Result {
    Eigen::VectorXd x0, x1;
};

Result Solve(uint32_t n, const std::vector<YMavoTriplet>& t, bool precondition) {
    const LaplacianFunctor op{t.data(), 0, n, 0, uint32_t(t.size())};
    Result r{Eigen::VectorXd(n), Eigen::VectorXd(n)};
    double* x[2] = {r.x0.data(), r.x1.data()};
    LaplacianPrec prec;
    prec.initialize(n, t.data(), t.size());
    YLOBPCG::ComputeMinEigenvectors<const LaplacianFunctor, 2, LaplacianPrec>(x, n, op,
                                                                              precondition ? &prec : nullptr);
    return r;
}

// |cos| of the angle between a result and a reference eigenvector.
double Alignment(const Eigen::VectorXd& x, const Eigen::VectorXd& v) {
    return std::abs(x.dot(v)) / (x.norm() * v.norm());
}

void ExpectUnitMeanZeroOrthogonal(const Result& r, const char* what) {
    EXPECT_NEAR(r.x0.norm(), 1.0, 1e-8) << what;
    EXPECT_NEAR(r.x1.norm(), 1.0, 1e-8) << what;
    EXPECT_NEAR(r.x0.sum(), 0.0, 1e-10) << what;
    EXPECT_NEAR(r.x1.sum(), 0.0, 1e-10) << what;
    EXPECT_NEAR(r.x0.dot(r.x1), 0.0, 1e-8) << what;
}

}  // namespace

// Eigenpairs of random weighted graphs against Eigen's dense symmetric solver.
TEST(LOBPCG, MatchesDenseSolverOnSmallGraphs) {
    struct Case {
        uint32_t n, extra, seed;
        bool precondition;
    };
    const Case cases[] = {{12, 10, 1, true},   {40, 60, 2, true},  {120, 200, 3, true},
                          {300, 900, 4, true}, {25, 30, 5, false}, {60, 150, 6, false}};
    for (const Case& c : cases) {
        const auto t = geomtest::RandomGraph(c.n, c.extra, c.seed);
        const Eigen::MatrixXd l = geomtest::DenseLaplacian(c.n, t);
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> ref(l);
        const Eigen::VectorXd& ev = ref.eigenvalues();
        ASSERT_LT(ev[0], 1e-9);
        ASSERT_GT(ev[1], 1e-6);  // connected
        const Result r = Solve(c.n, t, c.precondition);
        const std::string what = "n=" + std::to_string(c.n) + (c.precondition ? " prec" : " plain");
        ExpectUnitMeanZeroOrthogonal(r, what.c_str());
        // The solver stops once successive Ritz values move by less than 1e-4 of their size, so
        // agreement is to that order.
        EXPECT_NEAR(r.x0.dot(l * r.x0), ev[1], 1e-3 * ev[1]) << what;
        EXPECT_NEAR(r.x1.dot(l * r.x1), ev[2], 1e-3 * ev[2]) << what;
        EXPECT_GT(Alignment(r.x0, ref.eigenvectors().col(1)), 1.0 - 1e-3) << what;
        EXPECT_GT(Alignment(r.x1, ref.eigenvectors().col(2)), 1.0 - 1e-3) << what;
    }
}

// A path of n nodes has the eigenvectors cos(pi k (i + 1/2) / n) with eigenvalues
// 2 - 2 cos(pi k / n). Paths stay below about 2000 nodes, where the two eigenvalues are still
// above the small-eigenvalue stop.
TEST(LOBPCG, MatchesClosedFormOnPathGraph) {
    for (uint32_t n : {50u, 400u, 1500u}) {
        const auto t = geomtest::PathGraph(n);
        const Result r = Solve(n, t, true);
        ExpectUnitMeanZeroOrthogonal(r, "path");
        for (int k = 1; k <= 2; ++k) {
            Eigen::VectorXd v(n);
            for (uint32_t i = 0; i < n; ++i) v[i] = std::cos(M_PI * k * (i + 0.5) / n);
            const Eigen::VectorXd& x = k == 1 ? r.x0 : r.x1;
            EXPECT_GT(Alignment(x, v), 1.0 - 1e-6) << "n=" << n << " k=" << k;
            const double lambda = 2.0 - 2.0 * std::cos(M_PI * k / n);
            const auto l = geomtest::SparseLaplacian(n, t);
            EXPECT_NEAR(x.dot(l * x), lambda, 1e-5 * lambda) << "n=" << n << " k=" << k;
        }
    }
}

// The start is seeded and the rows are shared among threads without changing any sum: the same
// bits come back on every call, whatever the OpenMP thread count, with the scatter product on
// the calling thread or the gathered product on the team (40000 items take several threads).
TEST(LOBPCG, DeterministicAcrossCallsAndThreadCounts) {
    for (const uint32_t side : {45u, 200u}) {
        const uint32_t n = side * side;
        const auto t = geomtest::SheetGraph(side, side, 21);
        Result a;
        {
            const geomtest::ThreadCount count(1);
            a = Solve(n, t, true);
        }
        const LaplacianFunctor op{t.data(), 0, n, 0, uint32_t(t.size())};
        for (const int threads : geomtest::kThreadCounts) {
            const geomtest::ThreadCount count(threads);
            const Result b = Solve(n, t, true);
            const RowLaplacian rows(op);
            Result c{Eigen::VectorXd(n), Eigen::VectorXd(n)};
            double* x[2] = {c.x0.data(), c.x1.data()};
            LaplacianPrec prec;
            prec.initialize(n, t.data(), t.size());
            YLOBPCG::ComputeMinEigenvectors<const RowLaplacian, 2, LaplacianPrec>(x, n, rows, &prec);
            for (const Result* r : {&b, static_cast<const Result*>(&c)})
                for (uint32_t i = 0; i < n; ++i) {
                    ASSERT_EQ(std::memcmp(&a.x0[i], &r->x0[i], sizeof(double)), 0)
                        << n << " " << threads << " " << i;
                    ASSERT_EQ(std::memcmp(&a.x1[i], &r->x1[i], sizeof(double)), 0)
                        << n << " " << threads << " " << i;
                }
        }
    }
}

// Below seven items there is no room for six orthonormal mean-zero columns: the solver ends
// through the zero-length rule and returns the orthonormalised seeded start columns.
TEST(LOBPCG, TinySubsetsReturnSeededStart) {
    for (uint32_t n : {3u, 5u, 6u}) {
        const auto t = geomtest::RandomGraph(n, 3, n);
        const Result r = Solve(n, t, true);
        // The seeded start, derived here from the generator's definition.
        std::vector<double> v(2 * n);
        uint64_t s = 123456789ull;
        for (double& x : v) {
            s = s * 6364136223846793005ull + 1442695040888963407ull;
            x = double(s) / 18446744073709551616.0;
        }
        Eigen::Map<Eigen::VectorXd> s0(v.data(), n), s1(v.data() + n, n);
        s0.array() -= s0.mean();
        s0.normalize();
        s1 -= s0.dot(s1) * s0;
        s1.array() -= s1.mean();
        s1.normalize();
        EXPECT_LT((r.x0 - s0).cwiseAbs().maxCoeff(), 1e-12) << n;
        EXPECT_LT((r.x1 - s1).cwiseAbs().maxCoeff(), 1e-12) << n;
    }
}

// Three or more components give two zero eigenvalues: once the Ritz values vanish the solver
// stops with the previous approximations, which are still finite unit mean-zero columns.
// Scaling every weight so far down that all eigenvalues lie below the stop ends it at once,
// with the seeded start.
TEST(LOBPCG, SmallEigenvaluesStopTheSolver) {
    std::vector<YMavoTriplet> t;
    const uint32_t parts = 4, size = 30;
    for (uint32_t p = 0; p < parts; ++p)
        for (const YMavoTriplet& e : geomtest::RandomGraph(size, 40, p + 1))
            t.push_back({e.row + p * size, e.column + p * size, e.weight});
    const uint32_t n = parts * size;
    const Result r = Solve(n, t, true);
    ExpectUnitMeanZeroOrthogonal(r, "components");
    EXPECT_TRUE(r.x0.allFinite() && r.x1.allFinite());

    auto tiny = geomtest::RandomGraph(200, 400, 3);
    for (YMavoTriplet& e : tiny) e.weight *= 1e-8;
    const Result s = Solve(200, tiny, true);
    auto scaled = tiny;
    for (YMavoTriplet& e : scaled) e.weight *= 1e8;
    const Result u = Solve(200, scaled, true);
    ExpectUnitMeanZeroOrthogonal(s, "tiny weights");
    // The seeded start is not an eigenvector; the converged answer of the scaled graph is.
    EXPECT_LT(Alignment(s.x0, u.x0), 0.9);
}

TEST(LOBPCG, ProjectedProblemMatchesDenseSolver) {
    // A symmetric 6 x 6 matrix with distinct eigenvalues, including an already reduced column.
    double g[6][6] = {{4, 1, 0, 0, 0, 0},   {1, 3, 0.5, 0, 0.2, 0}, {0, 0.5, 2, 0.3, 0, 0.1},
                      {0, 0, 0.3, 5, 1, 0}, {0, 0.2, 0, 1, 6, 0.4}, {0, 0, 0.1, 0, 0.4, 1}};
    Eigen::Matrix<double, 6, 6> m;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j) m(i, j) = g[i][j];
    Eigen::SelfAdjointEigenSolver<Eigen::Matrix<double, 6, 6>> ref(m);
    const YLOBPCG::internal::ProjectedPairs p = YLOBPCG::internal::SolveProjected(g);
    for (int b = 0; b < 2; ++b) {
        EXPECT_NEAR(p.lambda[b], ref.eigenvalues()[b], 1e-12);
        Eigen::Matrix<double, 6, 1> y;
        for (int i = 0; i < 6; ++i) y[i] = p.y[b][i];
        EXPECT_NEAR(std::abs(y.dot(ref.eigenvectors().col(b))), 1.0, 1e-12);
    }
}
