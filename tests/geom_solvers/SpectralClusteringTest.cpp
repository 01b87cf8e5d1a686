#include <gtest/gtest.h>
#include <solvers/YSpectralClustering.h>
#include <solvers/detail/YSpectralClusteringDetail.h>

#include <algorithm>
#include <map>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "GraphFixtures.h"

using YSpectralClustering::ClusterBisectionMode;
using YSpectralClustering::ExtractClusters;

namespace {

const ClusterBisectionMode kModes[] = {YSpectralClustering::Largest, YSpectralClustering::MinCut};

// Blocks of items joined in a chain by single weak edges. Each block is a grid with weights
// in [1, 1.2): like the nearest-neighbour graphs the clustering is made for, its low
// eigenvectors are smooth, so the embedding keeps neighbours close.
std::vector<YMavoTriplet> Blocks(const std::vector<uint32_t>& sizes, double bridge, uint32_t seed,
                                 std::vector<uint32_t>* truth = nullptr) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> w(1.0, 1.2);
    std::vector<YMavoTriplet> t;
    uint32_t base = 0;
    for (size_t b = 0; b < sizes.size(); ++b) {
        uint32_t ny = 1;
        for (uint32_t d = 1; d * d <= sizes[b]; ++d)
            if (sizes[b] % d == 0) ny = d;
        for (const YMavoTriplet& e : geomtest::GridGraph(sizes[b] / ny, ny))
            t.push_back({e.row + base, e.column + base, w(rng)});
        if (b > 0) t.push_back({base - 1, base, bridge});
        if (truth) truth->insert(truth->end(), sizes[b], uint32_t(b));
        base += sizes[b];
    }
    return t;
}

std::vector<uint32_t> Cluster(uint32_t n, std::vector<YMavoTriplet> t, uint32_t k,
                              ClusterBisectionMode mode) {
    std::vector<uint32_t> labels(n, 0xDEADBEEFu);
    ExtractClusters(labels.data(), n, t.data(), t.size(), k, mode);
    return labels;
}

// Two labelings agree up to renaming of the clusters.
bool SamePartition(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
    if (a.size() != b.size()) return false;
    std::map<uint32_t, uint32_t> ab, ba;
    for (size_t i = 0; i < a.size(); ++i) {
        if (ab.emplace(a[i], b[i]).first->second != b[i]) return false;
        if (ba.emplace(b[i], a[i]).first->second != a[i]) return false;
    }
    return true;
}

uint32_t CountLabels(const std::vector<uint32_t>& l) {
    return uint32_t(std::set<uint32_t>(l.begin(), l.end()).size());
}

}  // namespace

TEST(SpectralClustering, EmptyAndSingleItem) {
    for (ClusterBisectionMode mode : kModes) {
        uint32_t label = 77;
        std::vector<YMavoTriplet> t = {{0, 0, 1.0}};
        ExtractClusters(&label, 0, t.data(), t.size(), 4, mode);
        EXPECT_EQ(label, 77u);  // nothing written
        ExtractClusters(&label, 1, t.data(), t.size(), 4, mode);
        EXPECT_EQ(label, 0u);
    }
}

TEST(SpectralClustering, UnknownModeLeavesLabelsUntouched) {
    const auto labels = Cluster(20, geomtest::PathGraph(20), 3, ClusterBisectionMode(2));
    for (uint32_t l : labels) EXPECT_EQ(l, 0xDEADBEEFu);
}

TEST(SpectralClustering, AtMostOneClusterGivesZeroLabels) {
    for (ClusterBisectionMode mode : kModes)
        for (uint32_t k : {0u, 1u}) {
            const auto labels = Cluster(50, Blocks({25, 25}, 0.01, 3), k, mode);
            for (uint32_t l : labels) EXPECT_EQ(l, 0u) << "k=" << k << " mode " << mode;
        }
}

TEST(SpectralClustering, TwoItemsSplitOneAndOne) {
    for (ClusterBisectionMode mode : kModes) {
        const auto labels = Cluster(2, {{0, 1, 1.0}}, 2, mode);
        EXPECT_EQ(std::set<uint32_t>(labels.begin(), labels.end()), (std::set<uint32_t>{0, 1}));
    }
}

// Weakly bridged blocks come apart along the bridges, in both modes.
TEST(SpectralClustering, RecoversWeaklyJoinedBlocks) {
    const std::vector<std::vector<uint32_t>> layouts = {
        {40, 40}, {30, 50, 20}, {25, 25, 25, 25}, {200, 120, 300, 80}};
    for (const auto& sizes : layouts)
        for (ClusterBisectionMode mode : kModes) {
            std::vector<uint32_t> truth;
            const auto t = Blocks(sizes, 0.01, 11, &truth);
            const auto labels = Cluster(uint32_t(truth.size()), t, uint32_t(sizes.size()), mode);
            EXPECT_TRUE(SamePartition(labels, truth)) << sizes.size() << " blocks, mode " << mode;
            EXPECT_EQ(CountLabels(labels), sizes.size());
        }
}

// Labels run 0 .. leaves-1 without gaps; the clusters number k when everything can be split.
TEST(SpectralClustering, LabelsAreContiguous) {
    const uint32_t n = 500;
    for (ClusterBisectionMode mode : kModes)
        for (uint32_t k : {2u, 7u, 16u}) {
            const auto labels = Cluster(n, geomtest::RandomGraph(n, 2 * n, k), k, mode);
            EXPECT_EQ(CountLabels(labels), k);
            EXPECT_EQ(*std::max_element(labels.begin(), labels.end()), k - 1);
        }
}

// MinCut performs the cheapest split next, Largest the biggest subset. Two unconnected parts
// always come apart first (no edge joins them in the linkage); the big part then has the
// dearer bisection, so the modes refine different parts.
TEST(SpectralClustering, ModesChooseDifferentSubsets) {
    std::vector<uint32_t> big, small;
    std::vector<YMavoTriplet> t = Blocks({50, 50}, 0.05, 3, &big);
    for (const YMavoTriplet& e : Blocks({20, 20}, 0.002, 9, &small))
        t.push_back({e.row + 100, e.column + 100, e.weight});
    const uint32_t n = 140;
    std::vector<uint32_t> largestTruth(n), minCutTruth(n);
    for (uint32_t i = 0; i < n; ++i) {
        largestTruth[i] = i < 100 ? big[i] : 2;
        minCutTruth[i] = i < 100 ? 0 : 1 + small[i - 100];
    }
    EXPECT_TRUE(SamePartition(Cluster(n, t, 3, YSpectralClustering::Largest), largestTruth));
    EXPECT_TRUE(SamePartition(Cluster(n, t, 3, YSpectralClustering::MinCut), minCutTruth));
    // One more cluster: MinCut now refines the big part, its cheapest remaining cut.
    std::vector<uint32_t> four(n);
    for (uint32_t i = 0; i < n; ++i) four[i] = i < 100 ? big[i] : 2 + small[i - 100];
    EXPECT_TRUE(SamePartition(Cluster(n, t, 4, YSpectralClustering::MinCut), four));
}

// Items in no triplet and several disconnected parts still end up in valid clusters.
TEST(SpectralClustering, DisconnectedPartsAndIsolatedItems) {
    std::vector<YMavoTriplet> t = Blocks({30}, 0.0, 5);
    for (const YMavoTriplet& e : Blocks({20}, 0.0, 6)) t.push_back({e.row + 30, e.column + 30, e.weight});
    for (const YMavoTriplet& e : Blocks({25}, 0.0, 7)) t.push_back({e.row + 50, e.column + 50, e.weight});
    const uint32_t n = 80;  // items 75..79 are isolated
    for (ClusterBisectionMode mode : kModes)
        for (uint32_t k : {2u, 3u, 6u}) {
            const auto labels = Cluster(n, t, k, mode);
            EXPECT_LE(CountLabels(labels), k);
            EXPECT_GE(CountLabels(labels), 2u);
            for (uint32_t l : labels) EXPECT_LT(l, k);
        }
}

// The triplets come back as the same edges renumbered to positions. Clusters occupy
// contiguous position ranges in label order; an edge inside a cluster ends with both positions
// in its range, an edge cut by a bisection keeps the positions of that moment, which lie in
// different clusters.
TEST(SpectralClustering, TripletsAreRenumberedToPositions) {
    std::vector<uint32_t> truth;
    const std::vector<YMavoTriplet> original = Blocks({60, 40, 50, 30}, 0.02, 13, &truth);
    const uint32_t n = uint32_t(truth.size());
    for (ClusterBisectionMode mode : kModes) {
        std::vector<YMavoTriplet> t = original;
        std::vector<uint32_t> labels(n);
        ExtractClusters(labels.data(), n, t.data(), t.size(), 4, mode);
        ASSERT_TRUE(SamePartition(labels, truth));
        std::vector<uint32_t> rangeEnd(4, 0);
        for (uint32_t l : labels) ++rangeEnd[l];
        for (int c = 1; c < 4; ++c) rangeEnd[c] += rangeEnd[c - 1];
        auto clusterOf = [&](uint32_t position) {
            return uint32_t(std::upper_bound(rangeEnd.begin(), rangeEnd.end(), position) - rangeEnd.begin());
        };
        std::multiset<std::pair<double, uint32_t>> before, after;
        std::multiset<double> allBefore, allAfter;
        for (const YMavoTriplet& e : original) {
            allBefore.insert(e.weight);
            if (labels[e.row] == labels[e.column]) before.insert({e.weight, labels[e.row]});
        }
        for (const YMavoTriplet& e : t) {
            ASSERT_LT(e.row, n);
            ASSERT_LT(e.column, n);
            allAfter.insert(e.weight);
            if (clusterOf(e.row) == clusterOf(e.column)) after.insert({e.weight, clusterOf(e.row)});
        }
        EXPECT_EQ(allBefore, allAfter) << "mode " << mode;
        EXPECT_EQ(before, after) << "mode " << mode;
        EXPECT_EQ(original.size() - before.size(), 3u);  // the bridges
    }
}

// A bisection keeps every triplet, grouped as first half, second half, crossing, and scores
// the ratio cut of the crossing weight.
TEST(SpectralClustering, SortSubsetGroupsTripletsAndScoresRatioCut) {
    std::vector<uint32_t> truth;
    std::vector<YMavoTriplet> t = Blocks({30, 20}, 0.5, 17, &truth);
    const uint32_t n = 50;
    YSpectralClustering::internal::Permutation perm;
    for (uint64_t i = 0; i < n; ++i) {
        perm.positionToItem.push_back(i);
        perm.itemToPosition.push_back(i);
    }
    std::vector<double> eig(2 * n);
    double* cols[2] = {eig.data(), eig.data() + n};
    const auto b =
        YSpectralClustering::internal::SortSubset(perm, 0, n, cols, t.data(), 0, uint32_t(t.size()));
    ASSERT_TRUE(b.split == 30 || b.split == 20);
    // The halves are the blocks, and the maps stay inverse to each other.
    for (uint32_t p = 0; p < n; ++p) {
        EXPECT_EQ(perm.itemToPosition[perm.positionToItem[p]], p);
        EXPECT_EQ(truth[perm.positionToItem[p]], truth[perm.positionToItem[p < b.split ? 0 : n - 1]]);
    }
    const uint32_t a = b.numTripletsA, bb = b.numTripletsB;
    for (uint32_t i = 0; i < t.size(); ++i) {
        const bool rowA = t[i].row < b.split, colA = t[i].column < b.split;
        if (i < a)
            EXPECT_TRUE(rowA && colA) << i;
        else if (i < a + bb)
            EXPECT_TRUE(!rowA && !colA) << i;
        else
            EXPECT_NE(rowA, colA) << i;
    }
    EXPECT_EQ(t.size() - a - bb, 1u);  // only the bridge crosses
    EXPECT_DOUBLE_EQ(b.score, 0.5 * (1.0 / (n - b.split) + 1.0 / b.split));
}

// The product gathered by row is the scatter loop's to the bit, on any thread count: repeated
// pairs, self pairs, equal values (zero differences) and a subset that starts past position 0.
TEST(SpectralClustering, RowLaplacianIsTheScatterProductOnAnyThreadCount) {
    using YSpectralClustering::internal::LaplacianFunctor;
    using YSpectralClustering::internal::RowLaplacian;
    for (const uint32_t n : {50u, 40000u}) {
        const uint32_t begin = 3;
        std::vector<YMavoTriplet> t = geomtest::RandomGraph(n, 3 * n, 5);  // product only: any graph
        t.push_back(t[0]);
        t.push_back({7, 7, 0.5});
        t.push_back({n - 1, n - 1, 2.0});
        for (YMavoTriplet& e : t) {
            e.row += begin;
            e.column += begin;
        }
        const LaplacianFunctor op{t.data(), begin, begin + n, 0, uint32_t(t.size())};
        std::mt19937 rng(n);
        std::uniform_int_distribution<int> level(-8, 8);
        std::vector<double> x(n);
        for (double& v : x) v = level(rng) / 8.0;  // many equal values
        x[7] = 1.0 / 3.0;
        std::vector<double> scatter(n), rows(n);
        op(x.data(), scatter.data());
        for (const int threads : geomtest::kThreadCounts) {
            const geomtest::ThreadCount count(threads);
            const RowLaplacian product(op);
            std::fill(rows.begin(), rows.end(), -1.0);
            product(x.data(), rows.data());
            EXPECT_TRUE(geomtest::SameBits(scatter, rows)) << n << " items, " << threads << " threads";
        }
    }
}

// Subsets large enough to share their rows among threads, and the small ones bisected side by
// side, give the same labels on any thread count, in both modes.
TEST(SpectralClustering, LargeSubsetsGiveTheSameLabelsOnAnyThreadCount) {
    const std::vector<uint32_t> sizes = {15000, 12000, 9000, 4000};
    const uint32_t n = 40000;
    const std::vector<YMavoTriplet> t = Blocks(sizes, 0.5, 29);
    for (const ClusterBisectionMode mode : kModes)
        for (const uint32_t k : {3u, 9u}) {
            std::vector<uint32_t> one;
            {
                const geomtest::ThreadCount count(1);
                one = Cluster(n, t, k, mode);
            }
            EXPECT_EQ(CountLabels(one), k) << mode << " " << k;
            for (const int threads : {3, 16}) {
                const geomtest::ThreadCount count(threads);
                EXPECT_EQ(Cluster(n, t, k, mode), one)
                    << mode << " " << k << " clusters, " << threads << " threads";
            }
        }
}
