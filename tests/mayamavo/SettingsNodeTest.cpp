// The settings node and the message stream following each other, and the render pipeline's RIB hooks.
#include <gtest/gtest.h>

#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <maya/MUserEventMessage.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoMsg.h"
#include "YMavoMsgRouting.h"
#include "YmMavoSettingsNode.h"

#include <string>
#include <vector>

namespace {

using mayasim::MessageKind;

// The render pipeline's globals node, as the pipeline registers it: a string attribute topRib.
class GlobalsNode : public MPxNode {
public:
    static void* creator() { return new GlobalsNode; }
    static MStatus initialize() {
        MFnTypedAttribute typed;
        topRib = typed.create("topRib", "trib", MFnData::kString);
        return addAttribute(topRib);
    }
    static MObject topRib;
};
MObject GlobalsNode::topRib;

class SettingsNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_level = yMavoMsg.level();
        m_target = yMavoMsg.teeTarget();
        yMavoAttachMessageRouting();
        ASSERT_TRUE(mayasim::registerNode(YmMavoSettingsNode::typeName, YmMavoSettingsNode::id,
                                          YmMavoSettingsNode::creator, YmMavoSettingsNode::initialize));
        mayasim::clearMessages();
    }
    void TearDown() override {
        YmMavoSettingsNode::cleanup();
        unlockAndClear();
        yMavoDetachMessageRouting();
        yMavoMsg.level(m_level);
        yMavoMsg.teeTarget(m_target);
    }

    // Settings nodes lock themselves; as in Maya, they must be unlocked before they can be deleted.
    void unlockAndClear() {
        for (const std::string& name : mayasim::nodeNames()) {
            MFnDependencyNode fn(mayasim::findNode(name.c_str()));
            if (fn.typeId() == YmMavoSettingsNode::id) fn.setLocked(false);
        }
        m_session.resetScene();
    }
    MObject createSettings(const char* name) {
        MStatus status;
        MObject node = mayasim::createNode(YmMavoSettingsNode::typeName, name, &status);
        EXPECT_TRUE(status);
        return node;
    }
    static int intOf(const MObject& node, const char* attribute) {
        int value = -1;
        MFnDependencyNode(node).findPlug(attribute, true).getValue(value);
        return value;
    }

    mayasim::Session m_session;
    YMavoMsgLevel m_level = YMavoMsgWarn;
    YMavoMsgTeeTarget m_target = YMavoMsgTeeNone;
};

TEST_F(SettingsNodeTest, TheLevelAttributeDrivesTheStreamAndTheStreamIsWrittenBackIntoEveryNode) {
    const MObject first = createSettings("ymMavoSettings");
    const MObject second = createSettings("otherSettings");
    EXPECT_EQ(intOf(first, "messageLevel"), 2);
    EXPECT_TRUE(MFnDependencyNode(first).isLocked());

    ASSERT_TRUE(mayasim::executeMel("setAttr ymMavoSettings.messageLevel 3", false))
        << ::testing::PrintToString(mayasim::messageTexts(MessageKind::Error));
    EXPECT_EQ(yMavoMsg.level(), YMavoMsgDebug);
    EXPECT_EQ(intOf(second, "messageLevel"), 3);
    yMavoMsg << yMavoDebug << "detail" << std::endl;
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Info), std::vector<std::string>{"Debug: detail"});

    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("setAttr otherSettings.messageLevel 0", false));
    EXPECT_EQ(intOf(first, "messageLevel"), 0);
    yMavoMsg << yMavoWarn << "hidden warning" << std::endl;
    yMavoMsg << yMavoError << "hidden error" << std::endl;
    yMavoMsg << yMavoInfo << "still shown" << std::endl;
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Info), std::vector<std::string>{"Info: still shown"});
    EXPECT_TRUE(mayasim::messageTexts(MessageKind::Warning).empty());

    // Levels beyond debug and tee targets beyond standard error are past the attributes' limits:
    // the host refuses them and the stream keeps what it had.
    EXPECT_FALSE(mayasim::executeMel("setAttr ymMavoSettings.messageLevel 7", false));
    EXPECT_EQ(yMavoMsg.level(), YMavoMsgInfo);
    EXPECT_EQ(intOf(second, "messageLevel"), 0);
    EXPECT_FALSE(mayasim::executeMel("setAttr ymMavoSettings.messageTeeTarget 3", false));
    EXPECT_EQ(yMavoMsg.teeTarget(), YMavoMsgTeeNone);
    // Through the API, which checks no limits, the node clamps them itself.
    ASSERT_TRUE(MFnDependencyNode(first).findPlug("messageLevel", true).setValue(7));
    EXPECT_EQ(yMavoMsg.level(), YMavoMsgDebug);
    ASSERT_TRUE(MFnDependencyNode(first).findPlug("messageTeeTarget", true).setValue(3));
    EXPECT_EQ(yMavoMsg.teeTarget(), YMavoMsgTeeStderr);
    yMavoMsg.teeTarget(YMavoMsgTeeNone);

    // A change made on the stream itself reaches the nodes.
    yMavoMsg.level(YMavoMsgError);
    EXPECT_EQ(intOf(first, "messageLevel"), 1);
    EXPECT_EQ(intOf(second, "messageLevel"), 1);
}

TEST_F(SettingsNodeTest, TheTeeTargetFollowsTheNodeAndAFileTargetIsNotLeftThroughIt) {
    const MObject node = createSettings("ymMavoSettings");
    ASSERT_TRUE(mayasim::executeMel("setAttr ymMavoSettings.messageTeeTarget 2", false));
    EXPECT_EQ(yMavoMsg.teeTarget(), YMavoMsgTeeStderr);
    yMavoMsg.teeTarget(YMavoMsgTeeStdout);
    EXPECT_EQ(intOf(node, "messageTeeTarget"), 1);
    // The node's check listener turns down a change from the file target, which the node cannot show.
    ASSERT_EQ(yMavoMsg.teeTargetCheckCallbacks.size(), 1u);
    const auto& check = yMavoMsg.teeTargetCheckCallbacks.entries()[0];
    EXPECT_FALSE(check.adapter(check.userData, YMavoMsgTeeFile));
    for (YMavoMsgTeeTarget target : {YMavoMsgTeeNone, YMavoMsgTeeStdout, YMavoMsgTeeStderr})
        EXPECT_TRUE(check.adapter(check.userData, target));
    yMavoMsg.teeTarget(YMavoMsgTeeNone);
    EXPECT_EQ(intOf(node, "messageTeeTarget"), 0);
}

TEST_F(SettingsNodeTest, DeletedNodesLeaveTheStreamsListeners) {
    createSettings("ymMavoSettings");
    const size_t withNode = yMavoMsg.levelCallbacks.size();
    m_session.resetScene();
    EXPECT_FALSE(mayasim::findNode("ymMavoSettings").isNull()) << "a locked node stays";
    unlockAndClear();
    EXPECT_EQ(yMavoMsg.levelCallbacks.size(), withNode - 1);
    EXPECT_EQ(yMavoMsg.teeTargetCheckCallbacks.size(), 0u);
    yMavoMsg.level(YMavoMsgDebug);  // would reach a freed node if a listener stayed behind
    EXPECT_EQ(yMavoMsg.level(), YMavoMsgDebug);
}

TEST_F(SettingsNodeTest, MultisampleModesBecomeEnumFieldsAndTheLastIsQueuedOnTheSettingsNode) {
    createSettings("ymMavoSettings");
    YmMavoSettingsNode::sampleModeInitCallback({{0, 0}});
    EXPECT_TRUE(mayasim::idleCommands().empty());
    YmMavoSettingsNode::sampleModeInitCallback({{0, 0}, {2, 2}, {4, 4}});
    EXPECT_EQ(mayasim::idleCommands(), std::vector<std::string>{"setAttr ymMavoSettings.multiSampleMode 2;"});
    MFnEnumAttribute enumeration(YmMavoSettingsNode::ia_multiSampleMode);
    EXPECT_STREQ(enumeration.fieldName(0).asChar(), "none");
    EXPECT_STREQ(enumeration.fieldName(1).asChar(), "coverage 2 samples 2");
    EXPECT_STREQ(enumeration.fieldName(2).asChar(), "coverage 4 samples 4");
    EXPECT_EQ(mayasim::runIdleCommands(), 1u);
}

class RibHookTest : public SettingsNodeTest {
protected:
    void SetUp() override {
        SettingsNodeTest::SetUp();
        ASSERT_TRUE(MUserEventMessage::registerUserEvent("ymTarvo:preRibEvent"));
        ASSERT_TRUE(MUserEventMessage::registerUserEvent("ymTarvo:postRibEvent"));
        ASSERT_TRUE(mayasim::registerNode("ymsGlobalsNode", MTypeId(4122, 97), GlobalsNode::creator,
                                          GlobalsNode::initialize));
        YmMavoSettingsNode::setup();
    }
    void TearDown() override {
        YmMavoSettingsNode::cleanup();
        MUserEventMessage::deregisterUserEvent("ymTarvo:preRibEvent");
        MUserEventMessage::deregisterUserEvent("ymTarvo:postRibEvent");
        SettingsNodeTest::TearDown();
    }
    std::string topRib() {
        MString value;
        MFnDependencyNode(mayasim::findNode("ymsGlobals")).findPlug("topRib", true).getValue(value);
        return value.asChar();
    }
};

TEST_F(RibHookTest, PreRibAppendsTheMessageOptionsAndPostRibRestoresTheText) {
    mayasim::createNode("ymsGlobalsNode", "ymsGlobals");
    createSettings("ymMavoSettings");
    ASSERT_TRUE(mayasim::executeMel("setAttr -type \"string\" ymsGlobals.topRib \"# top\"", false));

    MUserEventMessage::postUserEvent("ymTarvo:preRibEvent");
    EXPECT_EQ(topRib(), "# top\nOption \"user\" \"int mavo:messageLevel\" [2]\n"
                        "\nOption \"user\" \"string mavo:messageTeeFile\" [\"\"]\n");
    MUserEventMessage::postUserEvent("ymTarvo:postRibEvent");
    EXPECT_EQ(topRib(), "# top");

    // A path with a quote cannot close the literal and add statements to the RIB.
    ASSERT_TRUE(mayasim::executeMel("setAttr ymMavoSettings.messageTeeRender 1;"
                                    "setAttr -type \"string\" ymMavoSettings.messageTeeRenderFile \"/tmp/a\\\"] Option [\\\\x\"",
                                    false));
    MUserEventMessage::postUserEvent("ymTarvo:preRibEvent");
    EXPECT_EQ(topRib(), "# top\nOption \"user\" \"int mavo:messageLevel\" [2]\n"
                        "\nOption \"user\" \"string mavo:messageTeeFile\" [\"/tmp/a\\\"] Option [\\\\x\"]\n");
    MUserEventMessage::postUserEvent("ymTarvo:postRibEvent");
    EXPECT_EQ(topRib(), "# top");
    EXPECT_TRUE(mayasim::messageTexts(MessageKind::Warning).empty());
}

TEST_F(RibHookTest, MissingNodesLeaveTopRibAloneWithTheirMessages) {
    MUserEventMessage::postUserEvent("ymTarvo:preRibEvent");
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Warning),
              std::vector<std::string>{"YmMavoSettingsNode ymTarvoPreRibGenEventCallback failed to find ymsGlobals node in scene."});

    mayasim::clearMessages();
    mayasim::createNode("ymsGlobalsNode", "ymsGlobals");
    ASSERT_TRUE(mayasim::executeMel("setAttr -type \"string\" ymsGlobals.topRib \"# top\"", false));
    yMavoMsg.level(YMavoMsgDebug);
    MUserEventMessage::postUserEvent("ymTarvo:preRibEvent");
    MUserEventMessage::postUserEvent("ymTarvo:postRibEvent");
    EXPECT_EQ(topRib(), "# top");
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Info),
              std::vector<std::string>{
                  "Debug: YmMavoSettingsNode ymTarvoPreRibGenEventCallback failed to find mavo settings node in scene."});
}

}  // namespace
