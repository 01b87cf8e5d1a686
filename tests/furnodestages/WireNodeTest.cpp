// The wire node class: its attribute table, outputs that only follow their inputs, and the groom it takes
// from a fur node's change signal. The plug-in registers no node type for it; the test does.
#include "StagesTestSupport.h"

#include "YmMavoWireNode.h"

#include <mayasim/Session.h>

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MObjectArray.h>

#include <mavotest/AttributeTable.h>

#include <string>
#include <vector>

namespace stagestest {
namespace {

// The wire node with a way to run its compute on a plug that the host would not ask it for.
class WireProbe : public YmMavoWireNode {
public:
    static void* creator() { return new WireProbe; }
    MStatus computeOutsideTheGraph(const MPlug& plug) {
        MDataBlock block = forceCache();
        return compute(plug, block);
    }
};

class WireNodeTest : public StagesTest {
protected:
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoWireNode::typeName, YmMavoWireNode::id, WireProbe::creator,
                                          YmMavoWireNode::initialize, MPxNode::kLocatorNode));
        MStatus status;
        wire = mayasim::createNode(YmMavoWireNode::typeName, "wireShape", &status);
        ASSERT_TRUE(status);
        wireNode = dynamic_cast<WireProbe*>(MFnDependencyNode(wire).userNode());
        ASSERT_NE(wireNode, nullptr);
    }
    MObject wire;
    WireProbe* wireNode = nullptr;
};

TEST_F(WireNodeTest, AttributesFollowTheReferenceTable) {
    EXPECT_EQ(YmMavoWireNode::id, MTypeId(0x115719));
    struct Row {
        const char* longName;
        const char* shortName;
        bool writable, readable, keyable, array;
        std::vector<std::string> affects;
    };
    const Row rows[] = {
        {"sync", "snc", false, true, false, false, {}},
        {"drawColour", "dco", true, false, true, false, {"sync"}},
        {"wireCurves", "wcs", true, true, false, true, {"modifiedFur"}},
        {"modifiedFur", "mf", false, true, false, false, {}},
        {"furHasChanged", "fhc", true, false, false, false, {"updateNurbs"}},
        {"updateNurbs", "un", false, true, false, false, {}},
    };
    MFnDependencyNode fn(wire);
    const std::vector<std::string> own = mavotest::ownAttributeNames(wire, "sync");
    ASSERT_EQ(own.size(), std::size(rows));
    for (std::size_t k = 0; k < std::size(rows); ++k) {
        const Row& r = rows[k];
        SCOPED_TRACE(r.longName);
        EXPECT_EQ(own[k], r.longName);
        const MFnAttribute a(fn.attribute(r.longName));
        EXPECT_EQ(std::string(a.shortName().asChar()), r.shortName);
        EXPECT_EQ(a.isWritable(), r.writable);
        EXPECT_EQ(a.isReadable(), r.readable);
        EXPECT_EQ(a.isKeyable(), r.keyable);
        EXPECT_EQ(a.isArray(), r.array);
        EXPECT_TRUE(a.isConnectable());
        MObjectArray affected;
        fn.getAffectedAttributes(fn.attribute(r.longName), affected);
        std::vector<std::string> names;
        for (unsigned i = 0; i < affected.length(); ++i) names.push_back(MFnAttribute(affected[i]).name().asChar());
        EXPECT_EQ(names, r.affects);
    }
    EXPECT_EQ(plugOf(wire, "sync").asDouble(), 1.0);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(plugOf(wire, "drawColour").child(unsigned(c)).asDouble(), 1.0);
    EXPECT_FALSE(wireNode->isBounded());
}

// Computing `sync` stores the colour and leaves `sync` at 1; the other outputs stay false; other plugs are
// not the node's to compute.
TEST_F(WireNodeTest, OutputsOnlyFollowTheirInputs) {
    MPlug colour = plugOf(wire, "drawColour");
    ASSERT_TRUE(colour.child(0).setValue(0.25));
    ASSERT_TRUE(colour.child(2).setValue(0.75));
    EXPECT_EQ(plugOf(wire, "sync").asDouble(), 1.0);
    EXPECT_EQ(wireNode->drawColour()[0], 0.25);
    EXPECT_EQ(wireNode->drawColour()[1], 1.0);
    EXPECT_EQ(wireNode->drawColour()[2], 0.75);
    ASSERT_TRUE(plugOf(wire, "furHasChanged").setValue(true));
    EXPECT_FALSE(plugOf(wire, "updateNurbs").asBool());
    EXPECT_FALSE(plugOf(wire, "modifiedFur").asBool());

    for (const char* name : {"wireCurves", "drawColour"})
        EXPECT_EQ(wireNode->computeOutsideTheGraph(plugOf(wire, name)), MStatus::kUnknownParameter) << name;
    EXPECT_EQ(wireNode->computeOutsideTheGraph(plugOf(wire, "sync")), MStatus::kSuccess);
}

// A connection from a fur node's `furChanged` gives the node that fur node's groom; other connections
// leave it; breaking the fur connection forgets the groom.
TEST_F(WireNodeTest, TheGroomComesFromTheFurNodesChangeSignal) {
    EXPECT_EQ(wireNode->fur(), nullptr);
    MDGModifier other;
    ASSERT_TRUE(other.connect(plugOf(wire, "modifiedFur"), plug("furChanged").elementByLogicalIndex(1)));
    ASSERT_TRUE(other.doIt());
    EXPECT_EQ(wireNode->fur(), furNode->fur(false)) << "the fur node's furChanged is at the other end";

    MDGModifier unplug;
    ASSERT_TRUE(unplug.disconnect(plugOf(wire, "modifiedFur"), plug("furChanged").elementByLogicalIndex(1)));
    ASSERT_TRUE(unplug.doIt());
    EXPECT_EQ(wireNode->fur(), nullptr);

    // A plug of another name changes nothing.
    MDGModifier colour;
    ASSERT_TRUE(colour.connect(plug("masterDensity"), plugOf(wire, "furHasChanged")));
    ASSERT_TRUE(colour.doIt());
    EXPECT_EQ(wireNode->fur(), nullptr);
}

}  // namespace
}  // namespace stagestest
