// Modifiers that run scripts, deleted nodes kept for undo, and scripts run with undo from inside commands.
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MObjectHandle.h>
#include <maya/MPxCommand.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

#include <utility>
#include <vector>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// Counts CountedNode objects that have been constructed and not yet destroyed, so a test can tell
// a node that has merely left the scene from one whose object is gone. Tests compare it with
// absolute numbers, so an object left over from an earlier test would shift them.
int liveNodes = 0;

class CountedNode : public MPxNode {
public:
    CountedNode() { ++liveNodes; }
    ~CountedNode() override { --liveNodes; }
    static void* creator() { return new CountedNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        // The default of 0.0 is the value the rebuildCmd test expects back after undo, since it
        // sets nothing before the command runs.
        input = n.create("input", "in", MFnNumericData::kDouble, 0.0);
        return addAttribute(input);
    }
    static MObject input;
};
MObject CountedNode::input;

// rebuildCmd: undoable itself; inside doIt it runs a script with undo on, as rebuilds do.
class RebuildCommand : public MPxCommand {
public:
    static void* creator() { return new RebuildCommand; }
    MStatus doIt(const MArgList&) override {
        // The last argument turns undo on for this script. The class defines no undoIt of its own,
        // so reversing the set rests on what the script itself records.
        MGlobal::executeCommand("setAttr counted.input 9", false, true);
        return MStatus::kSuccess;
    }
    bool isUndoable() const override { return true; }
};

class UndoTest : public SessionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("countedNode", MTypeId(0x0007F101), CountedNode::creator,
                                          CountedNode::initialize));
        // Lets the tests load mayaTestPlugin by its bare name.
        mayasim::setPluginPath({MAYACMD_PLUGIN_DIR});
    }
    // Names come back in the order ls lists them, and callers that compare with a whole list
    // depend on that order.
    static std::vector<std::string> nodesOf(const char* type) {
        MStringArray names;
        MGlobal::executeCommand(MString("ls -type ") + type, names);
        std::vector<std::string> out;
        for (const MString& n : names) out.push_back(n.asChar());
        return out;
    }
};

TEST_F(UndoTest, AModifierReversesTheScriptItRanIncludingPluginCommands) {
    run("loadPlugin mayaTestPlugin");
    // Taken after loadPlugin, so the later comparison covers the modifier's script alone.
    const size_t steps = mayasim::undoQueueLength();
    MDGModifier mod;
    ASSERT_TRUE(
        mod.commandToExecute("mayaTestCommand -v 2 -n made; createNode mayaTestNode -n other; "
                             "connectAttr made.output other.input; select -r other"));
    EXPECT_TRUE(nodesOf("mayaTestNode").empty()) << "nothing runs before doIt";
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(nodesOf("mayaTestNode"), (std::vector<std::string>{"made", "other"}));
    EXPECT_DOUBLE_EQ(runDouble("getAttr other.output"), 8.0);
    EXPECT_EQ(mayasim::undoQueueLength(), steps) << "the modifier keeps what its script did";
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(nodesOf("mayaTestNode").empty());
    // The script ended by selecting other, so an empty selection shows that undoIt reversed the
    // select as well as the node creation.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(active.length(), 0u);
    ASSERT_TRUE(mod.doIt());
    EXPECT_DOUBLE_EQ(runDouble("getAttr other.output"), 8.0) << "a second doIt redoes the script's commands";
    ASSERT_TRUE(mod.undoIt());
    mayasim::flushUndo();
}

TEST_F(UndoTest, AFailingScriptInAModifierLeavesNothing) {
    MDGModifier mod;
    mod.createNode("countedNode");
    // The createNode succeeds and the setAttr then fails on an attribute CountedNode does not
    // have, so there is already something to roll back when the script stops.
    mod.commandToExecute("createNode countedNode -n kept; setAttr kept.nothing 1");
    EXPECT_FALSE(mod.doIt());
    EXPECT_EQ(nodesOf("countedNode"), std::vector<std::string>{"countedNode1"})
        << "the script's own node is gone; the operation before it stands until undoIt";
    mod.undoIt();
    EXPECT_TRUE(nodesOf("countedNode").empty());
    mod.pythonCommandToExecute("print('x')");
}

TEST_F(UndoTest, ADeletedNodeLivesWhileItsUndoStepDoes) {
    run("createNode countedNode -n counted");
    MSelectionList list;
    list.add("counted");
    MObject node;
    list.getDependNode(0, node);
    const MObjectHandle handle(node);
    // Drops the test's own MObject; from here the node is watched only through the handle, which
    // does not keep it alive.
    node = MObject();
    run("delete counted");
    EXPECT_FALSE(handle.isValid()) << "out of the scene";
    EXPECT_TRUE(handle.isAlive()) << "kept by the undo queue";
    EXPECT_EQ(liveNodes, 1);
    // The queue's deletion step was what still held the node, so flushing runs the destructor and
    // liveNodes goes from 1 to 0.
    mayasim::flushUndo();
    EXPECT_FALSE(handle.isAlive());
    EXPECT_EQ(liveNodes, 0);
}

// A node-added callback can tell a node that a command makes from one an undo or redo brings back.
TEST_F(UndoTest, NodeAddedCallbacksSeeWhetherTheQueueIsUndoingOrRedoing) {
    std::vector<std::pair<bool, bool>> seen;  // (isUndoing, isRedoing) at each node-added call
    // The callback writes through a raw pointer to seen, so it has to be removed before that
    // vector goes out of scope.
    const MCallbackId id = MDGMessage::addNodeAddedCallback(
        [](MObject&, void* data) {
            static_cast<std::vector<std::pair<bool, bool>>*>(data)->emplace_back(MGlobal::isUndoing(),
                                                                                 MGlobal::isRedoing());
        },
        "countedNode", &seen);
    ASSERT_NE(id, 0u);
    EXPECT_FALSE(MGlobal::isUndoing());
    EXPECT_FALSE(MGlobal::isRedoing());
    run("createNode countedNode -n counted");
    run("delete counted");
    ASSERT_TRUE(mayasim::undo());  // the deletion: the node comes back
    ASSERT_TRUE(mayasim::undo());  // the creation: the node goes
    ASSERT_TRUE(mayasim::redo());  // the creation again
    EXPECT_FALSE(MGlobal::isUndoing());
    EXPECT_FALSE(MGlobal::isRedoing());
    MMessage::removeCallback(id);
    // Five actions give three entries: the create adds (false, false), undoing the delete adds
    // (true, false) and redoing the create adds (false, true). The delete and the undo of the
    // create only remove the node, so they add none.
    const std::vector<std::pair<bool, bool>> want = {{false, false}, {true, false}, {false, true}};
    EXPECT_EQ(seen, want);
}

TEST_F(UndoTest, ScriptsRunWithUndoInsideACommandAreTheirOwnSteps) {
    ASSERT_TRUE(mayasim::registerCommand("rebuildCmd", RebuildCommand::creator));
    run("createNode countedNode -n counted");
    // Clears the createNode step, so the queue lengths below count only what rebuildCmd leaves.
    mayasim::flushUndo();
    // With undo on for the outer call too, the inner setAttr joins the command's step: the length
    // is 1, not 2, and one undo takes the plug from 9 back to 0.
    ASSERT_TRUE(MGlobal::executeCommand("rebuildCmd", false, true));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u);
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr counted.input"), 0.0) << "the user's undo reverses both";
    mayasim::flushUndo();
    // With undo off outside, the command records no step, so the one left in the queue is the
    // inner script's.
    ASSERT_TRUE(MGlobal::executeCommand("rebuildCmd", false, false));
    EXPECT_EQ(mayasim::undoQueueLength(), 1u) << "the inner script kept its own step";
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr counted.input"), 0.0);
}

// One step holding the same plug set twice: its undo runs the sets back last first, so the plug holds the
// value from before the script, and its redo the value set last.
TEST_F(UndoTest, AScriptSettingOnePlugTwiceUndoesToTheValueBeforeIt) {
    run("createNode countedNode -n counted; setAttr counted.input 1");
    mayasim::flushUndo();
    // Each set remembers the value it replaced: 1, 2 and 3. Undone last first, the plug goes 4, 3,
    // 2, 1; undone in forward order it would end at 3.
    run("setAttr counted.input 2; setAttr counted.input 3; setAttr counted.input 4");
    ASSERT_EQ(mayasim::undoQueueLength(), 1u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_DOUBLE_EQ(runDouble("getAttr counted.input"), 1.0);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_DOUBLE_EQ(runDouble("getAttr counted.input"), 4.0);
}

TEST_F(UndoTest, SessionEndReleasesEverything) {
    // The unnamed node gets the name countedNode1. Deleting it leaves the object held by the undo
    // queue, hence the count of 1 that follows.
    run("loadPlugin mayaTestPlugin; mayaTestCommand; createNode countedNode; delete countedNode1");
    EXPECT_EQ(liveNodes, 1);
    // Resetting the scene must also empty the undo queue, or the deleted node would outlive it.
    // Loaded plugins stay loaded.
    session.resetScene();
    EXPECT_EQ(liveNodes, 0);
    EXPECT_EQ(mayasim::undoQueueLength(), 0u);
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaTestPlugin"});
}

}  // namespace
