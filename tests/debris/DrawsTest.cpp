// The debris draws: the local 48-bit generator against glibc's, the seed formula, the scale
// table's worked examples and the refusal of non-finite weights.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <vector>

#include "FurTestSupport.h"
#include "YMavoDebris.h"
#include "detail/YMavoRand48.h"

namespace {

// srand48 keeps just the low 32 bits of its argument, so the wide seeds check that the local
// generator truncates the same way: 0x123456789ABC has to act as 0x56789ABC. The negative ones
// check that the sign is dropped with the upper half.
const long kSeeds[] = {0, 1, -1, 42, 0x7FFFFFFFL, -0x80000000L, 0x123456789ABCL, -987654321012L, 1700000000L};

// Both generators carry one state that every draw advances by one step, so a single wrong step
// would spoil all later draws. ASSERT therefore stops at the first mismatch, and the comparison is
// exact, with no tolerance for the doubles.
TEST(DebrisRand48, MatchesGlibcSequences) {
    for (long seed : kSeeds) {
        SCOPED_TRACE(seed);
        YMavoRand48 local(seed);
        srand48(seed);
        // Draws 0 and 1 are lrand48, draw 2 is drand48, then the pattern repeats.
        for (int i = 0; i < 2000; ++i) {
            // Alternate the two draws so both advance the same state.
            if (i % 3 == 2) {
                ASSERT_EQ(local.drand48(), ::drand48()) << "draw " << i;
            } else {
                ASSERT_EQ(local.lrand48(), ::lrand48()) << "draw " << i;
            }
        }
    }
}

// The explicit srand48(0) is needed because the process-wide state still holds whatever an earlier
// test left in it.
TEST(DebrisRand48, DefaultStateIsSeedZero) {
    YMavoRand48 local;
    srand48(0);
    for (int i = 0; i < 10; ++i) EXPECT_EQ(local.lrand48(), ::lrand48());
}

// The draws of randomTransformation as the process-wide generator made them: srand48 with the
// seed formula, then lrand48, seven drand48 and one lrand48 for the scale table.
struct GlibcDraws {
    // Kept raw; the caller reduces it modulo the number of prototypes.
    long prototype;
    // In draw order: strand position, rotation x, y, z, then scale x, y, z.
    double e[7];
    long scale;
};

// The order of these calls is the contract under test. Swapping two of them would give each
// quantity another one's number, although the set of numbers stayed the same.
GlibcDraws glibcDraws(long seed) {
    GlibcDraws d;
    srand48(seed);
    d.prototype = ::lrand48();
    for (double& e : d.e) e = ::drand48();
    d.scale = ::lrand48();
    return d;
}

TEST(DebrisDraws, TransformationFollowsTheSeedFormulaAndGlibcDraws) {
    YMavoDebris debris;
    // The value is wider than 32 bits, so a seed formula that narrowed it too early would fail the
    // uniqueSeed comparison.
    debris.seed() = 0x5DEECE66DLL;
    debris.yPositionLimits(0.2f, 0.9f);
    // The limits are given in reverse on purpose. A draw of 0.25 gives 0.25 * 10 + 0.75 * 30 = 25,
    // so the result still lies between 10 and 30.
    debris.xRotationLimits(30.0f, 10.0f);
    debris.yRotationLimits(-90.0f, 90.0f);
    debris.zRotationLimits(0.0f, 360.0f);
    debris.xScaleLimits(0.5f, 2.0f);
    debris.yScaleLimits(1.0f, 3.0f);
    debris.zScaleLimits(0.25f, 0.75f);
    debris.scaleLimits(0.5f, 1.5f);
    debris.scaleMultiplier() = 2.0f;
    furtest::MessageCapture quiet;
    for (int k = 0; k < 7; ++k) debris.editPrototypeSubdKits().push_back(new YMavoDebrisSubdKit("k"));
    // A negative strand is sign-extended to long before the XOR, which sets the upper bits of the
    // seed; both sides must widen in the same way.
    for (int strand : {0, 1, 17, 123456, -5}) {
        for (int index : {0, 1, 2, 9}) {
            SCOPED_TRACE(::testing::Message() << strand << "/" << index);
            // Strand 17 with index 2 contributes 17 ^ 2 = 19 before the debris seed is mixed in.
            // Since XOR is symmetric, strand 0 index 1 and strand 1 index 0 share a seed.
            const long seed = long(strand) ^ long(index) ^ long(debris.seed());
            EXPECT_EQ(debris.uniqueSeed(strand, index), seed);
            const GlibcDraws d = glibcDraws(seed);
            int prototype = -1;
            float t = 0.0f;
            Yvec3<float> rotation(0.0f, 0.0f, 0.0f), scale(1.0f, 1.0f, 1.0f);
            debris.randomTransformation(strand, index, prototype, t, rotation, scale);
            EXPECT_EQ(prototype, int(d.prototype % 7));
            // The blend runs in double and is rounded to float once at the end. The exact
            // comparisons below depend on that; blending in float could differ in the last bit.
            auto between = [&](int i, float min, float max) {
                return float(d.e[i] * max + (1.0 - d.e[i]) * min);
            };
            EXPECT_EQ(t, between(0, 0.2f, 0.9f));
            EXPECT_EQ(rotation.x, between(1, 30.0f, 10.0f));
            EXPECT_GE(rotation.x, 10.0f);
            EXPECT_LE(rotation.x, 30.0f);
            EXPECT_EQ(rotation.y, between(2, -90.0f, 90.0f));
            EXPECT_EQ(rotation.z, between(3, 0.0f, 360.0f));
            // The flat default ramp: table entries i/64 apart from the first sixty-fourth.
            const float* table = debris.scaleRampTable();
            // lrand48 gives 31 bits: the top 6 choose a table interval from 0 to 63 and the low 25
            // the place inside it. A draw of 0x61000000 gives interval 48 and fraction 0.5. Entry
            // i + 1 is at most 64, the last of the table.
            const long i = d.scale >> 25;
            const float f = float(d.scale & 0x1FFFFFF) * std::ldexp(1.0f, -25);
            const float g = table[i] + f * (table[i + 1] - table[i]);
            // The ramp fraction blends the overall limits 0.5 and 1.5, then the multiplier 2
            // applies. With g = 0.25 this is (0.375 + 0.375) * 2 = 1.5, and the same factor goes
            // to all three axes.
            const float s = (g * 1.5f + (1.0f - g) * 0.5f) * 2.0f;
            EXPECT_EQ(scale.x, between(4, 0.5f, 2.0f) * s);
            EXPECT_EQ(scale.y, between(5, 1.0f, 3.0f) * s);
            EXPECT_EQ(scale.z, between(6, 0.25f, 0.75f) * s);
        }
    }
}

// Records five numbers, rewinds the generator, exercises the debris and expects the same five. One
// stray srand48 or lrand48 in the called code would shift or replace them.
TEST(DebrisDraws, ProcessWideSequenceIsLeftAlone) {
    srand48(777);
    std::vector<long> expected;
    for (int i = 0; i < 5; ++i) expected.push_back(::lrand48());
    srand48(777);
    YMavoDebris debris;
    debris.editPrototypeSubdKits().push_back(new YMavoDebrisSubdKit("k"));
    int prototype;
    float t;
    Yvec3<float> r, s;
    for (int i = 0; i < 100; ++i) debris.randomTransformation(i, i + 1, prototype, t, r, s);
    YMavoDebrisInstance instance(3, 4, 0, nullptr, nullptr, nullptr);
    debris.debrisInstanceIsRenderable(instance);
    for (long e : expected) EXPECT_EQ(::lrand48(), e);
}

TEST(DebrisDraws, RenderabilityUsesTheInstancesFirstDraw) {
    YMavoDebris debris;
    debris.seed() = 99;
    int renders = 0;
    for (int strand = 0; strand < 400; ++strand) {
        YMavoDebrisInstance instance(strand, 1, 0, nullptr, nullptr, nullptr);
        // Same seed formula as for placement, with index 1 and debris seed 99, so the answer
        // depends on the instance and not on how often or in which order it is asked.
        srand48(strand ^ 1 ^ 99);
        const double d = ::drand48();
        // Set again on each pass because the end of the loop body leaves the density at 0.
        debris.renderDensity() = 0.5f;
        const bool half = debris.debrisInstanceIsRenderable(instance);
        EXPECT_EQ(half, d < 0.5);
        EXPECT_EQ(half, debris.debrisInstanceIsRenderable(instance)) << "the same half every call";
        renders += half;
        debris.renderDensity() = 1.0f;
        // The comparison is strict and draws lie in [0, 1): density 1 accepts each of them, and
        // density 0 rejects even a draw of exactly 0.
        EXPECT_TRUE(debris.debrisInstanceIsRenderable(instance));
        debris.renderDensity() = 0.0f;
        EXPECT_FALSE(debris.debrisInstanceIsRenderable(instance));
    }
    // About 200 of 400 are expected. The seeds are fixed, so the count is the same on every run.
    EXPECT_GT(renders, 150);
    EXPECT_LT(renders, 250);
}

// ---- Scale table ----

void expectTable(const float* table, std::initializer_list<float> head, std::initializer_list<float> tail) {
    int i = 0;
    for (float v : head) EXPECT_NEAR(table[i++], v, 2e-6f) << "entry " << i - 1;
    // The tail is aligned to the end of the table: three values against 65 entries start at entry
    // 62.
    i = YMavoDebris::ScaleRampTableSize - int(tail.size());
    for (float v : tail) EXPECT_NEAR(table[i++], v, 2e-6f) << "entry " << i - 1;
    EXPECT_EQ(table[0], 0.0f);
    EXPECT_EQ(table[64], 1.0f);
    // Strict growth means no two neighbouring entries coincide, so each interval of the table
    // covers a range of its own.
    for (int k = 1; k < YMavoDebris::ScaleRampTableSize; ++k) EXPECT_GT(table[k], table[k - 1]);
}

TEST(DebrisScaleTable, DefaultWeights) {
    YMavoDebris debris;
    // After the larger first step the listed entries are (1 - 0.023308) / 63 = 0.015503 apart.
    expectTable(debris.scaleRampTable(), {0.0f, 0.023308f, 0.038811f, 0.054314f},
                {0.968994f, 0.984497f, 1.0f});
}

TEST(DebrisScaleTable, ShortOrEmptyTextGivesTheDefaultRamp) {
    YMavoDebris reference;
    // No text, too few numbers for one point, an unreadable first word, and a text that spells out
    // the default ramp itself.
    for (const char* text : {"", "0.5 1", "junk 1 2 3", "0.0 1.0 1 1.0 1.0 1"}) {
        SCOPED_TRACE(text);
        YMavoDebris debris;
        debris.scaleWeights("0.5 1 0");  // something else first
        EXPECT_TRUE(debris.scaleWeights(text));
        for (int k = 0; k < YMavoDebris::ScaleRampTableSize; ++k)
            EXPECT_EQ(debris.scaleRampTable()[k], reference.scaleRampTable()[k]) << k;
    }
}

TEST(DebrisScaleTable, NonPositiveWeightsAreUniform) {
    YMavoDebris debris;
    // With no positive weight left the table falls back to k / 64, so entry 16 is 0.25. This is
    // not the default ramp, whose first step is larger.
    EXPECT_TRUE(debris.scaleWeights("0 0 1 1 -2 1"));
    for (int k = 0; k < YMavoDebris::ScaleRampTableSize; ++k)
        EXPECT_NEAR(debris.scaleRampTable()[k], k / 64.0f, 1e-6f) << k;
}

TEST(DebrisScaleTable, SingleConstantPointAtTheMiddle) {
    YMavoDebris debris;
    EXPECT_TRUE(debris.scaleWeights("0.5 1 0"));
    // Interval 0 is chosen by one draw in 64, so fractions below 0.50732 are rare; the other 63
    // intervals share the rest in steps of about 0.00782.
    expectTable(debris.scaleRampTable(), {0.0f, 0.50732f, 0.515141f}, {0.99218f, 1.0f});
}

TEST(DebrisScaleTable, NonFiniteWeightsAreRefused) {
    YMavoDebris debris;
    // A ramp other than the default, so that a refused text which reset the table would be noticed
    // as well.
    debris.scaleWeights("0.5 1 0");
    const std::vector<float> before(debris.scaleRampTable(), debris.scaleRampTable() + 65);
    // 1e50 is finite as a double but overflows float, so it has to be refused along with the
    // spelled-out infinities. Position and weight are both covered.
    for (const char* text : {"0 nan 1 1 1 1", "0 1 1 inf 1 1", "0 1 -INFINITY", "0 1e50 1", "NAN 1 1"}) {
        SCOPED_TRACE(text);
        furtest::MessageCapture capture;
        EXPECT_FALSE(debris.scaleWeights(text));
        EXPECT_NE(capture.errors().find("YMavoDebris::scaleWeights()"), std::string::npos);
        EXPECT_EQ(std::vector<float>(debris.scaleRampTable(), debris.scaleRampTable() + 65), before);
    }
    const Yvec3<float> bad[] = {{1.0f, std::numeric_limits<float>::quiet_NaN(), 1.0f}};
    furtest::MessageCapture capture;
    EXPECT_FALSE(debris.scaleWeights(bad, 1));
}

TEST(DebrisScaleTable, DrawsFollowTheRamp) {
    // A ramp rising linearly from 0 to 1: fractions below 1/2 take about a quarter of the draws.
    YMavoDebris debris;
    // A weight proportional to x makes the share of draws below x equal to x squared, hence 0.5 *
    // 0.5 = 0.25 below one half.
    EXPECT_TRUE(debris.scaleWeights("0 0 1 1 1 1"));
    YMavoRand48 random(5);
    int below = 0;
    const int n = 20000;
    for (int i = 0; i < n; ++i) {
        const float g = debris.randomScaleRamp(random);
        ASSERT_GE(g, 0.0f);
        ASSERT_LT(g, 1.0f);
        below += g < 0.5f;
    }
    // The standard deviation of this share over 20000 draws is about 0.003, so 0.02 is a wide
    // margin.
    EXPECT_NEAR(double(below) / n, 0.25, 0.02);
}

}  // namespace
