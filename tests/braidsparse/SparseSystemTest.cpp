// The sparse toolkit: the factor against Eigen's SimplicialLDLT and CHOLMOD's simplicial LDL^T with
// the natural ordering on pre-permuted matrices, the solves, and the building operations against
// dense arithmetic.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "SparseOracles.h"
#include "core/SparseSystem.h"
#include "mavotest/FdCapture.h"

namespace {

using namespace orvo::trelix;
using namespace braidsparsetest;
using Entries = std::map<std::pair<std::uint64_t, std::uint64_t>, double>;

// Applies a random symmetric renumbering to A. The factorisations compared here keep the order
// they are given, so any reordering has to be in the matrix before it reaches them.
SparseSystem Permuted(const SparseSystem& A, std::mt19937_64& rng) {
    std::vector<std::uint64_t> newIndex, oldIndex;
    RandomPermutation(newIndex, oldIndex, SparseSystemNumRows(A), rng);
    SparseSystem B;
    SparseSystemPermuteVars(B, A, newIndex.data(), oldIndex.data());
    return B;
}

// Equal sizes plus finding every reference key in ours prove that the two patterns are identical,
// since map keys are unique. The ASSERT macros return from this helper only, so a mismatch with
// one reference does not stop the caller from comparing with the next.
void ExpectSameFactor(const LDLFactor& ours, const LDLFactor& ref, const char* what) {
    ASSERT_EQ(ours.lower.size(), ref.lower.size()) << what << ": nnz(L)";
    ASSERT_EQ(ours.d.size(), ref.d.size());
    double scale = 0.0;
    for (double v : ref.d) scale = std::max(scale, std::fabs(v));
    // Pivots carry the scale of the matrix, so their tolerance is relative to the largest
    // reference pivot. The entries of L below are compared with an absolute 1e-12.
    for (std::size_t i = 0; i < ours.d.size(); ++i) ASSERT_NEAR(ours.d[i], ref.d[i], 1e-12 * scale) << what << " d " << i;
    for (const auto& [rc, v] : ref.lower) {
        const auto it = ours.lower.find(rc);
        ASSERT_TRUE(it != ours.lower.end()) << what << ": missing L(" << rc.first << ", " << rc.second << ")";
        ASSERT_NEAR(it->second, v, 1e-12) << what << ": L(" << rc.first << ", " << rc.second << ")";
    }
}

// Picks x first and forms b = A x, so the solve has a known answer without a second solver. The
// solve overwrites b with the solution, which is why b is compared with x afterwards.
void ExpectSolveReproduces(const SparseSystem& A, std::mt19937_64& rng) {
    const std::uint64_t n = SparseSystemNumRows(A);
    std::vector<double> x(n), b(n), d(n);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    for (auto& v : x) v = u(rng);
    SparseSystemMulVec(b.data(), A, x.data());
    SparseSystem L;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    SparseCholeskyDecomposition(L, d.data(), buffer, A);
    // The buffer is needed only while factoring; the solve works from L and d alone, so it can be
    // deleted here.
    CholeskyBufferDelete(buffer);
    SparseSystemCholeskySolve(b.data(), L, d.data());
    double err = 0.0, norm = 0.0;
    for (std::uint64_t i = 0; i < n; ++i) {
        err = std::max(err, std::fabs(b[i] - x[i]));
        norm = std::max(norm, std::fabs(x[i]));
    }
    EXPECT_LE(err, 1e-10 * norm);
}

struct NamedMatrix {
    std::string name;
    SparseSystem A;
};

// The fixed seed makes the list reproducible, but all matrices draw from one generator in
// sequence: inserting or reordering an entry changes every random matrix and permutation after it.
std::vector<NamedMatrix> OracleMatrices() {
    std::mt19937_64 rng(1234);
    std::vector<NamedMatrix> out;
    out.push_back({"grid 17x23", Permuted(GridLaplacian(17, 23), rng)});
    out.push_back({"grid 64x9", Permuted(GridLaplacian(64, 9), rng)});
    {
        // The grid bi-Laplacian, the square of the Laplacian, as the tube systems are built.
        SparseSystem B;
        CholeskyBuffer* buffer = CholeskyBufferMake();
        // Null weights mean a plain product, so B is the Laplacian times itself. The squaring
        // takes the same kind of buffer as the factorisation.
        SparseSystemSquareSym(B, buffer, GridLaplacian(20, 13), nullptr);
        CholeskyBufferDelete(buffer);
        out.push_back({"grid bi-Laplacian 20x13", Permuted(B, rng)});
    }
    // The sizes include the smallest matrix, 1 row, and the values just below, at and just above 8
    // and 64.
    for (std::uint64_t n : {1u, 7u, 8u, 9u, 63u, 64u, 65u, 200u, 531u})
        out.push_back({"random " + std::to_string(n), Permuted(RandomSPD(n, 4, rng), rng)});
    return out;
}

TEST(SparseCholesky, FactorEqualsEigenAndCholmodOnPermutedMatrices) {
    std::mt19937_64 rng(99);
    for (const auto& m : OracleMatrices()) {
        SCOPED_TRACE(m.name);
        const LDLFactor ours = OurFactor(m.A);
        ExpectSameFactor(ours, EigenFactor(m.A), "Eigen");
        ExpectSameFactor(ours, CholmodFactor(m.A), "CHOLMOD");
        ExpectSolveReproduces(m.A, rng);
    }
}

// One buffer and one L serve four factorisations of 0, 10, 70 and 70 rows, so the test also shows
// that nothing left from an earlier, differently sized matrix leaks into the next result.
TEST(SparseCholesky, EmptyDiagonalAndTridiagonalMatrices) {
    // 0 rows: one row offset, nothing to solve, nothing printed, and the record is consistent.
    SparseSystem empty, L;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    SparseCholeskyDecomposition(L, nullptr, buffer, empty);
    EXPECT_EQ(L.rowOffsets, std::vector<std::uint64_t>{0});
    EXPECT_TRUE(L.columnIndices.empty());
    double untouched = 5.0;
    // With 0 rows neither the right-hand side nor the pivots may be accessed, so a null d is
    // accepted and the sentinel 5.0 must survive.
    SparseSystemCholeskySolve(&untouched, L, nullptr);
    EXPECT_EQ(untouched, 5.0);
    {
        mavotest::FdCapture out(1), err(2);
        SparseSystemPrint(stdout, L);
        EXPECT_TRUE(SparseSystemCheck(L));
        EXPECT_EQ(out.finish(), "");
        EXPECT_EQ(err.finish(), "");
    }

    const SparseSystem diag = FromEntries(10, [] {
        Entries e;
        for (std::uint64_t i = 0; i < 10; ++i) e[{i, i}] = 1.0 + static_cast<double>(i);
        return e;
    }());
    std::vector<double> d(10);
    SparseCholeskyDecomposition(L, d.data(), buffer, diag);
    for (std::uint64_t i = 0; i < 10; ++i) {
        EXPECT_EQ(d[i], 1.0 + static_cast<double>(i));
        // L stores its unit diagonal explicitly, so a row without couplings has exactly one entry,
        // (i, i) = 1.0, and the pivot keeps the matrix value. The ASSERT guards the two indexed
        // reads that follow.
        ASSERT_EQ(L.rowOffsets[i + 1] - L.rowOffsets[i], 1u);
        EXPECT_EQ(L.columnIndices[L.rowOffsets[i]], i);
        EXPECT_EQ(L.values[L.rowOffsets[i]], 1.0);
    }

    // A tridiagonal matrix has no fill: row i of L is (i - 1, i).
    Entries tri;
    for (std::uint64_t i = 0; i < 70; ++i) {
        tri[{i, i}] = 3.0;
        if (i > 0) tri[{i, i - 1}] = tri[{i - 1, i}] = -1.0;
    }
    const SparseSystem T = FromEntries(70, tri);
    d.assign(70, 0.0);
    SparseCholeskyDecomposition(L, d.data(), buffer, T);
    // 70 stored unit diagonals plus 69 subdiagonal entries; a larger count would mean fill.
    EXPECT_EQ(L.columnIndices.size(), 70u + 69u);
    const std::vector<std::uint64_t> fullL = L.columnIndices;
    const std::vector<double> fullV = L.values, fullD = d;

    // Only the lower triangle is read: dropping everything right of the diagonal gives the same factor.
    Entries lowerOnly;
    for (const auto& [rc, v] : tri)
        if (rc.second <= rc.first) lowerOnly[rc] = v;
    SparseCholeskyDecomposition(L, d.data(), buffer, FromEntries(70, lowerOnly));
    // Exact comparison is intended, for doubles too: the same lower triangle must lead to the same
    // arithmetic, not merely to a close result.
    EXPECT_EQ(L.columnIndices, fullL);
    EXPECT_EQ(L.values, fullV);
    EXPECT_EQ(d, fullD);
    CholeskyBufferDelete(buffer);
}

TEST(SparseCholesky, FillInIsStoredEvenWhenItCancelsToZero) {
    // A(1, 0) is a stored 0.0, so L(2, 1) = -L(2,0) d0 L(1,0) / d1 is structurally present and 0.0.
    Entries e{{{0, 0}, 2.0}, {{0, 1}, 0.0}, {{0, 2}, 1.0}, {{1, 0}, 0.0}, {{1, 1}, 2.0},
              {{2, 0}, 1.0}, {{2, 2}, 2.0}};
    // Here d0 = 2, L(1,0) = 0 / 2 = 0, L(2,0) = 1 / 2 = 0.5 and d1 = 2, so L(2,1) = -(0.5 * 2 * 0)
    // / 2 = 0. The pattern follows from which entries are stored, not from their values.
    const LDLFactor f = OurFactor(FromEntries(3, e));
    ASSERT_EQ(f.lower.count({2, 1}), 1u);
    EXPECT_EQ(f.lower.at({2, 1}), 0.0);
    // All three strictly lower positions are present, including L(1,0), whose value is also zero.
    EXPECT_EQ(f.lower.size(), 3u);
}

TEST(SparseCholesky, RefusesMoreRowsThanTheBlockRecordsHold) {
    SparseSystem A, L;
    A.rowOffsets.assign(kSparseCholeskyMaxRows + 2, 0);  // one row more than 2^24, all empty
    // L starts as a valid 1 x 1 factor and d as 7.0, so the checks can tell a refusal that resets
    // L to 0 rows and leaves d alone from one that keeps a stale factor.
    L.rowOffsets = {0, 1};
    L.columnIndices = {0};
    L.values = {1.0};
    double d = 7.0;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    mavotest::FdCapture err(2);
    SparseCholeskyDecomposition(L, &d, buffer, A);
    const std::string text = err.finish();
    CholeskyBufferDelete(buffer);
    EXPECT_EQ(text.rfind("[Trelix] ", 0), 0u) << text;
    // The message must name the actual row count, 2^24 + 1 = 16777217.
    EXPECT_NE(text.find("16777217"), std::string::npos) << text;
    EXPECT_EQ(L.rowOffsets, std::vector<std::uint64_t>{0});
    EXPECT_TRUE(L.values.empty());
    EXPECT_EQ(d, 7.0);
}

TEST(SparseSystemOps, SquareEqualsDenseProductWithSortedRows) {
    std::mt19937_64 rng(5);
    // Rows out of order with a repeated column: (0, 2) twice adds up.
    SparseSystem A;
    // The matrix is deliberately unsymmetric, [2 0 1.5; -1 3 0; 0 1.5 4], so the expected A W A
    // cannot be confused with a product involving the transpose. With the weights, entry (0, 2) is
    // 2 * 2 * 1.5 + 1.5 * 3 * 4 = 24.
    A.rowOffsets = {0, 3, 5, 7};
    A.columnIndices = {2, 0, 2, 1, 0, 2, 1};
    A.values = {1.0, 2.0, 0.5, 3.0, -1.0, 4.0, 1.5};
    const std::vector<double> weights = {2.0, -0.5, 3.0};
    // Null stands for unit weights. The cast gives both list elements the same type, without which
    // the braced list would not compile in a range for.
    for (const double* w : {static_cast<const double*>(nullptr), weights.data()}) {
        SparseSystem B;
        CholeskyBuffer* buffer = CholeskyBufferMake();
        SparseSystemSquareSym(B, buffer, A, w);
        CholeskyBufferDelete(buffer);
        const std::vector<double> D = ToDense(A), R = ToDense(B);
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                double s = 0.0;
                for (int k = 0; k < 3; ++k) s += D[i * 3 + k] * (w ? w[k] : 1.0) * D[k * 3 + j];
                EXPECT_NEAR(R[i * 3 + j], s, 1e-14) << i << " " << j;
            }
        // Strictly increasing columns also rule out duplicates, so the repeated products must have
        // been merged. Starting one past the row's offset skips empty rows and single entries.
        for (int r = 0; r < 3; ++r)
            for (std::uint64_t e = B.rowOffsets[r] + 1; e < B.rowOffsets[r + 1]; ++e)
                EXPECT_LT(B.columnIndices[e - 1], B.columnIndices[e]);
    }
    // A large random matrix: every row of the square sorted and equal to the dense product.
    const SparseSystem S = RandomSPD(300, 6, rng);
    SparseSystem B;
    CholeskyBuffer* buffer = CholeskyBufferMake();
    SparseSystemSquareSym(B, buffer, S, nullptr);
    CholeskyBufferDelete(buffer);
    const std::vector<double> D = ToDense(S), R = ToDense(B);
    // Values are compared on every seventh row, 43 of the 300; the ordering loop below visits all
    // rows.
    for (int i = 0; i < 300; i += 7)
        for (int j = 0; j < 300; ++j) {
            double s = 0.0;
            for (int k = 0; k < 300; ++k) s += D[i * 300 + k] * D[k * 300 + j];
            ASSERT_NEAR(R[i * 300 + j], s, 1e-12);
        }
    for (int r = 0; r < 300; ++r)
        for (std::uint64_t e = B.rowOffsets[r] + 1; e < B.rowOffsets[r + 1]; ++e)
            ASSERT_LT(B.columnIndices[e - 1], B.columnIndices[e]);
}

TEST(SparseSystemOps, PermuteRenumbersAndIdentityKeepsSymmetricMatrix) {
    std::mt19937_64 rng(8);
    const SparseSystem A = RandomSPD(40, 5, rng);
    std::vector<std::uint64_t> id(40);
    for (std::uint64_t i = 0; i < 40; ++i) id[i] = i;
    SparseSystem B;
    // The identity is its own inverse, so the same array serves as both index maps.
    SparseSystemPermuteVars(B, A, id.data(), id.data());
    EXPECT_EQ(B.rowOffsets, A.rowOffsets);
    EXPECT_EQ(B.columnIndices, A.columnIndices);
    EXPECT_EQ(B.values, A.values);

    std::vector<std::uint64_t> newIndex, oldIndex;
    RandomPermutation(newIndex, oldIndex, 40, rng);
    SparseSystemPermuteVars(B, A, newIndex.data(), oldIndex.data());
    const std::vector<double> DA = ToDense(A), DB = ToDense(B);
    // Row i of B is row oldIndex[i] of A, and likewise for columns: if oldIndex[0] = 7 and
    // oldIndex[1] = 3, B(0, 1) is A(7, 3). Values are only moved, so they must match exactly.
    for (int i = 0; i < 40; ++i)
        for (int j = 0; j < 40; ++j) EXPECT_EQ(DB[i * 40 + j], DA[oldIndex[i] * 40 + oldIndex[j]]);
    for (int r = 0; r < 40; ++r)
        for (std::uint64_t e = B.rowOffsets[r] + 1; e < B.rowOffsets[r + 1]; ++e)
            EXPECT_LT(B.columnIndices[e - 1], B.columnIndices[e]);
}

// A shrinks in place to its leading m x m block, and C receives the negated coupling to the
// removed variables, so that C times their known values can go straight to the right-hand side.
TEST(SparseSystemOps, EliminateLastVarsSplitsTheSystem) {
    std::mt19937_64 rng(3);
    const SparseSystem A0 = RandomSPD(30, 6, rng);
    const std::vector<double> D = ToDense(A0);
    for (std::uint64_t N : {0u, 1u, 11u, 30u, 31u}) {
        SCOPED_TRACE(N);
        SparseSystem A = A0, C;
        SparseSystemEliminateLastNVars(C, A, N);
        // A count above the number of rows is clamped: 30 and 31 both leave m = 0, with a single
        // row offset in each matrix.
        const std::uint64_t m = 30 - std::min<std::uint64_t>(N, 30);
        ASSERT_EQ(SparseSystemNumRows(A), m);
        ASSERT_EQ(C.rowOffsets.size(), m + 1);
        EXPECT_TRUE(SparseSystemCheck(A));
        EXPECT_TRUE(SparseSystemCheck(C));
        for (std::uint64_t r = 0; r < m; ++r) {
            std::vector<double> a(m, 0.0), c(30 - m, 0.0);
            for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e) a[A.columnIndices[e]] = A.values[e];
            for (std::uint64_t e = C.rowOffsets[r]; e < C.rowOffsets[r + 1]; ++e) c[C.columnIndices[e]] = C.values[e];
            for (std::uint64_t j = 0; j < m; ++j) EXPECT_EQ(a[j], D[r * 30 + j]);
            // Columns of C are renumbered from 0: with N = 11, m = 19, so A(0, 20) appears negated
            // in C(0, 1).
            for (std::uint64_t j = m; j < 30; ++j) EXPECT_EQ(c[j - m], -D[r * 30 + j]);
        }
        if (N == 0) {
            EXPECT_EQ(A.values, A0.values);
            EXPECT_EQ(C.columnIndices.size(), 0u);
        }
    }
}

TEST(SparseSystemOps, SubstitutionIsTheAffineChangeOfVariables) {
    // A dense symmetric 5x5 pattern holds every coupling the substitution creates.
    std::mt19937_64 rng(21);
    std::uniform_real_distribution<double> u(-1.0, 1.0);
    Entries e;
    for (std::uint64_t i = 0; i < 5; ++i)
        for (std::uint64_t j = 0; j <= i; ++j) e[{i, j}] = e[{j, i}] = (i == j ? 6.0 : u(rng));
    const SparseSystem A0 = FromEntries(5, e);
    const std::vector<double> D = ToDense(A0);
    const std::vector<std::uint64_t> vars = {0, 3, 4};
    const std::vector<double> coefs = {0.5, -2.0, 1.25};
    const double constant = 0.75;
    std::vector<double> rhs = {0.1, -0.2, 0.3, 0.4, -0.5};
    const std::vector<double> rhs0 = rhs;
    SparseSystem A = A0;
    const std::uint64_t v = 2;
    // The right-hand side uses the convention A x + rhs = 0, so the constant adds A t to it rather
    // than subtracting it.
    SparseSystemSubstituteVar(A, 3, v, vars.data(), coefs.data(), constant, rhs.data());
    // x = T y + t with x_v = sum coefs x_vars + constant: T^T A T and T^T (rhs + A t) on the other rows.
    double T[5][5] = {};
    for (int i = 0; i < 5; ++i)
        if (i != static_cast<int>(v)) T[i][i] = 1.0;
    for (int i = 0; i < 3; ++i) T[v][vars[i]] = coefs[i];
    double t[5] = {};
    t[v] = constant;
    const std::vector<double> R = ToDense(A);
    for (int i = 0; i < 5; ++i) {
        if (i == static_cast<int>(v)) continue;
        for (int j = 0; j < 5; ++j) {
            if (j == static_cast<int>(v)) continue;
            // For (0, 0) the sum is D(0,0) + 2 * 0.5 * D(0,2) + 0.25 * D(2,2) = 7.5 + D(0,2).
            double s = 0.0;
            for (int a = 0; a < 5; ++a)
                for (int b = 0; b < 5; ++b) s += T[a][i] * D[a * 5 + b] * T[b][j];
            EXPECT_NEAR(R[i * 5 + j], s, 1e-13) << i << " " << j;
        }
        double s = 0.0;
        for (int a = 0; a < 5; ++a) {
            double At = 0.0;
            for (int b = 0; b < 5; ++b) At += D[a * 5 + b] * t[b];
            s += T[a][i] * (rhs0[a] + At);
        }
        EXPECT_NEAR(rhs[i], s, 1e-13) << i;
    }
    for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(R[v * 5 + j], 0.0);
        EXPECT_EQ(R[j * 5 + v], 0.0);
    }
}

TEST(SparseSystemOps, SubstitutionWithoutVarsAndWithMissingCouplings) {
    // Tridiagonal 4x4: substituting x_1 = 0 y + 2 moves row 1 times 2 into rhs and zeroes row and column 1.
    Entries tri;
    for (std::uint64_t i = 0; i < 4; ++i) {
        tri[{i, i}] = 4.0;
        if (i > 0) tri[{i, i - 1}] = tri[{i - 1, i}] = -1.0;
    }
    SparseSystem A = FromEntries(4, tri);
    std::vector<double> rhs(4, 0.0);
    SparseSystemSubstituteVar(A, 0, 1, nullptr, nullptr, 2.0, rhs.data());
    EXPECT_EQ(rhs, (std::vector<double>{-2.0, 8.0, -2.0, 0.0}));
    const std::vector<double> R = ToDense(A);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(R[1 * 4 + j], 0.0);
        EXPECT_EQ(R[j * 4 + 1], 0.0);
    }
    EXPECT_EQ(R[0], 4.0);
    EXPECT_EQ(R[2 * 4 + 3], -1.0);

    // x_0 = x_3: rows 0 and 3 are not coupled in the pattern, so every contribution the substitution
    // would make between them (to (3, 3) and (3, 1)) is dropped; row and column 0 end as zeros.
    A = FromEntries(4, tri);
    const std::uint64_t vars[1] = {3};
    const double coefs[1] = {1.0};
    // A null rhs is accepted. On a full pattern this substitution would give 4 + 4 = 8 at (3, 3)
    // and -1 at (3, 1), so a caller that needs the exact result must store those couplings
    // beforehand.
    SparseSystemSubstituteVar(A, 1, 0, vars, coefs, 0.0, nullptr);
    const std::vector<double> S = ToDense(A);
    EXPECT_EQ(S[3 * 4 + 3], 4.0);  // the coupling A(3, 0) does not exist, and A(0, 3) is not stored
    EXPECT_EQ(S[3 * 4 + 1], 0.0);  // not in the pattern: dropped
    EXPECT_EQ(S[1 * 4 + 0], 0.0);
    EXPECT_EQ(S[0], 0.0);
}

// Adds a multiple of X into Y without changing Y's pattern: (0, 2) becomes 2 + 2 * 1 = 4 and (2,
// 0) becomes 4 - 2 * 1 = 2.
TEST(SparseSystemOps, AxpyOnThePatternAndRowCountMismatch) {
    Entries big{{{0, 0}, 1.0}, {{0, 2}, 2.0}, {{1, 1}, 3.0}, {{2, 0}, 4.0}, {{2, 2}, 5.0}};
    Entries sub{{{0, 2}, 1.0}, {{2, 0}, -1.0}, {{2, 2}, 1.0}};
    SparseSystem Y = FromEntries(3, big);
    ASSERT_TRUE(SparseSystemAXPY(Y, FromEntries(3, sub), 2.0));
    EXPECT_EQ(Y.values, (std::vector<double>{1.0, 4.0, 3.0, 2.0, 7.0}));
    const SparseSystem four = FromEntries(4, {{{0, 0}, 1.0}});
    const std::vector<double> before = Y.values;
    EXPECT_FALSE(SparseSystemAXPY(Y, four, 1.0));
    EXPECT_EQ(Y.values, before);
    // No offsets at all and a single offset both mean 0 rows, so the two forms match in either
    // order.
    SparseSystem none, zero;
    zero.rowOffsets = {0};
    EXPECT_TRUE(SparseSystemAXPY(none, zero, 1.0));
    EXPECT_TRUE(SparseSystemAXPY(zero, none, 1.0));
    // An element of X that Y lacks stops that row: (0, 1) is missing, so (0, 2) is not added either.
    SparseSystem Z = FromEntries(3, big);
    // The result is still true: it reports matching row counts, not that every element was added.
    EXPECT_TRUE(SparseSystemAXPY(Z, FromEntries(3, {{{0, 1}, 1.0}, {{0, 2}, 1.0}}), 1.0));
    EXPECT_EQ(Z.values[1], 2.0);
}

TEST(SparseSystemOps, MatrixVectorProducts) {
    SparseSystem A;
    A.rowOffsets = {0, 2, 2, 4};
    A.columnIndices = {0, 2, 0, 1};
    A.values = {1.0, 2.0, 3.0, 4.0};
    const double x[3] = {1.0, 10.0, 100.0};
    double y[3] = {-1, -1, -1};
    // Products overwrite y, so the -1 in the empty row 1 must become 0. Row 0 gives 1 * 1 + 2 *
    // 100 = 201; in the transposed product column 0 gives 1 * 1 + 3 * 100 = 301.
    SparseSystemMulVec(y, A, x);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{201.0, 0.0, 43.0}));
    SparseSystemMulVecTranspose(y, A, x);
    EXPECT_EQ(std::vector<double>(y, y + 3), (std::vector<double>{301.0, 400.0, 2.0}));
}

TEST(SparseSystemOps, CheckMessages) {
    struct Case {
        std::vector<std::uint64_t> offsets;
        std::size_t columns, values;
        bool ok;
        std::string message;
    };
    // The accepted cases set the limits of the check: a lone offset of 4 describes no row and
    // passes, the first offset need not be 0, and the last case passes with column 0 three times
    // in row 1.
    const Case cases[] = {
        {{0, 2}, 5, 4, false, "SparseSystem error: element size mismatch\n"},
        {{0, 3, 2}, 3, 3, false, "SparseSystem error: row 1 has invalid size (-1)\n"},
        {{0, 2, 7}, 5, 5, false, "SparseSystem error: row 1 exceeds the maximal number of elts ( 7 > 5 )"},
        {{}, 0, 0, true, ""},
        {{4}, 0, 0, true, ""},
        {{1, 2, 5}, 5, 5, true, ""},
    };
    for (const Case& c : cases) {
        SparseSystem A;
        A.rowOffsets = c.offsets;
        A.columnIndices.assign(c.columns, 0);
        A.values.assign(c.values, 0.0);
        mavotest::FdCapture err(2);
        EXPECT_EQ(SparseSystemCheck(A), c.ok);
        EXPECT_EQ(err.finish(), c.message);
    }
}

TEST(SparseSystemOps, PrintLayout) {
    SparseSystem A;
    A.rowOffsets = {0, 2, 2, 3};
    A.columnIndices = {1, 3, 0};
    A.values = {1.5, -20.25, 0.0};
    mavotest::FdCapture out(1);
    SparseSystemPrint(stdout, A);
    // Each cell is six characters wide with three decimals, then a space; -20.250 overflows to
    // seven. Gaps print as dots only up to the row's last stored entry, an empty row is a bare
    // newline, and a stored zero prints as a number.
    EXPECT_EQ(out.finish(), "     .  1.500      . -20.250 \n\n 0.000 \n");
}

}  // namespace
