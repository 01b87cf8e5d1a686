// Clumps for the groom a guide-curve deformer moves to: each target strand takes the principal clump of
// the nearest bound source root.
#include <gtest/gtest.h>

#include <random>

#include "YMavoGCDRetarget.h"

namespace {

std::vector<int> flat(const std::vector<std::vector<std::uint64_t>>& lists) {
    std::vector<int> out;
    for (const auto& list : lists) {
        out.push_back(int(list.size()));
        for (std::uint64_t t : list) out.push_back(int(t));
    }
    return out;
}

TEST(RetargetClumps, TargetsTakeTheClumpOfTheNearestBoundRoot) {
    // Source strands 0..3 with principal clumps 0, 0, 2 and none; the targets lie nearest to sources 3,
    // 0 and 2: target 0 joins nothing, clump 1 stays empty.
    const std::vector<YMavoRetargetSource> sources = {
        {{0, 0, 0}, 0}, {{10, 0, 0}, 0}, {{20, 0, 0}, 2}, {{30, 0, 0}, -1}};
    const std::vector<Yvec3<float>> targets = {{29, 0, 1}, {1, 0, -1}, {19.5f, 0.5f, 0}};
    EXPECT_EQ(flat(yMavoRetargetClumpLists(sources, targets)), (std::vector<int>{1, 1, 0, 1, 2}));
}

TEST(RetargetClumps, NoSourceInAClumpGivesNoLists) {
    EXPECT_TRUE(yMavoRetargetClumpLists({}, {{0, 0, 0}}).empty());
    EXPECT_TRUE(yMavoRetargetClumpLists({{{0, 0, 0}, -1}}, {{0, 0, 0}}).empty());
    // Sources but no target: every clump present, empty.
    EXPECT_EQ(flat(yMavoRetargetClumpLists({{{0, 0, 0}, 1}}, {})), (std::vector<int>{0, 0}));
}

TEST(RetargetClumps, ManyTargetsAgreeWithABruteForceNearestRoot) {
    std::mt19937 rng(3);
    std::uniform_real_distribution<float> u(-50.0f, 50.0f);
    std::vector<YMavoRetargetSource> sources;
    for (int i = 0; i < 3000; ++i) sources.push_back({{u(rng), u(rng), u(rng)}, int(rng() % 40) - 1});
    std::vector<Yvec3<float>> targets;
    for (int i = 0; i < 2000; ++i) targets.push_back({u(rng), u(rng), u(rng)});
    const auto lists = yMavoRetargetClumpLists(sources, targets);
    std::vector<int> clumpOf(targets.size(), -1);
    for (std::size_t c = 0; c < lists.size(); ++c)
        for (std::uint64_t t : lists[c]) clumpOf[t] = int(c);
    for (std::size_t t = 0; t < targets.size(); ++t) {
        float best = 1e30f;
        int clump = -1;
        for (const auto& s : sources) {
            const float d = (s.first - targets[t]).length2();
            if (d < best) best = d, clump = s.second;
        }
        EXPECT_EQ(clumpOf[t], clump) << t;
    }
    for (const auto& list : lists) EXPECT_TRUE(std::is_sorted(list.begin(), list.end()));
}

}  // namespace
