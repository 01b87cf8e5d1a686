// The length tool: its length operations as a table, strokes through the host's event path (scale about the
// root, poses of every strand a step rewrote, the effects draw) and floods.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>

#include "YNoiseField.h"
#include "YmMavoToolNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace tooltest {
namespace {

TEST(LengthOperations, EachOperationAndTheFloor) {
    YmMavoLengthContext::Operation op;
    op.length = 0.4f;
    op.scale = 1.2f;
    op.lowJitter = 0.9f;
    op.highJitter = 1.1f;
    struct Case {
        int mode;
        float len, sample, jitter, neighbours, expected;
    };
    const Case cases[] = {
        {0, 2.0f, 0, 0, 0, 0.4f},                        // set
        {1, 2.0f, 0, 0, 0, 2.4f},                        // scale
        {2, 2.0f, 0.7f, 0, 0, 0.7f},                     // sample
        {3, 2.0f, 0, 0.25f, 0, 0.75f * 1.8f + 0.25f * 2.2f},  // jitter
        {4, 2.0f, 0, 0, 1.5f, 1.5f},                     // neighbour average
        {5, 2.0f, 0, 0, 0, 2.4f},                        // add
        {6, 2.0f, 0, 0, 0, 1.6f},                        // subtract
        {6, 0.3f, 0, 0, 0, 0.001f},                      // subtract past nothing: the floor
        {2, 2.0f, 0.0f, 0, 0, 0.001f},                   // every target is at least 0.001
        {9, 2.0f, 0, 0, 0, 2.0f},                        // none
    };
    for (const Case& c : cases) {
        op.mode = c.mode;
        EXPECT_FLOAT_EQ(YmMavoLengthContext::targetLength(op, c.len, c.sample, c.jitter, c.neighbours), c.expected)
            << c.mode << " " << c.len;
    }
}

class LengthToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext len1; setToolTo len1; "
                                        "ymMavoLengthContext -e -radius 0.15 -fallOff 0 len1"));
        // The host sets a context up at its first event.
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
    }
    std::vector<float> lengths() {
        std::vector<float> out;
        for (const YMavoStrand* s : groom().strands()) out.push_back(s->length());
        return out;
    }
};

TEST_F(LengthToolTest, AFullStrengthStrokeScalesEachStrandOnceAndUndoRedoTheFinalShapes) {
    const std::vector<float> start = lengths();
    const std::vector<Yvec3<float>> before = positions();
    const std::size_t steps = mayasim::undoQueueLength();
    // Back and forth over the same strands: each ends at 1.2 x its length at the first touch.
    ASSERT_TRUE(mayasim::stroke({{80, 90}, {90, 90}, {100, 90}, {110, 90}, {100, 90}, {90, 90}, {85, 90}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::vector<float> now = lengths();
    const std::vector<Yvec3<float>> after = positions();
    std::size_t changed = 0;
    for (std::size_t s = 0; s < now.size(); ++s) {
        if (now[s] == start[s]) continue;
        ++changed;
        EXPECT_NEAR(now[s], 1.2f * start[s], 1e-4f) << s;
    }
    EXPECT_GT(changed, 0u);
    EXPECT_LT(changed, now.size());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after)) << "redo puts back the last shape of every strand a step rewrote";
}

// The grid moved to x in [-0.5, 0.5] before the groom grows, so that a stroke mirrored in world x lands on it.
class LengthMirrorTest : public LengthToolTest {
protected:
    void beforeGrowth() override {
        const double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-0.5, 0, 0, 1}};
        setTransform(m_meshTransform, m);
    }
};

// A mirrored stroke through the context's `reflect`: a strand under either brush takes the larger of its two
// strengths, so with no fall-off the strands under the stroke and those under its mirror image each scale by
// the full 1.2 and every other strand keeps its length.
TEST_F(LengthMirrorTest, BothSidesOfAMirroredStrokeScaleAtTheLargerStrength) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -reflect 1 len1"));
    const std::vector<float> start = lengths();
    const std::vector<Yvec3<float>> before = positions();
    // World x = local x - 0.5; pixel 70 is world x 0.2 and its mirror -0.2.
    ASSERT_TRUE(mayasim::stroke({{70, 100}, {71, 100}}));
    const std::vector<float> now = lengths();
    std::size_t right = 0, left = 0;
    for (std::size_t s = 0; s < now.size(); ++s) {
        const Yvec3<double> root = Yvec3<double>(groom().strand(s)->vertices()[0]) * groom().surfaceMatrix();
        const float x = float(root.x);
        const float near = std::hypot(std::fabs(x) - 0.2f, float(root.y) - 0.5f);
        // The radius is 0.15 about the brush point, which lies within a pixel of world (0.2, 0.5).
        if (near < 0.13f) {
            (x > 0.0f ? right : left) += 1;
            EXPECT_NEAR(now[s], 1.2f * start[s], 1e-4f) << "strand " << s << " at world x " << x;
        } else if (near > 0.17f) {
            EXPECT_EQ(now[s], start[s]) << "strand " << s << " under neither brush";
        }
    }
    EXPECT_GT(right, 0u);
    EXPECT_GT(left, 0u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(LengthToolTest, ANegativeEffectsPercentageChangesNothing) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -effects -1 len1"));
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::stroke({{80, 90}, {100, 90}, {120, 90}}));
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(LengthToolTest, AFloodSubtractingMoreThanEveryLengthLeavesTheFloor) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -selectionMode 6 -length 100 len1"));
    const std::size_t steps = mayasim::undoQueueLength();
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -flood len1"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    for (const YMavoStrand* s : groom().strands()) {
        if (s->isEnabled()) {
            EXPECT_NEAR(s->length(), 0.001f, 1e-6f);
        }
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
}

TEST_F(LengthToolTest, SamplingOverNoStrandGivesOne) {
    YmMavoLengthContext* context = static_cast<YmMavoLengthContext*>(mayasim::findContext("len1"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->sampleStrandLengthData(MPoint(50.0, 50.0, 0.0), false), 1.0f);
    float mean = 0.0f;
    std::size_t count = 0;
    for (const YMavoStrand* s : groom().strands())
        if (s->isEnabled()) {
            mean += s->length();
            ++count;
        }
    EXPECT_NEAR(context->sampleStrandLengthData(MPoint(), true), mean / float(count), 1e-5f);
}

// Strands of many lengths (0.2 to 0.8, scattered by index), each scaled about its root, so that a mean over
// some of them is not any one's length.
class VariedLengthTest : public LengthToolTest {
protected:
    void SetUp() override {
        LengthToolTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        regrowBent(400.0, 0, 0.05f, 1.3f);
        ASSERT_FALSE(HasFatalFailure());
        YMavoFur& f = groom();
        f.startUpdatingStrands();
        std::vector<YMavoStrand*> all(f.strands().begin(), f.strands().end());
        for (YMavoStrand* s : all) s->length(0.2f + 0.6f * float(std::fmod(double(s->index()) * 0.618034, 1.0)));
        f.stopUpdatingStrands(all, YMavoFur::PositionsChanged);
    }
    // Strokes of one point, at pixel (100, 100): the brush lies on world (0.505, 0.505).
    void click() { ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}, {100, 100}})); }
    static double rootDistance(const YMavoStrand& a, const Yvec3<float>& p) {
        return (Yvec3<double>(a.vertices()[0]) - Yvec3<double>(p)).length();
    }
};

// Jitter with the noise field (the default noise mode): each strand's new length is its length times the blend
// of the low and high jitter by the lattice's noise at its root, at the offsets the context drew from drand48
// when it was set up; a strand's jitter follows its position, not a draw.
TEST_F(VariedLengthTest, JitterScalesEachStrandByTheNoiseFieldAtItsRoot) {
    YmMavoToolNoise::create();
    const YNoiseField3D* lattice = YmMavoToolNoise::lattice();
    ASSERT_NE(lattice, nullptr);
    ::srand48(5);
    float offset[3];
    for (float& o : offset) o = float(drand48()) * float(lattice->side());
    ::srand48(5);
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext len2; setToolTo len2; ymMavoLengthContext -e -selectionMode 3 "
                                    "-lowJitter 0.5 -highJitter 1.5 -noiseScale 3 -noiseOctaves 4 "
                                    "-noisePersistence 0.5 len2"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    const std::vector<float> start = lengths();
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -flood len2"));
    const std::vector<float> now = lengths();
    float lowest = 2.0f, highest = 0.0f;
    for (std::size_t s = 0; s < now.size(); ++s) {
        const YMavoStrand* strand = groom().strand(s);
        if (!strand->isEnabled()) continue;
        const Yvec3<float>& root = strand->vertices()[0];
        const float p[3] = {root.x, root.y, root.z};
        const float c = 0.5f * lattice->value(p, offset, 3.0f, 4, 0.5f) + 0.5f;
        const float factor = (1.0f - c) * 0.5f + c * 1.5f;
        EXPECT_NEAR(now[s], factor * start[s], 1e-5f * start[s]) << "strand " << s;
        lowest = std::min(lowest, now[s] / start[s]);
        highest = std::max(highest, now[s] / start[s]);
    }
    EXPECT_GT(highest - lowest, 0.2f) << "the noise spreads the factors";
    YmMavoToolNoise::destroy();
}

// A persistence whose octave weights cancel (-1 over the default 8 octaves, or over 2), nearly cancel (next
// to -1) or overflow (3 over 128 octaves) still jitters each strand by the noise at its root: every length
// stays finite, between the low and the high jitter of its length, and undo gives back the groom.
TEST_F(VariedLengthTest, JitterWithPersistencesWhoseWeightsCancelOrOverflowKeepsEveryLengthFinite) {
    YmMavoToolNoise::create();
    const YNoiseField3D* lattice = YmMavoToolNoise::lattice();
    ASSERT_NE(lattice, nullptr);
    const struct {
        const char* flags;
        unsigned long octaves;
        float persistence;
    } rows[] = {{"-noisePersistence -1", 8, -1.0f},
                {"-noiseOctaves 2 -noisePersistence -1", 2, -1.0f},
                {"-noiseOctaves 128 -noisePersistence 3", 128, 3.0f},
                {"-noiseOctaves 8 -noisePersistence -0.99", 8, -0.99f},
                {"-noiseOctaves 8 -noisePersistence -0.999", 8, -0.999f},
                {"-noiseOctaves 8 -noisePersistence -0.9999", 8, -0.9999f}};
    int made = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        const std::string name = "jitter" + std::to_string(++made);
        ::srand48(11);
        float offset[3];
        for (float& o : offset) o = float(drand48()) * float(lattice->side());
        ::srand48(11);
        ASSERT_TRUE(
            mayasim::executeMel("ymMavoLengthContext " + name + "; setToolTo " + name +
                                "; ymMavoLengthContext -e -selectionMode 3 -lowJitter 0.5 -highJitter 1.5 "
                                "-noiseScale 3 " +
                                row.flags + " " + name));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        const std::vector<Yvec3<float>> before = positions();
        const std::vector<float> start = lengths();
        ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -flood " + name));
        const std::vector<float> now = lengths();
        std::size_t enabled = 0;
        for (std::size_t s = 0; s < now.size(); ++s) {
            const YMavoStrand* strand = groom().strand(s);
            if (!strand->isEnabled()) continue;
            ++enabled;
            ASSERT_TRUE(std::isfinite(now[s])) << "strand " << s;
            EXPECT_GE(now[s], 0.5f * start[s] * (1.0f - 1e-5f)) << "strand " << s;
            EXPECT_LE(now[s], 1.5f * start[s] * (1.0f + 1e-5f)) << "strand " << s;
            const Yvec3<float>& root = strand->vertices()[0];
            const float p[3] = {root.x, root.y, root.z};
            const float c = 0.5f * lattice->value(p, offset, 3.0f, row.octaves, row.persistence) + 0.5f;
            EXPECT_NEAR(now[s], ((1.0f - c) * 0.5f + c * 1.5f) * start[s], 1e-5f * start[s])
                << "strand " << s;
        }
        EXPECT_GT(enabled, 0u);
        for (const Yvec3<float>& v : positions())
            ASSERT_TRUE(std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z));
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(bitEqual(positions(), before));
    }
    YmMavoToolNoise::destroy();
}

// Neighbour averaging: each strand under a one-point stroke takes the mean length of the 20 strands whose roots
// lie nearest its own (itself among them), counted before the stroke.
TEST_F(VariedLengthTest, NeighbourAveragingTakesTheMeanOfTheTwentyNearestRoots) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -selectionMode 4 -radius 0.12 len1"));
    const std::vector<float> start = lengths();
    click();
    const std::vector<float> now = lengths();
    std::size_t checked = 0;
    for (std::size_t s = 0; s < now.size(); ++s) {
        const YMavoStrand* strand = groom().strand(s);
        if (rootDistance(*strand, Yvec3<float>(0.505f, 0.505f, 0.0f)) > 0.11) continue;
        std::vector<std::pair<double, float>> near;
        for (std::size_t t = 0; t < now.size(); ++t)
            if (groom().strand(t)->isEnabled())
                near.push_back({rootDistance(*groom().strand(t), strand->vertices()[0]), start[t]});
        ASSERT_GT(near.size(), 20u);
        std::sort(near.begin(), near.end());
        if (near[19].first == near[20].first) continue;  // the twentieth is not one strand
        double mean = 0.0;
        for (std::size_t k = 0; k < 20; ++k) mean += double(near[k].second);
        mean /= 20.0;
        EXPECT_NEAR(double(now[s]), mean, 1e-5) << "strand " << s;
        EXPECT_GT(std::fabs(mean - double(start[s])), 1e-3) << "the mean is not its own length";
        ++checked;
    }
    EXPECT_GT(checked, 2u);
}

// Sampling: a one-point stroke sets each strand under the brush to the mean length of the strands under it.
TEST_F(VariedLengthTest, SamplingSetsTheStrandsUnderTheBrushToTheirMeanLength) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -selectionMode 2 -radius 0.12 len1"));
    const std::vector<float> start = lengths();
    double sum = 0.0;
    std::size_t under = 0;
    const Yvec3<float> brush(0.505f, 0.505f, 0.0f);
    for (std::size_t s = 0; s < start.size(); ++s) {
        const double d = rootDistance(*groom().strand(s), brush);
        ASSERT_TRUE(d < 0.119 || d > 0.121) << "strand " << s << " on the brush's edge";
        if (d < 0.12 && groom().strand(s)->isEnabled()) {
            sum += double(start[s]);
            ++under;
        }
    }
    ASSERT_GT(under, 2u);
    click();
    const std::vector<float> now = lengths();
    for (std::size_t s = 0; s < now.size(); ++s) {
        if (rootDistance(*groom().strand(s), brush) < 0.12) {
            EXPECT_NEAR(double(now[s]), sum / double(under), 1e-5) << "strand " << s;
        } else {
            EXPECT_EQ(now[s], start[s]) << "strand " << s;
        }
    }
}

// Refit mode: a strand shortened to half keeps its own shape, the first half of it (each vertex on the strand
// as it was), where the default mode scales the whole strand about its root.
TEST_F(VariedLengthTest, RefitModeShortensAlongTheStrandsOwnCurve) {
    const auto offCurve = [](const std::vector<Yvec3<float>>& was, const Yvec3<float>* now, std::size_t n) {
        double worst = 0.0;
        for (std::size_t k = 0; k < n; ++k) {
            double nearest = 1e9;
            for (std::size_t i = 0; i + 1 < was.size(); ++i) {
                const Yvec3<double> a(was[i]), b(was[i + 1]), p(now[k]);
                const Yvec3<double> ab = b - a;
                const double t = std::clamp(y_dot(p - a, ab) / y_dot(ab, ab), 0.0, 1.0);
                nearest = std::min(nearest, (a + ab * t - p).length());
            }
            worst = std::max(worst, nearest);
        }
        return worst;
    };
    const std::size_t n = groom().numVerticesPerStrand();
    const std::vector<Yvec3<float>> grown = positions();
    const std::vector<float> start = lengths();
    for (long long mode : {1ll, 0ll}) {
        SCOPED_TRACE(mode);
        ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -selectionMode 1 -scale 0.5 -toolMode " +
                                        std::to_string(mode) + " len1"));
        ASSERT_TRUE(mayasim::executeMel("ymMavoLengthContext -e -flood len1"));
        double worst = 0.0;
        for (std::size_t s = 0; s < start.size(); ++s) {
            const YMavoStrand* strand = groom().strand(s);
            if (!strand->isEnabled()) continue;
            // The refit measures along the strand's smooth curve, a little longer than its polyline.
            EXPECT_NEAR(strand->length(), 0.5f * start[s], (mode == 1 ? 3e-2f : 1e-5f) * start[s]) << "strand " << s;
            const std::vector<Yvec3<float>> was(grown.begin() + std::ptrdiff_t(s * n),
                                                grown.begin() + std::ptrdiff_t((s + 1) * n));
            worst = std::max(worst, offCurve(was, strand->vertices(), n) / double(start[s]));
        }
        if (mode == 1) {
            EXPECT_LT(worst, 3e-2) << "every vertex on the strand as it was (its smooth curve)";
        } else {
            EXPECT_GT(worst, 5e-2) << "scaled about the root, the bent strands leave their curves";
        }
        ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(bitEqual(positions(), grown));
    }
}

// A groom dense enough that a stroke's steps hand the workers thousands of strands.
class DenseLengthToolTest : public LengthToolTest {
protected:
    void SetUp() override {
        LengthToolTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(plug("masterDensity").setValue(3000.0));
        pull();
    }
};

// Strokes through the context under settings that reach every part of a step (fall-off and its ramp, each
// length operation that draws nothing at random, the refit mode, the mirror), then floods under the same
// settings, each by a fresh context (the floods' contexts see no event first): the groom after each, after
// undo and after redo is the same on one thread and on sixteen.
TEST_F(DenseLengthToolTest, StrokesGiveTheSameGroomOnOneAndSixteenThreads) {
    std::vector<mayasim::PointerEvent> path;
    for (int k = 0; k <= 12; ++k) path.push_back({short(50 + 8 * k), short(70 + 5 * k)});
    expectStrokesAndFloodsAlikeOnOneAndSixteenThreads(
        "ymMavoLengthContext", "denseLen",
        {"-radius 0.15 -fallOff 0 -selectionMode 1 -scale 1.3",
         "-radius 0.12 -fallOff 0.08 -fallOffRamp \"1,0,2,0.4,1,2\" -selectionMode 0 -length 0.3",
         "-radius 0.1 -fallOff 0.05 -selectionMode 1 -scale 0.6 -toolMode 1",
         "-radius 0.1 -fallOff 0.02 -selectionMode 4 -reflect 1 -opacity 0.7",
         "-radius 0.12 -fallOff 0.03 -selectionMode 2 -toolMode 1",
         "-radius 0.08 -fallOff 0.04 -selectionMode 5 -length 0.2"},
        path);
}

}  // namespace
}  // namespace tooltest
