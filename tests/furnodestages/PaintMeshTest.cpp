// Strand values moved to a paint mesh and the strand-to-vertex map, with strand roots and mesh vertices
// compared in world space, and the growth stamp the map depends on (against crcmod's CRC-32C).
#include "StagesTestSupport.h"

#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MPointArray.h>

#include <mavotest/Process.h>

#include <mayasim/Scripting.h>

#include <sstream>

namespace stagestest {
namespace {

// Stands five strands along a two-row strip of mesh and checks what passes between the two. The
// fixture gives the node its groom, makes the mesh around the shifted roots and connects an array
// attribute of the mesh to the node. The tests then move strand values out to the vertices, build
// the map from strands to vertices, and compare the node's growth stamp with a checksum worked out
// by a Python script.
class PaintMeshTest : public StagesTest {
protected:
    static constexpr int kStrands = 5;
    static constexpr double kShift = 10.0;
    void SetUp() override {
        StagesTest::SetUp();
        giveGroom(kStrands, 12);
        YMavoFur& fur = *furNode->fur(false);
        // Strand k stands upright with its root at x = k in the groom's own space; through the
        // surface matrix below, root 2 lies at world x = 12.
        for (int k = 0; k < kStrands; ++k)
            for (int j = 0; j < 12; ++j) fur.strand(k)->vertices()[j] = Yvec3<float>(float(k), 0.1f * float(j), 0);
        // The groom sits kShift along x in the world; the mesh is made in world coordinates.
        fur.surfaceMatrix().setidentity();
        fur.surfaceMatrix().m[12] = kShift;
        MPointArray points;
        for (int k = 0; k < kStrands; ++k) {
            // Vertex 2k lies 0.1 from root k and vertex 2k + 1 lies 0.3 from it, while every other
            // root is more than 1 away. Both vertices therefore take strand k's value, but strand
            // k maps to vertex 2k alone.
            points.append(MPoint(kShift + k, 0, 0.1));
            points.append(MPoint(kShift + k, 0, -0.3));
        }
        MIntArray counts, connects;
        for (int k = 0; k + 1 < kStrands; ++k) {
            counts.append(4);
            // The corners go round the quad's rim: k = 0 gives 0, 1, 3, 2, since 0, 1, 2, 3 would
            // make a face that crosses itself.
            for (int v : {2 * k, 2 * k + 1, 2 * k + 3, 2 * k + 2}) connects.append(v);
        }
        MFnMesh fn;
        MStatus status;
        fn.create(int(points.length()), int(counts.length()), points, counts, connects, MObject::kNullObj, &status);
        ASSERT_TRUE(status);
        mesh = fn.object();
        const std::string name = MFnDependencyNode(mesh).name().asChar();
        ASSERT_TRUE(mayasim::executeMel("addAttr -ln paintedDensity -dt doubleArray " + name));
        // The map is later asked for without naming a mesh, and this connection is the fixture's
        // only link from the node to it.
        connect(plugOf(mesh, "paintedDensity"), plug("paintedStrandDensityScales"));
    }
    MObject mesh;
};

TEST_F(PaintMeshTest, StrandValuesGoToTheVerticesNearestTheirRoots) {
    YMavoFur& fur = *furNode->fur(false);
    for (int k = 0; k < kStrands; ++k) {
        fur.attributes().wetnessAttr()->value(k) = YFraction1(static_cast<std::uint8_t>(50 * k));
        fur.strand(k)->isMaskEnabled(k % 2 == 0);
    }
    // Strand 3 holds wetness 150, yet once separated it must give 0 to vertices 6 and 7.
    fur.strand(3)->isSeparated(true);
    MDoubleArray values;
    ASSERT_TRUE(furNode->transferStrandValuesToArtisanMeshVertexArray(mesh, YmMavoFurNode::kPaintWetness, values));
    ASSERT_EQ(values.length(), 10u);
    for (unsigned int v = 0; v < 10; ++v) {
        const int k = int(v / 2);
        SCOPED_TRACE(v);
        EXPECT_DOUBLE_EQ(values[v], k == 3 ? 0.0 : double(YFraction1(std::uint8_t(50 * k)).asFloat()));
    }
    ASSERT_TRUE(furNode->transferStrandValuesToArtisanMeshVertexArray(mesh, YmMavoFurNode::kPaintMaskEnabled, values));
    for (unsigned int v = 0; v < 10; ++v) EXPECT_EQ(values[v], (v / 2) % 2 == 0 && v / 2 != 3 ? 1.0 : 0.0) << v;
}

TEST_F(PaintMeshTest, MapIsRebuiltOnlyWhenItsInputsChange) {
    ASSERT_TRUE(furNode->makeStrandToPaintMeshVertexMap());
    EXPECT_EQ(furNode->strandToPaintMeshVertex(), (std::vector<std::int32_t>{0, 2, 4, 6, 8}));
    // The result tells whether the map was built by this call, so false means the earlier one was
    // kept.
    EXPECT_FALSE(furNode->makeStrandToPaintMeshVertexMap()) << "current already";
    ASSERT_TRUE(plug("seed").setValue(3));
    EXPECT_TRUE(furNode->makeStrandToPaintMeshVertexMap()) << "the growth stamp changed";
}

TEST_F(PaintMeshTest, GrowthStampIsCrcmodsCrc32c) {
    struct Case {
        int seed;
        float master, groom;
    };
    const Case cases[] = {{0, 10.0f, 1.0f}, {7, 12.5f, 0.75f}, {-3, 0.1f, 3.0f}};
    std::ostringstream input;
    for (const Case& c : cases) input << c.seed << ' ' << c.master << ' ' << c.groom << '\n';
    const std::string script =
        "import sys, struct, crcmod.predefined\n"
        "f = crcmod.predefined.mkCrcFun('crc-32c')\n"
        "for line in sys.stdin:\n"
        "    s, m, g = line.split()\n"
        "    print(f(struct.pack('<iff', int(s), float(m), float(g))))\n";
    const auto rows = mavotest::pythonRows(script, {}, input.str());
    ASSERT_EQ(rows.size(), 3u);
    // A density set while an earlier density change waits for its update makes that one first; this fur's
    // strands lie on no surface, so that update grows none, and says so.
    expectError(kNoSurfaceToGrowOn);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_TRUE(plug("seed").setValue(cases[i].seed));
        // Widening 0.1f to double is exact, so narrowing it again yields the same four bytes the
        // script packs.
        ASSERT_TRUE(plug("masterDensity").setValue(double(cases[i].master)));
        ASSERT_TRUE(plug("groomDensityScale").setValue(double(cases[i].groom)));
        EXPECT_EQ(furNode->furNodeStamp(), static_cast<std::uint32_t>(rows[i][0]));
    }
}

}  // namespace
}  // namespace stagestest
