// The brush and comb manipulators: strength by distance, ramp texts, mirroring, the comb's animation
// phase, and what they draw through the host's UI draw manager in a frame.
#include "StrokeSupport.h"

#include <algorithm>

#include "YmMavoBrushManip.h"

namespace tooltest {
namespace {

TEST(BrushManip, StrengthByDistanceRampsAndMirroring) {
    YmMavoBrushManip manip;
    manip.postConstructor();
    manip.setRadius(2.0f);
    manip.setFallOff(4.0f);
    manip.setOpacity(0.8f);
    struct Case {
        float distance, strength;
    };
    // The default ramp has flat ends: 1 - smoothstep over the band.
    const Case cases[] = {{0.0f, 0.8f}, {2.0f, 0.8f}, {3.0f, 0.8f * (1.0f - (3 * 0.0625f - 2 * 0.015625f))},
                          {4.0f, 0.4f}, {6.0f, 0.0f}, {9.0f, 0.0f}};
    for (const Case& c : cases) EXPECT_NEAR(manip.getBrushStrength(c.distance), c.strength, 1e-6f) << c.distance;
    manip.setFallOffRamp("");
    EXPECT_NEAR(manip.getBrushStrength(4.0f), 0.4f, 1e-6f) << "empty text behaves as the default";
    EXPECT_EQ(manip.fallOffRamp().length(), 0u) << "the text itself stays empty";
    manip.setFallOffRamp("1,0,0,0,1,0,0.5,0.5");
    EXPECT_NEAR(manip.getBrushStrength(4.0f), 0.4f, 1e-6f) << "linear; the partial group is ignored";
    manip.setFallOff(0.0f);
    EXPECT_EQ(manip.getBrushStrength(2.0f), 0.8f);
    EXPECT_EQ(manip.getBrushStrength(2.001f), 0.0f);
    manip.setReflect(2);
    MPoint p(1, 2, 3);
    MVector n(0, 1, 0);
    manip.reflect(p);
    manip.reflect(n);
    EXPECT_EQ(p, MPoint(1, -2, 3));
    EXPECT_EQ(n, MVector(0, -1, 0));
    manip.setReflect(0);
    Yvec3<float> v(1, 2, 3);
    manip.reflect(v);
    EXPECT_EQ(v, Yvec3<float>(1, 2, 3));
    EXPECT_EQ(manip.editText(), "");
    manip.setEditMode(YmMavoBrushManip::EditRadius);
    EXPECT_EQ(manip.editText(), "Radius:2.00  FallOff:0.00");
}

TEST(CombManip, PhaseTextAndStrength) {
    YmMavoCombManip manip;
    manip.postConstructor();
    for (float s : {0.0f, 1.0f, 2.0f}) {
        manip.setStrength(s);
        EXPECT_EQ(manip.phase(), 0.0f) << "counter 0";
    }
    manip.setStrength(0.0f);
    for (int i = 0; i < 50; ++i) manip.updateTime();
    EXPECT_FLOAT_EQ(manip.phase(), 0.5f) << "F = 10: counter 50 is half a turn";
    for (int i = 0; i < 50; ++i) manip.updateTime();
    EXPECT_EQ(manip.phase(), 0.0f) << "counter 100 turns once";
    for (int i = 0; i < 900; ++i) manip.updateTime();
    EXPECT_EQ(manip.counter(), 0) << "wraps from 999 to 0";
    manip.setStrength(1.0f);
    manip.setEditMode(YmMavoCombManip::EditStrength);
    EXPECT_EQ(manip.editText(), "Strength:1.00");
    manip.setCurveFallOff(0.05f);
    manip.setEditMode(YmMavoCombManip::EditRootTipWeight);
    EXPECT_EQ(manip.editText(), "Root/Tip Weight:0.05");
    manip.setRadius(5.0f);
    manip.setFallOff(50.0f);
    for (auto mode : {YmMavoCombManip::EditRadius, YmMavoCombManip::EditFallOff,
                      YmMavoCombManip::EditRadiusAndFallOff}) {
        manip.setEditMode(mode);
        EXPECT_EQ(manip.editText(), "Radius:5.00  FallOff:50.00");
    }
    manip.setFallOffRamp("1,0,0,0,1,0");
    manip.setOpacity(1.0f);
    EXPECT_NEAR(manip.getCombStrength(30.0f), 0.5f, 1e-6f);
}

using ManipFrameTest = StrokeTest;

// In a frame the comb tool's manipulator draws its circles and, while the user edits, the read-out.
TEST_F(ManipFrameTest, TheCombManipulatorDrawsThroughTheFramesUIDrawManager) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1"));
    ASSERT_TRUE(mayasim::movePointer({60, 60}));
    auto* context = static_cast<YmMavoCombContext*>(mayasim::findContext("comb1"));
    ASSERT_NE(context->manipulator(), nullptr);
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    auto has = [&](const std::string& call) {
        return std::find(stats.uiCalls.begin(), stats.uiCalls.end(), call) != stats.uiCalls.end();
    };
    EXPECT_TRUE(has("circle2d"));
    EXPECT_FALSE(std::any_of(stats.uiCalls.begin(), stats.uiCalls.end(),
                             [](const std::string& c) { return c.rfind("text2d:", 0) == 0; }));
    context->manipulator()->setEditMode(YmMavoCombManip::EditRadius);
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_TRUE(has("text2d:Radius:5.00  FallOff:50.00"));
    // Pinch while editing draws circles only; an unknown action draws no widget.
    context->manipulator()->setActionMode(YmMavoCombManip::Pinch);
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_FALSE(has("line2d"));
    context->manipulator()->setEditMode(YmMavoCombManip::NotEditing);
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_TRUE(has("line2d")) << "the bars";
}

}  // namespace
}  // namespace tooltest
