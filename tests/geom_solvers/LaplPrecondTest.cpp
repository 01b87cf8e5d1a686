#include <gtest/gtest.h>
#include <solvers/YLaplPrecond.h>
#include <solvers/detail/YLaplPrecondInternals.h>

#include <Eigen/IterativeLinearSolvers>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "GraphFixtures.h"

using MavoPreconditioner::LaplacianPrec;
using MavoPreconditioner::NgbNodeData;
using MavoPreconditioner::SparseMtx;

namespace {

Eigen::VectorXd RandomVector(Eigen::Index n, uint32_t seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Eigen::VectorXd v(n);
    for (Eigen::Index i = 0; i < n; ++i) v[i] = u(rng);
    return v;
}

Eigen::VectorXd Apply(LaplacianPrec& p, Eigen::VectorXd b) {
    p(b.data(), size_t(b.size()));
    return b;
}

// Solution of (L + eps I) x = b by Eigen's own sparse LDL^T.
Eigen::VectorXd ExactSolve(uint32_t n, const std::vector<YMavoTriplet>& t, const Eigen::VectorXd& b) {
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> ldlt(
        geomtest::SparseLaplacian(n, t, geomtest::PrecEpsilon(n, t)));
    EXPECT_EQ(ldlt.info(), Eigen::Success);
    return ldlt.solve(b);
}

// The symmetric matrix a level view stands for.
Eigen::MatrixXd Assemble(const SparseMtx& m) {
    const Eigen::Index r = Eigen::Index(m.rows);
    Eigen::MatrixXd a = Eigen::MatrixXd::Zero(r, r);
    for (Eigen::Index u = 0; u < r; ++u) {
        a(u, u) += m.diag[u];
        for (uint32_t p = m.rowStart[u]; p < m.rowStart[u + 1]; ++p) {
            a(u, m.entries[p].column) += m.entries[p].value;
            a(m.entries[p].column, u) += m.entries[p].value;
        }
    }
    return a;
}

// Eigen's conjugate gradients calls this to apply the multilevel preconditioner.
struct PrecAdapter {
    LaplacianPrec* prec = nullptr;
    PrecAdapter() = default;
    template <class M>
    explicit PrecAdapter(const M&) {}
    template <class M>
    PrecAdapter& analyzePattern(const M&) {
        return *this;
    }
    template <class M>
    PrecAdapter& factorize(const M&) {
        return *this;
    }
    template <class M>
    PrecAdapter& compute(const M&) {
        return *this;
    }
    Eigen::VectorXd solve(const Eigen::VectorXd& b) const {
        Eigen::VectorXd x = b;
        (*prec)(x.data(), size_t(x.size()));
        return x;
    }
    Eigen::ComputationInfo info() const { return Eigen::Success; }
};

}  // namespace

// A path has no triangles and eliminating an independent set of it leaves a path, so the
// hierarchy is exact: it must reproduce the inverse of L + eps I.
TEST(LaplPrecond, PathGraphIsExactInverse) {
    const uint32_t n = 10000;
    const auto t = geomtest::PathGraph(n);
    LaplacianPrec p;
    ASSERT_TRUE(p.initialize(n, t.data(), t.size()));
    EXPECT_GT(p.numLevels(), 0);
    EXPECT_LE(p.coarseRows(), 64u);
    for (uint32_t seed : {1u, 2u}) {
        const Eigen::VectorXd b = RandomVector(n, seed);
        const Eigen::VectorXd want = ExactSolve(n, t, b);
        const Eigen::VectorXd got = Apply(p, b);
        EXPECT_LT((got - want).norm(), 1e-9 * want.norm()) << "seed " << seed;
    }
}

// Paths under a shuffled numbering, with extra cases: isolated nodes (pivot eps), edges given
// in both directions (summed), self pairs (ignored), zero weights. Trees of at most 64 nodes get
// no level, so they too are solved exactly.
TEST(LaplPrecond, PathsAndSmallTreesAreExactInverse) {
    struct Case {
        const char* name;
        uint32_t n;
        bool tree;
        bool doubleEdges;
        uint32_t isolated;
    };
    const Case cases[] = {{"small tree", 60, true, false, 0},
                          {"small tree, doubled edges, isolated nodes", 50, true, true, 4},
                          {"shuffled path", 5000, false, false, 0},
                          {"shuffled path, doubled edges, isolated nodes", 3000, false, true, 300}};
    for (const Case& c : cases) {
        std::mt19937 rng(c.n);
        std::vector<uint32_t> label(c.n);
        for (uint32_t i = 0; i < c.n; ++i) label[i] = i;
        std::shuffle(label.begin(), label.end(), rng);
        std::vector<YMavoTriplet> t;
        const uint32_t connected = c.n - c.isolated;
        for (uint32_t i = 1; i < connected; ++i) {
            const uint32_t parent = c.tree ? uint32_t(rng() % i) : i - 1;
            const double w = 0.5 + (rng() % 100) * 0.01;
            t.push_back({label[parent], label[i], w});
            if (c.doubleEdges && i % 3 == 0) t.push_back({label[i], label[parent], 0.25});
        }
        t.push_back({2, 2, 7.0});
        t.push_back({label[0], label[1], 0.0});
        LaplacianPrec p;
        ASSERT_TRUE(p.initialize(c.n, t.data(), t.size())) << c.name;
        EXPECT_EQ(p.numLevels() == 0, c.n <= 64) << c.name;
        const Eigen::VectorXd b = RandomVector(c.n, 7);
        const Eigen::VectorXd want = ExactSolve(c.n, t, b);
        EXPECT_LT((Apply(p, b) - want).norm(), 1e-9 * want.norm()) << c.name;
    }
}

// On graphs with triangles the approximation is inexact but must stay a symmetric positive
// definite operator, since conjugate gradients relies on it.
TEST(LaplPrecond, ApproximationIsSymmetricPositiveDefinite) {
    const uint32_t n = 3000;
    const auto t = geomtest::RandomGraph(n, 4 * n, 11);
    LaplacianPrec p;
    ASSERT_TRUE(p.initialize(n, t.data(), t.size()));
    EXPECT_GT(p.numLevels(), 0);
    for (uint32_t s = 0; s < 4; ++s) {
        const Eigen::VectorXd x = RandomVector(n, 100 + s), y = RandomVector(n, 200 + s);
        const Eigen::VectorXd px = Apply(p, x), py = Apply(p, y);
        EXPECT_NEAR(px.dot(y), py.dot(x), 1e-9 * std::abs(px.dot(y)) + 1e-9);
        EXPECT_GT(px.dot(x), 0.0);
    }
}

// Conjugate gradients on grid Laplacians converge in fewer iterations with the multilevel
// preconditioner than with Eigen's diagonal one.
TEST(LaplPrecond, FewerCgIterationsThanDiagonalOnGrids) {
    // Eigen would spread its sparse products over OpenMP threads, which only slows them here.
    const int threads = Eigen::nbThreads();
    Eigen::setNbThreads(1);
    struct Grid {
        uint32_t nx, ny;
    };
    for (const Grid g : {Grid{40, 40}, Grid{100, 100}, Grid{250, 60}}) {
        const uint32_t n = g.nx * g.ny;
        const auto t = geomtest::GridGraph(g.nx, g.ny);
        const Eigen::SparseMatrix<double> a = geomtest::SparseLaplacian(n, t, geomtest::PrecEpsilon(n, t));
        const Eigen::VectorXd b = RandomVector(n, n);

        Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper,
                                 Eigen::DiagonalPreconditioner<double>>
            diag;
        diag.setTolerance(1e-8);
        diag.setMaxIterations(100000);
        diag.compute(a);
        const Eigen::VectorXd xd = diag.solve(b);
        ASSERT_EQ(diag.info(), Eigen::Success);

        LaplacianPrec p;
        ASSERT_TRUE(p.initialize(n, t.data(), t.size()));
        Eigen::ConjugateGradient<Eigen::SparseMatrix<double>, Eigen::Lower | Eigen::Upper, PrecAdapter> multi;
        multi.setTolerance(1e-8);
        multi.setMaxIterations(100000);
        multi.compute(a);
        multi.preconditioner().prec = &p;
        const Eigen::VectorXd xm = multi.solve(b);
        ASSERT_EQ(multi.info(), Eigen::Success);

        EXPECT_LT(multi.iterations(), diag.iterations()) << g.nx << "x" << g.ny;
        EXPECT_LT((a * xm - b).norm(), 1e-6 * b.norm());
    }
    Eigen::setNbThreads(threads);
}

// Triangle sparsification: the lightest edge of each triangle goes and its weight moves onto the
// edge of middle weight; the diagonal keeps every row sum.
TEST(LaplPrecond, PruningMovesLightestEdgeOntoMiddle) {
    struct Case {
        const char* name;
        double w01, w02, w12;  // X = (0,1) and Y = (0,2) in row 0, Z = (1,2) in row 1
        double e01, e02, e12;  // weights left afterwards
    };
    const Case cases[] = {
        {"equal weights: X goes onto Y", 1, 1, 1, 0, 2, 1}, {"Z lightest: onto Lt", 2, 3, 1, 3, 3, 0},
        {"X lightest, Z middle", 1, 3, 2, 0, 3, 3},         {"Y lightest, Z middle", 3, 1, 2, 3, 0, 3},
        {"X lightest, Y middle", 1, 2, 3, 0, 3, 3},         {"Y lightest, X middle", 2, 1, 3, 3, 0, 3},
    };
    for (const Case& c : cases) {
        const std::vector<YMavoTriplet> t = {{0, 1, c.w01}, {2, 0, c.w02}, {1, 2, c.w12}};
        LaplacianPrec::Internals in;
        SparseMtx m = in.initRootMtx(3, t.data(), t.size());
        const Eigen::MatrixXd before = Assemble(m);
        LaplacianPrec::Internals::pruneGraph(m);
        const Eigen::MatrixXd after = Assemble(m);
        EXPECT_DOUBLE_EQ(-after(0, 1), c.e01) << c.name;
        EXPECT_DOUBLE_EQ(-after(0, 2), c.e02) << c.name;
        EXPECT_DOUBLE_EQ(-after(1, 2), c.e12) << c.name;
        for (int r = 0; r < 3; ++r) EXPECT_NEAR(after.row(r).sum(), before.row(r).sum(), 1e-12) << c.name;
        // X, removed during its own search, stays stored with value 0; entries removed before
        // their turn are dropped.
        EXPECT_EQ(m.rowStart[1] - m.rowStart[0], c.e02 != 0 ? 2u : 1u) << c.name;
        EXPECT_EQ(m.entries[m.rowStart[0]].column, 1u) << c.name;
        EXPECT_EQ(m.rowStart[3] - m.rowStart[1], c.e12 != 0 ? 1u : 0u) << c.name;
    }
}

// On a random graph pruning leaves a graph without removed weight: symmetric, row sums kept,
// off-diagonals still non-positive, and the rows stay sorted.
TEST(LaplPrecond, PruningKeepsRowSumsOnRandomGraph) {
    const uint32_t n = 200;
    const auto t = geomtest::RandomGraph(n, 600, 5);
    LaplacianPrec::Internals in;
    SparseMtx m = in.initRootMtx(n, t.data(), t.size());
    const Eigen::MatrixXd before = Assemble(m);
    LaplacianPrec::Internals::pruneGraph(m);
    const Eigen::MatrixXd after = Assemble(m);
    for (uint32_t r = 0; r < n; ++r) {
        EXPECT_NEAR(after.row(r).sum(), before.row(r).sum(), 1e-10);
        for (uint32_t p = m.rowStart[r]; p < m.rowStart[r + 1]; ++p) {
            EXPECT_LE(m.entries[p].value, 0.0);
            EXPECT_GT(m.entries[p].column, r);
            if (p > m.rowStart[r]) {
                EXPECT_LE(m.entries[p - 1].column, m.entries[p].column);
            }
        }
    }
    EXPECT_LT(m.rowStart[n], uint32_t(t.size()));
    for (uint32_t r = 0; r < n; ++r)
        for (uint32_t c = 0; c < n; ++c) EXPECT_LE(r == c ? 0.0 : after(r, c), 0.0);
}

// The independent set: no two eliminated nodes adjacent, every kept node next to an eliminated
// one, and the Schur complement of an exactly eliminated level equals Eigen's dense one.
TEST(LaplPrecond, PartitionAndSchurComplement) {
    const uint32_t n = 150;
    const auto t = geomtest::RandomGraph(n, 200, 9);
    LaplacianPrec::Internals in;
    SparseMtx root = in.initRootMtx(n, t.data(), t.size());
    const Eigen::MatrixXd a = Assemble(root);
    std::vector<uint32_t> perm;
    SparseMtx kept, elim, piv;
    in.computePartition(perm, kept, elim, piv, *in.levels.back());
    const uint32_t k = uint32_t(kept.rows), ne = uint32_t(elim.rows);
    ASSERT_EQ(k + ne, n);
    ASSERT_GT(ne, 0u);
    Eigen::MatrixXd permuted(n, n);
    for (uint32_t u = 0; u < n; ++u)
        for (uint32_t v = 0; v < n; ++v) permuted(perm[u], perm[v]) = a(u, v);
    // Eliminated block is diagonal: an independent set.
    const Eigen::MatrixXd d = permuted.bottomRightCorner(ne, ne);
    EXPECT_EQ((d - Eigen::MatrixXd(d.diagonal().asDiagonal())).cwiseAbs().maxCoeff(), 0.0);
    for (uint32_t i = 0; i < ne; ++i) EXPECT_EQ(piv.diag[i], d(i, i));
    // Maximal: every kept node touches an eliminated node.
    const Eigen::MatrixXd b = permuted.topRightCorner(k, ne);
    for (uint32_t u = 0; u < k; ++u) EXPECT_GT(b.row(u).cwiseAbs().maxCoeff(), 0.0) << u;
    const Eigen::MatrixXd schur =
        permuted.topLeftCorner(k, k) - b * d.diagonal().cwiseInverse().asDiagonal() * b.transpose();
    const SparseMtx next = in.computeNextLaplacian(kept, elim, piv, 1);
    EXPECT_LT((Assemble(next) - schur).cwiseAbs().maxCoeff(), 1e-12);
}

// A graph without any weight has eps = 0 and zero pivots: the preconditioner must neither
// divide by them nor use a failed factorisation; it answers zero (the pseudo-inverse).
TEST(LaplPrecond, GraphWithoutEdgesGuardsZeroPivots) {
    for (uint32_t n : {10u, 500u}) {
        const std::vector<YMavoTriplet> t = {{0, 1, 0.0}, {3, 3, 1.0}};
        LaplacianPrec p;
        const bool ok = p.initialize(n, t.data(), t.size());
        // Small: the all-zero matrix cannot be factorised, which is reported.
        EXPECT_EQ(ok, n > 64) << n;
        const Eigen::VectorXd x = Apply(p, RandomVector(n, 3));
        EXPECT_EQ(x.cwiseAbs().maxCoeff(), 0.0) << n;
    }
}

TEST(LaplPrecond, RebuildOnSameObjectAndEmptyGraph) {
    LaplacianPrec p;
    EXPECT_TRUE(p.initialize(0, nullptr, 0));
    p(nullptr, 0);
    const auto big = geomtest::GridGraph(60, 60);
    ASSERT_TRUE(p.initialize(3600, big.data(), big.size()));
    const auto small = geomtest::PathGraph(300);
    ASSERT_TRUE(p.initialize(300, small.data(), small.size()));
    const Eigen::VectorXd b = RandomVector(300, 4);
    const Eigen::VectorXd want = ExactSolve(300, small, b);
    EXPECT_LT((Apply(p, b) - want).norm(), 1e-9 * want.norm());
}

namespace {

// The apply written as the elimination reads: each eliminated row scatters its share into its
// kept neighbours, one row after another, on the calling thread.
std::vector<double> ScatterApply(const LaplacianPrec::Internals& in, std::vector<double> b) {
    std::vector<double> other(b.size());
    double* cur = b.data();
    double* tmp = other.data();
    auto div = [](double x, double pivot) { return pivot != 0.0 ? x / pivot : 0.0; };
    for (int l = 0; l < in.numLevels; ++l) {
        const auto& part = in.partitions[l];
        const uint32_t r = uint32_t(part.permutation.size()), ne = uint32_t(part.eliminatedRows.rows);
        const uint32_t k = r - ne;
        for (uint32_t u = 0; u < r; ++u) tmp[part.permutation[u]] = cur[u];
        std::swap(cur, tmp);
        const SparseMtx& e = part.eliminatedRows;
        for (uint32_t i = 0; i < ne; ++i) {
            const double f = div(cur[k + i], part.pivots.diag[i]);
            for (uint32_t p = e.rowStart[i]; p < e.rowStart[i + 1]; ++p)
                cur[e.entries[p].column] -= e.entries[p].value * f;
        }
    }
    const Eigen::Index rc = Eigen::Index(in.coarseRhs.size());
    EXPECT_TRUE(in.coarseFactorised);
    const Eigen::VectorXd sol = in.coarseSolver.solve(Eigen::Map<const Eigen::VectorXd>(cur, rc));
    std::copy(sol.data(), sol.data() + rc, cur);
    for (int l = in.numLevels - 1; l >= 0; --l) {
        const auto& part = in.partitions[l];
        const uint32_t r = uint32_t(part.permutation.size()), ne = uint32_t(part.eliminatedRows.rows);
        const uint32_t k = r - ne;
        const SparseMtx& e = part.eliminatedRows;
        for (uint32_t i = 0; i < ne; ++i) {
            double s = cur[k + i];
            for (uint32_t p = e.rowStart[i]; p < e.rowStart[i + 1]; ++p)
                s -= e.entries[p].value * cur[e.entries[p].column];
            cur[k + i] = div(s, part.pivots.diag[i]);
        }
        for (uint32_t u = 0; u < r; ++u) tmp[u] = cur[part.permutation[u]];
        std::swap(cur, tmp);
    }
    return std::vector<double>(cur, cur + b.size());
}

// Every level matrix, entry by entry (columns and value bits).
bool SameLevels(const LaplacianPrec::Internals& a, const LaplacianPrec::Internals& b) {
    if (a.levels.size() != b.levels.size() || a.numLevels != b.numLevels) return false;
    for (std::size_t l = 0; l < a.levels.size(); ++l) {
        const auto &x = *a.levels[l], &y = *b.levels[l];
        if (!geomtest::SameBits(x.rowStart, y.rowStart) || !geomtest::SameBits(x.diag, y.diag)) return false;
        if (x.entries.size() != y.entries.size()) return false;
        for (std::size_t p = 0; p < x.entries.size(); ++p)
            if (x.entries[p].column != y.entries[p].column ||
                std::memcmp(&x.entries[p].value, &y.entries[p].value, sizeof(double)) != 0)
                return false;
    }
    for (int l = 0; l < a.numLevels; ++l)
        if (a.partitions[l].permutation != b.partitions[l].permutation) return false;
    return true;
}

}  // namespace

// Built and applied with the rows shared among threads, the hierarchy and the answer are those of
// one thread and of the scatter form, to the bit (sizes at which the levels take several threads).
TEST(LaplPrecond, SameBitsOnAnyThreadCount) {
    for (const uint32_t side : {50u, 250u}) {
        const uint32_t n = side * side;
        const auto t = geomtest::SheetGraph(side, side, 13);
        const Eigen::VectorXd rv = RandomVector(n, 4);
        const std::vector<double> b(rv.data(), rv.data() + n);
        LaplacianPrec serial;
        {
            const geomtest::ThreadCount count(1);
            ASSERT_TRUE(serial.initialize(n, t.data(), t.size()));
        }
        const std::vector<double> reference = ScatterApply(serial.internals(), b);
        EXPECT_GT(serial.numLevels(), 2) << n;
        for (const int threads : geomtest::kThreadCounts) {
            const geomtest::ThreadCount count(threads);
            LaplacianPrec p;
            ASSERT_TRUE(p.initialize(n, t.data(), t.size()));
            EXPECT_TRUE(SameLevels(serial.internals(), p.internals())) << n << " " << threads;
            std::vector<double> x = b;
            p(x.data(), n);
            EXPECT_TRUE(geomtest::SameBits(reference, x)) << n << " items, " << threads << " threads";
        }
    }
}
