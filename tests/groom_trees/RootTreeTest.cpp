// The root search tree against nanoflann and brute force, its filters and orders, and the fur
// front ends that pick a tree by select mode and map world-space queries.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <set>
#include <tuple>

#include "TreeTestSupport.h"
#include "YMavoFurRootTrees.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandRootBVH.h"

namespace {

using treetest::V3;

// Brute force over the tree's own lists: (distance, tree position) of the roots within the radius
// and inside the density range, ascending, at most maxCount.
std::vector<std::pair<float, std::size_t>> bruteForce(const YMavoStrandRootBVH& tree, const V3& q,
                                                      float radius, int maxCount, float densityScale) {
    std::vector<std::pair<float, std::size_t>> all;
    const float limit = radius > 0.0f ? radius * radius : std::numeric_limits<float>::max();
    for (std::size_t i = 0; i < tree.roots().size(); ++i) {
        if (densityScale > 0.0f && !YMavoFur::StrandIsInDensityScaleDisplayRange(
                                       densityScale, tree.strands()[i]->index(), tree.numFurStrands()))
            continue;
        const float d = treetest::distSq(tree.roots()[i], q);
        if (d < limit) all.emplace_back(d, i);
    }
    if (maxCount >= 1 && all.size() > std::size_t(maxCount)) {
        std::partial_sort(all.begin(), all.begin() + maxCount, all.end());
        all.resize(std::size_t(maxCount));
    } else {
        std::sort(all.begin(), all.end());
    }
    return all;
}

std::vector<V3> rootsInFurOrder(const YMavoFur& fur, bool enabledOnly) {
    std::vector<V3> roots;
    for (const YMavoStrand* s : fur.strands()) {
        if (!enabledOnly || s->isEnabled()) roots.push_back(s->vertices()[0]);
    }
    return roots;
}

class RootTree : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        fur = treetest::randomFur(12000, 4, 7, 100.0f, 1.0f, 0.3);
        tree.build(fur->strands(), GetParam());
        roots = rootsInFurOrder(*fur, GetParam());
        queries = treetest::randomPoints(400, 11, 100.0f, 5.0f);
        // Half the queries on roots' neighbourhoods, where the work is.
        for (std::size_t i = 0; i < 200; ++i)
            queries[i] = roots[i * 37 % roots.size()] + V3(0.01f, -0.02f, 0.015f);
    }
    std::unique_ptr<YMavoFur> fur;
    YMavoStrandRootBVH tree;
    std::vector<V3> roots;
    std::vector<V3> queries;
};

TEST_P(RootTree, HoldsTheSelectedStrandsInLeafOrder) {
    ASSERT_EQ(roots.size(), tree.strands().size());
    EXPECT_EQ(fur->numStrands(), tree.numFurStrands());
    std::set<const YMavoStrand*> seen;
    for (std::size_t i = 0; i < tree.strands().size(); ++i) {
        const YMavoStrand* s = tree.strands()[i];
        EXPECT_TRUE(!GetParam() || s->isEnabled());
        EXPECT_EQ(s->vertices()[0], tree.roots()[i]);
        seen.insert(s);
    }
    EXPECT_EQ(roots.size(), seen.size());
}

TEST_P(RootTree, NearestStrandMatchesNanoflannAndBruteForce) {
    const treetest::Cloud cloud{roots};
    treetest::KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();
    for (const V3& q : queries) {
        YMavoStrandSearchResult found{nullptr, -1.0f};
        ASSERT_TRUE(tree.nearestStrand(found, q, -1.0f));
        std::uint32_t id;
        float kdDist;
        kd.knnSearch(q.data(), 1, &id, &kdDist);
        EXPECT_EQ(kdDist, found.distanceSquared);
        EXPECT_EQ(treetest::distSq(found.strand->vertices()[0], q), found.distanceSquared);
        const auto brute = bruteForce(tree, q, 0.0f, 1, -1.0f);
        EXPECT_EQ(brute[0].first, found.distanceSquared);
        // Of equal distances the first met wins: the strand is one of those at the distance.
        YMavoStrand* pointer = nullptr;
        ASSERT_TRUE(tree.nearestStrand(pointer, q, -1.0f));
        EXPECT_EQ(found.strand, pointer);
    }
}

TEST_P(RootTree, KNearestWithinRadiusMatchesNanoflannAndBruteForce) {
    const treetest::Cloud cloud{roots};
    treetest::KdTree kd(3, cloud, nanoflann::KDTreeSingleIndexAdaptorParams(10));
    kd.buildIndex();
    struct Case {
        float radius;
        int maxCount;
    };
    const Case cases[] = {{0.0f, 8},   {0.0f, 1},  {3.0f, 0},        {3.0f, 16},
                          {-1.0f, 40}, {0.5f, -1}, {400.0f, 1000000}};
    for (const Case& c : cases) {
        for (std::size_t qi = 0; qi < queries.size(); qi += 3) {
            const V3& q = queries[qi];
            SCOPED_TRACE(::testing::Message()
                         << "radius " << c.radius << " count " << c.maxCount << " query " << qi);
            std::vector<YMavoStrandSearchResult> sorted;
            const bool any = tree.nearestStrands(sorted, q, c.radius, c.maxCount, true, -1.0f);
            const auto brute = bruteForce(tree, q, c.radius, c.maxCount, -1.0f);
            ASSERT_EQ(brute.size(), sorted.size());
            EXPECT_EQ(!brute.empty(), any);
            for (std::size_t i = 0; i < brute.size(); ++i) {
                EXPECT_EQ(tree.strands()[brute[i].second], sorted[i].strand);
                EXPECT_EQ(brute[i].first, sorted[i].distanceSquared);
            }
            // nanoflann's distances for the same question.
            std::vector<float> reference;
            if (c.radius > 0.0f) {
                for (const auto& r : treetest::radiusSearch(kd, q, c.radius)) reference.push_back(r.second);
                std::sort(reference.begin(), reference.end());
                if (c.maxCount >= 1 && reference.size() > std::size_t(c.maxCount))
                    reference.resize(std::size_t(c.maxCount));
            } else {
                const std::size_t k = std::min<std::size_t>(std::size_t(c.maxCount), roots.size());
                std::vector<std::uint32_t> ids(k);
                reference.resize(k);
                reference.resize(kd.knnSearch(q.data(), k, ids.data(), reference.data()));
            }
            ASSERT_EQ(reference.size(), sorted.size());
            for (std::size_t i = 0; i < reference.size(); ++i)
                EXPECT_EQ(reference[i], sorted[i].distanceSquared);

            // Unsorted: the same strands, as pointers too.
            std::vector<YMavoStrand*> unsorted;
            tree.nearestStrands(unsorted, q, c.radius, c.maxCount, false, -1.0f);
            std::vector<YMavoStrand*> expected;
            for (const auto& r : sorted) expected.push_back(r.strand);
            std::sort(unsorted.begin(), unsorted.end());
            std::sort(expected.begin(), expected.end());
            EXPECT_EQ(expected, unsorted);
        }
    }
}

TEST_P(RootTree, DensityScaleLeavesOutStrandsPastTheDisplayRange) {
    for (float scale : {0.5f, 0.05f, 1.0f}) {
        for (std::size_t qi = 0; qi < queries.size(); qi += 7) {
            const V3& q = queries[qi];
            std::vector<YMavoStrandSearchResult> found;
            tree.nearestStrands(found, q, 10.0f, 12, true, scale);
            const auto brute = bruteForce(tree, q, 10.0f, 12, scale);
            ASSERT_EQ(brute.size(), found.size());
            for (std::size_t i = 0; i < brute.size(); ++i) {
                EXPECT_EQ(tree.strands()[brute[i].second], found[i].strand);
                EXPECT_LT(double(found[i].strand->index()), double(scale) * double(fur->numStrands()));
            }
            YMavoStrandSearchResult nearest{nullptr, 0.0f};
            ASSERT_TRUE(tree.nearestStrand(nearest, q, scale));
            EXPECT_EQ(bruteForce(tree, q, 0.0f, 1, scale)[0].first, nearest.distanceSquared);
        }
    }
}

INSTANTIATE_TEST_SUITE_P(AllAndEnabled, RootTree, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "Enabled" : "All";
                         });

TEST(RootTreeEdges, AnEmptyFurFindsNothingAndLeavesTheListAlone) {
    YMavoFur fur(nullptr, 4);
    YMavoStrandRootBVH tree;
    tree.build(fur.strands(), false);
    EXPECT_TRUE(tree.empty());
    std::vector<YMavoStrand*> out(2, nullptr);
    EXPECT_FALSE(tree.nearestStrands(out, V3(0, 0, 0), 1.0f, 3, true, -1.0f));
    EXPECT_EQ(2u, out.size());
    YMavoStrand* nearest = reinterpret_cast<YMavoStrand*>(&fur);
    EXPECT_FALSE(tree.nearestStrand(nearest, V3(0, 0, 0), -1.0f));
    EXPECT_EQ(reinterpret_cast<YMavoStrand*>(&fur), nearest);

    YMavoFurRootTrees trees(fur);
    YMavoStrand* local = reinterpret_cast<YMavoStrand*>(&fur);
    EXPECT_FALSE(trees.nearestStrandLocal(V3(0, 0, 0), local, YMavoSelectAllStrands));
    EXPECT_EQ(nullptr, local);
    EXPECT_FALSE(trees.nearestStrandsLocal(V3(0, 0, 0), 0.0f, -1, out, YMavoSelectEnabledStrands, false));
    EXPECT_EQ(2u, out.size());
}

TEST(RootTreeEdges, StrictRadiusTiesInTreeOrderAndAppending) {
    // Roots at x = 0, 1, 2 and two at x = 3.
    auto fur = treetest::furOf({{V3(0, 0, 0), V3(0, 1, 0)},
                                {V3(1, 0, 0), V3(1, 1, 0)},
                                {V3(2, 0, 0), V3(2, 1, 0)},
                                {V3(3, 0, 0), V3(3, 1, 0)},
                                {V3(3, 0, 0), V3(3, 2, 0)}});
    YMavoStrandRootBVH tree;
    tree.build(fur->strands(), false);
    std::vector<YMavoStrandSearchResult> found;
    // A root at exactly the radius is not found.
    ASSERT_TRUE(tree.nearestStrands(found, V3(0, 0, 0), 2.0f, -1, true, -1.0f));
    ASSERT_EQ(2u, found.size());
    EXPECT_EQ(fur->strand(0), found[0].strand);
    EXPECT_EQ(fur->strand(1), found[1].strand);
    EXPECT_EQ(1.0f, found[1].distanceSquared);

    // Equal distances sort by tree position.
    found.clear();
    ASSERT_TRUE(tree.nearestStrands(found, V3(3, 0, 0), 0.5f, -1, true, -1.0f));
    ASSERT_EQ(2u, found.size());
    const auto position = [&](const YMavoStrand* s) {
        return std::find(tree.strands().begin(), tree.strands().end(), s) - tree.strands().begin();
    };
    EXPECT_LT(position(found[0].strand), position(found[1].strand));

    // A second call appends after the first.
    ASSERT_TRUE(tree.nearestStrands(found, V3(0, 0, 0), 0.0f, 1, true, -1.0f));
    ASSERT_EQ(3u, found.size());
    EXPECT_EQ(fur->strand(0), found[2].strand);
    EXPECT_EQ(0.0f, found[2].distanceSquared);
}

TEST(RootTreeEdges, RootsThatAreNotFiniteStayOutOfTheTree) {
    auto fur = treetest::randomFur(500, 3, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    fur->vertexBuffer().positions[3 * 17] = V3(nan, 0, 0);
    fur->vertexBuffer().positions[3 * 18] = V3(std::numeric_limits<float>::infinity(), 0, 0);
    YMavoStrandRootBVH tree;
    tree.build(fur->strands(), false);
    ASSERT_EQ(498u, tree.strands().size());
    // Every other strand is still found at its own root.
    for (std::size_t k = 0; k < fur->numStrands(); k += 7) {
        if (k == 17 || k == 18) continue;
        YMavoStrandSearchResult r{nullptr, 0};
        ASSERT_TRUE(tree.nearestStrand(r, fur->strand(k)->vertices()[0], -1.0f));
        EXPECT_EQ(0.0f, r.distanceSquared);
    }
}

// Roots whose spatial codes differ in one bit each give the deepest hierarchy the build makes; a
// search must still find everything a brute-force scan finds.
TEST(RootTreeEdges, TheDeepestTreesAreSearchedCompletely) {
    std::vector<std::vector<V3>> strands;
    const float cell = 1.0f;
    for (int j = 0; j < 10; ++j) {
        for (int a = 0; a < 3; ++a) {
            V3 p(0.0f, 0.0f, 0.0f);
            p[a] = cell * float(1 << j);
            for (int copy = 0; copy < 20; ++copy) {
                strands.push_back({p + V3(0.001f * float(copy), 0.0f, 0.0f), p + V3(0, 1, 0)});
            }
        }
    }
    strands.push_back({V3(1023, 1023, 1023), V3(1023, 1024, 1023)});
    auto fur = treetest::furOf(strands);
    YMavoStrandRootBVH tree;
    tree.build(fur->strands(), false);

    // Depth of the hierarchy, to show the walk needs many pending nodes.
    const auto& nodes = tree.bvh().nodes;
    std::vector<std::pair<std::uint32_t, int>> stack{{0u, 1}};
    int depth = 0;
    while (!stack.empty()) {
        const auto [node, d] = stack.back();
        stack.pop_back();
        depth = std::max(depth, d);
        if (!nodes[node].isLeaf()) {
            stack.push_back({nodes[node].left(), d + 1});
            stack.push_back({nodes[node].right(), d + 1});
        }
    }
    EXPECT_GE(depth, 25);

    for (const V3& q : treetest::randomPoints(300, 5, 1024.0f, 10.0f)) {
        for (float radius : {0.0f, 100.0f, 2000.0f}) {
            std::vector<YMavoStrandSearchResult> found;
            tree.nearestStrands(found, q, radius, -1, true, -1.0f);
            const auto brute = bruteForce(tree, q, radius, -1, -1.0f);
            ASSERT_EQ(brute.size(), found.size());
            for (std::size_t i = 0; i < brute.size(); ++i)
                EXPECT_EQ(brute[i].first, found[i].distanceSquared);
        }
    }
}

class FurRootTrees : public ::testing::Test {
protected:
    void SetUp() override { fur = treetest::randomFur(3000, 4, 21, 50.0f, 1.0f, 0.25); }
    // Brute force in world space: (world squared distance, strand) within the radius, ascending.
    std::vector<std::pair<double, const YMavoStrand*>> worldBruteForce(const V3& world, float radius,
                                                                       int maxCount, bool enabledOnly) const {
        const Yhmat3<double>& m = fur->surfaceMatrix();
        std::vector<std::pair<double, const YMavoStrand*>> all;
        for (const YMavoStrand* s : fur->strands()) {
            if (enabledOnly && !s->isEnabled()) continue;
            const Yvec3<double> r = Yvec3<double>(s->vertices()[0]) * m.linear() + m.translation();
            const double d = (r - Yvec3<double>(world)).length2();
            if (radius <= 0.0f || d < double(radius) * double(radius)) all.emplace_back(d, s);
        }
        std::sort(all.begin(), all.end());
        if (maxCount >= 1 && all.size() > std::size_t(maxCount)) all.resize(std::size_t(maxCount));
        return all;
    }
    std::unique_ptr<YMavoFur> fur;
};

TEST_F(FurRootTrees, TreesAreRebuiltOnlyWhenTheirFlagsAreSet) {
    YMavoFurRootTrees trees(*fur);
    EXPECT_TRUE(fur->strandRootBVHIsDirty());
    YMavoStrand* nearest = nullptr;
    const V3 root0 = fur->strand(0)->vertices()[0];
    ASSERT_TRUE(trees.nearestStrandLocal(root0, nearest, YMavoSelectAllStrands));
    EXPECT_EQ(fur->strand(0), nearest);
    EXPECT_FALSE(fur->strandRootBVHIsDirty());
    EXPECT_TRUE(fur->enabledStrandBVHIsDirty());

    // Moving a root without marking the tree: the query still sees the last build.
    fur->vertexBuffer().positions[0] = V3(500, 500, 500);
    ASSERT_TRUE(trees.nearestStrandLocal(root0, nearest, YMavoSelectAllStrands));
    EXPECT_EQ(fur->strand(0), nearest);
    fur->strandRootBVHIsDirty() = true;
    ASSERT_TRUE(trees.nearestStrandLocal(V3(499, 500, 500), nearest, YMavoSelectAllStrands));
    EXPECT_EQ(fur->strand(0), nearest);

    const std::vector<YMavoStrand*>& enabled = trees.enabledStrands();
    EXPECT_FALSE(fur->enabledStrandBVHIsDirty());
    EXPECT_EQ(fur->numEnabledStrands(), enabled.size());
}

TEST_F(FurRootTrees, ModesPickTheTreeAndTheDisplayDensityScale) {
    YMavoFurRootTrees trees(*fur);
    fur->displayDensityScale(0.5f);
    const V3 q(25, 25, 25);
    struct Case {
        YMavoSelectMode mode;
        bool enabledOnly;
        bool density;
    };
    for (const Case& c :
         {Case{YMavoSelectAllStrands, false, false}, Case{YMavoSelectEnabledStrands, true, false},
          Case{YMavoSelectDisplayedStrands, true, true}}) {
        std::vector<YMavoStrand*> found;
        ASSERT_TRUE(trees.nearestStrandsLocal(q, 0.0f, -1, found, c.mode, false));
        std::size_t expected = 0;
        for (const YMavoStrand* s : fur->strands()) {
            const bool inRange =
                YMavoFur::StrandIsInDensityScaleDisplayRange(0.5f, s->index(), fur->numStrands());
            expected += (!c.enabledOnly || s->isEnabled()) && (!c.density || inRange);
        }
        EXPECT_EQ(expected, found.size()) << int(c.mode);
        for (const YMavoStrand* s : found) {
            EXPECT_TRUE(!c.enabledOnly || s->isEnabled());
            EXPECT_TRUE(!c.density || s->index() < fur->numStrands() / 2);
        }
    }
}

TEST_F(FurRootTrees, ATranslatedGroomIsSearchedFromWorldPoints) {
    auto one = treetest::furOf({{V3(0, 0, 0), V3(0, 1, 0)}, {V3(3, 0, 0), V3(3, 1, 0)}});
    one->surfaceMatrix().r_translate(Yvec3<double>(0, 10, 0));
    YMavoFurRootTrees trees(*one);
    YMavoStrand* nearest = nullptr;
    ASSERT_TRUE(trees.nearestStrandWorld(V3(0, 10, 0), nearest, YMavoSelectAllStrands));
    EXPECT_EQ(one->strand(0), nearest);
    std::vector<YMavoStrandSearchResult> found;
    ASSERT_TRUE(trees.nearestStrandsWorld(V3(0.5f, 10, 0), 1.0f, -1, found, YMavoSelectAllStrands, true));
    ASSERT_EQ(1u, found.size());
    EXPECT_EQ(0.25f, found[0].distanceSquared);
}

// The mapping an update takes serves only its own transformation: moved after the update, the groom
// is searched where it now is, and after the next update too.
TEST_F(FurRootTrees, AGroomMovedAfterAnUpdateIsSearchedWhereItNowIs) {
    auto one = treetest::furOf({{V3(0, 0, 0), V3(0, 1, 0)}, {V3(3, 0, 0), V3(3, 1, 0)}});
    YMavoFurRootTrees trees(*one);
    trees.updateStrandRootBVH();
    std::vector<YMavoStrandSearchResult> found;
    ASSERT_TRUE(trees.nearestStrandsWorld(V3(0.5f, 0, 0), 0.0f, 1, found, YMavoSelectAllStrands, true));
    EXPECT_EQ(one->strand(0), found[0].strand);
    EXPECT_EQ(0.25f, found[0].distanceSquared);
    for (bool update : {false, true}) {
        SCOPED_TRACE(update ? "updated" : "not updated");
        one->surfaceMatrix().r_translate(Yvec3<double>(update ? -6 : -3, 0, 0));
        if (update) trees.updateStrandRootBVH();
        found.clear();
        ASSERT_TRUE(trees.nearestStrandsWorld(V3(0.5f, 0, 0), 0.0f, 1, found, YMavoSelectAllStrands, true));
        EXPECT_EQ(one->strand(1), found[0].strand);
        EXPECT_EQ(update ? 12.25f : 0.25f, found[0].distanceSquared);
    }
}

// A world radius covers the strands within that world distance whatever the groom's scale: the
// radius is carried into the groom's space and the distances come back in world units.
TEST_F(FurRootTrees, WorldSearchesMeasureInWorldSpace) {
    struct Case {
        const char* name;
        Yvec3<double> scale;
    };
    const Case cases[] = {
        {"uniform 2.5", {2.5, 2.5, 2.5}}, {"uniform 0.2", {0.2, 0.2, 0.2}}, {"non-uniform", {0.5, 3.0, 1.5}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Yhmat3<double> scale, rotation, shift;
        scale.r_scale(c.scale);
        rotation.r_rotate(Yvec3<double>(1, 0, 0), Yvec3<double>(0.3, 0.8, -0.2));
        shift.r_translate(Yvec3<double>(-7, 12, 3));
        fur->surfaceMatrix().assign_prod(scale, rotation);
        fur->surfaceMatrix() *= shift;
        YMavoFurRootTrees trees(*fur);
        fur->strandRootBVHIsDirty() = fur->enabledStrandBVHIsDirty() = true;

        for (std::size_t k = 0; k < fur->numStrands(); k += 97) {
            const Yvec3<double> w = Yvec3<double>(fur->strand(k)->vertices()[0] + V3(0.3f, -0.2f, 0.1f)) *
                                        fur->surfaceMatrix().linear() +
                                    fur->surfaceMatrix().translation();
            const V3 world(w);
            for (const auto& [radius, count] :
                 {std::pair<float, int>{4.0f, -1}, {10.0f, 5}, {0.0f, 7}, {0.0f, 1}}) {
                for (YMavoSelectMode mode : {YMavoSelectAllStrands, YMavoSelectEnabledStrands}) {
                    std::vector<YMavoStrandSearchResult> found;
                    trees.nearestStrandsWorld(world, radius, count, found, mode, true);
                    const auto brute = worldBruteForce(world, radius, count, mode != YMavoSelectAllStrands);
                    ASSERT_EQ(brute.size(), found.size()) << "radius " << radius << " count " << count;
                    // The same strands at the same distances; near ties may come in either order.
                    for (std::size_t i = 0; i < brute.size(); ++i) {
                        EXPECT_NEAR(brute[i].first, found[i].distanceSquared, 1e-5 * (1.0 + brute[i].first));
                        const auto same = std::find_if(brute.begin(), brute.end(), [&](const auto& b) {
                            return b.second == found[i].strand;
                        });
                        ASSERT_NE(brute.end(), same);
                        EXPECT_NEAR(same->first, brute[i].first, 1e-5 * (1.0 + brute[i].first));
                    }
                }
            }
            YMavoStrand* nearest = nullptr;
            ASSERT_TRUE(trees.nearestStrandWorld(world, nearest, YMavoSelectAllStrands));
            EXPECT_EQ(worldBruteForce(world, 0.0f, 1, false)[0].second, nearest);
        }
    }
}

TEST(FurRootTreesWorld, WorldToLocalInvertsTheSurfaceTransformation) {
    Yhmat3<double> m, s;
    m.r_rotate(Yvec3<double>(0, 1, 0), Yvec3<double>(1, 1, 0));
    s.r_scale(Yvec3<double>(2, 3, 4));
    m *= s;
    m.settranslation(Yvec3<double>(1, 2, 3));
    const V3 local(0.25f, -1.5f, 2.0f);
    const V3 world(Yvec3<double>(local) * m.linear() + m.translation());
    const V3 back = YMavoFurRootTrees::WorldToLocal(m, world);
    for (int a = 0; a < 3; ++a) EXPECT_NEAR(local[a], back[a], 1e-5f);
}

}  // namespace
