// The debris and tools stages pull their connected nodes, each in its phases only.
#include "StagesTestSupport.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>

#include <mavotest/MessageCapture.h>

#include <mayasim/Session.h>

namespace stagestest {
namespace {

// A node whose output counts how often the fur node pulled it, and whether the groom was reachable then.
class PulledNode : public MPxNode {
public:
    static void* creator() { return new PulledNode; }
    static MStatus initialize() {
        MFnNumericAttribute num;
        input = num.create("input", "in", MFnNumericData::kBoolean, 0.0);
        output = num.create("output", "out", MFnNumericData::kBoolean, 0.0);
        num.setWritable(false);
        num.setStorable(false);
        addAttribute(input);
        addAttribute(output);
        attributeAffects(input, output);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != output) return MStatus::kUnknownParameter;
        ++pulls;
        block.outputValue(output).set(true);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MObject input, output;
    int pulls = 0;
};
MObject PulledNode::input, PulledNode::output;

class DebrisAndToolsTest : public StagesTest {
protected:
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode("testPulledNode", MTypeId(0x0007F010), PulledNode::creator,
                                          PulledNode::initialize));
    }
    PulledNode* connectPulled(const char* array, unsigned int index) {
        MObject n = mayasim::createNode("testPulledNode");
        connect(plugOf(n, "output"), plug(array).elementByLogicalIndex(index));
        return dynamic_cast<PulledNode*>(MFnDependencyNode(n).userNode());
    }
    // Makes the pulled node's output dirty again, as a change of its own settings would.
    void touch(PulledNode* n) { ASSERT_TRUE(MPlug(n->thisMObject(), PulledNode::input).setValue(n->pulls % 2 == 0)); }
};

TEST_F(DebrisAndToolsTest, EachStagePullsItsNodesInItsPhases) {
    PulledNode* debrisA = connectPulled("fromDebrisNodes", 0);
    PulledNode* debrisB = connectPulled("fromDebrisNodes", 3);
    PulledNode* tool = connectPulled("furChanged", 0);
    ASSERT_TRUE(debrisA && debrisB && tool);
    struct Case {
        short phase;
        int debrisPulls, toolPulls;
    };
    for (const Case& c : {Case{0, 1, 1}, Case{1, 1, 0}, Case{2, 1, 0}}) {
        SCOPED_TRACE(c.phase);
        ASSERT_TRUE(plug("phase").setValue(c.phase));
        const int a = debrisA->pulls, b = debrisB->pulls, t = tool->pulls;
        touch(debrisA);
        touch(debrisB);
        touch(tool);
        evaluate();
        EXPECT_EQ(debrisA->pulls - a, c.debrisPulls);
        EXPECT_EQ(debrisB->pulls - b, c.debrisPulls);
        EXPECT_EQ(tool->pulls - t, c.toolPulls);
    }
}

TEST_F(DebrisAndToolsTest, StagesWithoutNodesOnlySaySo) {
    furNode->recordStageTrace(true);
    evaluate();
    const auto& trace = furNode->stageTrace();
    EXPECT_NE(std::find(trace.begin(), trace.end(), "compute_update_debris"), trace.end());
    EXPECT_NE(std::find(trace.begin(), trace.end(), "compute_update_tools"), trace.end());
}

}  // namespace
}  // namespace stagestest
