// Debris through maya-usd and back as a stage: a debris node that takes its prototypes from a
// folder of OBJ files is exported with mayaUSDExport, and the exported file, opened with its
// payloads loaded, holds the folder's prototype meshes under the debris-node prim.
#include <gtest/gtest.h>
#include <mavotest/DebrisPrototypes.h>
#include <mavotest/TempDir.h>
#include <maya/MString.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <pxr/base/gf/vec3f.h>
#include <pxr/base/vt/array.h>
#include <pxr/usd/sdf/assetPath.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/mesh.h>

#include <string>
#include <vector>

#include "UsdJobSession.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

bool mel(const std::string& text) {
    return bool(mayasim::executeMel(text, false));
}

class DebrisUsdTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_NO_FATAL_FAILURE(usdjobs::startSession(files.path())); }

    std::string file(const std::string& name) const { return files.path() + "/" + name; }

    mavotest::TempDir files;
    mayasim::Session session;
};

// The exported prims name no bake file (an empty asset path) beside their folder, as every debris
// node without a bake file is written: the empty path must not stand in for the folder. A node
// with no source at all still composes its debris layer, with no prototypes in it.
TEST_F(DebrisUsdTest, AnObjFolderDebrisNodeComesBackWithItsPrototypeMeshes) {
    const std::string folder = mavotest::writeDebrisPrototypeFolder(file("prototypes"));
    mavotest::writeFile(folder + "/leaf.obj", "v 0 0 0\nv 2 0 0\nv 0 2 1\nf 1 2 3\n");
    struct Prototype {
        std::string path;
        std::vector<GfVec3f> points;
        std::vector<int> counts;
    };
    const std::vector<GfVec3f> cube{{-0.5f, 0, -0.5f}, {0.5f, 0, -0.5f}, {0.5f, 1, -0.5f}, {-0.5f, 1, -0.5f},
                                    {-0.5f, 0, 0.5f},  {0.5f, 0, 0.5f},  {0.5f, 1, 0.5f},  {-0.5f, 1, 0.5f}};
    const struct {
        const char* node;
        std::string objDirectoryPath;
        std::vector<Prototype> want;
    } cases[] = {
        {"rocks",
         folder,
         {{"/rocks/cube", cube, {4, 4, 4, 4, 4, 4}},
          {"/rocks/leaf", {{0, 0, 0}, {2, 0, 0}, {0, 2, 1}}, {3}}}},
        {"unset", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const std::string node = c.node, shape = node + "Shape";
        ASSERT_TRUE(mel("createNode transform -n " + node + "; createNode ymMavoDebrisNode -n " + shape +
                        " -p " + node + "; setAttr " + shape + ".objDirectoryPath -type \"string\" \"" +
                        c.objDirectoryPath + "\""));
    }
    ASSERT_TRUE(mel("mayaUSDExport -file \"" + file("debris.usda") + "\""))
        << usdjobs::joined(mayasim::MessageKind::Error);

    const UsdStageRefPtr stage = UsdStage::Open(file("debris.usda"), UsdStage::LoadAll);
    ASSERT_TRUE(stage);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.node);
        const UsdPrim debris = stage->GetPrimAtPath(SdfPath("/" + std::string(c.node)));
        ASSERT_TRUE(debris);
        SdfAssetPath bake;
        ASSERT_TRUE(debris.GetMetadata(TfToken("mavoDebrisBakeFilePath"), &bake));
        EXPECT_EQ(bake.GetAssetPath(), "");
        const UsdRelationship rel = debris.GetRelationship(TfToken("prototypes"));
        ASSERT_TRUE(rel);
        EXPECT_TRUE(rel.HasAuthoredTargets()) << "the debris layer is composed under the prim";
        SdfPathVector targets;
        rel.GetTargets(&targets);
        ASSERT_EQ(targets.size(), c.want.size());
        for (std::size_t i = 0; i < c.want.size(); ++i) {
            const Prototype& want = c.want[i];
            EXPECT_EQ(targets[i], SdfPath(want.path));
            const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath(want.path)));
            ASSERT_TRUE(mesh) << want.path;
            VtArray<GfVec3f> points;
            VtArray<int> counts;
            ASSERT_TRUE(mesh.GetPointsAttr().Get(&points)) << want.path;
            ASSERT_TRUE(mesh.GetFaceVertexCountsAttr().Get(&counts)) << want.path;
            EXPECT_EQ(std::vector<GfVec3f>(points.begin(), points.end()), want.points) << want.path;
            EXPECT_EQ(std::vector<int>(counts.begin(), counts.end()), want.counts) << want.path;
        }
    }
}

}  // namespace
