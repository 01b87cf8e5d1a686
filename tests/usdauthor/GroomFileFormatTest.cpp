// Groom files opened as USD layers through their ".mv" extension: the surface as a mesh, the
// enabled strands as linear curves, and nothing written back.
#include <YMavoFur.h>
#include <YMavoGroomFileIO.h>
#include <YMavoStrand.h>
#include <YMavoStrandAttributes.h>
#include <YMavoSubd.h>
#include <fileformats/MavoSdfGroomFileFormat.h>
#include <gtest/gtest.h>
#include <mavotest/Process.h>
#include <mavotest/TempDir.h>
#include <mavotest/TinyUsdzStage.h>
#include <pxr/base/plug/registry.h>
#include <pxr/usd/sdf/layer.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <usdsim/DiagnosticCapture.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "AuthorTestSupport.h"
#include "GroomFileFixture.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(MavoGroomFileFormatTest, OnlyTheLowerCaseMvExtensionIsRead) {
    registerFormats();
    const SdfFileFormatConstPtr format = SdfFileFormat::FindById(TfToken("mavoGroom"));
    ASSERT_TRUE(format);
    EXPECT_EQ(SdfFileFormat::FindByExtension("mv"), format);
    for (const char* path : {"a.mv", "/x/y.z/groom.mv", ".mv"}) EXPECT_TRUE(format->CanRead(path)) << path;
    for (const char* path : {"a.MV", "a.mv.gz", "a.mvb", "mv", "a.mvx", ""}) EXPECT_FALSE(format->CanRead(path)) << path;
}

TEST(MavoGroomFileFormatTest, AGroomFileOpensAsTheSurfaceAndItsEnabledStrands) {
    registerFormats();
    mavotest::TempDir dir;
    const std::string path = dir.file("groom.mv");
    // Enabled, root disabled, enabled, mask disabled, enabled...
    writeGroom(path, 10, 8, {0x13, 0x12, 0x1B, 0x11, 0x03});
    YMavoFur stored(nullptr, 12);
    ASSERT_EQ(YMavoGroomFileIO::read(stored, path, 1.0f), 0);

    UsdStageRefPtr stage = UsdStage::Open(path);
    ASSERT_TRUE(stage);
    EXPECT_EQ(stage->GetDefaultPrim().GetPath(), SdfPath("/mavo"));
    EXPECT_EQ(stage->GetPrimAtPath(SdfPath("/mavo")).GetTypeName(), TfToken("Scope"));
    const UsdGeomMesh mesh(stage->GetPrimAtPath(SdfPath("/mavo/furGeo")));
    ASSERT_TRUE(mesh);
    VtArray<GfVec3f> meshPoints;
    VtArray<int> counts, indices;
    mesh.GetPointsAttr().Get(&meshPoints);
    mesh.GetFaceVertexCountsAttr().Get(&counts);
    mesh.GetFaceVertexIndicesAttr().Get(&indices);
    EXPECT_EQ(counts, (VtArray<int>{4, 4}));
    EXPECT_EQ(indices, (VtArray<int>{0, 1, 4, 3, 1, 2, 5, 4}));
    ASSERT_EQ(meshPoints.size(), 6u);
    EXPECT_EQ(meshPoints[5], GfVec3f(2.0f, 0.5f, 1.0f));

    const UsdGeomBasisCurves strands(stage->GetPrimAtPath(SdfPath("/mavo/strands")));
    ASSERT_TRUE(strands);
    VtArray<GfVec3f> points;
    VtArray<int> curveCounts;
    TfToken type;
    strands.GetPointsAttr().Get(&points);
    strands.GetCurveVertexCountsAttr().Get(&curveCounts);
    strands.GetTypeAttr().Get(&type);
    EXPECT_EQ(type, UsdGeomTokens->linear);
    EXPECT_EQ(curveCounts, VtArray<int>(6, 8)) << "strands 0, 2, 4, 5, 7 and 9 are enabled";
    ASSERT_EQ(points.size(), 48u);
    std::size_t at = 0;
    for (std::size_t s = 0; s < stored.numStrands(); ++s) {
        if ((stored.strand(s)->flags() & 3) != 3) continue;
        for (std::size_t k = 0; k < 8; ++k, ++at) {
            const Yvec3<float> v = stored.strand(s)->vertices()[k];
            EXPECT_EQ(points[at], GfVec3f(v.x, v.y, v.z)) << s << " " << k;
        }
    }
    EXPECT_FALSE(strands.GetBasisAttr().HasAuthoredValue());
    EXPECT_FALSE(strands.GetWidthsAttr().HasAuthoredValue());

    // Nothing is written back through the format, as a file or as text.
    usdsim::DiagnosticCapture quiet;
    EXPECT_FALSE(stage->GetRootLayer()->Save());
    const SdfFileFormatConstPtr format = SdfFileFormat::FindById(TfToken("mavoGroom"));
    std::string text;
    EXPECT_FALSE(format->WriteToString(*stage->GetRootLayer(), &text, std::string()));
    EXPECT_TRUE(text.empty());
    EXPECT_FALSE(format->ReadFromString(get_pointer(stage->GetRootLayer()), "#usda 1.0\n"));
    EXPECT_TRUE(stage->GetPrimAtPath(SdfPath("/mavo/strands"))) << "a refused string leaves the layer";
    // Exported as usda the same layer reads back (and TinyUSDZ reads the copy kept of it).
    const std::string usda = dir.file("groom_as.usda");
    ASSERT_TRUE(stage->GetRootLayer()->Export(usda));
    SdfLayerRefPtr back = SdfLayer::FindOrOpen(usda);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->GetField(SdfPath("/mavo/furGeo.points"), TfToken("default")), VtValue(meshPoints));

    // TinyUSDZ reads the same mesh and strands out of that file.
    const mavotest::ProcessResult tiny = mavotest::runProcess(
        {"/usr/bin/node", std::string(std::getenv("MAVO_SOURCE_DIR")) + "/platform/usd/tools/tinyusdz/compose_usda.mjs",
         "sublayers", usda});
    ASSERT_EQ(tiny.exitCode, 0) << tiny.out;
    SdfLayerRefPtr theirs = SdfLayer::CreateAnonymous("tiny.usda");
    ASSERT_TRUE(theirs->ImportFromString(tiny.out)) << tiny.out;
    EXPECT_EQ(theirs->GetField(SdfPath("/mavo/furGeo.points"), TfToken("default")), VtValue(meshPoints));
    EXPECT_EQ(theirs->GetField(SdfPath("/mavo/furGeo.faceVertexIndices"), TfToken("default")), VtValue(indices));
    EXPECT_EQ(theirs->GetField(SdfPath("/mavo/strands.curveVertexCounts"), TfToken("default")), VtValue(curveCounts));

    // TinyUSDZ's stage loader gives the surface as its one mesh: the same points and the loader's
    // triangles of the same faces, untransformed.
    std::vector<mavotest::TinyUsdzMesh> loaded;
    ASSERT_NO_FATAL_FAILURE(mavotest::tinyUsdzStageMeshes(usda, loaded));
    ASSERT_EQ(loaded.size(), 1u);
    const mavotest::TinyUsdzMesh* surface = mavotest::findMesh(loaded, "/mavo/furGeo");
    ASSERT_NE(surface, nullptr) << loaded[0].path;
    ASSERT_EQ(surface->points.size(), 3 * meshPoints.size());
    for (std::size_t i = 0; i < meshPoints.size(); ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(surface->points[3 * i + std::size_t(c)], meshPoints[i][c]) << i;
    std::vector<int> triangles;
    ASSERT_NO_FATAL_FAILURE(mavotest::loaderTriangles(std::vector<int>(counts.begin(), counts.end()),
                                                      std::vector<int>(indices.begin(), indices.end()), triangles));
    EXPECT_EQ(surface->faceVertexIndices, triangles);
    EXPECT_EQ(surface->faceVertexCounts, std::vector<int>(triangles.size() / 3, 3));
    for (int k = 0; k < 16; ++k) EXPECT_EQ(surface->globalMatrix[std::size_t(k)], k % 5 == 0 ? 1.0 : 0.0) << k;
}

TEST(MavoGroomFileFormatTest, TheSurfacesLocalOriginIsAddedAndNoEnabledStrandGivesEmptyCurves) {
    registerFormats();
    mavotest::TempDir dir;
    const std::string path = dir.file("moved.mv");
    writeGroom(path, 4, 5, {0x10}, Yvec3<float>(100.0f, -20.0f, 5.0f));
    SdfLayerRefPtr layer = SdfLayer::FindOrOpen(path);
    ASSERT_TRUE(layer);
    const VtArray<GfVec3f> points = layer->GetFieldAs<VtArray<GfVec3f>>(SdfPath("/mavo/furGeo.points"), TfToken("default"));
    ASSERT_EQ(points.size(), 6u);
    EXPECT_NEAR(points[5][0], 102.0f, 1e-4);
    EXPECT_NEAR(points[5][1], -19.5f, 1e-4);
    EXPECT_TRUE(layer->HasField(SdfPath("/mavo/strands.points"), TfToken("default")));
    EXPECT_TRUE(layer->GetFieldAs<VtArray<GfVec3f>>(SdfPath("/mavo/strands.points"), TfToken("default")).empty());
    EXPECT_TRUE(layer->GetFieldAs<VtArray<int>>(SdfPath("/mavo/strands.curveVertexCounts"), TfToken("default")).empty());
}

TEST(MavoGroomFileFormatTest, UnreadableGroomFilesOpenNoLayer) {
    registerFormats();
    mavotest::TempDir dir;
    mavotest::writeFile(dir.file("empty.mv"), "");
    mavotest::writeFile(dir.file("text.mv"), "not a groom");
    usdsim::DiagnosticCapture quiet;
    for (const char* name : {"empty.mv", "text.mv", "missing.mv"}) EXPECT_FALSE(SdfLayer::FindOrOpen(dir.file(name))) << name;
}

}  // namespace
