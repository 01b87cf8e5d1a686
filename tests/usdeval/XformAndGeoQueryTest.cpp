// Transform query stacks, fur-geometry queries and the fur-geometry cache on small stages: which
// prims get entries, where the walk stops at a reset, the world transform, time variance and samples.
#include <gtest/gtest.h>
#include <procedural/MavoFurGeoQuery.h>
#include <procedural/MavoXformQuery.h>

#include "EvalTestSupport.h"

// Small hierarchies with known translations and scales are built on in-memory stages, and the
// queries' results are compared with transforms worked out by hand. A transform query gathers a
// prim's transformable ancestors into a stack and multiplies from the prim upwards until a reset
// ends the walk. The geometry query pairs such a stack with a mesh's points, and the cache picks
// the mesh that a fur node's relationship names first. Invalid input is checked too: it gives an
// identity transform but no points.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::near;
using evaltest::translated;
using evaltest::translation;

namespace {

struct Chain {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    // /A (translate 1,0,0) / S (typeless) / B (translate 0,2,0) / C (translate 0,0,3)
    Chain() {
        translated(stage, "/A", GfVec3d(1, 0, 0));
        // Defined without a type, so it is not transformable and gets no entry, although it still
        // sits between /A and /A/S/B in the path.
        stage->DefinePrim(SdfPath("/A/S"));
        translated(stage, "/A/S/B", GfVec3d(0, 2, 0));
        translated(stage, "/A/S/B/C", GfVec3d(0, 0, 3));
    }
    // An unknown path gives an invalid prim, not an error.
    UsdPrim at(const char* p) const { return stage->GetPrimAtPath(SdfPath(p)); }
};

TEST(MavoXformQueryTest, StackHoldsTransformableChainRootMostFirst) {
    Chain c;
    struct Case {
        const char* prim;
        std::size_t entries;
        GfMatrix4d world;
    };
    // The local transforms are pure translations, so they simply add up: (1,0,0) + (0,2,0) +
    // (0,0,3) = (1,2,3) for the deepest prim.
    const Case cases[] = {
        {"/A", 1, translation(1, 0, 0)},
        // The scope between the ancestors is skipped without ending the climb.
        {"/A/S/B/C", 3, translation(1, 2, 3)},
        // A prim that is not transformable itself: only its ancestors, the walk starts at /A.
        {"/A/S", 1, translation(1, 0, 0)},
    };
    for (const Case& k : cases) {
        MavoXformQuery q(c.at(k.prim));
        EXPECT_EQ(q.stack.size(), k.entries) << k.prim;
        EXPECT_EQ(q.stack.capacity(), k.entries) << k.prim << ": reserved once to its final size";
        GfMatrix4d w;
        ASSERT_TRUE(q.getWorldXform(w, UsdTimeCode::Default())) << k.prim;
        EXPECT_TRUE(near(w, k.world)) << k.prim << " " << w;
    }
    // Entry order: the prim's own entry is the last one.
    MavoXformQuery q(c.at("/A/S/B/C"));
    // The local matrix of the last entry is the translation by 3 in z that only /A/S/B/C has.
    GfMatrix4d last;
    ASSERT_TRUE(q.stack.back().GetLocalTransformation(&last, UsdTimeCode::Default()));
    EXPECT_TRUE(near(last, translation(0, 0, 3)));
}

TEST(MavoXformQueryTest, ResetEndsTheWalkButKeepsAncestorsInTheStack) {
    {
        Chain c;
        UsdGeomXformable(c.at("/A/S/B/C")).SetResetXformStack(true);
        MavoXformQuery q(c.at("/A/S/B/C"));
        EXPECT_EQ(q.stack.size(), 3u);
        // The stack still has three entries, but the walk uses only the prim's own, so the world
        // transform loses the (1,2,0) of its ancestors.
        EXPECT_EQ(q.walkLength(), 1u);
        GfMatrix4d w;
        ASSERT_TRUE(q.getWorldXform(w, UsdTimeCode::Default()));
        EXPECT_TRUE(near(w, translation(0, 0, 3)));
    }
    {
        // Reset on the middle entry: local(prim) × local(middle), the root-most entry unread.
        Chain c;
        UsdGeomXformable(c.at("/A/S/B")).SetResetXformStack(true);
        // If the walk read /A, the result at time 1 would be (6,7,8): its static (1,0,0) and this
        // (5,5,5) on top of (0,2,3).
        UsdGeomXformable(c.at("/A"))
            .AddTranslateOp(UsdGeomXformOp::PrecisionDouble, TfToken("late"))
            .Set(GfVec3d(5, 5, 5), 1.0);
        MavoXformQuery q(c.at("/A/S/B/C"));
        // The entry with the reset still counts: the walk covers /A/S/B/C and /A/S/B, then stops.
        EXPECT_EQ(q.walkLength(), 2u);
        GfMatrix4d w;
        ASSERT_TRUE(q.getWorldXform(w, 1.0));
        EXPECT_TRUE(near(w, translation(0, 2, 3)));
        EXPECT_FALSE(q.mightBeTimeVarying()) << "the animated root-most entry lies above the reset";
        // Starts with a stray value to show that the call empties the vector. Having no samples is
        // a success, not a failure.
        std::vector<double> times{42.0};
        EXPECT_TRUE(q.getTimeSamplesInInterval(GfInterval(0, 10), times));
        EXPECT_TRUE(times.empty());
    }
}

TEST(MavoXformQueryTest, InvalidPrimGivesIdentityAndNoVariance) {
    // Braces are needed here: with parentheses the line would declare a function.
    MavoXformQuery q{UsdPrim()};
    EXPECT_TRUE(q.stack.empty());
    // Starts away from the identity, so the check proves that the matrix was written.
    GfMatrix4d w = translation(9, 9, 9);
    EXPECT_TRUE(q.getWorldXform(w, 3.0));
    EXPECT_TRUE(near(w, GfMatrix4d(1.0)));
    EXPECT_FALSE(q.mightBeTimeVarying());
}

TEST(MavoXformQueryTest, RowVectorProductOrderAndMergedSamples) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    UsdGeomXform a = UsdGeomXform::Define(stage, SdfPath("/A"));
    // The scale has samples at 1 and 3, the translation at 2 and 3. The shared time 3 must appear
    // only once in the merged, sorted list.
    UsdGeomXformOp scale = a.AddScaleOp(UsdGeomXformOp::PrecisionDouble);
    scale.Set(GfVec3d(2, 2, 2), 1.0);
    scale.Set(GfVec3d(4, 4, 4), 3.0);
    UsdGeomXform b = UsdGeomXform::Define(stage, SdfPath("/A/B"));
    UsdGeomXformOp move = b.AddTranslateOp();
    move.Set(GfVec3d(1, 0, 0), 2.0);
    move.Set(GfVec3d(2, 0, 0), 3.0);
    MavoXformQuery q(b.GetPrim());
    GfMatrix4d w;
    ASSERT_TRUE(q.getWorldXform(w, 3.0));
    // p × L(B) × L(A): the child's translation is scaled by the parent.
    const GfVec3d p = w.Transform(GfVec3d(0, 0, 0));
    // At time 3 the child moves by 2 and the parent scales by 4, giving 8. The opposite product
    // order would give 2.
    EXPECT_NEAR(p[0], 8.0, 1e-12);
    EXPECT_TRUE(q.mightBeTimeVarying());
    std::vector<double> times;
    ASSERT_TRUE(q.getTimeSamplesInInterval(GfInterval(0, 10), times));
    EXPECT_EQ(times, (std::vector<double>{1.0, 2.0, 3.0}));
    // Rebuilt in place after an edit of the ops.
    UsdGeomXformable(b.GetPrim()).SetResetXformStack(true);
    q.rebuild(b.GetPrim());
    ASSERT_TRUE(q.getWorldXform(w, 3.0));
    // With the parent cut off by the reset, its scale of 4 no longer applies and x is the child's
    // own 2.
    EXPECT_TRUE(near(w, translation(2, 0, 0)));
}

TEST(MavoFurGeoQueryTest, PointsAndWorldTransformThroughOneQuery) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    translated(stage, "/Root", GfVec3d(0, 0, 7));
    UsdGeomMesh mesh = evaltest::quad(stage, "/Root/Mesh");
    MavoFurGeoQuery q(mesh);
    VtArray<GfVec3f> pts;
    for (double t : {0.0, 5.0}) {
        ASSERT_TRUE(q.getPoints(pts, t));
        EXPECT_EQ(pts.size(), 4u);
    }
    EXPECT_FALSE(q.pointsMightBeTimeVarying()) << "authored only as a default value";
    GfMatrix4d w;
    ASSERT_TRUE(q.getWorldXform(w, 0.0));
    EXPECT_TRUE(near(w, translation(0, 0, 7)));
    // Copies are independent.
    MavoFurGeoQuery copy = q;
    // Emptying the copy's stack must leave the original's entries in place.
    copy.xformQuery.stack.clear();
    EXPECT_EQ(q.xformQuery.stack.size(), 2u) << "the Xform and the mesh itself";

    MavoFurGeoQuery invalid{UsdGeomMesh()};
    // Points cannot be read from an invalid mesh, whereas its transform succeeds as the identity,
    // just as for an invalid prim.
    EXPECT_FALSE(invalid.getPoints(pts, 0.0));
    ASSERT_TRUE(invalid.getWorldXform(w, 0.0));
    EXPECT_TRUE(near(w, GfMatrix4d(1.0)));
}

TEST(MavoFurGeoCacheTest, FirstForwardedTargetOnly) {
    registerGroomSchemas();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    evaltest::quad<jentra::MavoUsdFurGeo>(stage, "/Geo1");
    evaltest::quad(stage, "/Geo2");
    jentra::MavoUsdFurNode fur = jentra::MavoUsdFurNode::Define(stage, SdfPath("/Fur"));
    {
        // The relationship has not been created yet; the cache has to cope with that and stay
        // empty.
        MavoFurGeoCache none(fur);
        EXPECT_FALSE(none.furGeoQuery);
        EXPECT_TRUE(none.furGeoPath.IsEmpty());
    }
    UsdRelationship rel = fur.CreateFurGeoRel();
    rel.AddTarget(SdfPath("/Missing"));
    {
        MavoFurGeoCache missing(fur);
        EXPECT_FALSE(missing.furGeoQuery);
        // The path stays empty as well, so it never names a prim for which there is no query.
        EXPECT_TRUE(missing.furGeoPath.IsEmpty());
    }
    // Replaces the whole target list, including /Missing, so /Geo1 is now the first target.
    rel.SetTargets({SdfPath("/Geo1"), SdfPath("/Geo2")});
    MavoFurGeoCache cache(fur);
    // Asserted because the query is dereferenced below.
    ASSERT_TRUE(cache.furGeoQuery);
    EXPECT_EQ(cache.furGeoPath, SdfPath("/Geo1"));
    VtArray<GfVec3f> pts;
    EXPECT_TRUE(cache.furGeoQuery->getPoints(pts, 0.0));
}

}  // namespace
