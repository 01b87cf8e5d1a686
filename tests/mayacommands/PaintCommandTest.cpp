// ymMavoPaint from MEL: the flags' clamps and precedence, a root paint mesh and subdivision paint
// meshes named after their fur node and connected into it, with the counts of their refinement and
// vertices on the limit surface; deletion; skin paint maps; names that are no strand attribute
// refused before anything is made; the paint tool started only in interactive sessions, with the
// attribute's name quoted.
#include <gtest/gtest.h>

#include <maya/MFnAttribute.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MItDag.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MStringArray.h>

#include "CommandTestSupport.h"

namespace {

class PaintCommandTest : public commandtest::CommandTest {
protected:
    std::string select() { return "select -r " + transformName() + "; "; }
    std::string allErrors() {
        std::string out;
        for (const std::string& e : mayasim::messageTexts(mayasim::MessageKind::Error)) out += e + "\n";
        return out + errors();
    }
    bool exists(const std::string& name) {
        MCommandResult r;
        int yes = 0;
        return mayasim::executeMel("objExists " + name, r) && r.getResult(yes) && yes == 1;
    }
    MObject node(const std::string& name) {
        MSelectionList list;
        EXPECT_TRUE(list.add(MString(name.c_str())));
        MObject o;
        EXPECT_TRUE(list.getDependNode(0, o));
        return o;
    }
    MStringArray run(const std::string& flags) {
        MCommandResult r;
        EXPECT_TRUE(mel(select() + "ymMavoPaint " + flags, r)) << allErrors();
        MStringArray out;
        r.getResult(out);
        return out;
    }
    bool skinVisible() {
        bool visible = false;
        EXPECT_TRUE(MFnDependencyNode(m_meshTransform).findPlug("visibility", true).getValue(visible));
        return visible;
    }
    // The paint mesh's plug that feeds the fur node's attribute of that name, or an empty text.
    std::string feeds(const std::string& furAttribute) {
        MPlugArray from;
        const MPlug p = MFnDependencyNode(m_node).findPlug(MString(furAttribute.c_str()), true);
        if (p.isNull() || !p.connectedTo(from, true, false) || from.length() == 0) return "";
        return std::string(MFnDependencyNode(from[0].node()).name().asChar()) + "." +
               from[0].partialName(false, false, false, false, false, true).asChar();
    }
    std::size_t meshes() {
        std::size_t k = 0;
        for (MItDag it(MItDag::kDepthFirst, MFn::kMesh); !it.isDone(); it.next()) ++k;
        return k;
    }
};

TEST_F(PaintCommandTest, FlagsClampAndTheStrongestOperationWins) {
    struct Row {
        const char* flags;
        const char* warning;  // empty: none
    };
    const Row rows[] = {
        {"-rpm 0.1", ""},
        {"-rpm 1", "ymMavoPaint -- Clamping root mesh fraction to 1."},
        {"-rpm -0.5", "ymMavoPaint -- Clamping root mesh fraction to 0."},
        {"-spm 7", "ymMavoPaint -- Clamping subd mesh level to 3."},
        {"-spm -1", "ymMavoPaint -- Clamping subd mesh level to 0."},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        m_capture.reset();
        m_capture = std::make_unique<mavotest::MessageCapture>();
        // With -deletePaintMesh the clamp is still read and told, and the deletion wins: nothing is made.
        const std::size_t before = meshes();
        ASSERT_TRUE(mel(select() + "ymMavoPaint -dpm " + row.flags)) << allErrors();
        EXPECT_EQ(meshes(), before);
        if (*row.warning) {
            EXPECT_NE(warnings().find(row.warning), std::string::npos) << warnings();
        } else {
            EXPECT_EQ(warnings().find("Clamping"), std::string::npos) << warnings();
        }
    }
    // Without an operation flag: the help, and success; a flag the syntax lacks: the help, failure.
    mayasim::clearMessages();
    ASSERT_TRUE(mel(select() + "ymMavoPaint -psw"));
    ASSERT_FALSE(hostInfos().empty());
    EXPECT_EQ(hostInfos().back().rfind("ymMavoPaint\n\n    Create and manipulate paint maps on Fur nodes and "
                                       "subdivision surfaces.\n\n    Use with selected Fur node(s).\n\nFlags -\n",
                                       0),
              0u);
    EXPECT_FALSE(mel(select() + "ymMavoPaint -noSuchFlag"));
    // A level of 7 builds level 3: 64 quads per quad of the 3 x 3 grid.
    const MStringArray made = run("-spm 7");
    ASSERT_EQ(made.length(), 1u);
    MFnMesh mesh(MFnDagNode(node(made[0].asChar())).child(0));
    EXPECT_EQ(mesh.numPolygons(), 9 * 64);
}

TEST_F(PaintCommandTest, PaintMeshesAreNamedAfterTheirFurNodeConnectedAndDeleted) {
    const std::size_t before = meshes();
    const MStringArray made = run("-rootPaintMesh 0.5 -paintStrandWidthScales");
    ASSERT_EQ(made.length(), 1u);
    EXPECT_EQ(std::string(made[0].asChar()), transformName() + "_paintMesh");
    EXPECT_TRUE(exists(shapeName() + "_paintMesh"));
    EXPECT_EQ(meshes(), before + 1);
    EXPECT_FALSE(skinVisible());
    EXPECT_EQ(feeds("WidthScale").substr(0, shapeName().size() + 11), shapeName() + "_paintMesh.");
    EXPECT_EQ(feeds("DensityScale"), "");
    // Every vertex of the root mesh is the surface's or a strand root: at least half the strands' roots.
    MFnMesh roots(MFnDagNode(node(made[0].asChar())).child(0));
    EXPECT_GE(roots.numVertices(), int(groom().numStrands() / 2));

    // Deletion removes the paint mesh, shows the skin again and leaves the skin mesh in the scene.
    ASSERT_TRUE(mel(select() + "ymMavoPaint -deletePaintMesh"));
    EXPECT_FALSE(exists(transformName() + "_paintMesh"));
    EXPECT_EQ(meshes(), before);
    EXPECT_TRUE(skinVisible());
    EXPECT_EQ(feeds("WidthScale"), "");

    // Level 1 of the grid's 9 quads: 36 quads over V + F + E = 16 + 9 + 24 vertices.
    MStringArray sub = run("-spm 1 -pa WidthScale");
    ASSERT_EQ(sub.length(), 1u);
    MFnMesh level1(MFnDagNode(node(sub[0].asChar())).child(0));
    EXPECT_EQ(level1.numPolygons(), 36);
    EXPECT_EQ(level1.numVertices(), 49);
    ASSERT_TRUE(mel(select() + "ymMavoPaint -dpm"));
    // Level 0 keeps the grid's faces and UVs, its vertices on the limit surface (on the flat grid, whose
    // boundary corners are sharp, the corners stay where they are).
    sub = run("-spm 0");
    MFnMesh level0(MFnDagNode(node(sub[0].asChar())).child(0));
    EXPECT_EQ(level0.numPolygons(), 9);
    EXPECT_EQ(level0.numVertices(), 16);
    MPointArray limit, hull;
    ASSERT_TRUE(level0.getPoints(limit));
    ASSERT_TRUE(MFnMesh(m_meshShape).getPoints(hull, MSpace::kWorld));
    EXPECT_LT((limit[0] - hull[0]).length(), 1e-6);
    MFloatArray u, v;
    ASSERT_TRUE(level0.getUVs(u, v));
    EXPECT_EQ(u.length(), 16u);
}

TEST_F(PaintCommandTest, NamesThatAreNoStrandAttributeAreRefusedBeforeAnythingIsMade) {
    const std::string scene = sceneText();
    const char* refused[][2] = {{"-rpm 0.5 -pa \"Foo;delete -all\"", "\"Foo;delete -all\""},
                                {"-spm 1 -pa Missing", "\"Missing\""},
                                {"-csp -sa \"Wet ness\"", "\"Wet ness\""}};
    for (const auto& [flags, quoted] : refused) {
        SCOPED_TRACE(flags);
        mayasim::clearMessages();
        EXPECT_FALSE(mel(select() + "ymMavoPaint " + flags));
        const std::string message =
            "ymMavoPaint -- Fur node '" + shapeName() + "' has no strand attribute named " + quoted + ".";
        EXPECT_NE(allErrors().find(message), std::string::npos) << allErrors();
        EXPECT_EQ(sceneText(), scene);
        EXPECT_TRUE(skinVisible());
    }
}

TEST_F(PaintCommandTest, SkinPaintConnectsTheSkinAndAddsTheClumpDensityMapOnce) {
    const std::string skin = MFnDependencyNode(m_meshShape.node()).name().asChar();
    MStringArray made = run("-createSkinPaint");
    ASSERT_EQ(made.length(), 1u);
    EXPECT_EQ(std::string(made[0].asChar()), skin);
    EXPECT_EQ(feeds("DensityScale").substr(0, skin.size() + 1), skin + ".");
    EXPECT_EQ(feeds("WidthScale").substr(0, skin.size() + 1), skin + ".");
    MFnDependencyNode skinNode(m_meshShape.node());
    ASSERT_TRUE(skinNode.hasAttribute("clumpDensityScales"));
    MObject data;
    ASSERT_TRUE(skinNode.findPlug("clumpDensityScales", true).getValue(data));
    MDoubleArray scales = MFnDoubleArrayData(data).array();
    ASSERT_EQ(scales.length(), 16u);
    for (unsigned int i = 0; i < scales.length(); ++i) EXPECT_EQ(scales[i], 1.0);
    // A second run keeps the painted map.
    scales[3] = 0.25;
    ASSERT_TRUE(skinNode.findPlug("clumpDensityScales", true).setValue(MFnDoubleArrayData().create(scales)));
    run("-csp -sds");
    ASSERT_TRUE(skinNode.findPlug("clumpDensityScales", true).getValue(data));
    EXPECT_EQ(MFnDoubleArrayData(data).array()[3], 0.25);
    // Removal takes the connections away and leaves the map.
    ASSERT_TRUE(mel(select() + "ymMavoPaint -deleteSkinPaint"));
    EXPECT_EQ(feeds("DensityScale"), "");
    EXPECT_EQ(feeds("WidthScale"), "");
    EXPECT_TRUE(skinNode.hasAttribute("clumpDensityScales"));
    // Only the clump map: no connection.
    run("-csp -sds");
    EXPECT_EQ(feeds("DensityScale"), "");
}

TEST_F(PaintCommandTest, ThePaintToolStartsOnlyInInteractiveSessionsWithTheNameQuoted) {
    ASSERT_TRUE(mayasim::executeMel("global proc ymAttrPaintSelectAttr(string $a) { optionVar -sv ymPainted $a; }"));
    ASSERT_TRUE(mayasim::executeMel("global proc changeToolIcon() { optionVar -iv ymToolIcon 1; }"));
    run("-rpm 0.5 -psw");
    MCommandResult r;
    int painted = 1;
    ASSERT_TRUE(mayasim::executeMel("optionVar -exists ymPainted", r));
    ASSERT_TRUE(r.getResult(painted));
    EXPECT_EQ(painted, 0) << "batch sessions run no paint-tool step";
    ASSERT_TRUE(mel(select() + "ymMavoPaint -dpm"));

    m_session->setMayaState(MGlobal::kInteractive);
    run("-rpm 0.5 -pa WidthScale -psd");
    ASSERT_TRUE(mayasim::executeMel("optionVar -q ymPainted", r));
    MString name;
    ASSERT_TRUE(r.getResult(name));
    EXPECT_EQ(std::string(name.asChar()), "WidthScale");
    ASSERT_TRUE(mayasim::executeMel("optionVar -q ymToolIcon", r));
    int icon = 0;
    ASSERT_TRUE(r.getResult(icon));
    EXPECT_EQ(icon, 1);
    // The new mesh is the selection the paint tool works on.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    ASSERT_EQ(active.length(), 1u);
    MDagPath selected;
    ASSERT_TRUE(active.getDagPath(0, selected));
    EXPECT_EQ(std::string(MFnDagNode(selected.node()).name().asChar()), transformName() + "_paintMesh");
}

}  // namespace

namespace {

TEST_F(PaintCommandTest, DynamicPaintConnectionsAreMadeFoundAndTakenAway) {
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n target"));
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln painted -dt doubleArray target"));
    MObject target = node("target");
    MObject destination = MFnDependencyNode(target).attribute("painted");
    ASSERT_FALSE(destination.isNull());
    MObject mesh = m_meshShape.node();
    std::unique_ptr<YmMavoPaintCmd> cmd(static_cast<YmMavoPaintCmd*>(YmMavoPaintCmd::creator()));
    MObject source, sourceAttribute;
    EXPECT_FALSE(cmd->findDynamicArtisanConnection(target, destination, &source, &sourceAttribute));
    EXPECT_TRUE(source.isNull());

    MDoubleArray values;
    for (int i = 0; i < 16; ++i) values.append(0.5 * i);
    ASSERT_TRUE(cmd->createDynamicArtisanConnection(mesh, "paintedValues", "ypv1", values, target, destination));
    ASSERT_TRUE(cmd->findDynamicArtisanConnection(target, destination, &source, &sourceAttribute));
    EXPECT_EQ(source, mesh);
    EXPECT_EQ(std::string(MFnAttribute(sourceAttribute).name().asChar()), "paintedValues");
    MObject data;
    ASSERT_TRUE(MFnDependencyNode(mesh).findPlug("paintedValues", true).getValue(data));
    EXPECT_EQ(MFnDoubleArrayData(data).array()[3], 1.5);
    // Made again, it replaces the first connection and its attribute.
    ASSERT_TRUE(cmd->createDynamicArtisanConnection(mesh, "paintedAgain", "ypv2", values, target, destination));
    EXPECT_FALSE(MFnDependencyNode(mesh).hasAttribute("paintedValues"));
    ASSERT_TRUE(cmd->findDynamicArtisanConnection(target, destination, nullptr, &sourceAttribute));
    EXPECT_EQ(std::string(MFnAttribute(sourceAttribute).name().asChar()), "paintedAgain");

    ASSERT_TRUE(cmd->destroyDynamicArtisanConnection(target, destination));
    EXPECT_FALSE(cmd->findDynamicArtisanConnection(target, destination, nullptr, nullptr));
    EXPECT_FALSE(MFnDependencyNode(mesh).hasAttribute("paintedAgain"));
}

}  // namespace
