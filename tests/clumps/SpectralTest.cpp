// Spectral clump detection against Eigen's dense eigen-solver on small graphs.
#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <set>
#include <vector>

#include "ClumpTestSupport.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"

using namespace clumptest;

namespace {

// The two lowest non-constant eigenvectors of the graph Laplacian D - W, by Eigen's dense solver.
Eigen::MatrixXd LowModes(const std::vector<YMavoTriplet>& triplets, std::size_t n) {
    // A pair listed twice would add its weight twice. One edge of weight 2 between items 0 and 1
    // gives the rows (2, -2) and (-2, 2); each row sums to zero, which makes the constant vector
    // an eigenvector with eigenvalue 0.
    Eigen::MatrixXd L = Eigen::MatrixXd::Zero(Eigen::Index(n), Eigen::Index(n));
    for (const YMavoTriplet& t : triplets) {
        // For a self edge all four updates would hit one diagonal entry and cancel, so it carries
        // nothing into D - W.
        if (t.row == t.column) continue;
        L(t.row, t.column) -= t.weight;
        L(t.column, t.row) -= t.weight;
        L(t.row, t.row) += t.weight;
        L(t.column, t.column) += t.weight;
    }
    Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(L);
    // A connected graph has one zero eigenvalue.
    EXPECT_GT(solver.eigenvalues()[1], 1e-9);
    // Eigen sorts the eigenvalues in increasing order, so column 0 is the constant mode and
    // columns 1 and 2 are the wanted ones. This needs at least three items.
    return solver.eigenvectors().middleCols(1, 2);
}

// Finds the group's root and shortens the path on the way, so it writes to parent. With 5 -> 3 ->
// 1, the step from 5 links it straight to 1.
std::size_t Root(std::vector<std::size_t>& parent, std::size_t i) {
    while (parent[i] != i) i = parent[i] = parent[parent[i]];
    return i;
}

// One bisection as the clustering makes it: seeds at the two extremes of the first mode, then
// single linkage in the two-mode embedding, shortest graph edges first, until two groups remain;
// a group reaching neither seed follows its lowest item to the nearer seed. True for the side of
// the maximum of the first mode.
std::vector<bool> ReferenceBisection(const std::vector<YMavoTriplet>& triplets,
                                     const Eigen::MatrixXd& modes) {
    const std::size_t n = std::size_t(modes.rows());
    auto dist2 = [&](std::size_t a, std::size_t b) {
        return (modes.row(Eigen::Index(a)) - modes.row(Eigen::Index(b))).squaredNorm();
    };
    // Starting from opposite ends keeps the two seeds distinct even if all values of the mode are
    // equal.
    std::size_t lo = 0, hi = n - 1;
    for (std::size_t q = 0; q < n; ++q) {
        if (modes(Eigen::Index(q), 0) < modes(Eigen::Index(lo), 0)) lo = q;
        if (modes(Eigen::Index(q), 0) > modes(Eigen::Index(hi), 0)) hi = q;
    }
    // The seeds are two extra nodes past the items, so a root of n or more marks a group that
    // holds a seed. With 60 items they are nodes 60 and 61.
    const std::size_t seedLo = n, seedHi = n + 1;
    std::vector<std::size_t> parent(n + 2);
    for (std::size_t q = 0; q < n + 2; ++q) parent[q] = q;
    parent[lo] = seedLo;
    parent[hi] = seedHi;
    std::vector<std::pair<double, std::size_t>> edges;
    for (std::size_t t = 0; t < triplets.size(); ++t)
        edges.push_back({dist2(triplets[t].row, triplets[t].column), t});
    // Equal lengths fall back to the triplet index, which keeps the merge order deterministic.
    std::sort(edges.begin(), edges.end());
    // There are n + 2 nodes, and two links are already made, which leaves n groups.
    std::size_t groups = n;
    for (const auto& e : edges) {
        const std::size_t a = Root(parent, triplets[e.second].row),
                          b = Root(parent, triplets[e.second].column);
        // Two seeded groups must never merge, or both sides would become one.
        if (a == b || (a >= n && b >= n)) continue;
        // A seed stays the root of its group; otherwise the lower index wins, so the root of a
        // seedless group is its lowest item.
        if (a >= n)
            parent[b] = a;
        else if (b >= n)
            parent[a] = b;
        else
            parent[std::max(a, b)] = std::min(a, b);
        // As the seeds stay apart, the last two groups are the seeded ones, and later edges could
        // change nothing.
        if (--groups == 2) break;
    }
    std::vector<bool> side(n);
    for (std::size_t q = 0; q < n; ++q) {
        const std::size_t r = Root(parent, q);
        // The r < n case arises only when the edges ran out before a group reached a seed. Equal
        // distances go to the maximum's side.
        side[q] = r == seedHi || (r < n && dist2(r, hi) <= dist2(r, lo));
    }
    return side;
}

}  // namespace

TEST(Spectral, BisectionAgreesWithDenseEigenvectors) {
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        const std::vector<Strand> strands = blobs(60, 6, {V3(0, 0, 0), V3(1.6f, 0, 0)}, 0.35f, seed);
        auto fur = furOf(strands);
        const YMavoStrand* const* list = fur->strands().data();
        const std::size_t n = strands.size();
        std::vector<YMavoTriplet> triplets;
        {
            YMavoStrandSegmentBVH tree;
            tree.build(list, n);
            // The values 8, 1.0 and 0.0 are passed again to ComputeClumpsSpectral below; they have
            // to match for the two bisections to be comparable.
            tree.buildSimilarityGraph(triplets, 8, 1.0f, 0.0f, false, 4294967295ul);
        }
        // An eigenvector's sign is arbitrary, and flipping it swaps the two sides, so only the
        // partition can be compared.
        const std::vector<bool> expected = ReferenceBisection(triplets, LowModes(triplets, n));
        // The fill value 99 is no expected label, so an entry left unwritten shows up in the set
        // check at the end.
        std::vector<unsigned> labels(n, 99);
        YMavoClump::ComputeClumpsSpectral(labels.data(), list, n, 2, 1.0f, 8, 0.0f, 0);
        // The same two groups, whichever is numbered first.
        for (std::size_t i = 0; i < n; ++i)
            for (std::size_t j = i + 1; j < n; ++j)
                ASSERT_EQ(labels[i] == labels[j], expected[i] == expected[j])
                    << "seed " << seed << " " << i << " " << j;
        // The pairwise check would also accept labels such as 3 and 7; this one pins the numbering
        // to 0 and 1.
        EXPECT_EQ(std::set<unsigned>(labels.begin(), labels.end()), std::set<unsigned>({0u, 1u}));
    }
}

TEST(Spectral, UpdateLabelsEnabledStrandsContiguouslyAndIgnoresUnknownModes) {
    const std::vector<V3> centres = {V3(0, 0, 0), V3(3, 0, 0), V3(0, 0, 3), V3(3, 0, 3)};
    std::vector<int> group;
    const std::vector<Strand> strands = blobs(120, 6, centres, 0.3f, 8, &group);
    auto fur = furOf(strands);
    // Disabling strands 0, 10, 20 and so on leaves gaps, which shows that ids are indexed by
    // position in the whole fur, not among the enabled strands.
    for (std::size_t k = 0; k < strands.size(); k += 10) setEnabled(*fur, k, false);
    for (int mode : {0, 1}) {
        ASSERT_TRUE(YMavoClump::UpdateClumpsSpectral(*fur, 4, 1.0f, 8, 0.0f, mode, true, ""));
        const int* ids = YMavoClump::GetClumpIdValues(*fur, "ClumpID");
        ASSERT_NE(ids, nullptr);
        std::set<int> used;
        for (std::size_t k = 0; k < strands.size(); ++k) {
            if (k % 10 == 0) {
                EXPECT_EQ(ids[k], -1);
                continue;
            }
            used.insert(ids[k]);
            // The four separate tufts are the four clumps.
            for (std::size_t j = 0; j < k; ++j) {
                if (j % 10 == 0) continue;
                EXPECT_EQ(ids[j] == ids[k], group[j] == group[k]) << mode << " " << j << " " << k;
            }
        }
        // Only enabled strands were collected, so an enabled strand left at -1 fails here, as does
        // a gap in the numbering.
        EXPECT_EQ(used, std::set<int>({0, 1, 2, 3}));
    }
    // With mode 7 the update still reports success, yet leaves -1 on enabled strands too.
    ASSERT_TRUE(YMavoClump::UpdateClumpsSpectral(*fur, 4, 1.0f, 8, 0.0f, 7, true, "Other"));
    const int* other = YMavoClump::GetClumpIdValues(*fur, "Other");
    for (std::size_t k = 0; k < strands.size(); ++k) EXPECT_EQ(other[k], -1);
}

TEST(Spectral, ResultsDoNotDependOnTheThreadCount) {
    std::vector<V3> centres;
    // A grid of four columns and three rows; the integer division picks the row, so i = 5 lands at
    // (1.5, 0, 1.5).
    for (int i = 0; i < 12; ++i) centres.push_back(V3(float(i % 4) * 1.5f, 0.0f, float(i / 4) * 1.5f));
    const std::vector<Strand> strands = blobs(3000, 8, centres, 0.5f, 21);
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    std::vector<unsigned> one(strands.size()), many(strands.size());
    {
        Threads t(1);
        YMavoClump::ComputeClumpsSpectral(one.data(), list, strands.size(), 20, 1.0f, 8, 0.5f, 1);
    }
    {
        Threads t(16);
        YMavoClump::ComputeClumpsSpectral(many.data(), list, strands.size(), 20, 1.0f, 8, 0.5f, 1);
    }
    // Labels must match exactly, not just up to renaming, so the numbering of clumps may not vary
    // with threads either.
    EXPECT_EQ(one, many);
}

TEST(Spectral, LargestFirstResultsDoNotDependOnTheThreadCount) {
    std::vector<V3> centres;
    for (int i = 0; i < 16; ++i) centres.push_back(V3(float(i % 4) * 1.5f, 0.0f, float(i / 4) * 1.5f));
    const std::vector<Strand> strands = blobs(4000, 8, centres, 0.5f, 23);
    auto fur = furOf(strands);
    const YMavoStrand* const* list = fur->strands().data();
    // The counts run from a single split up to thousands of clumps.
    for (const unsigned long clumps : {2ul, 7ul, 40ul, 4000ul}) {
        std::vector<unsigned> one(strands.size()), many(strands.size()), some(strands.size());
        {
            Threads t(1);
            YMavoClump::ComputeClumpsSpectral(one.data(), list, strands.size(), clumps, 1.0f, 8, 0.5f, 0);
        }
        {
            Threads t(16);
            YMavoClump::ComputeClumpsSpectral(many.data(), list, strands.size(), clumps, 1.0f, 8, 0.5f, 0);
        }
        {
            Threads t(3);
            YMavoClump::ComputeClumpsSpectral(some.data(), list, strands.size(), clumps, 1.0f, 8, 0.5f, 0);
        }
        EXPECT_EQ(one, many) << clumps << " clumps";
        EXPECT_EQ(one, some) << clumps << " clumps";
        // Equal runs alone would also pass if every label stayed at its initial zero, so the
        // number of distinct labels is checked too, capped by the strand count because each clump
        // needs a strand.
        EXPECT_EQ(std::set<unsigned>(one.begin(), one.end()).size(),
                  std::min<std::size_t>(clumps, strands.size()))
            << clumps << " clumps";
    }
}
