// The eccentricity tool through the host's event path: strokes wave strands under the brush and keep their
// length, the effects percentage, floods that wave again, and undo and redo of whole poses.
#include "StrokeSupport.h"

#include <maya/MDGModifier.h>

#include <omp.h>

#include "YRampText.h"
#include "eccentricity/YmMavoEccentricityGlobal.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <set>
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

// The fur node of a stroke deleted while the stroke goes on, with a second fur node on the same mesh
// selected so that the brush still finds the surface: the next drag says the stroke has no fur node and
// leaves the second groom alone, and the release still ends the stroke.
TEST_F(EccentricityToolTest, ADragAfterTheStrokesFurNodeWasDeletedSaysSoAndChangesNothing) {
    const MObject second = createFurNode("furShape2");
    MDGModifier connect;
    ASSERT_TRUE(connect.connect(
        MFnDependencyNode(m_meshShape.node()).findPlug("worldMesh", true).elementByLogicalIndex(1),
        MFnDependencyNode(second).findPlug("inputMesh", true)));
    ASSERT_TRUE(connect.doIt());
    YMavoFur& other = *userNode(second)->fur(true);
    ASSERT_GT(other.numStrands(), 0u);
    const std::string secondTransform = MFnDagNode(MFnDagNode(second).parent(0)).name().asChar();
    const std::string firstTransform = MFnDagNode(MFnDagNode(m_node).parent(0)).name().asChar();
    const auto shapes = [](const YMavoFur& f) {
        const auto& p = f.vertexBuffer().positions;
        return std::vector<Yvec3<float>>(p.begin(), p.end());
    };
    const std::vector<Yvec3<float>> otherBefore = shapes(other);
    ASSERT_TRUE(mayasim::press({80, 90}));
    ASSERT_TRUE(mayasim::drag({90, 90}));
    ASSERT_TRUE(mayasim::executeMel("delete " + firstTransform + "; select -r " + secondTransform));
    expectError("ERROR: Eccentricity - no Fur node node");
    ASSERT_TRUE(mayasim::drag({100, 90}));
    EXPECT_TRUE(bitEqual(shapes(other), otherBefore));
    ASSERT_TRUE(mayasim::release({110, 90}));
    EXPECT_TRUE(bitEqual(shapes(other), otherBefore));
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

// One click of the eccentricity brush (radius 0.1, fall-off 0.1 with a linear ramp, frequency, amplitude and
// offset fixed) against a model built from the wave itself: a strand whose root lies within the radius of the
// brush point is waved at the spatial frequency 1/F and amplitude a; one in the fall-off band at X/F and X a,
// X the ramp at its place in the band; one beyond is left alone. With the mirror each strand takes one of the
// four sign pairs of its frequency and amplitude.
class EccentricityModelTest : public EccentricityToolTest {
protected:
    void SetUp() override {
        EccentricityToolTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        regrowBent(400.0, 0, 0.05f, 1.3f);
        ASSERT_FALSE(HasFatalFailure());
        YRampText::parse(kOpacityRamp, std::strlen(kOpacityRamp), m_opacity);
    }
    static constexpr const char* kOpacityRamp = "0,0,0,1,1,0";
    static constexpr double kRadius = 0.1, kFallOff = 0.1, kF = 0.5, kA = 0.04, kOffset = 0.25;
    void clickWith(const std::string& flags) {
        ASSERT_TRUE(mayasim::executeMel(
            "ymMavoEccentricityContext -e -radius 0.1 -fallOff 0.1 -fallOffRamp \"1,0,0,0,1,0\" -opacityRamp \"" +
            std::string(kOpacityRamp) +
            "\" -frequencyMin 0.5 -frequencyMax 0.5 -amplitudeMin 0.04 -amplitudeMax 0.04 -offsetMin 0.25 "
            "-offsetMax 0.25 -randomizeFrequency false -randomizeAmplitude false -randomizeOffset false " +
            flags + " ecc1"));
        // The brush point is the mesh under the pixel's centre: (0.505, 0.505, 0).
        ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}, {100, 100}}));
    }
    // The weight X of a strand's root (0 beyond the brush), or -1 on a band's edge, where a float's rounding
    // decides.
    static double weightOf(const Yvec3<float>& root) {
        const double d = (Yvec3<double>(root) - Yvec3<double>(0.505, 0.505, 0.0)).length();
        if (std::fabs(d - kRadius) < 1e-4 || std::fabs(d - kRadius - kFallOff) < 1e-4) return -1.0;
        if (d <= kRadius) return 1.0;
        if (d >= kRadius + kFallOff) return 0.0;
        return (kRadius + kFallOff - d) / kFallOff;
    }
    // The strand waved from `start` by the model's frequency and amplitude with the given signs.
    std::vector<Yvec3<float>> waved(std::size_t s, const std::vector<Yvec3<float>>& start, double X,
                                    double frequencySign, double amplitudeSign, bool wavy = false) {
        YMavoStrand* strand = groom().strand(s);
        const std::size_t n = strand->numVertices();
        std::copy_n(start.begin() + std::ptrdiff_t(s * n), n, strand->vertices());
        YmMavoEccentricityGlobal::wavyStrand(strand, frequencySign * X / kF, amplitudeSign * X * kA, kOffset, wavy,
                                             m_opacity, true);
        std::vector<Yvec3<float>> out(strand->vertices(), strand->vertices() + n);
        std::copy_n(start.begin() + std::ptrdiff_t(s * n), n, strand->vertices());
        return out;
    }
    static float farthest(const std::vector<Yvec3<float>>& a, const Yvec3<float>* b) {
        float worst = 0.0f;
        for (std::size_t k = 0; k < a.size(); ++k) worst = std::max(worst, (a[k] - b[k]).length());
        return worst;
    }
    YsplineAttr m_opacity;
};

// In both wave modes: the default spiral about the strand and, with wavyMode (off by default), a flat wave.
TEST_F(EccentricityModelTest, AClickWavesByTheFallOffWeightAtTheReciprocalFrequency) {
    const std::vector<Yvec3<float>> start = positions();
    for (bool wavy : {false, true}) {
        SCOPED_TRACE(wavy ? "wavy mode" : "spiral");
        clickWith(std::string("-mirror false -wavyMode ") + (wavy ? "true" : "false"));
        const std::vector<Yvec3<float>> after = positions();
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t inside = 0, band = 0, distinct = 0;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const double X = weightOf(start[s * n]);
            if (X < 0.0) continue;
            if (X == 0.0) {
                EXPECT_EQ(std::memcmp(&start[s * n], &after[s * n], n * sizeof(Yvec3<float>)), 0) << "strand " << s;
                continue;
            }
            (X == 1.0 ? inside : band) += 1;
            EXPECT_LT(farthest(waved(s, start, X, 1.0, 1.0, wavy), &after[s * n]), 1e-5f)
                << "strand " << s << " at X " << X;
            distinct += farthest(waved(s, start, X, 1.0, 1.0, !wavy), &after[s * n]) > 1e-3f;
        }
        EXPECT_GT(inside, 2u);
        EXPECT_GT(band, 2u);
        EXPECT_GT(2 * distinct, inside + band) << "the other mode waves most strands otherwise";
        ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(bitEqual(positions(), start));
    }
}

TEST_F(EccentricityModelTest, TheMirrorGivesEachStrandOneOfTheFourSignPairs) {
    const std::vector<Yvec3<float>> start = positions();
    clickWith("-mirror true");
    const std::vector<Yvec3<float>> after = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    std::set<int> pairs;
    for (std::size_t s = 0; s < groom().numStrands(); ++s) {
        const double X = weightOf(start[s * n]);
        if (X <= 0.0) continue;
        int matched = -1;
        for (int pair = 0; pair < 4 && matched < 0; ++pair)
            if (farthest(waved(s, start, X, pair & 1 ? -1.0 : 1.0, pair & 2 ? -1.0 : 1.0), &after[s * n]) < 1e-5f)
                matched = pair;
        EXPECT_GE(matched, 0) << "strand " << s << " waved by none of the sign pairs";
        pairs.insert(matched);
    }
    EXPECT_GE(pairs.size(), 3u) << "the draws give different pairs";
}

// Strands leaning 60 degrees from the grid's normal along y, waved deep enough to reach below the grid: with
// penetration handling no vertex over the grid ends below it.
TEST_F(EccentricityModelTest, PenetrationHandlingKeepsTheWavesAboveTheSurface) {
    YMavoFur& f = groom();
    const std::size_t n = f.numVerticesPerStrand();
    f.startUpdatingStrands();
    std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
    for (YMavoStrand* strand : all) {
        Yvec3<float>* p = strand->vertices();
        for (std::size_t i = 1; i < n; ++i) p[i] = p[0] + Yvec3<float>(0.0f, 0.866f, 0.5f) * (0.3f * float(i) / float(n - 1));
    }
    f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    const auto below = [&] {
        std::size_t count = 0;
        const std::vector<Yvec3<float>> p = positions();
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            for (std::size_t k = 1; k < n; ++k) {
                const Yvec3<float>& v = p[s * n + k];
                count += v.z < -1e-4f && v.x > 0.0f && v.x < 1.0f && v.y > 0.0f && v.y < 1.0f;
            }
        return count;
    };
    ASSERT_EQ(below(), 0u);
    const std::string deep =
        "ymMavoEccentricityContext -e -radius 0.1 -fallOff 0.1 -frequencyMin 0.2 -frequencyMax 0.2 -amplitudeMin 0.6 "
        "-amplitudeMax 0.6 -randomizeFrequency false -randomizeAmplitude false -randomizeOffset false -mirror false ";
    ASSERT_TRUE(mayasim::executeMel(deep + "-handlePenetration false ecc1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}, {100, 100}}));
    ASSERT_GT(below(), 0u) << "the waves reach below the grid";
    ASSERT_TRUE(mayasim::undo());
    ASSERT_EQ(below(), 0u);
    ASSERT_TRUE(mayasim::executeMel(deep + "-handlePenetration true ecc1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}, {100, 100}}));
    EXPECT_EQ(below(), 0u);
}

}  // namespace
}  // namespace tooltest
