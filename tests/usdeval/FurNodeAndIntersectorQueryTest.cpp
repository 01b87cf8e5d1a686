// The fur-node query (handles, clump regions, culling scales) and the intersector query (which
// targets qualify, topology at the Default time, points into the fur's local space, short arrays).
#include <YMavoSubd.h>
#include <gtest/gtest.h>
#include <procedural/MavoFurNodeQuery.h>
#include <procedural/MavoIntersectorQuery.h>
#include <schema/clumpRegion.h>
#include <schema/tokens.h>

#include "EvalTestSupport.h"

// Checks how two query objects read a fur node: one resolves the node's own attributes and clump
// regions, the other turns the meshes targeted by its intersector relationship into surfaces. Both
// are constructed after the stage is authored, and the values are then read through them. For
// intersectors the work is split in two: construction decides which targets count, and the update
// reads topology and points and can still refuse a target that was accepted. The tests reuse
// output variables across calls to show what a failed read leaves behind.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::translation;

namespace {

TEST(MavoFurNodeQueryTest, HandlesAndClumpRegions) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    fur.CreateWidthAttr(VtValue(0.25f));
    jentra::MavoUsdClumpRegion::Apply(fur.GetPrim(), TfToken("default"))
        .CreateClumpIDsAttr(VtValue(VtArray<int>{1, 2}));
    jentra::MavoUsdClumpRegion::Apply(fur.GetPrim(), TfToken("coarse"))
        .CreateClumpIDsAttr(VtValue(VtArray<int>{7}));
    // Applied without a value: the schema defines the attribute, so the region is mapped but its
    // ids do not read.
    jentra::MavoUsdClumpRegion::Apply(fur.GetPrim(), TfToken("bare"));

    MavoFurNodeQuery q(fur);
    EXPECT_EQ(q.furNodePrim().GetPath(), SdfPath("/Fur"));
    float w = 0;
    ASSERT_TRUE(q.widthAttr.Get(&w));
    EXPECT_EQ(w, 0.25f);
    EXPECT_EQ(q.widthAttr.GetName(), jentra::MavoUsdTokens->strandsWidth);
    EXPECT_EQ(q.localDeformationRadiusAttr.GetName(), jentra::MavoUsdTokens->renderLocalDeformationRadius);

    // The count includes the region without ids, so a mapped region is no promise that its ids can
    // be read. Callers have to test the result of getClumpIDs.
    EXPECT_EQ(q.clumpRegions.size(), 3u);
    VtArray<int> ids;
    EXPECT_FALSE(q.getClumpIDs(ids, TfToken("bare")));
    // An empty token selects the region named "default", hence 1 and 2 and not the 7 of the coarse
    // region.
    ASSERT_TRUE(q.getClumpIDs(ids, TfToken()));
    EXPECT_EQ(ids, (VtArray<int>{1, 2}));
    ASSERT_TRUE(q.getClumpIDs(ids, TfToken("coarse")));
    EXPECT_EQ(ids, (VtArray<int>{7}));
    EXPECT_FALSE(q.getClumpIDs(ids, TfToken("nowhere")));
    EXPECT_EQ(ids, (VtArray<int>{7})) << "a missing region leaves the array as it was";
}

TEST(MavoFurNodeQueryTest, CullingScalesReadAtDefaultTime) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    fur.CreateFrustumCullingDensityScaleAttr(VtValue(0.5f));
    MavoFurNodeQuery q(fur);
    // The start value of -1 lies apart from the authored 0.5, so the comparison below proves that
    // the read wrote it.
    float s = -1;
    ASSERT_TRUE(q.getFrustumCullingDensityScale(s));
    EXPECT_EQ(s, 0.5f);
    // A prim that is no fur node has neither attribute.
    MavoFurNodeQuery plain{jentra::MavoUsdFurNode(stage->DefinePrim(SdfPath("/Plain")))};
    // Building the query on a plain prim is allowed; the missing attributes surface here as failed
    // reads.
    EXPECT_FALSE(plain.getFrustumCullingDensityScale(s));
    EXPECT_FALSE(plain.getBackFaceCullingDensityScale(s));
}

// A bare fur node without growth mesh or groom pose, which is enough here because the intersector
// query reads just the relationship and the meshes it names. The schemas are registered before the
// node is defined, in the same order as in PoseStage.
struct IntersectorStage {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur;
    IntersectorStage() {
        registerGroomSchemas();
        fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    }
};

TEST(MavoIntersectorQueryTest, OnlyActiveMeshTargetsInTargetOrder) {
    IntersectorStage s;
    EXPECT_EQ(MavoIntersectorQuery(s.fur).getNumIntersectors(), 0u) << "no relationship";
    // An absent relationship and one without targets have to give the same empty result. Each
    // check builds a new query, as the targets are gathered on construction.
    UsdRelationship rel = s.fur.CreateIntersectorsRel();
    EXPECT_EQ(MavoIntersectorQuery(s.fur).getNumIntersectors(), 0u) << "empty relationship";
    evaltest::quad(s.stage, "/M1");
    evaltest::translated(s.stage, "/NotMesh", GfVec3d(0, 0, 0));
    evaltest::quad<jentra::MavoUsdFurGeo>(s.stage, "/FurGeo");
    evaltest::quad(s.stage, "/Off").GetPrim().SetActive(false);
    // Of the five targets, /NotMesh has the wrong type, /Missing has no prim and /Off is
    // deactivated. /FurGeo stays because its schema type counts as a mesh. The prim and query
    // arrays keep equal length, so one index serves both.
    rel.SetTargets(
        {SdfPath("/M1"), SdfPath("/NotMesh"), SdfPath("/Missing"), SdfPath("/Off"), SdfPath("/FurGeo")});
    MavoIntersectorQuery q(s.fur);
    ASSERT_EQ(q.getNumIntersectors(), 2u);
    EXPECT_EQ(q.intersectorPrims[0].GetPath(), SdfPath("/M1"));
    EXPECT_EQ(q.intersectorPrims[1].GetPath(), SdfPath("/FurGeo"));
    EXPECT_EQ(q.intersectorQueries.size(), 2u);
}

TEST(MavoIntersectorQueryTest, SurfaceInTheFursLocalSpace) {
    IntersectorStage s;
    evaltest::translated(s.stage, "/Up", GfVec3d(0, 2, 0));
    evaltest::quad(s.stage, "/Up/Mesh");
    s.fur.CreateIntersectorsRel().AddTarget(SdfPath("/Up/Mesh"));
    MavoIntersectorQuery q(s.fur);
    ASSERT_EQ(q.getNumIntersectors(), 1u);
    struct Case {
        GfMatrix4d fur;
        GfVec3f offset;
    };
    // Points go through the mesh's own transform and then the inverse of the fur's matrix. With
    // the mesh raised by 2 in y and the fur moved by 1 in x, corner (0,0,0) lands at (-1,2,0).
    for (const Case& c :
         {Case{GfMatrix4d(1.0), GfVec3f(0, 2, 0)}, Case{translation(1, 0, 0), GfVec3f(-1, 2, 0)}}) {
        YMavoSubd surface;
        ASSERT_TRUE(q.updateInputIntersector(surface, 0, 1.0, c.fur));
        EXPECT_EQ(surface.numFaces(), 1u);
        ASSERT_EQ(surface.numHullVertices(), 4u);
        const GfVec3f corners[] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
        for (int i = 0; i < 4; ++i) {
            const GfVec3f want = corners[i] + c.offset;
            EXPECT_NEAR(surface.vertices[i].x, want[0], 1e-6);
            EXPECT_NEAR(surface.vertices[i].y, want[1], 1e-6);
            EXPECT_NEAR(surface.vertices[i].z, want[2], 1e-6);
        }
    }
    // A new surface is used because the one in the loop already has a face, which would hide
    // whether the refused index wrote anything.
    YMavoSubd surface;
    EXPECT_FALSE(q.updateInputIntersector(surface, 1, 1.0, GfMatrix4d(1.0))) << "index equal to the count";
    EXPECT_EQ(surface.numFaces(), 0u);
}

TEST(MavoIntersectorQueryTest, TopologyOnlyAtDefaultTimeAndPointsNeverReadPastTheirEnd) {
    IntersectorStage s;
    UsdGeomMesh timed = UsdGeomMesh::Define(s.stage, SdfPath("/Timed"));
    timed.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    // Counts and indices exist only as samples at time 1, so a read at the default time finds
    // none. Even t = 1.0, where the samples sit, must fail.
    timed.CreateFaceVertexCountsAttr().Set(VtArray<int>{4}, 1.0);
    timed.CreateFaceVertexIndicesAttr().Set(VtArray<int>{0, 1, 2, 3}, 1.0);
    UsdGeomMesh shrinking = evaltest::quad(s.stage, "/Shrinking");
    // At frame 2 the mesh has two points while its default topology refers to vertices 0 to 3.
    // Using the topology without comparing it to the point count would read past the array.
    shrinking.GetPointsAttr().Set(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}}, 2.0);
    shrinking.GetFaceVertexIndicesAttr().Set(VtArray<int>{3, 2, 1, 0}, 2.0);
    s.fur.CreateIntersectorsRel().SetTargets({SdfPath("/Timed"), SdfPath("/Shrinking")});
    MavoIntersectorQuery q(s.fur);
    ASSERT_EQ(q.getNumIntersectors(), 2u);
    for (double t : {0.0, 1.0, 2.0}) {
        YMavoSubd surface;
        EXPECT_FALSE(q.updateInputIntersector(surface, 0, t, GfMatrix4d(1.0)))
            << "topology only as samples, t=" << t;
        EXPECT_EQ(surface.numFaces(), 0u);
    }
    YMavoSubd surface;
    // This successful update comes first so that the surface holds a face when the next one fails.
    // The surface is deliberately not renewed in between.
    ASSERT_TRUE(q.updateInputIntersector(surface, 1, UsdTimeCode::Default(), GfMatrix4d(1.0)));
    // Two points at frame 2 against a four-vertex default topology: the update fails.
    EXPECT_FALSE(q.updateInputIntersector(surface, 1, 2.0, GfMatrix4d(1.0)));
    EXPECT_EQ(surface.numFaces(), 1u) << "the topology is kept";
}

TEST(MavoIntersectorQueryTest, MalformedTopologyIsRefused) {
    IntersectorStage s;
    struct Case {
        const char* path;
        VtArray<int> counts, indices;
    };
    // Each case breaks one rule: an index below zero, counts that sum to 8 against 4 indices, a
    // negative face count, and a face with fewer than three corners. The last has matching sums
    // and valid indices, so it needs a check of its own.
    const Case cases[] = {
        {"/Negative", {4}, {0, 1, -2, 3}},
        {"/CountMismatch", {4, 4}, {0, 1, 2, 3}},
        {"/NegativeCount", {-4}, {0, 1, 2, 3}},
        {"/TwoCorners", {2}, {0, 1}},
    };
    UsdRelationship rel = s.fur.CreateIntersectorsRel();
    for (const Case& c : cases) {
        UsdGeomMesh m = evaltest::quad(s.stage, c.path);
        m.GetFaceVertexCountsAttr().Set(c.counts);
        m.GetFaceVertexIndicesAttr().Set(c.indices);
        rel.AddTarget(SdfPath(c.path));
    }
    MavoIntersectorQuery q(s.fur);
    // Malformed meshes are still listed as intersectors, since topology is not examined until the
    // update. Index i therefore matches cases[i].
    ASSERT_EQ(q.getNumIntersectors(), 4u);
    for (std::size_t i = 0; i < 4; ++i) {
        YMavoSubd surface;
        EXPECT_FALSE(q.updateInputIntersector(surface, i, 0.0, GfMatrix4d(1.0))) << cases[i].path;
        EXPECT_EQ(surface.numFaces(), 0u) << cases[i].path;
    }
}

}  // namespace
