// The strand-select tool through the host's event path and undo queue, on the bent groom seen from above
// (one pixel is 0.01 units): rectangles add and remove strands of a strand-select node that the first
// use makes under the fur node's transform; clicks clear Maya's selection; scripts set the list at once.
#include "StrokeSupport.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <set>

#include "YmMavoStrandSelectNode.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "strandSelect/YmMavoStrandSelectToolCommand.h"

namespace tooltest {
namespace {

class StrandSelectToolTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                          YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                          MPxNode::kLocatorNode, &YmMavoStrandSelectNode::drawClassification));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoStrandSelectContext",
                                                    YmMavoStrandSelectContextCommand::creator,
                                                    "ymMavoStrandSelectToolCommand",
                                                    YmMavoStrandSelectToolCommand::creator));
        ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectContext sel1; setToolTo sel1"));
    }
    std::vector<YmMavoStrandSelectNode*> selectNodes() {
        std::vector<YmMavoStrandSelectNode*> nodes;
        m_fur->strandSelectNodes(nodes, false);
        return nodes;
    }
    static std::set<int> listOf(YmMavoStrandSelectNode& node) {
        const MIntArray a = node.selectedStrands();
        std::set<int> out;
        for (unsigned int i = 0; i < a.length(); ++i) out.insert(a[i]);
        return out;
    }
    static std::vector<int> orderOf(YmMavoStrandSelectNode& node) {
        const MIntArray a = node.selectedStrands();
        std::vector<int> out;
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    // Strands whose vertices all lie 2 pixels or more inside the rectangle, and those whose vertices all
    // lie 2 pixels or more outside it: the search must take the first and leave the second.
    void classify(int x0, int y0, int x1, int y1, std::set<int>& inside, std::set<int>& outside) {
        const std::size_t n = groom().numVerticesPerStrand();
        const std::vector<Yvec3<float>> p = positions();
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            bool allIn = true, allOut = true;
            for (std::size_t v = 0; v < n; ++v) {
                const double x = (p[s * n + v].x + 0.5) * 100.0, y = (p[s * n + v].y + 0.5) * 100.0;
                allIn = allIn && x > x0 + 2 && x < x1 - 2 && y > y0 + 2 && y < y1 - 2;
                allOut = allOut && (x < x0 - 2 || x > x1 + 2 || y < y0 - 2 || y > y1 + 2);
            }
            if (allIn) inside.insert(int(s));
            if (allOut) outside.insert(int(s));
        }
    }
    void expectSelects(const std::set<int>& list, int x0, int y0, int x1, int y1) {
        std::set<int> inside, outside;
        classify(x0, y0, x1, y1, inside, outside);
        ASSERT_FALSE(inside.empty());
        for (int s : inside) EXPECT_TRUE(list.count(s)) << "strand " << s << " lies inside";
        for (int s : outside) EXPECT_FALSE(list.count(s)) << "strand " << s << " lies outside";
    }
    static std::vector<std::string> activeNames() {
        MSelectionList list;
        MGlobal::getActiveSelectionList(list);
        std::vector<std::string> names;
        for (unsigned int i = 0; i < list.length(); ++i) {
            MObject node;
            list.getDependNode(i, node);
            names.push_back(MFnDependencyNode(node).name().asChar());
        }
        return names;
    }
    static MStatus rectangle(short x0, short y0, short x1, short y1, int modifiers = 0) {
        return mayasim::stroke({{x0, y0, MEvent::kLeftMouse, modifiers},
                                {short((x0 + x1) / 2), short((y0 + y1) / 2), MEvent::kLeftMouse, modifiers},
                                {x1, y1, MEvent::kLeftMouse, modifiers}});
    }
};

TEST_F(StrandSelectToolTest, TheFirstRectangleMakesTheNodeAndSelectsTheStrandsInsideInOneUndoStep) {
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(selectNodes().empty());
    ASSERT_TRUE(rectangle(80, 20, 20, 80));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    ASSERT_EQ(selectNodes().size(), 1u);
    YmMavoStrandSelectNode& node = *selectNodes().front();
    expectSelects(listOf(node), 20, 20, 80, 80);
    const std::vector<int> order = orderOf(node);
    EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), order.size()) << "no duplicates";

    // Its own transform under the fur node's transform, feeding element 0, and both nodes selected.
    MFnDagNode shape(node.thisMObject());
    const MObject transform = shape.parent(0);
    EXPECT_EQ(MFnDagNode(transform).parent(0), MFnDagNode(m_node).parent(0));
    MPlugArray sources;
    MPlug(m_node, YmMavoFurNode::ia_fromStrandSelectNodes).elementByLogicalIndex(0).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].node(), node.thisMObject());
    EXPECT_EQ(activeNames(), (std::vector<std::string>{MFnDependencyNode(m_node).name().asChar(),
                                                       shape.name().asChar()}));

    const std::vector<int> selected = order;
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(selectNodes().empty()) << "undo removes the node it made";
    ASSERT_TRUE(mayasim::redo());
    ASSERT_EQ(selectNodes().size(), 1u);
    EXPECT_EQ(orderOf(*selectNodes().front()), selected);
}

TEST_F(StrandSelectToolTest, AClickOrAnEmptyRectangleClearsMayasSelectionAndRecordsNothing) {
    const std::size_t steps = mayasim::undoQueueLength();
    // Within 4 pixels either way, and a rectangle beside the groom.
    const struct {
        short x0, y0, x1, y1;
    } cases[] = {{50, 50, 50, 50}, {50, 50, 54, 90}, {20, 50, 90, 54}, {160, 160, 195, 195}};
    for (const auto& c : cases) {
        MSelectionList fur;
        fur.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(fur));
        ASSERT_TRUE(rectangle(c.x0, c.y0, c.x1, c.y1));
        EXPECT_TRUE(activeNames().empty()) << c.x0 << "," << c.y0 << " " << c.x1 << "," << c.y1;
        EXPECT_EQ(mayasim::undoQueueLength(), steps);
        EXPECT_TRUE(selectNodes().empty());
    }
}

TEST_F(StrandSelectToolTest, CtrlRemovesAndARemovalOfUnselectedStrandsStillRecordsAStep) {
    ASSERT_TRUE(rectangle(20, 20, 80, 80));
    YmMavoStrandSelectNode& node = *selectNodes().front();
    const std::set<int> first = listOf(node);
    const std::size_t steps = mayasim::undoQueueLength();
    // The tool left the fur node and the strand-select node selected: the node's fur node is used.
    ASSERT_TRUE(rectangle(20, 20, 50, 80, MEvent::controlKey));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    const std::set<int> second = listOf(node);
    std::set<int> gone;
    std::set_difference(first.begin(), first.end(), second.begin(), second.end(), std::inserter(gone, gone.end()));
    std::set<int> inside, outside;
    classify(20, 20, 50, 80, inside, outside);
    for (int s : inside)
        if (first.count(s)) {
            EXPECT_TRUE(gone.count(s)) << s;
        }
    EXPECT_TRUE(std::includes(first.begin(), first.end(), second.begin(), second.end()));
    // Strands not in the selection: nothing changes, but it is a step of its own.
    ASSERT_TRUE(rectangle(120, 120, 160, 160, MEvent::controlKey));
    EXPECT_EQ(listOf(node), second);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 2);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(listOf(node), first);
}

TEST_F(StrandSelectToolTest, TheRecordedLineSetsTheWholeSelectionWhenRunAgain) {
    mayasim::clearToolJournal();
    ASSERT_TRUE(rectangle(20, 20, 80, 80));
    ASSERT_TRUE(rectangle(100, 30, 130, 70));
    const std::vector<int> selected = orderOf(*selectNodes().front());
    const std::vector<std::string> journal = mayasim::toolJournal();
    ASSERT_EQ(journal.size(), 2u);
    std::string expected = "ymMavoStrandSelectToolCommand -strandSelectMode \"set\" -strands";
    for (int s : selected) expected += " " + std::to_string(s);
    EXPECT_EQ(journal.back(), expected);
    // Without the node (both strokes undone), the line alone makes one with the same selection.
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(selectNodes().empty());
    MSelectionList fur;
    fur.add(MFnDagNode(m_node).parent(0));
    ASSERT_TRUE(MGlobal::setActiveSelectionList(fur));
    ASSERT_TRUE(mayasim::executeMel(journal.back()));
    ASSERT_EQ(selectNodes().size(), 1u);
    EXPECT_EQ(orderOf(*selectNodes().front()), selected);
}

// Scripts: each mode writes the node as the command runs (no finalize comes, nor a redo); words after
// -strands that are not integers are skipped; undo goes back step by step.
TEST_F(StrandSelectToolTest, ScriptRunsApplyAtOnceAndSkipWordsThatAreNotIntegers) {
    const struct {
        const char* arguments;
        std::vector<int> list;
    } cases[] = {
        {"-strandSelectMode set -strands 3 1 2", {1, 2, 3}},
        {"-sm add -s 5 abc 2.5 7 3", {1, 2, 3, 5, 7}},
        {"-sm remove -s 2 9 x", {1, 3, 5, 7}},
        {"-s 4", {1, 3, 5, 7}},
        {"-sm set -s abc", {}},
    };
    std::vector<std::vector<int>> history{{}};
    for (const auto& c : cases) {
        ASSERT_TRUE(mayasim::executeMel(std::string("ymMavoStrandSelectToolCommand ") + c.arguments)) << c.arguments;
        ASSERT_EQ(selectNodes().size(), 1u);
        EXPECT_EQ(orderOf(*selectNodes().front()), c.list) << c.arguments;
        history.push_back(c.list);
    }
    for (std::size_t k = history.size() - 1; k > 1; --k) {
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(orderOf(*selectNodes().front()), history[k - 1]);
    }
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(selectNodes().empty()) << "the first command made the node";
}

TEST_F(StrandSelectToolTest, AnUnknownModeFailsWithItsMessage) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectToolCommand -sm set -s 1"));
    const std::size_t steps = mayasim::undoQueueLength();
    expectError("YmMavoStrandSelectToolCommand::doIt() - Unknown -strandSelectMode toggle");
    EXPECT_FALSE(mayasim::executeMel("ymMavoStrandSelectToolCommand -sm toggle -s 2"));
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_EQ(orderOf(*selectNodes().front()), (std::vector<int>{1}));
}

// A refused mode before the fur node has a strand select node makes none: the scene, the fur node's
// connections and the active selection stay as they were, and no undo step is left to take anything away.
// The next command then makes the node in one step.
TEST_F(StrandSelectToolTest, AnUnknownModeBeforeAnyNodeMakesNoneAndLeavesTheSelection) {
    const std::vector<std::string> selected = activeNames();
    const MPlug inputs(m_node, YmMavoFurNode::ia_fromStrandSelectNodes);
    const std::size_t steps = mayasim::undoQueueLength();
    expectError("YmMavoStrandSelectToolCommand::doIt() - Unknown -strandSelectMode bogus");
    EXPECT_FALSE(mayasim::executeMel("ymMavoStrandSelectToolCommand -strandSelectMode bogus -strands 1 2"));
    EXPECT_TRUE(selectNodes().empty());
    EXPECT_EQ(inputs.numConnectedElements(), 0u);
    EXPECT_EQ(activeNames(), selected);
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectToolCommand -strandSelectMode add -strands 1 2"));
    ASSERT_EQ(selectNodes().size(), 1u);
    EXPECT_EQ(orderOf(*selectNodes().front()), (std::vector<int>{1, 2}));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(selectNodes().empty());
}

TEST_F(StrandSelectToolTest, WithoutAFurNodeTheCommandAndTheReleaseFail) {
    ASSERT_TRUE(MGlobal::clearSelectionList());
    expectError("YmMavoStrandSelectGlobals::getNodes() - Please select exactly one Fur node");
    expectError("YmMavoStrandSelectToolCommand::doIt() -- Please select exactly one Fur node");
    EXPECT_FALSE(mayasim::executeMel("ymMavoStrandSelectToolCommand -sm set -s 1"));
    expectError("YmMavoStrandSelectContext::doRelease() - Please select exactly one Fur node, or strand select node");
    const std::size_t steps = mayasim::undoQueueLength();
    EXPECT_FALSE(rectangle(20, 20, 80, 80));
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    EXPECT_TRUE(selectNodes().empty());
}

// After a disconnection the array is sparse: the element count (1) names the element still in use, so
// the new node goes to the first free element instead.
TEST_F(StrandSelectToolTest, TheNewNodeConnectsToTheFirstFreeElement) {
    const MObject other = mayasim::createNode(YmMavoStrandSelectNode::typeName);
    MDGModifier modifier;
    const MPlug array(m_node, YmMavoFurNode::ia_fromStrandSelectNodes);
    ASSERT_TRUE(modifier.connect(MPlug(other, YmMavoStrandSelectNode::oa_update), array.elementByLogicalIndex(1)));
    ASSERT_TRUE(modifier.doIt());
    ASSERT_EQ(array.numElements(), 1u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectToolCommand -sm set -s 4"));
    MPlugArray sources;
    array.elementByLogicalIndex(0).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_NE(sources[0].node(), other);
    array.elementByLogicalIndex(1).connectedTo(sources, true, false);
    ASSERT_EQ(sources.length(), 1u);
    EXPECT_EQ(sources[0].node(), other);
}

}  // namespace
}  // namespace tooltest
