// A mesh's UV sets, creases and edge hardness in scene files: read from lines in the form Maya writes them,
// kept under the file's own edge numbers, and written back the same way.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMesh.h>
#include <maya/MFnMeshData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MUintArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "AsciiChecker.h"

namespace {

using mayascenetest::AsciiScene;
using mayascenetest::checkAscii;

// Two quads side by side. The edge list is not in the order the faces first use the edges (edge 0 is the
// shared, soft one), the second face runs against edge 0, the second UV set maps the second face only.
const char* const kPlaneHeader =
    "//Maya ASCII 2022 scene\n"
    "requires maya \"2022\";\n"
    "createNode transform -n \"plane\";\n"
    "createNode mesh -n \"planeShape\" -p \"plane\";\n"
    "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
    "\tsetAttr -s 6 \".uvst[0].uvsp[0:5]\" -type \"float2\" 0 0 0.5 0 1 0 0 1 0.5 1 1 1;\n"
    "\tsetAttr \".uvst[1].uvsn\" -type \"string\" \"extra\";\n"
    "\tsetAttr -s 4 \".uvst[1].uvsp[0:3]\" -type \"float2\" 0 0 1 0 1 1 0 1;\n"
    "\tsetAttr \".cuvs\" -type \"string\" \"extra\";\n"
    "\tsetAttr -s 6 \".vt[0:5]\" 0 0 0 1 0 0 2 0 0 0 0 1 1 0 1 2 0 1;\n";
// Each edge is two vertex ids and a third value that is 1 for a soft edge. Edge 0 is 1-4 with a 1,
// and the other six carry 0.
const char* const kPlaneEdges = "\tsetAttr -s 7 \".ed[0:6]\" 1 4 1 0 1 0 4 3 0 3 0 0 1 2 0 2 5 0 5 4 0;\n";
// A face lists edges, and a negative entry -(e + 1) means edge e walked backwards. The first face,
// 1 0 2 3, follows 0-1, 1-4, 4-3, 3-0 and so has vertices 0 1 4 3. The second, 4 5 6 -1, follows
// 1-2, 2-5, 5-4 and then edge 0 from 4 to 1, giving 1 2 5 4. After "mu" come the set's index, the
// corner count and one UV id per corner.
const char* const kPlaneFaces =
    "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mu 0 4 0 1 4 3 f 4 4 5 6 -1 mu 0 4 1 2 5 4 "
    "mu 1 4 0 1 2 3;\n";
// Edge 3 gets 2.5 and vertex 4 gets 0.75. The face component line has a count of 0, a form the
// reader has to accept; a test below has a nonzero count refused.
const char* const kPlaneCreases =
    "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 3 2.5;\n"
    "\tsetAttr \".cvd\" -type \"dataPolyComponent\" Index_Data Vertex 1 4 0.75;\n"
    "\tsetAttr \".hfd\" -type \"dataPolyComponent\" Index_Data Face 0 ;\n";

// Each test starts from an empty scene, feeds text through a real file and judges the result by
// the mesh, the saved text or the last error message.
class MeshFileDataTest : public ::testing::Test {
protected:
    // A fatal failure in SetUp() makes gtest skip the test body, so no test runs on a scene left
    // over from another one.
    void SetUp() override { ASSERT_TRUE(MFileIO::newFile(true)); }

    // Clearing the messages just before the open means lastError() speaks of this file and not of
    // an earlier one. The last argument forces the open, so unsaved changes in the current scene
    // do not stop it.
    bool openText(const std::string& name, const std::string& text) {
        mavotest::writeFile(dir.file(name), text);
        mayasim::clearMessages();
        return MFileIO::open(MString(dir.file(name).c_str()), nullptr, true);
    }
    // With no error recorded this gives an empty string. A search for an expected phrase then
    // fails as an ordinary check instead of reading from an empty list.
    static std::string lastError() {
        const auto errors = mayasim::messageTexts(mayasim::MessageKind::Error);
        return errors.empty() ? std::string() : errors.back();
    }
    // Splits at blanks, tabs and newlines, and a run of them counts as one break, so no empty word
    // comes out.
    static std::vector<std::string> words(const std::string& text) {
        std::vector<std::string> out;
        size_t k = 0;
        while ((k = text.find_first_not_of(" \t\n", k)) != std::string::npos) {
            // For a last word with nothing after it, end is npos. substr() then stops at the end
            // of the text, and the next search starts past it and ends the loop.
            const size_t end = text.find_first_of(" \t\n", k);
            out.push_back(text.substr(k, end - k));
            k = end;
        }
        return out;
    }
    // The values of a "setAttr ... NAME ...;" line of the text, after the attribute name (and its -type).
    static std::vector<std::string> valuesOf(const std::string& line) {
        // The line is cut at its first ';', so the values given to this helper must not contain
        // one.
        std::vector<std::string> w = words(line.substr(0, line.find(';')));
        // The attribute is the first word that starts with a quote and a dot, such as ".ed[0:6]"
        // in its quotes. Whatever stands before it, including "-s 7", is dropped. The line must
        // hold such a word, since the values are taken from the position after it.
        auto at = std::find_if(w.begin(), w.end(), [](const std::string& s) { return s[0] == '"' && s[1] == '.'; });
        std::vector<std::string> out(at + 1, w.end());
        // A typed line has "-type" and the type's name first. Both go, so the values of the face
        // line begin with "f".
        if (out.size() >= 2 && out[0] == "-type") out.erase(out.begin(), out.begin() + 2);
        // Quotes are stripped so that the words can be compared with the checker's values, which
        // come without them.
        for (std::string& s : out)
            if (s.size() >= 2 && s.front() == '"') s = s.substr(1, s.size() - 2);
        return out;
    }
    // Keying by id makes the comparison independent of the order the mesh reports its creases in.
    // A repeated id would keep its last value.
    static std::map<int, double> creases(const MUintArray& ids, const MDoubleArray& values) {
        std::map<int, double> out;
        for (unsigned int k = 0; k < ids.length(); ++k) out[static_cast<int>(ids[k])] = values[k];
        return out;
    }
    // gtest builds a new fixture object for each test, so tests can reuse file names such as
    // "plane.ma" without sharing files.
    mavotest::TempDir dir;
};

TEST_F(MeshFileDataTest, UVSetsCreasesAndEdgeNumbersComeBackFromTheFile) {
    // The order of the pieces matters: the faces refer to edges and UV sets by number, and the
    // creases need the finished faces.
    ASSERT_TRUE(openText("plane.ma", std::string(kPlaneHeader) + kPlaneEdges + kPlaneFaces + kPlaneCreases))
        << lastError();
    MObject shape = mayasim::findNode("planeShape");
    ASSERT_FALSE(shape.isNull());
    MFnMesh mesh(shape);
    ASSERT_EQ(mesh.numPolygons(), 2);
    ASSERT_EQ(mesh.numEdges(), 7);
    // The mesh keeps the file's edge numbers, which the creases are given by.
    const std::vector<std::array<int, 2>> fileEdges{{1, 4}, {0, 1}, {4, 3}, {3, 0}, {1, 2}, {2, 5}, {5, 4}};
    // Both ends are compared in order, so an edge that kept its number but was turned round would
    // fail too.
    for (int e = 0; e < 7; ++e) {
        int2 ends;
        ASSERT_TRUE(mesh.getEdgeVertices(e, ends));
        EXPECT_EQ(ends[0], fileEdges[e][0]) << "edge " << e;
        EXPECT_EQ(ends[1], fileEdges[e][1]) << "edge " << e;
    }
    MIntArray face;
    mesh.getPolygonVertices(1, face);
    // The last side, from 4 back to 1, comes from the entry -1. Reading it as a forward edge would
    // break the chain of corners.
    EXPECT_EQ(std::vector<int>(face.begin(), face.end()), (std::vector<int>{1, 2, 5, 4}));
    MUintArray ids;
    MDoubleArray values;
    ASSERT_TRUE(mesh.getCreaseEdges(ids, values));
    EXPECT_EQ(creases(ids, values), (std::map<int, double>{{3, 2.5}}));
    // The arrays from the edge call are passed again, so the check below also needs the call to
    // replace their old contents.
    ASSERT_TRUE(mesh.getCreaseVertices(ids, values));
    EXPECT_EQ(creases(ids, values), (std::map<int, double>{{4, 0.75}}));

    EXPECT_EQ(mesh.numUVSets(), 2);
    EXPECT_EQ(mesh.currentUVSetName(), MString("extra"));
    // The UV calls take the set name by pointer, so the names have to be variables that outlive
    // the calls.
    const MString map1("map1"), extra("extra");
    // UV ids of "map1" by face and corner. They equal the faces' vertex ids because the plane has
    // one UV per vertex in this set.
    const int expected[2][4] = {{0, 1, 4, 3}, {1, 2, 5, 4}};
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 4; ++c) {
            // Starting at -1 means a call that reports success without filling in the id cannot
            // match an expected one.
            int id = -1;
            ASSERT_TRUE(mesh.getPolygonUVid(f, c, id, &map1));
            EXPECT_EQ(id, expected[f][c]);
        }
    int id = -1;
    EXPECT_FALSE(mesh.getPolygonUVid(0, 0, id, &extra)) << "the second set leaves the first face unmapped";
    float u = 0, v = 0;
    // Corner 2 of the second face has UV id 2 in "extra". The set's pairs are (0,0), (1,0), (1,1),
    // (0,1), so the result is (1,1).
    ASSERT_TRUE(mesh.getPolygonUV(1, 2, u, v, &extra));
    EXPECT_EQ(u, 1.0f);
    EXPECT_EQ(v, 1.0f);
}

TEST_F(MeshFileDataTest, SavedMeshLinesPassTheCheckerAndMatchWhatWasRead) {
    ASSERT_TRUE(openText("plane.ma", std::string(kPlaneHeader) + kPlaneEdges + kPlaneFaces + kPlaneCreases))
        << lastError();
    const std::string path = dir.file("saved.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const std::string text = mavotest::readFile(path);
    const AsciiScene scene = checkAscii(text);
    ASSERT_TRUE(scene.problems.empty()) << scene.problems.front() << "\n" << mavotest::readFile(path);
    // The keys carry the index range, so this also requires the seven edges to be written as one
    // line. A missing key makes at() throw, which fails the test.
    EXPECT_EQ(scene.values.at("planeShape.ed[0:6]"), valuesOf(kPlaneEdges)) << "edge order and soft edge kept";
    EXPECT_EQ(scene.values.at("planeShape.fc[0:1]"), valuesOf(kPlaneFaces));
    EXPECT_EQ(scene.values.at("planeShape.cd"), (std::vector<std::string>{"Index_Data", "Edge", "1", "3", "2.5"}));
    EXPECT_EQ(scene.values.at("planeShape.cvd"),
              (std::vector<std::string>{"Index_Data", "Vertex", "1", "4", "0.75"}));
    EXPECT_EQ(scene.values.at("planeShape.uvst[1].uvsn"), std::vector<std::string>{"extra"});
    // Four UVs of two coordinates each.
    EXPECT_EQ(scene.values.at("planeShape.uvst[1].uvsp[0:3]").size(), 8u);
    EXPECT_EQ(scene.values.at("planeShape.cuvs"), std::vector<std::string>{"extra"});
    // The UV lines come before the faces that name their sets.
    EXPECT_LT(text.find(".uvst[1].uvsp"), text.find(".fc[0:1]"));
    EXPECT_LT(text.find(".fc[0:1]"), text.find("\".cd\""));

    // Opened again and saved again, the file does not change.
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << lastError();
    const std::string again = dir.file("again.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(again.c_str())));
    const std::string second = mavotest::readFile(again);
    // Just the part from the first createNode to the closing "// End of" line is compared. The
    // header and that last line can name the file, and the two files have different names.
    const auto body = [](const std::string& t) {
        const size_t start = t.find("createNode");
        return t.substr(start, t.find("// End of") - start);
    };
    EXPECT_EQ(body(text), body(second));
}

TEST_F(MeshFileDataTest, MeshesMadeThroughTheApiKeepTheirUVsAndCreasesThroughAFile) {
    // The shape starts without geometry; its mesh arrives through the inMesh plug further down.
    ASSERT_TRUE(MGlobal::executeCommand("createNode transform -n \"tri\"; createNode mesh -n \"triShape\" -p tri;"));
    MFloatPointArray points;
    points.append(MFloatPoint(0, 0, 0));
    points.append(MFloatPoint(1, 0, 0));
    points.append(MFloatPoint(0, 1, 0));
    points.append(MFloatPoint(1, 1, 0));
    // Two triangles, 0 1 2 and 2 1 3, share the side between vertices 1 and 2. That makes 3 + 3 -
    // 1 = 5 edges, the range 0:4 looked up in the saved file.
    const std::vector<int> counts{3, 3}, connects{0, 1, 2, 2, 1, 3};
    // Passing a mesh data object as the parent makes create() build the mesh inside that object
    // instead of adding a node to the scene.
    MObject data = MFnMeshData().create();
    MFnMesh fn;
    fn.create(4, 2, points, MIntArray(counts.data(), 2), MIntArray(connects.data(), 6), data);
    const std::vector<float> us{0.f, 1.f, 0.f, 1.f}, vs{0.f, 0.f, 1.f, 1.f};
    // The coordinates go in before the assignment because the ids given to assignUVs() refer to
    // them.
    ASSERT_TRUE(fn.setUVs(MFloatArray(us.data(), 4), MFloatArray(vs.data(), 4)));
    ASSERT_TRUE(fn.assignUVs(MIntArray(counts.data(), 2), MIntArray(connects.data(), 6)));
    MUintArray edge;
    edge.append(1);
    MDoubleArray weight;
    weight.append(1.5);
    ASSERT_TRUE(fn.setCreaseEdges(edge, weight));
    MPlug inMesh = MFnDependencyNode(mayasim::findNode("triShape")).findPlug("inMesh", true);
    // The data is handed over last, when it already holds the UVs and the crease, so the shape
    // receives the complete mesh.
    ASSERT_TRUE(inMesh.setValue(data));

    const std::string path = dir.file("tri.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const AsciiScene scene = checkAscii(mavotest::readFile(path));
    ASSERT_TRUE(scene.problems.empty()) << scene.problems.front() << "\n" << mavotest::readFile(path);
    const std::vector<std::string>& edges = scene.values.at("triShape.ed[0:4]");
    ASSERT_EQ(edges.size(), 15u);
    // The 15 words are five groups of three, and the hardness is the last of each: words 2, 5, 8,
    // 11 and 14.
    for (size_t e = 0; e < 5; ++e) EXPECT_EQ(edges[3 * e + 2], "0") << "edges made through the API are hard";

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true)) << lastError();
    MFnMesh back(mayasim::findNode("triShape"));
    MUintArray ids;
    MDoubleArray values;
    back.getCreaseEdges(ids, values);
    EXPECT_EQ(creases(ids, values), (std::map<int, double>{{1, 1.5}}));
    for (int f = 0; f < 2; ++f)
        for (int c = 0; c < 3; ++c) {
            // No coordinate used here is -1, so a value left unfilled would be noticed.
            float u = -1, v = -1;
            ASSERT_TRUE(back.getPolygonUV(f, c, u, v));
            // The UV ids were assigned from the same list as the vertices, so connects gives the
            // expected id for a corner. Corner 0 of face 1 is connects[3] = 2, which has u 0 and v
            // 1.
            EXPECT_EQ(u, us[connects[3 * f + c]]);
            EXPECT_EQ(v, vs[connects[3 * f + c]]);
        }
}

TEST_F(MeshFileDataTest, MeshLinesThatDoNotAddUpAreRefused) {
    const std::string faces = kPlaneFaces;
    // Each case swaps one piece of the good plane for a bad one and names a phrase the error must
    // contain. The numbers are judged against the header: two UV sets, so 7 does not exist; four
    // UVs in set 1, so 9 does not; seven edges, so the first missing id is 7. A vertex count of 2
    // needs four numbers, and "4 1" supplies two.
    const struct {
        const char* what;
        std::string edges, faces, creases, error;
    } cases[] = {
        {"a UV set the file does not name", kPlaneEdges,
         "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mu 7 4 0 1 4 3 f 4 4 5 6 -1;\n", "",
         "No UV set 7"},
        {"a UV id past the set", kPlaneEdges,
         "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mu 1 4 0 1 2 9 f 4 4 5 6 -1;\n", "",
         "No UV 9"},
        {"UVs for fewer corners than the face has", kPlaneEdges,
         "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mu 0 3 0 1 4 f 4 4 5 6 -1;\n", "",
         "Bad UV entry"},
        {"an edge whose ends are not the face's side",
         "\tsetAttr -s 7 \".ed[0:6]\" 1 3 1 0 1 0 4 3 0 3 0 0 1 2 0 2 5 0 5 4 0;\n", faces, "",
         "do not match its faces"},
        {"an edge no face uses",
         "\tsetAttr -s 8 \".ed[0:7]\" 1 4 1 0 1 0 4 3 0 3 0 0 1 2 0 2 5 0 5 4 0 0 5 0;\n", faces, "",
         "do not match its faces"},
        {"a crease on an edge the mesh lacks", kPlaneEdges, faces,
         "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 7 1;\n", "Bad Edge crease 7"},
        {"a crease count past its values", kPlaneEdges, faces,
         "\tsetAttr \".cvd\" -type \"dataPolyComponent\" Index_Data Vertex 2 4 1;\n", "Error reading data"},
        {"a colour set the mesh lacks", kPlaneEdges,
         "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mc 0 4 0 0 0 0 f 4 4 5 6 -1;\n", "",
         "No colour set 0"},
        {"face components other than none", kPlaneEdges, faces,
         "\tsetAttr \".hfd\" -type \"dataPolyComponent\" Index_Data Face 1 0 1;\n", "Only edge and vertex"},
    };
    // The pieces are joined in the order edges, faces, creases, so a case with a bad crease line
    // reaches it after good faces have been read.
    for (const auto& c : cases) {
        EXPECT_FALSE(openText("bad.ma", std::string(kPlaneHeader) + c.edges + c.faces + c.creases)) << c.what;
        // An empty crease text marks the cases where the edges or faces themselves are at fault,
        // and there the mesh must be left without polygons. In the others the faces were valid and
        // may stay. The node exists in both, since its createNode line comes earlier.
        if (c.creases.empty()) {
            EXPECT_EQ(MFnMesh(mayasim::findNode("planeShape")).numPolygons(), 0)
                << c.what << ": no half-read faces";
        }
        EXPECT_NE(lastError().find(c.error), std::string::npos) << c.what << ": " << lastError();
    }
    // Creases given before the faces have nothing to go on.
    EXPECT_FALSE(openText("early.ma", std::string(kPlaneHeader) + kPlaneEdges +
                                          "\tsetAttr \".cd\" -type \"dataPolyComponent\" Index_Data Edge 1 3 1;\n" +
                                          kPlaneFaces));
    EXPECT_NE(lastError().find("come before its faces"), std::string::npos) << lastError();
}

}  // namespace

namespace {

TEST_F(MeshFileDataTest, ColourEntriesArePassedOverAndTheColoursKept) {
    // Each colour is four numbers, so the set holds 1 0 0 1, then 0 1 0 1, then 0 0 1 0.5. The ids
    // that the faces may use are 0 to 2.
    const std::string colours =
        "\tsetAttr \".clst[0].clsn\" -type \"string\" \"colorSet1\";\n"
        "\tsetAttr -s 3 \".clst[0].clsp[0:2]\" 1 0 0 1 0 1 0 1 0 0 1 0.5;\n";
    // The second face ends its colour entry with -1, which is accepted for a corner, while -2 is
    // refused further down. The first face carries a UV entry and a colour entry together.
    const std::string faces =
        "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 mu 0 4 0 1 4 3 mc 0 4 0 1 2 0 "
        "f 4 4 5 6 -1 mc 0 4 2 1 0 -1;\n";
    ASSERT_TRUE(openText("coloured.ma", std::string(kPlaneHeader) + colours + kPlaneEdges + faces))
        << lastError();
    const MObject shape = mayasim::findNode("planeShape");
    EXPECT_EQ(MFnMesh(shape).numPolygons(), 2);
    // The messages are read before the save and the second open, so the warning must come from the
    // first reading.
    const auto warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    EXPECT_NE(
        std::find(warnings.begin(), warnings.end(),
                  "The colour assignments of .fc[0:1] are not kept; its colour sets keep their colours."),
        warnings.end());
    const std::string saved = dir.file("coloured_again.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(saved.c_str())));
    // The saved text must still satisfy the checker although the colour assignments were dropped.
    const AsciiScene scene = checkAscii(mavotest::readFile(saved));
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    ASSERT_TRUE(MFileIO::open(MString(saved.c_str()), nullptr, true)) << lastError();
    // The colours are looked up by plug on the reopened scene, so they have survived both a read
    // and a write.
    const MPlug set = MFnDependencyNode(mayasim::findNode("planeShape"))
                          .findPlug("colorSet", true)
                          .elementByLogicalIndex(0);
    EXPECT_EQ(std::string(set.child(0).asString().asChar()), "colorSet1");
    ASSERT_EQ(set.child(3).numElements(), 3u);
    // Child 1 of the second colour is its second number, 1. The next check takes the fourth number
    // of the third colour, 0.5, which differs from the 1 of the others.
    EXPECT_EQ(set.child(3).elementByLogicalIndex(1).child(1).asFloat(), 1.0f);
    EXPECT_EQ(set.child(3).elementByLogicalIndex(2).child(3).asFloat(), 0.5f);

    // The good form is a set index, the corner count and one id per corner. These entries break it
    // with 3 ids for a four-cornered face, an id past the last colour, a negative id other than
    // -1, and a set that was not named.
    const struct {
        const char* entry;
        const char* error;
    } bad[] = {{"mc 0 3 0 1 2", "Bad colour entry"},
               {"mc 0 4 0 1 2 3", "No colour 3"},
               {"mc 0 4 0 1 2 -2", "No colour -2"},
               {"mc 4 4 0 1 2 0", "No colour set 4"}};
    for (const auto& b : bad) {
        // The entry is put right after the first face's edges, so it applies to that face; the
        // second face stays valid.
        const std::string text = std::string(kPlaneHeader) + colours + kPlaneEdges +
                                 "\tsetAttr -s 2 \".fc[0:1]\" -type \"polyFaces\" f 4 1 0 2 3 " + b.entry +
                                 " f 4 4 5 6 -1;\n";
        EXPECT_FALSE(openText("bad.ma", text)) << b.entry;
        EXPECT_NE(lastError().find(b.error), std::string::npos) << b.entry << ": " << lastError();
    }
}

}  // namespace
