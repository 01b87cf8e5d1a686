// Tool contexts driven through pointer events: a plug-in's stroke tool gets press, drags and release in a
// view, and its tool command lands in the undo queue as one step.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>

#include <string>

namespace {

class ToolTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({MAYAUI_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaUiTestPlugin"));
        ASSERT_TRUE(mayasim::executeMel("createNode transform -n target; mayaUiStrokeCtx -node target strokeCtx1;"));
    }
    std::string log() {
        MCommandResult r;
        EXPECT_TRUE(mayasim::executeMel("mayaUiStrokeCtx -q -log strokeCtx1", r));
        MString s;
        r.getResult(s);
        return s.asChar();
    }
    double attr(const std::string& name) {
        double v = -1;
        EXPECT_TRUE(MGlobal::executeCommand(MString(("getAttr target." + name).c_str()), v));
        return v;
    }
    mayasim::Session session;
};

TEST_F(ToolTest, StrokeThroughTheDriverIsOneUndoStep) {
    ASSERT_TRUE(mayasim::executeMel("setToolTo strokeCtx1"));
    const size_t before = mayasim::undoQueueLength();
    const std::vector<mayasim::PointerEvent> points = {{100, 50}, {110, 52}, {125, 60}, {140, 61}, {160, 70}};
    ASSERT_TRUE(mayasim::stroke(points));
    EXPECT_EQ(log(), "SPDDDR") << "set up at the first event, one press, a drag per middle point, one release";
    EXPECT_DOUBLE_EQ(attr("translateX"), 60.0) << "release x minus press x";
    EXPECT_DOUBLE_EQ(attr("translateY"), 5.0) << "every point of the stroke";
    EXPECT_EQ(mayasim::undoQueueLength(), before + 1);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_DOUBLE_EQ(attr("translateX"), 0.0);
    EXPECT_DOUBLE_EQ(attr("translateY"), 0.0);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_DOUBLE_EQ(attr("translateX"), 60.0);
}

TEST_F(ToolTest, EventsCarryModifiersAndTheToolFeedback) {
    ASSERT_TRUE(mayasim::executeMel("setToolTo strokeCtx1"));
    mayasim::ToolFeedback feedback;
    ASSERT_TRUE(mayasim::press({10, 10}, 0, &feedback));
    const std::vector<std::string> expected = {"beginDrawable", "circle2d", "endDrawable"};
    EXPECT_EQ(feedback.uiCalls, expected);
    EXPECT_EQ(feedback.uiPrimitives, 1);
    ASSERT_TRUE(mayasim::drag({12, 10, MEvent::kLeftMouse, MEvent::shiftKey}));
    ASSERT_TRUE(mayasim::release({20, 10}));
    ASSERT_TRUE(mayasim::completeAction());
    ASSERT_TRUE(mayasim::abortAction());
    EXPECT_EQ(log(), "SPDsREA");
    EXPECT_EQ(mayasim::press({1, 1}, 7).statusCode(), MStatus::kInvalidParameter) << "no such view";
}

TEST_F(ToolTest, ChangingToolCleansUpTheOldOneAndSetsUpTheNew) {
    ASSERT_TRUE(mayasim::executeMel("mayaUiStrokeCtx -node target strokeCtx2; setToolTo strokeCtx1"));
    ASSERT_TRUE(mayasim::movePointer({5, 5}));
    ASSERT_TRUE(mayasim::executeMel("setToolTo strokeCtx2"));
    ASSERT_TRUE(mayasim::movePointer({6, 6}));
    EXPECT_EQ(log(), "SC");
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("mayaUiStrokeCtx -q -log strokeCtx2", r));
    MString second;
    r.getResult(second);
    EXPECT_STREQ(second.asChar(), "S");
}

TEST_F(ToolTest, StrokeNeedsTwoPointsAndBuiltInToolsTakeEventsQuietly) {
    ASSERT_TRUE(mayasim::executeMel("setToolTo strokeCtx1"));
    EXPECT_EQ(mayasim::stroke({{1, 1}}).statusCode(), MStatus::kInvalidParameter);
    EXPECT_EQ(log(), "") << "nothing reached the tool";
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    const size_t before = mayasim::undoQueueLength();
    EXPECT_TRUE(mayasim::stroke({{1, 1}, {5, 5}}));
    EXPECT_EQ(mayasim::undoQueueLength(), before);
}

}  // namespace
