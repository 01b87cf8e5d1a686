// Graph edits through MDGModifier, their undo, node naming and the life of deleted nodes.
#include <gtest/gtest.h>
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MNodeMessage.h>
#include <maya/MObjectHandle.h>
#include <mayasim/Session.h>

#include <memory>
#include <string>
#include <vector>

#include "TestNodes.h"

namespace {

using mayahosttest::CountingNode;

class ModifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        CountingNode::postConstructed = 0;
        ASSERT_TRUE(mayasim::registerNode("simCount", CountingNode::id, CountingNode::creator,
                                          CountingNode::initialize));
    }
    mayasim::Session session;
};

TEST_F(ModifierTest, CreateNodeEntersTheSceneAtDoItAndLeavesAtUndo) {
    MDGModifier mod;
    MStatus status;
    MObject node = mod.createNode("simCount", &status);
    ASSERT_TRUE(status);
    ASSERT_FALSE(node.isNull());
    EXPECT_TRUE(mayasim::findNode("simCount1").isNull());
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(mayasim::findNode("simCount1") == node);
    EXPECT_EQ(CountingNode::postConstructed, 1);
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(mayasim::findNode("simCount1").isNull());
    EXPECT_FALSE(MObjectHandle(node).isValid());
    EXPECT_TRUE(MObjectHandle(node).isAlive()) << "kept by the modifier for redo";
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(mayasim::findNode("simCount1") == node);
    EXPECT_EQ(CountingNode::postConstructed, 1) << "redo brings back the same node";
}

TEST_F(ModifierTest, UnknownTypeIsRefused) {
    MDGModifier mod;
    MStatus status;
    EXPECT_TRUE(mod.createNode("noSuchType", &status).isNull());
    EXPECT_FALSE(status);
    EXPECT_TRUE(mod.createNode("dependNode", &status).isNull()) << "abstract types are not creatable";
}

TEST_F(ModifierTest, NamesAreMadeUnique) {
    struct Case {
        const char* wanted;
        const char* expected;
    };
    const Case cases[] = {{"pelt12", "pelt12"}, {"pelt12", "pelt13"}, {"fur", "fur"},
                          {"fur", "fur1"},      {"fur", "fur2"},      {"", "simCount1"}};
    for (const Case& c : cases) {
        MObject node = mayasim::createNode("simCount", c.wanted);
        EXPECT_EQ(MFnDependencyNode(node).name(), MString(c.expected)) << c.wanted;
    }
    MObject last = mayasim::createNode("simCount", "other");
    MFnDependencyNode fn(last);
    EXPECT_EQ(fn.setName("fur"), MString("fur3"));
}

TEST_F(ModifierTest, DeletedNodeLivesInTheModifierUntilItIsGone) {
    MObject node = mayasim::createNode("simCount", "victim");
    MObject other = mayasim::createNode("simCount", "downstream");
    {
        MDGModifier connect;
        connect.connect(node, CountingNode::out, other, CountingNode::in);
        ASSERT_TRUE(connect.doIt());
    }
    std::vector<int> messages;
    MNodeMessage::addAttributeChangedCallback(
        node,
        [](MNodeMessage::AttributeMessage msg, MPlug&, MPlug&, void* data) {
            static_cast<std::vector<int>*>(data)->push_back(msg);
        },
        &messages);
    const int before = CountingNode::alive;
    auto mod = std::make_unique<MDGModifier>();
    ASSERT_TRUE(mod->deleteNode(node));
    ASSERT_TRUE(mod->doIt());
    EXPECT_TRUE(mayasim::findNode("victim").isNull());
    EXPECT_FALSE(MObjectHandle(node).isValid());
    EXPECT_TRUE(MObjectHandle(node).isAlive());
    EXPECT_FALSE(MPlug(other, CountingNode::in).isConnected());
    // A deleted node held for undo still receives its callbacks.
    messages.clear();
    ASSERT_TRUE(MPlug(node, CountingNode::in).setValue(2.0));
    EXPECT_EQ(messages, std::vector<int>{MNodeMessage::kAttributeSet | MNodeMessage::kIncomingDirection});
    ASSERT_TRUE(mod->undoIt());
    EXPECT_TRUE(mayasim::findNode("victim") == node);
    EXPECT_TRUE(MPlug(other, CountingNode::in).isConnected()) << "undo restores the connections";
    ASSERT_TRUE(mod->doIt());
    mod.reset();
    EXPECT_EQ(CountingNode::alive, before - 1) << "destroyed once nothing holds it";
    // Maya's handle to a destroyed node is not null: only MObjectHandle says it is gone, and no
    // function set attaches to it.
    EXPECT_FALSE(node.isNull());
    EXPECT_FALSE(MObjectHandle(node).isAlive());
    EXPECT_FALSE(MObjectHandle(node).isValid());
    EXPECT_EQ(node.apiType(), MFn::kInvalid);
    EXPECT_FALSE(node.hasFn(MFn::kDependencyNode));
    MStatus attached;
    MFnDependencyNode gone(node, &attached);
    EXPECT_FALSE(attached);
}

TEST_F(ModifierTest, AboutToDeleteCallbacksGetTheDeletingModifier) {
    MObject node = mayasim::createNode("simCount", "first");
    MObject partner = mayasim::createNode("simCount", "partner");
    static MObject gPartner;
    gPartner = partner;
    // The callback adds the partner's deletion to the same modifier.
    MNodeMessage::addNodeAboutToDeleteCallback(
        node, [](MObject&, MDGModifier& modifier, void*) { modifier.deleteNode(gPartner); });
    MDGModifier mod;
    mod.deleteNode(node);
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(mayasim::findNode("partner").isNull());
    ASSERT_TRUE(mod.undoIt());
    EXPECT_FALSE(mayasim::findNode("partner").isNull());
    EXPECT_FALSE(mayasim::findNode("first").isNull());
    gPartner = MObject();
}

TEST_F(ModifierTest, RenameAttributesAndPlugValuesAreUndone) {
    MObject node = mayasim::createNode("simCount", "before");
    MFnNumericAttribute n;
    MObject extra = n.create("lockLength", "ll", MFnNumericData::kBoolean, 0.0);
    MDGModifier mod;
    mod.renameNode(node, "after");
    mod.addAttribute(node, extra);
    mod.newPlugValueDouble(MPlug(node, CountingNode::in), 6.5);
    ASSERT_TRUE(mod.doIt());
    MFnDependencyNode fn(node);
    EXPECT_EQ(fn.name(), MString("after"));
    EXPECT_TRUE(fn.hasAttribute("lockLength"));
    EXPECT_DOUBLE_EQ(MPlug(node, CountingNode::out).asDouble(), 7.5);
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(fn.name(), MString("before"));
    EXPECT_FALSE(fn.hasAttribute("lockLength"));
    EXPECT_DOUBLE_EQ(MPlug(node, CountingNode::out).asDouble(), 1.0) << "the old input value is back";
}

TEST_F(ModifierTest, DoItStopsAtTheFirstFailure) {
    MObject a = mayasim::createNode("simCount", "a");
    MObject b = mayasim::createNode("simCount", "b");
    MDGModifier mod;
    mod.renameNode(a, "renamed");
    mod.connect(MPlug(a, CountingNode::out), MPlug(b, CountingNode::in));
    mod.connect(MPlug(b, CountingNode::out), MPlug(b, CountingNode::in));  // in already has an input
    mod.renameNode(b, "never");
    EXPECT_EQ(mod.doIt(), MStatus::kFailure);
    EXPECT_EQ(MFnDependencyNode(a).name(), MString("renamed"));
    EXPECT_TRUE(MPlug(b, CountingNode::in).isConnected());
    EXPECT_EQ(MFnDependencyNode(b).name(), MString("b"));
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(MFnDependencyNode(a).name(), MString("a"));
    EXPECT_FALSE(MPlug(b, CountingNode::in).isConnected());
}

TEST_F(ModifierTest, GlobalDeleteAndIterationByKind) {
    MObject a = mayasim::createNode("simCount");
    MObject b = mayasim::createNode("simCount");
    int count = 0;
    for (MItDependencyNodes it(MFn::kPluginDependNode); !it.isDone(); it.next()) ++count;
    EXPECT_EQ(count, 2);
    count = 0;
    for (MItDependencyNodes it(MFn::kTime); !it.isDone(); it.next()) {
        EXPECT_EQ(MFnDependencyNode(it.thisNode()).name(), MString("time1"));
        ++count;
    }
    EXPECT_EQ(count, 1);
    ASSERT_TRUE(MGlobal::deleteNode(a));
    // The handle says the node is gone; the object itself does not read as null.
    EXPECT_FALSE(MObjectHandle(a).isValid());
    EXPECT_FALSE(a.isNull());
    EXPECT_TRUE(MObjectHandle(b).isValid());
    MObject time1 = mayasim::findNode("time1");
    EXPECT_FALSE(MGlobal::deleteNode(time1)) << "default nodes stay";
}

}  // namespace
