// The braid BVH: grid set-up and codes, the radix sort against std::sort, the tree against a direct
// recursive build of its definition, node boxes against brute-force unions, thread-count
// independence, refits, the sanity check's texts, and non-finite input.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "core/BVH.h"
#include "core/Mesh.h"
#include "mavotest/FdCapture.h"
#include "mavotest/OmpThreads.h"

using namespace orvo::trelix;

namespace {

using P3 = double[3];
using B6 = double[2][3];

/// The tree by its definition, recursively, in preorder.
void directBuild(std::vector<BVHNode>& out, const std::vector<std::uint32_t>& codes, std::uint32_t lo, std::uint32_t hi,
                 std::size_t leafSize) {
    // Codes are sorted, so equal ends mean the whole range shares one code and cannot be split.
    // This test also guarantees a differing bit for the search below. The range must hold at least
    // one code; a single one always ends here, even with a leaf size of 0.
    if (codes[lo] == codes[hi - 1] || hi - lo <= leafSize) {
        out.push_back({lo | kBVHLeafBit, hi});
        return;
    }
    // Finds the highest bit in which the first and last code differ. All codes in the sorted range
    // agree above it, so within the range that bit is first 0 and then 1. For codes 4, 5, 7 the
    // XOR of the ends is 3, b becomes 1, and the split falls at the third code.
    int b = 31;
    while (!(((codes[lo] ^ codes[hi - 1]) >> b) & 1u)) --b;
    std::uint32_t m = lo;
    while (!((codes[m] >> b) & 1u)) ++m;
    const std::size_t self = out.size();
    // The left child always follows its parent directly. The right child's index is known only
    // once the whole left subtree has been written, so 0 holds its place. The node is later
    // reached by index, since the recursive calls may reallocate the vector.
    out.push_back({static_cast<std::uint32_t>(self + 1), 0});
    directBuild(out, codes, lo, m, leafSize);
    out[self].rightOrEnd = static_cast<std::uint32_t>(out.size());
    directBuild(out, codes, m, hi, leafSize);
}

// A scale of 0 flattens that axis, giving points on a plane or a line. The generator is taken by
// reference, so successive calls yield different points.
std::vector<double> randomPoints(std::mt19937& rng, std::size_t n, double sx, double sy, double sz) {
    std::uniform_real_distribution<double> u(-1, 1);
    std::vector<double> p(3 * n);
    for (std::size_t i = 0; i < n; ++i) {
        p[3 * i] = sx * u(rng);
        p[3 * i + 1] = sy * u(rng);
        p[3 * i + 2] = sz * u(rng);
    }
    return p;
}

/// Codes of the points as the build computes them, in primitive order.
std::vector<std::uint32_t> codesOf(const std::vector<double>& pts) {
    const std::size_t n = pts.size() / 3;
    double mn[3], mx[3];
    for (int k = 0; k < 3; ++k) {
        // The bounds start from the first point, so at least one point is required.
        mn[k] = mx[k] = pts[k];
        for (std::size_t i = 0; i < n; ++i) {
            mn[k] = std::min(mn[k], pts[3 * i + k]);
            mx[k] = std::max(mx[k], pts[3 * i + k]);
        }
    }
    int pos[3];
    double s;
    bvhdetail::GridSetup(pos, s, mn, mx);
    std::vector<std::uint64_t> keys(n);
    bvhdetail::ComputeSpatialHashes(keys.data(), mn, reinterpret_cast<const P3*>(pts.data()), n, s, pos);
    std::vector<std::uint32_t> codes(n);
    // A key holds the code in its upper 32 bits and the primitive's index in the lower 32. Keys
    // are still in primitive order here, so the index can be dropped.
    for (std::size_t i = 0; i < n; ++i) codes[i] = static_cast<std::uint32_t>(keys[i] >> 32);
    return codes;
}

TEST(BraidBVHCodes, GridSetupAndCells) {
    int pos[3];
    double s;
    const double mn[3] = {0, 0, 0};
    const double e211[3] = {2, 1, 1}, e111[3] = {1, 1, 1}, e121[3] = {1, 2, 1}, e113[3] = {1, 1, 3};
    bvhdetail::GridSetup(pos, s, mn, e211);
    // The longest axis takes bit position 2, the top bit of each triple. The axis cyclically
    // before it takes 1 and the remaining one 0: x is followed by z then y, y by x then z, z by y
    // then x. Equal extents count x as the longest.
    EXPECT_EQ(pos[0], 2);
    EXPECT_EQ(pos[2], 1);
    EXPECT_EQ(pos[1], 0);
    bvhdetail::GridSetup(pos, s, mn, e111);
    EXPECT_EQ(pos[0], 2);
    EXPECT_EQ(pos[2], 1);
    EXPECT_EQ(pos[1], 0);
    bvhdetail::GridSetup(pos, s, mn, e121);
    EXPECT_EQ(pos[1], 2);
    EXPECT_EQ(pos[0], 1);
    bvhdetail::GridSetup(pos, s, mn, e113);
    EXPECT_EQ(pos[2], 2);
    EXPECT_EQ(pos[1], 1);
    // The bound is 2^53 - 1. Together the two checks pin s as the largest double that keeps the
    // scaled extent of 3 within it: the very next double already exceeds it.
    EXPECT_LE(static_cast<std::uint64_t>(s * 3.0), 9007199254740991ull);
    EXPECT_GT(std::nextafter(s, 1e300) * 3.0, 9007199254740991.0);
    // The maximum corner lands in cell 1023, not 1024.
    const double corner[2][3] = {{0, 0, 0}, {1, 1, 3}};
    std::uint64_t keys[2];
    bvhdetail::ComputeSpatialHashes(keys, mn, corner, 2, s, pos);
    // Spreading moves bit i to bit 3i, so 3 (binary 11) becomes 9 and 5 (binary 101) becomes 65.
    // Cell 1023 therefore sets ten bits, which are then shifted to the z axis's place in each
    // triple.
    const std::uint64_t zBits = std::uint64_t(bvhdetail::MortonSpread(1023)) << pos[2];
    EXPECT_EQ((keys[1] >> 32) & zBits, zBits);
    EXPECT_EQ(keys[1] & 0xFFFFFFFFu, 1u);
    EXPECT_EQ(bvhdetail::MortonSpread(3), 9u);
    EXPECT_EQ(bvhdetail::MortonSpread(5), 65u);
    // Zero extent: every code 0.
    bvhdetail::GridSetup(pos, s, mn, mn);
    EXPECT_EQ(s, std::numeric_limits<double>::max());
    // Non-finite bounds or positions never index past the table; NaN goes to cell 0.
    const double inf[3] = {std::numeric_limits<double>::infinity(), 1, 1};
    bvhdetail::GridSetup(pos, s, mn, inf);
    // An infinite extent gives a scale of 0.
    EXPECT_EQ(s, 0.0);
    const double bad[3][3] = {{std::nan(""), 0.5, 0.5}, {1e300, -1e300, 0.5}, {0.5, 0.5, 0.5}};
    std::uint64_t k3[3];
    bvhdetail::GridSetup(pos, s, mn, e111);
    bvhdetail::ComputeSpatialHashes(k3, mn, bad, 3, s, pos);
    // The shift binds tighter than the mask, so this picks out just the x bits of the first
    // point's code, the axis holding NaN.
    EXPECT_EQ((k3[0] >> 32) & bvhdetail::MortonSpread(1023) << pos[0], 0u);
    // Three axes of ten bits fill 30 bits, so even coordinates far outside the bounds must leave
    // the code below 2^30.
    EXPECT_LT(k3[1] >> 32, 1u << 30);
}

TEST(BraidBVHSort, EqualsStdSort) {
    std::mt19937_64 rng(4);
    for (std::size_t n : {0, 1, 5, 63, 64, 65, 1000, 4096, 4097, 100000}) {
        std::vector<std::uint64_t> keys(n);
        // The code part takes only n / 3 + 2 values, so duplicates are certain from n = 5 on: 1000
        // keys share 335 codes. The index in the low bits keeps every key distinct, so there is
        // exactly one sorted order to compare with.
        for (std::size_t i = 0; i < n; ++i) keys[i] = (rng() & ((1ull << 30) - 1)) % (n / 3 + 2) << 32 | i;
        std::vector<std::uint64_t> expect = keys;
        std::sort(expect.begin(), expect.end());
        bvhdetail::SortHashes(keys);
        ASSERT_EQ(keys, expect) << n;
    }
}

// Takes three lower and three upper bounds per primitive, in the original primitive order;
// bvh.primitives maps leaf slots back to it. A failed ASSERT returns from this helper only, and
// the calling test carries on.
void checkBoxes(const BVH& bvh, const std::vector<double>& lo, const std::vector<double>& hi) {
    ASSERT_EQ(bvh.bboxes.size(), 6 * bvh.nodes.size());
    // Brute force: each node's box is the union of the boxes of the primitives under it.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> range(bvh.nodes.size());
    // Children have higher indices than their parent, so walking backwards has both child ranges
    // ready. An inner node runs from its left child's begin to its right child's end, because the
    // two ranges adjoin.
    for (std::size_t k = bvh.nodes.size(); k-- > 0;) {
        const BVHNode& nd = bvh.nodes[k];
        if (nd.leftOrBegin & kBVHLeafBit)
            range[k] = {nd.leftOrBegin & ~kBVHLeafBit, nd.rightOrEnd};
        else
            range[k] = {range[nd.leftOrBegin].first, range[nd.rightOrEnd].second};
    }
    for (std::size_t k = 0; k < bvh.nodes.size(); ++k) {
        // Starts as an inverted box that the first primitive replaces. The layout is three minima,
        // then three maxima. Taking minima and maxima never rounds, so exact equality is the right
        // comparison.
        double b[6] = {1e308, 1e308, 1e308, -1e308, -1e308, -1e308};
        for (std::uint32_t s = range[k].first; s < range[k].second; ++s)
            for (int a = 0; a < 3; ++a) {
                b[a] = std::min(b[a], lo[3 * bvh.primitives[s] + a]);
                b[3 + a] = std::max(b[3 + a], hi[3 * bvh.primitives[s] + a]);
            }
        for (int a = 0; a < 6; ++a) ASSERT_EQ(bvh.bboxes[6 * k + a], b[a]) << k;
    }
}

TEST(BraidBVHBuild, TreeEqualsItsDefinitionAndBoxesTheUnions) {
    std::mt19937 rng(6);
    // The sizes include a single point and one more than a leaf holds. The shape with two zero
    // scales puts all points on a line, and its leaf size of 0 lets a range become a leaf only
    // when its codes are equal.
    struct Shape {
        std::size_t n, leaf;
        double sx, sy, sz;
    } shapes[] = {{1, 16, 1, 1, 1},   {17, 16, 1, 1, 1},       {1000, 16, 3, 1, 0.2}, {5000, 1, 1, 4, 1},
                  {20000, 16, 1, 1, 9}, {3000, 0, 0.0, 1, 0.0}, {4096, 8, 1, 1, 1}};
    for (const Shape& sh : shapes) {
        auto pts = randomPoints(rng, sh.n, sh.sx, sh.sy, sh.sz);
        // Clusters of identical points share a code.
        for (std::size_t i = 0; i + 1 < sh.n; i += 7) std::copy(&pts[3 * i], &pts[3 * i + 3], &pts[3 * i + 3]);
        BVH bvh;
        BVHBuildFromPoints(bvh, reinterpret_cast<const P3*>(pts.data()), sh.n, sh.leaf);
        // Must come after the duplication above, so that the codes belong to the same points the
        // build received.
        auto codes = codesOf(pts);
        std::vector<std::uint32_t> order(sh.n);
        for (std::size_t i = 0; i < sh.n; ++i) order[i] = static_cast<std::uint32_t>(i);
        // Stability leaves equal codes in index order, which is what sorting the full keys gives,
        // as their low bits hold the index.
        std::stable_sort(order.begin(), order.end(), [&](auto a, auto b) { return codes[a] < codes[b]; });
        std::vector<std::uint32_t> sorted(sh.n);
        for (std::size_t i = 0; i < sh.n; ++i) {
            sorted[i] = codes[order[i]];
            ASSERT_EQ(bvh.primitives[i], order[i]);
        }
        std::vector<BVHNode> expect;
        directBuild(expect, sorted, 0, static_cast<std::uint32_t>(sh.n), sh.leaf);
        ASSERT_EQ(bvh.nodes.size(), expect.size()) << sh.n;
        for (std::size_t k = 0; k < expect.size(); ++k) {
            ASSERT_EQ(bvh.nodes[k].leftOrBegin, expect[k].leftOrBegin) << k;
            ASSERT_EQ(bvh.nodes[k].rightOrEnd, expect[k].rightOrEnd) << k;
        }
        checkBoxes(bvh, pts, pts);
        // The sanity check prints a status report to standard output; capturing it keeps it out of
        // the test log.
        mavotest::FdCapture out(1);
        EXPECT_TRUE(BVHCheckSanity(bvh));
        out.finish();
    }
}

TEST(BraidBVHBuild, EdgeCases) {
    BVH bvh;
    const double one[1][3] = {{1, 2, 3}};
    BVHBuildFromPoints(bvh, one, 1, 16);
    ASSERT_EQ(bvh.nodes.size(), 1u);
    // The leaf begins at primitive 0, so its first field is the leaf bit alone.
    EXPECT_EQ(bvh.nodes[0].leftOrBegin, kBVHLeafBit);
    EXPECT_EQ(bvh.nodes[0].rightOrEnd, 1u);
    EXPECT_EQ(bvh.bboxes, (std::vector<double>{1, 2, 3, 1, 2, 3}));
    std::vector<double> same(3 * 100, 0.25);
    // All points share one code, so they stay in a single leaf of 100 despite the leaf size of 1.
    BVHBuildFromPoints(bvh, reinterpret_cast<const P3*>(same.data()), 100, 1);
    EXPECT_EQ(bvh.nodes.size(), 1u);
    // The hierarchy is still filled from the build before, so this shows that a count of 0 clears
    // it.
    BVHBuildFromPoints(bvh, one, 0, 16);
    EXPECT_TRUE(bvh.nodes.empty() && bvh.bboxes.empty() && bvh.primitives.empty());
    // Boxes without fitting, then refitted.
    std::mt19937 rng(2);
    auto c = randomPoints(rng, 500, 1, 1, 1);
    std::vector<double> boxes(6 * 500), lo(3 * 500), hi(3 * 500);
    for (int i = 0; i < 500; ++i)
        for (int a = 0; a < 3; ++a) {
            // The margins are 0.01, 0.02 and 0.03 below but 0.02 above, so mixing up axes or
            // swapping minimum and maximum changes the result.
            lo[3 * i + a] = boxes[6 * i + a] = c[3 * i + a] - 0.01 * (a + 1);
            hi[3 * i + a] = boxes[6 * i + 3 + a] = c[3 * i + a] + 0.02;
        }
    BVHBuildFromBBoxes(bvh, reinterpret_cast<const B6*>(boxes.data()), 500, 8, false);
    EXPECT_TRUE(bvh.bboxes.empty());
    EXPECT_FALSE(bvh.nodes.empty());
    BVHUpdateBBoxes(bvh, reinterpret_cast<const B6*>(boxes.data()));
    checkBoxes(bvh, lo, hi);
    // A mesh without triangles empties the hierarchy.
    Mesh empty;
    BVHBuildFromMesh(bvh, empty, 16);
    EXPECT_TRUE(bvh.nodes.empty() && bvh.primitives.empty());
    // Non-finite points build a valid tree.
    std::vector<double> odd = c;
    // Sets x of point 0 to NaN and y of point 1 to infinity. Only the tree's structure is checked
    // afterwards, not its boxes.
    odd[0] = std::nan("");
    odd[4] = std::numeric_limits<double>::infinity();
    BVHBuildFromPoints(bvh, reinterpret_cast<const P3*>(odd.data()), 500, 16);
    mavotest::FdCapture out(1);
    EXPECT_TRUE(BVHCheckSanity(bvh));
    out.finish();
}

TEST(BraidBVHBuild, MeshAndThreadCounts) {
    // A sphere of triangles.
    Mesh m;
    const int R = 60, S = 120;
    for (int r = 0; r <= R; ++r)
        for (int s = 0; s < S; ++s) {
            const double th = M_PI * r / R, ph = 2 * M_PI * s / S;
            m.vertices.insert(m.vertices.end(), {std::sin(th) * std::cos(ph), std::sin(th) * std::sin(ph), std::cos(th)});
        }
    for (int r = 0; r < R; ++r)
        for (int s = 0; s < S; ++s) {
            // Column s + 1 wraps to 0 at the seam, since each ring stores S vertices without
            // repeating the first. At the first pole a whole ring coincides in one point, so the
            // mesh also contains triangles of zero area.
            const std::uint32_t a = r * S + s, b = r * S + (s + 1) % S, c = a + S, d = b + S;
            m.triangles.insert(m.triangles.end(), {a, b, d, a, d, c});
        }
    BVH one, many;
    {
        mavotest::OmpThreads t(1);
        BVHBuildFromMesh(one, m, 16);
    }
    {
        mavotest::OmpThreads t(16);
        BVHBuildFromMesh(many, m, 16);
    }
    ASSERT_EQ(one.primitives, many.primitives);
    ASSERT_EQ(one.bboxes, many.bboxes);
    ASSERT_EQ(one.nodes.size(), many.nodes.size());
    for (std::size_t k = 0; k < one.nodes.size(); ++k) {
        EXPECT_EQ(one.nodes[k].leftOrBegin, many.nodes[k].leftOrBegin);
        EXPECT_EQ(one.nodes[k].rightOrEnd, many.nodes[k].rightOrEnd);
    }
    std::vector<double> lo(3 * m.numTriangles()), hi(3 * m.numTriangles());
    for (std::size_t t = 0; t < m.numTriangles(); ++t)
        for (int a = 0; a < 3; ++a) {
            double l = 1e300, h = -1e300;
            for (int c = 0; c < 3; ++c) {
                l = std::min(l, m.vertices[3 * m.triangles[3 * t + c] + a]);
                h = std::max(h, m.vertices[3 * m.triangles[3 * t + c] + a]);
            }
            lo[3 * t + a] = l;
            hi[3 * t + a] = h;
        }
    // Checking one hierarchy is enough, as both were just found equal.
    checkBoxes(one, lo, hi);
}

// Fitted builds over boxes on either side of the size where the loops go parallel, with the radix sort and
// without: the tree, its order and its boxes are the same bits on one thread and on sixteen.
TEST(BraidBVHBuild, BoxesGiveTheSameTreeOnOneAndSixteenThreads) {
    std::mt19937 rng(11);
    // The limit is read from the library, so the sizes just below it, at it and above it follow if
    // it changes.
    const std::size_t threshold = bvhdetail::kParallelPrimitives;
    for (const std::size_t n : {std::size_t(3000), std::size_t(15000), threshold - 1, threshold, 3 * threshold}) {
        SCOPED_TRACE(n);
        const std::vector<double> c = randomPoints(rng, n, 1, 2, 0.5);
        std::uniform_real_distribution<double> side(0.001, 0.05);
        std::vector<double> boxes(6 * n);
        for (std::size_t i = 0; i < n; ++i)
            for (int a = 0; a < 3; ++a) {
                // Each side gets its own positive width, so a box is never inverted and its centre
                // generally differs from c.
                boxes[6 * i + a] = c[3 * i + a] - side(rng);
                boxes[6 * i + 3 + a] = c[3 * i + a] + side(rng);
            }
        BVH one, many;
        {
            mavotest::OmpThreads t(1);
            BVHBuildFromBBoxes(one, reinterpret_cast<const B6*>(boxes.data()), n, 4, true);
        }
        {
            mavotest::OmpThreads t(16);
            BVHBuildFromBBoxes(many, reinterpret_cast<const B6*>(boxes.data()), n, 4, true);
        }
        // Two empty hierarchies would compare equal, so this rules out passing without a tree.
        ASSERT_FALSE(one.nodes.empty());
        ASSERT_EQ(one.primitives, many.primitives);
        ASSERT_EQ(one.bboxes, many.bboxes);
        ASSERT_EQ(one.nodes.size(), many.nodes.size());
        for (std::size_t k = 0; k < one.nodes.size(); ++k) {
            ASSERT_EQ(one.nodes[k].leftOrBegin, many.nodes[k].leftOrBegin) << k;
            ASSERT_EQ(one.nodes[k].rightOrEnd, many.nodes[k].rightOrEnd) << k;
        }
    }
}

TEST(BraidBVHSanity, Texts) {
    BVH bvh;
    {
        mavotest::FdCapture out(1);
        EXPECT_TRUE(BVHCheckSanity(bvh));
        EXPECT_EQ(out.finish(),
                  " BVH status: 0 nodes (0 leaves)  0 primitives\n Leaves: [1]:0  [2]:0  [3]:0  [4]:0  [5]:0  [6]:0  "
                  "[7]:0  [8]:0  \n");
    }
    // Leaves of 1, 2, 9 and 20 primitives: ranges of width 4.
    bvh.primitives.resize(32);
    for (int i = 0; i < 32; ++i) bvh.primitives[i] = i;
    // Node 0 has children 1 and 4, node 1 has leaves 2 and 3, and node 4 has leaves 5 and 6. The
    // leaves cover primitives 0 to 31 in order without gaps: [0, 1), [1, 3), [3, 12) and [12, 32).
    bvh.nodes = {{1, 4}, {2, 3}, {kBVHLeafBit | 0, 1}, {kBVHLeafBit | 1, 3}, {5, 6}, {kBVHLeafBit | 3, 12},
                 {kBVHLeafBit | 12, 32}};
    bvh.nodes[0] = {1, 4};
    {
        mavotest::FdCapture out(1);
        EXPECT_TRUE(BVHCheckSanity(bvh));
        EXPECT_EQ(out.finish(),
                  " BVH status: 7 nodes (4 leaves)  32 primitives\n Leaves: [1-4]:2  [5-8]:0  [9-12]:1  [13-16]:0  "
                  "[17-20]:1  [21-24]:0  [25-28]:0  [29-32]:0  \n");
    }
    // Captures standard error, where the failure texts go. The hierarchy is held by reference, so
    // each call sees the latest edit.
    auto failing = [&](const char* text) {
        mavotest::FdCapture err(2);
        EXPECT_FALSE(BVHCheckSanity(bvh));
        EXPECT_EQ(err.finish(), text);
    };
    // Child 3 lies before its parent 4, which breaks the preorder. Each edit is undone before the
    // next, so every text has a single cause.
    bvh.nodes[4] = {3, 6};
    failing("[Trelix] BVH error: node 4 has invalid child id\n");
    bvh.nodes[4] = {5, 6};
    // Begin equals end, so the leaf holds nothing.
    bvh.nodes[5] = {kBVHLeafBit | 12, 12};
    failing("[Trelix] BVH error: empty leaf (5)\n");
    bvh.nodes[5] = {kBVHLeafBit | 3, 12};
    // The new node 7 is well formed, but no parent refers to it.
    bvh.nodes.push_back({kBVHLeafBit | 0, 1});
    failing("[Trelix] BVH error: some nodes cannot be reached\n");
    bvh.nodes.pop_back();
    // There are now 33 primitives while the last leaf still ends at 32.
    bvh.primitives.push_back(32);
    failing("[Trelix] BVH error: some primitives cannot be reached\n");
}

}  // namespace
