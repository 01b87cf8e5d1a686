// Skinning prims of a fur node: the cache's kinds and order, the binding checks of the packed
// guide primitives (each misfit refused with the class's message), and skinned strands that never
// accumulate deformation from one update to the next.
#include <YMavoFur.h>
#include <YMavoSkinningCurvesCtrl.h>
#include <YMavoSkinningSurfaceCtrl.h>
#include <YMavoStrand.h>
#include <gtest/gtest.h>
#include <procedural/MavoProcedural.h>
#include <procedural/MavoSkinningQuery.h>
#include <pxr/usd/usdGeom/basisCurves.h>
#include <schema/skinningCages.h>
#include <schema/skinningCurves.h>
#include <schema/skinningNode.h>
#include <schema/skinningSurfaces.h>

#include <functional>
#include <limits>
#include <string>

#include "EvalTestSupport.h"

// The tests work at two levels: some call the skinning cache and the binding queries directly, the
// others run whole updates of a procedural over a fur node whose relationship targets guide prims.
// Nearly all of them start from guideCurves, whose default points equal its bind pose, and then
// author other values or time samples to pose or break the guides. Outcomes are read from return
// values, dirty flags, vertex positions and captured standard error. The order matters throughout:
// targets are set before the procedural is built, and clean updates bind the strands before a test
// spoils anything.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

// A guide curve prim: two guides of 4 points standing over the quad, clump ids 0 and 1.
jentra::MavoUsdSkinningCurves guideCurves(const UsdStageRefPtr& stage, const char* path) {
    UsdGeomBasisCurves curves = UsdGeomBasisCurves::Define(stage, SdfPath(path));
    VtArray<GfVec3f> pts;
    // Points are packed guide after guide, so point index is guide * 4 + k. Point 3 is the tip of
    // the first guide at (0.3, 0.5, 0.3) and point 4 is the root of the second at (0.7, 0.5, 0).
    for (float x : {0.3f, 0.7f})
        for (int k = 0; k < 4; ++k) pts.push_back(GfVec3f(x, 0.5f, 0.1f * float(k)));
    curves.CreatePointsAttr(VtValue(pts));
    curves.CreateCurveVertexCountsAttr(VtValue(VtArray<int>{4, 4}));
    jentra::MavoUsdSkinningNode::Apply(curves.GetPrim());
    jentra::MavoUsdSkinningCurves s = jentra::MavoUsdSkinningCurves::Apply(curves.GetPrim());
    // The bind pose is the same array as the current points, so the guides start at rest. Both
    // arrays hold 8 points, which must agree with the curve counts 4 + 4.
    s.CreateBindPosePointsAttr(VtValue(pts));
    // One id per guide, not negative and strictly rising. The misfit cases below break each of
    // these conditions in turn.
    s.CreateGuidePrimClumpIdsAttr(VtValue(VtArray<int>{0, 1}));
    // A cubic needs at least degree + 1 = 4 control points, which is exactly what each guide has.
    s.CreateDegreeAttr(VtValue(3));
    s.CreateEnvelopeAttr(VtValue(1.0f));
    return s;
}

TEST(MavoSkinningCacheTest, KindsInTargetOrderAndTargetsWithoutPrimsSkipped) {
    PoseStage s(2, 3);
    guideCurves(s.stage, "/Curves");
    UsdGeomMesh cageMesh = evaltest::quad(s.stage, "/Cage");
    jentra::MavoUsdSkinningCages::Apply(cageMesh.GetPrim());
    UsdGeomMesh surfMesh = evaltest::quad(s.stage, "/Surface");
    jentra::MavoUsdSkinningSurfaces::Apply(surfMesh.GetPrim());
    // This prim carries a valid skinning schema and differs from the accepted ones only in being
    // inactive, so its absence from the cache comes from that alone.
    UsdGeomMesh off = evaltest::quad(s.stage, "/Off");
    jentra::MavoUsdSkinningSurfaces::Apply(off.GetPrim());
    off.GetPrim().SetActive(false);
    UsdGeomMesh plain = evaltest::quad(s.stage, "/Plain");
    // Only the common node schema is applied here, with none of the three kinds, so there is no
    // query type to build for this prim.
    jentra::MavoUsdSkinningNode::Apply(plain.GetPrim());
    // The relationship order differs from both the creation order and the alphabetical order of
    // the paths. Dropping the missing, inactive and kindless targets leaves /Surface, /Curves,
    // /Cage at indices 0, 1 and 2.
    s.fur.CreateSkinningNodesRel().SetTargets({SdfPath("/Missing"), SdfPath("/Surface"), SdfPath("/Off"),
                                               SdfPath("/Plain"), SdfPath("/Curves"), SdfPath("/Cage")});
    std::vector<MavoSkinningCacheEntry> cache;
    InitializeSkinningCache(cache, s.fur);
    // The size is asserted, not just expected, because the lines below index the first three
    // entries.
    ASSERT_EQ(cache.size(), 3u);
    EXPECT_EQ(cache[0].primPath, SdfPath("/Surface"));
    EXPECT_NE(dynamic_cast<MavoSkinningSurfacesQuery*>(cache[0].query), nullptr);
    // The negative check makes sure that the two mesh-based kinds are told apart and that a
    // surfaces query does not also pass as a cages query.
    EXPECT_EQ(dynamic_cast<MavoSkinningCagesQuery*>(cache[0].query), nullptr);
    EXPECT_NE(dynamic_cast<MavoSkinningCurvesQuery*>(cache[1].query), nullptr);
    EXPECT_NE(dynamic_cast<MavoSkinningCagesQuery*>(cache[2].query), nullptr);
    // Rebuilding starts from an empty cache.
    InitializeSkinningCache(cache, s.fur);
    // Appending to the old entries would give 6 here.
    EXPECT_EQ(cache.size(), 3u);
}

TEST(MavoSkinningQueryTest, MisfitPackedArraysAreRefusedWithTheClassMessage) {
    PoseStage s(2, 3);
    jentra::MavoUsdSkinningCurves curves = guideCurves(s.stage, "/Curves");
    UsdGeomMesh mesh = evaltest::quad(s.stage, "/Surface");
    jentra::MavoUsdSkinningSurfaces surf = jentra::MavoUsdSkinningSurfaces::Apply(mesh.GetPrim());
    // The bind pose has the four corners of one quad. With one clump id and one guide face it
    // describes a single guide made of a single face.
    surf.CreateBindPosePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    surf.CreateGuidePrimClumpIdsAttr(VtValue(VtArray<int>{0}));
    surf.CreateGuidePrimFaceCountsAttr(VtValue(VtArray<int>{1}));
    YMavoFur fur(nullptr, 3);
    // Both queries are built once, before any array is spoiled. A case can therefore only be
    // refused if updateBindings reads the attributes' values at the time of the call.
    const MavoSkinningCurvesQuery cq(curves);
    const MavoSkinningSurfacesQuery sq(surf);
    struct Case {
        const char* what;
        std::function<void()> spoil;
        // Selects the query, the controller and the expected message together, since each class
        // reports under its own name.
        bool curvesKind;
    };
    // Each case spoils one array and leaves the others valid, so a refusal can be traced to that
    // array. The last two ask for 3 guide faces from a mesh that has 1, and for a face of 6
    // corners where only 4 indices exist.
    const Case cases[] = {
        {"empty clump ids", [&] { curves.GetGuidePrimClumpIdsAttr().Set(VtArray<int>()); }, true},
        {"repeated ids",
         [&] {
             curves.GetGuidePrimClumpIdsAttr().Set(VtArray<int>{1, 1});
         },
         true},
        {"falling ids",
         [&] {
             // Both ids are distinct and not negative; only their order is wrong.
             curves.GetGuidePrimClumpIdsAttr().Set(VtArray<int>{2, 1});
         },
         true},
        {"negative first id",
         [&] {
             // These ids do rise, so the sign of the first one is the only reason for a refusal.
             curves.GetGuidePrimClumpIdsAttr().Set(VtArray<int>{-1, 0});
         },
         true},
        {"degree 0", [&] { curves.GetDegreeAttr().Set(0); }, true},
        {"more curve points than bind-pose points",
         [&] {
             // The counts add up to 4 + 9 = 13 points, while the bind pose holds 8.
             UsdGeomBasisCurves(curves.GetPrim()).GetCurveVertexCountsAttr().Set(VtArray<int>{4, 9});
         },
         true},
        {"a face index past the points",
         [&] {
             // There are still 4 indices, matching the face count, but 7 lies outside the valid
             // range 0 to 3.
             mesh.GetFaceVertexIndicesAttr().Set(VtArray<int>{0, 1, 2, 7});
         },
         false},
        {"more guide faces than faces", [&] { surf.GetGuidePrimFaceCountsAttr().Set(VtArray<int>{3}); },
         false},
        {"face counts past the indices", [&] { mesh.GetFaceVertexCountsAttr().Set(VtArray<int>{6}); }, false},
    };
    for (const Case& c : cases) {
        // Each case starts from valid arrays.
        curves.GetGuidePrimClumpIdsAttr().Set(VtArray<int>{0, 1});
        curves.GetDegreeAttr().Set(3);
        UsdGeomBasisCurves(curves.GetPrim()).GetCurveVertexCountsAttr().Set(VtArray<int>{4, 4});
        mesh.GetFaceVertexIndicesAttr().Set(VtArray<int>{0, 1, 2, 3});
        mesh.GetFaceVertexCountsAttr().Set(VtArray<int>{4});
        surf.GetGuidePrimFaceCountsAttr().Set(VtArray<int>{1});
        // Runs after the resets above; in the other order they would undo the damage.
        c.spoil();
        // New controllers for each case, so that a bound state seen below cannot be left over from
        // an earlier one.
        YMavoSkinning::CurvesController curvesController;
        YMavoSkinning::SurfaceController surfaceController;
        // Only the binding call runs under the capture, so the exact comparison below also fails
        // on any extra output from it.
        testing::internal::CaptureStderr();
        const bool bound = c.curvesKind ? cq.updateBindings(curvesController, fur)
                                        : sq.updateBindings(surfaceController, fur);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(bound) << c.what;
        EXPECT_EQ(err, c.curvesKind ? "MavoSkinningCurvesQuery: could not fetch binding attributes\n"
                                    : "MavoSkinningSurfacesQuery: could not fetch binding attributes\n")
            << c.what;
        // A refused binding must leave the controller unbound as well as return false.
        EXPECT_FALSE(c.curvesKind ? curvesController.isBound() : surfaceController.isBound()) << c.what;
    }
}

TEST(MavoProceduralTest, SkinnedStrandsNeverAccumulateDeformation) {
    PoseStage s(8, 4);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    // One clump id per strand: the first four strands share id 0 and the last four id 1, the two
    // ids that guideCurves gives its guides.
    s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{0, 0, 0, 0, 1, 1, 1, 1});
    jentra::MavoUsdSkinningCurves curves = guideCurves(s.stage, "/Curves");
    UsdAttribute pts = UsdGeomBasisCurves(curves.GetPrim()).GetPointsAttr();
    VtArray<GfVec3f> rest;
    // Read without a time, this gives the default value, which is the rest shape. It has to happen
    // before the samples are derived from it.
    pts.Get(&rest);
    for (double t : {1.0, 2.0, 3.0}) {
        VtArray<GfVec3f> bent = rest;
        // Shears each guide in x, with k % 4 restarting at each root so that roots stay put. At
        // time 1 the offset is 0, at time 2 the tip moves by 0.1 * 1 * 3 = 0.3, and at time 3 by
        // 0.6.
        for (std::size_t k = 0; k < bent.size(); ++k) bent[k][0] += 0.1f * float(t - 1.0) * float(k % 4);
        pts.Set(bent, t);
    }
    s.fur.CreateSkinningNodesRel().AddTarget(SdfPath("/Curves"));
    MavoProcedural p(s.fur, 0);
    // The constructor has already filled the cache from the relationship, which is why the target
    // is added first.
    ASSERT_EQ(p.skinningCache.size(), 1u);
    // The guide points have three time samples, so the pose step has to be repeated when the time
    // changes.
    EXPECT_TRUE(p.updateTimeVaryingProperties() & MavoProcedural::DeformerPose);
    testing::internal::CaptureStderr();
    const bool updated = p.update(2.0);
    // The capture ends before the assertion, which may leave the function; its text then explains
    // the failure.
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_TRUE(updated) << err;
    EXPECT_TRUE(p.skinningCache[0].controller->isBound()) << err;
    VtArray<GfVec3f> first, again, rested;
    p.getVertexPositions(first);
    // Time 2 is reached a second time by way of 3 and 1. If each pose were added to the strands
    // left by the previous one, the second result at time 2 would carry those extra bends and
    // differ from the first.
    ASSERT_TRUE(p.update(3.0));
    ASSERT_TRUE(p.update(1.0));
    // At time 1 the guides are at their bind pose, so these positions serve as the unbent
    // reference.
    p.getVertexPositions(rested);
    ASSERT_TRUE(p.update(2.0));
    p.getVertexPositions(again);
    ASSERT_EQ(first.size(), again.size());
    for (std::size_t k = 0; k < first.size(); ++k)
        EXPECT_NEAR((first[k] - again[k]).GetLength(), 0.0, 1e-5) << k;
    // Guards against an empty success: strands that never move would also pass the comparison
    // above. The largest displacement between times 2 and 1 has to be clearly above rounding
    // error.
    double moved = 0;
    for (std::size_t k = 0; k < first.size(); ++k)
        moved = std::max(moved, double((first[k] - rested[k]).GetLength()));
    EXPECT_GT(moved, 1e-3) << "the bent guides move the strands";
}

}  // namespace

namespace {

// The first controller deforms, the second cannot (its guide points at frame 5 are too few): the
// update fails at the second, saying so. Retrying at the same time must not deform the strands a
// second time with the first controller: the retry re-roots first.
TEST(MavoProceduralTest, ARetriedSkinningStartsFromFreshlyRerootedStrands) {
    PoseStage s(8, 4);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{0, 0, 0, 0, 1, 1, 1, 1});
    jentra::MavoUsdSkinningCurves a = guideCurves(s.stage, "/A");
    jentra::MavoUsdSkinningCurves b = guideCurves(s.stage, "/B");
    UsdAttribute aPoints = UsdGeomBasisCurves(a.GetPrim()).GetPointsAttr();
    VtArray<GfVec3f> bent;
    aPoints.Get(&bent);
    // The tips of /A move by 0.2 * 3 = 0.6 in x, far above the 1e-6 tolerance used below, so a
    // second application would show.
    for (std::size_t k = 0; k < bent.size(); ++k) bent[k][0] += 0.2f * float(k % 4);
    aPoints.Set(bent, 5.0);
    // Two points at time 5 against the 8 in the bind pose: /B can be bound, but it cannot be posed
    // at this time.
    UsdGeomBasisCurves(b.GetPrim()).GetPointsAttr().Set(VtArray<GfVec3f>(2, GfVec3f(0)), 5.0);
    // The order is essential: /A has to deform the strands before /B fails, or there would be no
    // partial result to apply twice.
    s.fur.CreateSkinningNodesRel().SetTargets({SdfPath("/A"), SdfPath("/B")});
    MavoProcedural p(s.fur, 0);
    // One capture spans both failing updates, so the message is searched for in the text, not
    // compared with all of it.
    testing::internal::CaptureStderr();
    EXPECT_FALSE(p.update(5.0));
    // The retry is due to re-root before it applies the controllers again.
    EXPECT_TRUE(p.dirtyFlags & MavoProcedural::RerootStrands);
    VtArray<GfVec3f> once, twice;
    // Taken between the two failures. Without re-rooting, the second set of positions would hold
    // the bend of /A twice.
    p.getVertexPositions(once);
    EXPECT_FALSE(p.update(5.0));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(
        err.find(
            "/Fur: the deformer /B cannot pose the groom at time 5: the guides hold 2 points where their "
            "binding has 8\n"),
        std::string::npos)
        << err;
    // The failed step stays marked as due, so a later update tries it again instead of treating
    // the strands as finished.
    EXPECT_TRUE(p.dirtyFlags & MavoProcedural::ApplyDeformers);
    EXPECT_FALSE(p.dirtyFlags & MavoProcedural::GroomFile) << "no groom re-read";
    p.getVertexPositions(twice);
    ASSERT_EQ(once.size(), twice.size());
    for (std::size_t k = 0; k < once.size(); ++k)
        EXPECT_NEAR((once[k] - twice[k]).GetLength(), 0.0, 1e-6) << k;
}

}  // namespace

namespace {

// What a warning says, after USD's "Warning: in <function> at line <n> of <file> -- "; other text
// as it is.
std::string Said(const std::string& err) {
    // Only text that begins with the warning prefix is cut, just past the four characters of the
    // first separator. Lines such as "  *** COULD NOT APPLY SKINNING" come back whole, as does
    // empty text. A second warning would keep its own prefix and so break the exact comparison
    // made by the caller.
    const std::size_t dashes = err.find(" -- ");
    return err.rfind("Warning: in ", 0) == 0 && dashes != std::string::npos ? err.substr(dashes + 4) : err;
}

// Each step failure of an update writes its one line to standard error and nothing else; a good
// skinning prim writes nothing. A deformer that cannot pose the groom at the time fails the update
// with a warning naming the fur node, the deformer, the time and why: the strands would otherwise be
// the previous time's, or not finite. `prepare` runs (and checks) the clean updates before the
// failing one.
TEST(MavoProceduralTest, EachStepFailureWritesExactlyItsOneLine) {
    // The message and the return value are checked separately, because a step can write its line
    // while the update still returns true, as the binding case shows.
    struct Case {
        const char* what;
        std::function<void(PoseStage&, jentra::MavoUsdSkinningCurves&, MavoProcedural&)> prepare;
        const char* expected;
        bool updated;
    };
    // A growth mesh of two quads: face 0 over x in [1, 2], face 1 (under the guides) over [0, 1].
    auto twoFaces = [](PoseStage& s) {
        UsdGeomMesh geo(s.stage->GetPrimAtPath(SdfPath("/Geo")));
        geo.GetPointsAttr().Set(
            VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}});
        geo.GetFaceVertexCountsAttr().Set(VtArray<int>{4, 4});
        // Face 0 uses points 1, 2, 5, 4 and face 1 uses 0, 1, 4, 3. The guide roots at x = 0.3 and
        // 0.7 thus fall in face 1, an index that a mesh with one face does not have.
        geo.GetFaceVertexIndicesAttr().Set(VtArray<int>{1, 2, 5, 4, 0, 1, 4, 3});
    };
    // Runs one update that has to succeed silently. It opens and closes its own capture, and since
    // captures of the same stream cannot be nested, it may only be called before the loop starts
    // the outer one.
    auto clean = [](MavoProcedural& p, double t) {
        testing::internal::CaptureStderr();
        const bool ok = p.update(t);
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(ok) << err;
        EXPECT_EQ(err, "");
    };
    const Case cases[] = {
        {"good skinning prim", [](PoseStage&, jentra::MavoUsdSkinningCurves&, MavoProcedural&) {}, "", true},
        {"clump region naming no region: the strands cannot be bound",
         [](PoseStage&, jentra::MavoUsdSkinningCurves& c, MavoProcedural& p) {
             c.CreateClumpRegionAttr(VtValue(TfToken("nowhere")));
             // The later steps of an unbound controller are left out.
             p.setIgnoredFlags(MavoProcedural::DeformerPose | MavoProcedural::ApplyDeformers);
         },
         "  *** COULD NOT UPDATE BINDINGS\n", true},
        {"guide points too few at the time",
         [&](PoseStage&, jentra::MavoUsdSkinningCurves& c, MavoProcedural& p) {
             // The strands are bound to the 8 valid points first, so the later failure belongs to
             // posing and not to binding.
             clean(p, 1.0);
             UsdGeomBasisCurves(c.GetPrim()).GetPointsAttr().Set(VtArray<GfVec3f>(2, GfVec3f(0)), 5.0);
             // The sample was authored after the clean update, so the pose step is marked as due
             // by hand.
             p.dirtyFlags |= MavoProcedural::DeformerPose;
         },
         "/Fur: the deformer /Curves cannot pose the groom at time 5: the guides hold 2 points where their "
         "binding "
         "has 8\n",
         false},
        {"a guide point that is not a number at the time",
         [&](PoseStage&, jentra::MavoUsdSkinningCurves& c, MavoProcedural& p) {
             clean(p, 1.0);
             const UsdAttribute points = UsdGeomBasisCurves(c.GetPrim()).GetPointsAttr();
             VtArray<GfVec3f> broken;
             points.Get(&broken);
             // Point 3 is the tip of the first guide. The array still holds 8 points, so it passes
             // the count check and the message has to name the index.
             broken[3][1] = std::numeric_limits<float>::quiet_NaN();
             points.Set(broken, 5.0);
             p.dirtyFlags |= MavoProcedural::DeformerPose;
         },
         "/Fur: the deformer /Curves cannot pose the groom at time 5: the guides' point 3 is not finite\n",
         false},
        {"guide roots no longer on the growth surface",
         [&](PoseStage& s, jentra::MavoUsdSkinningCurves&, MavoProcedural& p) {
             twoFaces(s);
             clean(p, 1.0);
             // Redefines the growth mesh as a single quad, so face 1, where the guides were
             // rooted, no longer exists.
             evaltest::quad<jentra::MavoUsdFurGeo>(s.stage, "/Geo");
             // With the binding step ignored, the guides keep the roots found on the two-face
             // mesh; binding again would find new ones on the quad.
             p.setIgnoredFlags(MavoProcedural::DeformerBindings);
             p.dirtyFlags |= MavoProcedural::GroomFile;
         },
         "/Fur: the deformer /Curves cannot pose the groom at time 5: its bones do not follow the guides\n",
         false},
        {"groom re-read with fewer strands than are bound",
         [&](PoseStage& s, jentra::MavoUsdSkinningCurves&, MavoProcedural& p) {
             clean(p, 1.0);
             VtArray<GfVec3f> points;
             // 16 points make 4 strands of 4 points, half of the 8 strands that were bound. The
             // arrays set below shrink to 4 entries with them, so the new groom is consistent in
             // itself and only disagrees with the old binding.
             for (std::size_t k = 0; k < 16; ++k) points.push_back(GfVec3f(0.2f, 0.5f, 0.1f * float(k % 4)));
             s.set("points", SdfValueTypeNames->Point3fArray, points);
             s.set("Flags", SdfValueTypeNames->UCharArray, VtArray<unsigned char>(4, 0x13));
             s.set("RootSubdF1Index", SdfValueTypeNames->UIntArray, VtArray<unsigned int>(4, 0u));
             s.set("RootSubdF1Params", SdfValueTypeNames->Float2Array, VtArray<GfVec2f>(4, GfVec2f(0.5f)));
             s.set("RootSubdTextureUV", SdfValueTypeNames->TexCoord2fArray,
                   VtArray<GfVec2f>(4, GfVec2f(0.2f)));
             s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{0, 0, 1, 1});
             // Keeps the binding made for 8 strands while the flag below makes the update read the
             // smaller groom.
             p.setIgnoredFlags(MavoProcedural::DeformerBindings);
             p.dirtyFlags |= MavoProcedural::GroomFile;
         },
         "  *** COULD NOT APPLY SKINNING\n", false},
    };
    for (const Case& c : cases) {
        // A new stage and procedural for each case, since prepare changes both.
        PoseStage s(8, 4);
        s.fur.CreateWidthAttr(VtValue(0.01f));
        s.fur.CreateTipScaleAttr(VtValue(1.0f));
        s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
        s.set("ClumpID", SdfValueTypeNames->IntArray, VtArray<int>{0, 0, 0, 0, 1, 1, 1, 1});
        jentra::MavoUsdSkinningCurves curves = guideCurves(s.stage, "/Curves");
        s.fur.CreateSkinningNodesRel().AddTarget(SdfPath("/Curves"));
        MavoProcedural p(s.fur, 0);
        ASSERT_EQ(p.skinningCache.size(), 1u) << c.what;
        // Must come before the capture below, both for the captures inside the clean updates and
        // to keep their output out of the comparison.
        c.prepare(s, curves, p);
        testing::internal::CaptureStderr();
        const bool updated = p.update(5.0);
        const std::string err = testing::internal::GetCapturedStderr();
        // Exact equality: a missing line, a repeated one or any additional text fails the case.
        EXPECT_EQ(Said(err), c.expected) << c.what;
        EXPECT_EQ(updated, c.updated) << c.what;
    }
}

}  // namespace
