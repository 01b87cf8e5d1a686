// The braid node through MEL in a batch session with the plug-in loaded: a braid on a 4-CV curve
// wired to curve, surface and mesh shapes, following the curve when it moves.
#include <gtest/gtest.h>
#include <maya/MFileIO.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnPlugin.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <string>

#include "MelSceneHelpers.h"
#include "mavotest/TempDir.h"

namespace {

const std::string kModule = MAVO_MODULE_DIR;

using meltest::errors;
using meltest::nodeNamed;

TEST(BraidNodePlugin, AMelBraidOnAFourCvCurveMakesItsShapesAndFollowsTheCurve) {
    mayasim::Session session;
    mayasim::setPluginPath({kModule + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({kModule + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoBraidNode"));
    int overrides = 0;
    for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
        overrides += o.classification == "drawdb/geometry/ymFurBraidNode" && o.registrant == "jentra";
    EXPECT_EQ(overrides, 1);
    ASSERT_TRUE(mayasim::executeMel(
        "createNode transform -n baseCurve; createNode nurbsCurve -n baseCurveShape -p baseCurve;"
        "curve -r -d 3 -p 0 0 0 -p 3 1 0 -p 7 -1 0 -p 10 0 0 baseCurveShape;"
        "createNode transform -n ymMavoBraid;"
        "createNode ymMavoBraidNode -n braidShape -p ymMavoBraid;"
        "connectAttr baseCurveShape.worldSpace[0] braidShape.inCurve;"
        "createNode transform -n path1; createNode nurbsCurve -n path1Shape -p path1;"
        " connectAttr braidShape.outPath1 path1Shape.create;"
        "createNode transform -n profile1; createNode nurbsCurve -n profile1Shape -p profile1;"
        " connectAttr braidShape.outProfile1 profile1Shape.create;"
        "createNode transform -n strand1; createNode nurbsSurface -n strand1Shape -p strand1;"
        " connectAttr braidShape.outStrand1 strand1Shape.create;"
        "createNode transform -n hull; createNode mesh -n hullShape -p hull;"
        " connectAttr braidShape.outHull hullShape.inMesh;",
        false))
        << errors();
    const MObject braid = nodeNamed("braidShape");
    EXPECT_EQ(MFnDependencyNode(braid).typeId(), MTypeId(0x115706));
    MFnNurbsCurve path(nodeNamed("path1Shape"));
    EXPECT_GT(path.numCVs(), 10);
    MFnNurbsCurve profile(nodeNamed("profile1Shape"));
    EXPECT_EQ(profile.numCVs(), 7);
    EXPECT_EQ(profile.form(), MFnNurbsCurve::kPeriodic);
    EXPECT_GT(MFnNurbsSurface(nodeNamed("strand1Shape")).numCVsInU(), 0);
    MFnMesh hull(nodeNamed("hullShape"));
    EXPECT_EQ(hull.numVertices(), 36);
    EXPECT_EQ(hull.numPolygons(), 33);

    MPoint before;
    path.getCV(0, before);
    ASSERT_TRUE(mayasim::executeMel("setAttr baseCurve.translateZ 4", false));
    MPoint after;
    MFnNurbsCurve(nodeNamed("path1Shape")).getCV(0, after);
    EXPECT_NEAR(after.z - before.z, 4.0, 1e-4);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::ApiError).empty());

    // Saved as Maya ASCII and opened again: the same shapes from the stored settings and ramp.
    ASSERT_TRUE(mayasim::executeMel("setAttr braidShape.strandAngle 40; setAttr braidShape.hullSegments 5", false));
    MFnNurbsCurve saved(nodeNamed("path1Shape"));
    const int savedCvs = saved.numCVs();
    MPoint savedEnd;
    saved.getCV(unsigned(savedCvs - 1), savedEnd);
    const int savedHull = MFnMesh(nodeNamed("hullShape")).numVertices();
    EXPECT_EQ(savedHull, 24);
    mavotest::TempDir dir;
    const std::string sceneFile = dir.file("braid.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile.c_str()), "mayaAscii"));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(sceneFile.c_str()), nullptr, true));
    EXPECT_DOUBLE_EQ(MFnDependencyNode(nodeNamed("braidShape")).findPlug("strandAngle", true).asDouble(), 40.0);
    MFnNurbsCurve opened(nodeNamed("path1Shape"));
    ASSERT_EQ(opened.numCVs(), savedCvs);
    MPoint openedEnd;
    opened.getCV(unsigned(savedCvs - 1), openedEnd);
    EXPECT_LT(openedEnd.distanceTo(savedEnd), 1e-6);
    EXPECT_EQ(MFnMesh(nodeNamed("hullShape")).numVertices(), savedHull);

    session.resetScene();
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoBraidNode"));
    for (const mayasim::DrawOverride& o : mayasim::drawOverrides())
        EXPECT_NE(o.classification, "drawdb/geometry/ymFurBraidNode");
}

}  // namespace
