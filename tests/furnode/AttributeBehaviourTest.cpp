// How the declared attributes meet a new node and connections.
#include "FurNodeTestSupport.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>

namespace furnodetest {
namespace {

class AttributeBehaviourTest : public FurNodeTest {
protected:
    void SetUp() override {
        FurNodeTest::SetUp();
        node = createFurNode();
    }
    MPlug plug(const char* name) { return MFnDependencyNode(node).findPlug(MString(name), true); }
    MObject node;
};

TEST_F(AttributeBehaviourTest, NewNodeReadsItsDefaults) {
    EXPECT_EQ(plug("phase").asShort(), 0);
    EXPECT_EQ(plug("timeSource").asShort(), 0);
    EXPECT_DOUBLE_EQ(plug("width").asDouble(), 0.01);
    EXPECT_EQ(plug("cvsPerStrand").asInt(), 12);
    EXPECT_DOUBLE_EQ(plug("masterDensity").asDouble(), 10.0);
    EXPECT_TRUE(plug("drawingEnabled").asBool());
    EXPECT_TRUE(plug("strandColoursChanged").asBool());
    EXPECT_EQ(plug("shadingMode").asShort(), 1);
    EXPECT_EQ(plug("deviceType").asShort(), 2);
    EXPECT_EQ(plug("intersectorStrandsWithRerootState").asShort(), 2);
}

TEST_F(AttributeBehaviourTest, UnreadableInputsCannotFeedOthers) {
    const MObject other = createFurNode("otherShape");
    MFnDependencyNode otherFn(other);
    struct Case {
        const char* source;
        const char* destination;
        bool accepted;
    };
    const Case cases[] = {
        {"drawFrames", "drawFrames", false},
        {"drawingEnabled", "drawFrames", true},
        {"inputMesh", "inputMesh", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        MDGModifier mod;
        const MStatus connected = mod.connect(plug(c.source), otherFn.findPlug(MString(c.destination), true));
        const bool accepted = connected && mod.doIt();
        EXPECT_EQ(accepted, c.accepted);
    }
}

}  // namespace
}  // namespace furnodetest
