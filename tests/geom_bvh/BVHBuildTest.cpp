// Hierarchy builds: keys, key sort, tree shape, boxes, refits, point partitions and refused input.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <numeric>
#include <random>
#include <vector>

#include "GeomTestSupport.h"
#include "YMavoBVH.h"
#include "detail/YMavoBVHBuild.h"

namespace {

using geomtest::Cloud;
using YMavoBVH::BVHT;
using YMavoBVH::Node;

// ---- reference: the key grid and the radix tree straight from their definitions ----

// Interleave positions: the top axis is z when its extent is strictly largest, else y when it
// beats x, else x; of the other two, position 1 goes to the larger extent and on a tie to the axis
// just before the top one in the cycle x -> y -> z -> x.
void RefShifts(const double e[3], unsigned shift[3]) {
    const int top = e[2] > std::max(e[0], e[1]) ? 2 : (e[1] > e[0] ? 1 : 0);
    const int before = (top + 2) % 3, after = (top + 1) % 3;
    const int second = e[before] >= e[after] ? before : after;
    shift[top] = 2;
    shift[second] = 1;
    shift[3 - top - second] = 0;
}

template <class T>
std::vector<std::uint32_t> RefCodes(const std::vector<T>& pts, std::size_t stride, std::size_t n) {
    T mn[3], mx[3];
    for (int a = 0; a < 3; ++a) {
        mn[a] = std::numeric_limits<T>::max();
        mx[a] = -mn[a];
    }
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::min(mn[a], pts[i * stride + a]);
            mx[a] = std::max(mx[a], pts[i * stride + a]);
        }
    }
    const double e[3] = {double(T(mx[0] - mn[0])), double(T(mx[1] - mn[1])), double(T(mx[2] - mn[2]))};
    unsigned shift[3];
    RefShifts(e, shift);
    const double g = std::max({e[0], e[1], e[2]});
    double s = 9007199254740992.0 / g;
    while (!(g * s < 9007199254740992.0)) s = std::nextafter(s, 0.0);
    std::vector<std::uint32_t> codes(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t code = 0;
        for (int a = 0; a < 3; ++a) {
            const T d = pts[i * stride + a] - mn[a];
            const std::uint64_t cell = (static_cast<std::uint64_t>(double(d) * s) >> 43) & 1023u;
            for (int k = 0; k < 10; ++k) code |= std::uint32_t((cell >> k) & 1u) << (3 * k + shift[a]);
        }
        codes[i] = code;
    }
    return codes;
}

// Pre-order tree of the sorted codes: a range is a leaf when its codes are equal or it holds at
// most leafSize elements, else it splits where its highest differing bit turns from 0 to 1.
void RefTree(const std::vector<std::uint32_t>& codes, std::size_t lo, std::size_t hi, std::size_t leafSize,
             YMavoBVH::BVHArray<Node>& out) {
    const std::size_t me = out.size();
    out.push_back(Node{0, 0});
    if (codes[lo] == codes[hi - 1] || hi - lo <= leafSize) {
        out[me] = Node{Node::LeafBit | std::uint32_t(lo), std::uint32_t(hi)};
        return;
    }
    const int bit = 31 - __builtin_clz(codes[lo] ^ codes[hi - 1]);
    std::size_t m = lo;
    while (!((codes[m] >> bit) & 1u)) ++m;
    RefTree(codes, lo, m, leafSize, out);
    const std::size_t right = out.size();
    RefTree(codes, m, hi, leafSize, out);
    out[me] = Node{std::uint32_t(me + 1), std::uint32_t(right)};
}

struct RefHierarchy {
    YMavoBVH::BVHArray<Node> nodes;
    YMavoBVH::BVHArray<std::uint64_t> order;  // element numbers in leaf order
};

RefHierarchy RefBuild(const std::vector<std::uint32_t>& codes, std::size_t leafSize) {
    RefHierarchy ref;
    ref.order.resize(codes.size());
    std::iota(ref.order.begin(), ref.order.end(), 0);
    std::stable_sort(ref.order.begin(), ref.order.end(),
                     [&](std::uint64_t a, std::uint64_t b) { return codes[a] < codes[b]; });
    std::vector<std::uint32_t> sorted(codes.size());
    for (std::size_t k = 0; k < codes.size(); ++k) sorted[k] = codes[ref.order[k]];
    if (!codes.empty()) RefTree(sorted, 0, codes.size(), leafSize, ref.nodes);
    return ref;
}

void ExpectSameNodes(const YMavoBVH::BVHArray<Node>& want, const YMavoBVH::BVHArray<Node>& got) {
    ASSERT_EQ(want.size(), got.size());
    for (std::size_t k = 0; k < want.size(); ++k) {
        ASSERT_EQ(want[k].leftOrBegin, got[k].leftOrBegin) << "node " << k;
        ASSERT_EQ(want[k].rightOrEnd, got[k].rightOrEnd) << "node " << k;
    }
}

// Every node box equals the exact bounds of the element boxes below it.
template <class T, class ElementBox>
void ExpectTightBoxes(const BVHT<T>& bvh, const ElementBox& elementBox) {
    ASSERT_EQ(6 * bvh.nodes.size(), bvh.bboxes.size());
    std::vector<std::pair<std::uint32_t, std::uint32_t>> span(bvh.nodes.size());
    for (std::size_t k = bvh.nodes.size(); k-- > 0;) {
        const Node& n = bvh.nodes[k];
        span[k] = n.isLeaf() ? std::make_pair(n.begin(), n.end())
                             : std::make_pair(span[n.left()].first, span[n.right()].second);
        T lo[3], hi[3];
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::numeric_limits<T>::max();
            hi[a] = -lo[a];
        }
        for (std::uint32_t j = span[k].first; j < span[k].second; ++j) {
            T b[6];
            elementBox(bvh.indices[j], b);
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[a + 3]);
            }
        }
        for (int a = 0; a < 3; ++a) {
            ASSERT_EQ(lo[a], bvh.bboxes[6 * k + a]) << "node " << k;
            ASSERT_EQ(hi[a], bvh.bboxes[6 * k + 3 + a]) << "node " << k;
        }
    }
}

// Structure every built hierarchy has: pre-order children, 2L - 1 nodes, leaves covering 0..n-1.
template <class T>
void ExpectWellFormed(const BVHT<T>& bvh, std::size_t n) {
    ASSERT_EQ(n, bvh.indices.size());
    if (n == 0) {
        EXPECT_TRUE(bvh.nodes.empty());
        return;
    }
    std::size_t leaves = 0;
    std::uint32_t nextPosition = 0;
    for (std::size_t k = 0; k < bvh.nodes.size(); ++k) {
        const Node& node = bvh.nodes[k];
        if (node.isLeaf()) {
            ++leaves;
            ASSERT_EQ(nextPosition, node.begin()) << "leaves in order, node " << k;
            ASSERT_LT(node.begin(), node.end());
            nextPosition = node.end();
        } else {
            ASSERT_EQ(k + 1, node.left());
            ASSERT_GT(node.right(), node.left());
            ASSERT_LT(node.right(), bvh.nodes.size());
        }
    }
    EXPECT_EQ(n, nextPosition);
    EXPECT_EQ(2 * leaves - 1, bvh.nodes.size());
    YMavoBVH::BVHArray<std::uint64_t> sorted = bvh.indices;
    std::sort(sorted.begin(), sorted.end());
    for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(i, sorted[i]) << "every element once";
}

// Sets the thread count of the parallel regions while it lives.
class ThreadCount {
public:
    explicit ThreadCount(int count) : m_saved(omp_get_max_threads()) { omp_set_num_threads(count); }
    ~ThreadCount() { omp_set_num_threads(m_saved); }
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int m_saved;
};

constexpr int kThreadCounts[] = {1, 2, 7, 16};

// ---- key sort ----

YMavoBVH::BVHArray<std::uint64_t> RandomKeys(std::size_t n, unsigned codeBits, unsigned seed) {
    std::mt19937_64 rng(seed);
    YMavoBVH::BVHArray<std::uint64_t> keys(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint64_t code = codeBits == 0 ? 0 : (rng() >> (64 - codeBits));
        keys[i] = code << 32 | i;
    }
    return keys;
}

TEST(BVHSortHashes, EqualsStdSort) {
    struct Case {
        std::size_t n;
        unsigned codeBits;
    };
    // Sizes around the 64-key runs and the 8 blocks, small sets, parallel sizes; full 30-bit codes,
    // few distinct codes (long equal runs) and all codes equal.
    const Case cases[] = {{0, 30},    {1, 30},      {2, 30},     {63, 30},    {64, 30},
                          {65, 30},   {511, 30},    {512, 30},   {513, 30},   {1000, 4},
                          {4097, 30}, {100003, 30}, {100003, 3}, {262144, 0}, {1 << 20, 30}};
    for (const Case& c : cases) {
        YMavoBVH::BVHArray<std::uint64_t> keys = RandomKeys(c.n, c.codeBits, unsigned(c.n) + c.codeBits);
        YMavoBVH::BVHArray<std::uint64_t> want = keys;
        std::sort(want.begin(), want.end());
        YMavoBVH::detail::SortHashes(keys);
        ASSERT_EQ(want, keys) << "n " << c.n << " code bits " << c.codeBits;
    }
}

// Sorting through the caller's room gives the order a sort with arrays of its own gives, whether
// the room also holds each thread's bucket passes, holds only the keys, or is too small (then unused);
// the top-digit path and the passes over all keys (one, two or three of them moving) alike. The
// room is not written past its end, and a room too small is not written at all.
TEST(BVHSortHashes, CallersRoomGivesTheSameOrder) {
    struct Case {
        const char* name;
        std::size_t n;
        std::uint64_t codeMask;
    };
    const Case cases[] = {{"spread top digit", 300000, 0x3FFFFFFFu},
                          {"one low digit", 100003, 0x7u},
                          {"middle digit only", 70000, 0x000FFC00u},
                          {"two low digits", 70000, 0x000FFFFFu},
                          {"crowded top digit", 70000, 0x001FFFFFu}};
    constexpr std::uint64_t Mark = 0xDEADBEEFDEADBEEFull;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937_64 rng(c.n ^ c.codeMask);
        YMavoBVH::BVHArray<std::uint64_t> keys(c.n);
        for (std::uint64_t& k : keys) k = (rng() & (std::uint64_t(c.codeMask) << 32 | 0xC0000000FFFFFFFFull));
        YMavoBVH::BVHArray<std::uint64_t> want = keys;
        std::stable_sort(want.begin(), want.end(), [](std::uint64_t a, std::uint64_t b) {
            return ((a >> 32) & 0x3FFFFFFFu) < ((b >> 32) & 0x3FFFFFFFu);
        });
        for (const std::size_t room : {2 * c.n, c.n, c.n - 1}) {
            for (const int threads : kThreadCounts) {
                SCOPED_TRACE(testing::Message() << "room " << room << ", " << threads << " threads");
                std::vector<std::uint64_t> scratch(room + 8, Mark);
                YMavoBVH::BVHArray<std::uint64_t> got = keys;
                {
                    ThreadCount count(threads);
                    YMavoBVH::detail::SortHashes(got, scratch.data(), room);
                }
                ASSERT_EQ(want, got);
                const std::size_t untouched = room < c.n ? 0 : room;
                for (std::size_t i = untouched; i < scratch.size(); ++i) ASSERT_EQ(Mark, scratch[i]) << i;
            }
        }
    }
}

TEST(BVHSortHashes, SortedInputStaysAndResultDoesNotDependOnThreads) {
    YMavoBVH::BVHArray<std::uint64_t> keys = RandomKeys(300000, 30, 7);
    std::sort(keys.begin(), keys.end());
    YMavoBVH::BVHArray<std::uint64_t> again = keys;
    YMavoBVH::detail::SortHashes(again);
    EXPECT_EQ(keys, again);

    YMavoBVH::BVHArray<std::uint64_t> a = RandomKeys(300000, 30, 8), b = a;
    const int threads = omp_get_max_threads();
    omp_set_num_threads(1);
    YMavoBVH::detail::SortHashes(a);
    omp_set_num_threads(std::max(threads, 4));
    YMavoBVH::detail::SortHashes(b);
    omp_set_num_threads(threads);
    EXPECT_EQ(a, b);
}

TEST(BVHSortHashes, StableByTheCodeBitsOnAnyThreadCount) {
    // Keys out of element order (shuffled low words, bits above the code set on some), so that only a
    // stable sort by bits 32-61 gives the reference order; codes that vary in one 10-bit digit only
    // leave the other passes with nothing to move; codes spread over the top digit with few values
    // below it make short runs of equal codes in each of its buckets; 4M keys over 128 values of the
    // top digit make buckets too large to sort in one core's cache, split first by the middle digit
    // (which in one case holds one value only).
    struct Case {
        std::size_t n;
        std::uint64_t codeMask;
    };
    const Case cases[] = {{16385, 0x3FFFFFFFu}, {100003, 0x3FFFFFFFu}, {100003, 0x7u},       {70000, 0x3FF00000u},
                          {70000, 0x000FFC00u}, {50000, 0},            {20000, 0x3FF00003u},
                          {1 << 22, 0x0FEFFFFFu}, {1 << 22, 0x0FE003FFu}};
    for (const Case& c : cases) {
        std::mt19937_64 rng(c.n + c.codeMask);
        YMavoBVH::BVHArray<std::uint64_t> keys(c.n);
        for (std::uint64_t& k : keys) k = (rng() & (std::uint64_t(c.codeMask) << 32 | 0xC0000000FFFFFFFFull));
        YMavoBVH::BVHArray<std::uint64_t> want = keys;
        std::stable_sort(want.begin(), want.end(), [](std::uint64_t a, std::uint64_t b) {
            return ((a >> 32) & 0x3FFFFFFFu) < ((b >> 32) & 0x3FFFFFFFu);
        });
        for (const int threads : kThreadCounts) {
            YMavoBVH::BVHArray<std::uint64_t> got = keys;
            ThreadCount count(threads);
            YMavoBVH::detail::SortHashes(got);
            ASSERT_EQ(want, got) << "n " << c.n << " mask " << c.codeMask << " threads " << threads;
        }
    }
}

// ---- key grid ----

TEST(BVHSpatialGrid, MortonTableSpreadsBits) {
    const std::uint32_t first[] = {0, 1, 8, 9, 64, 65, 72, 73};
    for (std::uint32_t c = 0; c < 8; ++c) EXPECT_EQ(first[c], YMavoBVH::detail::sMortonLut[c]);
    EXPECT_EQ(9u, YMavoBVH::detail::sMortonLut[3]);
    EXPECT_EQ(65u, YMavoBVH::detail::sMortonLut[5]);
    EXPECT_EQ(0x09249249u, YMavoBVH::detail::sMortonLut[1023]);
}

TEST(BVHSpatialGrid, AxisShiftsFollowTheExtents) {
    struct Case {
        float e[3];
        unsigned shift[3];
    };
    // One row per line of the ranking table, plus the ties of the equal-extent cases.
    const Case cases[] = {
        {{2, 1, 3}, {1, 0, 2}}, {{1, 2, 3}, {0, 1, 2}}, {{1, 1, 3}, {0, 1, 2}}, {{2, 3, 1}, {1, 2, 0}},
        {{1, 3, 2}, {0, 2, 1}}, {{2, 3, 2}, {1, 2, 0}}, {{3, 1, 2}, {2, 0, 1}}, {{3, 2, 1}, {2, 1, 0}},
        {{2, 1, 1}, {2, 0, 1}}, {{1, 1, 1}, {2, 0, 1}}, {{3, 3, 1}, {2, 1, 0}}, {{0, 0, 0}, {2, 0, 1}},
    };
    const float zero[3] = {0, 0, 0};
    for (const Case& c : cases) {
        const auto grid = YMavoBVH::detail::MakeSpatialGrid(zero, c.e);
        for (int a = 0; a < 3; ++a) {
            EXPECT_EQ(c.shift[a], grid.shift[a]) << c.e[0] << " " << c.e[1] << " " << c.e[2] << " axis " << a;
        }
        unsigned ref[3];
        const double e[3] = {c.e[0], c.e[1], c.e[2]};
        RefShifts(e, ref);
        for (int a = 0; a < 3; ++a) EXPECT_EQ(ref[a], c.shift[a]);
    }
}

TEST(BVHSpatialGrid, CellsSpanTheLargestExtent) {
    // The largest axis is y (extent 8); z is flat and stays in cell 0.
    const float mn[3] = {-1.0f, 2.0f, 5.0f}, mx[3] = {1.0f, 10.0f, 5.0f};
    const auto grid = YMavoBVH::detail::MakeSpatialGrid(mn, mx);
    EXPECT_EQ(2u, grid.shift[1]);
    EXPECT_EQ(0u, grid.shift[2]);
    EXPECT_LT(8.0 * grid.scale, 9007199254740992.0);
    EXPECT_GE(8.0 * std::nextafter(grid.scale, 1e300), 9007199254740992.0);
    // The maximum corner lands in cell 1023 on the top axis, not 1024; x (extent 2) uses 256 cells.
    EXPECT_EQ(YMavoBVH::detail::sMortonLut[1023] << 2 | YMavoBVH::detail::sMortonLut[255] << 1,
              YMavoBVH::detail::SpatialCode(grid, mx));
    EXPECT_EQ(0u, YMavoBVH::detail::SpatialCode(grid, mn));

    // A point-like set puts everything into cell 0.
    const auto point = YMavoBVH::detail::MakeSpatialGrid(mn, mn);
    EXPECT_EQ(std::numeric_limits<double>::max(), point.scale);
    EXPECT_EQ(0u, YMavoBVH::detail::SpatialCode(point, mn));
}

// ---- tree shape against the definition ----

template <class T>
void CheckPointBuild(Cloud shape, std::size_t n, std::size_t leafSize, unsigned seed) {
    SCOPED_TRACE(testing::Message() << geomtest::CloudName(shape) << " n " << n << " leaf " << leafSize);
    // Stride 4 with junk in the fourth value, as a point partition lays its points out.
    const std::vector<T> xyz = geomtest::RandomCloud<T>(shape, n, seed);
    std::vector<T> pts(4 * n, T(-12345));
    for (std::size_t i = 0; i < n; ++i) std::copy(&xyz[3 * i], &xyz[3 * i + 3], &pts[4 * i]);

    BVHT<T> bvh;
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, pts.data(), 4, n, leafSize));
    ExpectWellFormed(bvh, n);
    const RefHierarchy ref = RefBuild(RefCodes(pts, 4, n), leafSize);
    ASSERT_EQ(ref.order, bvh.indices);
    ExpectSameNodes(ref.nodes, bvh.nodes);
    ExpectTightBoxes(bvh, [&](std::uint64_t e, T* b) {
        for (int a = 0; a < 3; ++a) b[a] = b[a + 3] = pts[4 * e + a];
    });
}

TEST(BVHBuild, PointTreesEqualTheRadixTreeOfTheSortedCodes) {
    const Cloud shapes[] = {Cloud::Cube, Cloud::Blobs, Cloud::Plane, Cloud::Line, Cloud::Lattice};
    const std::size_t sizes[] = {1, 2, 17, 1000, 50000};
    const std::size_t leafSizes[] = {0, 1, 4, 16};
    unsigned seed = 1;
    for (Cloud shape : shapes) {
        for (std::size_t n : sizes) {
            for (std::size_t leaf : leafSizes) {
                CheckPointBuild<float>(shape, n, leaf, seed++);
                if (HasFatalFailure()) return;
            }
        }
    }
    CheckPointBuild<double>(Cloud::Cube, 30000, 16, 99);
    CheckPointBuild<double>(Cloud::Blobs, 30000, 8, 98);
}

TEST(BVHBuild, HandMadeCodesGiveTheExpectedShape) {
    // Eight elements with codes 1..8 (positions along x only); leaf size 3: the root's left child
    // covers 0-6 and splits into a leaf of 3 and a node over two leaves of 2; the right child is [7, 8).
    const std::uint32_t codes[] = {1, 2, 3, 4, 5, 6, 7, 8};
    YMavoBVH::BVHArray<std::uint64_t> keys(8);
    for (std::uint32_t i = 0; i < 8; ++i) keys[i] = std::uint64_t(codes[i]) << 32 | i;
    YMavoBVH::BVHArray<Node> nodes;
    YMavoBVH::detail::InitBVHUsingSpatialHash(nodes, keys, 3);
    const auto leaf = [](std::uint32_t b, std::uint32_t e) { return Node{Node::LeafBit | b, e}; };
    const YMavoBVH::BVHArray<Node> want = {{1, 6}, {2, 3}, leaf(0, 3), {4, 5}, leaf(3, 5), leaf(5, 7), leaf(7, 8)};
    ExpectSameNodes(want, nodes);
    for (std::uint32_t i = 0; i < 8; ++i) EXPECT_EQ(i, keys[i]) << "keys become element numbers";

    YMavoBVH::BVHArray<std::uint64_t> keys1(8);
    for (std::uint32_t i = 0; i < 8; ++i) keys1[i] = std::uint64_t(codes[i]) << 32 | i;
    YMavoBVH::detail::InitBVHUsingSpatialHash(nodes, keys1, 1);
    EXPECT_EQ(15u, nodes.size());
}

TEST(BVHBuild, SmallAndDegenerateSets) {
    BVHT<float> bvh;
    // Zero points: empty, also after an earlier build.
    const float one[3] = {1.0f, 2.0f, 3.0f};
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, one, 3, 1, 16));
    ASSERT_EQ(1u, bvh.nodes.size());
    EXPECT_TRUE(bvh.nodes[0].isLeaf());
    EXPECT_EQ(0u, bvh.nodes[0].begin());
    EXPECT_EQ(1u, bvh.nodes[0].end());
    EXPECT_EQ((YMavoBVH::BVHArray<float>{1, 2, 3, 1, 2, 3}), bvh.bboxes);
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, one, 3, 0, 16));
    EXPECT_TRUE(bvh.nodes.empty() && bvh.bboxes.empty() && bvh.indices.empty());

    // All points at one position: one leaf however small the leaf size.
    std::vector<float> same(3 * 100);
    for (std::size_t i = 0; i < 100; ++i) std::copy(one, one + 3, &same[3 * i]);
    for (std::size_t leaf : {0, 1, 16}) {
        ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, same.data(), 3, 100, leaf));
        ASSERT_EQ(1u, bvh.nodes.size());
        EXPECT_EQ(100u, bvh.nodes[0].end());
    }

    // 40 points in one cell beside 3 far away: the cell's leaf holds 40 > leaf size.
    std::vector<float> crowd;
    for (int i = 0; i < 40; ++i) crowd.insert(crowd.end(), {0.0f, 1e-6f * float(i), 0.0f});
    for (int i = 0; i < 3; ++i) crowd.insert(crowd.end(), {100.0f, float(i) * 30.0f, 50.0f});
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, crowd.data(), 3, 43, 4));
    std::uint32_t largest = 0;
    for (const Node& n : bvh.nodes) {
        if (n.isLeaf()) largest = std::max(largest, n.end() - n.begin());
    }
    EXPECT_EQ(40u, largest);

    YMavoBVH::Clear(bvh);
    EXPECT_TRUE(bvh.empty());
    EXPECT_EQ(0u, bvh.nodes.capacity());
    EXPECT_EQ(0u, bvh.indices.capacity());
}

TEST(BVHBuild, ResultDoesNotDependOnTheThreadCount) {
    const std::vector<float> pts = geomtest::RandomCloud<float>(Cloud::Blobs, 200000, 5);
    const int threads = omp_get_max_threads();
    BVHT<float> one, many;
    omp_set_num_threads(1);
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(one, pts.data(), 3, 200000, 16));
    omp_set_num_threads(std::max(threads, 4));
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(many, pts.data(), 3, 200000, 16));
    omp_set_num_threads(threads);
    EXPECT_EQ(one.indices, many.indices);
    EXPECT_EQ(one.bboxes, many.bboxes);
    ExpectSameNodes(one.nodes, many.nodes);
}

// n points of which the share `crowd` sits on one position: an equal-code run far larger than any
// piece a thread is handed, beside a cloud.
std::vector<float> CrowdedCloud(std::size_t n, double crowd, unsigned seed) {
    std::vector<float> pts = geomtest::RandomCloud<float>(Cloud::Cube, n, seed);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (std::size_t i = 0; i < n; ++i) {
        if (u(rng) < crowd) std::fill(&pts[3 * i], &pts[3 * i + 3], 1.5f);
    }
    return pts;
}

// Large sets are built in pieces on all threads (key sort blocks, subtrees of the tree and of the box
// fit, then the nodes above them); the hierarchy is the definition's whatever the thread count.
TEST(BVHBuild, LargeTreesEqualTheDefinitionOnAnyThreadCount) {
    struct Case {
        const char* name;
        std::vector<float> xyz;
        std::size_t leaf;
    };
    const Case cases[] = {
        {"cube", geomtest::RandomCloud<float>(Cloud::Cube, 150001, 21), 8},
        {"blobs", geomtest::RandomCloud<float>(Cloud::Blobs, 120000, 22), 1},
        {"plane", geomtest::RandomCloud<float>(Cloud::Plane, 70000, 23), 16},
        {"line", geomtest::RandomCloud<float>(Cloud::Line, 40000, 24), 0},
        {"lattice", geomtest::RandomCloud<float>(Cloud::Lattice, 60000, 25), 4},
        {"crowded", CrowdedCloud(90000, 0.6, 26), 8},
        {"just parallel",
         geomtest::RandomCloud<float>(Cloud::Cube, YMavoBVH::detail::ParallelMinElements, 27), 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.xyz.size() / 3;
        const RefHierarchy ref = RefBuild(RefCodes(c.xyz, 3, n), c.leaf);
        BVHT<float> first;
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            BVHT<float> bvh;
            {
                ThreadCount count(threads);
                ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, c.xyz.data(), 3, n, c.leaf));
            }
            ASSERT_EQ(ref.order, bvh.indices);
            ExpectSameNodes(ref.nodes, bvh.nodes);
            if (threads == kThreadCounts[0]) {
                ExpectTightBoxes(bvh, [&](std::uint64_t e, float* b) {
                    for (int a = 0; a < 3; ++a) b[a] = b[a + 3] = c.xyz[3 * e + a];
                });
                first = bvh;
            } else {
                EXPECT_EQ(first.bboxes, bvh.bboxes);
            }
        }
    }
}

TEST(BVHBuild, LargeBoxTreesAndRefitsAreTheSameOnAnyThreadCount) {
    // Segments of strands on a wavy sheet, as the strand segment trees hold them, in double and float.
    const std::size_t strands = 9000, perStrand = 11;
    std::mt19937 rng(41);
    std::uniform_real_distribution<double> u(0.0, 1.0);
    std::vector<double> boxes;
    for (std::size_t s = 0; s < strands; ++s) {
        double p[3] = {u(rng) * 20.0 - 10.0, 0.0, u(rng) * 20.0 - 10.0};
        p[1] = 0.3 * std::sin(p[0]) * std::cos(p[2]);
        const double d[3] = {(u(rng) - 0.5) * 0.1, 0.1, (u(rng) - 0.5) * 0.1};
        for (std::size_t k = 0; k < perStrand; ++k) {
            double q[3];
            for (int a = 0; a < 3; ++a) q[a] = p[a] + d[a] * (1.0 + 0.1 * double(k));
            for (int a = 0; a < 3; ++a) boxes.push_back(std::min(p[a], q[a]));
            for (int a = 0; a < 3; ++a) boxes.push_back(std::max(p[a], q[a]));
            std::copy(q, q + 3, p);
        }
    }
    const std::size_t n = strands * perStrand;
    const std::vector<float> boxesF(boxes.begin(), boxes.end());
    std::vector<double> moved(boxes);
    for (double& v : moved) v = v * 1.5 + 0.25;

    BVHT<double> first;
    BVHT<float> firstF;
    for (const int threads : kThreadCounts) {
        SCOPED_TRACE(testing::Message() << threads << " threads");
        ThreadCount count(threads);
        BVHT<double> bvh;
        BVHT<float> bvhF;
        ASSERT_TRUE(YMavoBVH::BuildFromBBoxes(bvh, boxes.data(), n, 8));
        ASSERT_TRUE(YMavoBVH::BuildFromBBoxes(bvhF, boxesF.data(), n, 4));
        if (threads == kThreadCounts[0]) {
            ExpectWellFormed(bvh, n);
            ExpectTightBoxes(
                bvh, [&](std::uint64_t e, double* b) { std::copy(&boxes[6 * e], &boxes[6 * e + 6], b); });
            ExpectTightBoxes(
                bvhF, [&](std::uint64_t e, float* b) { std::copy(&boxesF[6 * e], &boxesF[6 * e + 6], b); });
            first = bvh;
            firstF = bvhF;
        } else {
            EXPECT_EQ(first.indices, bvh.indices);
            ExpectSameNodes(first.nodes, bvh.nodes);
            EXPECT_EQ(first.bboxes, bvh.bboxes);
            EXPECT_EQ(firstF.indices, bvhF.indices);
            ExpectSameNodes(firstF.nodes, bvhF.nodes);
            EXPECT_EQ(firstF.bboxes, bvhF.bboxes);
        }
        ASSERT_TRUE(YMavoBVH::UpdateBBoxes(bvh, moved.data()));
        ExpectTightBoxes(bvh,
                         [&](std::uint64_t e, double* b) { std::copy(&moved[6 * e], &moved[6 * e + 6], b); });
    }
}

// ---- boxes, meshes and refits ----

template <class T>
std::vector<T> RandomBoxes(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> where(-20.0, 20.0), size(0.0, 2.0);
    std::vector<T> boxes(6 * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            boxes[6 * i + a] = T(where(rng));
            boxes[6 * i + 3 + a] = T(boxes[6 * i + a] + size(rng));
        }
    }
    return boxes;
}

template <class T>
void CheckBoxBuild(std::size_t n, std::size_t leaf) {
    SCOPED_TRACE(testing::Message() << "boxes " << n << " leaf " << leaf << " bytes " << sizeof(T));
    const std::vector<T> boxes = RandomBoxes<T>(n, unsigned(n + leaf));
    BVHT<T> bvh;
    ASSERT_TRUE(YMavoBVH::BuildFromBBoxes(bvh, boxes.data(), n, leaf));
    ExpectWellFormed(bvh, n);
    // Keys come from the centres against the bounds of all boxes.
    std::vector<T> centres(4 * n);
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) centres[4 * i + a] = (boxes[6 * i + a] + boxes[6 * i + 3 + a]) * T(0.5);
    }
    // The grid spans the box corners: code the centres together with all corners, keep the centres.
    std::vector<T> all(4 * (n + 2 * n));
    std::copy(centres.begin(), centres.end(), all.begin());
    for (std::size_t i = 0; i < n; ++i) {
        for (int a = 0; a < 3; ++a) {
            all[4 * (n + 2 * i) + a] = boxes[6 * i + a];
            all[4 * (n + 2 * i + 1) + a] = boxes[6 * i + 3 + a];
        }
    }
    std::vector<std::uint32_t> codes = RefCodes(all, 4, 3 * n);
    codes.resize(n);
    const RefHierarchy ref = RefBuild(codes, leaf);
    ASSERT_EQ(ref.order, bvh.indices);
    ExpectSameNodes(ref.nodes, bvh.nodes);
    ExpectTightBoxes(bvh, [&](std::uint64_t e, T* b) { std::copy(&boxes[6 * e], &boxes[6 * e + 6], b); });
}

TEST(BVHBuild, BoxTreesKeyTheCentresAgainstTheBoundsOfAllBoxes) {
    CheckBoxBuild<float>(1, 1);
    CheckBoxBuild<float>(500, 1);
    CheckBoxBuild<float>(20000, 4);
    CheckBoxBuild<float>(20000, 8);
    CheckBoxBuild<double>(20000, 8);
}

TEST(BVHBuild, MeshTreesUseTheTriangleBoxes) {
    // A 60 x 40 grid of quads, two triangles each, on a wavy sheet.
    const std::uint32_t nx = 61, ny = 41;
    std::vector<float> v;
    for (std::uint32_t j = 0; j < ny; ++j) {
        for (std::uint32_t i = 0; i < nx; ++i)
            v.insert(v.end(), {float(i), float(j), std::sin(0.3f * float(i + j))});
    }
    std::vector<std::uint32_t> tri;
    for (std::uint32_t j = 0; j + 1 < ny; ++j) {
        for (std::uint32_t i = 0; i + 1 < nx; ++i) {
            const std::uint32_t a = j * nx + i;
            tri.insert(tri.end(), {a, a + 1, a + nx + 1, a, a + nx + 1, a + nx});
        }
    }
    const std::size_t m = tri.size() / 3;
    std::vector<float> boxes(6 * m);
    for (std::size_t t = 0; t < m; ++t) {
        for (int a = 0; a < 3; ++a) {
            const float p0 = v[3 * tri[3 * t] + a], p1 = v[3 * tri[3 * t + 1] + a],
                        p2 = v[3 * tri[3 * t + 2] + a];
            boxes[6 * t + a] = std::min({p0, p1, p2});
            boxes[6 * t + 3 + a] = std::max({p0, p1, p2});
        }
    }
    BVHT<float> fromMesh, fromBoxes;
    ASSERT_TRUE(YMavoBVH::BuildFromMesh(fromMesh, v.data(), tri.data(), m, 8));
    ASSERT_TRUE(YMavoBVH::BuildFromBBoxes(fromBoxes, boxes.data(), m, 8));
    ExpectWellFormed(fromMesh, m);
    EXPECT_EQ(fromBoxes.indices, fromMesh.indices);
    EXPECT_EQ(fromBoxes.bboxes, fromMesh.bboxes);
    ExpectSameNodes(fromBoxes.nodes, fromMesh.nodes);

    // No triangles: the earlier tree goes too.
    ASSERT_TRUE(YMavoBVH::BuildFromMesh(fromMesh, v.data(), tri.data(), 0, 8));
    EXPECT_TRUE(fromMesh.empty() && fromMesh.indices.empty() && fromMesh.bboxes.empty());
}

TEST(BVHBuild, RefitsFollowMovedElementsAndKeepTheTopology) {
    std::vector<float> pts = geomtest::RandomCloud<float>(Cloud::Cube, 5000, 3);
    BVHT<float> bvh;
    ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, pts.data(), 3, 5000, 16));
    const YMavoBVH::BVHArray<Node> nodes = bvh.nodes;
    const YMavoBVH::BVHArray<std::uint64_t> indices = bvh.indices;
    std::mt19937 rng(4);
    std::normal_distribution<float> jitter(0.0f, 0.7f);
    for (float& x : pts) x += jitter(rng);
    ASSERT_TRUE(YMavoBVH::UpdateBBoxes(bvh, pts.data(), 3));
    ExpectSameNodes(nodes, bvh.nodes);
    EXPECT_EQ(indices, bvh.indices);
    ExpectTightBoxes(bvh, [&](std::uint64_t e, float* b) {
        for (int a = 0; a < 3; ++a) b[a] = b[a + 3] = pts[3 * e + a];
    });

    std::vector<float> boxes = RandomBoxes<float>(3000, 5);
    ASSERT_TRUE(YMavoBVH::BuildFromBBoxes(bvh, boxes.data(), 3000, 4));
    const YMavoBVH::BVHArray<Node> boxNodes = bvh.nodes;
    const YMavoBVH::BVHArray<std::uint64_t> boxIndices = bvh.indices;
    for (float& x : boxes) x += 3.0f;
    ASSERT_TRUE(YMavoBVH::UpdateBBoxes(bvh, boxes.data()));
    ExpectSameNodes(boxNodes, bvh.nodes);
    EXPECT_EQ(boxIndices, bvh.indices);
    ExpectTightBoxes(bvh, [&](std::uint64_t e, float* b) { std::copy(&boxes[6 * e], &boxes[6 * e + 6], b); });
}

// ---- point partitions ----

TEST(BVHPointsPartition, PointsFollowTheLeafOrder) {
    for (Cloud shape : {Cloud::Cube, Cloud::Lattice}) {
        const std::vector<float> xyz = geomtest::RandomCloud<float>(shape, 20000, 11);
        YMavoBVH::PointsPartition part;
        for (std::uint32_t i = 0; i < 20000; ++i) {
            part.points.push_back({Yvec3<float>(xyz[3 * i], xyz[3 * i + 1], xyz[3 * i + 2]), 7 * i + 1});
        }
        const std::vector<YMavoBVH::PointsPartition::Point> before = part.points;
        ASSERT_TRUE(part.build(16));

        BVHT<float> plain;
        ASSERT_TRUE(YMavoBVH::BuildFromPoints(plain, xyz.data(), 3, 20000, 16));
        EXPECT_EQ(plain.indices, part.bvh.indices) << "indices keep the old positions";
        for (std::size_t k = 0; k < 20000; ++k) {
            const auto& was = before[part.bvh.indices[k]];
            ASSERT_EQ(was.first, part.points[k].first) << k;
            ASSERT_EQ(was.second, part.points[k].second) << k;
        }
    }
    YMavoBVH::PointsPartition empty;
    EXPECT_TRUE(empty.build(16));
    EXPECT_TRUE(empty.bvh.empty());
}

// The build that copies the points into leaf order makes BuildFromPoints's hierarchy, boxes to the
// bit included, on any thread count, and writes each point once at its leaf-order position.
TEST(BVHPointsPartition, LeafOrderCopyKeepsTheHierarchy) {
    struct Case {
        const char* name;
        std::vector<float> xyz;
        std::size_t stride, sortedStride, leaf;
        std::size_t offset;  // values before the copy, so that a contiguous copy may start off 8 bytes
    };
    const std::size_t big = YMavoBVH::detail::ParallelMinElements + 777;
    const auto spaced = [](std::vector<float> xyz, std::size_t stride) {
        std::vector<float> out(xyz.size() / 3 * stride, -1.0f);
        for (std::size_t i = 0; i < xyz.size() / 3; ++i) std::copy(&xyz[3 * i], &xyz[3 * i + 3], &out[stride * i]);
        return out;
    };
    const Case cases[] = {
        {"small cube", geomtest::RandomCloud<float>(Cloud::Cube, 3000, 31), 3, 3, 16, 0},
        {"large blobs", geomtest::RandomCloud<float>(Cloud::Blobs, big, 32), 3, 3, 16, 1},
        {"large crowded, strides", spaced(CrowdedCloud(big, 0.5, 33), 5), 5, 4, 4, 0},
        {"lattice, leaves of one", geomtest::RandomCloud<float>(Cloud::Lattice, 50000, 34), 3, 3, 1, 0},
        {"large cube", geomtest::RandomCloud<float>(Cloud::Cube, 300000, 35), 3, 3, 16, 0},
        {"large cube, copy off 8 bytes", geomtest::RandomCloud<float>(Cloud::Cube, 300000, 36), 3, 3, 8, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::size_t n = c.xyz.size() / c.stride;
        BVHT<float> plain;
        ASSERT_TRUE(YMavoBVH::BuildFromPoints(plain, c.xyz.data(), c.stride, n, c.leaf));
        for (const int threads : kThreadCounts) {
            SCOPED_TRACE(testing::Message() << threads << " threads");
            // Untouched slots between the copies keep their mark.
            std::vector<float> storage(c.offset + n * c.sortedStride + 1, 99.0f);
            const float* sorted = storage.data() + c.offset;
            BVHT<float> bvh;
            {
                ThreadCount count(threads);
                ASSERT_TRUE(YMavoBVH::BuildFromPointsInLeafOrder(bvh, c.xyz.data(), c.stride, n, c.leaf,
                                                                 storage.data() + c.offset, c.sortedStride));
            }
            for (std::size_t i = 0; i < c.offset; ++i) ASSERT_EQ(99.0f, storage[i]);
            ASSERT_EQ(99.0f, storage.back());
            ASSERT_EQ(plain.indices, bvh.indices);
            ExpectSameNodes(plain.nodes, bvh.nodes);
            EXPECT_EQ(plain.bboxes, bvh.bboxes);
            for (std::size_t k = 0; k < n; ++k) {
                const float* was = &c.xyz[c.stride * std::size_t(bvh.indices[k])];
                const float* now = &sorted[c.sortedStride * k];
                ASSERT_TRUE(was[0] == now[0] && was[1] == now[1] && was[2] == now[2]) << k;
                for (std::size_t a = 3; a < c.sortedStride; ++a) ASSERT_EQ(99.0f, now[a]) << k;
            }
        }
    }

    // Nothing to copy, and refused input: the copy is not written and the hierarchy is empty.
    BVHT<float> bvh;
    float sorted[9] = {5, 5, 5, 5, 5, 5, 5, 5, 5};
    EXPECT_TRUE(YMavoBVH::BuildFromPointsInLeafOrder(bvh, sorted, 3, 0, 16, sorted, 3));
    EXPECT_TRUE(bvh.empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float bad[] = {0, 0, 0, 1, 1, 1, 2, nan, 2};
    geomtest::ErrorCapture errors;
    EXPECT_FALSE(YMavoBVH::BuildFromPointsInLeafOrder(bvh, bad, 3, 3, 16, sorted, 3));
    EXPECT_EQ("YMavoBVH::BuildFromPointsInLeafOrder() - refused: point 2 is not finite\n", errors.text());
    EXPECT_TRUE(bvh.empty());
    for (float v : sorted) EXPECT_EQ(5.0f, v);
}

// ---- refused input ----

TEST(BVHBuild, RefusesInputThatIsNotFiniteOrTooLarge) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    const float big = std::numeric_limits<float>::max();
    struct Case {
        const char* name;
        std::vector<float> points;
        const char* message;
    };
    const Case cases[] = {
        {"nan",
         {0, 0, 0, 1, nan, 1, 2, 2, 2},
         "YMavoBVH::BuildFromPoints() - refused: point 1 is not finite\n"},
        {"inf",
         {0, 0, 0, 1, 1, 1, 2, 2, -inf},
         "YMavoBVH::BuildFromPoints() - refused: point 2 is not finite\n"},
        {"overflow",
         {-big, 0, 0, big, 0, 0},
         "YMavoBVH::BuildFromPoints() - refused: the extent of the elements overflows\n"},
    };
    const std::vector<float> good = geomtest::RandomCloud<float>(Cloud::Cube, 100, 1);
    for (const Case& c : cases) {
        BVHT<float> bvh;
        ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, good.data(), 3, 100, 16));
        geomtest::ErrorCapture errors;
        EXPECT_FALSE(YMavoBVH::BuildFromPoints(bvh, c.points.data(), 3, c.points.size() / 3, 16)) << c.name;
        EXPECT_TRUE(bvh.nodes.empty() && bvh.indices.empty() && bvh.bboxes.empty()) << c.name;
        EXPECT_EQ(c.message, errors.text()) << c.name;
    }

    // Too many elements: refused before a single point is read.
    {
        BVHT<float> bvh;
        geomtest::ErrorCapture errors;
        const float dummy[3] = {0, 0, 0};
        EXPECT_FALSE(YMavoBVH::BuildFromPoints(bvh, dummy, 0, YMavoBVH::MaxElements, 16));
        EXPECT_EQ("YMavoBVH::BuildFromPoints() - refused: 2147483648 elements, the limit is 2147483647\n",
                  errors.text());
        EXPECT_TRUE(bvh.empty());
    }

    // Boxes and triangles: a bad corner anywhere, or a centre that overflows.
    {
        BVHT<double> bvh;
        geomtest::ErrorCapture errors;
        const double dnan = std::numeric_limits<double>::quiet_NaN(),
                     dbig = std::numeric_limits<double>::max();
        const double boxes[] = {0, 0, 0, 1, 1, 1, 0, 0, 0, 1, dnan, 1};
        EXPECT_FALSE(YMavoBVH::BuildFromBBoxes(bvh, boxes, 2, 4));
        const double huge[] = {dbig, 0, 0, dbig, 0, 0};
        EXPECT_FALSE(YMavoBVH::BuildFromBBoxes(bvh, huge, 1, 4));
        const double verts[] = {0, 0, 0, 1, 0, 0, 0, std::numeric_limits<double>::infinity(), 0};
        const std::uint32_t tri[] = {0, 1, 2};
        EXPECT_FALSE(YMavoBVH::BuildFromMesh(bvh, verts, tri, 1, 4));
        EXPECT_EQ(
            "YMavoBVH::BuildFromBBoxes() - refused: box 1 is not finite\n"
            "YMavoBVH::BuildFromBBoxes() - refused: box 0 is not finite\n"
            "YMavoBVH::BuildFromMesh() - refused: triangle 0 is not finite\n",
            errors.text());
        EXPECT_TRUE(bvh.empty());
    }

    // A refit to points that are not finite empties the hierarchy, so searches find nothing.
    {
        std::vector<float> pts = good;
        BVHT<float> bvh;
        ASSERT_TRUE(YMavoBVH::BuildFromPoints(bvh, pts.data(), 3, 100, 16));
        pts[3 * 42 + 1] = nan;
        geomtest::ErrorCapture errors;
        EXPECT_FALSE(YMavoBVH::UpdateBBoxes(bvh, pts.data(), 3));
        EXPECT_TRUE(bvh.empty());
        EXPECT_EQ("YMavoBVH::UpdateBBoxes() - refused: point 42 is not finite; the hierarchy is cleared\n",
                  errors.text());
    }
}

}  // namespace
