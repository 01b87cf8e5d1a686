// Strand interpolation against a brute-force neighbour search, its refusals and its edge cases.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurInterpolation.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YRandomizer.h"

namespace {

using namespace YMavoFurInterpolation;

TEST(StrandWeight, FallsFromOneToZeroAndIgnoresOpposedNormals) {
    // The expected values follow 1 / sqrt(distance / maxDistance) - 1, held between 0 and 1 and
    // multiplied by the cosine held to the same range. For {1, 0.81, 1} that is 1 / 0.9 - 1 =
    // 0.111; for {2, 1, 1} the ratio is 0.5 and the weight 1.414 - 1 = 0.414.
    const struct {
        float maxDistance, distance, cosine, expected;
    } cases[] = {
        {1, 0, 1, 1.0f},
        {1, 0.25f, 1, 1.0f},
        {1, 0.5f, 1, 0.41421356f},
        {1, 1, 1, 0.0f},
        {1, 2, 1, 0.0f},
        {1, 0.25f, -0.5f, 0},
        {1, 0.81f, 1, 0.11111111f},
        {2, 1, 1, 0.41421356f},
        {1, 0.5f, 0.5f, 0.20710678f},
        {1, 0.5f, 3.0f, 0.41421356f},
        // r = 0.99^2: the weight 1/0.99 - 1 ~ 0.0101 still counts; r close enough to 1 falls to 0.
        {1, 0.9801f, 1, 0.01010101f},
        {1, 0.99999f, 1, 0.0f},
    };
    // The tolerance must stay this small: at 0.99999 the plain formula would still give about
    // 5e-6, and the last case expects that to have dropped to 0.
    for (const auto& c : cases)
        EXPECT_NEAR(c.expected, strandToStrandWeight(c.maxDistance, c.distance, c.cosine), 1e-6f)
            << c.maxDistance << " " << c.distance << " " << c.cosine;

    // All three are unit vectors, and up and tilted have the cosine 0.6, so the overloads taking
    // normals must agree with the one taking the cosine directly.
    const Yvec3<float> up(0, 1, 0), tilted(0, 0.6f, 0.8f), down(0, -1, 0);
    EXPECT_FLOAT_EQ(strandToStrandWeight(1, 0.5f, 0.6f), strandToStrandWeight(1, 0.5f, up, tilted));
    // At distance 0.1 agreeing normals would give the full weight of 1, so the zero can only come
    // from the opposed normals.
    EXPECT_EQ(0.0f, strandToStrandWeight(1, 0.1f, up, down));
    // The points differ by 0.5 in y alone, which matches the distance passed explicitly in the
    // other calls.
    const Yvec3<float> a(1, 2, 3), b(1, 2.5f, 3);
    EXPECT_FLOAT_EQ(strandToStrandWeight(1, 0.5f, 0.6f), strandToStrandWeight(1, a, b, 0.6f));
    EXPECT_FLOAT_EQ(strandToStrandWeight(1, 0.5f, 0.6f), strandToStrandWeight(1, a, b, up, tilted));
}

// A groomed fur of sources on a wavy sheet, then straight targets added at the next roots.
class Interpolation : public ::testing::Test {
protected:
    YMavoFur fur{nullptr, 12};
    // Pointers to the fur's own strands, in the order they were added. The tests hand over a copy
    // where they still need this list afterwards, as a density pass can append to the one it is
    // given.
    std::vector<YMavoStrand*> targets;

    void build(std::size_t sources, std::size_t added) {
        growthtest::groomedSheetWithTargets(fur, sources, added, targets);
    }

    // The blend expected for target t, from a sort over every candidate source (double precision
    // distances, the weight function applied as documented).
    std::vector<Yvec3<float>> expectedShape(const YMavoStrand& t, bool preserveLength,
                                            std::vector<float>* colour) {
        // Called after the interpolation has run, so it may read only what that leaves alone: the
        // sources and the target's root.
        const std::size_t n = fur.numVerticesPerStrand();
        const Yvec3<float> root = t.vertices()[0];
        std::vector<std::pair<double, std::size_t>> candidates;
        for (std::size_t i = 0; i < fur.numStrands(); ++i) {
            // No target may act as a source, not even for another target; otherwise the result
            // would depend on the order in which they are shaped.
            if (std::find(targets.begin(), targets.end(), fur.strand(i)) != targets.end()) continue;
            if (!fur.strand(i)->isRootEnabled()) continue;
            candidates.emplace_back(
                (Yvec3<double>(fur.strand(i)->vertices()[0]) - Yvec3<double>(root)).length(), i);
        }
        // Pairs sort by distance first and by strand index on a tie, so the choice of neighbours
        // is repeatable.
        std::sort(candidates.begin(), candidates.end());
        // One candidate more than is blended. The farthest of the k supplies only the distance at
        // which the weight reaches 0, and the loops below stop before it. At least k candidates
        // must exist.
        const std::size_t k = fur.growthNumNeighbors() + 1;
        const float scale = static_cast<float>(candidates[k - 1].first);
        std::vector<float> w;
        for (std::size_t i = 0; i + 1 < k; ++i) {
            const YMavoStrand& s = *fur.strand(candidates[i].second);
            // The floor of 1e-4 keeps the sum above zero when every neighbour weighs nothing, for
            // instance when all of them are as far away as the scale candidate.
            w.push_back(
                std::max(1e-4f, strandToStrandWeight(scale, static_cast<float>(candidates[i].first),
                                                     t.rootSubdMatrix().yAxis, s.rootSubdMatrix().yAxis)));
        }
        const float sum = std::accumulate(w.begin(), w.end(), 0.0f);
        // Filled with the root, so vertex 0 is already final and the loop over v starts at 1.
        std::vector<Yvec3<float>> shape(n, root);
        if (colour) {
            colour->assign(n, 0.0f);
            // Vertex 0 has a colour to blend although its position is fixed, so it is handled
            // apart from the loop below.
            for (std::size_t i = 0; i + 1 < k; ++i)
                (*colour)[0] += (w[i] / sum) * fur.strand(candidates[i].second)->colours()[0].r;
        }
        for (std::size_t v = 1; v < n; ++v) {
            Yvec3<float> p(0, 0, 0), dir(0, 0, 0);
            float length = 0.0f;
            for (std::size_t i = 0; i + 1 < k; ++i) {
                const YMavoStrand& s = *fur.strand(candidates[i].second);
                const Yvec3<float> seg = s.vertices()[v] - s.vertices()[v - 1];
                // Each source is shifted so that its root falls on the target's root. It is not
                // turned into the target's frame.
                p += (w[i] / sum) * (s.vertices()[v] - s.vertices()[0] + root);
                length += (w[i] / sum) * seg.length();
                // A mean of unit directions that is not normalised again: two equal weights at
                // right angles give a length of about 0.71, so a segment comes out shorter where
                // the sources disagree.
                dir += (w[i] / sum) * (seg / seg.length());
                if (colour) (*colour)[v] += (w[i] / sum) * s.colours()[v].r;
            }
            // With preserveLength each vertex builds on the one before it, so v has to rise;
            // without it each vertex stands alone.
            shape[v] = preserveLength ? shape[v - 1] + length * dir : p;
        }
        return shape;
    }
};

TEST_F(Interpolation, BlendsTheNearestSourcesByWeight) {
    build(300, 40);
    // Disabled sources are passed over by enabled targets (their own search set); the first
    // round has every source enabled, so both sets are one.
    for (bool preserveLength : {false, true}) {
        if (preserveLength)
            for (std::size_t i = 0; i < 300; i += 7) fur.strand(i)->isRootEnabled(false);
        fur.growthPreserveLength() = preserveLength;
        // The second round starts from targets the first one has already shaped. That does no
        // harm, because the expected shape takes nothing but the root from them.
        std::vector<YMavoStrand*> list = targets;
        ASSERT_TRUE(interpolateStrands(fur, list, ShapePass));
        EXPECT_EQ(targets.size(), list.size());
        for (const YMavoStrand* t : targets) {
            std::vector<float> red;
            const std::vector<Yvec3<float>> expected = expectedShape(*t, preserveLength, &red);
            for (std::size_t v = 0; v < expected.size(); ++v) {
                EXPECT_LT((expected[v] - t->vertices()[v]).length(), 2e-5f)
                    << "strand " << t->index() << " v " << v;
                // Truncated: a sum a hair under a whole byte loses it.
                EXPECT_NEAR(red[v], t->colours()[v].r, 1.01f);
            }
            // The mark on the targets must be gone once the call returns.
            EXPECT_EQ(0, t->flags() & YMavoStrand::InterpolationTarget);
        }
    }
}

TEST_F(Interpolation, ParallelStraightSourcesGiveAParallelStraightTarget) {
    growthtest::setSheet(fur, 4, 4, 0.0f);
    growthtest::addStraight(fur, 60);
    // Every source straight up with segments of its own length; targets get the weighted mean.
    for (std::size_t i = 0; i < fur.numStrands(); ++i) {
        Yvec3<float>* v = fur.strand(i)->vertices();
        // Segments run from 0.050 to 0.056 depending on the strand but are equal within one
        // strand. Any weighted mean therefore lies in that range and is the same at every vertex,
        // whichever neighbours are chosen.
        const float segment = 0.05f + 0.001f * static_cast<float>(i % 7);
        for (std::size_t k = 1; k < 12; ++k) v[k] = v[0] + Yvec3<float>(0, segment * float(k), 0);
    }
    fur.growthPreserveLength() = true;
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(10, &targets);
    ASSERT_TRUE(interpolateStrands(fur, targets, ShapePass));
    for (const YMavoStrand* t : targets) {
        const Yvec3<float>* v = t->vertices();
        const float first = (v[1] - v[0]).length();
        // The bounds are the shortest and longest source segment with 0.0001 of slack for
        // rounding.
        EXPECT_GT(first, 0.0499f);
        EXPECT_LT(first, 0.0561f);
        for (std::size_t k = 1; k < 12; ++k) {
            EXPECT_NEAR(v[0].x, v[k].x, 1e-5f);
            EXPECT_NEAR(v[0].z, v[k].z, 1e-5f);
            EXPECT_NEAR(first, (v[k] - v[k - 1]).length(), 1e-5f);
        }
    }
}

TEST_F(Interpolation, OneOrTwoStrandsUseTheOtherStrandAsSource) {
    growthtest::setSheet(fur, 2, 2, 0.0f);
    growthtest::addStraight(fur, 2);
    growthtest::groom(fur);
    const YMavoStrand& source = *fur.strand(0);
    YMavoStrand& target = *fur.strand(1);
    // The target is collapsed onto its root, so the shape found afterwards must have come from the
    // source.
    for (std::size_t k = 0; k < 12; ++k) target.vertices()[k] = target.vertices()[0];
    // Zero asks for no neighbour and three for more than exist; both must fall back to the one
    // available source.
    for (std::size_t neighbours : {std::size_t(0), std::size_t(3)}) {
        fur.growthNumNeighbors() = neighbours;
        std::vector<YMavoStrand*> list{&target};
        ASSERT_TRUE(interpolateStrands(fur, list, ShapePass));
        // The only other strand is the source, with all the weight: the same shape at the target's root.
        for (std::size_t k = 0; k < 12; ++k) {
            const Yvec3<float> expected = source.vertices()[k] - source.vertices()[0] + target.vertices()[0];
            EXPECT_LT((expected - target.vertices()[k]).length(), 1e-6f) << k;
        }
        EXPECT_EQ(source.colours()[5].g, target.colours()[5].g);
    }

    // A fur whose only strand is the target has no source at all.
    YMavoFur single(nullptr, 12);
    growthtest::setSheet(single, 2, 2, 0.0f);
    growthtest::addStraight(single, 1);
    const std::vector<Yvec3<float>> before(single.strand(0)->vertices(), single.strand(0)->vertices() + 12);
    std::vector<YMavoStrand*> list{single.strand(0)};
    // Refused because a target cannot be its own source. The checks below require the vertices to
    // be identical and the target mark not to be left behind.
    EXPECT_FALSE(interpolateStrands(single, list));
    EXPECT_TRUE(std::equal(before.begin(), before.end(), single.strand(0)->vertices()));
    EXPECT_EQ(0, single.strand(0)->flags() & YMavoStrand::InterpolationTarget);
}

TEST_F(Interpolation, RefusesWithoutChangingStrands) {
    build(20, 5);
    const std::vector<Yvec3<float>> before(fur.vertexBuffer().positions.begin(),
                                           fur.vertexBuffer().positions.end());
    std::vector<YMavoStrand*> empty;
    // The pass argument is checked as well: neither 0 nor 3 is accepted, even with valid targets.
    EXPECT_FALSE(interpolateStrands(fur, targets, 0));
    EXPECT_FALSE(interpolateStrands(fur, targets, 3));
    // An empty list is refused by the density pass but is a success with nothing to do for the
    // shape pass.
    EXPECT_FALSE(interpolateStrands(fur, empty, DensityPass));
    EXPECT_TRUE(interpolateStrands(fur, empty, ShapePass));

    // Fewer root-enabled sources than the search needs refuses even the density pass.
    for (std::size_t i = 3; i < 20; ++i) fur.strand(i)->isRootEnabled(false);
    EXPECT_FALSE(interpolateStrands(fur, targets, DensityPass));
    EXPECT_FALSE(interpolateStrands(fur, targets, ShapePass));
    // One snapshot covers all the calls above, the accepted empty one included: positions must
    // match exactly, and no source or target may keep the mark.
    EXPECT_TRUE(std::equal(before.begin(), before.end(), fur.vertexBuffer().positions.begin()));
    for (std::size_t i = 0; i < fur.numStrands(); ++i)
        EXPECT_EQ(0, fur.strand(i)->flags() & YMavoStrand::InterpolationTarget);

    // Two vertices per strand are refused in both passes, although nine other strands could serve
    // as sources.
    YMavoFur twoVertices(nullptr, 2);
    growthtest::setSheet(twoVertices, 2, 2, 0.0f);
    growthtest::addStraight(twoVertices, 10);
    std::vector<YMavoStrand*> list{twoVertices.strand(9)};
    EXPECT_FALSE(interpolateStrands(twoVertices, list, DensityPass));
    EXPECT_FALSE(interpolateStrands(twoVertices, list, ShapePass));
}

TEST_F(Interpolation, DensityPassEnablesStrandsTheCountTurnsOn) {
    build(50, 10);
    YMavoStrandAttributes::Attribute<YFraction1>& density = *fur.attributes().densityScaleAttr();
    // With the same density on every source, the blend is 200 whatever the neighbours and weights,
    // so the targets can be checked exactly.
    for (std::size_t i = 0; i < 50; ++i) density.value(i) = YFraction1(200);
    fur.strand(7)->isRootEnabled(false);
    std::vector<YMavoStrand*> list = targets;
    ASSERT_TRUE(interpolateStrands(fur, list, DensityPass));
    for (const YMavoStrand* t : targets) EXPECT_EQ(200, density.value(t->index()).value);
    // 200 / 255 of 60 strands are shown: the first 47; strand 7 came back on and was appended.
    ASSERT_EQ(targets.size() + 1, list.size());
    EXPECT_EQ(fur.strand(7), list.back());
    // The count decides by index alone: sources 47 to 49 and all ten targets, 50 to 59, end up
    // disabled, while strand 7 falls below the limit and is enabled.
    for (std::size_t i = 0; i < fur.numStrands(); ++i) EXPECT_EQ(i < 47, fur.strand(i)->isRootEnabled()) << i;

    // The shape pass leaves DensityScale alone and puts its weighted sum back.
    for (const YMavoStrand* t : targets) density.value(t->index()) = YFraction1(9);
    ASSERT_TRUE(interpolateStrands(fur, list, ShapePass));
    for (const YMavoStrand* t : targets) EXPECT_EQ(9, density.value(t->index()).value);
    EXPECT_NE(nullptr, density.weightedSumFun());
    EXPECT_TRUE(density.flags() & YMavoStrandAttributes::Interpolated);
}

TEST_F(Interpolation, JitterWandersWithinTheSegmentLengths) {
    build(200, 20);
    // Taken before any run. Each run copies it back first, so all three start from the same
    // straight targets.
    const std::vector<Yvec3<float>> stubs(fur.vertexBuffer().positions.begin(),
                                          fur.vertexBuffer().positions.end());
    auto run = [&](float jitter) {
        std::copy(stubs.begin(), stubs.end(), fur.vertexBuffer().positions.begin());
        fur.growthJitter() = jitter;
        // Reseeding makes both jittered runs draw the same random numbers; without it the exact
        // comparison of the two would fail.
        fur.growthRandomizer()->reseed(5);
        std::vector<YMavoStrand*> list = targets;
        EXPECT_TRUE(interpolateStrands(fur, list, ShapePass));
        return std::vector<Yvec3<float>>(fur.vertexBuffer().positions.begin(),
                                         fur.vertexBuffer().positions.end());
    };
    const auto plain = run(0.0f), jittered = run(0.3f), again = run(0.3f);
    EXPECT_EQ(growthtest::maxDistance(jittered, again), 0.0f);
    float moved = 0.0f;
    for (const YMavoStrand* t : targets) {
        const std::size_t first = t->index() * 12;
        float along = 0.0f;
        for (std::size_t k = 1; k < 12; ++k) {
            along += (plain[first + k] - plain[first + k - 1]).length();
            const float offset = (jittered[first + k] - plain[first + k]).length();
            // along is the length of the plain strand up to vertex k. If each segment strays by at
            // most 0.3 of its own length, the strays add up to at most 0.3 * along: 0.15 where
            // along is 0.5. The factor 1.0001 allows for rounding.
            EXPECT_LE(offset, 0.3f * along * 1.0001f);
            moved = std::max(moved, offset);
        }
        EXPECT_EQ(plain[first], jittered[first]);
    }
    // The upper bound alone would also hold if jitter did nothing, so at least one vertex has to
    // move noticeably.
    EXPECT_GT(moved, 0.01f);
}

}  // namespace
