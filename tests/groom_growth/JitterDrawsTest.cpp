// Jittered interpolation takes its draws in target and vertex order, whatever the thread count.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurInterpolation.h"
#include "YMavoStrand.h"
#include "YRandomizer.h"

namespace {

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// A groomed fur of sources with many straight targets added, and the targets' unjittered blend.
struct JitterFixture {
    YMavoFur fur;
    std::vector<YMavoStrand*> targets;
    std::vector<Yvec3<float>> stubs;

    JitterFixture(std::size_t vertices, std::size_t sources, std::size_t added) : fur(nullptr, vertices) {
        growthtest::groomedSheetWithTargets(fur, sources, added, targets);
        stubs.assign(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    }

    // The positions after one shape pass over the targets, in list order, on `threads` threads.
    std::vector<Yvec3<float>> run(float jitter, int threads, std::uint32_t seed,
                                  const std::vector<YMavoStrand*>& list) {
        std::copy(stubs.begin(), stubs.end(), fur.vertexBuffer().positions.begin());
        fur.growthJitter() = jitter;
        fur.growthRandomizer()->reseed(seed);
        const int old = omp_get_max_threads();
        omp_set_num_threads(threads);
        std::vector<YMavoStrand*> copy = list;
        EXPECT_TRUE(YMavoFurInterpolation::interpolateStrands(fur, copy, YMavoFurInterpolation::ShapePass));
        omp_set_num_threads(old);
        return std::vector<Yvec3<float>>(fur.vertexBuffer().positions.begin(),
                                         fur.vertexBuffer().positions.end());
    }
};

// The unjittered blend plus the wander built from single vector() draws, target after target:
// each segment's draw scaled by the segment's unjittered length and the jitter, accumulated.
std::vector<Yvec3<float>> expectedJitter(const std::vector<Yvec3<float>>& plain,
                                         const std::vector<YMavoStrand*>& list, std::size_t n, float jitter,
                                         YRandomizer& twin) {
    std::vector<Yvec3<float>> out = plain;
    for (const YMavoStrand* t : list) {
        const std::size_t first = t->index() * n;
        Yvec3<float> offset(0.0f, 0.0f, 0.0f);
        for (std::size_t v = 1; v < n; ++v) {
            const Yvec3<float> draw = twin.vector(YRandomizer::Normalize, YRandomizer::Spherical);
            offset += draw * ((plain[first + v] - plain[first + v - 1]).length() * jitter);
            out[first + v] = plain[first + v] + offset;
        }
    }
    return out;
}

void expectSame(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t i = 0; i < a.size(); ++i) {
        ASSERT_EQ(bits(a[i].x), bits(b[i].x)) << i;
        ASSERT_EQ(bits(a[i].y), bits(b[i].y)) << i;
        ASSERT_EQ(bits(a[i].z), bits(b[i].z)) << i;
    }
}

}  // namespace

TEST(JitterDraws, FollowTargetOrderOnOneAndManyThreads) {
    // Enough targets for several blocks of draws, with short strands to keep it quick.
    struct Case {
        std::size_t vertices, added;
    };
    for (const Case& c : {Case{12, 500}, Case{3, 40000}}) {
        SCOPED_TRACE(c.added);
        JitterFixture f(c.vertices, 300, c.added);
        // Reversed, so that list order and strand order differ.
        std::vector<YMavoStrand*> list(f.targets.rbegin(), f.targets.rend());
        const float jitter = 0.25f;
        const std::vector<Yvec3<float>> plain = f.run(0.0f, 1, 3, list);
        YRandomizer twin(3);
        const std::vector<Yvec3<float>> expected = expectedJitter(plain, list, c.vertices, jitter, twin);
        for (int threads : {1, 16}) {
            SCOPED_TRACE(threads);
            expectSame(f.run(jitter, threads, 3, list), expected);
            // The fur's randomizer is left where the single draws leave it.
            EXPECT_TRUE(f.fur.growthRandomizer()->sameState(twin));
        }
    }
}
