// Node, graph, scene and user-event callbacks, and the time of the scene.
#include <gtest/gtest.h>
#include <maya/MAnimControl.h>
#include <maya/MCallbackIdArray.h>
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MNodeMessage.h>
#include <maya/MSceneMessage.h>
#include <maya/MUserEventMessage.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "TestNodes.h"

namespace {

using mayahosttest::CountingNode;

// Callbacks write what they receive into a log passed as their client data pointer, and each test
// then compares the log with the expected lines. The fixture opens a session and registers a
// counting node type, whose output reads as its input plus one. Tests add callbacks first, then
// change nodes, time or the scene, and the messages are delivered during those calls. Because only
// a raw pointer is handed over, the log or counter behind it must stay alive for as long as its
// callback can fire.
struct Log {
    std::vector<std::string> lines;
};

// Each line holds the message bits in decimal, the plug and the other plug. A value set or a lock
// has no second plug, so its null plug is written as "-" and not asked for a name.
void onAttribute(MNodeMessage::AttributeMessage msg, MPlug& plug, MPlug& other, void* data) {
    static_cast<Log*>(data)->lines.push_back(std::to_string(msg) + " " + plug.name().asChar() + " " +
                                             (other.isNull() ? "-" : other.name().asChar()));
}

void onNode(MObject& node, void* data) {
    static_cast<Log*>(data)->lines.push_back(MFnDependencyNode(node).name().asChar());
}

// The session is new for every test, so the node type is registered again each time; the assertion
// stops a test that would otherwise fail later when it creates nodes.
class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simCount", CountingNode::id, CountingNode::creator,
                                          CountingNode::initialize));
    }
    mayasim::Session session;
    Log log;
};

TEST_F(MessagesTest, AttributeChangedReportsSetsAndConnectionsWithMayasBits) {
    EXPECT_EQ(MNodeMessage::kAttributeSet, 8);
    EXPECT_EQ(MNodeMessage::kIncomingDirection, 0x800);
    MObject a = mayasim::createNode("simCount", "a");
    MObject b = mayasim::createNode("simCount", "b");
    MStatus status;
    const MCallbackId ida = MNodeMessage::addAttributeChangedCallback(a, onAttribute, &log, &status);
    ASSERT_TRUE(status);
    MNodeMessage::addAttributeChangedCallback(b, onAttribute, &log);
    ASSERT_TRUE(MPlug(a, CountingNode::in).setValue(1.0));
    MDGModifier mod;
    // One connection is reported twice, once for each node's callback: the source side with the
    // bit 1 alone, then the destination side with 0x800 added, 2048 + 1 = 2049. The connection is
    // made in doIt, so nothing is logged here.
    mod.connect(a, CountingNode::out, b, CountingNode::in);
    ASSERT_TRUE(mod.doIt());
    // A set arrives as kAttributeSet | kIncomingDirection (2056), as Maya's own callbacks see it.
    const std::vector<std::string> expected = {"2056 a.input -", "1 a.output b.input",
                                               "2049 b.input a.output"};
    EXPECT_EQ(log.lines, expected);
    log.lines.clear();
    ASSERT_TRUE(MPlug(a, CountingNode::in).setLocked(true));
    ASSERT_TRUE(MPlug(a, CountingNode::in).setLocked(false));
    // Locking and unlocking have bits of their own beside the incoming one: 2048 + 16 = 2064 and
    // 2048 + 32 = 2080.
    const std::vector<std::string> lockLines = {"2064 a.input -", "2080 a.input -"};
    EXPECT_EQ(log.lines, lockLines);
    ASSERT_TRUE(MMessage::removeCallback(ida));
    // The id is gone after the first removal, so a second one reports failure.
    EXPECT_FALSE(MMessage::removeCallback(ida));
    log.lines.clear();
    // The callback on b is still registered, but a value set on a is no attribute change of b, so
    // the log stays empty.
    ASSERT_TRUE(MPlug(a, CountingNode::in).setValue(2.0));
    EXPECT_TRUE(log.lines.empty());
}

TEST_F(MessagesTest, NodeAddedAndRemovedFilterByType) {
    MDGMessage::addNodeAddedCallback(onNode, "simCount", &log);
    Log all;
    // dependNode is the base of the node types, so this filter also catches the time node that the
    // simCount filter passes over.
    MDGMessage::addNodeAddedCallback(onNode, "dependNode", &all);
    Log removed;
    MDGMessage::addNodeRemovedCallback(onNode, "simCount", &removed);
    MObject first = mayasim::createNode("simCount", "counted");
    mayasim::createNode("time", "otherTime");
    EXPECT_EQ(log.lines, std::vector<std::string>{"counted"});
    EXPECT_EQ(all.lines, (std::vector<std::string>{"counted", "otherTime"}));
    MDGModifier mod;
    mod.deleteNode(first);
    // deleteNode merely queues the deletion; the removal message comes when doIt carries it out,
    // while the node's name can still be read.
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(removed.lines, std::vector<std::string>{"counted"});
}

TEST_F(MessagesTest, TimeChangeDrivesTime1AndItsCallbacks) {
    EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kFilm), 1.0) << "a new scene is at frame 1";
    MObject node = mayasim::createNode("simCount");
    MObject time1 = mayasim::findNode("time1");
    MDGModifier mod;
    // Links the scene time to the counting node, so that a change of time can be seen in a
    // computed output as well as in a callback.
    mod.connect(MFnDependencyNode(time1).findPlug("outTime", true), MPlug(node, CountingNode::in));
    ASSERT_TRUE(mod.doIt());
    std::vector<double> seen;
    // The callback is a plain function pointer, so the lambda cannot capture; the vector travels
    // as the data pointer.
    MDGMessage::addTimeChangeCallback(
        [](MTime& t, void* data) { static_cast<std::vector<double>*>(data)->push_back(t.as(MTime::kFilm)); },
        &seen);
    ASSERT_TRUE(MAnimControl::setCurrentTime(MTime(12.0, MTime::kFilm)));
    EXPECT_EQ(seen, std::vector<double>{12.0});
    // The node adds one to its input: frame 12 gives 13. A time passed on in seconds would have
    // given 1.5.
    EXPECT_DOUBLE_EQ(MPlug(node, CountingNode::out).asDouble(), 13.0) << "outTime reads in frames";
    // Film time runs at 24 frames per second, so frame 12 is 12 / 24 = 0.5 seconds.
    EXPECT_DOUBLE_EQ(MAnimControl::currentTime().as(MTime::kSeconds), 0.5);
}

TEST_F(MessagesTest, SceneMessagesUseMaya2022Numbers) {
    const std::pair<MSceneMessage::Message, int> numbers[] = {{MSceneMessage::kBeforeNew, 1},
                                                              {MSceneMessage::kBeforeImport, 3},
                                                              {MSceneMessage::kAfterImport, 4},
                                                              {MSceneMessage::kBeforeOpen, 5},
                                                              {MSceneMessage::kAfterOpen, 6},
                                                              {MSceneMessage::kBeforeExport, 10},
                                                              {MSceneMessage::kBeforeSave, 12},
                                                              {MSceneMessage::kAfterReference, 15},
                                                              {MSceneMessage::kAfterImportReference, 19},
                                                              {MSceneMessage::kBeforeExportReference, 20},
                                                              {MSceneMessage::kAfterLoadReference, 37},
                                                              {MSceneMessage::kBeforeCreateReference, 44},
                                                              {MSceneMessage::kAfterCreateReference, 45},
                                                              {MSceneMessage::kSceneUpdate, 0}};
    // The cast compares the raw number, so a renumbered enumerator fails even though code using
    // its name would still compile.
    for (const auto& [message, number] : numbers) EXPECT_EQ(static_cast<int>(message), number);
    int opened = 0;
    MSceneMessage::addCallback(
        MSceneMessage::kAfterOpen, [](void* data) { ++*static_cast<int*>(data); }, &opened);
    mayasim::postSceneMessage(MSceneMessage::kAfterOpen);
    // A message of another kind is posted as well, to show that the counter reacts only to the one
    // it was registered for.
    mayasim::postSceneMessage(MSceneMessage::kBeforeOpen);
    EXPECT_EQ(opened, 1);
    // A check callback answers through the go flag: false stops the operation. A check without
    // callbacks, such as the one before opening, lets it proceed.
    MSceneMessage::addCheckCallback(MSceneMessage::kBeforeSaveCheck, [](bool* go, void*) { *go = false; });
    EXPECT_FALSE(mayasim::postSceneCheck(MSceneMessage::kBeforeSaveCheck));
    EXPECT_TRUE(mayasim::postSceneCheck(MSceneMessage::kBeforeOpenCheck));
}

TEST_F(MessagesTest, UserEventsAreRegisteredPostedAndRemoved) {
    const MString event("ymTarvo:preRibEvent");
    EXPECT_FALSE(MUserEventMessage::isUserEvent(event));
    MStatus status;
    MUserEventMessage::addUserEventCallback(
        event, [](void*) {}, nullptr, &status);
    EXPECT_FALSE(status) << "no callback on an unknown event";
    ASSERT_TRUE(MUserEventMessage::registerUserEvent(event));
    // An event name can be registered once; the repeat is refused and the event stays usable.
    EXPECT_FALSE(MUserEventMessage::registerUserEvent(event));
    EXPECT_TRUE(MUserEventMessage::isUserEvent(event));
    std::vector<std::string> got;
    MUserEventMessage::addUserEventCallback(
        event, [](void* data) { static_cast<std::vector<std::string>*>(data)->push_back("fired"); }, &got,
        &status);
    ASSERT_TRUE(status);
    ASSERT_TRUE(MUserEventMessage::postUserEvent(event));
    EXPECT_EQ(got, std::vector<std::string>{"fired"});
    ASSERT_TRUE(MUserEventMessage::deregisterUserEvent(event));
    // Once deregistered the name is unknown again, so posting fails even though a callback had
    // been attached.
    EXPECT_FALSE(MUserEventMessage::postUserEvent(event));
}

// Kept at namespace scope because the callback that removes itself cannot capture, and its id is
// known only after registration returns.
MCallbackId gSelf = 0;

TEST_F(MessagesTest, CallbackMayRemoveItselfAndIdsAreListedPerNode) {
    MObject node = mayasim::createNode("simCount");
    int calls = 0;
    gSelf = MNodeMessage::addNodeDirtyPlugCallback(
        node,
        [](MObject&, MPlug&, void* data) {
            ++*static_cast<int*>(data);
            EXPECT_EQ(MMessage::currentCallbackId(), gSelf);
            // Removes the running callback from inside its own call, so the delivery in progress
            // has to cope with its list changing.
            MMessage::removeCallback(gSelf);
        },
        &calls);
    const MCallbackId other =
        MNodeMessage::addNameChangedCallback(node, [](MObject&, const MString&, void*) {});
    MCallbackIdArray ids;
    ASSERT_TRUE(MMessage::nodeCallbacks(node, ids));
    EXPECT_EQ(ids.length(), 2u);
    // Reading the output computes it and leaves it clean, so the next set has something to make
    // dirty. The default input 0 gives 1.
    ASSERT_TRUE(MPlug(node, CountingNode::out).asDouble() == 1.0);
    ASSERT_TRUE(MPlug(node, CountingNode::in).setValue(3.0));
    ASSERT_TRUE(MPlug(node, CountingNode::in).setValue(4.0));
    // Computed again so that the last set would dirty it and fire the callback, had it not been
    // removed; calls therefore stays at 1.
    MPlug(node, CountingNode::out).asDouble();
    ASSERT_TRUE(MPlug(node, CountingNode::in).setValue(5.0));
    EXPECT_EQ(calls, 1);
    MCallbackIdArray rest;
    rest.append(other);
    EXPECT_TRUE(MMessage::removeCallbacks(rest));
    // One callback removed itself and the other went through the array, so none is left in the
    // session.
    EXPECT_EQ(mayasim::callbackCount(), 0u);
}

TEST_F(MessagesTest, NameChangesReportThePreviousName) {
    MObject node = mayasim::createNode("simCount", "oldName");
    MNodeMessage::addNameChangedCallback(
        node,
        [](MObject& n, const MString& previous, void* data) {
            // The node already has its new name when the callback runs, so the old one is
            // available only from the argument.
            static_cast<Log*>(data)->lines.push_back(std::string(previous.asChar()) + " -> " +
                                                     MFnDependencyNode(n).name().asChar());
        },
        &log);
    MFnDependencyNode(node).setName("newName");
    EXPECT_EQ(log.lines, std::vector<std::string>{"oldName -> newName"});
}

}  // namespace
