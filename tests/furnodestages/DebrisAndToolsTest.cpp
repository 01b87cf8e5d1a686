// The debris and tools stages pull their connected nodes, each in its phases only.
#include "StagesTestSupport.h"

#include "YmMavoWireDeformerNode.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <algorithm>

namespace stagestest {
namespace {

// The tool node: a wire deformer that counts its evaluations.
class CountingWireDeformer : public YmMavoWireDeformerNode {
public:
    static void* creator() { return new CountingWireDeformer; }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == oa_wireChanged) ++pulls;
        return YmMavoWireDeformerNode::compute(plug, block);
    }
    int pulls = 0;
};

class DebrisAndToolsTest : public StagesTest {
protected:
    MObject connectDebris(unsigned int index) {
        MObject n = createDebrisNode();
        connect(plugOf(n, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(index));
        return n;
    }
    // A wire deformer with a wire and its reference, as the wire-pin tool makes one.
    MObject connectTool(unsigned int index) {
        EXPECT_TRUE(mayasim::registerNode(YmMavoWireDeformerNode::typeName, YmMavoWireDeformerNode::id,
                                          CountingWireDeformer::creator, YmMavoWireDeformerNode::initialize,
                                          MPxNode::kLocatorNode, &YmMavoWireDeformerNode::drawClassification));
        MObject n = mayasim::createNode(YmMavoWireDeformerNode::typeName);
        MPointArray cvs;
        cvs.append(MPoint(0, 0, 0));
        cvs.append(MPoint(0, 1, 0));
        MDoubleArray knots;
        knots.append(0.0);
        knots.append(1.0);
        MFnNurbsCurve curve;
        const MObject wire = MFnDagNode(curve.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false)).child(0);
        connect(plugOf(wire, "worldSpace").elementByLogicalIndex(0), plugOf(n, "inputWireCurve"));
        connect(plugOf(n, "wireChanged"), plug("furChanged").elementByLogicalIndex(index));
        EXPECT_TRUE(toolOf(n).setUpReference());
        return n;
    }
    static CountingWireDeformer& toolOf(const MObject& n) {
        return *dynamic_cast<CountingWireDeformer*>(MFnDependencyNode(n).userNode());
    }
    // The tool command's way of making the node evaluate again.
    void touchTool(const MObject& n) {
        MPlug toggle = plugOf(n, "selectedStrandsChanged");
        ASSERT_TRUE(toggle.setValue(!toggle.asBool()));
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
        const int a = pullsOf(debrisA), b = pullsOf(debrisB), t = toolOf(tool).pulls;
        for (const MObject& n : {debrisA, debrisB}) touchCountingNode(n);
        touchTool(tool);
        evaluate();
        EXPECT_EQ(pullsOf(debrisA) - a, c.debrisPulls);
        EXPECT_EQ(pullsOf(debrisB) - b, c.debrisPulls);
        EXPECT_EQ(toolOf(tool).pulls - t, c.toolPulls);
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
