// Value queries through the imaging driver: what Hydra reads of the fur rprim, the instancers and
// the placeholders equals the procedural's own outputs; one evaluation per time however many Hydra
// prims ask, on many threads; the primvars declared per request.
#include <gtest/gtest.h>
#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>
#include <procedural/MavoAnimPrimvarCache.h>
#include <procedural/MavoPrimvars.h>

#include <omp.h>

#include <algorithm>
#include <cstring>
#include <thread>

#include "../usdeval/EvalTestSupport.h"
#include "FurImagingSupport.h"

// Each test authors fur nodes on an in-memory stage, hands it to an imaging driver and compares
// the driver's answers with a procedural's getters. Control runs from Populate, which gives each
// fur node a cache entry, through UpdateForTime, which evaluates the entry's procedural, to
// Primvars, Get and SamplePrimvar, which read the result. The hub is the cache entry: the strands
// and the debris instancer of a node answer from its one procedural, and its evaluations counter
// shows whether work was shared or repeated. An update must come before the queries at a time, and
// tests that sample over the shutter name the camera before they populate.
PXR_NAMESPACE_USING_DIRECTIVE
using furimaging::Imaging;

namespace {

// Two fur nodes on one moving surface, one with debris, a render camera with a shutter.
struct TwoFurs {
    // Created by the member initialiser, before the constructor body authors into it. Every
    // TwoFurs owns a stage of its own, so the primvars and attributes one test adds do not reach
    // another.
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    TwoFurs() {
        furimaging::registerPlugins();
        jentra::MavoUsdFurNode a = furimaging::furNode(stage, "/World/groom", "/World/body");
        furimaging::furNode(stage, "/World/other", "/World/body", 3, 3);
        // The three entries in braces become the three instance transforms the value test expects
        // of the debris instancer.
        furimaging::debrisNode(stage, "/World/d1", 2, {0, 1, 3});
        a.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
        // Shutter times are offsets from the frame: at 2.0 the interval is 1.75 to 2.25. The
        // camera matters only to tests that pass its path to SetCameraForSampling.
        furimaging::renderCamera(stage, -0.25, 0.25);
    }
};

// Name, interpolation and role must all match in one descriptor, so a primvar declared with the
// right name but the wrong role or interpolation counts as absent.
bool hasPrimvar(const HdPrimvarDescriptorVector& v, const char* name, HdInterpolation interp, const TfToken& role) {
    return std::find(v.begin(), v.end(), HdPrimvarDescriptor(TfToken(name), interp, role)) != v.end();
}
// Looks at the name alone, which suits checks that a primvar is missing whatever its interpolation
// or role would have been.
bool named(const HdPrimvarDescriptorVector& v, const TfToken& name) {
    return std::any_of(v.begin(), v.end(), [&](const HdPrimvarDescriptor& d) { return d.name == name; });
}

TEST(FurNodeAdapterValuesTest, HydraReadsWhatTheProceduralGivesAtTheSameTimesAndShutter) {
    TwoFurs s;
    Imaging im(s.stage);
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    im.driver.Populate();
    // Inside this test the variable hides the helper function of the same name, so declarations
    // are checked with hasPrimvar here.
    UsdImagingInstancerContext named;
    named.instancerCachePath = SdfPath("/Inst");
    // The second fur node is populated again, this time below an instancer, which yields the entry
    // tagged FurInstancer that is looked up near the end of the test.
    im.driver.PopulateUnder(SdfPath("/World/other"), named);
    const SdfPath groom("/World/groom"), debris("/World/groom{debris=default}");

    // The same fur node evaluated on its own, through its own motion cache.
    MavoProcedural reference(jentra::MavoUsdFurNode(s.stage->GetPrimAtPath(groom)), 0);
    reference.updateTimeVaryingProperties();
    MavoAnimPrimvarCache referenceCache;
    // The two times cover both shutter cases: 1.75 to 2.25 holds the surface's sample at 2, while
    // 2.25 to 2.75 holds none.
    for (double t : {2.0, 2.5}) {
        im.driver.UpdateForTime(UsdTimeCode(t));
        // The reference's getters take no time argument, so it has to be brought to t before they
        // are read. The same camera path as the driver's gives both the same shutter.
        referenceCache.updateCacheWithProcedural(reference, t, SdfPath("/Cam"));
        VtArray<GfVec3f> points;
        reference.getVertexPositions(points);
        // Two empty arrays would compare equal, so the comparisons below prove something only once
        // the reference is known to have points.
        ASSERT_FALSE(points.empty());
        // Comparing as VtValue checks the held type as well as the elements.
        EXPECT_EQ(im.driver.Get(groom, UsdGeomTokens->points, t), VtValue(points)) << t;
        VtArray<float> widths;
        reference.getVertexWidths(widths);
        EXPECT_EQ(im.driver.Get(groom, UsdGeomTokens->widths, t), VtValue(widths));
        VtArray<GfVec3f> colors;
        reference.getVertexColors(colors);
        EXPECT_EQ(im.driver.Get(groom, HdTokens->displayColor, t), VtValue(colors));
        const VtValue topology = im.driver.GetTopology(groom, t);
        // This has to stop the test on failure, because UncheckedGet on the next line does not
        // check the held type.
        ASSERT_TRUE(topology.IsHolding<HdBasisCurvesTopology>());
        const HdBasisCurvesTopology& topo = topology.UncheckedGet<HdBasisCurvesTopology>();
        VtIntArray counts;
        reference.getCurveVertexCounts(counts);
        EXPECT_EQ(topo.GetCurveVertexCounts(), counts);
        EXPECT_EQ(topo.GetCurveType(), HdTokens->cubic);
        EXPECT_EQ(topo.GetCurveBasis(), HdTokens->bSpline);
        EXPECT_EQ(topo.GetCurveWrap(), HdTokens->nonperiodic);
        EXPECT_FALSE(topo.HasIndices());
        // Motion samples over the shutter: the reference cache's, earliest first.
        float times[4], refTimes[4];
        VtValue values[4], refValues[4];
        // Room for four samples is one more than the most expected here, so the buffer's size does
        // not decide the count.
        const size_t n = im.driver.SamplePrimvar(groom, UsdGeomTokens->points, t, 4, times, values);
        ASSERT_EQ(n, referenceCache.copyPrimvarSamples(UsdGeomTokens->points, reference, t, 4, refTimes, refValues));
        // At 2 the surface has a sample inside the shutter; at 2.5 only the shutter's ends count.
        const size_t expected = t == 2.0 ? 3u : 2u;
        ASSERT_EQ(n, expected) << "shutter open, the surface's samples inside, shutter close";
        // The ends can be compared exactly, since 0.25 has an exact single-precision form.
        EXPECT_EQ(times[0], -0.25f);
        EXPECT_EQ(times[n - 1], 0.25f);
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(times[k], refTimes[k]);
            EXPECT_EQ(values[k], refValues[k]);
        }
        // A second request before the next evaluation (another pass) gets the same samples.
        float again[4];
        VtValue againValues[4];
        ASSERT_EQ(im.driver.SamplePrimvar(groom, UsdGeomTokens->points, t, 4, again, againValues), n);
        for (size_t k = 0; k < n; ++k) {
            EXPECT_EQ(againValues[k], values[k]);
            // Equality alone would also hold for two empty arrays; this shows that the first
            // reader did not take the samples out of the cache.
            EXPECT_FALSE(againValues[k].UncheckedGet<VtArray<GfVec3f>>().empty());
        }
        // The debris instancer answers the procedural's instance transforms.
        VtArray<GfMatrix4d> xforms;
        reference.getDebrisInstanceXforms(xforms);
        ASSERT_EQ(xforms.size(), 3u);
        EXPECT_EQ(im.driver.Get(debris, HdInstancerTokens->instanceTransform, t), VtValue(xforms));
        // The instancer must return as many samples as the points did, so that strands and debris
        // blur over the same shutter times.
        ASSERT_EQ(im.driver.SamplePrimvar(debris, HdInstancerTokens->instanceTransform, t, 4, times, values), n);
        // With three samples, index 1 is the one at offset 0 and must equal the transforms read
        // for the frame. With two there are only the shutter's ends, so nothing matches the frame
        // itself.
        if (n == 3) {
            EXPECT_EQ(values[1], VtValue(xforms)) << "the frame's own sample";
        }
        // The instancer answers for its transforms but not for points: such a key gives a count of
        // zero.
        EXPECT_EQ(im.driver.SamplePrimvar(debris, HdTokens->points, t, 4, times, values), 0u);
    }

    // The instanced fur node: its rprim below its instancer, one identity instance.
    const SdfPath otherRprim = im.calls("InsertRprim").back().cachePath;
    auto a = im.adapter(groom);
    const MavoCacheEntry* other = nullptr;
    // The path of the instanced entry is made during population, so the entry is found by its tag
    // rather than by a path written here.
    for (const auto& kv : a->primCache().slots())
        if (kv.second.tag() == MavoCacheEntryPtr::FurInstancer) other = kv.second.get();
    ASSERT_TRUE(other);
    im.driver.UpdateForTime(UsdTimeCode(3.0));
    EXPECT_EQ(im.driver.Get(other->instancerPath, HdInstancerTokens->instanceTransform, 3.0),
              VtValue(VtArray<GfMatrix4d>(1, GfMatrix4d(1.0))));
    EXPECT_TRUE(hasPrimvar(im.driver.Primvars(other->instancerPath), "instanceTransform", HdInterpolationInstance,
                           HdPrimvarRoleTokens->none));
    float t1[2];
    VtValue v1[2];
    // The identity transform does not move, so one sample at offset 0 is enough although a shutter
    // is set and the buffer has room for two.
    ASSERT_EQ(im.driver.SamplePrimvar(other->instancerPath, HdInstancerTokens->instanceTransform, 3.0, 2, t1, v1), 1u);
    EXPECT_EQ(t1[0], 0.0f);
    EXPECT_FALSE(im.driver.Get(other->cachePath, UsdGeomTokens->points, 3.0).IsEmpty());
    (void)otherRprim;
}

// A groom on a still surface whose only animation is its skinning surface's points: the motion
// samples of its points are the shutter's ends and every skinning sample between them.
TEST(FurNodeAdapterValuesTest, SkinningPointSamplesAreMotionSamples) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    evaltest::quad<jentra::MavoUsdFurGeo>(stage, "/World/body");
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    // Six zeros, one for each strand of the default fur node.
    fur.GetPrim()
        .CreateAttribute(TfToken("mavoFur:groomPose:ClumpID"), SdfValueTypeNames->IntArray)
        .Set(VtArray<int>(6, 0));
    // With the shutter at 1.75 to 2.25, the samples at 1.9 and 2.1 fall inside and 3.0 falls
    // outside. Adding the two ends gives the four times expected below.
    evaltest::skinningSurface(stage, "/World/skin", {1.9, 2.1, 3.0});
    fur.CreateSkinningNodesRel().AddTarget(SdfPath("/World/skin"));
    furimaging::renderCamera(stage, -0.25, 0.25);
    Imaging im(stage);
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    // Error output is held back so that it can be printed with the sample count if that is wrong.
    // The capture is ended before the first assertion, which could otherwise leave the test with
    // it still running.
    testing::internal::CaptureStderr();
    im.driver.UpdateForTime(UsdTimeCode(2.0));
    float times[6];
    VtValue values[6];
    const size_t n = im.driver.SamplePrimvar(groom, UsdGeomTokens->points, 2.0, 6, times, values);
    const std::string err = testing::internal::GetCapturedStderr();
    ASSERT_EQ(n, 4u) << err;
    const float expected[] = {-0.25f, -0.1f, 0.1f, 0.25f};
    // A tolerance is needed because 1.9 and 2.1 have no exact binary form, so their offsets from
    // 2.0 are not exactly 0.1.
    for (size_t k = 0; k < n; ++k) EXPECT_NEAR(times[k], expected[k], 1e-6f) << k;
    // Vertex 3 of a strand is a skinned one: it moves with the surface's z between the samples.
    const VtArray<GfVec3f>& at19 = values[1].UncheckedGet<VtArray<GfVec3f>>();
    const VtArray<GfVec3f>& at21 = values[2].UncheckedGet<VtArray<GfVec3f>>();
    ASSERT_EQ(at19.size(), at21.size());
    // Guards the index 3 used below, in the first strand.
    ASSERT_GT(at19.size(), 3u);
    // The surface's z grows as fast as time, so the 0.2 between the samples at 1.9 and 2.1 appears
    // as 0.2 in the vertex.
    EXPECT_NEAR(at21[3][2] - at19[3][2], 0.2f, 1e-4f);
}

TEST(FurNodeAdapterValuesTest, OneEvaluationPerTimeAndTheFullTimeTellsFramesApart) {
    TwoFurs s;
    Imaging im(s.stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    // The entry stays the same throughout the test, so its counter can be followed from one step
    // to the next.
    const MavoCacheEntry* e = a->entryOf(groom);
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    EXPECT_EQ(e->evaluations.load(), 1u) << "the rprim and the debris instancer share one evaluation";
    // Asked again at the same time: no evaluation, the caller's own primvars declared.
    im.driver.Delegate();
    // Calls the adapter directly, which leaves the choice of dirty bits to the test instead of the
    // driver.
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(1.0), HdChangeTracker::DirtyWidths);
    EXPECT_EQ(e->evaluations.load(), 1u);
    EXPECT_TRUE(named(im.driver.Primvars(groom), HdTokens->widths));
    // An edit in between invalidates: the same time evaluates again.
    a->ProcessPropertyChange(s.stage->GetPrimAtPath(groom), groom, TfToken("strands:width"));
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(1.0), HdChangeTracker::DirtyWidths);
    // No value on the stage was changed, so the extra evaluation comes from the change notice
    // alone and not from a comparison of values.
    EXPECT_EQ(e->evaluations.load(), 2u);
    // 100000 and 100000.004 are one float apart at most: they are two times all the same.
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(100000.0), HdChangeTracker::DirtyPoints);
    EXPECT_EQ(e->evaluations.load(), 3u);
    // Builds a coarser key to show why the full double must be compared. The copy through memcpy
    // reads the float's bits without breaking the aliasing rules.
    auto oldKey = [](double t) {
        const float f = float(t);
        std::uint32_t bits;
        std::memcpy(&bits, &f, sizeof bits);
        return bits & ~1u;
    };
    // Near 100000 neighbouring floats are 0.0078125 apart, so 100000.004 rounds up to the next
    // one. The bits of 100000 end in 0 and those of its neighbour in 1, so clearing the last bit
    // makes them equal.
    EXPECT_EQ(oldKey(100000.0), oldKey(100000.004)) << "one key in single precision with its lowest bit cleared";
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(100000.004), HdChangeTracker::DirtyPoints);
    EXPECT_EQ(e->evaluations.load(), 4u);
    EXPECT_EQ(e->procedural->lastTime, UsdTimeCode(100000.004));
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(100000.004), HdChangeTracker::DirtyPoints);
    EXPECT_EQ(e->evaluations.load(), 4u);
    // No flags: nothing at all.
    a->UpdateForTime(s.stage->GetPrimAtPath(groom), groom, UsdTimeCode(7.0), HdChangeTracker::DirtyVisibility);
    // Time 7 has not been evaluated before, so it is the missing evaluation flag, not a reused
    // result, that keeps the count at four.
    EXPECT_EQ(e->evaluations.load(), 4u) << "visibility is no evaluation flag";
}

TEST(FurNodeAdapterValuesTest, DisplayColorIsDeclaredUnlessAuthoredOrForTheSorvaneDelegate) {
    // Each kind starts with a fresh stage and imaging object, so no declaration carries over from
    // one delegate to the next.
    for (int kind : {2, 3, 1}) {
        TwoFurs s;
        std::unique_ptr<HdRenderDelegate> rd;
        if (kind == 1) rd.reset(new usdsim::HdDravikRenderDelegate);
        if (kind == 2) rd.reset(new usdsim::HdSorvaneRenderDelegate);
        if (kind == 3) rd.reset(new usdsim::HdPlainTestRenderDelegate);
        // Ownership of the delegate moves into the imaging object, so rd must not be used after
        // this.
        Imaging im(s.stage, std::move(rd));
        im.driver.Populate();
        const SdfPath groom("/World/groom"), other("/World/other");
        // Checked first, because the displayColor expectation below depends on the adapter having
        // recognised the delegate.
        ASSERT_EQ(im.adapter(groom)->renderDelegateKind(), kind);
        im.driver.UpdateForTime(UsdTimeCode(1.0));
        EXPECT_EQ(hasPrimvar(im.driver.Primvars(groom), "displayColor", HdInterpolationVertex,
                             HdPrimvarRoleTokens->color),
                  kind != 2)
            << kind;
        EXPECT_TRUE(hasPrimvar(im.driver.Primvars(groom), "points", HdInterpolationVertex, HdPrimvarRoleTokens->point));
        EXPECT_TRUE(hasPrimvar(im.driver.Primvars(groom), "widths", HdInterpolationVertex, HdPrimvarRoleTokens->none));
        EXPECT_TRUE(hasPrimvar(im.driver.Primvars(SdfPath("/World/groom{debris=default}")), "instanceTransform",
                               HdInterpolationInstance, HdPrimvarRoleTokens->none));
    }
    // An authored constant displayColor: its own descriptor, no vertex fallback, and its value.
    TwoFurs s;
    // Authored before the imaging object is made, so the primvar is already there when the node is
    // populated.
    UsdGeomPrimvarsAPI(s.stage->GetPrimAtPath(SdfPath("/World/groom")))
        .CreatePrimvar(TfToken("displayColor"), SdfValueTypeNames->Color3f, UsdGeomTokens->constant)
        .Set(GfVec3f(1, 0, 0));
    Imaging im(s.stage);
    im.driver.Populate();
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    const SdfPath groom("/World/groom");
    EXPECT_TRUE(hasPrimvar(im.driver.Primvars(groom), "displayColor", HdInterpolationConstant,
                           HdPrimvarRoleTokens->color));
    // Needed besides the check above, since a list holding both descriptors would pass that one
    // and declare the colour twice.
    EXPECT_FALSE(hasPrimvar(im.driver.Primvars(groom), "displayColor", HdInterpolationVertex,
                            HdPrimvarRoleTokens->color));
    // The answer is a single colour as authored, not an array with one entry per vertex.
    EXPECT_EQ(im.driver.Get(groom, HdTokens->displayColor, 1.0), VtValue(GfVec3f(1, 0, 0)));
}

TEST(FurNodeAdapterValuesTest, OutputPrimvarsAreDeclaredAndAnsweredByTheirGetters) {
    TwoFurs s;
    UsdPrim prim = s.stage->GetPrimAtPath(SdfPath("/World/groom"));
    // Names two outputs in one string separated by a space; they must be authored before the
    // update that evaluates the node.
    prim.CreateAttribute(TfToken("mavoForcePrimvars"), SdfValueTypeNames->String).Set(std::string("base_points id"));
    Imaging im(s.stage);
    im.driver.Populate();
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    const SdfPath groom("/World/groom");
    const MavoCacheEntry* e = im.adapter(groom)->entryOf(groom);
    // The mask covers two bits, 0x10 and 0x40, and both must be set. Other bits may be set as well
    // without failing the check.
    ASSERT_EQ(e->procedural->getOutputPrimvars() & 0x50u, 0x50u);
    const HdPrimvarDescriptorVector pv = im.driver.Primvars(groom);
    EXPECT_TRUE(hasPrimvar(pv, "base_points", HdInterpolationUniform, HdPrimvarRoleTokens->point));
    // The string names only base_points, yet the normals come with it: one getter fills both
    // arrays.
    EXPECT_TRUE(hasPrimvar(pv, "base_normals", HdInterpolationUniform, HdPrimvarRoleTokens->normal));
    EXPECT_TRUE(hasPrimvar(pv, "id", HdInterpolationUniform, HdPrimvarRoleTokens->none));
    EXPECT_FALSE(named(pv, TfToken("pref")));
    VtArray<GfVec3f> points, normals;
    e->procedural->getUniformStrandBase(points, normals);
    // Uniform primvars carry one value per curve, hence six for six strands, however many vertices
    // each has.
    ASSERT_EQ(points.size(), 6u);
    EXPECT_EQ(im.driver.Get(groom, TfToken("base_points"), 1.0), VtValue(points));
    EXPECT_EQ(im.driver.Get(groom, TfToken("base_normals"), 1.0), VtValue(normals));
    VtArray<int> ids;
    e->procedural->getUniformStrandIds(ids);
    EXPECT_EQ(im.driver.Get(groom, TfToken("id"), 1.0), VtValue(ids));
    // Any other key is an exported strand attribute, or nothing.
    EXPECT_EQ(im.driver.Get(groom, TfToken("noSuchAttribute"), 1.0),
              e->procedural->getExtraStrandPrimvarValue("noSuchAttribute"));
    EXPECT_EQ(im.driver.Get(groom, TfToken(), 1.0), e->procedural->getExtraStrandPrimvarValue(""));
}

// Groom attributes beyond the fixed outputs are declared, answered by Get and sampled too: one
// sample of the value Get gives, whatever the shutter.
TEST(FurNodeAdapterValuesTest, ExtraStrandAttributesAreSampledAsTheyAreGot) {
    TwoFurs s;
    UsdPrim prim = s.stage->GetPrimAtPath(SdfPath("/World/groom"));
    // The primvar is published without its mavoFur:groomPose: prefix, so the queries below ask for
    // Stiffness alone.
    prim.CreateAttribute(TfToken("mavoFur:groomPose:Stiffness"), SdfValueTypeNames->FloatArray)
        .Set(VtArray<float>{0.5f, 1.5f, 2.5f, 3.5f, 4.5f, 5.5f});
    VtArray<GfVec3f> tints;
    // Every entry differs, so a wrong order would show: entry 3 is (3, 1, -3), which is what the
    // check near the end expects.
    for (int k = 0; k < 6; ++k) tints.push_back(GfVec3f(float(k), 1.0f, -float(k)));
    prim.CreateAttribute(TfToken("mavoFur:groomPose:Tint"), SdfValueTypeNames->Vector3fArray).Set(tints);
    Imaging im(s.stage);
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    im.driver.UpdateForTime(UsdTimeCode(2.0));
    const HdPrimvarDescriptorVector pv = im.driver.Primvars(groom);
    for (const char* name : {"Stiffness", "Tint"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(named(pv, TfToken(name)));
        const VtValue got = im.driver.Get(groom, TfToken(name), 2.0);
        ASSERT_FALSE(got.IsEmpty());
        // Filled with 9 so that a time slot left unwritten cannot pass for the expected offset 0.
        float times[4] = {9, 9, 9, 9};
        VtValue values[4];
        ASSERT_EQ(im.driver.SamplePrimvar(groom, TfToken(name), 2.0, 4, times, values), 1u);
        EXPECT_EQ(times[0], 0.0f);
        EXPECT_EQ(values[0], got);
    }
    const VtValue stiffness = im.driver.Get(groom, TfToken("Stiffness"), 2.0);
    // The attribute's element type must survive the way through the groom: floats stay floats and
    // vectors stay vectors.
    ASSERT_TRUE(stiffness.IsHolding<VtArray<float>>());
    EXPECT_EQ(stiffness.UncheckedGet<VtArray<float>>().size(), 6u);
    const VtValue tint = im.driver.Get(groom, TfToken("Tint"), 2.0);
    ASSERT_TRUE(tint.IsHolding<VtArray<GfVec3f>>());
    EXPECT_EQ(tint.UncheckedGet<VtArray<GfVec3f>>()[3], GfVec3f(3, 1, -3));
    float times[2];
    VtValue values[2];
    EXPECT_EQ(im.driver.SamplePrimvar(groom, TfToken("noSuchAttribute"), 2.0, 2, times, values), 0u);
}

TEST(FurNodeAdapterValuesTest, TopologyIsLinearForAnyOtherBasisAndPlaceholdersAnswerNeutrally) {
    TwoFurs s;
    Imaging im(s.stage);
    im.driver.Populate();
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    // The adapter hands out its entry as const; the cast lets the test switch the basis without
    // authoring it on the stage.
    MavoCacheEntry* e = const_cast<MavoCacheEntry*>(a->entryOf(groom));
    // Written after the evaluation and followed by no update, so GetTopology has to read the
    // procedural's current basis when asked.
    e->procedural->basis = 0;
    const HdBasisCurvesTopology topo = im.driver.GetTopology(groom, 1.0).UncheckedGet<HdBasisCurvesTopology>();
    EXPECT_EQ(topo.GetCurveType(), HdTokens->linear);
    EXPECT_EQ(topo.GetCurveBasis(), HdTokens->bSpline);
    EXPECT_FALSE(topo.HasIndices());
    e->procedural->basis = 1;
    // An invalid prim is enough here, because the cache path alone leads to the entry.
    EXPECT_EQ(a->GetExtent(UsdPrim(), groom, 1.0), e->procedural->getExtent());

    // The placeholder stands for the fur's surface in the render index. Its queries are made with
    // the surface prim, but the answers do not come from that prim's geometry.
    const SdfPath placeholder = e->furGeoDependency;
    const UsdPrim body = s.stage->GetPrimAtPath(SdfPath("/World/body"));
    EXPECT_TRUE(im.driver.Get(placeholder, UsdGeomTokens->points, 1.0).IsEmpty());
    EXPECT_TRUE(im.driver.GetTopology(placeholder, 1.0).IsEmpty());
    const GfRange3d empty = im.driver.GetExtent(placeholder, 1.0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(a->GetTransform(body, placeholder, 1.0), GfMatrix4d(1.0));
    float times[3] = {9, 9, 9};
    GfMatrix4d xf[3];
    ASSERT_EQ(a->SampleTransform(body, placeholder, 1.0, 3, times, xf), 1u);
    EXPECT_EQ(times[0], 0.0f);
    EXPECT_EQ(xf[0], GfMatrix4d(1.0));
    // Invisible and of guide purpose: the placeholder is there to carry changes of the surface,
    // not to be drawn.
    EXPECT_FALSE(a->GetVisible(body, placeholder, 1.0));
    EXPECT_EQ(a->GetPurpose(body, placeholder, TfToken()), UsdGeomTokens->guide);
    EXPECT_TRUE(a->GetMaterialId(body, placeholder, 1.0).IsEmpty());
    // Points stay declared although Get returns nothing for them.
    EXPECT_TRUE(hasPrimvar(im.driver.Primvars(placeholder), "points", HdInterpolationVertex,
                           HdPrimvarRoleTokens->point));
    // The fur rprim and the debris instancer sit at the procedural's fur transform.
    const UsdPrim fur = s.stage->GetPrimAtPath(groom);
    // Both prims read the same transform of the shared procedural, which keeps debris and strands
    // together.
    EXPECT_EQ(a->GetTransform(fur, groom, 1.0), e->procedural->furWorldXform);
    EXPECT_EQ(a->GetInstancerTransform(fur, SdfPath("/World/groom{debris=default}"), 1.0),
              e->procedural->furWorldXform);
    EXPECT_TRUE(a->GetVisible(fur, groom, 1.0));
    EXPECT_EQ(a->GetPurpose(fur, groom, TfToken()), UsdGeomTokens->default_);
    // A path that is none of the adapter's.
    EXPECT_EQ(a->SampleTransform(fur, SdfPath("/Nowhere"), 1.0, 3, times, xf), 0u);
    // An unknown path gets neutral answers of the matching kind: no samples, an empty token, not
    // visible.
    EXPECT_EQ(a->GetPurpose(fur, SdfPath("/Nowhere"), TfToken()), TfToken());
    EXPECT_FALSE(a->GetVisible(fur, SdfPath("/Nowhere"), 1.0));
}

TEST(FurNodeAdapterValuesTest, PrototypeQueriesGoToTheirOwnAdapterWithoutTheInstanceIndexBit) {
    TwoFurs s;
    Imaging im(s.stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    const MavoCacheEntry* e = a->entryOf(groom);
    const SdfPath proto = e->prototypeCachePath(0);
    // The test mesh adapter records the updates it receives, which shows exactly what the fur
    // adapter passes on.
    auto mesh = std::dynamic_pointer_cast<FurTestMeshAdapter>(e->debrisAdapters[0]);
    ASSERT_TRUE(mesh);
    // Drops whatever was recorded before, so that only the calls below are counted.
    mesh->updates.clear();
    // Taking the instance-index bit away leaves no bits, and then the call is not forwarded at
    // all.
    a->UpdateForTime(UsdPrim(), proto, 1.0, HdChangeTracker::DirtyInstanceIndex);
    EXPECT_TRUE(mesh->updates.empty()) << "nothing left to ask for";
    a->UpdateForTime(UsdPrim(), proto, 1.0, HdChangeTracker::DirtyInstanceIndex | HdChangeTracker::DirtyPoints);
    ASSERT_EQ(mesh->updates.size(), 1u);
    // Two bits go in and one comes out, while the cache path is passed on unchanged.
    EXPECT_EQ(mesh->updates[0].bits, HdDirtyBits(HdChangeTracker::DirtyPoints));
    EXPECT_EQ(mesh->updates[0].cachePath, proto);
    EXPECT_EQ(a->GetExtent(UsdPrim(), proto, 1.0), GfRange3d(GfVec3d(0), GfVec3d(1)));
    HdDirtyBits bits = 0;
    a->TrackVariability(UsdPrim(), proto, &bits);
    // The bits come from the prototype's own adapter, as the unit-cube extent above does.
    EXPECT_EQ(bits, HdDirtyBits(HdChangeTracker::DirtyExtent));
}

// Sixteen callers at once on sixteen Hydra prims of one fur node at a new time: one evaluation,
// and every caller's primvars declared. Each caller keeps the evaluation's parallel loops on its
// own thread: the OpenMP runtime is not instrumented for ThreadSanitizer, which this test runs
// under, and those loops have tests of their own.
TEST(FurNodeAdapterThreads, SixteenCallersAtANewTimeMakeOneEvaluation) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body", 40, 5);
    furimaging::debrisNode(stage, "/World/d1", 10, {0, 1, 2, 3});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    // The skinning node and the intersector below are there to add placeholders, which brings the
    // number of Hydra prims past sixteen.
    UsdGeomXform::Define(stage, SdfPath("/Rig/skin"));
    fur.CreateSkinningNodesRel().SetTargets({SdfPath("/Rig/skin")});
    furimaging::quad(stage, "/World/wall");
    fur.CreateIntersectorsRel().SetTargets({SdfPath("/World/wall")});
    furimaging::renderCamera(stage, -0.25, 0.25);
    Imaging im(stage);
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    UsdImagingInstancerContext ctx;
    ctx.instancerCachePath = SdfPath("/Inst");
    im.driver.PopulateUnder(SdfPath("/World/groom"), ctx);
    std::shared_ptr<MavoFurNodePrimAdapter> a = im.furAdapter();
    ASSERT_TRUE(a);
    // The stage has one fur node, so the entry can be taken from whichever slot comes first.
    const MavoCacheEntry* e = a->primCache().slots().begin()->second.get();
    // The rprim and the debris instancer first, then the instancer, placeholders and prototypes.
    const HdDirtyBits furBits = HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyPrimvar | HdChangeTracker::DirtyWidths;
    // These two lead the list so that cutting it to sixteen cannot drop them; they are the prims
    // whose primvars are checked after each round.
    std::vector<std::pair<SdfPath, HdDirtyBits>> work{{e->cachePath, furBits}, {e->debrisInstancerPath(), furBits}};
    for (const auto& kv : a->primCache().slots())
        if (kv.first != e->cachePath && kv.first != e->debrisInstancerPath())
            work.emplace_back(kv.first, HdChangeTracker::DirtyPoints | HdChangeTracker::DirtyPrimvar);
    ASSERT_GE(work.size(), 16u) << "rprim, two instancers, four placeholders, ten prototypes";
    // One prim for each thread: 1 + 2 + 4 + 10 makes 17, so the last is left out.
    work.resize(16);
    // The second round starts from an entry that already holds a result, so it also covers the
    // step from one time to another under contention.
    for (int round = 0; round < 2; ++round) {
        const double time = 2.0 + 0.5 * round;
        const std::uint64_t before = e->evaluations.load();
        // A starting gate: each thread counts it down and spins until it reaches zero, so the
        // calls overlap instead of following the order in which the threads were created.
        std::atomic<int> waiting{16};
        std::vector<std::thread> threads;
        // The index is captured by value, because the loop goes on changing it while the threads
        // run.
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&, t] {
                // The setting belongs to the thread that makes it, so it has to be made inside
                // each one and not before they start.
                omp_set_num_threads(1);
                --waiting;
                while (waiting.load() > 0) std::this_thread::yield();
                a->UpdateForTime(im.driver.Prim(work[t].first), work[t].first, UsdTimeCode(time), work[t].second);
            });
        // All threads must have ended before the counter is read and before the gate and the
        // vector they refer to go out of scope.
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(e->evaluations.load(), before + 1) << "round " << round;
        EXPECT_EQ(e->procedural->lastTime, UsdTimeCode(time));
        const HdPrimvarDescriptorVector pv = im.driver.Primvars(e->cachePath);
        // Callers asked with different bits, so these declarations show that the caller that
        // evaluated did not displace what the others requested.
        EXPECT_TRUE(named(pv, HdTokens->points));
        EXPECT_TRUE(named(pv, HdTokens->widths));
        EXPECT_TRUE(named(im.driver.Primvars(e->debrisInstancerPath()), HdInstancerTokens->instanceTransform));
    }
}

// The driver's own update on sixteen threads, every dirty Hydra prim of two fur nodes at once: one
// evaluation per fur node and time.
TEST(FurNodeAdapterValuesTest, TheDriversSixteenThreadUpdateEvaluatesEachFurNodeOnce) {
    TwoFurs s;
    Imaging im(s.stage);
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    im.driver.Populate();
    auto a = im.adapter(SdfPath("/World/groom"));
    const MavoCacheEntry* groom = a->entryOf(SdfPath("/World/groom"));
    const MavoCacheEntry* other = a->entryOf(SdfPath("/World/other"));
    // Both entries are dereferenced in the loop below, so a missing one has to end the test here.
    ASSERT_TRUE(groom && other);
    for (double t : {1.0, 2.0, 2.5}) {
        // Counts are compared with their value before each update, one per node, so that an extra
        // evaluation of one cannot hide a missing one of the other.
        const std::uint64_t before[2] = {groom->evaluations.load(), other->evaluations.load()};
        im.driver.UpdateForTime(UsdTimeCode(t), 16);
        EXPECT_EQ(groom->evaluations.load(), before[0] + 1) << t;
        EXPECT_EQ(other->evaluations.load(), before[1] + 1) << t;
    }
}

}  // namespace
