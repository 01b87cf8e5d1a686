// Prototypes read from OBJ files: the surface, its texture coordinates and box, and the files
// that are refused.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>

#include <fstream>

#include "DebrisTestSupport.h"
#include "FurTestSupport.h"
#include "YMavoDebrisOBJ.h"
#include "YMavoStrand.h"

namespace {

// A unit cube lifted to stand on the origin, quads counter-clockwise from outside, one UV each.
const char* const kCube =
    "# cube\nmtllib cube.mtl\no cube\n"
    "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 1 -0.5\nv -0.5 1 -0.5\n"
    "v -0.5 0 0.5\nv 0.5 0 0.5\nv 0.5 1 0.5\nv -0.5 1 0.5\n"
    "vt 0 0\nvt 1 0\nvt 1 1\nvt 0 1\nvn 0 0 1\ns off\n"
    "f 1/1 4/4 3/3 2/2\nf 5/1/1 6/2/1 7/3/1 8/4/1\nf 1/1 2/2 6/3 5/4\n"
    "f -5/1 -6/2 -2/3 -1/4\nf 1/1 5/2 8/3 4/4\nf 2/1 3/2 7/3 6/4\n";

// The stream is a temporary, so it is closed and the text written out before the path is returned.
// Writing a name again replaces the old content, which lets the refused cases share one bad.obj.
std::string write(const mavotest::TempDir& dir, const std::string& name, const std::string& text) {
    std::ofstream(dir.file(name)) << text;
    return dir.file(name);
}

TEST(DebrisPrototypeOBJ, CubeFillsSurfaceUVsAndBox) {
    mavotest::TempDir dir;
    YMavoDebrisSubdKit kit("cube");
    std::string reason;
    ASSERT_TRUE(YMavoReadDebrisPrototypeOBJ(write(dir, "cube.obj", kCube), kit, reason)) << reason;
    // The fourth face of kCube uses negative indices, which count back from the last vertex read:
    // with 8 vertices, -5 -6 -2 -1 mean 4 3 7 8, the top face.
    EXPECT_EQ(kit.surface.numFaces(), 6u);
    EXPECT_EQ(kit.surface.numHullVertices(), 8u);
    EXPECT_EQ(kit.surface.numEdges(), 12u);
    EXPECT_TRUE(kit.surface.hasPositions());
    EXPECT_EQ(kit.surface.vh0()[6], Yvec3<float>(0.5f, 1.0f, 0.5f));
    EXPECT_EQ(kit.surface.uvs.size(), 4u);
    EXPECT_EQ(kit.surface.faceUVIndices.size(), 24u);
    EXPECT_EQ(kit.boundingBoxMin, Yvec3<float>(-0.5f, 0.0f, -0.5f));
    EXPECT_EQ(kit.boundingBoxMax, Yvec3<float>(0.5f, 1.0f, 0.5f));
    // A closed surface: 26 level-1 points, every normal of unit length.
    std::vector<Yvec3<float>> normals(kit.numLevel1Points());
    // The array must already hold numLevel1Points() entries, since the call fills it through a
    // bare pointer. The 26 are 8 vertices, 12 edges and 6 faces.
    kit.computeL1Normals(normals.data());
    EXPECT_EQ(normals.size(), 26u);
    for (const Yvec3<float>& n : normals) EXPECT_NEAR(n.length(), 1.0f, 1e-5f);
}

TEST(DebrisPrototypeOBJ, RefusedFilesLeaveThePrototypeAlone) {
    // Indices start at 1, so with three vertices 0 and -4 both fall before the first one, and the
    // long run of nines fits no 64-bit integer. 1e39 is a readable number but lies beyond the
    // float range of about 3.4e38, so it counts as not finite.
    const struct {
        const char* text;
        const char* reason;
    } cases[] = {
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\n", "no faces"},
        {"v 0 0 0\nv 1 0 0\nf 1 2\n", "2 corners"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 4\n", "vertex that does not exist"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 0\n", "vertex that does not exist"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 -4\n", "vertex that does not exist"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1 2 99999999999999999999999\n", "vertex that does not exist"},
        {"v 0 0 0\nv 1 0 0\nv 1 1 0\nf 1/2 2/1 3/1\nvt 0 0\n", "texture coordinate that does not exist"},
        {"v 0 nan 0\n", "not finite"},
        {"v 0 1e39 0\n", "not finite"},
        {"v 0 0\n", "too few coordinates"},
        {"v 0 x 0\n", "not a number"},
        {"v 0 0 0\nf 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1\n", "16 corners"},
    };
    mavotest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        YMavoDebrisSubdKit kit("bad");
        std::string reason;
        EXPECT_FALSE(YMavoReadDebrisPrototypeOBJ(write(dir, "bad.obj", c.text), kit, reason));
        EXPECT_NE(reason.find(c.reason), std::string::npos) << reason;
        EXPECT_FALSE(kit.surface.hasTopology());
        // The lowest float is the box maximum before any point has widened it, so vertices read
        // ahead of the refusal did not reach the kit.
        EXPECT_EQ(kit.boundingBoxMax.y, -3.4028235e38f);
    }
    YMavoDebrisSubdKit kit("missing");
    std::string reason;
    EXPECT_FALSE(YMavoReadDebrisPrototypeOBJ(dir.file("none.obj"), kit, reason));
    EXPECT_NE(reason.find("cannot open"), std::string::npos);
}

TEST(DebrisPrototypeOBJ, FolderPrototypesBendAlongStrands) {
    mavotest::TempDir dir;
    write(dir, "b_cube.obj", kCube);
    // The broken file is written last but its name sorts first, so it takes index 0 and the cube
    // index 1. It keeps its place as an empty kit, and loading still succeeds.
    write(dir, "a_broken.obj", "f 1 2 3\n");
    YMavoFur fur(nullptr, 12);
    debristest::makeCurvedFur(fur, 2);
    YMavoDebris& debris = *fur.createDebris();
    ASSERT_TRUE(debris.setInstanceGeometryOBJDirectoryPath(dir.path()));
    furtest::MessageCapture capture;
    ASSERT_TRUE(debris.loadDebrisPrototypes());
    ASSERT_EQ(debris.prototypeSubdKits().size(), 2u);
    EXPECT_NE(capture.warnings().find("a_broken.obj gives an empty prototype"), std::string::npos);
    EXPECT_FALSE(debris.prototypeSubdKits()[0]->surface.hasTopology());
    EXPECT_EQ(debris.prototypeSubdKits()[1]->surface.numFaces(), 6u);
    debris.deformationStyle() = YMavoDebrisFlexible;
    // Seeds whose first draw picks the cube.
    int placed = 0;
    for (int k = 0; k < 8 && placed < 2; ++k) {
        int prototype;
        float t;
        Yvec3<float> r, s;
        // The draw depends on the strand and instance numbers, so it can be asked in advance which
        // prototype k will get. Index 0 is passed over because a kit without points cannot be
        // bent.
        debris.randomTransformation(1, k, prototype, t, r, s);
        if (prototype != 1) continue;
        ASSERT_TRUE(debris.addDebrisInstanceToStrand(1, k, *fur.strand(1), true, nullptr));
        ++placed;
    }
    ASSERT_GT(placed, 0);
    for (const YMavoDebrisInstance& d : debris.debrisInstanceMap().at(1)) {
        // Twice the cube's 26 level-1 points: a position and a normal for each. The loop below
        // reads the 26 positions.
        ASSERT_EQ(d.flexibleDebrisVertices().size(), 52u);
        for (std::uint32_t i = 0; i < 26; ++i)
            for (int c = 0; c < 3; ++c) EXPECT_TRUE(std::isfinite(d.getFlexibleDebrisVertices()[i][c]));
    }
}

}  // namespace
