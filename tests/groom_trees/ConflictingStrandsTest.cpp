// The conflict search behind ymMavoConflictingStrands: its segment-distance test against CGAL, the
// conflict graph against all segment pairs, the exact keys the greedy zap relies on, and the same
// choice on one thread and on sixteen.
#include <gtest/gtest.h>

#include <CGAL/Simple_cartesian.h>
#include <CGAL/squared_distance_3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <random>
#include <set>

#include "TreeTestSupport.h"
#include "YMavoConflictingStrands.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"

namespace {

using treetest::V3;
using K = CGAL::Simple_cartesian<double>;

double cgalSegmentDistSq(const V3& a0, const V3& a1, const V3& b0, const V3& b1) {
    const K::Segment_3 s(K::Point_3(a0.x, a0.y, a0.z), K::Point_3(a1.x, a1.y, a1.z));
    const K::Segment_3 t(K::Point_3(b0.x, b0.y, b0.z), K::Point_3(b1.x, b1.y, b1.z));
    return CGAL::to_double(CGAL::squared_distance(s, t));
}

// A segment pair measures an overlap only when CGAL puts the segments within the radius, and never
// when CGAL puts them beyond it: crossing, parallel, end-to-end and skew pairs.
TEST(ConflictSearch, SegmentsOverlapOnlyWhereCGALPutsThemWithinTheRadius) {
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    const double radius = 0.3, r2 = radius * radius;
    int within = 0, overlapping = 0;
    for (int k = 0; k < 200000; ++k) {
        const V3 a0(u(rng), u(rng), u(rng));
        V3 a1(u(rng), u(rng), u(rng));
        V3 b0(u(rng), u(rng), u(rng)), b1(u(rng), u(rng), u(rng));
        if (k % 3 == 0) {
            // Near-parallel neighbours, the pairs strands in a groom mostly make.
            const V3 shift(0.4f * u(rng), 0.4f * u(rng), 0.4f * u(rng));
            b0 = a0 + shift;
            b1 = a1 + shift + V3(0.05f * u(rng), 0.05f * u(rng), 0.05f * u(rng));
        }
        const double d2 = cgalSegmentDistSq(a0, a1, b0, b1);
        const double overlap = YMavoStrandSegmentBVH::PairOverlap(a0, a1, b0, b1, r2);
        if (d2 < r2) ++within;
        if (overlap > 0.0) {
            ++overlapping;
            EXPECT_LT(d2, r2 * (1.0 + 1e-9)) << k;
        }
        if (d2 > r2 * (1.0 + 1e-9)) { EXPECT_EQ(overlap, 0.0) << k; }
    }
    EXPECT_GT(within, 10000);
    EXPECT_GT(overlapping, 5000);
}

class ConflictGraph : public ::testing::Test {
protected:
    void SetUp() override {
        fur = treetest::randomFur(700, 6, 31, 12.0f, 0.6f, 0.2);
        tree.build(fur->strands(), true, -1.0f);
        ASSERT_GT(tree.strands().size(), 400u);
    }
    // Every segment pair of every strand pair, summed per strand pair.
    std::map<std::pair<unsigned long, unsigned long>, double> bruteForce(double radius) const {
        std::map<std::pair<unsigned long, unsigned long>, double> sums;
        const auto& s = tree.strands();
        for (unsigned long i = 0; i < s.size(); ++i)
            for (unsigned long j = i + 1; j < s.size(); ++j) {
                double sum = 0.0;
                for (std::size_t a = 1; a < 6; ++a)
                    for (std::size_t b = 1; b < 6; ++b)
                        sum += YMavoStrandSegmentBVH::PairOverlap(s[i]->vertices()[a - 1], s[i]->vertices()[a],
                                                                  s[j]->vertices()[b - 1], s[j]->vertices()[b],
                                                                  radius * radius);
                if (sum > 0.0) sums[{i, j}] = sum;
            }
        return sums;
    }
    std::unique_ptr<YMavoFur> fur;
    YMavoStrandSegmentBVH tree;
};

TEST_F(ConflictGraph, HoldsEveryConflictingPairTwiceWithItsQuantisedOverlap) {
    const float radius = 0.25f;
    YMavoConflictGraph graph;
    yMavoBuildConflictGraph(tree, radius, graph, nullptr);
    const auto brute = bruteForce(radius);
    ASSERT_GT(brute.size(), 300u);
    const std::size_t n = tree.strands().size();
    ASSERT_EQ(graph.start.size(), n + 1);
    EXPECT_EQ(graph.start[0], 0u);
    EXPECT_EQ(graph.start[n], 2 * brute.size());
    double largest = 0.0;
    for (std::size_t i = 0; i < n; ++i) largest = std::max(largest, graph.key[i]);
    // The quantisation step: the spacing of doubles in the largest key's binade.
    const double step = std::ldexp(1.0, std::ilogb(largest) - 52);
    std::map<std::pair<unsigned long, unsigned long>, int> seen;
    for (std::size_t i = 0; i < n; ++i) {
        double key = 0.0;
        for (std::uint64_t k = graph.start[i]; k < graph.start[i + 1]; ++k) {
            const auto& p = graph.pairs[k];
            ASSERT_NE(p.second, i);
            const auto at = brute.find({std::min<unsigned long>(i, p.second), std::max<unsigned long>(i, p.second)});
            ASSERT_NE(at, brute.end()) << i << " " << p.second;
            EXPECT_LE(p.first, at->second * (1.0 + 1e-12));
            EXPECT_GE(p.first, at->second * (1.0 - 1e-12) - step);
            EXPECT_EQ(std::fmod(p.first, step), 0.0) << "a whole number of steps";
            key += p.first;
            ++seen[{std::min<unsigned long>(i, p.second), std::max<unsigned long>(i, p.second)}];
        }
        EXPECT_EQ(graph.key[i], key);
    }
    for (const auto& s : seen) EXPECT_EQ(s.second, 2);
}

// With no overlap share asked for and no limit, the choice leaves no two conflicting strands.
TEST_F(ConflictGraph, TheGreedyZapLeavesNoConflictAndIsTheSameOnOneThreadAndSixteen) {
    std::vector<unsigned long> chosen[2];
    std::vector<double> keys[2];
    for (int t = 0; t < 2; ++t) {
        treetest::Threads threads(t == 0 ? 1 : 16);
        YMavoConflictGraph graph;
        yMavoBuildConflictGraph(tree, 0.25f, graph, nullptr);
        std::vector<double> lengths(graph.numStrands());
        for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = yMavoConflictStrandLength(tree, i);
        std::size_t conflicting = 0;
        chosen[t] = yMavoGreedyZap(graph, lengths, graph.numStrands(), 0.0, conflicting);
        keys[t] = graph.key;
        const std::set<unsigned long> gone(chosen[t].begin(), chosen[t].end());
        EXPECT_EQ(gone.size(), chosen[t].size());
        for (std::size_t i = 0; i < graph.numStrands(); ++i)
            for (std::uint64_t k = graph.start[i]; k < graph.start[i + 1]; ++k)
                if (graph.pairs[k].first > 0.0) {
                    EXPECT_TRUE(gone.count(i) || gone.count(graph.pairs[k].second)) << i << " " << graph.pairs[k].second;
                }
        EXPECT_GT(conflicting, chosen[t].size());
    }
    EXPECT_EQ(chosen[0], chosen[1]);
    EXPECT_EQ(keys[0], keys[1]);
}

// Strands with segments that are not finite: those segments stay out of the tree, a strand with none
// left is never met by it, and every strand is still searched, on one thread and on sixteen.
TEST_F(ConflictGraph, StrandsWithSegmentsLeftOutOfTheTreeAreStillSearched) {
    const float radius = 0.25f;
    const auto before = bruteForce(radius);
    // Strands with conflicts lose a vertex at the root, in the middle or at the tip; two lose all.
    std::vector<unsigned long> hit;
    for (const auto& pair : before)
        if (hit.empty() || hit.back() != pair.first.first) hit.push_back(pair.first.first);
    ASSERT_GT(hit.size(), 10u);
    auto& positions = fur->vertexBuffer().positions;
    const auto vertexAt = [&](unsigned long k, std::size_t v) -> V3& {
        return positions[std::size_t(tree.strands()[k]->vertices() - positions.data()) + v];
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (std::size_t h = 0; h < 8; ++h) vertexAt(hit[h], (h % 3) * 2 + (h % 3 == 2)) = V3(nan, 0, 0);
    for (std::size_t h = 8; h < 10; ++h)
        for (std::size_t v = 0; v < 6; ++v) vertexAt(hit[h], v) = V3(0, nan, 0);
    tree.build(fur->strands(), true, -1.0f);
    const auto brute = bruteForce(radius);
    ASSERT_GT(brute.size(), 300u);
    ASSERT_LT(brute.size(), before.size());
    // Some strands that lost a vertex still conflict through their other segments.
    std::size_t stillConflicting = 0;
    for (std::size_t h = 0; h < 10; ++h) {
        const bool left = std::any_of(brute.begin(), brute.end(), [&](const auto& pair) {
            return pair.first.first == hit[h] || pair.first.second == hit[h];
        });
        if (h < 8) {
            stillConflicting += left;
        } else {
            EXPECT_FALSE(left) << "a strand without a finite segment conflicts with nothing";
        }
    }
    EXPECT_GT(stillConflicting, 0u);
    const std::size_t n = tree.strands().size();
    for (const int count : {1, 16}) {
        SCOPED_TRACE(testing::Message() << count << " threads");
        treetest::Threads threads(count);
        YMavoConflictGraph graph;
        yMavoBuildConflictGraph(tree, radius, graph, nullptr);
        ASSERT_EQ(n + 1, graph.start.size());
        EXPECT_EQ(2 * brute.size(), graph.start[n]);
        std::map<std::pair<unsigned long, unsigned long>, int> seen;
        for (unsigned long i = 0; i < n; ++i) {
            for (std::uint64_t k = graph.start[i]; k < graph.start[i + 1]; ++k) {
                const std::pair<unsigned long, unsigned long> key{std::min(i, graph.pairs[k].second),
                                                                  std::max(i, graph.pairs[k].second)};
                EXPECT_TRUE(brute.count(key)) << i << " " << graph.pairs[k].second;
                ++seen[key];
            }
        }
        EXPECT_EQ(brute.size(), seen.size());
        for (const auto& s : seen) EXPECT_EQ(2, s.second);
    }
}

std::vector<V3> straight(float x, float y, float z0, float length) {
    std::vector<V3> v;
    for (int k = 0; k < 6; ++k) v.emplace_back(x, y, z0 + length * float(k) / 5.0f);
    return v;
}

// Overlaps that do not sum exactly in double (0.1-ish lengths) still leave the partner of a chosen
// strand at exactly 0, so it is not chosen too.
TEST(ConflictChoice, OfTwoStrandsInConflictOnlyOneIsChosenAndTheOthersKeyIsExactlyZero) {
    const auto fur = treetest::furOf({straight(0.0f, 0.0f, 0.1f, 0.7f), straight(0.013f, 0.0f, 0.13f, 0.7f),
                                      straight(5.0f, 0.0f, 0.0f, 1.0f), straight(5.02f, 0.0f, 0.3f, 1.0f),
                                      straight(5.0f, 0.021f, 0.1f, 1.0f)});
    YMavoStrandSegmentBVH tree;
    tree.build(fur->strands(), true, -1.0f);
    YMavoConflictGraph graph;
    yMavoBuildConflictGraph(tree, 0.05f, graph, nullptr);
    std::vector<double> lengths(graph.numStrands());
    for (std::size_t i = 0; i < lengths.size(); ++i) lengths[i] = yMavoConflictStrandLength(tree, i);
    std::size_t conflicting = 0;
    const std::vector<unsigned long> chosen = yMavoGreedyZap(graph, lengths, 5, 0.0, conflicting);
    EXPECT_EQ(conflicting, 5u);
    // One of the pair, then of the triple the one that conflicts with both others (or one and then
    // another of the two left in conflict).
    const std::set<unsigned long> gone(chosen.begin(), chosen.end());
    EXPECT_EQ(gone.count(0) + gone.count(1), 1u);
    const unsigned long left = gone.count(0) ? 1 : 0;
    double key = graph.key[left];
    for (std::uint64_t k = graph.start[left]; k < graph.start[left + 1]; ++k)
        if (gone.count(graph.pairs[k].second)) key -= graph.pairs[k].first;
    EXPECT_EQ(key, 0.0);
    // No limit: nothing chosen, the conflicts still counted.
    EXPECT_TRUE(yMavoGreedyZap(graph, lengths, 0, 0.0, conflicting).empty());
    EXPECT_EQ(conflicting, 5u);
    // Overlaps short of the whole length: the pair (0.67 of 0.7) is passed over, the triple's middle
    // strand (0.7 + 0.8 of 1) is not.
    const std::vector<unsigned long> whole = yMavoGreedyZap(graph, lengths, 5, 1.0, conflicting);
    EXPECT_FALSE(whole.empty());
    for (unsigned long i : whole) EXPECT_GE(i, 2u);
}

TEST(ConflictChoice, TheSearchReportsItsProgressAndSummaryAndGivesFurIndices) {
    auto fur = treetest::furOf({straight(0.0f, 0.0f, 0.0f, 1.0f), straight(9.0f, 0.0f, 0.0f, 1.0f),
                                straight(0.004f, 0.0f, 0.0f, 1.0f)});
    fur->strand(1)->isMaskEnabled(false);
    char* text = nullptr;
    std::size_t size = 0;
    std::FILE* out = open_memstream(&text, &size);
    ASSERT_NE(out, nullptr);
    YMavoConflictSettings settings;
    ASSERT_GT(fur->width(), 0.005f);
    const std::vector<unsigned long> chosen = yMavoFindConflictingStrands(*fur, settings, out);
    std::fclose(out);
    const std::string written(text, size);
    std::free(text);
    ASSERT_EQ(chosen.size(), 1u);
    EXPECT_TRUE(chosen[0] == 0 || chosen[0] == 2) << "a fur index, the disabled strand left out";
    EXPECT_EQ(written, "\rymMavoConflictingStrands - 0%\rymMavoConflictingStrands - 50%\rymMavoConflictingStrands - "
                       "100%\nymMavoConflictingStrands -  total:2  conflicting:2  zap:1\n");
    // A fur without enabled strands.
    for (std::size_t i = 0; i < fur->numStrands(); ++i) fur->strand(i)->isMaskEnabled(false);
    out = open_memstream(&text, &size);
    EXPECT_TRUE(yMavoFindConflictingStrands(*fur, settings, out).empty());
    std::fclose(out);
    EXPECT_EQ(std::string(text, size),
              "\rymMavoConflictingStrands - 0%\nymMavoConflictingStrands -  total:0  conflicting:0  zap:0\n");
    std::free(text);
}

}  // namespace
