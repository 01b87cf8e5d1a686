#pragma once
// Level storage of the Laplacian preconditioner: sparse level matrices, elimination records and
// the coarse factorisation.

#include <solvers/YLaplPrecond.h>

#include <Eigen/SparseCholesky>
#include <Eigen/SparseCore>
#include <cstdint>
#include <memory>
#include <vector>

namespace MavoPreconditioner {

// One stored off-diagonal entry of a level matrix: a negative weight towards a column.
struct NgbNodeData {
    uint32_t column;
    double value;
};

// Row order of the entries.
inline bool CmpNgbNodes(const NgbNodeData& a, const NgbNodeData& b) {
    return a.column < b.column;
}

// View of one level matrix; owns nothing. The matrix stands for the stored diagonal plus, per
// node pair, the sum of every entry stored between them in either row.
struct SparseMtx {
    uint32_t* rowStart = nullptr;  // rows + 1 positions into entries
    NgbNodeData* entries = nullptr;
    double* diag = nullptr;  // absent in the eliminated-rows view
    uint64_t rows = 0;
};

// Owner of one level matrix.
struct MtxBuffers {
    std::vector<uint32_t> rowStart;
    std::vector<NgbNodeData> entries;
    std::vector<double> diag;

    SparseMtx view() { return SparseMtx{rowStart.data(), entries.data(), diag.data(), diag.size()}; }
};

// What applying one elimination level needs.
struct SubGraphPartitionData {
    std::vector<uint32_t> permutation;  // new number of every node of the level
    SparseMtx eliminatedRows;           // eliminated node -> entries towards kept nodes
    SparseMtx pivots;                   // diagonal of the eliminated nodes only
    // The eliminated rows' entries gathered by kept node, in (eliminated row, entry) order:
    // keptTerms[keptStart[u] ...] name the eliminated row (as column) and the entry's value.
    std::vector<uint32_t> keptStart;
    std::vector<NgbNodeData> keptTerms;
};

using CoarseMatrix = Eigen::SparseMatrix<double, Eigen::ColMajor, int>;
using CoarseSolver = Eigen::SimplicialLDLT<CoarseMatrix, Eigen::Lower, Eigen::AMDOrdering<int>>;

struct LaplacianPrec::Internals {
    static constexpr int MaxLevels = 32;
    static constexpr double EpsFactor = 1e-4;

    std::vector<std::unique_ptr<MtxBuffers>> levels;  // root first, then one per elimination
    SubGraphPartitionData partitions[MaxLevels];
    std::vector<double> work;
    std::vector<double> factors;  // one eliminated level's b_i / pivot_i
    int numLevels = 0;
    CoarseSolver coarseSolver;
    bool coarseFactorised = false;
    std::vector<double> coarseDiag;  // fallback when the factorisation failed
    std::vector<double> coarseRhs;
    std::vector<double> coarseSol;

    SparseMtx initRootMtx(std::size_t n, const Triplet* triplets, std::size_t count);
    static void pruneGraph(SparseMtx& m);
    void computePartition(std::vector<uint32_t>& permutation, SparseMtx& kept, SparseMtx& eliminated,
                          SparseMtx& pivots, MtxBuffers& level);
    SparseMtx computeNextLaplacian(const SparseMtx& kept, const SparseMtx& eliminated,
                                   const SparseMtx& pivots, int level);
    bool computeCholesky(const SparseMtx& coarse);
    static void gatherByKeptNode(SubGraphPartitionData& part, uint32_t numKept);
};

}  // namespace MavoPreconditioner
