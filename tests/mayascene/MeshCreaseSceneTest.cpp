// A mesh's edge creases go through a scene file as component data after its faces, and its edge shading
// as the third value of each ".ed" entry.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MUintArray.h>
#include <mayasim/Arrays.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

#include "AsciiChecker.h"

namespace {

// The caller's vector holds (edge id, crease value) pairs in the order the mesh returns them, so
// comparing two results with == checks ids, values and order at once.
std::vector<std::pair<unsigned int, double>> creasesOf(const MFnMesh& mesh) {
    MUintArray edges;
    MDoubleArray values;
    // gtest's ASSERT macros need a function that returns void, so a failed read is recorded here
    // and the helper still returns what it has.
    EXPECT_TRUE(mesh.getCreaseEdges(edges, values));
    std::vector<std::pair<unsigned int, double>> out;
    // The values are indexed by the length of the id array, so the two arrays have to be of equal
    // length.
    for (unsigned int k = 0; k < edges.length(); ++k) out.emplace_back(edges[k], values[k]);
    return out;
}

// The shape of a new one-quad mesh (edges 0-1, 1-3, 3-2, 2-0) under its own transform.
MObject unitQuadShape() {
    // With x in the outer loop and z in the inner, the (x, z) corners are numbered 0 (0,0), 1
    // (0,1), 2 (1,0) and 3 (1,1). The face below therefore lists 0 1 3 2 to go round the square; 0
    // 1 2 3 would cross it.
    MFloatPointArray points;
    for (float x : {0.0f, 1.0f})
        for (float z : {0.0f, 1.0f}) points.append(MFloatPoint(x, 0.0f, z));
    // With a null parent, create() makes a transform as well and returns that, so the mesh itself
    // has to be fetched as its child.
    const MObject transform =
        MFnMesh().create(4, 1, points, mayasim::array<MIntArray>(std::vector<int>{4}),
                         mayasim::array<MIntArray>(std::vector<int>{0, 1, 3, 2}), MObject::kNullObj);
    return MFnDagNode(transform).child(0);
}

TEST(MeshCreaseSceneTest, EdgeCreasesComeBackAndBadOnesAreRefused) {
    mayasim::Session session;
    mavotest::TempDir dir;
    MFnMesh fn(unitQuadShape());
    ASSERT_EQ(fn.numPolygons(), 1);
    // Both values are exact in binary, so they have short decimal forms and can be compared
    // without a tolerance after the round trip.
    ASSERT_TRUE(fn.setCreaseEdges(mayasim::array<MUintArray>(std::vector<unsigned int>{1, 3}),
                                  mayasim::array<MDoubleArray>(std::vector<double>{2.5, 0.125})));
    // The creases and the shape's name are copied out now because newFile() below discards the
    // mesh they come from.
    const auto before = creasesOf(fn);
    ASSERT_EQ(before.size(), 2u);
    const std::string shapeName = fn.name().asChar();

    const std::string path = dir.file("creases.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const std::string text = mavotest::readFile(path);
    const mayascenetest::AsciiScene scene = mayascenetest::checkAscii(text);
    // gtest evaluates the streamed message just when the check fails, so front() is not called on
    // an empty list.
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    // The data reads as a count of 2 followed by id and value pairs: edge 1 with 2.5, then edge 3
    // with 0.125.
    EXPECT_NE(text.find("setAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 2 1 2.5 3 0.125;"),
              std::string::npos);
    // The scene is emptied first, so the mesh found afterwards can come from the saved file alone.
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    EXPECT_EQ(creasesOf(MFnMesh(mayasim::findNode(MString(shapeName.c_str())))), before);

    const std::string prefix =
        "createNode transform -n \"t\";\n"
        "createNode mesh -n \"s\" -p \"t\";\n"
        "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 0 1;\n"
        "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n";
    // The face line is kept apart from the prefix so that a case can put the creases before it or
    // after it.
    const std::string faces = "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2;\n";
    // The cases without a note of their own are a negative crease value, and vertex components
    // given to the edge crease attribute. In the short one the count promises 2 pairs, but just
    // the pair 0 1 follows.
    const std::string bad[] = {
        prefix + "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 0 1;\n" + faces,  // no faces yet
        prefix + faces + "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 9 1;\n",  // no edge 9
        prefix + faces + "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 0 -1;\n",
        prefix + faces + "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 2 0 1;\n",  // short
        prefix + faces + "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Vertex 1 0 1;\n",
    };
    // Every text creates "t" and "s", so each round needs an empty scene. The messages are cleared
    // after newFile(), so an error found below was raised by this text.
    for (const std::string& t : bad) {
        ASSERT_TRUE(MFileIO::newFile(true));
        mayasim::clearMessages();
        EXPECT_FALSE(mayasim::executeMel(t)) << t;
        EXPECT_FALSE(mayasim::messageTexts(mayasim::MessageKind::Error).empty()) << t;
    }
}

TEST(MeshCreaseSceneTest, SmoothEdgesComeBackAndFileEdgeIdsAreMatchedByTheirEnds) {
    mayasim::Session session;
    mavotest::TempDir dir;
    MFnMesh fn(unitQuadShape());
    ASSERT_EQ(fn.numPolygons(), 1);
    EXPECT_FALSE(fn.isEdgeSmooth(0)) << "a new mesh's edges are hard";
    // The two calls cover both forms, with the flag left to its default and with it given. Edges 0
    // and 2 end up smooth, and 1 and 3 stay hard.
    ASSERT_TRUE(fn.setEdgeSmoothing(0));
    ASSERT_TRUE(fn.setEdgeSmoothing(2, true));
    ASSERT_TRUE(fn.cleanupEdgeSmoothing());
    // The quad has edges 0 to 3, so 4 is the first id past the end.
    EXPECT_FALSE(fn.setEdgeSmoothing(4)) << "no edge 4";
    MStatus status;
    // The return value is a plain bool that cannot tell a hard edge from a bad id, so the failure
    // has to be read from the status.
    fn.isEdgeSmooth(-1, &status);
    EXPECT_FALSE(status);
    const std::string shapeName = fn.name().asChar();
    const std::string path = dir.file("smooth.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    // In groups of three this is 0-1 smooth, 1-3 hard, 3-2 smooth and 2-0 hard.
    EXPECT_NE(mavotest::readFile(path).find("\".ed[0:3]\" 0 1 1 1 3 0 3 2 1 2 0 0;"), std::string::npos);
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    MFnMesh back(mayasim::findNode(MString(shapeName.c_str())));
    std::vector<bool> smooth;
    // The loop runs to the mesh's own edge count, so a lost or added edge shows up as a vector of
    // the wrong length.
    for (int e = 0; e < back.numEdges(); ++e) smooth.push_back(back.isEdgeSmooth(e));
    EXPECT_EQ(smooth, (std::vector<bool>{true, false, true, false}));

    // A file listing its edges in another order: shading and creases follow the edges' ends.
    ASSERT_TRUE(MFileIO::newFile(true));
    // File edge 0 is 2-0 and is the smooth one, edge 1 is 1-2 and edge 2 is 0-1. The face takes
    // them as 2 1 0, which walks the vertices 0, 1, 2. The crease sits on file edge 1.
    ASSERT_TRUE(mayasim::executeMel(
        "createNode transform -n \"t\";\n"
        "createNode mesh -n \"s\" -p \"t\";\n"
        "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 0 1;\n"
        "\tsetAttr -s 3 \".ed[0:2]\" 2 0 1 1 2 0 0 1 0;\n"
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 2 1 0;\n"
        "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 1 0.75;\n"));
    MFnMesh tri(mayasim::findNode("s"));
    int2 ends;
    for (int e = 0; e < tri.numEdges(); ++e) {
        ASSERT_TRUE(tri.getEdgeVertices(e, ends));
        // Neither the mesh's edge number nor the edge's direction is assumed, so the smooth edge
        // is recognised by its two vertices either way round.
        const bool closing = (ends[0] == 2 && ends[1] == 0) || (ends[0] == 0 && ends[1] == 2);
        EXPECT_EQ(tri.isEdgeSmooth(e), closing) << e;
    }
    const auto creases = creasesOf(tri);
    ASSERT_EQ(creases.size(), 1u);
    // The crease may be kept under another id than the file's 1, so its ends are looked up through
    // whatever id the mesh reports.
    ASSERT_TRUE(tri.getEdgeVertices(static_cast<int>(creases[0].first), ends));
    // Smaller end times ten plus larger end turns the pair into one number, so 1-2 and 2-1 both
    // give 12. This works because the vertex ids are below 10.
    EXPECT_EQ(std::min(ends[0], ends[1]) * 10 + std::max(ends[0], ends[1]), 12) << "the file's edge 1 runs 1-2";
    EXPECT_DOUBLE_EQ(creases[0].second, 0.75);
}

}  // namespace
