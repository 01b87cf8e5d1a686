// Fur-node lookups by selection and connection, and picking the fur's growth mesh on screen.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTransform.h>
#include <maya/MIntArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxData.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include "YmMavoClumpAttribute.h"
#include "YMavoMsgRouting.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeHelpers.h"

#include <cmath>
#include <string>
#include <vector>

namespace {

// The id is a template argument because creator is a plain static function and has no parameter
// through which to receive it. The copy does nothing, as the class has no data members.
template <unsigned Id>
class StandInData : public MPxData {
public:
    static void* creator() { return new StandInData; }
    void copy(const MPxData&) override {}
    MTypeId typeId() const override { return MTypeId(Id); }
    MString name() const override { return "ymMavoDeformerData"; }
};

// Every test gets a fresh session in which the fur node and the data types are registered. Tests
// build small scenes with furNode and plane, wire them up in MEL by name, and then call the
// helpers.
class NodeHelpersTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        // Both data types are registered ahead of the node type, so they are already known when
        // the node's initialize runs.
        ASSERT_TRUE(mayasim::registerData("ymMavoDeformerData", YmMavoFurNode::deformerDataId,
                                          StandInData<0x12CF43>::creator));
        ASSERT_TRUE(mayasim::registerData(YmMavoClumpAttribute::typeName, YmMavoClumpAttribute::id,
                                          YmMavoClumpAttribute::creator));
        const MString classification("drawdb/geometry/ymFurNode");
        ASSERT_TRUE(mayasim::registerNode(YmMavoFurNode::typeName, YmMavoFurNode::id, YmMavoFurNode::creator,
                                          YmMavoFurNode::initialize, MPxNode::kLocatorNode, &classification));
        // Drops whatever registration logged, because a test below compares the complete list of
        // warnings.
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }

    // A fur node under a transform named `name`; returns the shape.
    MObject furNode(const char* name) {
        // createNode returns the shape, and its parent transform is renamed separately. For "furA"
        // this gives the transform furA and the shape furAShape, the two names the MEL commands
        // rely on.
        MObject shape = mayasim::createNode(YmMavoFurNode::typeName, MString(name) + "Shape");
        MFnDependencyNode(MFnDagNode(shape).parent(0)).setName(name);
        return shape;
    }
    // A square in the y = 0 plane, symmetric in x, with its shape named `name`.
    static MObject plane(const char* name) {
        MPointArray p;
        for (const MPoint& q : {MPoint(-2, 0, -2), MPoint(2, 0, -2), MPoint(2, 0, 2), MPoint(-2, 0, 2)}) p.append(q);
        MIntArray counts, connects;
        counts.append(4);
        // The corners are taken as 0, 3, 2, 1 so that the face normal points to +y: the first edge
        // runs along +z, the second along +x, and z cross x is y. The picking test expects that
        // normal.
        for (int k : {0, 3, 2, 1}) connects.append(k);
        MFnMesh fn;
        MObject transform = fn.create(4, 1, p, counts, connects, MObject::kNullObj);
        // Without a parent, create returns the new transform, so the shape has to be fetched as
        // its child before it can be named.
        MObject shape = MFnDagNode(transform).child(0);
        MFnDependencyNode(shape).setName(name);
        return shape;
    }
    // Keeps order and repeats, so the tests can check both.
    static std::vector<std::string> names(const std::vector<YmMavoFurNode*>& nodes) {
        std::vector<std::string> out;
        for (YmMavoFurNode* n : nodes) out.push_back(MFnDependencyNode(n->thisMObject()).name().asChar());
        return out;
    }
    mayasim::Session m_session;
};

TEST_F(NodeHelpersTest, SelectedFurNodesAndTheirMeshes) {
    // Begins with three null entries, so the failed lookup also has to show that it empties the
    // caller's vector.
    std::vector<YmMavoFurNode*> found(3, nullptr);
    EXPECT_FALSE(YmMavoNodeHelpers::findFurNodesBySelection(found));
    EXPECT_TRUE(found.empty());

    furNode("furA");
    furNode("furB");
    plane("skinShape");
    // The mesh sits between the two fur nodes in the selection, and furB is left without a mesh on
    // purpose. The selection names the transform furA, while the lookup has to return its shape.
    ASSERT_TRUE(mayasim::executeMel("connectAttr skinShape.worldMesh[0] furAShape.inputMesh; select -r furA skinShape furB",
                                    false));
    ASSERT_TRUE(YmMavoNodeHelpers::findFurNodesBySelection(found));
    // The results follow the selection order and leave out the mesh.
    EXPECT_EQ(names(found), (std::vector<std::string>{"furAShape", "furBShape"}));

    std::vector<MDagPath> meshes;
    // One fur node without a mesh makes the whole call return false, yet the mesh found for furA
    // is still handed out.
    EXPECT_FALSE(YmMavoNodeHelpers::findMeshNodesFromSelectedFurNodes(meshes)) << "furB has no growth mesh";
    ASSERT_EQ(meshes.size(), 1u);
    EXPECT_STREQ(MFnDependencyNode(meshes[0].node()).name().asChar(), "skinShape");
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{"YmMavoHelpers::findMeshNodeFromFurNode() Fur node is not connected to a mesh"});
}

TEST_F(NodeHelpersTest, FurNodesThroughConnections) {
    furNode("furA");
    // The out plug feeds two attributes of the fur shape and one of a plain transform, while other
    // stays unconnected. That covers a repeated fur node, a node of the wrong type and an empty
    // plug.
    ASSERT_TRUE(mayasim::executeMel(
        "createNode transform -n driver; addAttr -ln out -at double driver; addAttr -ln other -at double driver;"
        "createNode transform -n bystander; addAttr -ln in -at double bystander;"
        "connectAttr driver.out furAShape.growthJitter; connectAttr driver.out furAShape.masterDensity;"
        "connectAttr driver.out bystander.in;",
        false));
    std::vector<YmMavoFurNode*> found;
    ASSERT_TRUE(YmMavoNodeHelpers::findFurNodesByConnection(mayasim::findNode("driver"), "out", found,
                                                           YmMavoNodeHelpers::kAsSource));
    EXPECT_EQ(names(found), (std::vector<std::string>{"furAShape", "furAShape"})) << "once per connection";
    // The out plug is only ever a source here, so asking for it as a destination finds nothing.
    EXPECT_FALSE(YmMavoNodeHelpers::findFurNodesByConnection(mayasim::findNode("driver"), "out", found,
                                                            YmMavoNodeHelpers::kAsDestination));
    // This attribute exists but has no connection in either direction.
    EXPECT_FALSE(YmMavoNodeHelpers::findFurNodesByConnection(mayasim::findNode("driver"), "other", found,
                                                            YmMavoNodeHelpers::kAsDestinationOrSource));
    // An attribute name the node does not have ends in false as well.
    EXPECT_FALSE(YmMavoNodeHelpers::findFurNodesByConnection(mayasim::findNode("driver"), "nothing", found,
                                                            YmMavoNodeHelpers::kAsSource));

    ASSERT_TRUE(mayasim::executeMel("select -r driver", false));
    // With a single node selected, a last argument of 0 gives both connections, while 1 gives
    // none.
    EXPECT_TRUE(YmMavoNodeHelpers::findFurNodesFromSelectedConnectedNode("transform", "out", found,
                                                                        YmMavoNodeHelpers::kAsSource, 0));
    EXPECT_EQ(found.size(), 2u);
    EXPECT_FALSE(YmMavoNodeHelpers::findFurNodesFromSelectedConnectedNode("transform", "out", found,
                                                                         YmMavoNodeHelpers::kAsSource, 1));

    MPlug out = MFnDependencyNode(mayasim::findNode("driver")).findPlug("out", true);
    // Deletion is not limited to fur nodes: the bystander goes too. The fur shape hangs on the
    // plug twice, so the call has to cope with meeting the same node again.
    ASSERT_TRUE(YmMavoNodeHelpers::deleteNodeByConnection(out, YmMavoNodeHelpers::kAsSource));
    EXPECT_TRUE(mayasim::findNode("bystander").isNull());
    EXPECT_TRUE(mayasim::findNode("furAShape").isNull());
    // The first call removed every node on the other end, so nothing is left to delete and the
    // result is false.
    EXPECT_FALSE(YmMavoNodeHelpers::deleteNodeByConnection(out, YmMavoNodeHelpers::kAsSource));
}

TEST_F(NodeHelpersTest, PickingTheGrowthMeshOnScreenWithAndWithoutReflection) {
    MObject fur = furNode("furA");
    plane("skinShape");
    ASSERT_TRUE(mayasim::executeMel("connectAttr skinShape.worldMesh[0] furAShape.inputMesh", false));
    // A camera above the plane looking straight down.
    const MObject cameraShape = mayasim::createNode("camera");
    MFnTransform xf(MFnDagNode(cameraShape).parent(0));
    xf.setTranslation(MVector(0, 10, 0), MSpace::kTransform);
    // A Maya camera looks along its local -z axis. Turning it by -90 degrees about x points that
    // axis at -y, straight at the plane from a height of 10.
    xf.setRotation(MEulerRotation(-M_PI / 2, 0, 0));
    MDagPath camera;
    MDagPath::getAPathTo(cameraShape, camera);
    M3dView view = M3dView::active3dView();
    ASSERT_TRUE(view.setCamera(camera));
    short x = 0, y = 0;
    // Projecting a known point gives the pixel to pick, so the test does not depend on the size of
    // the view.
    ASSERT_TRUE(view.worldToView(MPoint(0.8, 0, 0.5), x, y));

    MPoint hit;
    MVector normal;
    ASSERT_TRUE(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, hit, normal, fur,
                                                                       YmMavoNodeHelpers::kNoReflection));
    // Keeps the plain hit so that the mirrored one can be compared with it. Both come from the
    // same pixel, so its rounding cancels out and the tolerance can be 1e-4.
    MPoint direct = hit;
    EXPECT_NEAR(hit.y, 0.0, 1e-5);
    // The tolerance is wide because worldToView rounds to whole pixels, and the ray through that
    // pixel misses 0.8 by a little.
    EXPECT_NEAR(hit.x, 0.8, 0.05);
    EXPECT_NEAR(normal.y, 1.0, 1e-5);
    ASSERT_TRUE(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, hit, normal, fur,
                                                                       YmMavoNodeHelpers::kReflectX));
    // Reflection flips the sign of x and keeps z: a hit near (0.8, 0.5) becomes one near (-0.8,
    // 0.5). The plane runs from -2 to 2, so the mirrored point still lies on it.
    EXPECT_NEAR(hit.x, -direct.x, 1e-4);
    EXPECT_NEAR(hit.z, direct.z, 1e-4);

    // Nothing selected and no node given: no mesh to pick.
    MObject none;
    // With a null node the function falls back on the selection, so the selection is cleared to
    // leave it no source for a mesh.
    ASSERT_TRUE(mayasim::executeMel("select -cl", false));
    EXPECT_FALSE(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, hit, normal, none,
                                                                        YmMavoNodeHelpers::kNoReflection));
    // Off the mesh: a miss.
    ASSERT_TRUE(view.worldToView(MPoint(3, 0, 0.5), x, y));
    // Selecting the fur lets the null node resolve to a mesh this time, so the failure below comes
    // from the ray and not from a missing mesh.
    ASSERT_TRUE(mayasim::executeMel("select -r furA", false));
    EXPECT_FALSE(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, hit, normal, none,
                                                                        YmMavoNodeHelpers::kNoReflection));
    // After the miss the outputs hold the origin and a zero vector, not the values of the earlier
    // hit.
    EXPECT_TRUE(hit == MPoint(0, 0, 0, 1));
    EXPECT_TRUE(normal == MVector(0, 0, 0));
}

}  // namespace
