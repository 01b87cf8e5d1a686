// The length tool: its length operations as a table, strokes through the host's event path (scale about the
// root, poses of every strand a step rewrote, the effects draw) and floods.
#include "StrokeSupport.h"

#include <maya/MCommandResult.h>

#include <cmath>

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

}  // namespace
}  // namespace tooltest
