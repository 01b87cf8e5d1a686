// The debris and tools stages pull their connected nodes, each in its phases only.
#include "StagesTestSupport.h"

#include <algorithm>

namespace stagestest {
namespace {

class DebrisAndToolsTest : public StagesTest {
protected:
    MObject connectDebris(unsigned int index) {
        MObject n = createDebrisNode();
        connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(index));
        return n;
    }
    // Tool nodes are stood in for by a node that counts its pulls.
    MObject connectTool(unsigned int index) {
        MObject n = createLegacyDeformerNode();
        connect(plugOf(n, "update"), plug("furChanged").elementByLogicalIndex(index));
        return n;
    }
};

TEST_F(DebrisAndToolsTest, EachStagePullsItsNodesInItsPhases) {
    // A node without a mesh or files: every phase complains, yet each runs its stages.
    expectError(kNoSurfaceToGrowOn);
    expectError(kNoGroomFileToLoad);
    expectError(kNoUpdateFileToRecord);
    const MObject debrisA = connectDebris(0);
    const MObject debrisB = connectDebris(3);
    const MObject tool = connectTool(0);
    struct Case {
        short phase;
        int debrisPulls, toolPulls;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{2, 1, 0}}) {
        SCOPED_TRACE(c.phase);
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        const int a = pullsOf(debrisA), b = pullsOf(debrisB), t = pullsOf(tool);
        for (const MObject& n : {debrisA, debrisB, tool}) touchCountingNode(n);
        evaluate();
        EXPECT_EQ(pullsOf(debrisA) - a, c.debrisPulls);
        EXPECT_EQ(pullsOf(debrisB) - b, c.debrisPulls);
        EXPECT_EQ(pullsOf(tool) - t, c.toolPulls);
    }
}

TEST_F(DebrisAndToolsTest, StagesWithoutNodesOnlySaySo) {
    expectError(kNoSurfaceToGrowOn);
    furNode->recordStageTrace(true);
    evaluate();
    const auto& trace = furNode->stageTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "compute_update_debris"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "compute_update_tools"), trace.end());
}

}  // namespace
}  // namespace stagestest
