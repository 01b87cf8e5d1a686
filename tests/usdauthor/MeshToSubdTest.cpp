// A mesh prim as the surface grooms grow on: what is read, at which time, and what is refused.
#include <YMavoSubd.h>
#include <gtest/gtest.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <utils/MavoUtils.h>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

struct MeshToSubdTest : ::testing::Test {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();

    // Two quads side by side: points (0..2, 0..1, 0).
    UsdGeomMesh twoQuads(const char* path = "/M") {
        UsdGeomMesh m = UsdGeomMesh::Define(stage, SdfPath(path));
        m.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}}));
        m.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4, 4}));
        m.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 4, 3, 1, 2, 5, 4}));
        return m;
    }
    UsdGeomPrimvar uvSet(const UsdGeomMesh& m, const char* name, const VtArray<GfVec2f>& values,
                         const VtArray<int>* indices) {
        UsdGeomPrimvar pv = UsdGeomPrimvarsAPI(m.GetPrim())
                                .CreatePrimvar(TfToken(name), SdfValueTypeNames->TexCoord2fArray,
                                               UsdGeomTokens->faceVarying);
        pv.Set(values);
        if (indices) pv.SetIndices(*indices);
        return pv;
    }
    // A surface that already holds a triangle with one UV, to tell "left as it was" apart.
    static YMavoSubd previous() {
        YMavoSubd s;
        const std::uint32_t counts[] = {3}, indices[] = {0, 1, 2};
        EXPECT_TRUE(s.rebuildTopology(counts, indices, 1));
        const float p[] = {0, 0, 0, 1, 0, 0, 0, 1, 0};
        s.updateVertices(p, 3, static_cast<const float*>(nullptr));
        const std::uint32_t uvIdx[] = {0, 0, 0};
        const float uv[] = {0.25f, 0.75f};
        s.updateUVs(uvIdx, 1, uv, uv + 1, 2, 2);
        return s;
    }
    static void expectPrevious(const YMavoSubd& s) {
        EXPECT_EQ(s.numFaces(), 1u);
        EXPECT_EQ(s.numHullVertices(), 3u);
        ASSERT_EQ(s.uvs.size(), 1u);
        EXPECT_EQ(s.uvs[0].x, 0.25f);
    }
};

TEST_F(MeshToSubdTest, TopologyPointsAndTheIndexedUvSetTransfer) {
    UsdGeomMesh m = twoQuads();
    const VtArray<int> idx{0, 1, 4, 3, 1, 2, 5, 4};
    uvSet(m, "st", {{0, 0}, {0.5f, 0}, {1, 0}, {0, 1}, {0.5f, 1}, {1, 1}}, &idx);
    YMavoSubd s = previous();
    ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim()));
    EXPECT_EQ(s.numFaces(), 2u);
    EXPECT_EQ(s.numCorners(), 8u);
    ASSERT_EQ(s.numHullVertices(), 6u);
    EXPECT_EQ(s.vh0()[5].x, 2.0f);
    EXPECT_EQ(s.vh0()[5].y, 1.0f);
    ASSERT_EQ(s.uvs.size(), 6u);
    EXPECT_EQ(std::vector<std::uint32_t>(s.faceUVIndices.begin(), s.faceUVIndices.end()),
              std::vector<std::uint32_t>(idx.begin(), idx.end()));
    EXPECT_EQ(s.uvs[4].x, 0.5f);
    EXPECT_EQ(s.uvs[4].y, 1.0f);
}

TEST_F(MeshToSubdTest, RefusedMeshesLeaveTheSurfaceAsItWas) {
    struct Case {
        const char* what;
        VtArray<int> counts, indices;
        VtArray<GfVec3f> points;
    } cases[] = {
        {"fewer indices than the counts' sum", {4, 4}, {0, 1, 4, 3, 1, 2, 5}, {GfVec3f(0), GfVec3f(1), GfVec3f(2), GfVec3f(3), GfVec3f(4), GfVec3f(5)}},
        {"an index past the points", {4}, {0, 1, 2, 9}, {GfVec3f(0), GfVec3f(1), GfVec3f(2), GfVec3f(3)}},
        {"fewer points than the topology needs", {4, 4}, {0, 1, 4, 3, 1, 2, 5, 4}, {GfVec3f(0), GfVec3f(1), GfVec3f(2)}},
        {"a negative count", {-4}, {}, {GfVec3f(0)}},
        {"a negative index", {3}, {0, -1, 2}, {GfVec3f(0), GfVec3f(1), GfVec3f(2)}},
    };
    for (const Case& c : cases) {
        UsdGeomMesh m = UsdGeomMesh::Define(stage, SdfPath("/Bad"));
        m.CreateFaceVertexCountsAttr().Set(c.counts);
        m.CreateFaceVertexIndicesAttr().Set(c.indices);
        m.CreatePointsAttr().Set(c.points);
        YMavoSubd s = previous();
        EXPECT_FALSE(MavoUtils::UsdMeshToSubd(s, m.GetPrim())) << c.what;
        expectPrevious(s);
    }
    UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(stage, SdfPath("/C"));
    YMavoSubd s = previous();
    EXPECT_FALSE(MavoUtils::UsdMeshToSubd(s, curves.GetPrim())) << "not a mesh";
    expectPrevious(s);
    EXPECT_FALSE(MavoUtils::UsdMeshToSubd(s, UsdPrim())) << "no prim";
    expectPrevious(s);
}

TEST_F(MeshToSubdTest, TopologyIsReadAtTheDefaultTimeAndPointsAtTheEarliestSample) {
    UsdGeomMesh m = twoQuads();
    VtArray<GfVec3f> later, early;
    m.GetPointsAttr().Get(&early);
    later = early;
    for (GfVec3f& p : early) p[2] = -1;
    for (GfVec3f& p : later) p[2] = 5;
    m.GetPointsAttr().Set(later, UsdTimeCode(10));
    m.GetPointsAttr().Set(early, UsdTimeCode(2));
    YMavoSubd s;
    ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim()));
    EXPECT_EQ(s.vh0()[0].z, -1.0f);

    // Counts held only as a time sample are not read.
    UsdGeomMesh animatedTopology = twoQuads("/T");
    animatedTopology.GetFaceVertexCountsAttr().ClearDefault();
    animatedTopology.GetFaceVertexCountsAttr().Set(VtArray<int>{4, 4}, UsdTimeCode(1));
    YMavoSubd t = previous();
    EXPECT_FALSE(MavoUtils::UsdMeshToSubd(t, animatedTopology.GetPrim()));
    expectPrevious(t);
}

TEST_F(MeshToSubdTest, TheFirstIndexedUvSetOfMap1AndStIsTaken) {
    const VtArray<int> idx{0, 0, 0, 0, 0, 0, 0, 0};
    {
        UsdGeomMesh m = twoQuads("/Both");
        uvSet(m, "map1", {{0.1f, 0.1f}}, &idx);
        uvSet(m, "st", {{0.2f, 0.2f}}, &idx);
        YMavoSubd s;
        ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim()));
        ASSERT_FALSE(s.uvs.empty());
        EXPECT_EQ(s.uvs[0].x, 0.1f);
    }
    {
        UsdGeomMesh m = twoQuads("/Unindexed");
        uvSet(m, "map1", {{0.1f, 0.1f}}, nullptr);
        uvSet(m, "st", {{0.2f, 0.2f}}, &idx);
        YMavoSubd s;
        ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim()));
        ASSERT_FALSE(s.uvs.empty());
        EXPECT_EQ(s.uvs[0].x, 0.2f) << "a set without indices is passed over";
    }
    {
        // Re-reading a mesh without a usable set keeps the UVs the surface had for its corners.
        UsdGeomMesh m = twoQuads("/None");
        uvSet(m, "st", {{0.2f, 0.2f}}, nullptr);
        YMavoSubd s;
        UsdGeomMesh withUVs = twoQuads("/WithUVs");
        uvSet(withUVs, "st", {{0.3f, 0.3f}}, &idx);
        ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, withUVs.GetPrim()));
        EXPECT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim())) << "UVs are optional";
        ASSERT_EQ(s.uvs.size(), 1u) << "the UVs the surface had stay";
        EXPECT_EQ(s.uvs[0].x, 0.3f);
        EXPECT_EQ(s.faceUVIndices.size(), 8u);
        // UVs of another topology would name corners that are not there: they go.
        YMavoSubd t = previous();
        EXPECT_TRUE(MavoUtils::UsdMeshToSubd(t, m.GetPrim()));
        EXPECT_TRUE(t.uvs.empty());
        EXPECT_TRUE(t.faceUVIndices.empty());
    }
}

TEST_F(MeshToSubdTest, AShortUvIndexArrayIsFilledWithOneAddedOrigin) {
    UsdGeomMesh m = twoQuads();
    const VtArray<int> idx{1, 0, 1};
    uvSet(m, "st", {{0.5f, 0.5f}, {0.75f, 0.25f}}, &idx);
    YMavoSubd s;
    ASSERT_TRUE(MavoUtils::UsdMeshToSubd(s, m.GetPrim()));
    ASSERT_EQ(s.uvs.size(), 3u);
    EXPECT_EQ(s.uvs[2].x, 0.0f);
    EXPECT_EQ(s.uvs[2].y, 0.0f);
    ASSERT_EQ(s.faceUVIndices.size(), 8u);
    EXPECT_EQ(s.faceUVIndices[0], 1u);
    EXPECT_EQ(s.faceUVIndices[2], 1u);
    for (std::size_t k = 3; k < 8; ++k) EXPECT_EQ(s.faceUVIndices[k], 2u) << k;
}

}  // namespace
