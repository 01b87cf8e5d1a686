// The nodes attached to a fur node: the four queries over its connection arrays (types, order, gaps,
// repeats, renderable-only), the debris link made and broken with the connection, and the render-export
// outputs that list the attached deformers and debris nodes.
#include "StagesTestSupport.h"

#include "FurNodeStandInData.h"
#include "StandInNodes.h"
#include "YmMavoAttachedNodes.h"

#include <mavotest/MessageCapture.h>

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>

namespace stagestest {
namespace {

class ConnectedNodesTest : public StagesTest {
protected:
    // Connects `source` of a new node of the type into element `index` of the fur node's array.
    MObject attach(const MString& type, const char* source, const char* array, unsigned int index) {
        MObject n = mayasim::createNode(type);
        connect(plugOf(n, source), plug(array).elementByLogicalIndex(index));
        return n;
    }
    void disconnect(const MObject& n, const char* source, const char* array, unsigned int index) {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(plugOf(n, source), plug(array).elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
    }
    template <class T>
    static T* user(const MObject& n) {
        return dynamic_cast<T*>(MFnDependencyNode(n).userNode());
    }
    static std::string fullPath(const MObject& n) { return MFnDagNode(n).fullPathName().asChar(); }
    static std::string nameOf(const MObject& n) { return MFnDependencyNode(n).name().asChar(); }
};

// One attached node type: how it connects and how its query is called.
struct Kind {
    const char* label;
    const MString* type;
    const char* source;
    const char* array;
};

const Kind kKinds[] = {
    {"older deformer", &YmMavoGuideCurveDeformerNode::typeName, "update", "updateDeformers"},
    {"GC deformer", &YmMavoGCDeformerNode::typeName, "deformer", "deformers"},
    {"debris", &YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes"},
    {"strand select", &YmMavoStrandSelectNode::typeName, "update", "fromStrandSelectNodes"},
};

// The nodes the query of the kind's array lists, as plain node pointers, and its status.
std::vector<MPxNode*> listed(YmMavoFurNode& fur, const Kind& kind, bool renderableOnly, MStatus* result = nullptr) {
    std::vector<MPxNode*> out;
    MStatus status;
    const std::string array = kind.array;
    auto copy = [&](const auto& nodes) { out.assign(nodes.begin(), nodes.end()); };
    if (array == "updateDeformers") {
        std::vector<YmMavoGuideCurveDeformerNode*> nodes{nullptr};
        status = fur.guideCurveDeformerNodes(nodes, renderableOnly);
        copy(nodes);
    } else if (array == "deformers") {
        std::vector<YmMavoGCDeformerNode*> nodes{nullptr};
        status = fur.guideCurveDeformerNodes(nodes, renderableOnly);
        copy(nodes);
    } else if (array == "fromDebrisNodes") {
        std::vector<YmMavoDebrisNode*> nodes{nullptr};
        status = fur.debrisNodes(nodes, renderableOnly);
        copy(nodes);
    } else {
        std::vector<YmMavoStrandSelectNode*> nodes{nullptr};
        status = fur.strandSelectNodes(nodes, renderableOnly);
        copy(nodes);
    }
    if (result) *result = status;
    return out;
}

TEST_F(ConnectedNodesTest, EachQueryListsItsOwnTypeByPhysicalElement) {
    // The deformer put among the debris nodes is refused as it comes and as it goes.
    expectError("fromDebrisNodes plug failed because incoming connection is not a debris node");
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.label);
        MStatus status;
        // Nothing attached: empty (the vector handed in is emptied) and success.
        EXPECT_TRUE(listed(*furNode, kind, false, &status).empty());
        EXPECT_TRUE(status);
        const MObject a = attach(*kind.type, kind.source, kind.array, 0);
        const MObject b = attach(*kind.type, kind.source, kind.array, 2);
        const MObject c = attach(*kind.type, kind.source, kind.array, 7);
        // A node of another type in the same array is passed over without a word.
        const MObject other = kind.array == std::string("updateDeformers")
                                  ? attach(YmMavoStrandSelectNode::typeName, "update", kind.array, 4)
                                  : attach(YmMavoGuideCurveDeformerNode::typeName, "update", kind.array, 4);
        mavotest::MessageCapture capture;
        EXPECT_EQ(listed(*furNode, kind, false, &status),
                  (std::vector<MPxNode*>{user<MPxNode>(a), user<MPxNode>(b), user<MPxNode>(c)}));
        EXPECT_TRUE(status);
        // A gap left by a removed element is walked over: the order is that of the elements that remain.
        disconnect(b, kind.source, kind.array, 2);
        EXPECT_EQ(listed(*furNode, kind, false), (std::vector<MPxNode*>{user<MPxNode>(a), user<MPxNode>(c)}));
        // One node feeding two elements is listed twice.
        connect(plugOf(a, kind.source), plug(kind.array).elementByLogicalIndex(9));
        EXPECT_EQ(listed(*furNode, kind, false),
                  (std::vector<MPxNode*>{user<MPxNode>(a), user<MPxNode>(c), user<MPxNode>(a)}));
        // A debris node works for one fur element and says so when it feeds a second one.
        const std::string debrisTwice = "YmMavoDebrisNode::connectionMade() - Debris node " + nameOf(a) +
                                        " toFurNodePlg plug is connected. But there should be only 1 connection. "
                                        "Instead there are 2.\n";
        EXPECT_EQ(capture.errors(), kind.array == std::string("fromDebrisNodes") ? debrisTwice : "");
        (void)other;
    }
}

TEST_F(ConnectedNodesTest, RenderableOnlyLeavesOutTemplatedAndIntermediateNodes) {
    for (const Kind& kind : kKinds) {
        SCOPED_TRACE(kind.label);
        const MObject plain = attach(*kind.type, kind.source, kind.array, 0);
        const MObject underTemplate = attach(*kind.type, kind.source, kind.array, 1);
        const MObject overridden = attach(*kind.type, kind.source, kind.array, 2);
        const MObject intermediate = attach(*kind.type, kind.source, kind.array, 3);
        const MObject overrideOff = attach(*kind.type, kind.source, kind.array, 4);
        ASSERT_TRUE(plugOf(MFnDagNode(underTemplate).parent(0), "template").setValue(true));
        ASSERT_TRUE(plugOf(overridden, "overrideEnabled").setValue(true));
        ASSERT_TRUE(plugOf(overridden, "overrideDisplayType").setValue(1));
        ASSERT_TRUE(plugOf(intermediate, "intermediateObject").setValue(true));
        // A template display type without the override switched on changes nothing.
        ASSERT_TRUE(plugOf(overrideOff, "overrideDisplayType").setValue(1));
        EXPECT_EQ(listed(*furNode, kind, true), (std::vector<MPxNode*>{user<MPxNode>(plain), user<MPxNode>(overrideOff)}));
        EXPECT_EQ(listed(*furNode, kind, false).size(), 5u);
    }
}

TEST_F(ConnectedNodesTest, DebrisNodesLinkWithTheirConnectionAndOthersAreRefused) {
    // The node of another type is still connected when the scene goes, and is refused again then.
    expectError("connectionBroken() - To Fur node furShape fromDebrisNodes plug failed");
    const YMavoFur& groom = *furNode->fur(false);
    ASSERT_TRUE(groom.debris().empty());
    mavotest::MessageCapture capture;
    const MObject debris = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 0);
    auto* debrisNode = user<YmMavoDebrisNode>(debris);
    ASSERT_NE(debrisNode, nullptr);
    EXPECT_EQ(debrisNode->linkedFurNode(), furNode);
    ASSERT_EQ(groom.debris().size(), 1u);
    EXPECT_EQ(*groom.debris().begin(), debrisNode->debris());

    // Neither a transform nor a node of another plug-in type links; each is reported.
    const MObject transform = MFnDagNode(debris).parent(0);
    connect(plugOf(transform, "visibility"), plug("fromDebrisNodes").elementByLogicalIndex(1));
    attach(YmMavoStrandSelectNode::typeName, "update", "fromDebrisNodes", 2);
    const std::string refusal = "YmMavoFurNode::connectionMade() - To Fur node furShape fromDebrisNodes plug failed "
                                "because incoming connection is not a debris node\n";
    EXPECT_EQ(capture.errors(), refusal + refusal);
    EXPECT_EQ(groom.debris().size(), 1u);
    EXPECT_EQ(*groom.debris().begin(), debrisNode->debris()) << "still the debris of the first link";

    // A debris node connected into another array knows its fur node, but the groom makes it no debris.
    const MObject elsewhere = attach(YmMavoDebrisNode::typeName, "toFurNode", "furChanged", 0);
    EXPECT_EQ(user<YmMavoDebrisNode>(elsewhere)->debris(), nullptr);
    EXPECT_EQ(groom.debris().size(), 1u);

    disconnect(debris, "toFurNode", "fromDebrisNodes", 0);
    EXPECT_EQ(debrisNode->linkedFurNode(), nullptr);
    EXPECT_TRUE(groom.debris().empty());
    const std::string breakRefusal = "YmMavoFurNode::connectionBroken() - To Fur node furShape fromDebrisNodes plug "
                                     "failed because incoming connection is not a debris node\n";
    disconnect(transform, "visibility", "fromDebrisNodes", 1);
    EXPECT_EQ(capture.errors(), refusal + refusal + breakRefusal);
}

TEST_F(ConnectedNodesTest, BreakingAnOlderConnectionKeepsTheDebrisOfTheLatestLink) {
    const MObject debris = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 0);
    auto* debrisNode = user<YmMavoDebrisNode>(debris);
    const MObject other = mayasim::createNode(YmMavoFurNode::typeName, "otherFurShape");
    YmMavoFurNode* otherFur = YmMavoFurNode::furNode(other);
    ASSERT_NE(otherFur, nullptr);
    // The debris node itself works for one fur node and says so; the fur node links it all the same.
    expectError("YmMavoDebrisNode::connectionMade() - Debris node " + nameOf(debris) +
                " toFurNodePlg plug is connected. But there should be only 1 connection. Instead there are 2.");
    connect(plugOf(debris, "toFurNode"), plugOf(other, "fromDebrisNodes").elementByLogicalIndex(0));
    // The debris moved to the fur node connected last.
    EXPECT_EQ(debrisNode->linkedFurNode(), otherFur);
    EXPECT_TRUE(furNode->fur(false)->debris().empty());
    ASSERT_EQ(otherFur->fur(false)->debris().size(), 1u);

    disconnect(debris, "toFurNode", "fromDebrisNodes", 0);
    EXPECT_EQ(debrisNode->linkedFurNode(), otherFur);
    EXPECT_EQ(otherFur->fur(false)->debris().size(), 1u) << "the other groom keeps its debris";

    MDGModifier modifier;
    ASSERT_TRUE(modifier.disconnect(plugOf(debris, "toFurNode"), plugOf(other, "fromDebrisNodes").elementByLogicalIndex(0)));
    ASSERT_TRUE(modifier.doIt());
    EXPECT_EQ(debrisNode->linkedFurNode(), nullptr);
    EXPECT_TRUE(otherFur->fur(false)->debris().empty());
}

TEST_F(ConnectedNodesTest, DeletingTheFurNodeUnlinksItsDebris) {
    const MObject debris = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 0);
    auto* debrisNode = user<YmMavoDebrisNode>(debris);
    ASSERT_EQ(debrisNode->linkedFurNode(), furNode);
    MDGModifier modifier;
    ASSERT_TRUE(modifier.deleteNode(node));
    ASSERT_TRUE(modifier.doIt());
    furNode = nullptr;
    EXPECT_EQ(debrisNode->linkedFurNode(), nullptr);
    EXPECT_EQ(debrisNode->debris(), nullptr);
}

TEST_F(ConnectedNodesTest, ArchiveOutputsListRenderableDeformersOfOneKindAndDebris) {
    // Reading the outputs runs the update, and this node has no surface to grow on.
    expectError(mavotest::kNoSurfaceToGrowOn);
    const MObject legacy = attach(YmMavoGuideCurveDeformerNode::typeName, "update", "updateDeformers", 0);
    EXPECT_EQ(plug("arch_GCDCount").asInt(), 1);
    EXPECT_EQ(std::string(plug("arch_GCDNamePerNode").asString().asChar()), nameOf(legacy));
    EXPECT_EQ(std::string(plug("arch_GCDDagPathPerNode").asString().asChar()), fullPath(legacy));

    // With a renderable GC deformer attached, only the newer kind is listed.
    const MObject gcA = attach(YmMavoGCDeformerNode::typeName, "deformer", "deformers", 0);
    const MObject gcB = attach(YmMavoGCDeformerNode::typeName, "deformer", "deformers", 3);
    EXPECT_EQ(plug("arch_GCDCount").asInt(), 2);
    EXPECT_EQ(std::string(plug("arch_GCDNamePerNode").asString().asChar()), nameOf(gcA) + ";" + nameOf(gcB));
    EXPECT_EQ(std::string(plug("arch_GCDDagPathPerNode").asString().asChar()), fullPath(gcA) + ";" + fullPath(gcB));

    // Templated GC deformers do not render: the older deformer is listed again.
    for (const MObject& gc : {gcA, gcB}) ASSERT_TRUE(plugOf(MFnDagNode(gc).parent(0), "template").setValue(true));
    // Templating is no input of the outputs: a change of the connections makes them read again.
    disconnect(gcB, "deformer", "deformers", 3);
    EXPECT_EQ(plug("arch_GCDCount").asInt(), 1);
    EXPECT_EQ(std::string(plug("arch_GCDNamePerNode").asString().asChar()), nameOf(legacy));

    EXPECT_EQ(plug("arch_debrisCount").asInt(), 0);
    EXPECT_EQ(std::string(plug("arch_debrisNamePerNode").asString().asChar()), "");
    const MObject d0 = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 0);
    const MObject hidden = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 1);
    const MObject d2 = attach(YmMavoDebrisNode::typeName, "toFurNode", "fromDebrisNodes", 2);
    ASSERT_TRUE(plugOf(hidden, "intermediateObject").setValue(true));
    disconnect(d2, "toFurNode", "fromDebrisNodes", 2);
    connect(plugOf(d2, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(2));
    EXPECT_EQ(plug("arch_debrisCount").asInt(), 2);
    EXPECT_EQ(std::string(plug("arch_debrisNamePerNode").asString().asChar()), nameOf(d0) + ";" + nameOf(d2));
    EXPECT_EQ(std::string(plug("arch_debrisDagPathPerNode").asString().asChar()), fullPath(d0) + ";" + fullPath(d2));
}

// Nodes of the attached types whose user objects are not of the expected classes stand for user nodes
// the host could not give.
class ForeignClass : public MPxLocatorNode {
public:
    static void* creator() { return new ForeignClass; }
    static MStatus initialize() {
        MFnNumericAttribute num;
        MObject out = num.create("out", "o", MFnNumericData::kBoolean, 0.0);
        addAttribute(out);
        return MStatus::kSuccess;
    }
};

class NullUserNodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_session = std::make_unique<mayasim::Session>();
        ASSERT_TRUE(furnodetest::registerFurNodeType());
        for (const auto& [name, id] : {std::pair{YmMavoGuideCurveDeformerNode::typeName, YmMavoGuideCurveDeformerNode::id},
                                       std::pair{YmMavoGCDeformerNode::typeName, YmMavoGCDeformerNode::id},
                                       std::pair{YmMavoDebrisNode::typeName, YmMavoDebrisNode::id},
                                       std::pair{YmMavoStrandSelectNode::typeName, YmMavoStrandSelectNode::id}})
            ASSERT_TRUE(mayasim::registerNode(name, id, ForeignClass::creator, ForeignClass::initialize,
                                              MPxNode::kLocatorNode));
        fur = mayasim::createNode(YmMavoFurNode::typeName, "furShape");
        furNode = YmMavoFurNode::furNode(fur);
        ASSERT_NE(furNode, nullptr);
    }
    void TearDown() override { m_session.reset(); }
    void attach(const MString& type, const char* array, unsigned int index) {
        MObject n = mayasim::createNode(type);
        MDGModifier modifier;
        ASSERT_TRUE(modifier.connect(MFnDependencyNode(n).findPlug("out", true),
                                     MFnDependencyNode(fur).findPlug(array, true).elementByLogicalIndex(index)));
        ASSERT_TRUE(modifier.doIt());
    }

    std::unique_ptr<mayasim::Session> m_session;
    MObject fur;
    YmMavoFurNode* furNode = nullptr;
};

TEST_F(NullUserNodeTest, TolerantQueriesReportTheElementAndGoOnWhileTheGCDeformerQueryFails) {
    for (const Kind& kind : kKinds) attach(*kind.type, kind.array, 0), attach(*kind.type, kind.array, 5);
    mavotest::MessageCapture capture;
    const char* heads[] = {"YmMavoFurNode::guideCurveDeformerNodes() -- Fur Node furShape updateDeformersPlg plug, child ",
                           nullptr,
                           "YmMavoFurNode::debrisNodes() -- Fur Node furShape fromDebrisNodes plug, child ",
                           "YmMavoFurNode::strandSelectNodes() -- Fur Node furShape fromStrandSelectNodes plug, child "};
    const char* tails[] = {" is connected to a NULL guide curve deformer node.\n", nullptr,
                           " is connected to a NULL debris node.\n", " is connected to a NULL strand-select node.\n"};
    for (int k = 0; k < 4; ++k) {
        SCOPED_TRACE(kKinds[k].label);
        capture.errors();
        mavotest::MessageCapture each;
        MStatus status;
        EXPECT_TRUE(listed(*furNode, kKinds[k], false, &status).empty());
        if (heads[k] == nullptr) {
            // The first faulty element ends the walk, with the failure.
            EXPECT_EQ(status.statusCode(), MStatus::kFailure);
            EXPECT_EQ(each.errors(), "furShape: Failed to get deformer node for connection at index 0.\n");
        } else {
            // The physical index of the second element is 1, whatever its logical index.
            EXPECT_TRUE(status);
            EXPECT_EQ(each.errors(), std::string(heads[k]) + "0" + tails[k] + heads[k] + "1" + tails[k]);
        }
    }
}

}  // namespace
}  // namespace stagestest
