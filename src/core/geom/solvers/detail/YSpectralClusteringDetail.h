#pragma once
// Working records of the spectral clustering: subsets, the subset Laplacian and one bisection.

#include <solvers/YMavoTriplet.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace YSpectralClustering {
namespace internal {

// Position <-> item maps; every subset is a contiguous range of positions.
struct Permutation {
    std::vector<uint64_t> positionToItem;
    std::vector<uint64_t> itemToPosition;
};

// A subset in Largest mode: its positions and its internal triplets.
struct SimpleCluster {
    uint32_t begin, end, tripletBegin, tripletEnd;
};
// Heap order: the subset with the most items on top.
inline bool CmpClusters(const SimpleCluster& a, const SimpleCluster& b) {
    return a.end - a.begin < b.end - b.begin;
}

// A subset in MinCut mode with its bisection already computed.
struct SubsetCut {
    uint32_t begin, end, split, tripletBegin, tripletEnd, numTripletsA, numTripletsB;
    float score;
};
// Heap order: the lowest ratio cut on top.
inline bool CmpCuts(const SubsetCut& a, const SubsetCut& b) {
    return a.score > b.score;
}

// y = L x for the Laplacian of a subset's internal edges; x and y hold the subset's values.
struct LaplacianFunctor {
    const YMavoTriplet* triplets;
    uint32_t begin, end;   // positions
    uint32_t first, last;  // triplets

    uint32_t local(uint32_t position) const { return std::min(std::max(position, begin), end - 1) - begin; }

    void operator()(const double* x, double* y) const {
        std::fill(y, y + (end - begin), 0.0);
        for (uint32_t t = first; t < last; ++t) {
            const uint32_t r = local(triplets[t].row), c = local(triplets[t].column);
            const double d = (x[r] - x[c]) * triplets[t].weight;
            y[r] += d;
            y[c] -= d;
        }
    }
};

// The same product as LaplacianFunctor with each row's terms gathered, in triplet order, into that
// row: every row is summed on its own in the order the scatter loop adds to it, so rows can be
// shared among threads and the result is the scatter loop's to the bit, for any thread count.
class RowLaplacian {
public:
    explicit RowLaplacian(const LaplacianFunctor& op);
    void operator()(const double* x, double* y) const;

private:
    struct Term {
        uint32_t other;     // the triplet's other end
        uint32_t asColumn;  // 1: this row is the triplet's column (the difference is subtracted)
        double weight;
    };
    std::vector<std::size_t> m_start;  // rows + 1 positions into m_terms
    std::vector<Term> m_terms;
};

// Outcome of one bisection.
struct Bisection {
    uint32_t split;         // first position of the second half
    double score;           // ratio cut
    uint32_t numTripletsA;  // internal to the first half, from the subset's first triplet on
    uint32_t numTripletsB;  // internal to the second half, right after those
};

// Bisects positions [begin, end) (at least 2) with triplets [first, last) in place, using
// entries begin..end-1 of the two eigenvector columns as workspace.
Bisection SortSubset(Permutation& perm, uint32_t begin, uint32_t end, double* const eigen[2],
                     YMavoTriplet* triplets, uint32_t first, uint32_t last);

}  // namespace internal
}  // namespace YSpectralClustering
