// A mesh's UV sets go through a scene file: names, coordinates, which faces each set maps, and the
// current set; the written lines pass the independent reading of the format.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFloatPointArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnMesh.h>
#include <maya/MIntArray.h>
#include <maya/MStringArray.h>
#include <mayasim/Arrays.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

#include "AsciiChecker.h"

namespace {

// Plain vectors let gtest compare and print the contents. The ids of the mapped faces follow one
// another without gaps, and counts tells how many belong to each face, with 0 for a face the set
// leaves out.
struct SetState {
    std::vector<float> u, v;
    std::vector<int> counts, ids;
};

// The coordinates and the assignment come from two separate calls, both asked for the named set,
// so the result does not depend on which set is current.
SetState stateOf(const MFnMesh& mesh, const MString& set) {
    MFloatArray u, v;
    MIntArray counts, ids;
    EXPECT_TRUE(mesh.getUVs(u, v, &set));
    EXPECT_TRUE(mesh.getAssignedUVs(counts, ids, &set));
    return {mayasim::values(u), mayasim::values(v), mayasim::values(counts), mayasim::values(ids)};
}

// The four parts are checked one by one, so a failure shows which of them changed, with the set's
// name beside it.
void expectSame(const SetState& a, const SetState& b, const char* set) {
    EXPECT_EQ(a.u, b.u) << set;
    EXPECT_EQ(a.v, b.v) << set;
    EXPECT_EQ(a.counts, b.counts) << set;
    EXPECT_EQ(a.ids, b.ids) << set;
}

TEST(MeshUVSceneTest, UVSetsMappingsAndTheCurrentSetComeBack) {
    mayasim::Session session;
    mavotest::TempDir dir;
    // Two quads side by side; map1 maps both, "second" only the first, with awkward coordinates.
    MFloatPointArray points;
    // The vertices run in pairs along x: 0 and 1 at x = 0, 2 and 3 at x = 1, 4 and 5 at x = 2. The
    // faces 0 1 3 2 and 2 3 5 4 then share the side 2-3.
    for (float x : {0.0f, 1.0f, 2.0f})
        for (float z : {0.0f, 1.0f}) points.append(MFloatPoint(x, 0.0f, z));
    const MIntArray counts = mayasim::array<MIntArray>(std::vector<int>{4, 4});
    const MIntArray connects = mayasim::array<MIntArray>(std::vector<int>{0, 1, 3, 2, 2, 3, 5, 4});
    MFnMesh mesh;
    MStatus status;
    const MObject transform = mesh.create(6, 2, points, counts, connects, MObject::kNullObj, &status);
    ASSERT_TRUE(status);
    // Created without a parent, the mesh comes back as its transform, and the shape is that
    // transform's child.
    const MObject shape = MFnDagNode(transform).child(0);
    MFnMesh fn(shape);
    const MString map1("map1"), second("second");
    // The UVs are numbered along u first, while the vertices are numbered along z first, so the
    // ids differ from the vertex ids. Vertex 1 at (0, 1) uses UV 3, which makes the first face 0 3
    // 4 1.
    const MFloatArray u1 = mayasim::array<MFloatArray>(std::vector<float>{0.0f, 0.5f, 1.0f, 0.0f, 0.5f, 1.0f});
    const MFloatArray v1 = mayasim::array<MFloatArray>(std::vector<float>{0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 1.0f});
    ASSERT_TRUE(fn.setUVs(u1, v1, &map1));
    ASSERT_TRUE(fn.assignUVs(counts, mayasim::array<MIntArray>(std::vector<int>{0, 3, 4, 1, 1, 4, 5, 2}), &map1));
    // The call returns the name the new set really got, so this also checks that it was not
    // renamed.
    ASSERT_EQ(fn.createUVSetWithName(second), second);
    // Values such as 0.1 and 1/3 have no exact binary form, so the file must carry enough digits
    // to give the same float back.
    const MFloatArray u2 = mayasim::array<MFloatArray>(std::vector<float>{0.1f, 0.9f, 0.9f, 1.0f / 3});
    const MFloatArray v2 = mayasim::array<MFloatArray>(std::vector<float>{0.1f, 0.1f, 0.9f, 2.0f / 3});
    ASSERT_TRUE(fn.setUVs(u2, v2, &second));
    // The count of 0 leaves the second face unmapped. The ids run backwards so that a writer or
    // reader that merely numbered the corners in turn would be caught.
    ASSERT_TRUE(fn.assignUVs(mayasim::array<MIntArray>(std::vector<int>{4, 0}),
                             mayasim::array<MIntArray>(std::vector<int>{3, 2, 1, 0}), &second));
    ASSERT_TRUE(fn.setCurrentUVSetName(second));
    // Both states are taken while the original mesh still exists; newFile() below removes it.
    const SetState before1 = stateOf(fn, map1), before2 = stateOf(fn, second);
    const std::string shapeName = fn.name().asChar();

    const std::string path = dir.file("uvs.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(path.c_str())));
    const std::string text = mavotest::readFile(path);
    const mayascenetest::AsciiScene scene = mayascenetest::checkAscii(text);
    EXPECT_TRUE(scene.problems.empty()) << scene.problems.front();
    // The numbers are set 1, four corners and then the ids 3 2 1 0 in their assigned order.
    EXPECT_NE(text.find(" mu 1 4 3 2 1 0"), std::string::npos) << "the first face's mapping in the second set";

    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(MFileIO::open(MString(path.c_str()), nullptr, true));
    MFnMesh back(mayasim::findNode(MString(shapeName.c_str())));
    MStringArray names;
    ASSERT_TRUE(back.getUVSetNames(names));
    // The list is compared in order, because the "mu" entries name a set by its index and a swap
    // would move the mappings.
    EXPECT_EQ(mayasim::values(names), (std::vector<MString>{map1, second}));
    EXPECT_EQ(back.currentUVSetName(), second);
    // The comparison is exact, with no tolerance for the coordinates.
    expectSame(stateOf(back, map1), before1, "map1");
    expectSame(stateOf(back, second), before2, "second");

    // What was read writes the same text again.
    const std::string again = dir.file("again.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(again.c_str())));
    const std::string againText = mavotest::readFile(again);
    // The text is cut to the part between the first createNode and the last "// End of", since the
    // lines outside it can name the file and the two names differ.
    const auto body = [](const std::string& t) {
        const size_t from = t.find("createNode");
        return t.substr(from, t.rfind("// End of") - from);
    };
    EXPECT_EQ(body(againText), body(text));
}

TEST(MeshUVSceneTest, BadMappingsInAFileAreRefusedWithAMessage) {
    mayasim::Session session;
    // A sound triangle with one set of three UVs and no faces yet; each case adds its own face
    // line.
    const std::string prefix =
        "createNode transform -n \"t\";\n"
        "createNode mesh -n \"s\" -p \"t\";\n"
        "\tsetAttr \".uvst[0].uvsn\" -type \"string\" \"map1\";\n"
        "\tsetAttr -s 3 \".uvst[0].uvsp[0:2]\" -type \"float2\" 0 0 1 0 0 1;\n"
        "\tsetAttr -s 3 \".vt[0:2]\" 0 0 0 1 0 0 0 0 1;\n"
        "\tsetAttr -s 3 \".ed[0:2]\" 0 1 0 1 2 0 2 0 0;\n";
    const char* faces[] = {
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 1 7;\n",  // no UV 7
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 2 0 1;\n",    // count is not the face's
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" mu 0 3 0 1 2 f 3 0 1 2;\n",  // before any face
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 4 3 0 1 2;\n",  // no such set
        "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 1 2 mu 0 3 0 1 2;\n",  // twice
    };
    // The scene is emptied because each text creates "t" and "s" again. Clearing the messages
    // afterwards ties the error to this case.
    for (const char* f : faces) {
        ASSERT_TRUE(MFileIO::newFile(true));
        mayasim::clearMessages();
        EXPECT_FALSE(mayasim::executeMel(prefix + f)) << f;
        EXPECT_FALSE(mayasim::messageTexts(mayasim::MessageKind::Error).empty()) << f;
    }
    // The same prefix with a correct face line must be accepted, which shows that the refusals
    // above are due to the mappings and not to the shared lines.
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(mayasim::executeMel(prefix + "\tsetAttr \".fc[0]\" -type \"polyFaces\" f 3 0 1 2 mu 0 3 0 1 2;\n"));
    EXPECT_EQ(MFnMesh(mayasim::findNode("s")).numUVs(), 3);
}

}  // namespace
