// The segment search tree: nearest segments against brute force and a nanoflann search over
// segment midpoints, strands along a strand against all segment pairs, the overlap measure and
// the similarity graph.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>

#include "MemoryTracking.h"
#include "TreeTestSupport.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"
#include "detail/YMavoStrandSegmentBVHDetail.h"

namespace {

using treetest::V3;
using Info = YMavoStrandSegmentBVH::SegmentInfo;

// Squared distance from x to the segment a -> b, clamped, in double.
double segmentDistSq(const V3& x, const V3& a, const V3& b) {
    const Yvec3<double> d = Yvec3<double>(b) - Yvec3<double>(a), w = Yvec3<double>(x) - Yvec3<double>(a);
    const double dd = d.length2();
    const double t = dd > 0.0 ? std::min(1.0, std::max(0.0, y_dot(d, w) / dd)) : 0.0;
    return (w - t * d).length2();
}

class SegmentTree : public ::testing::Test {
protected:
    void SetUp() override {
        fur = treetest::randomFur(8000, 5, 17, 60.0f, 0.7f, 0.3);
        tree.build(fur->strands(), false, -1.0f);
    }
    std::unique_ptr<YMavoFur> fur;
    YMavoStrandSegmentBVH tree;
};

TEST_F(SegmentTree, ListsEverySegmentOnceInLeafOrder) {
    ASSERT_EQ(fur->numStrands(), tree.strands().size());
    EXPECT_EQ(5u, tree.numVerticesPerStrand());
    ASSERT_EQ(fur->numStrands() * 4, tree.segments().size());
    std::vector<int> seen(tree.segments().size(), 0);
    for (const Info& s : tree.segments()) ++seen[s.strand * 4 + s.segment];
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [](int n) { return n == 1; }));
}

TEST_F(SegmentTree, NearestSegmentMatchesBruteForceAndNanoflann) {
    // nanoflann over the segment midpoints: a segment within distance d of x has its midpoint
    // within d + half the longest segment.
    std::vector<V3> midpoints;
    std::vector<Info> ofMidpoint;
    float longest = 0.0f;
    for (std::uint32_t p = 0; p < tree.strands().size(); ++p) {
        for (std::uint32_t s = 0; s < 4; ++s) {
            const V3 a = tree.vertex(p, s), b = tree.vertex(p, s + 1);
            midpoints.push_back((a + b) * 0.5f);
            ofMidpoint.push_back(Info{p, s});
            longest = std::max(longest, (b - a).length());
        }
    }
    const treetest::Cloud cloud{midpoints};
    treetest::KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();

    for (const V3& q : treetest::randomPoints(300, 23, 60.0f, 8.0f)) {
        Info info{0, 0};
        float d = -1.0f;
        ASSERT_TRUE(tree.nearestSegment(info, d, q));
        EXPECT_EQ(YMavoStrandSegmentBVHDetail::PointSegmentDistSq(q, tree.vertex(info.strand, info.segment),
                                                                  tree.vertex(info.strand, info.segment + 1)),
                  d);
        double brute = std::numeric_limits<double>::max();
        for (std::uint32_t p = 0; p < tree.strands().size(); ++p)
            for (std::uint32_t s = 0; s < 4; ++s)
                brute = std::min(brute, segmentDistSq(q, tree.vertex(p, s), tree.vertex(p, s + 1)));
        EXPECT_NEAR(brute, d, 1e-5 * (1.0 + brute));

        double viaKd = std::numeric_limits<double>::max();
        for (const auto& r : treetest::radiusSearch(kd, q, std::sqrt(d) + 0.5f * longest + 1e-3f)) {
            const Info& c = ofMidpoint[r.first];
            viaKd = std::min(viaKd, segmentDistSq(q, tree.vertex(c.strand, c.segment),
                                                  tree.vertex(c.strand, c.segment + 1)));
        }
        EXPECT_NEAR(viaKd, d, 1e-5 * (1.0 + viaKd));
    }
}

TEST_F(SegmentTree, StrandsAlongAStrandMatchEverySegmentPair) {
    const float radius = 1.5f;
    const double r2 = double(radius) * double(radius);
    for (std::size_t k = 0; k < fur->numStrands(); k += 211) {
        const YMavoStrand& strand = *fur->strand(k);
        for (bool higher : {false, true}) {
            std::vector<std::pair<double, unsigned long>> found;
            tree.nearestStrands(found, strand, radius, higher);
            std::map<unsigned long, double> brute;
            for (std::uint32_t p = 0; p < tree.strands().size(); ++p) {
                if (higher && !(strand.index() < tree.strands()[p]->index())) continue;
                double sum = 0.0;
                for (std::uint32_t i = 1; i < 5; ++i)
                    for (std::uint32_t s = 0; s < 4; ++s)
                        sum +=
                            YMavoStrandSegmentBVH::PairOverlap(strand.vertices()[i - 1], strand.vertices()[i],
                                                               tree.vertex(p, s), tree.vertex(p, s + 1), r2);
                if (sum > 0.0) brute[p] = sum;
            }
            ASSERT_EQ(brute.size(), found.size()) << "strand " << k;
            std::size_t i = 0;
            for (const auto& [position, weight] : brute) {
                EXPECT_EQ(position, found[i].second);
                EXPECT_NEAR(weight, found[i].first, 1e-12 * (1.0 + weight));
                ++i;
            }
            // The strand itself runs along its whole length unless only higher indices count.
            const bool self =
                std::any_of(found.begin(), found.end(), [&](const auto& f) { return f.second == k; });
            EXPECT_EQ(!higher, self);
        }
    }
}

TEST(SegmentOverlap, ParallelSegmentsShareTheirOverlap) {
    const double r2 = 1.0;
    const V3 s0(0, 0, 0), s1(1, 0, 0);
    struct Case {
        V3 t0, t1;
        double expected;
    };
    const Case cases[] = {
        {V3(0, 0.5f, 0), V3(1, 0.5f, 0), 1.0},           // side by side
        {V3(0.25f, 0.5f, 0), V3(1.25f, 0.5f, 0), 0.75},  // shifted along
        {V3(1, 0.5f, 0), V3(0, 0.5f, 0), 1.0},           // opposite direction
        {V3(0, 1, 0), V3(1, 1, 0), 0.0},                 // exactly at the radius
        {V3(2, 0, 0), V3(3, 0, 0), 0.0},                 // on one line, apart
        {V3(0.5f, 0.5f, 0), V3(0.5f, 0.5f, 0), 0.0},     // zero length
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(c.expected, YMavoStrandSegmentBVH::PairOverlap(s0, s1, c.t0, c.t1, r2), 1e-12)
            << c.t0.x << " " << c.t0.y;
        EXPECT_NEAR(c.expected, YMavoStrandSegmentBVH::PairOverlap(c.t0, c.t1, s0, s1, r2), 1e-12);
    }
    EXPECT_EQ(0.0, YMavoStrandSegmentBVH::PairOverlap(s0, s0, V3(0, 0.5f, 0), V3(1, 0.5f, 0), r2));
    // Turning one segment away shrinks the overlap.
    double last = 2.0;
    for (float angle : {0.0f, 0.2f, 0.5f, 1.0f, 1.5f}) {
        const V3 dir(std::cos(angle), std::sin(angle), 0.0f);
        const double ov = YMavoStrandSegmentBVH::PairOverlap(s0, s1, V3(0.5f, 0, 0.3f) - 0.5f * dir,
                                                             V3(0.5f, 0, 0.3f) + 0.5f * dir, r2);
        EXPECT_LE(ov, last);
        EXPECT_GE(ov, 0.0);
        last = ov;
    }
}

// Lines may meet within the radius where their segments do not: such pairs share nothing.
TEST(SegmentOverlap, OnlySegmentsWithinTheRadiusOverlap) {
    const std::vector<V3> ends = treetest::randomPoints(4 * 20000, 31, 3.0f);
    std::size_t overlapping = 0;
    for (std::size_t i = 0; i < ends.size(); i += 4) {
        const double ov =
            YMavoStrandSegmentBVH::PairOverlap(ends[i], ends[i + 1], ends[i + 2], ends[i + 3], 1.0);
        if (!(ov > 0.0)) continue;
        ++overlapping;
        // The closest sampled points bound the segments' distance from above.
        double sampled = std::numeric_limits<double>::max();
        for (int a = 0; a <= 200; ++a) {
            const V3 p = ends[i] + (float(a) / 200.0f) * (ends[i + 1] - ends[i]);
            sampled = std::min(sampled, segmentDistSq(p, ends[i + 2], ends[i + 3]));
        }
        EXPECT_LT(std::sqrt(sampled), 1.0 + 0.03) << i;
    }
    EXPECT_GT(overlapping, 100u);
}

TEST(SegmentTreeBuild, FiltersByEnabledStateAndDensityScale) {
    auto fur = treetest::randomFur(400, 3, 5, 20.0f, 1.0f, 0.5);
    struct Case {
        bool enabledOnly;
        float scale;
    };
    for (const Case& c : {Case{false, -1.0f}, Case{true, -1.0f}, Case{true, 0.25f}, Case{false, 0.25f}}) {
        YMavoStrandSegmentBVH tree;
        tree.build(fur->strands(), c.enabledOnly, c.scale);
        std::vector<const YMavoStrand*> expected;
        for (const YMavoStrand* s : fur->strands()) {
            if (c.enabledOnly && !s->isEnabled()) continue;
            if (c.enabledOnly && c.scale > 0.0f && s->index() >= 100) continue;
            expected.push_back(s);
        }
        EXPECT_EQ(expected, tree.strands());
        EXPECT_EQ(2 * expected.size(), tree.segments().size());
    }
}

TEST(SegmentTreeBuild, MixedVertexCountsAreRefused) {
    auto a = treetest::randomFur(3, 5, 1);
    auto b = treetest::randomFur(3, 3, 2);
    const YMavoStrand* mixed[] = {a->strand(0), a->strand(1), b->strand(0)};
    YMavoStrandSegmentBVH tree;
    treetest::ErrorCapture errors;
    tree.build(mixed, 3);
    EXPECT_TRUE(tree.empty());
    EXPECT_TRUE(tree.strands().empty());
    EXPECT_EQ("YMavoStrandSegmentBVH::build() - strand 2 has 3 vertices, expected 5; nothing was built\n",
              errors.text());
    Info info{0, 0};
    float d = 0.0f;
    EXPECT_FALSE(tree.nearestSegment(info, d, V3(0, 0, 0)));
}

TEST(SegmentTreeBuild, SegmentsThatAreNotFiniteStayOut) {
    auto fur =
        treetest::furOf({{V3(0, 0, 0), V3(0, 1, 0), V3(0, 2, 0)}, {V3(5, 0, 0), V3(5, 1, 0), V3(5, 2, 0)}});
    fur->vertexBuffer().positions[5] = V3(std::numeric_limits<float>::quiet_NaN(), 2, 0);
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    ASSERT_EQ(3u, tree.segments().size());
    Info info{9, 9};
    float d = 0.0f;
    ASSERT_TRUE(tree.nearestSegment(info, d, V3(5, 1.5f, 0)));
    EXPECT_EQ(1u, info.strand);
    EXPECT_EQ(0u, info.segment);
    EXPECT_EQ(0.25f, d);
    ASSERT_TRUE(tree.nearestSegment(info, d, V3(2, 1, 0)));
    EXPECT_EQ(0u, info.strand);
    EXPECT_EQ(4.0f, d);  // the squared distance
}

// A hand-made chain of 100 levels: every level leaves one more node pending, far beyond 32.
TEST(SegmentTreeWalk, DeepHierarchiesAreWalkedCompletely) {
    YMavoBVH::BVH bvh;
    const std::uint32_t levels = 100;
    // Node 2k is the interior node of level k, 2k + 1 its leaf; the last level is a leaf.
    for (std::uint32_t k = 0; k < levels; ++k) {
        bvh.nodes.push_back(YMavoBVH::Node{2 * k + 1, 2 * k + 2});
        bvh.nodes.push_back(YMavoBVH::Node{YMavoBVH::Node::LeafBit | k, k + 1});
    }
    bvh.nodes.push_back(YMavoBVH::Node{YMavoBVH::Node::LeafBit | levels, levels + 1});
    bvh.bboxes.assign(6 * bvh.nodes.size(), 0.0f);
    for (std::size_t n = 0; n < bvh.nodes.size(); ++n) {
        for (int a = 0; a < 3; ++a) bvh.bboxes[6 * n + a + 3] = 1.0f;
    }
    bvh.indices.resize(levels + 1);
    std::vector<int> visited(levels + 1, 0);
    const float q[3] = {0.5f, 0.5f, 0.5f};
    YMavoStrandSegmentBVHDetail::WalkNearBox(bvh, q, q, 1.0, [&](std::uint32_t first, std::uint32_t end) {
        for (std::uint32_t i = first; i < end; ++i) ++visited[i];
    });
    EXPECT_TRUE(std::all_of(visited.begin(), visited.end(), [](int n) { return n == 1; }));
}

class SimilarityGraph : public ::testing::Test {
protected:
    static std::vector<V3> straight(float x, float z, std::size_t n) {
        std::vector<V3> v;
        for (std::size_t i = 0; i < n; ++i) v.push_back(V3(x, float(i), z));
        return v;
    }
};

TEST_F(SimilarityGraph, AStraightStrandIsFullySimilarToItself) {
    auto fur = treetest::furOf({straight(0, 0, 6)});
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    std::vector<YMavoTriplet> graph;
    tree.buildSimilarityGraph(graph, 4, 1.0f, 0.0f, false, 0xFFFFFFFF);
    ASSERT_EQ(1u, graph.size());
    EXPECT_EQ(0u, graph[0].row);
    EXPECT_EQ(0u, graph[0].column);
    EXPECT_FLOAT_EQ(1.0f, float(graph[0].weight));
    // Weighted by vertex index: (n + 1) / n.
    tree.buildSimilarityGraph(graph, 4, 1.0f, 0.0f, true, 0xFFFFFFFF);
    ASSERT_EQ(1u, graph.size());
    EXPECT_FLOAT_EQ(7.0f / 6.0f, float(graph[0].weight));
    // No neighbour asked for: no pair.
    tree.buildSimilarityGraph(graph, 0, 1.0f, 0.0f, false, 0xFFFFFFFF);
    EXPECT_TRUE(graph.empty());
}

TEST_F(SimilarityGraph, ParallelStrandsWeighByTheirDistance) {
    auto fur = treetest::furOf({straight(0, 0, 5), straight(0.5f, 0, 5), straight(10, 0, 5)});
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    std::vector<YMavoTriplet> graph;
    tree.buildSimilarityGraph(graph, 2, 1.0f, 0.0f, false, 0xFFFFFFFF);
    // (1 - 0.5² / 1²)⁴ at every vertex.
    std::map<std::pair<std::uint32_t, std::uint32_t>, double> w;
    for (const YMavoTriplet& t : graph) {
        EXPECT_LE(t.row, t.column);
        EXPECT_NE(0xFFFFFFFFu, t.row);
        w[{t.row, t.column}] = t.weight;
    }
    EXPECT_FLOAT_EQ(1.0f, float(w.at({0, 0})));
    EXPECT_FLOAT_EQ(0.31640625f, float(w.at({0, 1})));
    EXPECT_FLOAT_EQ(1.0f, float(w.at({2, 2})));
    EXPECT_TRUE(std::is_sorted(graph.begin(), graph.end(), [](const YMavoTriplet& a, const YMavoTriplet& b) {
        return a.row < b.row || (a.row == b.row && a.column < b.column);
    }));
}

TEST_F(SimilarityGraph, EnoughNeighboursPairEveryStrandWithEveryOther) {
    auto fur = treetest::randomFur(12, 4, 9, 5.0f, 0.5f);
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    std::vector<YMavoTriplet> graph;
    tree.buildSimilarityGraph(graph, 100, 2.0f, 0.3f, false, 0xFFFFFFFF);
    EXPECT_EQ(12u * 13u / 2u, graph.size());
    for (const YMavoTriplet& t : graph) {
        EXPECT_TRUE(std::isfinite(t.weight));
        EXPECT_GE(t.weight, 0.0);
    }
    // Weighting by vertex index keeps at most K pairs per strand.
    tree.buildSimilarityGraph(graph, 2, 2.0f, 0.0f, true, 0xFFFFFFFF);
    EXPECT_LE(graph.size(), 2u * 12u);
}

// A neighbour count at or beyond the tree's item count finds every item at every search vertex,
// and no strand has more candidates than there are strands: any larger count, up to the largest
// the command line can give, yields the very same graph, and its buffers stay within the groom.
TEST_F(SimilarityGraph, ANeighbourCountBeyondTheGroomGivesTheGraphOfEveryItemFound) {
    auto fur = treetest::randomFur(12, 4, 23, 5.0f, 0.5f);
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    const unsigned items = unsigned(tree.segments().size());
    ASSERT_EQ(36u, items);
    const auto sameBits = [](const YMavoTriplet& a, const YMavoTriplet& b) {
        return a.row == b.row && a.column == b.column &&
               std::memcmp(&a.weight, &b.weight, sizeof a.weight) == 0;
    };
    for (const bool byIndex : {false, true}) {
        for (const unsigned searched : {1u, 3u, 0xFFFFFFFFu}) {
            std::vector<YMavoTriplet> all;
            tree.buildSimilarityGraph(all, items, 2.0f, 0.3f, byIndex, searched);
            ASSERT_FALSE(all.empty());
            for (const unsigned K : {items + 1, 1000u, 200000u, 2147483647u, 2147483648u, 4294967295u}) {
                std::vector<YMavoTriplet> graph;
                const long long before = memtrack::resetPeak();
                ASSERT_NO_THROW(tree.buildSimilarityGraph(graph, K, 2.0f, 0.3f, byIndex, searched)) << K;
                // Twelve strands pair in at most 144 slots of 16 bytes; the search scratch is about
                // as small. Sized by K, the slots alone would take 2 K x 12 x 16 bytes.
                EXPECT_LT(memtrack::peak() - before, 1 << 20) << K;
                ASSERT_EQ(all.size(), graph.size()) << K << " " << byIndex << " " << searched;
                EXPECT_TRUE(std::equal(all.begin(), all.end(), graph.begin(), sameBits))
                    << K << " " << byIndex << " " << searched;
            }
        }
    }
}

// A nearest segment of zero length has no direction: the weight stays finite and comes from the
// neighbouring segments.
TEST_F(SimilarityGraph, ZeroLengthSegmentsDivideByNothing) {
    std::vector<V3> doubledRoot = straight(0, 0, 5);
    doubledRoot[1] = doubledRoot[0];
    std::vector<V3> collapsed(5, V3(3, 0, 0));
    auto fur = treetest::furOf({doubledRoot, straight(0.5f, 0, 5), collapsed});
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), false, -1.0f);
    for (bool byIndex : {false, true}) {
        std::vector<YMavoTriplet> graph;
        tree.buildSimilarityGraph(graph, 3, 1.0f, 0.0f, byIndex, 0xFFFFFFFF);
        ASSERT_FALSE(graph.empty());
        for (const YMavoTriplet& t : graph) {
            EXPECT_TRUE(std::isfinite(t.weight)) << t.row << " " << t.column;
            // The collapsed strand runs along nothing, itself included.
            EXPECT_TRUE((t.row != 2 && t.column != 2) || t.weight == 0.0);
        }
    }
}

}  // namespace
