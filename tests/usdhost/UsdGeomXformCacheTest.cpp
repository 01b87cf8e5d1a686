// UsdGeomXformCache: local-to-world transforms at the cache's time, kept until the time changes
// or the cache is cleared.
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdGeom/xformCache.h>
#include <pxr/usd/usdGeom/xformOp.h>

#include <gtest/gtest.h>

// Builds a parent whose translation differs at times 1 and 2 and a child with a fixed one, then
// reads the child's world matrix through a single cache that is edited behind, cleared and moved
// in time.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

TEST(UsdGeomXformCacheTest, TransformsAtTheCachesTimeUntilTheTimeChangesOrItIsCleared) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    const UsdGeomXformable parent(stage->DefinePrim(SdfPath("/P"), TfToken("Xform")));
    UsdGeomXformOp move = parent.AddTranslateOp();
    ASSERT_TRUE(move.Set(GfVec3d(1, 0, 0), UsdTimeCode(1)));
    ASSERT_TRUE(move.Set(GfVec3d(3, 0, 0), UsdTimeCode(2)));
    const UsdGeomXformable child(stage->DefinePrim(SdfPath("/P/C"), TfToken("Xform")));
    ASSERT_TRUE(child.AddTranslateOp().Set(GfVec3d(0, 2, 0)));
    const UsdPrim c = child.GetPrim();

    UsdGeomXformCache cache(UsdTimeCode(1));
    EXPECT_EQ(cache.GetTime(), UsdTimeCode(1));
    EXPECT_EQ(cache.GetLocalToWorldTransform(c), child.ComputeLocalToWorldTransform(UsdTimeCode(1)));
    // The parent's (1, 0, 0) at time 1 and the child's own (0, 2, 0) add up to (1, 2, 0); the
    // parent-to-world matrix leaves the child's part out.
    EXPECT_EQ(cache.GetLocalToWorldTransform(c).ExtractTranslation(), GfVec3d(1, 2, 0));
    EXPECT_EQ(cache.GetParentToWorldTransform(c).ExtractTranslation(), GfVec3d(1, 0, 0));

    // An edit is not seen until the cache is cleared, as USD's cache works.
    ASSERT_TRUE(move.Set(GfVec3d(7, 0, 0), UsdTimeCode(1)));
    EXPECT_EQ(cache.GetLocalToWorldTransform(c).ExtractTranslation(), GfVec3d(1, 2, 0));
    cache.Clear();
    EXPECT_EQ(cache.GetLocalToWorldTransform(c).ExtractTranslation(), GfVec3d(7, 2, 0));

    // The edit above touched just the sample at time 1, so time 2 still gives (3, 0, 0) plus (0,
    // 2, 0).
    cache.SetTime(UsdTimeCode(2));
    EXPECT_EQ(cache.GetLocalToWorldTransform(c).ExtractTranslation(), GfVec3d(3, 2, 0));
    // An invalid prim and the pseudo-root have no transform, and both answer the identity.
    EXPECT_EQ(cache.GetLocalToWorldTransform(UsdPrim()), GfMatrix4d(1.0));
    EXPECT_EQ(cache.GetLocalToWorldTransform(stage->GetPseudoRoot()), GfMatrix4d(1.0));
}

}  // namespace
