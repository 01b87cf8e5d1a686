// Change tracking: the fur node's and debris nodes' property tables, dependency edits through the
// placeholders, dirty marking, and a growth-mesh edit on the stage re-evaluated with its points.
#include <gtest/gtest.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/tokens.h>
#include <pxr/usd/usdGeom/xform.h>

#include "FurImagingSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using furimaging::Imaging;
using P = MavoProcedural;

namespace {

// Holds one fur node with a growth mesh, a skinning prim, an intersector, a render camera and,
// unless switched off, one debris node, populated and evaluated at time 1. The members a and e
// give direct access behind the driver. The cache owns e, so populating the groom path again would
// leave the pointer dangling.
struct Rig {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    std::unique_ptr<Imaging> im;
    std::shared_ptr<MavoFurNodePrimAdapter> a;
    MavoCacheEntry* e = nullptr;
    UsdPrim fur;
    explicit Rig(bool debris = true) {
        furimaging::registerPlugins();
        jentra::MavoUsdFurNode f = furimaging::furNode(stage, "/World/groom", "/World/body");
        // Without the debris node no debris instancer is made, which keeps the stage-edit test
        // down to the fur rprim and its placeholders.
        if (debris) {
            furimaging::debrisNode(stage, "/World/d1", 2, {0, 1});
            f.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
        }
        UsdGeomXform::Define(stage, SdfPath("/Rig/skin"));
        f.CreateSkinningNodesRel().SetTargets({SdfPath("/Rig/skin")});
        furimaging::quad(stage, "/World/wall");
        f.CreateIntersectorsRel().SetTargets({SdfPath("/World/wall")});
        // The relationships and the camera must be on the stage before Populate, because that is
        // when the placeholders are created from them.
        furimaging::renderCamera(stage, -0.25, 0.25);
        im.reset(new Imaging(stage));
        im->driver.Populate();
        im->driver.UpdateForTime(UsdTimeCode(1.0));
        fur = stage->GetPrimAtPath(SdfPath("/World/groom"));
        a = im->adapter(fur.GetPath());
        // entryOf hands out a const entry. The cast lets the tests reset flags on it between
        // edits.
        e = const_cast<MavoCacheEntry*>(a->entryOf(fur.GetPath()));
    }
    // The validity mark is one bit inside the atomic time word, so it is masked out rather than
    // comparing the whole word, which also encodes the evaluated time.
    bool invalid() const { return (e->timeState.load() & MavoCacheEntry::kInvalid) != 0; }
    // Brings the entry back to a clean, evaluated state between table rows. The rows compare
    // dirtyFlags for equality, so a flag left from the previous row would fail the next one.
    void settle() {
        e->procedural->dirtyFlags = 0;
        im->driver.UpdateForTime(UsdTimeCode(1.0));
        // The tests call the adapter's ProcessPropertyChange without going through the driver, so
        // the driver may have nothing marked dirty. Asking the adapter directly for points makes
        // it evaluate and clear the invalid bit.
        a->UpdateForTime(fur, e->cachePath, UsdTimeCode(1.0), HdChangeTracker::DirtyPoints);
    }
};

// Runs one row at a time through the adapter and checks three separate results: the Hydra bits
// returned, the update flags left on the procedural, and whether the evaluated entry is
// invalidated.
TEST(FurNodeAdapterChangesTest, FurNodePropertiesMarkTheirUpdateFlagsAndAnswerTheirBits) {
    Rig r;
    const HdDirtyBits all = HdChangeTracker::AllDirty;
    const struct {
        const char* name;
        HdDirtyBits bits;
        unsigned flags;
        // True in exactly the rows that set an update flag. A row can answer all bits and still
        // leave the evaluated strands valid, as material:binding does.
        bool invalidates;
    } table[] = {
        {"visibility", HdChangeTracker::DirtyVisibility, 0, false},
        {"purpose", HdChangeTracker::DirtyVisibility, 0, false},
        {"mavoFur:groomFilePath", all, 0, false},
        {"mavoFur:debrisNodes", all, 0, false},
        {"mavoFur:furGeo", all, 0, false},
        {"strands:rootExtension:length", 0x8160, P::GroomFile, true},
        {"strands:width", HdChangeTracker::DirtyWidths, P::Widths, true},
        {"drawing:rootColor", HdChangeTracker::DirtyPrimvar, P::Colors, true},
        {"clumps:default:clumpIds", HdChangeTracker::DirtyPrimvar, P::Colors, true},
        {"visibility:densityScale", all, 0, false},
        {"render:localDensity:sourcePose", HdChangeTracker::DirtyPrimvar, P::GroomFile, true},
        {"reduction:frustumCulling:planeOffset", 0x8160, P::RenderedStrands, true},
        {"reduction:backFaceCulling:densityScale", 0x8160, P::RenderedStrands, true},
        {"reduction:vertexRatio", 0x8160, P::GroomFile, true},
        {"collection:lights:includes", all, 0, false},
        {"material:binding", all, 0, false},
        // The deformation mode poses the groom: it is read again, like the other groom settings.
        {"animation:deformationMode", 0x8160, P::GroomFile, true},
        {"mavoFur:groomPose:points", 0, 0, false},
        {"somethingElse", 0, 0, false},
    };
    for (const auto& row : table) {
        r.settle();
        ASSERT_FALSE(r.invalid());
        // Seeded with a real time so that a reset to the default time can be seen. The frustum and
        // back-face culling rows must clear it, or the strand selection of the old settings would
        // be kept for time 1.
        r.e->procedural->renderedStrandsTime = UsdTimeCode(1.0);
        EXPECT_EQ(r.a->ProcessPropertyChange(r.fur, r.e->cachePath, TfToken(row.name)), row.bits) << row.name;
        EXPECT_EQ(r.e->procedural->dirtyFlags, row.flags) << row.name;
        EXPECT_EQ(r.invalid(), row.invalidates) << row.name;
        if (row.flags == P::RenderedStrands) {
            EXPECT_TRUE(r.e->procedural->renderedStrandsTime.IsDefault()) << "a new camera-based selection";
        }
    }
    // The field list of a prim change is the OR of its properties'.
    EXPECT_EQ(r.a->ProcessPrimChange(r.fur, r.e->cachePath, {}), 0u);
    // Both colour and width fields contribute: the widths bit from one and the primvar bit from
    // the other.
    EXPECT_EQ(r.a->ProcessPrimChange(r.fur, r.e->cachePath, {TfToken("strands:width"), TfToken("drawing:tipColor")}),
              HdDirtyBits(HdChangeTracker::DirtyWidths | HdChangeTracker::DirtyPrimvar));
    // One property that answers all bits outweighs the narrower ones in the same list.
    EXPECT_EQ(r.a->ProcessPrimChange(r.fur, r.e->cachePath, {TfToken("strands:width"), TfToken("material:binding")}),
              HdDirtyBits(all));
    // A path without a slot in the prim cache answers no bits, even for a property name that the
    // table knows.
    EXPECT_EQ(r.a->ProcessPropertyChange(r.fur, SdfPath("/Nowhere"), TfToken("strands:width")), 0u);
}

// A new deformation mode poses the groom anew: after the edit the points are those of a groom
// evaluated in that mode from the start, not those of the mode it had (the surface bends, so the
// two modes differ).
TEST(FurNodeAdapterChangesTest, ANewDeformationModeGivesThatModesStrands) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    // The mesh is defined here so that furNode finds it and adds no mesh of its own. Its own quad
    // moves as a flat plate, on which the two modes could not be told apart.
    jentra::MavoUsdFurGeo geo = jentra::MavoUsdFurGeo::Define(stage, SdfPath("/World/body"));
    geo.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
    geo.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
    UsdAttribute pts =
        geo.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    pts.Set(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, 1.0);
    // At time 2 two opposite corners rise by 0.8 and 0.4 while the other two stay at 0, so the
    // quad is no longer flat.
    pts.Set(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0.8f}, {1, 1, 0}, {0, 1, 0.4f}}, 2.0);
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    fur.CreateDeformationModeAttr(VtValue(jentra::MavoUsdTokens->rigid));
    // Evaluates a fresh procedural in the given mode, giving a reference free of state from an
    // earlier mode. The mode is authored before construction, and the time-varying properties are
    // updated before the evaluation at time 2. The authored mode stays on the stage afterwards.
    auto evaluated = [&](const TfToken& mode) {
        fur.GetDeformationModeAttr().Set(mode);
        MavoProcedural p(fur, 0);
        p.updateTimeVaryingProperties();
        EXPECT_TRUE(p.update(2.0));
        VtArray<GfVec3f> points;
        p.getVertexPositions(points);
        return VtValue(points);
    };
    const VtValue wrapped = evaluated(jentra::MavoUsdTokens->wrap);
    // Rigid is evaluated last on purpose: it leaves the attribute at rigid, which is the mode the
    // driver then populates with.
    const VtValue rigid = evaluated(jentra::MavoUsdTokens->rigid);
    ASSERT_NE(wrapped, rigid) << "the bend tells the modes apart";

    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    im.driver.UpdateForTime(UsdTimeCode(2.0));
    EXPECT_EQ(im.driver.Get(groom, UsdGeomTokens->points, 2.0), rigid);
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    fur.GetDeformationModeAttr().Set(jentra::MavoUsdTokens->wrap);
    // This driver has not been told to follow stage edits, so the change is passed to the adapter
    // by hand, followed by an update at the same time. Without the invalidation the time would
    // still match and the rigid points could be served again.
    a->ProcessPropertyChange(fur.GetPrim(), groom, TfToken("animation:deformationMode"));
    a->UpdateForTime(fur.GetPrim(), groom, UsdTimeCode(2.0), HdChangeTracker::DirtyPoints);
    EXPECT_EQ(im.driver.Get(groom, UsdGeomTokens->points, 2.0), wrapped);
}

// The same property name means different things by path: points on the growth placeholder sets
// FurGeoPose, on the skinning placeholder DeformerPose, and on the intersector placeholder
// IntersectorPose. The role comes from the cache path, not from the prim.
TEST(FurNodeAdapterChangesTest, DebrisNodeAndDependencyChangesByTheRoleOfTheirPath) {
    Rig r;
    const SdfPath debris = r.e->debrisInstancerPath();
    const UsdPrim d1 = r.stage->GetPrimAtPath(SdfPath("/World/d1"));
    const struct {
        int role;  // 0 debris, 1 growth, 2 skinning, 3 intersectors, 4 camera, 5 fur instancer-free prototype
        const char* name;
        HdDirtyBits bits;
        unsigned flags;
    } table[] = {
        {0, "instancing:positionRange", HdChangeTracker::DirtyPrimvar, P::DebrisProperties},
        {0, "strandIDs", HdChangeTracker::DirtyInstanceIndex, P::DebrisStrandIDs},
        {0, "prototypes", HdChangeTracker::AllDirty, 0},
        {0, "seed", 0, 0},
        {1, "points", HdChangeTracker::DirtyPrimvar, P::FurGeoPose},
        {1, "xformOp:translate", HdChangeTracker::DirtyPrimvar, P::FurGeoXform},
        {1, "xformOpOrder", HdChangeTracker::DirtyPrimvar, P::FurGeoXform},
        {1, "primvars:st", 0, 0},
        {2, "mavoSkinning:controls:envelope", HdChangeTracker::DirtyPrimvar, P::DeformerControls},
        {2, "mavoSkinning:bindings:degree", HdChangeTracker::DirtyPrimvar, P::DeformerBindings},
        {2, "mavoSkinning:other", 0, 0},
        {2, "points", HdChangeTracker::DirtyPrimvar, P::DeformerPose},
        {2, "xformOp:rotateXYZ", HdChangeTracker::DirtyPrimvar, P::DeformerXform},
        {2, "curveVertexCounts", HdChangeTracker::DirtyPrimvar, P::DeformerBindings},
        {2, "faceVertexIndices", HdChangeTracker::DirtyPrimvar, P::DeformerBindings},
        {3, "points", HdChangeTracker::DirtyPrimvar, P::IntersectorPose},
        {3, "faceVertexCounts", HdChangeTracker::DirtyPrimvar, P::IntersectorPose},
        {3, "xformOp:scale", HdChangeTracker::DirtyPrimvar, P::IntersectorPose},
        {3, "normals", 0, 0},
        {4, "shutter:open", 0, 0},
        {4, "focalLength", 0, 0},
    };
    for (const auto& row : table) {
        r.settle();
        SdfPath path;
        UsdPrim prim;
        switch (row.role) {
        // The debris instancer's path is made up from the fur node's path and names no USD prim,
        // so the debris node is supplied explicitly.
        case 0: path = debris; prim = d1; break;
        case 1: path = r.e->furGeoDependency; break;
        case 2: path = r.e->skinningDependency; break;
        case 3: path = r.e->intersectorDependency; break;
        default: path = r.e->cameraDependency; break;
        }
        // A placeholder is a property path on the prim it watches, so its prim path leads straight
        // to that prim.
        if (!prim) prim = r.stage->GetPrimAtPath(path.GetPrimPath());
        EXPECT_EQ(r.a->ProcessPropertyChange(prim, path, TfToken(row.name)), row.bits) << row.role << row.name;
        EXPECT_EQ(r.e->procedural->dirtyFlags, row.flags) << row.role << row.name;
        // Invalidation goes with the update flags, not with the returned bits: prototypes on the
        // debris node answers all bits but leaves the evaluation valid.
        EXPECT_EQ(r.invalid(), row.flags != 0) << row.role << row.name;
    }
    // A prototype's change goes to its own adapter, and answers nothing for the fur node.
    r.settle();
    // The adapter of the second prototype is the recording test adapter, so what was forwarded can
    // be read back from it.
    auto mesh = std::dynamic_pointer_cast<FurTestMeshAdapter>(r.e->debrisAdapters[1]);
    ASSERT_TRUE(mesh);
    // The mesh adapter itself answers DirtyPoints, yet the result here is 0: the forwarded answer
    // is not passed on. The null prim shows that the prototype is found by its cache path.
    EXPECT_EQ(r.a->ProcessPropertyChange(UsdPrim(), r.e->prototypeCachePath(1), TfToken("points")), 0u);
    // Exactly one record also proves that none of the table's edits above reached the prototype
    // adapter.
    ASSERT_EQ(mesh->changes.size(), 1u);
    EXPECT_EQ(mesh->changes[0].cachePath, r.e->prototypeCachePath(1));
    EXPECT_EQ(r.e->procedural->dirtyFlags, 0u);
}

// Goes through the driver to see which Hydra prims get marked. The expected order is the fur rprim
// first and then the debris instancer, since the instances sit on the strands and must follow
// them.
TEST(FurNodeAdapterChangesTest, MarkDirtyByRole) {
    Rig r;
    const SdfPath debris = r.e->debrisInstancerPath();
    // The driver turns edits into ProcessPropertyChange, then MarkDirty through its index proxy.
    r.im->driver.ClearCalls();
    // The edit is named by the real prim's path, and the driver has to find the placeholder that
    // depends on it. For the instancer the points bit 0x20 of 0x220 becomes the primvar bit 0x40,
    // giving 0x240.
    r.im->driver.PropertyChanged(r.e->skinningDependency.GetPrimPath().AppendProperty(TfToken("mavoSkinning:controls:envelope")));
    std::vector<usdsim::ImagingDriver::Call> calls = r.im->driver.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].call, "MarkRprimDirty");
    EXPECT_EQ(calls[0].cachePath, r.e->cachePath);
    EXPECT_EQ(calls[0].bits, 0x220u) << "points and transform of the fur";
    EXPECT_EQ(calls[1].call, "MarkInstancerDirty");
    EXPECT_EQ(calls[1].cachePath, debris);
    EXPECT_EQ(calls[1].bits, 0x240u);
    // The camera's edits mark nothing.
    r.im->driver.ClearCalls();
    r.im->driver.PropertyChanged(SdfPath("/Cam.focalLength"));
    EXPECT_TRUE(r.im->driver.Calls().empty());
    // The fur rprim: its bits, and the debris instancer's share of them.
    r.im->driver.ClearCalls();
    r.im->driver.PropertyChanged(SdfPath("/World/groom.strands:rootExtension:length"));
    calls = r.im->driver.Calls();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].cachePath, r.e->cachePath);
    EXPECT_EQ(calls[0].bits, 0x8160u);
    EXPECT_EQ(calls[1].cachePath, debris);
    EXPECT_EQ(calls[1].bits, 0x140u) << "0x8160 with primvars for points, masked to 0x340";
    r.im->driver.ClearCalls();
    r.im->driver.PropertyChanged(SdfPath("/World/groom.strands:width"));
    calls = r.im->driver.Calls();
    // The instancer is still called when its share of the bits comes to zero, so two calls are
    // expected here as well.
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].cachePath, debris);
    EXPECT_EQ(calls[1].bits, 0u) << "widths alone leave the debris nothing";
    // The debris node's own edits mark the debris instancer.
    r.im->driver.ClearCalls();
    r.im->driver.PropertyChanged(SdfPath("/World/d1.strandIDs"));
    calls = r.im->driver.Calls();
    // One call means that the fur rprim stays untouched: moving instances to other strands does
    // not change the strands.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "MarkInstancerDirty");
    EXPECT_EQ(calls[0].cachePath, debris);
    EXPECT_EQ(calls[0].bits, HdDirtyBits(HdChangeTracker::DirtyInstanceIndex));
}

TEST(FurNodeAdapterChangesTest, AGrowthMeshEditOnTheStageReevaluatesWithTheNewPoints) {
    Rig r(false);
    // From here on edits made on the stage reach the driver by themselves, so the test never names
    // a changed property.
    r.im->driver.FollowStageEdits();
    const SdfPath groom("/World/groom");
    const VtArray<GfVec3f> before = r.im->driver.Get(groom, UsdGeomTokens->points, 1.0).Get<VtArray<GfVec3f>>();
    // The counter is read before the edit so that the later comparison counts this edit's
    // evaluations alone.
    const std::uint64_t evaluations = r.e->evaluations.load();
    // The growth quad rises by 0.5 at time 1.
    UsdAttribute pts = r.stage->GetPrimAtPath(SdfPath("/World/body")).GetAttribute(UsdGeomTokens->points);
    // The quad's sample at time 1 had z = 0, so the strands should rise by 0.5. The samples at
    // times 2 and 3 stay as they were.
    pts.Set(VtArray<GfVec3f>{{0, 0, 0.5f}, {1, 0, 0.5f}, {1, 1, 0.5f}, {0, 1, 0.5f}}, UsdTimeCode(1.0));
    EXPECT_TRUE(r.invalid());
    // Masked, because the rprim may carry other dirty bits too. Both points and transform must be
    // set.
    EXPECT_EQ(r.im->driver.DirtyBits(groom) & 0x220u, 0x220u);
    r.im->driver.UpdateForTime(UsdTimeCode(1.0));
    EXPECT_EQ(r.e->evaluations.load(), evaluations + 1) << "one re-evaluation";
    const VtArray<GfVec3f> after = r.im->driver.Get(groom, UsdGeomTokens->points, 1.0).Get<VtArray<GfVec3f>>();
    ASSERT_EQ(after.size(), before.size());
    // Guards the loop below, which would pass without checking a point if the groom were empty.
    ASSERT_FALSE(after.empty());
    for (size_t i = 0; i < after.size(); ++i) {
        EXPECT_NEAR(after[i][2] - before[i][2], 0.5f, 1e-5f) << i;
        EXPECT_NEAR(after[i][0], before[i][0], 1e-5f);
    }
}

// The growth points have samples at times 1, 2 and 3, so they vary. That variability is reported
// on the fur rprim and on the debris instancer, while the growth and camera placeholders report
// none, which avoids asking for the same update twice.
TEST(FurNodeAdapterChangesTest, TimeVariabilityByRole) {
    Rig r;
    HdDirtyBits bits = 0;
    r.a->TrackVariability(r.fur, r.e->cachePath, &bits);
    EXPECT_EQ(bits & HdChangeTracker::DirtyPoints, HdDirtyBits(HdChangeTracker::DirtyPoints))
        << "the growth surface moves";
    EXPECT_NE(r.e->procedural->timeVaryingFlags & P::FurGeoPose, 0u) << "stored by the rprim's call";
    HdDirtyBits none = 0;
    r.a->TrackVariability(r.fur, r.e->furGeoDependency, &none);
    r.a->TrackVariability(r.fur, r.e->cameraDependency, &none);
    EXPECT_EQ(none, 0u);
    HdDirtyBits debris = 0;
    r.a->TrackVariability(r.fur, r.e->debrisInstancerPath(), &debris);
    EXPECT_NE(debris & HdChangeTracker::DirtyPrimvar, 0u) << "the instances follow the moving strands";
}

}  // namespace
