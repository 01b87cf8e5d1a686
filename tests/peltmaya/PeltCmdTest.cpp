// The pelt command run from MEL as a user runs it: creation with its flags, painting set-up,
// listing and taking back paint registrations, help, the errors, and undo and redo.

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <algorithm>

#include "PeltScene.h"

namespace {

using pelttest::PeltScene;
using PeltCmd = PeltScene;

bool exists(const char* name) { return !mayasim::findNode(name).isNull(); }

MObject sourceNode(const MPlug& p) {
    MPlugArray from;
    p.connectedTo(from, true, false);
    return from.length() == 1 ? from[0].node() : MObject::kNullObj;
}

bool paintable(PeltCmd& t, const std::string& attr) {
    MCommandResult q;
    EXPECT_TRUE(t.mel("makePaintable -q mesh " + attr, &q));
    MIntArray known;
    q.getResult(known);
    return known.length() == 1 && known[0] != 0;
}

TEST_F(PeltCmd, CreateWiresOnePeltPerMeshKeepsTheReferenceAndTakesTheUVWindow) {
    // U 0.2 to 0.8 and V 1.3 to 1.9 give the window [0, 1] x [1, 2].
    grid("plane", 3, 3.0, 0.2f, 1.3f, 0.6f);
    grid("other", 2, 1.0);
    MCommandResult r;
    ASSERT_TRUE(mel("ymMavoPelt -create plane other", &r));
    MStringArray made;
    r.getResult(made);
    ASSERT_EQ(made.length(), 2u);
    EXPECT_EQ(made[0], MString("ymPelt1"));
    EXPECT_EQ(made[1], MString("ymPelt2"));
    // The command's result is the new selection.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    EXPECT_EQ(active.length(), 2u);

    const MObject plane = mayasim::findNode("planeShape");
    EXPECT_EQ(sourceNode(plug("ymPeltShape1", "mesh")), plane);
    // The reference was read and disconnected again.
    EXPECT_TRUE(sourceNode(plug("ymPeltShape1", "meshRef")).isNull());
    MObject ref;
    plug("ymPeltShape1", "meshRef").getValue(ref);
    EXPECT_FALSE(ref.isNull());
    bool inherits = true;
    plug("ymPelt1", "inheritsTransform").getValue(inherits);
    EXPECT_FALSE(inherits);
    const struct {
        const char* attr;
        double value;
    } window[] = {{"minU", 0}, {"maxU", 1}, {"minV", 1}, {"maxV", 2}};
    for (const auto& w : window) {
        double v = -1;
        plug("ymPeltShape1", w.attr).getValue(v);
        EXPECT_EQ(v, w.value) << w.attr;
    }

    // Moving the mesh afterwards moves the pelt's input but not its reference.
    MFnMesh fn(plane);
    MPointArray pts;
    fn.getPoints(pts);
    for (unsigned k = 0; k < pts.length(); ++k) pts[k].x += 5;
    fn.setPoints(pts);
    MObject live, stored;
    plug("ymPeltShape1", "mesh").getValue(live);
    plug("ymPeltShape1", "meshRef").getValue(stored);
    MPointArray a, b;
    MFnMesh(live).getPoints(a);
    MFnMesh(stored).getPoints(b);
    EXPECT_NEAR(a[0].x - b[0].x, 5.0, 1e-9);
}

TEST_F(PeltCmd, NameParentMeshOutputAndSelectedFaces) {
    grid("plane", 3, 3.0);
    ASSERT_TRUE(mel("ymMavoPelt -create -name fur -parent -meshOutput planeShape"));
    ASSERT_TRUE(exists("fur"));
    ASSERT_TRUE(exists("furShape"));
    MDagPath furPath;
    MSelectionList l;
    l.add("fur");
    l.getDagPath(0, furPath);
    EXPECT_EQ(MFnDagNode(MFnDagNode(furPath).parent(0)).name(), MString("plane"));
    // The output mesh is named after the pelt and fed by its cards.
    ASSERT_TRUE(exists("furOutput"));
    MPlug inMesh = plug("furOutputShape", "inMesh");
    EXPECT_EQ(sourceNode(inMesh), mayasim::findNode("furShape"));

    // A second pelt of the same name gets a name of Maya's choosing.
    ASSERT_TRUE(mel("ymMavoPelt -create -name fur planeShape"));
    std::vector<std::string> names = mayasim::nodeNames();
    const long furs = std::count_if(names.begin(), names.end(), [](const std::string& n) {
        return n.rfind("fur", 0) == 0 && n.find("Shape") == std::string::npos && n.find("Output") == std::string::npos;
    });
    EXPECT_EQ(furs, 2);

    // -placeSelFaces with three faces: 0 at their vertices, 1 elsewhere, the ignore map painted.
    ASSERT_TRUE(mel("ymMavoPelt -create -name faces -placeSelFaces planeShape.f[0] planeShape.f[1] planeShape.f[4]"));
    MObject data;
    plug("facesShape", "ignoreArtisan").getValue(data);
    ASSERT_FALSE(data.isNull());
    const MDoubleArray ignore = MFnDoubleArrayData(data).array();
    ASSERT_EQ(ignore.length(), 16u);
    std::vector<int> zero;
    for (unsigned k = 0; k < ignore.length(); ++k)
        if (ignore[k] == 0.0) zero.push_back(int(k)); else EXPECT_EQ(ignore[k], 1.0);
    // Faces 0, 1 and 4 of a 3 x 3 grid (4 vertices a row).
    EXPECT_EQ(zero, (std::vector<int>{0, 1, 2, 4, 5, 6, 9, 10}));
    short type = -1;
    plug("facesShape", "ignoreType").getValue(type);
    EXPECT_EQ(type, 5);
    // The whole mesh (no face component) leaves the ignore map alone.
    ASSERT_TRUE(mel("ymMavoPelt -create -name whole -placeSelFaces planeShape"));
    MObject none;
    plug("wholeShape", "ignoreArtisan").getValue(none);
    EXPECT_TRUE(none.isNull());
    plug("wholeShape", "ignoreType").getValue(type);
    EXPECT_EQ(type, 0);
}

TEST_F(PeltCmd, CallsWithoutWorkFailWithTheirErrors) {
    grid("plane", 2, 1.0);
    MPointArray cvs;
    for (int k = 0; k < 4; ++k) cvs.append(MPoint(k, 0, 0));
    MDoubleArray knots;
    for (double k : {0.0, 0.0, 0.0, 1.0, 1.0, 1.0}) knots.append(k);
    MFnNurbsCurve curve;
    MObject c = curve.create(cvs, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
    MFnDagNode(c).setName("curve1");
    const struct {
        const char* text;
        const char* error;
    } cases[] = {
        {"ymMavoPelt planeShape", "No meshes selected"},
        {"ymMavoPelt -create curve1", "No meshes selected"},
        {"ymMavoPelt -listPaintable planeShape", "No ymPelt nodes selected"},
        {"ymMavoPelt -paint density planeShape", "No ymPelt nodes selected"},
        {"ymMavoPelt -unmakePaintable", "No ymPelt nodes selected"},
    };
    for (const auto& c : cases) {
        mayasim::clearMessages();
        EXPECT_FALSE(mel(c.text)) << c.text;
        const std::vector<std::string> e = errors();
        ASSERT_FALSE(e.empty()) << c.text;
        EXPECT_NE(e.back().find(c.error), std::string::npos) << c.text << ": " << e.back();
    }
    EXPECT_FALSE(exists("ymPelt1"));
}

TEST_F(PeltCmd, PaintSetsUpAMeshAttributeListsMapsAndUnmakeTakesRegistrationsBack) {
    ymPeltCmd::gPaintableAttrs.clear();
    grid("plane", 3, 3.0);
    ASSERT_TRUE(mel("ymMavoPelt -create -name fur planeShape"));
    ASSERT_TRUE(mel("ymMavoPelt -create -name coat planeShape"));
    // Listing names the maps of the first pelt only, without the "Artisan" ending; the mesh finds
    // its pelts.
    EXPECT_EQ(strings("ymMavoPelt -listPaintable furShape coatShape"),
              (std::vector<std::string>{"density", "baldness", "ignore"}));
    EXPECT_EQ(strings("ymMavoPelt -listPaintable planeShape"),
              (std::vector<std::string>{"density", "baldness", "ignore"}));

    // Painted values on the pelt go onto the mesh attribute, one per vertex, filled up with zeros.
    MDoubleArray painted;
    for (double v : {0.25, 0.5, 0.75}) painted.append(v);
    MFnDoubleArrayData d;
    ASSERT_TRUE(plug("furShape", "densityArtisan").setValue(d.create(painted)));
    ASSERT_TRUE(mel("ymMavoPelt -paint density furShape"));
    MObject data;
    ASSERT_TRUE(plug("planeShape", "pelt_density").getValue(data));
    const MDoubleArray onMesh = MFnDoubleArrayData(data).array();
    ASSERT_EQ(onMesh.length(), 16u);
    EXPECT_EQ(onMesh[0], 0.25);
    EXPECT_EQ(onMesh[2], 0.75);
    EXPECT_EQ(onMesh[15], 0.0);
    EXPECT_EQ(sourceNode(plug("furShape", "densityArtisan")), mayasim::findNode("planeShape"));
    EXPECT_TRUE(paintable(*this, "pelt_density"));

    // The second pelt's map cannot share the attribute that feeds the first: it gets its own.
    ASSERT_TRUE(mel("ymMavoPelt -paint density coatShape"));
    EXPECT_FALSE(plug("planeShape", "pelt_density1").isNull());
    EXPECT_TRUE(paintable(*this, "pelt_density1"));

    // Again on a pelt already fed: the attribute is brought to the vertex count and registered again.
    ASSERT_TRUE(mel("ymMavoPelt -paint density furShape"));
    plug("planeShape", "pelt_density").getValue(data);
    EXPECT_EQ(MFnDoubleArrayData(data).array().length(), 16u);

    mayasim::clearMessages();
    EXPECT_FALSE(mel("ymMavoPelt -paint fuzz furShape"));
    ASSERT_FALSE(errors().empty());
    EXPECT_EQ(errors().back(), "No paintable attribute named: fuzz");

    EXPECT_EQ(ymPeltCmd::gPaintableAttrs.size(), 2u);
    ASSERT_TRUE(mel("ymMavoPelt -unmakePaintable furShape"));
    EXPECT_FALSE(paintable(*this, "pelt_density"));
    EXPECT_FALSE(paintable(*this, "pelt_density1"));
    EXPECT_TRUE(ymPeltCmd::gPaintableAttrs.empty());
    // The mesh attributes and their connections stay; a second call has nothing to do.
    EXPECT_FALSE(plug("planeShape", "pelt_density").isNull());
    ASSERT_TRUE(mel("ymMavoPelt -unmakePaintable furShape"));
}

TEST_F(PeltCmd, NamesReachTheScriptTextQuoted) {
    ymPeltCmd::gPaintableAttrs.clear();
    grid("plane", 1, 1.0);
    ASSERT_TRUE(mel("ymMavoPelt -create -name fur planeShape"));
    // A map painted on a mesh attribute whose name would end a MEL string: the command's texts quote
    // it, so the registration names exactly that attribute and nothing else runs.
    ymPeltCmd cmd;
    MString name("x\";print \"ran");
    MFnData::Type t = MFnData::kDoubleArray;
    mayasim::clearMessages();
    ASSERT_TRUE(cmd.redoIt());  // gives the command its modifier
    ASSERT_TRUE(cmd.MakeAttrPaintable(name, t));
    EXPECT_TRUE(paintable(*this, "\"x\\\";print \\\"ran\""));
    for (const mayasim::Message& m : mayasim::messages()) EXPECT_EQ(m.text.find("ran"), std::string::npos) << m.text;
}

TEST_F(PeltCmd, HelpAndUndoRedoOfCreate) {
    MCommandResult r;
    ASSERT_TRUE(mel("ymMavoPelt -help", &r));
    MStringArray lines;
    r.getResult(lines);
    ASSERT_EQ(lines.length(), 32u);
    EXPECT_EQ(lines[1], MString("ymMavoPelt [-h/elp] <command>\n"));
    EXPECT_EQ(lines[31], MString("areas of the surface.\n"));
    for (unsigned k = 0; k < lines.length(); ++k) EXPECT_EQ(lines[k].asChar()[lines[k].length() - 1], '\n');

    grid("plane", 2, 1.0);
    MSelectionList sel;
    sel.add("planeShape");
    MGlobal::setActiveSelectionList(sel);
    ASSERT_TRUE(mel("ymMavoPelt -create -name fur -meshOutput"));
    ASSERT_TRUE(exists("furShape"));
    ASSERT_TRUE(exists("furOutput"));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_FALSE(exists("fur"));
    EXPECT_FALSE(exists("furShape"));
    EXPECT_FALSE(exists("furOutput"));
    MPlugArray dests;
    plug("planeShape", "worldMesh").elementByLogicalIndex(0).connectedTo(dests, false, true);
    EXPECT_EQ(dests.length(), 0u);
    // Undo selects the command's objects again.
    MSelectionList active;
    MGlobal::getActiveSelectionList(active);
    ASSERT_EQ(active.length(), 1u);
    MDagPath p;
    active.getDagPath(0, p);
    EXPECT_EQ(p.partialPathName(), MString("planeShape"));

    ASSERT_TRUE(mayasim::redo());
    ASSERT_TRUE(exists("furShape"));
    ASSERT_TRUE(exists("furOutput"));
    EXPECT_EQ(sourceNode(plug("furShape", "mesh")), mayasim::findNode("planeShape"));
    EXPECT_EQ(sourceNode(plug("furOutputShape", "inMesh")), mayasim::findNode("furShape"));
}

}  // namespace
