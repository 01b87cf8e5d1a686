// Count-limited root searches whose cut falls inside a run of equal distances: the sorted search
// keeps the strands the heap search keeps, so a sorted and an unsorted query of one count find
// the same strands whatever the order asked for.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <map>
#include <vector>

#include "TreeTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoStrandRootBVH.h"

namespace {

using treetest::V3;

// Roots on an integer lattice, where many roots lie at exactly the same distance from lattice
// and half-lattice points; a few lattice points hold two roots.
std::unique_ptr<YMavoFur> latticeFur() {
    std::vector<std::vector<V3>> strands;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 11; ++x) {
                const V3 root(static_cast<float>(x), static_cast<float>(y), static_cast<float>(z));
                strands.push_back({root, root + V3(0.0f, 0.0f, 1.0f)});
                if ((x * 7 + y * 3 + z) % 13 == 0) strands.push_back({root, root + V3(1.0f, 0.0f, 0.0f)});
            }
    return treetest::furOf(strands);
}

// Queries at lattice points, half-lattice points and lattice points nudged by an exact quarter.
std::vector<V3> latticeQueries() {
    std::vector<V3> q;
    for (int z = 0; z < 4; ++z)
        for (int y = 0; y < 9; y += 2)
            for (int x = 0; x < 11; x += 3) {
                q.emplace_back(float(x), float(y), float(z));
                q.emplace_back(float(x) + 0.5f, float(y) + 0.5f, float(z));
                q.emplace_back(float(x) + 0.25f, float(y), float(z) + 0.5f);
            }
    return q;
}

// The sorted order over records: distance, then tree position.
struct Found {
    float distSq;
    std::size_t position;
    bool operator<(const Found& o) const {
        return distSq < o.distSq || (distSq == o.distSq && position < o.position);
    }
    bool operator==(const Found& o) const { return distSq == o.distSq && position == o.position; }
};

// The results as (distance, tree position) records.
class Positions {
public:
    explicit Positions(const YMavoStrandRootBVH& tree) {
        for (std::size_t i = 0; i < tree.strands().size(); ++i) m_position[tree.strands()[i]] = i;
    }
    std::vector<Found> operator()(const std::vector<YMavoStrandSearchResult>& r) const {
        std::vector<Found> out;
        for (const YMavoStrandSearchResult& s : r) out.push_back(Found{s.distanceSquared, m_position.at(s.strand)});
        return out;
    }

private:
    std::map<const YMavoStrand*, std::size_t> m_position;
};

}  // namespace

TEST(RootTreeTies, SortedCountLimitedSearchKeepsTheHeapSearchsStrands) {
    const auto fur = latticeFur();
    YMavoStrandRootBVH tree;
    tree.build(fur->strands(), false);
    ASSERT_EQ(fur->numStrands(), tree.strands().size());
    const Positions positionsOf(tree);
    std::size_t tiedCuts = 0, cases = 0;
    for (const V3& q : latticeQueries()) {
        // All distances from q, to tell which cuts fall inside a tie.
        std::vector<float> all;
        for (const V3& r : tree.roots()) all.push_back(treetest::distSq(r, q));
        std::sort(all.begin(), all.end());
        for (float radius : {0.0f, 2.6f}) {
            for (int k = 1; k <= 40; ++k) {
                SCOPED_TRACE(::testing::Message() << "query " << q.x << " " << q.y << " " << q.z << ", radius "
                                                  << radius << ", count " << k);
                std::vector<YMavoStrandSearchResult> sorted, heap;
                const bool foundSorted = tree.nearestStrands(sorted, q, radius, k, true, -1.0f);
                const bool foundHeap = tree.nearestStrands(heap, q, radius, k, false, -1.0f);
                ASSERT_EQ(foundHeap, foundSorted);
                std::vector<Found> a = positionsOf(sorted), b = positionsOf(heap);
                ASSERT_TRUE(std::is_sorted(a.begin(), a.end()));
                std::sort(b.begin(), b.end());
                ASSERT_EQ(a.size(), b.size());
                for (std::size_t i = 0; i < a.size(); ++i) {
                    EXPECT_EQ(a[i].distSq, b[i].distSq) << i;
                    EXPECT_EQ(a[i].position, b[i].position) << i;
                }
                ++cases;
                const float limit = radius > 0.0f ? radius * radius : all.back() + 1.0f;
                if (std::size_t(k) < all.size() && all[std::size_t(k)] < limit &&
                    all[std::size_t(k) - 1] == all[std::size_t(k)])
                    ++tiedCuts;
            }
        }
    }
    // The lattice is there for the ties: most cuts must fall inside one.
    EXPECT_GT(tiedCuts, cases / 3) << tiedCuts << " of " << cases;
}

// The same through the density-scaled distance, whose strands left out lie at the largest float.
TEST(RootTreeTies, DensityScaledSortedSearchKeepsTheHeapSearchsStrands) {
    const auto fur = latticeFur();
    YMavoStrandRootBVH tree;
    tree.build(fur->strands(), false);
    const Positions positionsOf(tree);
    for (const V3& q : latticeQueries()) {
        for (int k : {3, 8, 20, 60}) {
            SCOPED_TRACE(::testing::Message() << "query " << q.x << " " << q.y << " " << q.z << ", count " << k);
            std::vector<YMavoStrandSearchResult> sorted, heap;
            tree.nearestStrands(sorted, q, 0.0f, k, true, 0.6f);
            tree.nearestStrands(heap, q, 0.0f, k, false, 0.6f);
            std::vector<Found> a = positionsOf(sorted), b = positionsOf(heap);
            std::sort(b.begin(), b.end());
            EXPECT_TRUE(a == b);
        }
    }
}

// The tree's own sorted search with the plain root distance against the hierarchy's general one
// (FindNearestOrdered over the same roots, the heap search where it reports a tie): the same
// strands in the same order, at the same distances to the bit, on the lattice of ties and on
// random roots, for counts on both sides of the largest the tree's own list holds.
TEST(RootTreeTies, TheTreesSortedSearchGivesTheHierarchysGeneralAnswer) {
    std::vector<std::unique_ptr<YMavoFur>> furs;
    furs.push_back(latticeFur());
    furs.push_back(treetest::randomFur(3000, 2, 11, 20.0f));
    std::vector<V3> queries = latticeQueries();
    for (const V3& p : treetest::randomPoints(300, 5, 22.0f)) queries.push_back(p);
    for (const auto& fur : furs) {
        YMavoStrandRootBVH tree;
        tree.build(fur->strands(), false);
        ASSERT_FALSE(tree.searchNodes().empty());
        for (const V3& r : treetest::randomPoints(100, 9, 20.0f)) queries.push_back(r);
        const auto distance = [&](std::uint32_t j, const float* q) {
            const V3& r = tree.roots()[j];
            const float dx = r.x - q[0], dy = r.y - q[1], dz = r.z - q[2];
            return dx * dx + dy * dy + dz * dz;
        };
        for (const V3& q : queries) {
            for (float radius : {0.0f, 1.3f, 2.6f}) {
                for (int k : {1, 2, 5, 8, 16, 33, 64, 65, 90}) {
                    SCOPED_TRACE(::testing::Message() << "query " << q.x << " " << q.y << " " << q.z
                                                      << ", radius " << radius << ", count " << k);
                    std::vector<YMavoBVH::SearchRecord> mine, general;
                    const bool found = tree.findNearest(mine, q, radius, k, true, -1.0f);
                    bool expected = false;
                    const YMavoBVH::OrderedSearch o =
                        YMavoBVH::FindNearestOrdered(general, distance, tree.bvh(), q.data(), radius, k);
                    if (o == YMavoBVH::OrderedSearch::Tied || std::size_t(k) >= tree.roots().size()) {
                        expected = YMavoBVH::FindNearest(general, distance, tree.bvh(), q.data(), radius, k, false);
                        std::sort(general.begin(), general.end(), [](const auto& a, const auto& b) {
                            return a.distSq < b.distSq || (a.distSq == b.distSq && a.index < b.index);
                        });
                    } else {
                        expected = o == YMavoBVH::OrderedSearch::Found;
                    }
                    ASSERT_EQ(expected, found);
                    ASSERT_EQ(general.size(), mine.size());
                    for (std::size_t i = 0; i < mine.size(); ++i) {
                        EXPECT_EQ(general[i].index, mine[i].index) << i;
                        EXPECT_EQ(general[i].distSq, mine[i].distSq) << i;
                    }
                }
            }
        }
    }
}
