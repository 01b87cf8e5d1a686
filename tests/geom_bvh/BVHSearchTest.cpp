// Hierarchy searches against nanoflann's k-d tree and a brute force over all points.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <nanoflann.hpp>
#include <random>
#include <thread>
#include <vector>

#include "GeomTestSupport.h"
#include "YMavoBVH.h"

namespace {

using geomtest::Cloud;

// nanoflann's view of a flat xyz array.
template <class T>
struct FlatCloud {
    const std::vector<T>& xyz;
    std::size_t kdtree_get_point_count() const { return xyz.size() / 3; }
    T kdtree_get_pt(std::size_t i, std::size_t dim) const { return xyz[3 * i + dim]; }
    template <class Box>
    bool kdtree_get_bbox(Box&) const {
        return false;
    }
};
template <class T>
using KdTree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<T, FlatCloud<T>>,
                                                   FlatCloud<T>, 3, std::uint32_t>;

// Squared distance summed as nanoflann and the partition sum it.
template <class T>
T DistSq(const T* p, const T* q) {
    const T dx = p[0] - q[0], dy = p[1] - q[1], dz = p[2] - q[2];
    return dx * dx + dy * dy + dz * dz;
}

// (distance, id) of every point; the nearest `sorted` first in order, ties by id.
template <class T>
std::vector<std::pair<T, std::uint32_t>> BruteForce(const std::vector<T>& xyz, const T* q,
                                                    std::size_t sorted = std::size_t(-1)) {
    std::vector<std::pair<T, std::uint32_t>> all(xyz.size() / 3);
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = {DistSq(&xyz[3 * i], q), std::uint32_t(i)};
    std::partial_sort(all.begin(), all.begin() + std::min(sorted, all.size()), all.end());
    return all;
}

template <class T>
YMavoBVH::PointsPartitionT<T> MakePartition(const std::vector<T>& xyz, std::size_t leafSize) {
    YMavoBVH::PointsPartitionT<T> part;
    for (std::uint32_t i = 0; i < xyz.size() / 3; ++i) {
        part.points.push_back({Yvec3<T>(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), i});
    }
    EXPECT_TRUE(part.build(leafSize));
    return part;
}

template <class T>
std::vector<T> RandomQueries(std::size_t n, unsigned seed) {
    // Inside and well outside every cloud's bounds.
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> where(-60.0, 60.0);
    std::vector<T> q(3 * n);
    for (T& v : q) v = T(where(rng));
    return q;
}

// One cloud: for every query the nearest form, k forms (several k) and a radius form agree with
// nanoflann and the brute force; where distances tie, any of the tied points is accepted.
template <class T>
void CompareSearches(Cloud shape, std::size_t n, unsigned seed) {
    SCOPED_TRACE(testing::Message() << geomtest::CloudName(shape) << " n " << n << " bytes " << sizeof(T));
    const std::vector<T> xyz = geomtest::RandomCloud<T>(shape, n, seed);
    const YMavoBVH::PointsPartitionT<T> part = MakePartition(xyz, 16);
    const FlatCloud<T> cloud{xyz};
    KdTree<T> kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();

    // Queries: random ones plus some of the points themselves (distance 0).
    std::vector<T> queries = RandomQueries<T>(300, seed + 1);
    for (std::size_t i = 0; i < 50; ++i) {
        const std::size_t p = (i * 7919) % n;
        queries.insert(queries.end(), &xyz[3 * p], &xyz[3 * p + 3]);
    }
    const std::int32_t ks[] = {1, 5, 16, 40};
    std::vector<YMavoBVH::SearchRecordT<T>> found;
    for (std::size_t qi = 0; qi < queries.size() / 3; ++qi) {
        const T* q = &queries[3 * qi];
        const auto brute = BruteForce(xyz, q, 41);
        auto idOf = [&](std::int32_t leafPosition) { return part.points[std::size_t(leafPosition)].second; };

        YMavoBVH::SearchRecordT<T> nearest;
        ASSERT_TRUE(YMavoBVH::FindNearest(nearest, part, part.bvh, q));
        ASSERT_EQ(brute[0].first, nearest.distSq) << "query " << qi;
        ASSERT_EQ(brute[0].first, DistSq(&xyz[3 * idOf(nearest.index)], q));
        std::uint32_t kdIndex = 0;
        T kdDist = 0;
        kd.knnSearch(q, 1, &kdIndex, &kdDist);
        ASSERT_EQ(kdDist, nearest.distSq);

        for (std::int32_t k : ks) {
            SCOPED_TRACE(testing::Message() << "query " << qi << " k " << k);
            ASSERT_TRUE(YMavoBVH::FindNearest(found, part, part.bvh, q, T(0), k, true));
            const std::size_t want = std::min<std::size_t>(std::size_t(k), n);
            ASSERT_EQ(want, found.size());
            std::vector<std::uint32_t> kdIds(want);
            std::vector<T> kdDists(want);
            ASSERT_EQ(want, kd.knnSearch(q, want, kdIds.data(), kdDists.data()));
            for (std::size_t r = 0; r < want; ++r) {
                ASSERT_EQ(brute[r].first, found[r].distSq) << "rank " << r;
                ASSERT_EQ(kdDists[r], found[r].distSq) << "rank " << r;
                ASSERT_EQ(found[r].distSq, DistSq(&xyz[3 * idOf(found[r].index)], q));
                if (r > 0 && found[r - 1].distSq == found[r].distSq) {
                    ASSERT_LT(found[r - 1].index, found[r].index) << "ties by position";
                }
            }
            // Points strictly nearer than the k-th distance are the same set in all three.
            std::vector<std::uint32_t> ours, theirs, bruteIds;
            for (std::size_t r = 0; r < want; ++r) {
                if (found[r].distSq < found[want - 1].distSq) {
                    ours.push_back(idOf(found[r].index));
                    theirs.push_back(kdIds[r]);
                    bruteIds.push_back(brute[r].second);
                }
            }
            std::sort(ours.begin(), ours.end());
            std::sort(theirs.begin(), theirs.end());
            std::sort(bruteIds.begin(), bruteIds.end());
            ASSERT_EQ(bruteIds, ours);
            ASSERT_EQ(theirs, ours);
        }

        // Radius form: every point strictly within the radius, as nanoflann's radius search.
        const T radius = T(4.5);
        ASSERT_EQ(brute[0].first < radius * radius,
                  YMavoBVH::FindNearest(found, part, part.bvh, q, radius, 0, true));
        std::vector<std::pair<std::uint32_t, T>> kdRadius;
        kd.radiusSearch(q, radius * radius, kdRadius, nanoflann::SearchParams());
        ASSERT_EQ(kdRadius.size(), found.size());
        ASSERT_EQ(std::size_t(std::count_if(
                      brute.begin(), brute.end(),
                      [&](const std::pair<T, std::uint32_t>& b) { return b.first < radius * radius; })),
                  found.size());
        std::vector<std::uint32_t> ours, theirs;
        for (const auto& f : found) ours.push_back(idOf(f.index));
        for (const auto& r : kdRadius) theirs.push_back(r.first);
        std::sort(ours.begin(), ours.end());
        std::sort(theirs.begin(), theirs.end());
        ASSERT_EQ(theirs, ours);
    }
}

TEST(BVHSearch, NearestAndKNearestEqualNanoflannAndBruteForce) {
    const Cloud shapes[] = {Cloud::Cube, Cloud::Blobs, Cloud::Plane, Cloud::Line, Cloud::Lattice};
    const std::size_t sizes[] = {1, 30, 2000, 20000};
    unsigned seed = 100;
    for (Cloud shape : shapes) {
        for (std::size_t n : sizes) {
            CompareSearches<float>(shape, n, seed++);
            if (HasFatalFailure()) return;
        }
    }
}

TEST(BVHSearch, DoublePrecisionEqualsNanoflannAndBruteForce) {
    for (Cloud shape : {Cloud::Cube, Cloud::Blobs, Cloud::Lattice}) {
        CompareSearches<double>(shape, 5000, 7);
        if (HasFatalFailure()) return;
    }
}

// The radius search's visitor form and its list form against a brute force over every element: a
// table of radii (none, zero, negative, NaN, infinite, one whose square overflows, and radii whose
// squares are exactly some lattice distances) and of queries (on and off the lattice, outside the
// points, not finite). Elements at exactly the radius stay out, and so do those whose distance is
// the largest finite value, however large the radius.
template <class T>
void CompareRadiusSearches() {
    SCOPED_TRACE(testing::Message() << "bytes " << sizeof(T));
    std::vector<T> xyz;
    for (int x = 0; x < 8; ++x)
        for (int y = 0; y < 8; ++y)
            for (int z = 0; z < 8; ++z) xyz.insert(xyz.end(), {T(x), T(y), T(z)});
    const std::vector<T> scattered = geomtest::RandomCloud<T>(Cloud::Cube, 700, 41);
    xyz.insert(xyz.end(), scattered.begin(), scattered.end());
    const std::size_t n = xyz.size() / 3;
    YMavoBVH::BVHT<T> bvh;
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, xyz.data(), 3, n, 4));
    // Every seventh element is left out by its distance.
    const T farthest = std::numeric_limits<T>::max();
    const auto dist = [&](std::uint32_t j, const T* q) {
        const std::uint64_t e = bvh.indices[j];
        return e % 7 == 3 ? farthest : DistSq(&xyz[3 * e], q);
    };

    const T inf = std::numeric_limits<T>::infinity(), nan = std::numeric_limits<T>::quiet_NaN();
    const T radii[] = {
        T(0),                        // no bound
        T(-1),                       // no bound
        nan,                         // no bound
        inf,                         // its square is kept at the largest finite value
        T(1e20),                     // its square overflows a float, not a double
        std::sqrt(farthest),         // its square at about the largest finite value
        T(1),                        // lattice neighbours at exactly the radius
        T(2),                        // lattice points at exactly the radius
        T(3),                        // lattice points at exactly the radius
        std::nextafter(T(2), T(3)),  // just past lattice points
        std::nextafter(T(2), T(1)),  // just short of lattice points
        T(0.75),                     // within one lattice step
        T(5.5),                      // most of the lattice
    };
    std::vector<T> queries = {3, 3, 3, 0, 0, 0, 7, 7, 7, 3.5, 2.25, 4, -2, 3, 3, 40, -40, 40};
    const std::vector<T> random = RandomQueries<T>(20, 42);
    queries.insert(queries.end(), random.begin(), random.end());
    const T bad[][3] = {{nan, 3, 3}, {3, nan, 3}, {3, 3, inf}, {-inf, 0, 0}};

    for (const T radius : radii) {
        // The squared radius the search keeps: no bound unless the radius is above 0, and a square
        // that overflows is no bound either.
        const T radius2 = radius > 0 ? std::min(radius * radius, farthest) : farthest;
        for (std::size_t qi = 0; qi < queries.size() / 3; ++qi) {
            SCOPED_TRACE(testing::Message() << "radius " << radius << " query " << qi);
            const T* q = &queries[3 * qi];
            std::vector<std::pair<T, std::uint32_t>> expected;
            for (std::uint32_t j = 0; j < n; ++j)
                if (dist(j, q) < radius2) expected.emplace_back(dist(j, q), j);
            std::sort(expected.begin(), expected.end());

            std::vector<std::pair<std::uint32_t, T>> visited;
            ASSERT_TRUE(
                YMavoBVH::ForEachWithin(bvh, dist, q, radius, [&](std::uint32_t j, std::uint64_t e, T d) {
                    ASSERT_LT(j, n);
                    EXPECT_EQ(bvh.indices[j], e);
                    EXPECT_EQ(dist(j, q), d);
                    visited.emplace_back(j, d);
                }));
            std::vector<YMavoBVH::SearchRecordT<T>> list;
            ASSERT_EQ(!expected.empty(), YMavoBVH::FindNearest(list, dist, bvh, q, radius, 0, false));
            // The list without sort holds the visits in their order.
            ASSERT_EQ(visited.size(), list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                EXPECT_EQ(visited[i].first, std::uint32_t(list[i].index)) << "visit " << i;
                EXPECT_EQ(visited[i].second, list[i].distSq) << "visit " << i;
            }
            std::vector<std::pair<T, std::uint32_t>> got;
            for (const auto& v : visited) got.emplace_back(v.second, v.first);
            std::sort(got.begin(), got.end());
            ASSERT_EQ(expected, got);
            // Narrowed as it goes to the nearest distance met, the search still meets every element
            // at the nearest distance within the radius.
            T nearest = farthest;
            std::vector<std::uint32_t> atNearest;
            ASSERT_TRUE(YMavoBVH::ForEachWithin(
                bvh, dist, q, radius, [&](T d) { return d <= nearest; },
                [&](std::uint32_t j, std::uint64_t, T d) {
                    if (d < nearest) atNearest.clear();
                    if (d <= nearest) atNearest.push_back(j);
                    nearest = std::min(nearest, d);
                }));
            std::sort(atNearest.begin(), atNearest.end());
            std::vector<std::uint32_t> bruteNearest;
            for (const auto& e : expected)
                if (e.first == expected.front().first) bruteNearest.push_back(e.second);
            ASSERT_EQ(bruteNearest, atNearest);
            ASSERT_EQ(!expected.empty(), YMavoBVH::FindNearest(list, dist, bvh, q, radius, 0, true));
            ASSERT_EQ(expected.size(), list.size());
            for (std::size_t i = 0; i < list.size(); ++i) {
                EXPECT_EQ(expected[i].first, list[i].distSq);
                EXPECT_EQ(expected[i].second, std::uint32_t(list[i].index));
            }
        }
        for (const auto& b : bad) {
            bool called = false;
            EXPECT_FALSE(YMavoBVH::ForEachWithin(bvh, dist, b, radius,
                                                 [&](std::uint32_t, std::uint64_t, T) { called = true; }));
            EXPECT_FALSE(called);
            std::vector<YMavoBVH::SearchRecordT<T>> list(2);
            EXPECT_FALSE(YMavoBVH::FindNearest(list, dist, bvh, b, radius, 0, false));
            EXPECT_TRUE(list.empty());
        }
    }

    // Elements exactly at the radius stay out: from a lattice point, the six neighbours at distance
    // 1 are found with a radius just above 1 and not with a radius of 1.
    const T centre[3] = {3, 3, 3};
    std::size_t atOne = 0, belowOne = 0;
    YMavoBVH::ForEachWithin(bvh, dist, centre, std::nextafter(T(1), T(2)),
                            [&](std::uint32_t, std::uint64_t, T d) { atOne += d == T(1); });
    YMavoBVH::ForEachWithin(bvh, dist, centre, T(1),
                            [&](std::uint32_t, std::uint64_t, T d) { belowOne += d == T(1); });
    EXPECT_EQ(0u, belowOne);
    EXPECT_GT(atOne, 0u);

    // An empty hierarchy visits nothing.
    YMavoBVH::BVHT<T> empty;
    bool called = false;
    EXPECT_FALSE(YMavoBVH::ForEachWithin(empty, dist, centre, T(0),
                                         [&](std::uint32_t, std::uint64_t, T) { called = true; }));
    EXPECT_FALSE(called);
}

TEST(BVHSearch, RadiusVisitorAndListEqualBruteForce) {
    CompareRadiusSearches<float>();
    if (HasFatalFailure()) return;
    CompareRadiusSearches<double>();
}

// A plain hierarchy with a functor: element numbers are leaf positions, mapped through indices.
TEST(BVHSearch, FunctorsSeeLeafPositionsAndCanLeaveElementsOut) {
    const std::vector<float> xyz = geomtest::RandomCloud<float>(Cloud::Cube, 3000, 21);
    YMavoBVH::BVH bvh;
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, xyz.data(), 3, 3000, 8));
    const float q[3] = {1.0f, 2.0f, 3.0f};
    // Leave out every element with an even number.
    const auto oddOnly = [&](std::uint32_t j, const float* query) {
        const std::uint64_t e = bvh.indices[j];
        return e % 2 == 0 ? std::numeric_limits<float>::max() : DistSq(&xyz[3 * e], query);
    };
    std::vector<YMavoBVH::SearchRecord> found;
    // Max count 0, max distance 0: every element the functor does not leave out.
    ASSERT_TRUE(YMavoBVH::FindNearest(found, oddOnly, bvh, q, 0.0f, 0, true));
    EXPECT_EQ(1500u, found.size());
    // Max count beyond the element count: append mode, no empty records.
    ASSERT_TRUE(YMavoBVH::FindNearest(found, oddOnly, bvh, q, 0.0f, 5000, false));
    EXPECT_EQ(1500u, found.size());
    // Heap mode with more slots than odd elements within reach: the unfilled slots are dropped.
    ASSERT_TRUE(YMavoBVH::FindNearest(found, oddOnly, bvh, q, 2.0f, 2999, false));
    std::size_t within = 0;
    for (std::size_t e = 1; e < 3000; e += 2) within += DistSq(&xyz[3 * e], q) < 4.0f;
    EXPECT_EQ(within, found.size());
    for (const auto& f : found) {
        EXPECT_NE(-1, f.index);
        EXPECT_EQ(1u, bvh.indices[std::size_t(f.index)] % 2);
    }

    // Unsorted heap mode keeps the heap order: the farthest on top.
    ASSERT_TRUE(YMavoBVH::FindNearest(found, oddOnly, bvh, q, 0.0f, 10, false));
    ASSERT_EQ(10u, found.size());
    EXPECT_TRUE(std::is_heap(found.begin(), found.end(), YMavoBVH::HeapCmp));
    const auto brute = BruteForce(xyz, q);
    std::vector<float> oddDists;
    for (const auto& b : brute) {
        if (b.second % 2 == 1) oddDists.push_back(b.first);
    }
    EXPECT_EQ(oddDists[9], found.front().distSq);

    // Everything left out: nothing found.
    const auto none = [](std::uint32_t, const float*) { return std::numeric_limits<float>::max(); };
    EXPECT_FALSE(YMavoBVH::FindNearest(found, none, bvh, q, 0.0f, 4, true));
    EXPECT_TRUE(found.empty());
    YMavoBVH::SearchRecord one{};
    EXPECT_FALSE(YMavoBVH::FindNearest(one, none, bvh, q));
    EXPECT_EQ(-1, one.index);
}

TEST(BVHSearch, EqualDistancesAndSortOrder) {
    // Two points at distance 1 from the query. In separate leaves the boxes tie too, and the right
    // child (the point at +x, last in leaf order) is searched first; in one leaf the first wins.
    const std::vector<float> pair = {1, 0, 0, -1, 0, 0};
    const float q[3] = {0, 0, 0};
    for (std::size_t leaf : {1, 16}) {
        YMavoBVH::PointsPartition part = MakePartition(pair, leaf);
        ASSERT_EQ(-1.0f, part.points[0].first.x) << "leaf order follows x";
        YMavoBVH::SearchRecord nearest;
        ASSERT_TRUE(YMavoBVH::FindNearest(nearest, part, part.bvh, q));
        EXPECT_EQ(1.0f, nearest.distSq);
        EXPECT_EQ(leaf == 1 ? 1 : 0, nearest.index) << "leaf size " << leaf;
    }

    // Six points on a sphere around the query: the sorted k form orders the ties by position.
    const std::vector<float> xyz = {1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 0, 0, -1};
    YMavoBVH::PointsPartition part = MakePartition(xyz, 1);
    std::vector<YMavoBVH::SearchRecord> found;
    ASSERT_TRUE(YMavoBVH::FindNearest(found, part, part.bvh, q, 0.0f, 4, true));
    ASSERT_EQ(4u, found.size());
    for (std::size_t r = 1; r < 4; ++r) EXPECT_LT(found[r - 1].index, found[r].index);
}

TEST(BVHSearch, EmptyHierarchiesAndQueriesThatAreNotFinite) {
    YMavoBVH::PointsPartition empty = MakePartition(std::vector<float>{}, 16);
    const float q[3] = {0, 0, 0};
    YMavoBVH::SearchRecord nearest{5, 1.0f};
    EXPECT_FALSE(YMavoBVH::FindNearest(nearest, empty, empty.bvh, q));
    EXPECT_EQ(-1, nearest.index);
    EXPECT_EQ(3.4028235e38f, nearest.distSq);
    std::vector<YMavoBVH::SearchRecord> found(3, nearest);
    EXPECT_FALSE(YMavoBVH::FindNearest(found, empty, empty.bvh, q, 0.0f, 4, true));
    EXPECT_TRUE(found.empty());

    const std::vector<float> xyz = geomtest::RandomCloud<float>(Cloud::Cube, 500, 2);
    YMavoBVH::PointsPartition part = MakePartition(xyz, 16);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float bad[][3] = {{nan, 0, 0}, {0, inf, 0}, {0, 0, -inf}};
    for (const auto& b : bad) {
        EXPECT_FALSE(YMavoBVH::FindNearest(nearest, part, part.bvh, b));
        EXPECT_EQ(-1, nearest.index);
        EXPECT_FALSE(YMavoBVH::FindNearest(found, part, part.bvh, b, 0.0f, 0, true));
        EXPECT_TRUE(found.empty());
    }
}

// Searches only read: many threads searching one partition see what one thread sees.
TEST(BVHSearch, ConcurrentSearchesAgree) {
    const std::vector<float> xyz = geomtest::RandomCloud<float>(Cloud::Blobs, 20000, 31);
    const YMavoBVH::PointsPartition part = MakePartition(xyz, 16);
    const std::vector<float> queries = RandomQueries<float>(2000, 32);
    std::vector<std::int32_t> serial(2000), parallel(2000);
    for (std::size_t i = 0; i < 2000; ++i) {
        std::vector<YMavoBVH::SearchRecord> found;
        YMavoBVH::FindNearest(found, part, part.bvh, &queries[3 * i], 0.0f, 8, true);
        serial[i] = found.back().index;
    }
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            std::vector<YMavoBVH::SearchRecord> found;
            for (std::size_t i = std::size_t(t); i < 2000; i += 4) {
                YMavoBVH::FindNearest(found, part, part.bvh, &queries[3 * i], 0.0f, 8, true);
                parallel[i] = found.back().index;
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(serial, parallel);
}

}  // namespace
