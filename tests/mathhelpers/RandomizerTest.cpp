/*
 * Checks the YRandomizer sequence against outside references and against itself. Draws are held
 * against numpy and std::mt19937, and vectors against a rebuild of them from std::mt19937 words.
 * Single draws in turn serve as the reference for the bulk calls and for discard. The usual
 * pattern is two randomizers with the same seed, one taking the call under test and the other the
 * equivalent single draws in the same order, after which results and end states must agree. A draw
 * added to one side alone shifts the comparisons that follow it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "RandomizerChecks.h"
#include "YRandomizer.h"
#include "mavotest/Process.h"

namespace {

// The first `count` draws of value(Uniform) for `seed`, computed by numpy's MT19937 with the classic
// single-integer seeding, each output converted to float32 and scaled by 2^-32.
std::vector<float> numpyUniform(std::uint32_t seed, int count) {
    const std::string script =
        "import sys, numpy as np\n"
        "seed, n = int(sys.argv[1]), int(sys.argv[2])\n"
        "u = np.random.RandomState(seed).randint(0, 2 ** 32, size=n, dtype=np.uint64)\n"
        "x = u.astype(np.float32) * np.float32(2.0 ** -32)\n"
        "print(' '.join(x.astype(np.float32).view(np.uint32).astype(str)))\n";
    // The values come back as the decimal integers of their float32 bit patterns, so no digit is
    // lost in printing and parsing, and the comparison can be exact.
    const mavotest::ProcessResult r = mavotest::runProcess(
        {mavotest::systemPython(), "-c", script, std::to_string(seed), std::to_string(count)});
    // A failure here is recorded without stopping, since a fatal gtest assertion cannot be used in
    // a function that returns a value. The caller's size check stops the test when the output is
    // short.
    EXPECT_EQ(r.exitCode, 0);
    std::istringstream in(r.out);
    std::vector<float> values;
    std::uint32_t bits;
    while (in >> bits) {
        float f;
        static_assert(sizeof f == sizeof bits);
        std::memcpy(&f, &bits, sizeof f);
        values.push_back(f);
    }
    return values;
}

}  // namespace

TEST(Randomizer, MatchesTheReferenceMersenneTwister) {
    for (std::uint32_t seed : {0u, 1u, 5489u, 20240613u, 4294967295u}) {
        SCOPED_TRACE(seed);
        const std::vector<float> ref = numpyUniform(seed, 2000);
        ASSERT_EQ(ref.size(), 2000u);
        YRandomizer rnd(seed);
        for (std::size_t i = 0; i < ref.size(); ++i) ASSERT_EQ(rnd.value(YRandomizer::Uniform), ref[i]) << i;
    }
    // The 10000th output for the default seed 5489 is the published check value 4123659995.
    YRandomizer rnd(5489);
    for (int i = 0; i < 9999; ++i) rnd.value(YRandomizer::Uniform);
    // The expected word goes through the same float rounding as the draw. Float32 steps by 256 in
    // this range, so the value matches the rounded word and not all of its low bits.
    EXPECT_EQ(rnd.value(YRandomizer::Uniform), static_cast<float>(4123659995u) * 0x1p-32f);
}

TEST(Randomizer, ReseedRepeatsAndSignedIsTwiceMinusOne) {
    YRandomizer a(77), b(77);
    std::vector<float> first;
    for (int i = 0; i < 100; ++i) {
        const float x = a.value(YRandomizer::Uniform);
        const float s = b.value(YRandomizer::Signed);
        EXPECT_EQ(s, 2.0f * x - 1.0f);
        EXPECT_GE(x, 0.0f);
        // The upper bound is inclusive: words from 4294967168 up round to 2^32 as float32, and the
        // scaling by 2^-32 then gives exactly 1.
        EXPECT_LE(x, 1.0f);
        EXPECT_GE(s, -1.0f);
        first.push_back(x);
    }
    a.needsResync(true);
    a.reseed(77);
    EXPECT_TRUE(a.needsResync());  // reseeding leaves the flag alone
    for (float x : first) EXPECT_EQ(a.value(YRandomizer::Uniform), x);
    a.needsResync(false);
    EXPECT_FALSE(a.needsResync());
    EXPECT_FALSE(YRandomizer(3).needsResync());
}

TEST(Randomizer, VectorDrawsZThenYThenX) {
    for (auto shape : {YRandomizer::Cube, YRandomizer::Spherical}) {
        YRandomizer vec(9), twin(9);
        for (int n = 0; n < 500; ++n) {
            const Yvec3<float> v = vec.vector(YRandomizer::NoNormalize, shape);
            float x, y, z;
            // A rejected triple is thrown away whole and three new words are drawn; keeping a
            // component would put the twin out of step. For Cube the condition is false at once
            // and the body runs once.
            do {
                z = twin.value(YRandomizer::Signed);
                y = twin.value(YRandomizer::Signed);
                x = twin.value(YRandomizer::Signed);
            } while (shape == YRandomizer::Spherical && x * x + y * y + z * z > 1.0f);
            ASSERT_EQ(v.x, x);
            ASSERT_EQ(v.y, y);
            ASSERT_EQ(v.z, z);
            if (shape == YRandomizer::Spherical) {
                ASSERT_LE(v.length2(), 1.0f);
            }
        }
    }
}

TEST(Randomizer, NormalizedSphericalVectorsAreUniformDirections) {
    YRandomizer rnd(2024);
    const int n = 40000;
    double sum[3] = {0, 0, 0};
    int octants[8] = {};
    for (int i = 0; i < n; ++i) {
        const Yvec3<float> v = rnd.vector(YRandomizer::Normalize, YRandomizer::Spherical);
        ASSERT_NEAR(v.length(), 1.0f, 1e-6f);
        for (int c = 0; c < 3; ++c) sum[c] += v[c];
        // The signs form a three-bit index: a positive x adds 1, y adds 2 and z adds 4, so (+, -,
        // +) counts in octant 5.
        ++octants[(v.x > 0) + 2 * (v.y > 0) + 4 * (v.z > 0)];
    }
    // Mean of uniform unit vectors is 0 with standard error 1 / sqrt(3n) per component.
    for (double s : sum) EXPECT_LT(std::fabs(s / n), 5.0 / std::sqrt(3.0 * n));
    // Each octant expects 5000 of the 40000 directions, give or take 5 * sqrt(5000), about 354.
    // The binomial deviation is about 66, so the limit lies a little over five deviations out, and
    // the fixed seed makes the outcome repeatable.
    for (int o : octants) EXPECT_NEAR(o, n / 8.0, 5.0 * std::sqrt(n / 8.0));

    YRandomizer cube(5);
    for (int i = 0; i < 1000; ++i) {
        ASSERT_NEAR(cube.vector(YRandomizer::Normalize, YRandomizer::Cube).length(), 1.0f, 1e-6f);
    }
}

namespace {

using Shape = YRandomizer::Shape;
using Normalization = YRandomizer::Normalization;

constexpr std::uint32_t kSeeds[] = {0u, 1u, 5489u, 20240613u, 4294967295u};
// Words drawn before the bulk call: fresh, inside a state, and one or two words before a twist.
constexpr std::size_t kOffsets[] = {0, 1, 2, 311, 622, 623, 624, 625, 1249};
// Around one state of 624 words (208 triples) and its multiples.
constexpr std::size_t kCounts[] = {0,   1,   2,    3,    207,  208,  209,  311,  312, 623,
                                   624, 625, 1247, 1248, 1249, 1871, 1872, 1873, 5000};
constexpr Shape kShapes[] = {YRandomizer::Cube, YRandomizer::Spherical};
constexpr Normalization kNormalizations[] = {YRandomizer::NoNormalize, YRandomizer::Normalize};

using randomizertest::bits;
using randomizertest::sameVector;

// A randomizer that has drawn `offset` words.
YRandomizer advanced(std::uint32_t seed, std::size_t offset) {
    YRandomizer r(seed);
    // raw() moves on by one word, so offset 623 leaves one word of the first state, and a Cube
    // triple drawn next takes z from it and y and x from the next state.
    for (std::size_t i = 0; i < offset; ++i) r.raw();
    return r;
}

// What vector() was built on: std::mt19937 outputs, scaled, drawn z first, rejected outside the
// unit ball and normalised by Yvec3::normalize().
Yvec3<float> stdVector(std::mt19937& engine, Normalization normalization, Shape shape) {
    // Each step is done in float, since a calculation carried in double could differ in the last
    // bit and the vectors are compared bit for bit.
    auto draw = [&] { return 2.0f * (static_cast<float>(engine()) * 0x1p-32f) - 1.0f; };
    Yvec3<float> v;
    do {
        v.z = draw();
        v.y = draw();
        v.x = draw();
    } while (shape == YRandomizer::Spherical && v.length2() > 1.0f);
    if (normalization == YRandomizer::Normalize) {
        // The zero vector has no direction, so it maps to the x axis before normalize() is
        // reached. It takes three words in a row close to 2^31, each giving 2 * 0.5 - 1 = 0.
        if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return Yvec3<float>(1.0f, 0.0f, 0.0f);
        v.normalize();
    }
    return v;
}

}  // namespace

TEST(Randomizer, MatchesStdMt19937AcrossManyTwists) {
    // Bulk chunks of irregular sizes, so that chunks start and end everywhere in a state.
    const std::size_t chunks[] = {1, 623, 624, 625, 2, 2000, 7, 1248, 311};
    for (std::uint32_t seed : {0u, 1u, 42u, 5489u, 0x9908b0dfu, 0x80000000u, 4294967295u}) {
        SCOPED_TRACE(seed);
        std::mt19937 single(seed), bulk(seed);
        YRandomizer a(seed), b(seed);
        for (int i = 0; i < 624 * 9 + 5; ++i) ASSERT_EQ(a.raw(), single()) << i;
        std::vector<std::uint32_t> out;
        // b and bulk carry on from chunk to chunk: the first two, 1 and 623, end exactly at a
        // state's end, the third takes one whole state, and the fourth, 625, stops one word into
        // the next.
        for (std::size_t n : chunks) {
            out.assign(n, 0u);
            b.raw(out.data(), n);
            for (std::size_t i = 0; i < n; ++i) ASSERT_EQ(out[i], bulk()) << n << " " << i;
        }
    }
}

TEST(Randomizer, VectorsMatchTheirStdMt19937Construction) {
    for (std::uint32_t seed : kSeeds)
        for (Shape shape : kShapes)
            for (Normalization normalization : kNormalizations) {
                SCOPED_TRACE(::testing::Message() << seed << " " << shape << " " << normalization);
                std::mt19937 engine(seed);
                YRandomizer rnd(seed);
                for (int i = 0; i < 3000; ++i)
                    ASSERT_TRUE(
                        sameVector(rnd.vector(normalization, shape), stdVector(engine, normalization, shape)))
                        << i;
                // Equal next words show that both sides took the same number of words, rejected
                // triples included.
                EXPECT_EQ(rnd.raw(), engine());
            }
}

TEST(Randomizer, BulkDrawsEqualSingleDraws) {
    for (std::uint32_t seed : kSeeds)
        for (std::size_t offset : kOffsets)
            for (std::size_t count : kCounts) {
                SCOPED_TRACE(::testing::Message()
                             << "seed " << seed << " offset " << offset << " count " << count);
                // Raw words and both kinds of value.
                {
                    YRandomizer bulk = advanced(seed, offset), single = advanced(seed, offset);
                    // With count 0 the vector is empty and data() may be null; the call must still
                    // be accepted and leave the state as it was.
                    std::vector<std::uint32_t> out(count);
                    bulk.raw(out.data(), count);
                    for (std::size_t i = 0; i < count; ++i) ASSERT_EQ(out[i], single.raw()) << i;
                    // Equal outputs do not prove equal positions: a bulk call could have drawn
                    // ahead, and this is where it would show.
                    ASSERT_TRUE(bulk.sameState(single));
                }
                for (auto type : {YRandomizer::Uniform, YRandomizer::Signed}) {
                    YRandomizer bulk = advanced(seed, offset), single = advanced(seed, offset);
                    std::vector<float> out(count);
                    bulk.values(out.data(), count, type);
                    for (std::size_t i = 0; i < count; ++i)
                        ASSERT_EQ(bits(out[i]), bits(single.value(type))) << i;
                    ASSERT_TRUE(bulk.sameState(single));
                }
                for (Shape shape : kShapes)
                    for (Normalization normalization : kNormalizations) {
                        SCOPED_TRACE(::testing::Message() << shape << " " << normalization);
                        YRandomizer bulk = advanced(seed, offset), single = advanced(seed, offset);
                        std::vector<Yvec3<float>> out(count);
                        // Here count is a number of finished vectors, not of words. At offset 622
                        // the first triple takes the last two words of one state and the first of
                        // the next, so the bulk path has to carry a triple over a twist.
                        bulk.vectors(out.data(), count, normalization, shape);
                        for (std::size_t i = 0; i < count; ++i)
                            ASSERT_TRUE(sameVector(out[i], single.vector(normalization, shape))) << i;
                        ASSERT_TRUE(bulk.sameState(single));
                        ASSERT_EQ(bulk.raw(), single.raw());
                    }
            }
}

TEST(Randomizer, DiscardSkipsWhatDrawsWouldUse) {
    for (std::uint32_t seed : kSeeds)
        for (std::size_t offset : kOffsets)
            for (std::size_t count : kCounts) {
                SCOPED_TRACE(::testing::Message() << seed << " " << offset << " " << count);
                YRandomizer skipped = advanced(seed, offset), drawn = advanced(seed, offset);
                skipped.discard(count);
                for (std::size_t i = 0; i < count; ++i) drawn.value(YRandomizer::Uniform);
                ASSERT_TRUE(skipped.sameState(drawn));
                ASSERT_EQ(skipped.raw(), drawn.raw());
            }
    // A long skip lands where std::mt19937's own discard does.
    std::mt19937 engine(77);
    YRandomizer rnd(77);
    engine.discard(3000001);
    rnd.discard(3000001);
    EXPECT_EQ(rnd.raw(), engine());
}

TEST(Randomizer, MixedSingleAndBulkCallsStayInStep) {
    for (std::uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        YRandomizer bulk(seed), single(seed);
        std::mt19937 script(seed + 1);
        std::vector<Yvec3<float>> vectors;
        std::vector<float> values;
        for (int step = 0; step < 300; ++step) {
            // All four choices are drawn in every step, whether or not the case uses them. Counts
            // run from 0 to 699, so one bulk call can cross a state's end, and a call for 699
            // vectors takes at least 2097 words.
            const std::size_t count = script() % 700;
            const Shape shape = kShapes[script() % 2];
            const Normalization normalization = kNormalizations[script() % 2];
            switch (script() % 5) {
                case 0:
                    ASSERT_TRUE(
                        sameVector(bulk.vector(normalization, shape), single.vector(normalization, shape)));
                    break;
                case 1:
                    ASSERT_EQ(bulk.raw(), single.raw());
                    break;
                case 2:
                    vectors.resize(count);
                    bulk.vectors(vectors.data(), count, normalization, shape);
                    for (const Yvec3<float>& v : vectors)
                        ASSERT_TRUE(sameVector(v, single.vector(normalization, shape)));
                    break;
                case 3:
                    values.resize(count);
                    bulk.values(values.data(), count, YRandomizer::Signed);
                    for (float v : values) ASSERT_EQ(bits(v), bits(single.value(YRandomizer::Signed)));
                    break;
                default:
                    bulk.discard(count);
                    for (std::size_t i = 0; i < count; ++i) single.raw();
            }
            ASSERT_TRUE(bulk.sameState(single)) << step;
        }
    }
}

TEST(Randomizer, SameStateTellsPositionsApart) {
    YRandomizer a(1), b(1), c(2);
    EXPECT_TRUE(a.sameState(b));
    EXPECT_FALSE(a.sameState(c));
    a.raw();
    EXPECT_FALSE(a.sameState(b));
    // A signed value uses up one word, just as raw() does, so b catches up with a.
    b.value(YRandomizer::Signed);
    EXPECT_TRUE(a.sameState(b));
    // Same position, different seeds.
    c.raw();
    EXPECT_FALSE(a.sameState(c));
    a.needsResync(true);
    EXPECT_TRUE(a.sameState(b));  // the flag is no part of the sequence
}
