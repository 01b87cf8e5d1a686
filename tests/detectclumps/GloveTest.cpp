// The glove: its neighbour lists against nanoflann's radius search over the same samples, its
// partition on 1, 2 and 16 threads, its progress line for a chunk of one strand, and recovery of
// bundles whose tips stick out apart.
#include <gtest/gtest.h>

#include <nanoflann.hpp>

#include <algorithm>

#include "DetectClumpsSupport.h"
#include "YMavoFur.h"
#include "YmMavoDetectClumpsCmd_gloveTask.h"

namespace {

using namespace YmMavoDetectClumps;
using clumptest::V3;
using detecttest::bundles;

struct Cloud {
    const GloveTask::SampleArray* pts;
    float kdtree_get_pt(size_t i, size_t d) const { return (*pts)[i][int(d)]; }
    size_t kdtree_get_point_count() const { return pts->size(); }
    template <class B>
    bool kdtree_get_bbox(B&) const { return false; }
};
using Tree = nanoflann::KDTreeSingleIndexAdaptor<nanoflann::L2_Simple_Adaptor<float, Cloud>, Cloud, 3, std::uint32_t>;

TEST(DetectClumpsGlove, NeighbourListsEqualNanoflannRadiusSearch) {
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(3, 60, 6, 2.0f, bundleOf));
    for (const int subSamples : {1, 3, 0}) {
        Context c;
        c.gloveRadius() = 0.7f;
        c.gloveNumSubSamples() = subSamples;
        const std::vector<int> good = GoodStrands(*fur, c);
        GloveTask task(c, fur->numVerticesPerStrand(), *fur, good);
        ASSERT_TRUE(task.isReady());
        const std::size_t S = task.samplesPerStrand();
        EXPECT_EQ(S, std::size_t(std::max(subSamples, 0)) * (fur->numVerticesPerStrand() - 1) + 1);
        ASSERT_EQ(task.samples().size(), good.size() * S);
        Cloud cloud{&task.samples()};
        Tree tree(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
        tree.buildIndex();
        std::size_t total = 0;
        for (std::size_t p = 0; p < good.size(); ++p) {
            const Yvec3<float> tip = fur->strands()[std::size_t(good[p])]->vertices()[fur->numVerticesPerStrand() - 1];
            // The tip is a sample of its own strand.
            EXPECT_EQ(task.samples()[p * S + S - 1], tip);
            std::vector<std::uint32_t> ours;
            task.neighbours(tip, ours);
            std::vector<std::pair<std::uint32_t, float>> hits;
            const float q[3] = {tip.x, tip.y, tip.z};
            tree.radiusSearch(q, 0.7f * 0.7f, hits, nanoflann::SearchParams(32, 0, false));
            std::vector<std::uint32_t> theirs;
            for (const auto& h : hits) theirs.push_back(h.first);
            std::sort(theirs.begin(), theirs.end());
            EXPECT_EQ(ours, theirs) << "strand " << good[p] << " sub-samples " << subSamples;
            total += ours.size();
        }
        EXPECT_GT(total, good.size() * 2) << "the radius reaches other strands";
        // Once the search is released, its storage is gone and a search finds nothing.
        task.releaseSearch();
        EXPECT_TRUE(task.samples().empty());
        std::vector<std::uint32_t> after{1};
        task.neighbours(fur->strands()[std::size_t(good[0])]->vertices()[fur->numVerticesPerStrand() - 1], after);
        EXPECT_TRUE(after.empty());
    }
    // Every probe lies on the shell of the glove radius.
    Context c;
    c.gloveRadius() = 2.5f;
    GloveTask task(c, fur->numVerticesPerStrand(), *fur, GoodStrands(*fur, c));
    ASSERT_EQ(task.probeOffsets().size(), 98u);
    for (const Yvec3<float>& o : task.probeOffsets())
        EXPECT_NEAR(std::sqrt(o.x * o.x + o.y * o.y + o.z * o.z), 2.5, 1e-5);
}

// Part of the thread-sanitizer subset: workers share the samples and tree and merge under one lock.
TEST(DetectClumpsThreads, GlovePartitionIsTheSameOnOneTwoAndSixteenThreads) {
    std::vector<int> bundleOf;
    auto fur = clumptest::furOf(bundles(5, 50, 6, 4.0f, bundleOf, 19));
    Context c;
    c.gloveRadius() = 0.6f;
    c.gloveNumSubSamples() = 2;
    c.glovePenetration() = 0.2f;
    const std::vector<int> good = GoodStrands(*fur, c);
    std::set<std::set<int>> first;
    // The candidates in the order of their group ids: ids are handed out in the order of the good
    // strands, whichever worker finished first, so the order is that of one worker too.
    std::vector<std::vector<int>> firstInOrder;
    // The fit bounds the tree build's OpenMP threads by its own count and gives the caller's back.
    const clumptest::Threads omp(5);
    for (const std::size_t threads : {1u, 2u, 16u}) {
        testing::internal::CaptureStderr();
        std::vector<YKMeanDomain> domains;
        ASSERT_TRUE(BuildAllKMeansByGloveFit(good, *fur, c, domains, threads));
        testing::internal::GetCapturedStderr();
        EXPECT_EQ(omp_get_max_threads(), 5) << threads << " threads";
        ASSERT_EQ(domains.size(), 1u);
        EXPECT_EQ(domains[0].label(), "gloveClump");
        const std::set<std::set<int>> partition = detecttest::partitionOf(domains);
        std::vector<std::vector<int>> inOrder;
        for (const auto& candidate : domains[0].kMeans()) inOrder.push_back(candidate.ids());
        if (threads == 1) {
            first = partition;
            firstInOrder = inOrder;
            EXPECT_GT(first.size(), 1u);
            std::size_t members = 0;
            for (const auto& g : first) members += g.size();
            EXPECT_EQ(members, good.size()) << "interior strands join a group; no strand is in two";
        } else {
            EXPECT_EQ(partition, first) << threads << " threads";
            EXPECT_EQ(inOrder, firstInOrder) << threads << " threads";
        }
    }
}

// Two strands leaning apart, each its own group, and a strand whose tip lies between their second
// vertices at x: the other two's middles touch that tip and their tips are out of reach, so the
// glove leaves it out and it takes the group of the nearest sample, the tied pair's when x = 0.
// Part of the thread-sanitizer subset: the searches run on the workers.
TEST(DetectClumpsThreads, AnInteriorStrandJoinsTheGroupOfTheNearestSampleOnAnyThreadCount) {
    struct Case {
        float x;
        int expected;  // the strand whose group the middle one joins; -1 for either, once tied
    };
    for (const Case& k : {Case{-0.25f, 0}, Case{0.25f, 2}, Case{0.0f, -1}}) {
        const std::vector<clumptest::Strand> strands = {
            {V3(-1, 0, 0), V3(-1, 2, 0), V3(-3, 4, 0), V3(-5, 6, 0), V3(-7, 8, 0)},
            clumptest::line(5, V3(k.x, -6, 0), V3(0, 2, 0)),
            {V3(1, 0, 0), V3(1, 2, 0), V3(3, 4, 0), V3(5, 6, 0), V3(7, 8, 0)},
        };
        auto fur = clumptest::furOf(strands);
        Context c;
        c.gloveRadius() = 2.5f;
        c.gloveNumSubSamples() = 1;
        c.glovePenetration() = 0.0f;
        const std::vector<int> good = GoodStrands(*fur, c);
        ASSERT_EQ(good.size(), 3u);
        std::set<std::set<int>> first;
        for (const std::size_t threads : {1u, 2u, 16u}) {
            std::vector<YKMeanDomain> domains;
            testing::internal::CaptureStderr();
            ASSERT_TRUE(BuildAllKMeansByGloveFit(good, *fur, c, domains, threads));
            testing::internal::GetCapturedStderr();
            const std::set<std::set<int>> partition = detecttest::partitionOf(domains);
            ASSERT_EQ(partition.size(), 2u) << "x " << k.x;
            if (k.expected >= 0) {
                EXPECT_EQ(partition, (std::set<std::set<int>>{{k.expected, 1}, {2 - k.expected}}))
                    << "x " << k.x;
            } else {
                EXPECT_TRUE(partition == (std::set<std::set<int>>{{0, 1}, {2}}) ||
                            partition == (std::set<std::set<int>>{{0}, {1, 2}}));
            }
            if (threads == 1) first = partition;
            EXPECT_EQ(partition, first) << threads << " threads, x " << k.x;
        }
    }
}

TEST(DetectClumpsGlove, AChunkOfOneStrandReportsZeroPercent) {
    EXPECT_EQ(GloveProgressDecile(0, 1), 0);
    EXPECT_EQ(GloveProgressDecile(0, 0), 0);
    EXPECT_EQ(GloveProgressDecile(5, 11), 5);
    EXPECT_EQ(GloveProgressDecile(10, 11), 10);
    auto fur = clumptest::furOf({clumptest::line(4, V3(0, 0, 0), V3(0, 1, 0))});
    Context c;
    std::vector<YKMeanDomain> domains;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(BuildAllKMeansByGloveFit({0}, *fur, c, domains, 4));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("    .. 0% (thread)\n"), std::string::npos) << err;
    // One strand alone touches only its own tip: one group of itself.
    ASSERT_EQ(domains[0].kMeans().size(), 1u);
    EXPECT_EQ(domains[0].kMeans()[0].ids(), (std::vector<int>{0}));
}

TEST(DetectClumpsGlove, TipsStickingOutApartBecomeTheirOwnClumps) {
    // Three tufts far apart, every strand ending in its tuft's tip region: each tuft is one clump.
    std::vector<clumptest::Strand> strands;
    std::vector<int> truth;
    for (int t = 0; t < 3; ++t)
        for (int k = 0; k < 6; ++k) {
            const float a = float(k) * 1.0471976f;
            strands.push_back(clumptest::line(5, V3(t * 20.0f + std::cos(a) * 0.1f, 0, std::sin(a) * 0.1f),
                                              V3(0, 1.0f, 0)));
            truth.push_back(t);
        }
    auto fur = clumptest::furOf(strands);
    Context c;
    c.gloveRadius() = 1.0f;
    std::vector<YKMeanDomain> domains;
    testing::internal::CaptureStderr();
    ASSERT_TRUE(BuildAllKMeansByGloveFit(GoodStrands(*fur, c), *fur, c, domains, 3));
    testing::internal::GetCapturedStderr();
    SortDomains(domains);
    EXPECT_EQ(detecttest::adjustedRandScore(truth, detecttest::labelsOf(domains, fur->numStrands())), 1.0);
}

}  // namespace
