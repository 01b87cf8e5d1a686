#pragma once
// Smallest eigenvectors of a graph Laplacian by locally optimal block preconditioned conjugate
// gradients, restricted to vectors of mean zero.

#include <solvers/detail/YParallelRows.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace YLOBPCG {

namespace internal {

// Fills count values in [0, 1) from the seeded 64-bit linear congruential generator.
void FillSeeded(double* values, std::size_t count);
double Dot(const double* a, const double* b, std::size_t n);
// x -= (s . x) s.
void RemoveProjection(double* x, const double* s, std::size_t n);
// Subtracts the mean, then divides by the centred length (zero length gives non-finite values).
void CentreNormalise(double* x, std::size_t n);

// Result of the 6 x 6 projected eigenproblem over the basis [x0, x1, p0, p1, r0, r1].
struct ProjectedPairs {
    double lambda[2];  // two smallest Ritz values, ascending
    double y[2][6];    // their coefficient vectors
};
// Householder tridiagonalisation and Rayleigh quotient iteration of the symmetric matrix g.
ProjectedPairs SolveProjected(const double g[6][6]);
// New search-direction coefficients z0, z1 (orthonormal, orthogonal to y0 and y1, no x part) and
// their projected block z0'Gz0, z0'Gz1, z1'Gz1.
void SearchDirections(const double g[6][6], const ProjectedPairs& pairs, double z[2][6], double pBlock[3]);

}  // namespace internal

// Writes to X[0] and X[1] (n values each) the unit, mean-zero eigenvectors of the two smallest
// eigenvalues of the symmetric positive semi-definite operator A restricted to mean-zero vectors.
// A(x, y) writes y = A x; the preconditioner (may be null) replaces a column by its
// preconditioned value through (*precond)(column, n). Deterministic: the start is seeded.
template <class Operator, int BlockSize, class Preconditioner>
void ComputeMinEigenvectors(double* const* X, std::size_t n, Operator& A, Preconditioner* precond) {
    static_assert(BlockSize == 2, "only block size 2 is provided");
    using namespace internal;
    const bool shareRows = n >= YSolvers::internal::ParallelRows;
    std::vector<double> work(12 * n);
    double* S[6];   // x0, x1, p0, p1, r0, r1
    double* AS[6];  // their images
    for (int i = 0; i < 6; ++i) {
        S[i] = work.data() + i * n;
        AS[i] = work.data() + (6 + i) * n;
    }

    FillSeeded(work.data(), 4 * n);
    for (int c = 0; c < 4; ++c) {
        for (int s = 0; s < c; ++s) RemoveProjection(S[c], S[s], n);
        CentreNormalise(S[c], n);
    }
    // Below seven items six orthonormal mean-zero columns do not exist and the start ends with
    // the seeded columns; rounding would leave noise of near-zero length instead of an exact zero
    // column, so this end is taken explicitly.
    if (n < 7) {
        std::copy(S[0], S[0] + n, X[0]);
        std::copy(S[1], S[1] + n, X[1]);
        return;
    }
    for (int c = 0; c < 4; ++c) A(S[c], AS[c]);
    for (int c = 4; c < 6; ++c) {
        std::copy(AS[c - 4], AS[c - 4] + n, S[c]);
        CentreNormalise(S[c], n);
    }

    double lambdaPrev[2] = {1.0, 0.0};
    double pBlock[3] = {0.0, 0.0, 0.0};
    for (int counter = 0;;) {
        for (int c = 4; c < 6; ++c) {
            if (counter == 0 || precond)
                for (int s = 0; s < 4; ++s) RemoveProjection(S[c], S[s], n);
            if (c == 5) RemoveProjection(S[5], S[4], n);
            CentreNormalise(S[c], n);
        }
        A(S[4], AS[4]);
        A(S[5], AS[5]);

        // Projected matrix; after the first step x and p are A-orthogonal and their blocks are
        // known, so only the entries with a residual are recomputed. Each product is one thread's
        // sum in row order, whichever thread takes it.
        double g[6][6];
        int products[21][2];
        int numProducts = 0;
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j)
                if (counter == 0 || j >= 4) {
                    products[numProducts][0] = i;
                    products[numProducts][1] = j;
                    ++numProducts;
                }
#pragma omp parallel for schedule(dynamic, 1) if (shareRows)
        for (int k = 0; k < numProducts; ++k) {
            const int i = products[k][0], j = products[k][1];
            g[i][j] = Dot(AS[j], S[i], n);
        }
        for (int i = 0; i < 6; ++i)
            for (int j = i; j < 6; ++j) {
                if (counter != 0 && j < 4) {
                    if (i == j && i < 2)
                        g[i][j] = lambdaPrev[i];
                    else if (i >= 2)
                        g[i][j] = pBlock[i - 2 + j - 2];
                    else
                        g[i][j] = 0.0;
                }
                g[j][i] = g[i][j];
            }

        const ProjectedPairs pairs = SolveProjected(g);
        const double l0 = pairs.lambda[0], l1 = pairs.lambda[1];
        if (l0 * l0 + l1 * l1 < 1e-10) break;

        double z[2][6];
        SearchDirections(g, pairs, z, pBlock);

        // Rows are independent: shared among threads in any way, each gets the same values.
#pragma omp parallel for schedule(static, 1024) if (shareRows)
        for (long r = 0; r < long(n); ++r) {
            const std::size_t row = std::size_t(r);
            double s[6], as[6];
            for (int i = 0; i < 6; ++i) {
                s[i] = S[i][row];
                as[i] = AS[i][row];
            }
            for (int b = 0; b < 2; ++b) {
                double x = 0.0, ax = 0.0, p = 0.0, ap = 0.0;
                for (int i = 0; i < 6; ++i) {
                    x += s[i] * pairs.y[b][i];
                    ax += as[i] * pairs.y[b][i];
                    p += s[i] * z[b][i];
                    ap += as[i] * z[b][i];
                }
                S[b][row] = x;
                AS[b][row] = ax;
                S[2 + b][row] = p;
                AS[2 + b][row] = ap;
                S[4 + b][row] = ax - pairs.lambda[b] * x;
            }
        }

        const double d0 = l0 - lambdaPrev[0], d1 = l1 - lambdaPrev[1];
        if (d0 * d0 + d1 * d1 < 1e-8 * (l0 * l0 + l1 * l1)) break;
        if (precond) {
            (*precond)(S[4], n);
            (*precond)(S[5], n);
        }
        lambdaPrev[0] = l0;
        lambdaPrev[1] = l1;
        if (++counter >= 100) break;
    }
    std::copy(S[0], S[0] + n, X[0]);
    std::copy(S[1], S[1] + n, X[1]);
}

}  // namespace YLOBPCG
