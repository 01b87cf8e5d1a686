// The clumps' roots: the overlap check, where new clumps may start, the nearest-clump search, the
// clump errors' messages and the clump colours.
#include <gtest/gtest.h>

#include <nanoflann.hpp>

#include <maya/MStringArray.h>

#include <random>
#include <vector>

#include "YMavoClumpRoots.h"
#include "YMavoSingleClump.h"
#include "YRandomizer.h"
#include "YmMavoClumpException.h"
#include "mavotest/MessageCapture.h"

namespace {

using Roots = std::vector<YMavoClumpRoots::Root>;

TEST(ClumpRoots, OverlapIsFoundBelowAThousandthAndNamesTheLaterClump) {
    struct Case {
        double apart;
        bool overlaps;
    } cases[] = {{0.002, false}, {0.0005, true}, {0.0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.apart);
        YMavoClumpRoots roots;
        const Roots given{{3, {0, 0, 0}}, {7, {1, 0, 0}}, {9, {c.apart, 0, 0}}};
        const std::size_t at = roots.rebuild(given);
        EXPECT_EQ(at, c.overlaps ? 2u : YMavoClumpRoots::kNoOverlap);
        EXPECT_EQ(roots.empty(), c.overlaps);
    }
    mavotest::MessageCapture messages;
    MStringArray names;
    names.append("clumpCurve_9");
    YMavoClumpHasOverlaping(names).print_error();
    EXPECT_EQ(messages.errors(), "ymMavo clump exception -> curve:  clumpCurve_9  overlapped with other clump curves! \n");
    EXPECT_TRUE(yClumpErrorPending(YMavoClumpHasOverlaping(names)));
    EXPECT_FALSE(yClumpErrorPending(YmMavoClumpException()));
}

TEST(ClumpRoots, NewClumpsAreRefusedOnOccupiedRootsAlsoAfterAnOverlap) {
    YMavoClumpRoots roots;
    EXPECT_TRUE(roots.isPositionValidForClumping(Yvec3<float>(0, 0, 0)));
    ASSERT_EQ(roots.rebuild({{1, {0, 0, 0}}, {2, {1, 0, 0}}}), YMavoClumpRoots::kNoOverlap);
    EXPECT_FALSE(roots.isPositionValidForClumping(Yvec3<float>(0, 0, 0)));
    EXPECT_TRUE(roots.isPositionValidForClumping(Yvec3<float>(0.0002f, 0, 0)));
    // The rebuild that fails on an overlap keeps every root it was given occupied.
    ASSERT_EQ(roots.rebuild({{1, {0, 0, 0}}, {2, {0.0001, 0, 0}}, {3, {5, 0, 0}}}), 1u);
    EXPECT_FALSE(roots.isPositionValidForClumping(Yvec3<float>(0, 0, 0)));
    EXPECT_FALSE(roots.isPositionValidForClumping(Yvec3<float>(5, 0, 0)));
    EXPECT_TRUE(roots.isPositionValidForClumping(Yvec3<float>(2, 0, 0)));
    std::uint64_t id;
    float d;
    EXPECT_FALSE(roots.nearest(Yvec3<float>(0, 0, 0), id, d));
}

struct Cloud {
    std::vector<Yvec3<float>> pts;
    std::size_t kdtree_get_point_count() const { return pts.size(); }
    float kdtree_get_pt(std::size_t i, std::size_t dim) const { return pts[i][int(dim)]; }
    template <class B>
    bool kdtree_get_bbox(B&) const {
        return false;
    }
};

// Nearest roots agree with brute force and nanoflann, over spread roots and over many roots that share
// a few places (a stack of coincident points must not overflow the search).
TEST(ClumpRoots, NearestRootsAgreeWithBruteForceAndNanoflann) {
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> d(-10, 10);
    for (int layout = 0; layout < 2; ++layout) {
        SCOPED_TRACE(layout);
        Cloud cloud;
        Roots given;
        for (std::size_t i = 0; i < 3000; ++i) {
            Yvec3<float> p(d(rng), d(rng), d(rng));
            if (layout == 1) p = Yvec3<float>(float(i % 3), 0, 0);
            cloud.pts.push_back(p);
            given.push_back({i, Yvec3<double>(p)});
        }
        YMavoClumpRoots roots;
        // Coincident roots are an overlap for a rebuild; the search itself is what is checked here.
        YMavoBVH::PointsPartition tree;
        for (std::size_t i = 0; i < cloud.pts.size(); ++i) tree.points.emplace_back(cloud.pts[i], std::uint32_t(i));
        ASSERT_TRUE(tree.build(16));
        if (layout == 0) {
            ASSERT_EQ(roots.rebuild(given), YMavoClumpRoots::kNoOverlap);
        }
        using Index = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3>;
        Index index(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        index.buildIndex();
        for (int q = 0; q < 500; ++q) {
            const Yvec3<float> query(d(rng), d(rng), d(rng));
            float best = std::numeric_limits<float>::max();
            for (const Yvec3<float>& p : cloud.pts) best = std::min(best, (p - query).length2());
            unsigned int flannIndex = 0;
            float flannDist = 0;
            index.knnSearch(&query.x, 1, &flannIndex, &flannDist);
            YMavoBVH::SearchRecord found;
            ASSERT_TRUE(YMavoBVH::FindNearest(found, tree, tree.bvh, &query.x));
            EXPECT_EQ(found.distSq, best);
            EXPECT_NEAR(found.distSq, flannDist, 1e-4f * std::max(1.0f, flannDist));
            if (layout == 0) {
                std::uint64_t id;
                float dist;
                ASSERT_TRUE(roots.nearest(query, id, dist));
                EXPECT_EQ(dist, best);
                EXPECT_EQ(id, flannIndex);
            }
        }
    }
}

TEST(ClumpColours, TheFirstClumpsTakeTheFirstDrawsBlueFirst) {
    YRandomizer r(0);
    float rgb[3];
    yClumpColour(r, rgb);
    EXPECT_EQ(rgb[0], 0.71518934f);
    EXPECT_EQ(rgb[1], 0.5928446f);
    EXPECT_EQ(rgb[2], 0.5488135f);
    std::mt19937 mt(0);
    for (int i = 0; i < 3; ++i) mt();
    float second[3];
    yClumpColour(r, second);
    const float b = float(mt()) * 0x1p-32f, g = float(mt()) * 0x1p-32f, red = float(mt()) * 0x1p-32f;
    EXPECT_EQ(second[2], b);
    EXPECT_EQ(second[1], g);
    EXPECT_EQ(second[0], red);
}

}  // namespace
