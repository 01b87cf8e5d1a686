// Factor and solve of a 100k-unknown grid bi-Laplacian and of 1,000 tube systems (ring size 16,
// 200 inner rings), each numbered by nested dissection first, with the braid library's LDL^T,
// Eigen's SimplicialLDLT and CHOLMOD's simplicial LDL^T (natural ordering, one thread).
#include <benchmark/benchmark.h>
#include <cholmod.h>

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <cstdint>
#include <map>
#include <random>
#include <vector>

#include "core/SparseSystem.h"
#include "core/VariationalSurface.h"

using namespace orvo::trelix;

namespace {

SparseSystem FromRows(std::uint64_t n, const std::vector<std::map<std::uint64_t, double>>& rows) {
    SparseSystem A;
    A.rowOffsets.push_back(0);
    for (std::uint64_t r = 0; r < n; ++r) {
        // The map yields columns in ascending order, so each row comes out sorted. An empty row
        // just repeats the previous offset, and the last offset is the entry count.
        for (const auto& [c, v] : rows[r]) {
            A.columnIndices.push_back(c);
            A.values.push_back(v);
        }
        A.rowOffsets.push_back(A.columnIndices.size());
    }
    return A;
}

SparseSystem Square(const SparseSystem& A) {
    // For a symmetric A the square equals A^T A, so it is positive semidefinite whatever the sign
    // of A, and definite when A is nonsingular.
    SparseSystem B;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    SparseSystemSquareSym(B, buffer, A, nullptr);
    CholeskyBufferDelete(buffer);
    return B;
}

SparseSystem Renumber(const SparseSystem& A, const std::vector<std::uint64_t>& oldIndex) {
    std::vector<std::uint64_t> newIndex(oldIndex.size());
    // Inverts the permutation: oldIndex {2, 0, 1} gives newIndex {1, 2, 0}. Each old number must
    // occur exactly once, or some slots would keep their initial zero.
    for (std::uint64_t i = 0; i < oldIndex.size(); ++i) newIndex[oldIndex[i]] = i;
    SparseSystem B;
    SparseSystemPermuteVars(B, A, newIndex.data(), oldIndex.data());
    return B;
}

/// The squared five-point Laplacian of a 316 x 316 grid (99,856 unknowns), dissected.
const SparseSystem& GridBiLaplacian() {
    static const SparseSystem A = [] {
        const std::uint64_t w = 316, N = w * w;
        std::vector<std::map<std::uint64_t, double>> rows(N);
        for (std::uint64_t y = 0; y < w; ++y)
            for (std::uint64_t x = 0; x < w; ++x) {
                const std::uint64_t p = y * w + x;
                // The diagonal stays 4 at the border although neighbours are missing there, so a
                // corner row sums to 2 and a side row to 1. That keeps the matrix nonsingular, and
                // its square can be factored.
                rows[p][p] = 4.0;
                if (x > 0) rows[p][p - 1] = -1.0;
                if (x + 1 < w) rows[p][p + 1] = -1.0;
                if (y > 0) rows[p][p - w] = -1.0;
                if (y + 1 < w) rows[p][p + w] = -1.0;
            }
        std::vector<std::uint64_t> order(N);
        PermuteRectanglePatch(order.data(), 0, w, 0, w, w);
        // Squaring comes first, in plain grid numbering, and widens the five-point stencil to 13
        // points; an interior diagonal becomes 16 + 4 = 20.
        return Renumber(Square(FromRows(N, rows)), order);
    }();
    return A;
}

/// The inner block of a tube bi-Laplacian (ring size 16, 200 inner rings, 4 fixed end rings), in
/// the tube builder's numbering.
const SparseSystem& TubeSystem() {
    static const SparseSystem A = [] {
        const std::uint64_t n = 16, m = 200, rings = m + 4, N = n * rings;
        // The two weights are reciprocals, about 1.282 around the ring and 0.78 along the tube.
        const double U = 0.5 / 0.39, Q = 0.39 / 0.5;
        std::vector<std::map<std::uint64_t, double>> rows(N);
        for (std::uint64_t r = 0; r < rings; ++r)
            for (std::uint64_t j = 0; j < n; ++j) {
                const std::uint64_t p = r * n + j;
                auto& row = rows[p];
                row[r * n + (j + 1) % n] += U;
                row[r * n + (j + n - 1) % n] += U;
                if (r > 0) row[p - n] += Q;
                if (r + 1 < rings) row[p + n] += Q;
                // The sum must be taken before the diagonal entry exists, so that it covers the
                // neighbours alone. Rows then sum to zero: the diagonal is about -4.124 inside and
                // -3.344 on the first and last ring, which have one neighbour ring less.
                double s = 0.0;
                for (const auto& [c, v] : row) s += v;
                row[p] = -s;
            }
        std::vector<std::uint64_t> order(N);
        // Places the 200 inner rings, 2 to 201, in the first 3,200 positions. Two rings are set
        // aside at each end because the squared stencil reaches two rings away.
        PermuteCylinderSection(order.data(), 2, static_cast<std::uint32_t>(m + 2), static_cast<std::uint32_t>(n));
        for (std::uint64_t j = 0; j < n; ++j) {
            // The end rings take positions 3,200 to 3,263, since the elimination below addresses
            // variables by being last. Ring 1 comes before ring 0, while rings 202 and 203 keep
            // their own numbers: (m + 2) * n = 3,232 = n * m + 2 * n.
            order[n * m + j] = n + j;
            order[n * m + n + j] = j;
            order[n * m + 2 * n + j] = (m + 2) * n + j;
            order[n * m + 3 * n + j] = (m + 3) * n + j;
        }
        SparseSystem B = Renumber(Square(FromRows(N, rows)), order), C;
        SparseSystemEliminateLastNVars(C, B, 4 * n);
        return B;
    }();
    return A;
}

std::vector<double> Rhs(std::uint64_t n) {
    // With a fixed seed, all three solvers get the same right-hand side for the same size.
    std::mt19937 rng(3);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    std::vector<double> b(n);
    for (double& v : b) v = u(rng);
    return b;
}

Eigen::SparseMatrix<double> ToEigen(const SparseSystem& A) {
    const std::uint64_t n = SparseSystemNumRows(A);
    std::vector<Eigen::Triplet<double>> t;
    // Both triangles are copied, though the solver below is told to read the lower one. Indices
    // are narrowed to int, the default index type of Eigen's sparse matrices, so sizes must fit
    // it.
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e)
            t.emplace_back(int(r), int(A.columnIndices[e]), A.values[e]);
    Eigen::SparseMatrix<double> M(static_cast<int>(n), static_cast<int>(n));
    M.setFromTriplets(t.begin(), t.end());
    return M;
}

// One factor and solve per repetition; `count` repetitions per benchmark iteration.
void RunOurs(benchmark::State& state, const SparseSystem& A, int count) {
    const std::uint64_t n = SparseSystemNumRows(A);
    const std::vector<double> b = Rhs(n);
    std::vector<double> x(n), d(n);
    SparseSystem L;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    for (auto _ : state)
        for (int k = 0; k < count; ++k) {
            SparseCholeskyDecomposition(L, d.data(), buffer, A);
            // The solve works in place, so the right-hand side has to be restored for each
            // repetition; this copy is part of the timed work.
            x = b;
            SparseSystemCholeskySolve(x.data(), L, d.data());
            benchmark::DoNotOptimize(x.data());
        }
    CholeskyBufferDelete(buffer);
    // One entry per row is subtracted from the stored count, so the counter leaves out n of them.
    // It reads the factor left by the last repetition.
    state.counters["nnzL"] = double(L.columnIndices.size() - n);
}

void RunEigen(benchmark::State& state, const SparseSystem& A, int count) {
    const Eigen::SparseMatrix<double> M = ToEigen(A);
    const std::vector<double> bv = Rhs(SparseSystemNumRows(A));
    // The map views bv without copying, so bv must outlive it.
    const Eigen::Map<const Eigen::VectorXd> b(bv.data(), Eigen::Index(bv.size()));
    Eigen::VectorXd x;
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::NaturalOrdering<int>> ldlt;
    for (auto _ : state)
        for (int k = 0; k < count; ++k) {
            // compute repeats the symbolic analysis as well as the numeric factorisation, matching
            // the analyse and factorise pair in the CHOLMOD run.
            ldlt.compute(M);
            x = ldlt.solve(b);
            benchmark::DoNotOptimize(x.data());
        }
}

void RunCholmod(benchmark::State& state, const SparseSystem& A, int count) {
    const std::uint64_t n = SparseSystemNumRows(A);
    cholmod_common c;
    cholmod_start(&c);
    // One method with natural ordering and no postordering makes CHOLMOD keep the dissected
    // numbering it is given. The next two settings select a simplicial factor left as LDL^T, not
    // LL^T.
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_NATURAL;
    c.postorder = 0;
    c.supernodal = CHOLMOD_SIMPLICIAL;
    c.final_ll = 0;
    // The lower triangle by columns is the upper triangle of our rows read as columns.
    std::vector<std::vector<std::pair<int, double>>> cols(n);
    // Rows are visited in ascending order, so the row indices within each column come out sorted,
    // as the matrix is declared below.
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e)
            if (A.columnIndices[e] <= r) cols[A.columnIndices[e]].emplace_back(int(r), A.values[e]);
    std::size_t nnz = 0;
    for (const auto& col : cols) nnz += col.size();
    // The flags say sorted, packed and, with -1, symmetric with just the lower triangle stored.
    // Passing both triangles would be wasted space.
    cholmod_sparse* S = cholmod_allocate_sparse(n, n, nnz, 1, 1, -1, CHOLMOD_REAL, &c);
    auto* Sp = static_cast<int*>(S->p);
    auto* Si = static_cast<int*>(S->i);
    auto* Sx = static_cast<double*>(S->x);
    int k = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        Sp[j] = k;
        for (const auto& [r, v] : cols[j]) {
            Si[k] = r;
            Sx[k++] = v;
        }
    }
    // The closing offset ends the last column; a packed matrix has no separate column counts.
    Sp[n] = k;
    const std::vector<double> bv = Rhs(n);
    cholmod_dense* B = cholmod_allocate_dense(n, 1, n, CHOLMOD_REAL, &c);
    std::copy(bv.begin(), bv.end(), static_cast<double*>(B->x));
    for (auto _ : state)
        for (int rep = 0; rep < count; ++rep) {
            // Factor and solution are allocated anew by these calls, so both are freed in every
            // repetition, within the timing.
            cholmod_factor* F = cholmod_analyze(S, &c);
            cholmod_factorize(S, F, &c);
            cholmod_dense* X = cholmod_solve(CHOLMOD_A, F, B, &c);
            benchmark::DoNotOptimize(X->x);
            cholmod_free_dense(&X, &c);
            cholmod_free_factor(&F, &c);
        }
    cholmod_free_dense(&B, &c);
    cholmod_free_sparse(&S, &c);
    // Comes last, because the free calls above still need the common object.
    cholmod_finish(&c);
}

// The matrix is built on first use, while the arguments are evaluated and before any timing, then
// shared by the three solvers.
void BM_GridBiLaplacian_Trelix(benchmark::State& s) { RunOurs(s, GridBiLaplacian(), 1); }
void BM_GridBiLaplacian_Eigen(benchmark::State& s) { RunEigen(s, GridBiLaplacian(), 1); }
void BM_GridBiLaplacian_Cholmod(benchmark::State& s) { RunCholmod(s, GridBiLaplacian(), 1); }
// The same tube system is solved 1,000 times, so a reported time of 500 ms means 0.5 ms per
// system.
void BM_Tube1000_Trelix(benchmark::State& s) { RunOurs(s, TubeSystem(), 1000); }
void BM_Tube1000_Eigen(benchmark::State& s) { RunEigen(s, TubeSystem(), 1000); }
void BM_Tube1000_Cholmod(benchmark::State& s) { RunCholmod(s, TubeSystem(), 1000); }

}  // namespace

BENCHMARK(BM_GridBiLaplacian_Trelix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBiLaplacian_Eigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GridBiLaplacian_Cholmod)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tube1000_Trelix)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tube1000_Eigen)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tube1000_Cholmod)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
