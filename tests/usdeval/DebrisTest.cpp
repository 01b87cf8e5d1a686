// The debris of a fur node: which debris nodes and prototypes are listed, the instancing settings
// and strand ids copied into the groom's debris, and the instance indices and transforms.
#include <YMavoDebris.h>
#include <gtest/gtest.h>
#include <procedural/MavoDebrisQuery.h>
#include <procedural/MavoProcedural.h>
#include <schema/debrisNode.h>

#include <cmath>
#include <string>

#include "EvalTestSupport.h"

// Builds small in-memory stages and checks what the debris query, the procedural and the primvar
// cache return for them. Each test authors the fur node and its debris nodes first and constructs
// the object under test from the finished prims. A procedural is then brought to a frame, by its
// own update or through the cache, before its per-strand and per-instance results are read. The
// later tests use the same pose stage without debris to check root surface outputs, extra strand
// primvars and local densities. Expected sizes follow from the strand and vertex counts given to
// the stage.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

// Prototype paths become relationship targets in the order given and are not checked here, so a
// caller can name a missing prim or one that is no geometry and leave the filtering to the query.
// The seed is negative on purpose: a conversion that dropped the sign would show up as a large
// positive number.
jentra::MavoUsdDebrisNode debrisNode(PoseStage& s, const char* path, std::vector<const char*> prototypes,
                                     VtArray<int> strands) {
    jentra::MavoUsdDebrisNode node = jentra::MavoUsdDebrisNode::Define(s.stage, SdfPath(path));
    UsdRelationship rel = node.CreatePrototypesRel();
    for (const char* p : prototypes) rel.AddTarget(SdfPath(p));
    node.CreateStrandIDsAttr(VtValue(strands));
    node.CreateSeedAttr(VtValue(-3));
    return node;
}

TEST(MavoDebrisQueryTest, NodesAndPrototypesInTargetOrder) {
    PoseStage s(6, 3);
    for (const char* p : {"/P/A", "/P/B", "/P/C", "/P/D"}) evaltest::quad(s.stage, p);
    s.stage->DefinePrim(SdfPath("/P/NotGeometry"));
    debrisNode(s, "/D1", {"/P/A", "/P/NotGeometry", "/P/B"}, {0, 1});
    debrisNode(s, "/D2", {"/P/C", "/P/A", "/Missing", "/P/D"}, {2, 2, -1, 99});
    s.stage->DefinePrim(SdfPath("/NotDebris"));
    // The prim that is no debris node sits between the two real ones, so skipping it must also
    // close the gap: /D2 is expected at index 1, not 2.
    s.fur.CreateDebrisNodesRel().SetTargets({SdfPath("/D1"), SdfPath("/NotDebris"), SdfPath("/D2")});
    const MavoDebrisQuery q(s.fur);
    ASSERT_EQ(q.getNumDebrisNodes(), 2u);
    // The first node contributes A and B, since NotGeometry is dropped. The second contributes C,
    // A and D, since /Missing is dropped. That gives 2 + 3 = 5 entries.
    ASSERT_EQ(q.getNumPrototypes(), 5u) << "a prototype named by two nodes is listed twice";
    EXPECT_EQ(q.getNumPrototypesPerDebris()[0], 2u);
    EXPECT_EQ(q.getNumPrototypesPerDebris()[1], 3u);
    // The prototype list is flat, node after node, so a node's prototypes start at the sum of the
    // counts before it. Index 2 is thus the first prototype of /D2.
    EXPECT_EQ(q.getAllPrototypesPrims()[2].GetPath(), SdfPath("/P/C"));
    EXPECT_EQ(q.getAllDebrisPrims()[1].GetPath(), SdfPath("/D2"));
}

TEST(MavoDebrisQueryTest, TheProceduralPlacesOneInstancePerValidStrandId) {
    PoseStage s(6, 3);
    // Width, tip scale and tip-scale offset are authored as a set because the fur node's
    // strand-width read fails when one of the three has no value at the default time.
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    for (const char* p : {"/P/A", "/P/B", "/P/C"}) evaltest::quad(s.stage, p);
    jentra::MavoUsdDebrisNode d1 = debrisNode(s, "/D1", {"/P/A", "/P/B"}, {0, 1, 1});
    // The stage has six strands, so valid ids run from 0 to 5. Here 2 and 5 place an instance
    // while -1 and 99 do not. The repeated 1 on the first node counts twice, because instances are
    // made per listed id and not per distinct strand.
    debrisNode(s, "/D2", {"/P/C"}, {2, -1, 99, 5});
    d1.CreateUniformScaleRangeAttr(VtValue(GfVec2f(2.0f, 2.0f)));
    s.fur.CreateDebrisNodesRel().SetTargets({SdfPath("/D1"), SdfPath("/D2")});
    MavoProcedural p(s.fur, 0);
    ASSERT_EQ(p.debris.size(), 2u);
    EXPECT_EQ(p.debris[0]->prototypeSubdKits().size(), 2u);
    ASSERT_TRUE(p.update(1.0));
    EXPECT_EQ(p.debris[0]->seed(), -3) << "the int seed widened with its sign";
    std::vector<VtArray<int>> indices;
    p.getDebrisProtoIndices(indices);
    // One index array per prototype across both nodes: A, B, then C. How the first node's three
    // instances divide between A and B is left open, so the test sums the sizes instead of
    // checking each.
    ASSERT_EQ(indices.size(), 3u);
    std::size_t total = 0;
    for (const VtArray<int>& a : indices) total += a.size();
    EXPECT_EQ(total, 5u) << "3 on the first node, 2 on the second (-1 and 99 name no strand)";
    EXPECT_EQ(indices[2].size(), 2u);
    VtArray<GfMatrix4d> xforms;
    p.getDebrisInstanceXforms(xforms);
    EXPECT_EQ(xforms.size(), 5u);
    // The indices point into one transform array shared by both nodes, so each must stay below the
    // total of five and not merely below its own node's count.
    for (const VtArray<int>& a : indices)
        for (int k : a) EXPECT_LT(std::size_t(k), xforms.size());
}

}  // namespace

#include <procedural/MavoAnimPrimvarCache.h>
#include <procedural/MavoPrimvars.h>

namespace {

TEST(MavoProceduralTest, RootSurfaceOutputsPerStrand) {
    PoseStage s(3, 3);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    MavoProcedural p(s.fur, MavoPrimvars::BaseSt | MavoPrimvars::BaseStMapId);
    ASSERT_TRUE(p.update(1.0));
    VtArray<GfVec2f> uvs;
    VtArray<int> ids;
    VtArray<float> ratios;
    p.getUniformSurfaceUVs(uvs);
    p.getUniformMapId(ids);
    p.getUniformWorldToTextureSpaceFaceAreaRatio(ratios);
    ASSERT_EQ(uvs.size(), 3u);
    // This is the root texture coordinate that the pose stage stores for each strand, handed
    // through unchanged.
    EXPECT_EQ(uvs[0], GfVec2f(0.2f, 0.3f));
    EXPECT_EQ(ids, VtArray<int>(3, 1001)) << "the first texture tile";
    // The growth quad has no texture coordinates: no texture-space area, ratio 0.
    EXPECT_EQ(ratios, VtArray<float>(3, 0.0f));
}

TEST(MavoAnimPrimvarCacheTest, DebrisTransformsOfTheFrameWithoutCamera) {
    PoseStage s(4, 3);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    evaltest::quad(s.stage, "/P/A");
    debrisNode(s, "/D1", {"/P/A"}, {0, 3});
    s.fur.CreateDebrisNodesRel().AddTarget(SdfPath("/D1"));
    MavoProcedural p(s.fur, 0);
    MavoAnimPrimvarCache cache;
    cache.updateCacheWithProcedural(p, 2.0, SdfPath());
    // The times start at 9 so that the 0 expected below can only come from the copy.
    float times[2] = {9, 9};
    VtValue values[2];
    // There is room for two samples but one is written, so the return value tells a caller how
    // many entries are valid. The time of that sample is 0 although the frame is 2.0, which makes
    // it an offset from the frame.
    ASSERT_EQ(cache.copyDebrisSamples(p, 2.0, 2, times, values), 1u);
    EXPECT_EQ(times[0], 0.0f);
    ASSERT_TRUE(values[0].IsHolding<VtArray<GfMatrix4d>>());
    EXPECT_EQ(values[0].UncheckedGet<VtArray<GfMatrix4d>>().size(), 2u);
    // A capacity of zero must return zero even though the cache holds a sample for this frame.
    EXPECT_EQ(cache.copyDebrisSamples(p, 2.0, 0, times, values), 0u);
}

}  // namespace

namespace {

TEST(MavoProceduralTest, ExtraStrandPrimvarsPerStrandOrPerVertex) {
    PoseStage s(3, 4);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{4, 5, 6});
    // Twelve values over three strands make four per strand, which matches the stored vertex count
    // and makes this a vertex primvar. ClumpID, with one value per strand, is uniform.
    s.set("Along", SdfValueTypeNames->IntArray, VtArray<int>{0, 1, 3, 7, 0, 0, 0, 0, 1, 1, 1, 1});
    // Nine values over three strands make three per strand, which is neither one nor the vertex
    // count of four. The name is therefore in neither list, and its value comes back as a typed
    // but empty array, unlike an unknown name, which gives an empty VtValue.
    s.set("Three", SdfValueTypeNames->FloatArray, VtArray<float>(9, 1.0f));
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(1.0));
    std::vector<TfToken> uniform, vertex;
    p.getExtraStrandPrimvars(uniform, vertex);
    EXPECT_EQ(uniform, (std::vector<TfToken>{TfToken("ClumpID")}));
    EXPECT_EQ(vertex, (std::vector<TfToken>{TfToken("Along")}));
    const VtValue clump = p.getExtraStrandPrimvarValue("ClumpID");
    ASSERT_TRUE(clump.IsHolding<VtArray<int>>());
    EXPECT_EQ(clump.UncheckedGet<VtArray<int>>(), (VtArray<int>{4, 5, 6}));
    const VtValue along = p.getExtraStrandPrimvarValue("Along");
    ASSERT_TRUE(along.IsHolding<VtArray<int>>());
    const VtArray<int>& a = along.UncheckedGet<VtArray<int>>();
    // Each strand gains a phantom vertex at both ends, so 3 * (4 + 2) = 18. The first strand 0, 1,
    // 3, 7 becomes -1, 0, 1, 3, 7, 11.
    ASSERT_EQ(a.size(), 18u);
    EXPECT_EQ(a[0], -1) << "2·q0 − q1 in integer arithmetic";
    EXPECT_EQ(a[5], 11) << "2·q3 − q2";
    const VtValue three = p.getExtraStrandPrimvarValue("Three");
    ASSERT_TRUE(three.IsHolding<VtArray<float>>());
    EXPECT_TRUE(three.UncheckedGet<VtArray<float>>().empty()) << "three values per strand of four vertices";
    EXPECT_TRUE(p.getExtraStrandPrimvarValue("Nothing").IsEmpty());
}

TEST(MavoProceduralTest, LocalDensitiesFollowTheCurrentOrTheGroomPose) {
    for (const char* source : {"current", "groom"}) {
        PoseStage s(20, 5);
        s.fur.CreateWidthAttr(VtValue(0.01f));
        s.fur.CreateTipScaleAttr(VtValue(1.0f));
        s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
        s.fur.CreateLocalDensityRadiusAttr(VtValue(0.3f));
        s.fur.CreateLocalDensityFractionOfStrandsAttr(VtValue(1.0f));
        s.fur.CreateLocalDensitySourcePoseAttr(VtValue(TfToken(source)));
        MavoProcedural p(s.fur, MavoPrimvars::LocalDensity);
        ASSERT_TRUE(p.update(1.0)) << source;
        EXPECT_FALSE(p.primvarCache.densityRange[0] == 0.0f && p.primvarCache.densityRange[1] == 0.0f)
            << source;
        EXPECT_EQ(bool(p.primvarCache.groomDensities), std::string(source) == "groom");
        VtArray<float> d;
        VtArray<GfVec3f> g;
        p.getVertexDensities(d, g);
        // Five stored vertices plus two phantoms give seven per strand, so d[s * 7 + 1] is the
        // root of strand s. Roots lie 0.04 apart, and a distance of 0.3 spans seven of them on
        // both sides of strand 10 but on one side of strand 0.
        ASSERT_EQ(d.size(), 20u * 7) << source;
        ASSERT_EQ(g.size(), d.size());
        for (float v : d) EXPECT_TRUE(std::isfinite(v));
        // Strands in the middle of the row have more neighbours than those at its ends.
        EXPECT_GT(d[10 * 7 + 1], d[0 * 7 + 1]) << source;
    }
}

}  // namespace
