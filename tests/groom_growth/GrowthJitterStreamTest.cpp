// The jitter of grown strands against the seed's own Mersenne Twister sequence (std::mt19937, not
// the fur's randomizer): strands added after a fresh growth draw from the seed's start, and
// strands added again after the density was lowered draw from the seed's sequence past three
// draws per strand kept, whatever earlier additions drew.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurGrowth.h"

namespace {

constexpr std::size_t kVertices = 12;
constexpr long kSeed = 4711;
constexpr float kJitter = 0.3f;

// Unit vectors as the growth's jitter takes them: three signed draws of one output each
// (2 u 2^-32 - 1, for z, y and x), redrawn while outside the unit ball, then made unit length.
class ReferenceDraws {
public:
    ReferenceDraws(std::uint32_t seed, unsigned long long skip) : m_engine(seed) { m_engine.discard(skip); }

    Yvec3<float> next() {
        for (;;) {
            Yvec3<float> v;
            v.z = signedDraw();
            v.y = signedDraw();
            v.x = signedDraw();
            if (v.length2() > 1.0f) continue;
            if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return Yvec3<float>(1.0f, 0.0f, 0.0f);
            v.normalize();
            return v;
        }
    }

private:
    float signedDraw() { return 2.0f * (static_cast<float>(m_engine()) * 0x1p-32f) - 1.0f; }
    std::mt19937 m_engine;
};

// The strands of a groomed sheet as they stand after each step of density changes.
struct Route {
    std::vector<std::vector<Yvec3<float>>> steps;
};

// Grows a fresh fur to the first count, grooms it, then grows to each further count in turn.
Route grow(float jitter, const std::vector<float>& counts) {
    YMavoFur fur(nullptr, kVertices);
    growthtest::setSheet(fur, 8, 6, 0.3f);
    fur.growthSeed(kSeed);
    fur.growthJitter() = jitter;
    Route route;
    for (std::size_t i = 0; i < counts.size(); ++i) {
        fur.density() = counts[i] / fur.calculateTotalArea();
        YMavoFurGrowth::grow(fur, nullptr);
        if (i == 0) growthtest::groom(fur);
        route.steps.emplace_back(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    }
    return route;
}

// The unjittered strands `first` to `end` with the wander of the reference draws added, target
// after target: each segment's draw scaled by its unjittered length and the jitter, accumulated.
std::vector<Yvec3<float>> withWander(const std::vector<Yvec3<float>>& plain, std::size_t first, std::size_t end,
                                     ReferenceDraws& draws) {
    std::vector<Yvec3<float>> out = plain;
    for (std::size_t s = first; s < end; ++s) {
        Yvec3<float> offset(0.0f, 0.0f, 0.0f);
        for (std::size_t v = 1; v < kVertices; ++v) {
            const std::size_t at = s * kVertices + v;
            offset += draws.next() * ((plain[at] - plain[at - 1]).length() * kJitter);
            out[at] = plain[at] + offset;
        }
    }
    return out;
}

std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

// Vertex for vertex, bit for bit; stops at the first difference.
void expectSame(const std::vector<Yvec3<float>>& expected, const std::vector<Yvec3<float>>& actual,
                const char* what) {
    ASSERT_EQ(expected.size(), actual.size()) << what;
    for (std::size_t i = 0; i < expected.size(); ++i)
        for (int c = 0; c < 3; ++c)
            ASSERT_EQ(bits(expected[i][c]), bits(actual[i][c]))
                << what << ": strand " << i / kVertices << " vertex " << i % kVertices << " component " << c;
}

}  // namespace

TEST(GrowthJitterStream, AddedStrandsDrawTheSeedsSequence) {
    // 300 fresh, then 300 added, then lowered to 200, then raised to 500 again.
    const std::vector<float> counts = {300.5f, 600.5f, 200.5f, 500.5f};
    const Route plain = grow(0.0f, counts);
    const Route jittered = grow(kJitter, counts);
    ASSERT_EQ(600 * kVertices, plain.steps[1].size());
    ASSERT_EQ(500 * kVertices, plain.steps[3].size());

    // The fresh strands carry no jitter.
    expectSame(plain.steps[0], jittered.steps[0], "fresh growth");

    // Added right after the fresh growth: the seed's sequence from its start.
    ReferenceDraws afterFresh(kSeed, 0);
    expectSame(withWander(plain.steps[1], 300, 600, afterFresh), jittered.steps[1], "added after fresh growth");

    // Lowered: the strands kept are untouched.
    expectSame(std::vector<Yvec3<float>>(jittered.steps[1].begin(), jittered.steps[1].begin() + 200 * kVertices),
               jittered.steps[2], "lowered");

    // Raised again: the seed's sequence restarted, three draws passed over per strand kept, not
    // the sequence where the earlier addition left it.
    ReferenceDraws afterShrink(kSeed, 3ull * 200);
    expectSame(withWander(plain.steps[3], 200, 500, afterShrink), jittered.steps[3], "added after lowering");
}
