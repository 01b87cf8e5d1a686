// The settings node's multisample mode driving the viewport's shared multisample render target.
#include <gtest/gtest.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MPlug.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include "YGLMavoMultiSampleRenderTarget.h"
#include "YmMavoSettingsNode.h"
#include "mavotest/RequiredTools.h"

#include <string>
#include <vector>

namespace {

using Target = YGLMavoMultiSampleRenderTarget;

// Each test runs in its own session with the settings node type registered and a single node made
// from it. The tests write the node's attribute or run the queued commands, then read the result
// back from the target's static functions.
class MultiSampleModeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode(YmMavoSettingsNode::typeName, YmMavoSettingsNode::id,
                                          YmMavoSettingsNode::creator, YmMavoSettingsNode::initialize));
        MStatus status;
        m_node = mayasim::createNode(YmMavoSettingsNode::typeName, "ymMavoSettings", &status);
        ASSERT_TRUE(status);
    }
    void TearDown() override {
        // The target keeps its mode and callback in statics, which outlive the fixture, so both
        // are put back here or they would carry over into the next test.
        Target::sampleMode(0);
        Target::SetInitCallback(nullptr);
        // Maya refuses to delete a locked node, so the lock comes off before the scene is reset.
        MFnDependencyNode(m_node).setLocked(false);
        m_session.resetScene();
    }
    // Hands back the plug's status, so a test can assert on it or ignore it when the mode is meant
    // to be refused.
    MStatus setMode(short mode) {
        return MFnDependencyNode(m_node).findPlug("multiSampleMode", true).setValue(mode);
    }

    mayasim::Session m_session;
    MObject m_node;
};

TEST_F(MultiSampleModeTest, TheTargetsModesBecomeFieldsAndTheAttributeSwitchesTheTarget) {
    std::string error;
    MAVO_REQUIRE_TOOL(mayasim::makeGLContextCurrent(64, 64, &error), "OpenGL: " << error);
    // The first use of the target lists the GL's modes and hands them to the node type.
    const auto target = Target::instance();
    const std::vector<Target::SampleMode> modes = Target::sampleModes();
    MAVO_REQUIRE_TOOL(modes.size() >= 2, "multisampling in the GL");
    // Modes are numbered by their place in the list and 0 is "none", so with four modes the last
    // one is 3.
    const short last = short(modes.size() - 1);

    MFnEnumAttribute enumeration(YmMavoSettingsNode::ia_multiSampleMode);
    EXPECT_STREQ(enumeration.fieldName(0).asChar(), "none");
    for (short i = 1; i <= last; ++i) {
        const std::string expected =
            "coverage " + std::to_string(modes[i].first) + " samples " + std::to_string(modes[i].second);
        EXPECT_EQ(enumeration.fieldName(i).asChar(), expected) << i;
    }
    // Starts at -1, which no mode uses, so a default that was never written cannot pass for a real
    // one.
    short byDefault = -1;
    ASSERT_TRUE(enumeration.getDefault(byDefault));
    EXPECT_EQ(byDefault, last);
    EXPECT_EQ(Target::sampleMode(), (unsigned long)last);
    EXPECT_EQ(mayasim::idleCommands(),
              std::vector<std::string>{"setAttr ymMavoSettings.multiSampleMode " + std::to_string(last) + ";"});

    // The queued command sets the attribute, which switches the target again and redraws the views.
    const unsigned int refreshes = mayasim::refreshCount(0);
    EXPECT_EQ(mayasim::runIdleCommands(), 1u);
    EXPECT_EQ(Target::sampleMode(), (unsigned long)last);
    EXPECT_GT(mayasim::refreshCount(0), refreshes);

    ASSERT_TRUE(setMode(0));
    EXPECT_EQ(Target::sampleMode(), 0u);
    ASSERT_TRUE(setMode(1));
    EXPECT_EQ(Target::sampleMode(), 1u);
    // A mode the target does not offer leaves the current one.
    setMode(short(modes.size()));
    // With four modes the value written is 4, one past the last index. The status is not checked;
    // what counts is that mode 1 from the step before is still in place.
    EXPECT_EQ(Target::sampleMode(), 1u);
}

TEST_F(MultiSampleModeTest, SettingTheModeRedrawsEveryView) {
    // A second view shows that the redraw reaches more than the first one. Each count must rise by
    // exactly one, so a double refresh fails too.
    const unsigned int second = mayasim::addView(MDagPath(), 100, 100);
    const unsigned int first = mayasim::refreshCount(0);
    const unsigned int other = mayasim::refreshCount(second);
    ASSERT_TRUE(setMode(0));
    EXPECT_EQ(mayasim::refreshCount(0), first + 1);
    EXPECT_EQ(mayasim::refreshCount(second), other + 1);
}

}  // namespace
