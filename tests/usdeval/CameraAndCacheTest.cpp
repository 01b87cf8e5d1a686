// The render camera found through the render settings, its shutter and samples; the procedural's
// shutter snapping and time samples; and the animated primvar cache's motion samples and
// hand-overs (a second request for a key gets the same samples).
#include <gtest/gtest.h>
#include <procedural/MavoAnimPrimvarCache.h>
#include <procedural/MavoCameraQuery.h>
#include <procedural/MavoPrimvars.h>
#include <procedural/MavoProcedural.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdRender/settings.h>

#include "EvalTestSupport.h"

// Checks how the render camera's shutter decides when fur is evaluated. renderCamera authors a
// camera and the render settings that point to it; the query tests read them back, and the
// procedural and cache tests meet them through the stage that holds their fur. A cache test first
// fills the cache with updateCacheWithProcedural, then asks copyPrimvarSamples or copyXformSamples
// for values, whose times are relative to the frame. With the shutter of -0.25 to 0.25 used for
// the sampling, frame 10 covers 9.75 to 10.25.
PXR_NAMESPACE_USING_DIRECTIVE
using evaltest::PoseStage;

namespace {

// Shutter times are offsets from the frame, not absolute times. The returned camera lets a test
// author more on the same prim.
UsdGeomCamera renderCamera(const UsdStageRefPtr& stage, double open, double close) {
    UsdGeomCamera cam = UsdGeomCamera::Define(stage, SdfPath("/Cam"));
    cam.CreateShutterOpenAttr(VtValue(open));
    cam.CreateShutterCloseAttr(VtValue(close));
    UsdRenderSettings settings = UsdRenderSettings::Define(stage, SdfPath("/Render/Settings"));
    // The first target deliberately has no prim behind it, so a query that took the first path
    // blindly would find no camera.
    settings.CreateCameraRel().SetTargets({SdfPath("/Missing"), SdfPath("/Cam")});
    return cam;
}

TEST(MavoCameraQueryTest, FoundThroughTheRenderSettingsCameraRelationship) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    EXPECT_FALSE(MavoCameraQuery(stage).hasCamera());
    // Seven is a marker that no shutter here uses, so an untouched output can be told from a
    // written one.
    double open = 7, close = 7;
    EXPECT_FALSE(MavoCameraQuery(stage).getShutterValues(open, close, 1.0));
    EXPECT_EQ(open, 7.0) << "nothing is touched without a camera";
    UsdGeomCamera cam = renderCamera(stage, -0.25, 0.25);
    MavoCameraQuery q(stage);
    ASSERT_TRUE(q.hasCamera());
    EXPECT_EQ(q.cameraPrim.GetPath(), SdfPath("/Cam")) << "the first target that is a prim";
    ASSERT_TRUE(q.getShutterValues(open, close, 1.0));
    EXPECT_EQ(open, -0.25);
    EXPECT_EQ(close, 0.25);
    EXPECT_FALSE(q.cameraIsTimeVarying());
    UsdRenderSettingsBase(stage->GetPrimAtPath(SdfPath("/Render/Settings")))
        .CreateInstantaneousShutterAttr(VtValue(true));
    ASSERT_TRUE(MavoCameraQuery(stage).getShutterValues(open, close, 1.0));
    EXPECT_EQ(close, -0.25) << "an instantaneous shutter closes at its opening";
    UsdGeomXformOp move = cam.AddTranslateOp();
    move.Set(GfVec3d(0, 0, 1), 1.0);
    move.Set(GfVec3d(0, 0, 2), 3.0);
    // The query is built after the translate samples are authored, so it is tested on a camera
    // that already moves.
    MavoCameraQuery moving(stage);
    EXPECT_TRUE(moving.cameraIsTimeVarying());
    std::vector<double> samples;
    // Samples are authored at 1 and 3; the interval from 0 to 2 keeps only the one at 1.
    ASSERT_TRUE(moving.getTimeSamples(samples, GfInterval(0, 2)));
    EXPECT_EQ(samples, std::vector<double>{1.0});
    GfMatrix4d view, proj;
    ASSERT_TRUE(moving.getViewProjMatrix(view, proj, 3.0));
    EXPECT_NEAR(view.GetInverse().ExtractTranslation()[2], 2.0, 1e-12) << "the view is the camera's inverse";
}

// Times inside one frame's shutter must all snap to its opening, so that the motion samples of a
// frame use the same strands.
TEST(MavoProceduralTest, ShutterSnappingSharesOneSelectionPerFrame) {
    PoseStage s(3, 3);
    s.fur.CreateWidthAttr(VtValue(0.01f));
    s.fur.CreateTipScaleAttr(VtValue(1.0f));
    s.fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
    renderCamera(s.stage, -0.25, 0.25);
    MavoProcedural p(s.fur, 0);
    ASSERT_TRUE(p.update(10.1));
    EXPECT_EQ(p.renderedStrandsTime, UsdTimeCode(9.75)) << "inside frame 10's shutter: its opening";
    struct Case {
        double t, snapped;
    };
    // 10.25 is the closing end of frame 10 and still snaps to 9.75. 10.5 lies in neither frame
    // 10's shutter nor frame 11's (10.75 to 11.25) and stays as it is, while 10.8 falls in frame
    // 11's and snaps to 10.75.
    for (const Case& c : {Case{9.8, 9.75}, Case{10.25, 9.75}, Case{10.5, 10.5}, Case{10.8, 10.75}}) {
        // Raised by hand so that each pass asks for a new selection and does not depend on the
        // change of time alone.
        p.dirtyFlags |= MavoProcedural::RenderedStrands;
        ASSERT_TRUE(p.update(c.t));
        EXPECT_EQ(p.renderedStrandsTime, UsdTimeCode(c.snapped)) << c.t;
    }
}

TEST(MavoProceduralTest, GeometricAttributesOfUpdateFlags) {
    PoseStage s(1, 2);
    MavoProcedural p(s.fur, 0);
    using P = MavoProcedural;
    // The mask is compared as a plain number, so changing the values of the attribute enum breaks
    // this check even when the mapping is still right.
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::FurGeoPose | P::RenderedStrands), 0x6fu);
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::Widths), unsigned(P::CurveWidths));
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::Colors), unsigned(P::Primvars));
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::FurGeoPose), unsigned(P::Points | P::DebrisXforms));
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::FurGeoXform), unsigned(P::Transform | P::DebrisTransform));
    // This changes what p answers from here on: the mask expected next includes Primvars. The
    // checks above need a procedural without output primvars and must stay before it.
    p.setOutputPrimvars(MavoPrimvars::FrameM1);
    EXPECT_EQ(p.getGeometricAttrsFromFlags(P::IntersectorPose),
              unsigned(P::Points | P::DebrisXforms | P::Primvars));
}

// Three strands of four vertices on a growth mesh that moves, plus the render camera: the least
// that gives the cache several different motion samples.
struct CacheStage : PoseStage {
    CacheStage() : PoseStage(3, 4) {
        fur.CreateWidthAttr(VtValue(0.01f));
        fur.CreateTipScaleAttr(VtValue(1.0f));
        fur.CreateTipScaleOffsetAttr(VtValue(0.0f));
        UsdAttribute pts = UsdGeomMesh(stage->GetPrimAtPath(SdfPath("/Geo"))).GetPointsAttr();
        // The quad's height equals the time minus 10, so it is -1, 0 and 1 at the three samples.
        // Linear interpolation puts it at -0.25 when the shutter opens at 9.75.
        for (double t : {9.0, 10.0, 11.0}) {
            const float z = float(t - 10.0);
            pts.Set(VtArray<GfVec3f>{{0, 0, z}, {1, 0, z}, {1, 1, z}, {0, 1, z}}, t);
        }
        renderCamera(stage, -0.25, 0.25);
    }
};

TEST(MavoAnimPrimvarCacheTest, SamplesTheShutterAndHandsOutEarliestFirst) {
    CacheStage s;
    MavoProcedural p(s.fur, MavoPrimvars::FrameM1);
    p.updateTimeVaryingProperties();
    MavoAnimPrimvarCache cache;
    cache.updateCacheWithProcedural(p, 10.0, SdfPath("/Cam"));
    // The two shutter ends and the authored time between them. The mesh samples at 9 and 11 lie
    // outside the shutter and are not listed.
    EXPECT_EQ(cache.sampleTimes, (std::vector<double>{9.75, 10.0, 10.25}));
    ASSERT_EQ(cache.points.size(), 3u);
    ASSERT_EQ(cache.normals.size(), 3u);
    EXPECT_EQ(p.lastTime, UsdTimeCode(10.0)) << "left evaluated at the frame";
    // The growth mesh rises linearly: so do the strands, sample by sample.
    for (std::size_t k = 0; k < 3; ++k)
        EXPECT_NEAR(cache.points[k][1][2] - cache.points[1][1][2], float(cache.sampleTimes[k] - 10.0), 1e-5);

    float times[4] = {};
    VtValue values[4];
    // The fourth argument is the room in the output arrays. No room gives 0 samples, room for two
    // gives the earliest two, and room for four gives the three that exist.
    EXPECT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 0, times, values), 0u);
    ASSERT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 2, times, values), 2u);
    EXPECT_EQ(times[0], -0.25f);
    EXPECT_EQ(times[1], 0.0f);
    ASSERT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 4, times, values), 3u);
    EXPECT_EQ(times[2], 0.25f);
    // A second request before the next update gets the same samples.
    VtValue again[4];
    float againTimes[4] = {};
    ASSERT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 4, againTimes, again), 3u);
    for (int k = 0; k < 3; ++k) {
        ASSERT_TRUE(again[k].IsHolding<VtArray<GfVec3f>>());
        EXPECT_EQ(again[k].UncheckedGet<VtArray<GfVec3f>>(), values[k].UncheckedGet<VtArray<GfVec3f>>());
        // Two empty arrays would pass the comparison above, so this makes sure that the first
        // request did not drain the cache.
        EXPECT_FALSE(again[k].UncheckedGet<VtArray<GfVec3f>>().empty());
        EXPECT_EQ(againTimes[k], times[k]);
    }
    // This primvar is available because FrameM1 was passed when the procedural was made.
    ASSERT_EQ(cache.copyPrimvarSamples(MavoPrimvarTokens->frame_m1, p, 10.0, 4, times, values), 3u);
    // The widths are authored without time samples, so one value at offset 0 is enough although
    // the points have three.
    EXPECT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->widths, p, 10.0, 4, times, values), 1u);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_EQ(cache.copyPrimvarSamples(TfToken("noSuchAttribute"), p, 10.0, 4, times, values), 0u);
    // The growth surface's transform has no samples of its own: the shutter's two ends.
    GfMatrix4d xf[4];
    ASSERT_EQ(cache.copyXformSamples(p, 10.0, 4, times, xf), 2u);
    EXPECT_EQ(times[0], -0.25f);
    EXPECT_EQ(times[1], 0.25f);
}

// An empty camera path and a path that is not the render camera's must both fall back to a single
// sample.
TEST(MavoAnimPrimvarCacheTest, WithoutTheRenderCameraOneSampleAtTheFrame) {
    CacheStage s;
    MavoProcedural p(s.fur, 0);
    p.updateTimeVaryingProperties();
    MavoAnimPrimvarCache cache;
    for (const SdfPath& camera : {SdfPath(), SdfPath("/Other")}) {
        cache.updateCacheWithProcedural(p, 10.0, camera);
        EXPECT_TRUE(cache.sampleTimes.empty());
        // Filled with 5 so that the 0 expected below proves that the time was written.
        float times[2] = {5, 5};
        VtValue values[2];
        ASSERT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 2, times, values), 1u);
        EXPECT_EQ(times[0], 0.0f);
        VtArray<GfVec3f> now;
        // Read from the procedural itself, which must agree with the value handed out for the
        // frame.
        p.getVertexPositions(now);
        EXPECT_EQ(values[0].UncheckedGet<VtArray<GfVec3f>>(), now);
        GfMatrix4d xf[2];
        EXPECT_EQ(cache.copyXformSamples(p, 10.0, 2, times, xf), 1u);
    }
}

// A constant primvar on the growth prim wins over the generated strand ids: the result is the
// plain int 42, not an array.
TEST(MavoAnimPrimvarCacheTest, AnAuthoredConstantPrimvarTakesThePlaceOfStrandIds) {
    CacheStage s;
    UsdGeomPrimvarsAPI(s.prim)
        .CreatePrimvar(TfToken("id"), SdfValueTypeNames->Int, UsdGeomTokens->constant)
        .Set(42);
    // Has the same name as the strand positions but holds an int, so a wrong replacement would
    // show in the type of the value.
    UsdGeomPrimvarsAPI(s.prim)
        .CreatePrimvar(TfToken("points"), SdfValueTypeNames->Int, UsdGeomTokens->constant)
        .Set(1);
    MavoProcedural p(s.fur, MavoPrimvars::Id);
    MavoAnimPrimvarCache cache;
    cache.updateCacheWithProcedural(p, 10.0, SdfPath());
    float times[1];
    VtValue values[1];
    ASSERT_EQ(cache.copyPrimvarSamples(MavoPrimvarTokens->id, p, 10.0, 1, times, values), 1u);
    ASSERT_TRUE(values[0].IsHolding<int>());
    EXPECT_EQ(values[0].UncheckedGet<int>(), 42);
    ASSERT_EQ(cache.copyPrimvarSamples(UsdGeomTokens->points, p, 10.0, 1, times, values), 1u);
    EXPECT_TRUE(values[0].IsHolding<VtArray<GfVec3f>>()) << "points are never replaced";
}

}  // namespace

namespace {

TEST(MavoAnimPrimvarCacheTest, DensitiesAreSampledWithThePoints) {
    CacheStage s;
    s.fur.CreateLocalDensityRadiusAttr(VtValue(0.5f));
    s.fur.CreateLocalDensityFractionOfStrandsAttr(VtValue(1.0f));
    s.fur.CreateLocalDensitySourcePoseAttr(VtValue(TfToken("current")));
    MavoProcedural p(s.fur, MavoPrimvars::LocalDensity);
    p.updateTimeVaryingProperties();
    MavoAnimPrimvarCache cache;
    cache.updateCacheWithProcedural(p, 10.0, SdfPath("/Cam"));
    ASSERT_EQ(cache.densities.size(), 3u);
    float times[3];
    VtValue values[3];
    ASSERT_EQ(cache.copyPrimvarSamples(MavoPrimvarTokens->localDensity, p, 10.0, 3, times, values), 3u);
    // Index 1 is the sample at the frame. Three strands give 18 values, six each: the four
    // vertices and one end point added on either side.
    EXPECT_EQ(values[1].UncheckedGet<VtArray<float>>().size(), 3u * 6);
    ASSERT_EQ(cache.copyPrimvarSamples(MavoPrimvarTokens->localDensityGradient, p, 10.0, 3, times, values),
              3u);
    EXPECT_TRUE(values[2].IsHolding<VtArray<GfVec3f>>());
}

}  // namespace
