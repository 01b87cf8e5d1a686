// The strand-select tool end to end: a stroke through the host's event path, its result saved with the
// scene and read back by a new session, where the selection then masks exactly its strands.
#include "StrokeSupport.h"

#include <maya/MFileIO.h>
#include <maya/MPlugArray.h>

#include <set>

#include "FurNodeStandInData.h"
#include "YmMavoStrandSelectNode.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "strandSelect/YmMavoStrandSelectToolCommand.h"

namespace tooltest {
namespace {

// Fixture for saving and reopening. The base class's m_session, m_node and m_fur are replaced when
// the scene is reopened, so a node pointer taken before that must not be used after it.
class SelectionEndToEndTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_TRUE(registerTypes());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    }
    // Undoes SetUp in reverse: the callbacks go before the base class tears down.
    void TearDown() override {
        YmMavoFurNode::removePluginCallbacks();
        StrokeTest::TearDown();
    }
    // Shared by SetUp and the reopening, since a new session needs the types registered again. The
    // && stops at the first registration that fails.
    static bool registerTypes() {
        return mayasim::registerNode(YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id,
                                     YmMavoStrandSelectNode::creator, YmMavoStrandSelectNode::initialize,
                                     MPxNode::kLocatorNode, &YmMavoStrandSelectNode::drawClassification) &&
               mayasim::registerContextCommand("ymMavoStrandSelectContext", YmMavoStrandSelectContextCommand::creator,
                                               "ymMavoStrandSelectToolCommand",
                                               YmMavoStrandSelectToolCommand::creator);
    }
    // Drops the session (the scene was saved as `scene`) and opens the scene in a new one.
    void reopenInANewSession(const std::string& scene) {
        YmMavoFurNode::removePluginCallbacks();
        mayasim::redrawOnForcedRefresh(false);
        // Destroys the old session before the next is built; assigning the new one directly would
        // construct it while the old one still lived.
        m_session.reset();
        m_session = std::make_unique<mayasim::Session>();
        // The types have to be known before the file is opened, or its nodes could not be created
        // as theirs.
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        ASSERT_TRUE(registerTypes());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
        m_node = mayasim::findNode("furShape");
        m_fur = userNode(m_node);
        ASSERT_NE(m_fur, nullptr);
        m_fur->fur(true);
    }
    // Empty unless the fur has exactly one selection node, so a non-empty result also proves that
    // there is just one.
    std::vector<int> selected() {
        std::vector<YmMavoStrandSelectNode*> nodes;
        m_fur->strandSelectNodes(nodes, false);
        std::vector<int> out;
        if (nodes.size() != 1) return out;
        const MIntArray a = nodes[0]->selectedStrands();
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
};

TEST_F(SelectionEndToEndTest, AStrandSelectionComesBackInANewSessionAndMasksExactlyItsStrands) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectContext sel1; setToolTo sel1"));
    ASSERT_TRUE(mayasim::stroke({{60, 60}, {80, 80}, {110, 110}}));
    const std::vector<int> list = selected();
    ASSERT_FALSE(list.empty());
    const std::string scene = sceneFile("selected.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    reopenInANewSession(scene);
    // A fatal assertion inside the helper returns only from the helper, so the test has to stop
    // itself here.
    ASSERT_FALSE(HasFatalFailure());
    EXPECT_EQ(selected(), list);
    // Applied, the selection keeps exactly its strands enabled.
    std::vector<YmMavoStrandSelectNode*> nodes;
    m_fur->strandSelectNodes(nodes, false);
    ASSERT_EQ(nodes.size(), 1u);
    ASSERT_TRUE(MPlug(nodes[0]->thisMObject(), YmMavoStrandSelectNode::ia_applySelection).setValue(true));
    MPlug changed = plug("internalFurDataHasChanged");
    // Writing the opposite of the current value makes this a real change whichever way the flag
    // stood.
    ASSERT_TRUE(changed.setValue(!changed.asBool()));
    m_fur->fur(true);
    // The loop checks both directions: with a list of 3 and 7, strand 3 must be mask-enabled and
    // strand 4 must not.
    const std::set<int> chosen(list.begin(), list.end());
    for (std::size_t s = 0; s < groom().numStrands(); ++s)
        EXPECT_EQ(groom().strands()[s]->isMaskEnabled(), chosen.count(int(s)) == 1) << s;
}

}  // namespace
}  // namespace tooltest
