// The selection tools when the viewport's strand search fails, through the host's event path on the bent
// groom seen from above: each stroke says so as an error naming its tool, and leaves the groom, Maya's
// selection, the scene's nodes and the undo queue as they were; with the search working, the same stroke is a
// step.
#include <GL/gl.h>
#include <maya/MItDependencyNodes.h>

#include "FailingComputeContext.h"
#include "StrokeSupport.h"
#include "YmMavoStrandSelectNode.h"
#include "bug/YmMavoBugContext.h"
#include "bug/YmMavoBugToolCommand.h"
#include "color/YmMavoColorContext.h"
#include "color/YmMavoColorToolCommand.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "strandSelect/YmMavoStrandSelectToolCommand.h"

namespace tooltest {
namespace {

class SearchFailureTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        registerWireTools();
        ASSERT_TRUE(mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                          YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                          MPxNode::kLocatorNode,
                                          &YmMavoStrandSelectNode::drawClassification));
        ASSERT_TRUE(mayasim::registerContextCommand(
            "ymMavoStrandSelectContext", YmMavoStrandSelectContextCommand::creator,
            "ymMavoStrandSelectToolCommand", YmMavoStrandSelectToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoColorContext", YmMavoColorContextCommand::creator,
                                                    "ymMavoColorToolCommand",
                                                    YmMavoColorToolCommand::creator));
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoBugContext", YmMavoBugContextCommand::creator,
                                                    "ymMavoBugToolCommand", YmMavoBugToolCommand::creator));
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
    static std::size_t nodeCount() {
        std::size_t count = 0;
        for (MItDependencyNodes it; !it.isDone(); it.next()) ++count;
        return count;
    }
};

// What the user would see changed.
struct Scene {
    std::uint64_t groom = 0;
    std::vector<std::string> selected;
    std::size_t nodes = 0, steps = 0;
};

TEST_F(SearchFailureTest, EachToolSaysTheSearchFailedAndLeavesTheGroomTheSelectionAndTheUndoQueue) {
    // Every tool that searches the screen, with a stroke over the middle of the groom: drags for the brushes,
    // a line for the trim, a marquee for the selections; and the colour tool's flood, which searches the
    // whole view.
    const std::vector<mayasim::PointerEvent> drag{{90, 100}, {100, 100}, {110, 100}, {120, 100}};
    const std::vector<mayasim::PointerEvent> line{{100, 20}, {100, 100}, {100, 180}};
    const std::vector<mayasim::PointerEvent> marquee{{20, 20}, {100, 100}, {180, 180}};
    // Released over the mesh, where the wire pin's mode 2 finds a strand nearest the cursor.
    const std::vector<mayasim::PointerEvent> overMesh{{60, 60}, {100, 100}, {140, 140}};
    const struct {
        const char* tool;     // as its error names it
        const char* context;  // the context command and the settings of the stroke
        const std::vector<mayasim::PointerEvent>* path;
        bool strokeFails;    // the event of the failed search answers a failure (the bug tool's drags go on)
        bool flood = false;  // the context's flood in place of the stroke
    } tools[] = {
        {"Trim Tool", "ymMavoTrimContext", &line, true},
        {"Smooth Tool", "ymMavoSmoothContext", &drag, true},
        {"Comb Tool", "ymMavoCombContext", &drag, true},
        {"Color Tool", "ymMavoColorContext", &drag, true},
        {"Color Tool", "ymMavoColorContext", nullptr, false, true},
        {"Bug Tool", "ymMavoBugContext", &drag, false},
        {"Strand Select Tool", "ymMavoStrandSelectContext", &marquee, true},
        {"Wire Pin Tool", "ymMavoWirePinContext -createMode 0 -wireMode 2", &overMesh, true},
        {"Wire Pin Tool", "ymMavoWirePinContext -createMode 0 -wireMode 1", &overMesh, true},
    };
    const auto scene = [this] {
        return Scene{groomHash(), activeNames(), nodeCount(), mayasim::undoQueueLength()};
    };
    int contexts = 0;
    for (const auto& t : tools)
        for (const ComputeFailure failure : {ComputeFailure::RefusedDispatch, ComputeFailure::TinyLimits}) {
            const std::string name =
                std::string(t.context) + (t.flood ? " flood" : " stroke") + " with " + nameOf(failure);
            SCOPED_TRACE(name);
            const std::string context = "searchFailure" + std::to_string(++contexts);
            ASSERT_TRUE(
                mayasim::executeMel(std::string(t.context) + " " + context + "; setToolTo " + context));
            // An empty queue, so that its length counts this row's steps (an undone step is kept for a redo).
            mayasim::flushUndo();
            const Scene before = scene();
            const auto act = [&] {
                return t.flood ? mayasim::executeMel(std::string(t.context) + " -e -flood " + context)
                               : mayasim::stroke(*t.path);
            };
            expectError(std::string(t.tool) + ": the strands under the cursor could not be found");
            allowError("YGLMavoFur::searchForSelectedStrandsIn2DScreenRectangle() - the strand search of");
            {
                const FailingComputeContext failing(failure);
                EXPECT_EQ(bool(act()), !t.strokeFails) << "the stroke reports its failure";
                EXPECT_GT(failing.refusals(), 0) << "the search reached the context";
            }
            const Scene after = scene();
            EXPECT_EQ(after.groom, before.groom);
            EXPECT_EQ(after.selected, before.selected);
            EXPECT_EQ(after.nodes, before.nodes);
            EXPECT_EQ(after.steps, before.steps) << "no step of a change that did not happen";
            EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));

            // The same stroke with the search working acts (the bug tool only reports, and records nothing).
            ASSERT_TRUE(act());
            if (std::string(t.tool) != "Bug Tool") {
                EXPECT_EQ(mayasim::undoQueueLength(), before.steps + 1);
            }
            if (mayasim::undoQueueLength() > before.steps) {
                ASSERT_TRUE(mayasim::undo());
            }
            EXPECT_EQ(groomHash(), before.groom);
            ASSERT_TRUE(MGlobal::setActiveSelectionList([this] {
                MSelectionList fur;
                fur.add(MFnDagNode(m_node).parent(0));
                return fur;
            }()));
        }
}

}  // namespace
}  // namespace tooltest
