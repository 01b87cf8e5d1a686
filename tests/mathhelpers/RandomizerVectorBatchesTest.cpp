// Vector draws prepared in batches and read in any order: the same vectors as single draws.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "RandomizerChecks.h"
#include "YRandomizer.h"
#include "YRandomizerVectorBatches.h"

namespace {

using Shape = YRandomizer::Shape;
using Normalization = YRandomizer::Normalization;

using randomizertest::bits;
using randomizertest::sameVector;

// Reads a batch of `count` vectors the way threads do: pieces of irregular sizes in shuffled order.
std::vector<Yvec3<float>> readShuffled(const YRandomizerVectorBatches& batches, std::size_t slot,
                                       std::size_t count, std::mt19937& script) {
    // The pairs (first, n) cover 0 to count - 1 without gap or overlap, each with 1 to 40 vectors,
    // the last cut to what is left. A count of 0 gives no pieces and an empty result.
    std::vector<std::pair<std::size_t, std::size_t>> pieces;
    for (std::size_t first = 0; first < count;) {
        const std::size_t n = std::min<std::size_t>(count - first, 1 + script() % 40);
        pieces.emplace_back(first, n);
        first += n;
    }
    std::shuffle(pieces.begin(), pieces.end(), script);
    // The filler 7 lies outside the range of the draws, whose components stay within -1 and 1, so
    // an element that no read wrote fails the comparison.
    std::vector<Yvec3<float>> out(count, Yvec3<float>(7.0f, 7.0f, 7.0f));
    for (const auto& [first, n] : pieces) batches.vectors(slot, first, n, out.data() + first);
    return out;
}

// Makes a batch the way threads do: its pieces made in shuffled order.
void makeBatch(YRandomizerVectorBatches& batches, std::size_t slot, std::size_t count, std::mt19937& script) {
    // prepare() comes first, since pieces() is asked about the prepared batch. Each piece is then
    // made exactly once, and no further call is needed to complete the batch.
    batches.prepare(slot, count);
    std::vector<std::size_t> order(batches.pieces(slot));
    for (std::size_t p = 0; p < order.size(); ++p) order[p] = p;
    std::shuffle(order.begin(), order.end(), script);
    for (std::size_t p : order) batches.makePiece(slot, p);
}

}  // namespace

TEST(RandomizerVectorBatches, ReadsInAnyOrderEqualSingleDraws) {
    const std::uint32_t seeds[] = {0u, 5489u, 4294967295u};
    // Words drawn before the first batch: fresh, inside a state, and just before a twist.
    const std::size_t offsets[] = {0, 1, 2, 623, 624, 625};
    // Batch sizes around one state (208 Cube triples) and its multiples, and a long one.
    const std::size_t counts[] = {0, 1, 2, 15, 16, 17, 207, 208, 209, 624, 625, 1873, 20000};
    for (std::uint32_t seed : seeds)
        for (std::size_t offset : offsets)
            for (std::size_t count : counts)
                for (Shape shape : {YRandomizer::Cube, YRandomizer::Spherical})
                    for (Normalization normalization : {YRandomizer::NoNormalize, YRandomizer::Normalize}) {
                        SCOPED_TRACE(::testing::Message()
                                     << "seed " << seed << " offset " << offset << " count " << count
                                     << " shape " << shape << " normalization " << normalization);
                        YRandomizer rnd(seed), twin(seed);
                        for (std::size_t i = 0; i < offset; ++i) rnd.raw(), twin.raw();
                        // A generator of its own does the shuffling, so that piece sizes and order
                        // take nothing from the sequence under test.
                        std::mt19937 script(seed + static_cast<std::uint32_t>(count));
                        YRandomizerVectorBatches batches(rnd, normalization, shape);
                        makeBatch(batches, 0, count, script);
                        // The randomizer is past the batch as soon as it is made.
                        for (const Yvec3<float>& v : readShuffled(batches, 0, count, script))
                            ASSERT_TRUE(sameVector(v, twin.vector(normalization, shape)));
                        // twin has now drawn count vectors, rejected triples included, so equal
                        // states mean that rnd stands right after the last word the batch needed,
                        // not beyond it. For count 0 rnd must not have moved.
                        ASSERT_TRUE(rnd.sameState(twin));
                        ASSERT_TRUE(
                            sameVector(rnd.vector(normalization, shape), twin.vector(normalization, shape)));
                    }
}

TEST(RandomizerVectorBatches, ShortMarginsAreMadeUpWhenCompleting) {
    // A margin far below the expected need: completing each batch must add pieces.
    for (std::size_t count : {20000, 40000, 70001}) {
        YRandomizer rnd(17), twin(17);
        // About pi / 6, or 0.52, of the triples fall inside the ball, so 20000 vectors need about
        // 38200 triples, and the negative margin plans for fewer than that.
        YRandomizerVectorBatches batches(rnd, YRandomizer::Normalize, YRandomizer::Spherical, -60.0);
        std::mt19937 script(static_cast<std::uint32_t>(count));
        // The third batch reuses slot 0, so leftovers of the first, including pieces added to it,
        // must not show. twin runs on through all three, as each batch starts where the one before
        // ended.
        for (std::size_t slot : {0, 1, 0}) {
            makeBatch(batches, slot, count, script);
            for (const Yvec3<float>& v : readShuffled(batches, slot, count, script))
                ASSERT_TRUE(sameVector(v, twin.vector(YRandomizer::Normalize, YRandomizer::Spherical)))
                    << count;
            ASSERT_TRUE(rnd.sameState(twin)) << count;
        }
    }
}

TEST(RandomizerVectorBatches, SuccessiveBatchesFollowOneAnother) {
    // As interpolation takes them: the next batch is prepared in the other slot while the current
    // one is still read; a slot may also be prepared twice in a row.
    const std::size_t counts[] = {2200, 1, 0, 624, 5000, 3, 208, 16, 40000, 17};
    for (Shape shape : {YRandomizer::Cube, YRandomizer::Spherical})
        for (bool alternate : {true, false}) {
            YRandomizer rnd(99), twin(99);
            YRandomizerVectorBatches batches(rnd, YRandomizer::Normalize, shape);
            std::mt19937 script(5);
            std::vector<Yvec3<float>> previous;
            for (std::size_t b = 0; b < std::size(counts); ++b) {
                SCOPED_TRACE(::testing::Message() << shape << " " << alternate << " " << b);
                const std::size_t slot = alternate ? b % YRandomizerVectorBatches::Slots : 1;
                makeBatch(batches, slot, counts[b], script);
                // A copy runs ahead to the expected end of the batch, while twin stays at its
                // start for the comparison of the vectors below.
                YRandomizer after = twin;
                for (std::size_t i = 0; i < counts[b]; ++i) after.vector(YRandomizer::Normalize, shape);
                ASSERT_TRUE(rnd.sameState(after));
                // Preparing one slot leaves the batch in the other as it was.
                if (alternate && b > 0) {
                    // With slots 0 and 1, 1 - slot is the other one. It is read again after the
                    // new batch was made, in a fresh shuffle, and compared with the copy taken
                    // when it was current. The first round has no earlier batch, hence b > 0.
                    const std::vector<Yvec3<float>> again =
                        readShuffled(batches, 1 - slot, previous.size(), script);
                    for (std::size_t i = 0; i < previous.size(); ++i)
                        ASSERT_TRUE(sameVector(again[i], previous[i]));
                }
                previous = readShuffled(batches, slot, counts[b], script);
                for (const Yvec3<float>& v : previous)
                    ASSERT_TRUE(sameVector(v, twin.vector(YRandomizer::Normalize, shape)));
            }
            EXPECT_TRUE(rnd.sameState(twin));
        }
}

TEST(RandomizerVectorBatches, NormalizedColumnsMatchTheSingleNormalization) {
    // Squares of such values lose their meaning: tiny * tiny underflows to 0 and small * small is
    // about 1e-40, a subnormal with few bits left. A computed length of 0 therefore does not prove
    // a zero vector.
    const float tiny = std::numeric_limits<float>::denorm_min(), small = 1e-20f;
    const std::vector<Yvec3<float>> cases = {{0.0f, 0.0f, 0.0f},
                                             {-0.0f, 0.0f, -0.0f},
                                             {1.0f, 0.0f, 0.0f},
                                             {0.0f, -1.0f, 0.0f},
                                             {tiny, 0.0f, 0.0f},
                                             {0.0f, 0.0f, -tiny},
                                             {small, small, small},
                                             {0.3f, -0.4f, 0.5f},
                                             {-0.99f, 0.1f, 0.01f},
                                             {1e-3f, 2e-3f, 0.0f},
                                             {0.57735f, 0.57735f, 0.57735f},
                                             {0.0f, 0.0f, 1e-30f},
                                             {-1.0f, -1.0f, 1.0f}};
    // Every length and rotation, so that four-wide passes and their remainders see each case.
    for (std::size_t n = 0; n <= cases.size(); ++n)
        for (std::size_t shift = 0; shift < cases.size(); ++shift) {
            // mtNormalizeColumns works in place on three separate arrays, so they are filled anew
            // for each pass and the inputs are read again from cases afterwards. With n = 7, for
            // example, one group of four is followed by three leftovers.
            std::vector<float> x(n), y(n), z(n);
            for (std::size_t i = 0; i < n; ++i) {
                const Yvec3<float>& c = cases[(i + shift) % cases.size()];
                x[i] = c.x;
                y[i] = c.y;
                z[i] = c.z;
            }
            ybase::internal::mtNormalizeColumns(x.data(), y.data(), z.data(), n);
            for (std::size_t i = 0; i < n; ++i) {
                const Yvec3<float>& c = cases[(i + shift) % cases.size()];
                Yvec3<float> expected = c;
                // The zero test looks at the components, not at the squared length, so {tiny, 0,
                // 0} goes to normalize() while {-0, 0, -0} counts as zero and becomes (1, 0, 0).
                if (c.x == 0.0f && c.y == 0.0f && c.z == 0.0f) {
                    expected = Yvec3<float>(1.0f, 0.0f, 0.0f);
                } else {
                    expected.normalize();
                }
                ASSERT_TRUE(sameVector(Yvec3<float>(x[i], y[i], z[i]), expected))
                    << n << " " << shift << " " << i;
            }
        }
}

TEST(RandomizerVectorBatches, InBallMaskMatchesTheSingleTest) {
    // Draws in z, y, x order; the unit sphere itself counts as inside.
    const float above = std::nextafter(1.0f, 2.0f), below = std::nextafter(1.0f, 0.0f);
    // above and below are the floats next to 1, so their squares fall just outside and just
    // inside. {0.6, 0.8, 0} is settled by rounding, and the last two cases straddle the sphere: 3
    // * 0.57735^2 is about 0.999999 and 3 * 0.57736^2 about 1.00003.
    const std::vector<Yvec3<float>> cases = {{1.0f, 0.0f, 0.0f},
                                             {0.0f, -1.0f, 0.0f},
                                             {0.0f, 0.0f, 1.0f},
                                             {above, 0.0f, 0.0f},
                                             {below, 0.0f, 0.0f},
                                             {0.6f, 0.8f, 0.0f},
                                             {0.0f, 0.6f, -0.8f},
                                             {0.5f, 0.5f, 0.5f},
                                             {0.5f, 0.5f, 0.71f},
                                             {-1.0f, -1.0f, -1.0f},
                                             {0.0f, 0.0f, 0.0f},
                                             {0.57735f, 0.57735f, 0.57735f},
                                             {0.57736f, 0.57736f, 0.57736f}};
    // Turning the list puts each case into each of the four positions of the mask.
    for (std::size_t shift = 0; shift < cases.size(); ++shift) {
        float draws[12];
        unsigned expected = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            const Yvec3<float>& c = cases[(i + shift) % cases.size()];
            draws[3 * i] = c.z;
            draws[3 * i + 1] = c.y;
            draws[3 * i + 2] = c.x;
            // Bit i stands for triple i. At shift 0 the first three triples lie on the sphere and
            // the fourth uses above, so the mask is 0111 in binary, or 7.
            expected |= ybase::internal::mtInBall(c) ? 1u << i : 0u;
        }
        EXPECT_EQ(ybase::internal::mtInBallMask4(draws), expected) << shift;
    }
}
