#include "SparseOracles.h"

#include <cholmod.h>

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <algorithm>
#include <cmath>
#include <numeric>
#include <stdexcept>

namespace braidsparsetest {

using orvo::trelix::CholeskyBuffer;

SparseSystem FromEntries(std::uint64_t n, const std::map<std::pair<std::uint64_t, std::uint64_t>, double>& entries) {
    SparseSystem A;
    A.rowOffsets.assign(n + 1, 0);
    for (const auto& [rc, v] : entries) {
        A.columnIndices.push_back(rc.second);
        A.values.push_back(v);
        ++A.rowOffsets[rc.first + 1];
    }
    for (std::uint64_t r = 0; r < n; ++r) A.rowOffsets[r + 1] += A.rowOffsets[r];
    return A;
}

std::vector<double> ToDense(const SparseSystem& A) {
    const std::uint64_t n = orvo::trelix::SparseSystemNumRows(A);
    std::vector<double> D(n * n, 0.0);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e) D[r * n + A.columnIndices[e]] += A.values[e];
    return D;
}

SparseSystem GridLaplacian(std::uint64_t w, std::uint64_t h) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> e;
    for (std::uint64_t y = 0; y < h; ++y)
        for (std::uint64_t x = 0; x < w; ++x) {
            const std::uint64_t p = y * w + x;
            e[{p, p}] = 4.0;
            if (x > 0) e[{p, p - 1}] = -1.0;
            if (x + 1 < w) e[{p, p + 1}] = -1.0;
            if (y > 0) e[{p, p - w}] = -1.0;
            if (y + 1 < h) e[{p, p + w}] = -1.0;
        }
    return FromEntries(w * h, e);
}

SparseSystem RandomSPD(std::uint64_t n, unsigned perRow, std::mt19937_64& rng) {
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> e;
    std::uniform_int_distribution<std::uint64_t> col(0, n - 1);
    std::uniform_real_distribution<double> val(-1.0, 1.0);
    for (std::uint64_t r = 0; r < n; ++r)
        for (unsigned k = 0; k < perRow / 2 + 1; ++k) {
            const std::uint64_t c = col(rng);
            if (c == r) continue;
            const double v = val(rng);
            e[{r, c}] = v;
            e[{c, r}] = v;
        }
    std::vector<double> rowSum(n, 0.0);
    for (const auto& [rc, v] : e) rowSum[rc.first] += std::fabs(v);
    for (std::uint64_t r = 0; r < n; ++r) e[{r, r}] = rowSum[r] + 0.5 + std::fabs(val(rng));
    return FromEntries(n, e);
}

void RandomPermutation(std::vector<std::uint64_t>& newIndex, std::vector<std::uint64_t>& oldIndex, std::uint64_t n,
                       std::mt19937_64& rng) {
    oldIndex.resize(n);
    std::iota(oldIndex.begin(), oldIndex.end(), std::uint64_t(0));
    std::shuffle(oldIndex.begin(), oldIndex.end(), rng);
    newIndex.resize(n);
    for (std::uint64_t i = 0; i < n; ++i) newIndex[oldIndex[i]] = i;
}

LDLFactor OurFactor(const SparseSystem& A) {
    const std::uint64_t n = orvo::trelix::SparseSystemNumRows(A);
    LDLFactor f;
    f.d.assign(n, 0.0);
    SparseSystem L;
    CholeskyBuffer* buffer = orvo::trelix::CholeskyBufferMake();
    orvo::trelix::SparseCholeskyDecomposition(L, f.d.data(), buffer, A);
    orvo::trelix::CholeskyBufferDelete(buffer);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = L.rowOffsets[r]; e + 1 < L.rowOffsets[r + 1]; ++e)
            f.lower[{r, L.columnIndices[e]}] = L.values[e];
    return f;
}

LDLFactor EigenFactor(const SparseSystem& A) {
    const std::uint64_t n = orvo::trelix::SparseSystemNumRows(A);
    std::vector<Eigen::Triplet<double>> t;
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e)
            t.emplace_back(static_cast<int>(r), static_cast<int>(A.columnIndices[e]), A.values[e]);
    Eigen::SparseMatrix<double> M(static_cast<int>(n), static_cast<int>(n));
    M.setFromTriplets(t.begin(), t.end());
    Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>, Eigen::Lower, Eigen::NaturalOrdering<int>> ldlt(M);
    if (ldlt.info() != Eigen::Success) throw std::runtime_error("Eigen could not factor the matrix");
    LDLFactor f;
    const auto& Lm = ldlt.matrixL().nestedExpression();
    for (int c = 0; c < Lm.outerSize(); ++c)
        for (Eigen::SparseMatrix<double>::InnerIterator it(Lm, c); it; ++it)
            f.lower[{static_cast<std::uint64_t>(it.row()), static_cast<std::uint64_t>(it.col())}] = it.value();
    const auto D = ldlt.vectorD();
    f.d.assign(D.data(), D.data() + D.size());
    return f;
}

LDLFactor CholmodFactor(const SparseSystem& A) {
    const std::uint64_t n = orvo::trelix::SparseSystemNumRows(A);
    cholmod_common c;
    cholmod_start(&c);
    c.nmethods = 1;
    c.method[0].ordering = CHOLMOD_NATURAL;
    c.postorder = 0;
    c.supernodal = CHOLMOD_SIMPLICIAL;
    c.final_ll = 0;
    // Lower triangle, column-compressed: our rows' elements with column <= row, read as columns.
    std::vector<std::vector<std::pair<std::uint64_t, double>>> cols(n);
    for (std::uint64_t r = 0; r < n; ++r)
        for (std::uint64_t e = A.rowOffsets[r]; e < A.rowOffsets[r + 1]; ++e)
            if (A.columnIndices[e] <= r) cols[A.columnIndices[e]].emplace_back(r, A.values[e]);
    std::size_t nnz = 0;
    for (const auto& col : cols) nnz += col.size();
    cholmod_sparse* S = cholmod_allocate_sparse(n, n, nnz, 1, 1, -1, CHOLMOD_REAL, &c);
    auto* Sp = static_cast<int*>(S->p);
    auto* Si = static_cast<int*>(S->i);
    auto* Sx = static_cast<double*>(S->x);
    std::size_t k = 0;
    for (std::uint64_t j = 0; j < n; ++j) {
        Sp[j] = static_cast<int>(k);
        for (const auto& [r, v] : cols[j]) {
            Si[k] = static_cast<int>(r);
            Sx[k] = v;
            ++k;
        }
    }
    Sp[n] = static_cast<int>(k);
    cholmod_factor* F = cholmod_analyze(S, &c);
    cholmod_factorize(S, F, &c);
    if (c.status != CHOLMOD_OK || F->is_ll || F->is_super || F->ordering != CHOLMOD_NATURAL) {
        cholmod_free_factor(&F, &c);
        cholmod_free_sparse(&S, &c);
        cholmod_finish(&c);
        throw std::runtime_error("CHOLMOD did not give a simplicial LDL^T in the natural order");
    }
    LDLFactor f;
    f.d.assign(n, 0.0);
    const auto* Fp = static_cast<const int*>(F->p);
    const auto* Fi = static_cast<const int*>(F->i);
    const auto* Fnz = static_cast<const int*>(F->nz);
    const auto* Fx = static_cast<const double*>(F->x);
    const auto* perm = static_cast<const int*>(F->Perm);
    for (std::uint64_t j = 0; j < n; ++j) {
        if (perm && perm[j] != static_cast<int>(j)) throw std::runtime_error("CHOLMOD permuted the matrix");
        for (int p = Fp[j]; p < Fp[j] + Fnz[j]; ++p) {
            const auto i = static_cast<std::uint64_t>(Fi[p]);
            if (i == j)
                f.d[j] = Fx[p];
            else
                f.lower[{i, j}] = Fx[p];
        }
    }
    cholmod_free_factor(&F, &c);
    cholmod_free_sparse(&S, &c);
    cholmod_finish(&c);
    return f;
}

}  // namespace braidsparsetest
