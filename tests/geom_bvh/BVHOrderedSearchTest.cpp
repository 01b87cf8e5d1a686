// The ordered k-nearest search against the heap search with sorting: the same list whenever it
// answers Found, and Tied only where an element left out lies exactly as far as the farthest kept.

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <random>
#include <vector>

#include "GeomTestSupport.h"
#include "YMavoBVH.h"

namespace {

using geomtest::Cloud;

struct Counts {
    std::size_t found = 0, tied = 0, empty = 0;
};

// Adds the outcomes to counts.
template <class T>
void CompareOrdered(Counts& counts, Cloud shape, std::size_t n, unsigned seed, std::size_t leafSize) {
    SCOPED_TRACE(testing::Message() << geomtest::CloudName(shape) << " n " << n << " leaf " << leafSize);
    const std::vector<T> xyz = geomtest::RandomCloud<T>(shape, n, seed);
    YMavoBVH::PointsPartitionT<T> part;
    for (std::uint32_t i = 0; i < n; ++i)
        part.points.push_back({Yvec3<T>(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), i});
    EXPECT_TRUE(part.build(leafSize));

    // Random queries, points of the cloud (distance 0, and duplicates in a lattice) and points
    // half-way between lattice nodes, where many points lie equally far.
    std::mt19937 rng(seed + 7);
    std::uniform_real_distribution<double> where(-30.0, 30.0);
    std::vector<T> queries;
    for (std::size_t i = 0; i < 200; ++i) {
        for (int a = 0; a < 3; ++a) queries.push_back(T(where(rng)));
        const std::size_t p = (i * 7919) % n;
        queries.insert(queries.end(), &xyz[3 * p], &xyz[3 * p + 3]);
        for (int a = 0; a < 3; ++a) queries.push_back(T(std::floor(where(rng))) + T(0.5));
    }

    std::vector<YMavoBVH::SearchRecordT<T>> ordered, heap;
    for (std::size_t qi = 0; qi < queries.size() / 3; ++qi) {
        const T* q = &queries[3 * qi];
        for (std::int32_t k : {1, 2, 7, 16, 33}) {
            for (T radius : {T(0), T(0.9), T(4)}) {
                const YMavoBVH::OrderedSearch outcome =
                    YMavoBVH::FindNearestOrdered(ordered, part, part.bvh, q, radius, k);
                const bool any = YMavoBVH::FindNearest(heap, part, part.bvh, q, radius, k, true);
                SCOPED_TRACE(testing::Message() << "query " << qi << " k " << k << " radius " << radius);
                if (outcome == YMavoBVH::OrderedSearch::Empty) {
                    ++counts.empty;
                    EXPECT_FALSE(any);
                    EXPECT_TRUE(ordered.empty());
                    continue;
                }
                ASSERT_TRUE(any);
                if (outcome == YMavoBVH::OrderedSearch::Found) {
                    ++counts.found;
                    ASSERT_EQ(heap.size(), ordered.size());
                    for (std::size_t i = 0; i < heap.size(); ++i) {
                        ASSERT_EQ(heap[i].index, ordered[i].index) << i;
                        ASSERT_EQ(heap[i].distSq, ordered[i].distSq) << i;
                    }
                    continue;
                }
                // Tied: the heap kept k, and a point it left out lies exactly as far as its farthest.
                ++counts.tied;
                ASSERT_EQ(std::size_t(k), heap.size());
                const T farthest = heap.back().distSq;
                std::vector<bool> kept(n, false);
                for (const auto& r : heap) kept[std::size_t(r.index)] = true;
                bool tieLeftOut = false;
                for (std::uint32_t j = 0; j < n && !tieLeftOut; ++j)
                    tieLeftOut = !kept[j] && part(j, q) == farthest;
                EXPECT_TRUE(tieLeftOut);
            }
        }
    }
}

TEST(BVHOrderedSearch, EqualsTheSortedHeapSearchUnlessTheFarthestTies) {
    for (std::size_t leafSize : {1, 16}) {
        // Random coordinates: ties are so rare that nearly every query is answered.
        for (Cloud shape : {Cloud::Cube, Cloud::Blobs, Cloud::Plane}) {
            Counts c;
            CompareOrdered<float>(c, shape, 3000, 11, leafSize);
            EXPECT_GT(c.found, 20 * (c.tied + 1)) << geomtest::CloudName(shape);
        }
        // A lattice with duplicates: many ties, each of them reported.
        Counts lattice, blobs;
        CompareOrdered<float>(lattice, Cloud::Lattice, 3000, 12, leafSize);
        EXPECT_GT(lattice.tied, 0u);
        EXPECT_GT(lattice.found, 0u);
        CompareOrdered<double>(blobs, Cloud::Blobs, 2000, 13, leafSize);
        EXPECT_GT(blobs.found, 20 * (blobs.tied + 1));
    }
}

TEST(BVHOrderedSearch, EmptyTreesQueriesThatAreNotFiniteAndElementsLeftOut) {
    YMavoBVH::PointsPartition empty;
    ASSERT_TRUE(empty.build(16));
    std::vector<YMavoBVH::SearchRecord> found{{3, 1.0f}};
    const float q[3] = {0.0f, 0.0f, 0.0f};
    EXPECT_EQ(YMavoBVH::OrderedSearch::Empty,
              YMavoBVH::FindNearestOrdered(found, empty, empty.bvh, q, 0.0f, 4));
    EXPECT_TRUE(found.empty());

    const std::vector<float> xyz = geomtest::RandomCloud<float>(Cloud::Cube, 500, 3);
    YMavoBVH::PointsPartition part;
    for (std::uint32_t i = 0; i < 500; ++i)
        part.points.push_back({Yvec3<float>(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), i});
    ASSERT_TRUE(part.build(8));
    const float bad[3] = {0.0f, std::numeric_limits<float>::quiet_NaN(), 0.0f};
    EXPECT_EQ(YMavoBVH::OrderedSearch::Empty,
              YMavoBVH::FindNearestOrdered(found, part, part.bvh, bad, 0.0f, 4));
    // Elements at the largest finite distance are left out, as the heap search leaves them.
    const auto oddOnly = [&part](std::uint32_t j, const float* p) {
        return j % 2 ? part(j, p) : std::numeric_limits<float>::max();
    };
    ASSERT_EQ(YMavoBVH::OrderedSearch::Found,
              YMavoBVH::FindNearestOrdered(found, oddOnly, part.bvh, q, 0.0f, 300));
    EXPECT_EQ(250u, found.size());
    for (const auto& r : found) EXPECT_EQ(1, r.index % 2);
}

}  // namespace
