#pragma once
// The braid library's sparse-matrix toolkit: a row-compressed square matrix, the operations that
// build, renumber and reduce it, and a root-free sparse Cholesky factorisation A = L D L^T with its
// reusable scratch. The variational tube surface and the mesh splines solve through it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

namespace orvo::trelix {

/// Standard allocator whose storage starts on an `Alignment`-byte boundary (a power of two), so
/// that every block of eight doubles of the factorisation is one cache line.
template <class T, std::size_t Alignment>
struct AlignedAllocator {
    using value_type = T;
    template <class U>
    struct rebind {
        using other = AlignedAllocator<U, Alignment>;
    };
    AlignedAllocator() noexcept = default;
    template <class U>
    AlignedAllocator(const AlignedAllocator<U, Alignment>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T) - Alignment) throw std::bad_alloc();
        // aligned_alloc needs a size that is a multiple of the alignment.
        const std::size_t bytes = (n * sizeof(T) + Alignment - 1) / Alignment * Alignment;
        void* p = std::aligned_alloc(Alignment, bytes == 0 ? Alignment : bytes);
        if (!p) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) noexcept { std::free(p); }

    template <class U>
    bool operator==(const AlignedAllocator<U, Alignment>&) const noexcept {
        return true;
    }
    template <class U>
    bool operator!=(const AlignedAllocator<U, Alignment>&) const noexcept {
        return false;
    }
};

/// A square sparse matrix in row-compressed form. Row r owns the stored elements
/// [rowOffsets[r], rowOffsets[r + 1]); an empty `rowOffsets` and {0} are both 0 rows. A stored
/// element may hold 0.0: the pattern is structural. Operations that build a matrix leave every row
/// in ascending column order.
struct SparseSystem {
    std::vector<std::uint64_t> rowOffsets;
    std::vector<std::uint64_t> columnIndices;
    std::vector<double> values;
};

/// Scratch of the factorisation and of the matrix square, kept between calls so that refactoring
/// a system of the same shape does not allocate. Opaque: made and freed by the functions below.
struct CholeskyBuffer;

/// Rows the factorisation can hold: rows and columns travel in a 24-bit field of its block records.
constexpr std::uint64_t kSparseCholeskyMaxRows = std::uint64_t(1) << 24;

/// Number of rows of `A` (0 for an empty offset array).
inline std::uint64_t SparseSystemNumRows(const SparseSystem& A) {
    return A.rowOffsets.empty() ? 0 : A.rowOffsets.size() - 1;
}

/// y = A x (y and x of A's row count).
void SparseSystemMulVec(double* y, const SparseSystem& A, const double* x);
/// y = A^T x for a square A.
void SparseSystemMulVecTranspose(double* y, const SparseSystem& A, const double* x);
/// Y += a X on Y's own pattern (X's pattern a subset of Y's, in the same order); false, with Y
/// unchanged, when the row counts differ.
bool SparseSystemAXPY(SparseSystem& Y, const SparseSystem& X, double a);
/// Solves L diag(d) L^T x = b in place, b being the incoming x; every row of L ends with its
/// diagonal element.
void SparseSystemCholeskySolve(double* x, const SparseSystem& L, const double* d);
/// Substitutes x_v = sum coefs[i] x_vars[i] + constant (vars ascending) into A x + rhs = 0 within
/// A's existing pattern: contributions to positions that are not stored are dropped. rhs may be null.
void SparseSystemSubstituteVar(SparseSystem& A, std::uint64_t k, std::uint64_t v, const std::uint64_t* vars,
                               const double* coefs, double constant, double* rhs);
/// Prints A as a dense layout, one line per row, "     . " for each absent column.
void SparseSystemPrint(FILE* stream, const SparseSystem& A);
/// True when the record is consistent; else one message on the standard error stream and false.
bool SparseSystemCheck(const SparseSystem& A);

CholeskyBuffer* CholeskyBufferMake();
/// Frees the buffer; null does nothing.
void CholeskyBufferDelete(CholeskyBuffer* buffer);

/// Factors the symmetric matrix A (ascending rows; only elements with column <= row are read) as
/// L diag(d) L^T, L unit lower triangular with each row's diagonal 1.0 stored last and the exact
/// symbolic fill. No pivot test. A matrix of more than kSparseCholeskyMaxRows rows, or a factor
/// past the block limit, is refused with a "[Trelix] " line: L is left with 0 rows and d untouched.
void SparseCholeskyDecomposition(SparseSystem& L, double* d, CholeskyBuffer* buffer, const SparseSystem& A);
/// B[i][j] = A[oldIndex[i]][oldIndex[j]] for a structurally symmetric A; newIndex is the inverse of
/// oldIndex. B's rows come out ascending.
void SparseSystemPermuteVars(SparseSystem& B, const SparseSystem& A, const std::uint64_t* newIndex,
                             const std::uint64_t* oldIndex);
/// Cuts A to its leading (n - N) x (n - N) block and puts the negated coupling of those variables
/// to the last N ones into C (n - N rows, columns 0 .. N - 1). N above n counts as n.
void SparseSystemEliminateLastNVars(SparseSystem& C, SparseSystem& A, std::uint64_t N);
/// B = A diag(weights) A (B = A A without weights); rows of A in any order, repeated columns add.
void SparseSystemSquareSym(SparseSystem& B, CholeskyBuffer* buffer, const SparseSystem& A, const double* weights);

}  // namespace orvo::trelix
