// The eccentricity tool through the host's event path: strokes wave strands under the brush and keep their
// length, the effects percentage, floods that wave again, and undo and redo of whole poses.
#include "StrokeSupport.h"

#include <omp.h>

#include <cmath>
#include <cstdint>
#include <sstream>

namespace tooltest {
namespace {

class EccentricityToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext ecc1; setToolTo ecc1; "
                                        "ymMavoEccentricityContext -e -radius 0.15 -fallOff 0 ecc1"));
    }
    std::size_t changedStrands(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t changed = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            changed += std::memcmp(&a[s * n], &b[s * n], n * sizeof(Yvec3<float>)) != 0;
        return changed;
    }
};

TEST_F(EccentricityToolTest, AStrokeWavesTheStrandsUnderTheBrushKeepingRootAndLength) {
    std::vector<float> start;
    for (const YMavoStrand* s : groom().strands()) start.push_back(s->length());
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{80, 90}, {90, 90}, {100, 90}, {110, 90}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::vector<Yvec3<float>> after = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    const std::size_t changed = changedStrands(before, after);
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, groom().numStrands());
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        EXPECT_EQ(after[s * n], before[s * n]) << "roots stay";
        EXPECT_NEAR(groom().strands()[s]->length(), start[s], 1e-4f * start[s] + 1e-5f) << s;
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));
}

TEST_F(EccentricityToolTest, EffectsZeroRecordsAStepAndChangesNothing) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -effects 0 ecc1"));
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{80, 90}, {100, 90}, {120, 90}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -flood ecc1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 2);
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(EccentricityToolTest, FloodsWaveAboutTheChosenShareAndWaveAgain) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -effects 50 ecc1"));
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -flood ecc1"));
    const std::vector<Yvec3<float>> once = positions();
    const std::size_t half = changedStrands(before, once);
    EXPECT_GT(half, groom().numStrands() / 5);
    EXPECT_LT(half, groom().numStrands() * 4 / 5);
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -effects 100 ecc1"));
    ASSERT_TRUE(mayasim::executeMel("ymMavoEccentricityContext -e -flood ecc1"));
    EXPECT_EQ(changedStrands(once, positions()), groom().numStrands()) << "a second flood waves again";
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
}

// 3,000 strands, so that a stroke's brush holds enough of them for every worker to have a share.
class DenseEccentricityToolTest : public EccentricityToolTest {
protected:
    void SetUp() override {
        EccentricityToolTest::SetUp();
        ASSERT_TRUE(plug("masterDensity").setValue(3000.0));
        pull();
    }
};

// Strokes and a flood through the context under settings that reach every part of a step (fall-off and its
// ramp, randomised or fixed frequency, amplitude and offset, the mirror, the wavy mode, penetration, a share
// of the strands), each by a fresh context so that its seeds are the same: the groom after each, after undo
// and after redo is the same on one thread and on sixteen.
TEST_F(DenseEccentricityToolTest, StrokesGiveTheSameGroomOnOneAndSixteenThreads) {
    std::vector<mayasim::PointerEvent> path;
    for (int k = 0; k <= 12; ++k) path.push_back({short(50 + 8 * k), short(70 + 5 * k)});
    expectStrokesAndFloodsAlikeOnOneAndSixteenThreads(
        "ymMavoEccentricityContext", "denseEcc",
        {"-radius 0.15 -fallOff 0",
         "-radius 0.12 -fallOff 0.08 -fallOffRamp \"1,0,2,0.4,1,2\" -mirror false -effects 70",
         "-radius 0.1 -fallOff 0.05 -randomizeFrequency false -randomizeOffset false -wavyMode true",
         "-radius 0.15 -fallOff 0.02 -handlePenetration true -randomizeAmplitude false -opacityRamp "
         "\"0,0.5,2,1,1,2\""},
        path);
}

}  // namespace
}  // namespace tooltest
