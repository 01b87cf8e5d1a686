#pragma once
// Matrices the sparse tests factor, and the outside factorisations they are compared with: Eigen's
// SimplicialLDLT and CHOLMOD's simplicial LDL^T, both with the natural ordering.
#include <cstdint>
#include <map>
#include <random>
#include <utility>
#include <vector>

#include "core/SparseSystem.h"

namespace braidsparsetest {

using orvo::trelix::SparseSystem;

/// Lower-triangle entries (row, column) -> value of a factor L (strictly lower) and its pivots.
struct LDLFactor {
    std::map<std::pair<std::uint64_t, std::uint64_t>, double> lower;
    std::vector<double> d;
};

/// Builds a row-compressed matrix from (row, column) -> value, rows ascending.
SparseSystem FromEntries(std::uint64_t n, const std::map<std::pair<std::uint64_t, std::uint64_t>, double>& entries);
/// Dense n x n copy, row-major.
std::vector<double> ToDense(const SparseSystem& A);

/// The five-point Laplacian of a w x h grid with Dirichlet boundary (4 on the diagonal, -1 off).
SparseSystem GridLaplacian(std::uint64_t w, std::uint64_t h);
/// A random symmetric, diagonally dominant matrix with about `perRow` off-diagonal entries a row.
SparseSystem RandomSPD(std::uint64_t n, unsigned perRow, std::mt19937_64& rng);
/// A random permutation pair (newIndex, oldIndex).
void RandomPermutation(std::vector<std::uint64_t>& newIndex, std::vector<std::uint64_t>& oldIndex, std::uint64_t n,
                       std::mt19937_64& rng);

/// Our factor in the same form as the oracles'.
LDLFactor OurFactor(const SparseSystem& A);
LDLFactor EigenFactor(const SparseSystem& A);
LDLFactor CholmodFactor(const SparseSystem& A);

}  // namespace braidsparsetest
