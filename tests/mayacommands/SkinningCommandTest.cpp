// ymMavoSkinning from MEL on the real fur skinning node: a group of curves or meshes becomes a new
// node wired to the fur node's next free element and bound; modes by what was selected; the refusals,
// which leave the scene as it was; rebinding, and a fur node that then follows its curves.
#include <gtest/gtest.h>

#include <maya/MFnNurbsCurve.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlugArray.h>

#include "CommandTestSupport.h"
#include "YmMavoFurSkinningNode.h"
#include "YmMavoSkinningCmd.h"

namespace {

class SkinningCommandTest : public commandtest::CommandTest {
protected:
    void SetUp() override {
        CommandTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoFurSkinningNode::typeName, YmMavoFurSkinningNode::id,
                                          YmMavoFurSkinningNode::creator, YmMavoFurSkinningNode::initialize,
                                          MPxNode::kLocatorNode));
    }
    // Three vertical curves standing on the grid, grouped under "rig".
    void curveGroup() {
        for (int i = 0; i < 3; ++i) {
            const std::string x = std::to_string(i - 1);
            ASSERT_TRUE(mayasim::executeMel("curve -d 3 -p " + x + " 0 0 -p " + x + " 1 0 -p " + x + " 2 0 -p " + x +
                                            " 3 0 -n c" + std::to_string(i + 1)));
        }
        ASSERT_TRUE(mayasim::executeMel("group -n rig c1 c2 c3"));
        // Curves bind the strands of one clump each: every strand to the curve nearest its root.
        std::vector<std::vector<int>> clumps(3);
        for (const YMavoStrand* s : groom().strands()) {
            const float x = s->vertices()[0].x;
            clumps[x < -0.5f ? 0 : x < 0.5f ? 1 : 2].push_back(int(s->index()));
        }
        MIntArray records;
        for (const std::vector<int>& members : clumps) {
            records.append(int(members.size()));
            for (int m : members) records.append(m);
        }
        MFnIntArrayData data;
        MObject o = data.create(records);
        ASSERT_TRUE(plug("clumpIndex").setValue(o));
    }
    MObject node(const std::string& name) {
        MSelectionList list;
        EXPECT_TRUE(list.add(MString(name.c_str())));
        MObject o;
        EXPECT_TRUE(list.getDependNode(0, o));
        return o;
    }
    std::string sourceOf(const MPlug& p) {
        MPlugArray from;
        if (!p.connectedTo(from, true, false) || from.length() == 0) return "";
        return std::string(MFnDependencyNode(from[0].node()).name().asChar()) + "." +
               from[0].partialName(false, false, false, false, false, true).asChar();
    }
    std::vector<std::string> hostErrors() { return mayasim::messageTexts(mayasim::MessageKind::Error); }
    std::string allErrors() {
        std::string out;
        for (const std::string& e : hostErrors()) out += e + "\n";
        return out;
    }
    std::size_t skinningNodes() {
        std::size_t k = 0;
        for (MItDependencyNodes it; !it.isDone(); it.next())
            if (MFnDependencyNode(it.thisNode()).typeName() == "ymMavoFurSkinningNode") ++k;
        return k;
    }
};

TEST_F(SkinningCommandTest, AGroupOfCurvesBecomesABoundNodeInCurveModeOnTheFirstFreeElement) {
    curveGroup();
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + " rig; ymMavoSkinning -createNode", r)) << allErrors();
    MString path;
    ASSERT_TRUE(r.getResult(path));
    EXPECT_EQ(std::string(path.asChar()), "|ymMavoFurSkinningNode|ymMavoFurSkinningNodeShape");
    EXPECT_TRUE(hostErrors().empty()) << allErrors();
    const MFnDependencyNode shape(node("ymMavoFurSkinningNodeShape"));
    EXPECT_EQ(shape.findPlug("skinningMode", true).asInt(), 0);
    const MPlug poses = shape.findPlug("currentPoseNurbs", true);
    for (unsigned int e = 0; e < 3; ++e)
        EXPECT_EQ(sourceOf(poses.elementByLogicalIndex(e)),
                  std::string(MFnDagNode(MFnDagNode(node("c" + std::to_string(e + 1))).child(0)).name().asChar()) +
                      ".worldSpace[0]")
            << e;
    EXPECT_EQ(sourceOf(plug("skinningNodes").elementByLogicalIndex(0)), "ymMavoFurSkinningNodeShape.skinningNode");
    EXPECT_EQ(plug("bindSkinCtrl").asInt(), 1);

    // The fur node then follows its curves: moving the rig in play moves the strands.
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    pull();
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::executeMel("setAttr rig.translateX 2"));
    pull();
    const std::vector<Yvec3<float>> after = positions();
    ASSERT_EQ(after.size(), before.size());
    float moved = 0.0f;
    for (std::size_t k = 0; k < after.size(); ++k) moved = std::max(moved, (after[k] - before[k]).length());
    EXPECT_GT(moved, 0.5f);
}

TEST_F(SkinningCommandTest, ANewNodeGoesAfterTheLastUsedElementAndMeshesGiveSurfaceMode) {
    curveGroup();
    // Elements 0 and 3 in use by earlier nodes.
    ASSERT_TRUE(mel("select -r " + transformName() + " c1; ymMavoSkinning -cn -n first"));
    ASSERT_TRUE(mel("select -r " + transformName() + " c2; ymMavoSkinning -cn -n second"));
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(MFnDependencyNode(node("secondShape")).findPlug("skinningNode", true),
                               plug("skinningNodes").elementByLogicalIndex(1)));
    ASSERT_TRUE(mod.connect(MFnDependencyNode(node("secondShape")).findPlug("skinningNode", true),
                            plug("skinningNodes").elementByLogicalIndex(3)));
    ASSERT_TRUE(mod.doIt());
    const std::string mesh = MFnDagNode(m_meshTransform).name().asChar();
    ASSERT_TRUE(mel("select -r " + transformName() + " " + mesh + " c3; ymMavoSkinning -cn -n fifth -sm cages"));
    // Curves beside meshes win, whatever the mode says.
    EXPECT_EQ(MFnDependencyNode(node("fifthShape")).findPlug("skinningMode", true).asInt(), 0);
    EXPECT_EQ(sourceOf(plug("skinningNodes").elementByLogicalIndex(4)), "fifthShape.skinningNode");

    // A clump region the fur node lacks cannot be bound: the call fails and takes back the nodes it
    // made, the scene as it was.
    const std::string scene = sceneText();
    const std::size_t before = skinningNodes();
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r " + transformName() + " " + mesh + "; ymMavoSkinning -cn -n third -crn top"));
    EXPECT_NE(allErrors().find("ymMavoSkinning -- could not bind skinning node to fur node."), std::string::npos);
    EXPECT_EQ(skinningNodes(), before);
    EXPECT_EQ(sceneText(), scene);
    // Meshes with the curves mode: surfaces.
    ASSERT_TRUE(mel("select -r " + transformName() + " " + mesh + "; ymMavoSkinning -cn -n third -sm curves"))
        << allErrors();
    EXPECT_EQ(sourceOf(plug("skinningNodes").elementByLogicalIndex(5)), "thirdShape.skinningNode");
    const MFnDependencyNode third(node("thirdShape"));
    EXPECT_EQ(third.findPlug("skinningMode", true).asInt(), 1);
    EXPECT_NE(sourceOf(third.findPlug("currentPoseMeshes", true).elementByLogicalIndex(0)).find(".worldMesh[0]"),
              std::string::npos);

    // A rebind of the selected nodes creates nothing, even with -createNode.
    const std::size_t count = skinningNodes();
    ASSERT_TRUE(mel("select -r firstShape fifth; ymMavoSkinning -cn -rebind"));
    EXPECT_EQ(skinningNodes(), count);
}

TEST_F(SkinningCommandTest, RefusalsAndFailedBindingsLeaveTheSceneAsItWas) {
    curveGroup();
    const std::string scene = sceneText();
    // Without flags: the help, and success.
    mayasim::clearMessages();
    ASSERT_TRUE(mel("ymMavoSkinning"));
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back(),
              "ymMavoSkinning\n\n    Creates a skinning node for the given Fur node.\n"
              "    The guide curves are created from Maya NURBS curves.\n\n"
              "    Use with selected Fur node(s), and then selected curve nodes or curve node group.\n\n"
              "Flags -\n\n"
              "    -help/-h\n    Shows this help.\n\n"
              "    -createNode/-cn\n    Create a skinning node (binds against current state). \n\n"
              "    -name/-n <string name>\n    Name of the created node.\n\n"
              "    -skinningMode/-sm <string mode>\n    Set the initial skinning mode of the new skinning node.\n"
              "    Accepted values are: \"curves\", \"surfaces\" and \"cages\".\n\n"
              "    -clumpRegionName/-crn  <string name>\n"
              "    Which clump named region to use.  If none is given, then the default\n"
              "    region will be used.\n\n"
              "    -rebind/-rb\n"
              "    Run an explicit re-bind on one or more skinning nodes with the current state.\n"
              "    Note: Creating a new skinning node will also do a bind, so you only need to run this\n"
              "    operation if you want to re-bind.\n\n");
    // A mode that is none of the three: its message, the help, failure.
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r " + transformName() + " rig; ymMavoSkinning -cn -sm spline"));
    EXPECT_NE(allErrors().find("ymMavoSkinning -- Skinning mode must be set to \"curves\", \"surfaces\" or \"cages\"."),
              std::string::npos);
    EXPECT_FALSE(hostInfos().empty());
    // Two fur nodes, or no curves: the selection message.
    const MObject other = secondFurNode();
    const std::string otherName = MFnDagNode(MFnDagNode(other).parent(0)).name().asChar();
    const std::string afterSecond = sceneText();
    mayasim::clearMessages();
    EXPECT_FALSE(mel("select -r " + transformName() + " " + otherName + " rig; ymMavoSkinning -cn"));
    EXPECT_NE(allErrors().find("ymMavoSkinning -- You must select a single Fur node and either:\n"), std::string::npos);
    EXPECT_FALSE(mel("select -r " + transformName() + "; ymMavoSkinning -cn"));
    EXPECT_EQ(skinningNodes(), 0u);
    EXPECT_EQ(sceneText(), afterSecond);
    EXPECT_NE(scene, afterSecond);

    // A group holding a curve and another kind of node: the group message, and only what came before.
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n loose"));
    ASSERT_TRUE(mayasim::executeMel("parent loose rig"));
    mayasim::clearMessages();
    EXPECT_TRUE(mel("select -r " + transformName() + " rig; ymMavoSkinning -cn -n partial"));
    EXPECT_NE(allErrors().find("ymMavoSkinning -- Selected group node should only contain NURBS curves."),
              std::string::npos);
    EXPECT_TRUE(sourceOf(MFnDependencyNode(node("partialShape")).findPlug("currentPoseNurbs", true)
                             .elementByLogicalIndex(2))
                    .size() > 0);

}

}  // namespace
