// Removal and resync through any Hydra path of a fur node, scene paths of picked prims, selection
// passed on to the debris prototypes, and the render-delegate query.
#include <gtest/gtest.h>
#include <mavotest/TempDir.h>
#include <imaging/MavoDelegateQuery.h>
#include <pxr/usd/usd/payloads.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdShade/connectableAPI.h>
#include <pxr/usd/usdShade/material.h>
#include <pxr/usd/usdShade/shader.h>
#include <procedural/MavoPrimvars.h>
#include <schema/furGeo.h>
#include <usdsim/ShaderNodes.h>

#include <set>

#include "FurImagingSupport.h"

// Populates fur nodes through an imaging driver that logs its calls, then compares the adapter's
// cache slots, the driver's call log, returned scene paths and selections with hand-computed
// values. The stage-based tests share fullStage and wrap the stage, or a shot that loads it as a
// payload, in an Imaging. They populate before reading a cache entry, and where picking or
// selection needs instance counts they write those into the entry's procedural themselves. The
// remaining checks cover how render-delegate names map to kinds, how mode text is parsed, and
// which primvar flags a bound material yields.
PXR_NAMESPACE_USING_DIRECTIVE
using furimaging::Imaging;
using Role = MavoCacheEntryPtr;

namespace {

// Gives the fur node a target for each kind of dependency, so that populating creates the four
// placeholders as well as two debris prototypes. Tests rely on the resulting nine slots and on the
// paths /World/d1/p0 and /World/d1/p1.
UsdStageRefPtr fullStage() {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode f = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 2, {0, 1, 2});
    f.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    UsdGeomXform::Define(stage, SdfPath("/Rig/skin"));
    f.CreateSkinningNodesRel().SetTargets({SdfPath("/Rig/skin")});
    furimaging::quad(stage, "/World/wall");
    f.CreateIntersectorsRel().SetTargets({SdfPath("/World/wall")});
    furimaging::renderCamera(stage, -0.25, 0.25);
    return stage;
}

// Every Hydra path of the fur node: rprim, fur instancer, placeholders, debris instancer, prototypes.
std::vector<SdfPath> pathsOf(const MavoFurNodePrimAdapter& a) {
    // Copies the paths out, so the list stays usable after a removal has emptied the slots.
    std::vector<SdfPath> out;
    for (const auto& kv : a.primCache().slots()) out.push_back(kv.first);
    return out;
}

// Linear search that returns the first slot with the tag, or the empty path when no slot carries
// it; callers must check for empty before using the result.
SdfPath pathOfRole(const MavoFurNodePrimAdapter& a, unsigned tag) {
    for (const auto& kv : a.primCache().slots())
        if (kv.second.tag() == tag) return kv.first;
    return SdfPath();
}

// Removal may start from any slot, not just the rprim's, and must still clear both the adapter's
// own cache and the driver's path list.
TEST(FurNodeAdapterRemovalTest, RemovalThroughAnyPathTakesTheWholeFurNodeAndLeavesNoSlot) {
    UsdStageRefPtr stage = fullStage();
    // Nine distinct tags against nine slots, so each slot serves once as the starting point.
    // Removal touches the imaging state and not the stage, which is why one stage serves the whole
    // loop while Imaging is rebuilt for each tag.
    for (unsigned tag : {254u, 255u, 253u, 252u, 251u, 250u, 249u, 0u, 1u}) {
        Imaging im(stage);
        UsdImagingInstancerContext ctx;
        ctx.instancerCachePath = SdfPath("/Inst");
        im.driver.PopulateUnder(SdfPath("/World/groom"), ctx);
        auto a = im.furAdapter();
        ASSERT_TRUE(a);
        ASSERT_EQ(a->primCache().size(), 9u) << "rprim, fur instancer, four placeholders, debris instancer, "
                                                "two prototypes";
        // Has to be taken before Remove, since afterwards the cache can no longer say which paths
        // belonged to the node.
        const std::vector<SdfPath> mine = pathsOf(*a);
        const SdfPath through = pathOfRole(*a, tag);
        ASSERT_FALSE(through.IsEmpty()) << tag;
        // The shared pointer keeps the mesh adapter and its list of removed paths alive after the
        // cache entry that held it is gone.
        auto mesh = std::dynamic_pointer_cast<FurTestMeshAdapter>(a->entryOf(through)->debrisAdapters[0]);
        ASSERT_TRUE(mesh);
        im.driver.UpdateForTime(UsdTimeCode(1.0));
        im.driver.Remove(through);
        EXPECT_EQ(a->primCache().size(), 0u) << tag;
        const std::vector<SdfPath> left = im.driver.CachePaths();
        for (const SdfPath& p : mine)
            EXPECT_EQ(std::count(left.begin(), left.end(), p), 0) << p.GetString() << " through " << tag;
        EXPECT_EQ(mesh->removed.size(), 2u) << "each prototype's adapter removes its own";
        // The fur instancer and the debris instancer. With the seven rprims counted next this
        // makes nine removals, one for each slot.
        EXPECT_EQ(im.calls("RemoveInstancer").size(), 2u);
        EXPECT_EQ(im.calls("RemoveRprim").size(), 7u) << "four placeholders, the rprim, two prototypes";
        // Nothing answers for the old paths any more.
        EXPECT_TRUE(a->GetScenePrimPath(through, 0, nullptr).IsEmpty());
    }
}

// A change reported on a dependency's placeholder must rebuild the node that owns it, ending with
// the same slots but a fresh entry.
TEST(FurNodeAdapterRemovalTest, ResyncThroughAPlaceholderRebuildsTheFurNode) {
    UsdStageRefPtr stage = fullStage();
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    const MavoCacheEntry* old = a->entryOf(groom);
    // Copied by value because the resync destroys the entry that old points to; old must not be
    // read after that.
    const SdfPath placeholder = old->intersectorDependency;
    const std::size_t slots = a->primCache().size();
    // Drops the calls logged while populating, so what is checked below comes from the resync
    // alone.
    im.driver.ClearCalls();
    im.driver.Resync(placeholder);
    const MavoCacheEntry* now = a->entryOf(groom);
    ASSERT_TRUE(now);
    EXPECT_EQ(a->primCache().size(), slots);
    EXPECT_EQ(now->intersectorDependency, placeholder);
    EXPECT_EQ(now->evaluations.load(), 0u) << "a new entry, nothing evaluated yet";
    EXPECT_FALSE(im.calls("RemoveRprim").empty());
    // The node is repopulated under its own path even though the resync came in through the
    // placeholder.
    EXPECT_EQ(im.calls("Repopulate").at(0).cachePath, groom);
    // A fur node whose prim is gone stays removed.
    stage->RemovePrim(groom);
    im.driver.Resync(groom);
    EXPECT_EQ(a->primCache().size(), 0u);
    // Paths that are none of the adapter's do nothing.
    im.driver.ClearCalls();
    // The index argument is null, so an unknown path has to be turned away before the index is
    // used.
    a->ProcessPrimResync(SdfPath("/Nowhere"), nullptr);
    EXPECT_TRUE(im.driver.Calls().empty());
}

TEST(FurNodeAdapterSelectionTest, ScenePathsOfThePickedPrims) {
    UsdStageRefPtr stage = fullStage();
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    // entryOf hands out a const entry; the cast lets the test overwrite the procedural's instance
    // counts.
    MavoCacheEntry* e = const_cast<MavoCacheEntry*>(a->entryOf(groom));
    EXPECT_EQ(a->GetScenePrimPath(groom, 0, nullptr), groom);
    // Placeholders and the debris instancer have cache slots but nothing a user can pick, so they
    // answer with the empty path just as an unknown path does.
    for (const SdfPath& p : {e->furGeoDependency, e->cameraDependency, e->debrisInstancerPath(), SdfPath("/No")})
        EXPECT_TRUE(a->GetScenePrimPath(p, 0, nullptr).IsEmpty()) << p.GetString();
    ASSERT_EQ(e->procedural->prototypeInstanceCounts.size(), 2u);
    // Replaces the counts left by the update, so the expected values do not depend on what the
    // procedural produced.
    e->procedural->prototypeInstanceCounts = {3, 0};
    // With 3 debris instances per fur instance, index 4 lies in fur instance 4 / 3 = 1. Without a
    // parent instancer the answer is the prototype's own scene path whichever fur instance was
    // hit.
    EXPECT_EQ(a->GetScenePrimPath(e->prototypeCachePath(0), 4, nullptr), SdfPath("/World/d1/p0"));
    // A count of 0 must be caught before the index is divided by it.
    EXPECT_TRUE(a->GetScenePrimPath(e->prototypeCachePath(1), 4, nullptr).IsEmpty())
        << "a prototype without instances has nothing to pick";
}

// The fur node as the prototype of two native instances: the instance adapter it was populated
// under maps its scene path to the instance asked for, and its debris prototypes move with it.
TEST(FurNodeAdapterSelectionTest, UnderNativeInstancingTheParentInstancerGivesTheScenePaths) {
    mavotest::TempDir dir;
    // A payload needs a layer it can open by path, so the in-memory stage is written to disk
    // first.
    ASSERT_TRUE(fullStage()->GetRootLayer()->Export(dir.file("groom.usda")));
    UsdStageRefPtr shot = UsdStage::CreateNew(dir.file("shot.usda"));
    for (const char* name : {"/Scene/a", "/Scene/b"}) {
        UsdPrim inst = shot->DefinePrim(SdfPath(name), TfToken("Xform"));
        // The relative asset path is resolved against the shot's layer, so both files must sit in
        // the same directory. /World becomes the instance root, which turns /World/groom into
        // /Scene/a/groom.
        ASSERT_TRUE(inst.GetPayloads().AddPayload("groom.usda", SdfPath("/World")));
        // Both prims have the same composition, so USD lets them share a single prototype and the
        // fur node is imaged once for the two.
        ASSERT_TRUE(inst.SetInstanceable(true));
    }
    Imaging im(shot);
    im.driver.Populate();
    std::shared_ptr<MavoFurNodePrimAdapter> a;
    // The fur node's cache path under instancing is not known beforehand, so the adapter is found
    // by its type among the driver's paths.
    for (const SdfPath& p : im.driver.CachePaths())
        if (auto f = std::dynamic_pointer_cast<MavoFurNodePrimAdapter>(im.driver.Adapter(p))) a = f;
    ASSERT_TRUE(a);
    const MavoCacheEntry* found = nullptr;
    for (const auto& kv : a->primCache().slots())
        if (kv.second.tag() == Role::FurRprim) found = kv.second.get();
    ASSERT_TRUE(found);
    MavoCacheEntry* e = const_cast<MavoCacheEntry*>(found);
    // The cache path carries a suffix behind the prim path; only the prim part is compared.
    EXPECT_EQ(e->cachePath.GetAbsoluteRootOrPrimPath(), SdfPath("/__Prototype_1/groom"));
    ASSERT_TRUE(e->parentInstancerAdapter);
    ASSERT_EQ(e->prototypeCount(), 2u);
    e->procedural->prototypeInstanceCounts = {3, 0};

    // A debris index counts through the fur instances in turn: with 3 debris per fur instance,
    // index 2 gives 2 / 3 = 0, which is /Scene/a, and index 5 gives 5 / 3 = 1, which is /Scene/b.
    // The rprim and the fur instancer take the fur instance directly, so 2 is out of range with
    // only 0 and 1 present. The second prototype has no instances and gives the empty path.
    const struct {
        SdfPath cachePath;
        int instance;
        SdfPath scenePath;
    } rows[] = {{e->cachePath, 0, SdfPath("/Scene/a/groom")},
                {e->instancerPath, 1, SdfPath("/Scene/b/groom")},
                {e->prototypeCachePath(0), 2, SdfPath("/Scene/a/d1/p0")},
                {e->prototypeCachePath(0), 5, SdfPath("/Scene/b/d1/p0")},
                {e->prototypeCachePath(1), 0, SdfPath()},
                {e->cachePath, 2, SdfPath()}};
    for (const auto& r : rows)
        EXPECT_EQ(a->GetScenePrimPath(r.cachePath, r.instance, nullptr), r.scenePath)
            << r.cachePath << " instance " << r.instance;
}

// Selecting a fur instance has to highlight the block of debris instances belonging to it, whose
// size differs for each prototype.
TEST(FurNodeAdapterSelectionTest, SelectionsReachThePrototypesPerInstanceCount) {
    UsdStageRefPtr stage = fullStage();
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    MavoCacheEntry* e = const_cast<MavoCacheEntry*>(a->entryOf(groom));
    e->procedural->prototypeInstanceCounts = {3, 2};
    const UsdPrim fur = stage->GetPrimAtPath(groom);
    const HdSelection::HighlightMode mode = HdSelection::HighlightModeSelect;
    {
        // HdSelection accumulates, so each case starts from an empty one.
        auto sel = std::make_shared<HdSelection>();
        EXPECT_TRUE(a->PopulateSelection(mode, e->prototypeCachePath(0), fur, -1, VtIntArray{0, 2}, sel));
        const HdSelection::PrimSelectionState* st = sel->GetPrimSelectionState(mode, e->prototypeCachePath(0));
        ASSERT_TRUE(st);
        ASSERT_EQ(st->instanceIndices.size(), 1u);
        // Fur instances 0 and 2 with 3 debris each: 0 * 3 gives 0 to 2, and 2 * 3 gives 6 to 8.
        EXPECT_EQ(st->instanceIndices[0], (VtIntArray{0, 1, 2, 6, 7, 8}));
    }
    {
        auto sel = std::make_shared<HdSelection>();
        // Selecting the node itself, here fur instance 1, reaches the rprim and both prototypes.
        // An empty index array leaves the single instance index to decide.
        EXPECT_TRUE(a->PopulateSelection(mode, groom, fur, 1, VtIntArray(), sel));
        EXPECT_TRUE(sel->GetPrimSelectionState(mode, groom));
        const HdSelection::PrimSelectionState* p0 = sel->GetPrimSelectionState(mode, e->prototypeCachePath(0));
        const HdSelection::PrimSelectionState* p1 = sel->GetPrimSelectionState(mode, e->prototypeCachePath(1));
        ASSERT_TRUE(p0 && p1);
        // The block for fur instance 1 starts at 1 * 3 = 3 for the first prototype and at 1 * 2 =
        // 2 for the second.
        EXPECT_EQ(p0->instanceIndices.at(0), (VtIntArray{3, 4, 5}));
        EXPECT_EQ(p1->instanceIndices.at(0), (VtIntArray{2, 3}));
    }
    auto sel = std::make_shared<HdSelection>();
    // These paths cannot be selected; the call must return false and also leave the selection
    // untouched.
    for (const SdfPath& p : {e->debrisInstancerPath(), e->skinningDependency, SdfPath("/No")})
        EXPECT_FALSE(a->PopulateSelection(mode, p, fur, 0, VtIntArray(), sel)) << p.GetString();
    EXPECT_TRUE(sel->IsEmpty());
}

TEST(MavoDelegateQueryTest, KindsByTypeNameAndTheSamplingCamera) {
    // Kinds are found by substring, because a mangled type name wraps the class name in namespace
    // and length digits.
    EXPECT_EQ(MavoDelegateQuery::renderDelegateKindOf("N6usdsim22HdDravikRenderDelegateE"), 1);
    EXPECT_EQ(MavoDelegateQuery::renderDelegateKindOf("*HdSorvaneHdDravikDelegate"), 1) << "HdDravik first";
    EXPECT_EQ(MavoDelegateQuery::renderDelegateKindOf("N6usdsim23HdSorvaneRenderDelegateE"), 2);
    EXPECT_EQ(MavoDelegateQuery::renderDelegateKindOf("HdStRenderDelegate"), 3);
    // An adapter no imaging delegate drives: nothing known.
    MavoFurNodePrimAdapter loose;
    EXPECT_EQ(MavoDelegateQuery(loose).getRenderDelegateType(), 0);
    // Null means there is no delegate to ask, while a pointer to an empty path, as further below,
    // means a delegate with no camera set. Callers have to test for both.
    EXPECT_EQ(MavoDelegateQuery(loose).getCameraPathForSampling(), nullptr);

    UsdStageRefPtr stage = fullStage();
    Imaging im(stage, std::unique_ptr<HdRenderDelegate>(new usdsim::HdSorvaneRenderDelegate));
    im.driver.Populate();
    auto a = im.adapter(SdfPath("/World/groom"));
    ASSERT_TRUE(a);
    const MavoDelegateQuery q(*a);
    EXPECT_EQ(q.getRenderDelegateType(), 2);
    ASSERT_NE(q.getCameraPathForSampling(), nullptr);
    EXPECT_TRUE(q.getCameraPathForSampling()->IsEmpty()) << "no camera for sampling set";
    // Set after q was built and still seen by it, so the query reads the delegate's current camera
    // instead of a value saved at construction.
    im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    EXPECT_EQ(*q.getCameraPathForSampling(), SdfPath("/Cam"));
}

// Only the exact text counts: a change of case, a trailing space, an empty string or an unset
// variable gives mode 0.
TEST(FurNodeAdapterPrimvarModeTest, ModeFromText) {
    const struct {
        const char* text;
        int mode;
    } table[] = {{"FORCE_ALL", 1}, {"FORCE_COMMON", 2}, {"force_all", 0}, {"FORCE_ALL ", 0}, {"", 0}, {nullptr, 0}};
    for (const auto& row : table)
        EXPECT_EQ(MavoFurNodePrimAdapter::PrimvarModeFromText(row.text), row.mode) << (row.text ? row.text : "unset");
}

// A material whose surface reads "id" and "base_st" through its shader nodes.
void useShaderNodes() {
    // The static initializer registers the nodes once per process. The directory object is not
    // deleted, so the node file stays on disk for later tests.
    static mavotest::TempDir* dir = [] {
        auto* d = new mavotest::TempDir;
        mavotest::writeFile(d->file("MvImgReader.oslnode"), R"({
            "metadata": {"primvars": "id|base_st"},
            "properties": [{"name": "out", "type": "float", "output": true}]})");
        usdsim::UseTestShaderNodes({d->path()});
        return d;
    }();
    (void)dir;
}

// The mode the process read at load decides: run with MAVOUSD_PRIMVAR_MODE unset and, in processes
// of their own, with FORCE_ALL, FORCE_COMMON and force_all.
TEST(FurNodeAdapterPrimvarModeTest, MaterialFlagsFollowTheModeReadAtLoad) {
    // Must come before populating, since the surface's shader id is looked up among the registered
    // nodes.
    useShaderNodes();
    // Parses the same variable again to learn what the value held since load should be. Setting
    // the variable inside the test could not change that held value.
    const int mode = MavoFurNodePrimAdapter::PrimvarModeFromText(std::getenv("MAVOUSD_PRIMVAR_MODE"));
    EXPECT_EQ(MavoFurNodePrimAdapter::PrimvarMode(), mode);
    const unsigned fromMaterial = MavoPrimvars::Id | MavoPrimvars::BaseSt;
    for (bool filtering : {false, true}) {
        for (bool bound : {true, false}) {
            UsdStageRefPtr stage = fullStage();
            UsdShadeMaterial material = UsdShadeMaterial::Define(stage, SdfPath("/Looks/Fur"));
            UsdShadeShader shader = UsdShadeShader::Define(stage, SdfPath("/Looks/Fur/Surface"));
            // The id matches the name of the node file, which is how the surface gets its list of
            // primvars.
            shader.CreateIdAttr(VtValue(TfToken("MvImgReader")));
            material.CreateSurfaceOutput().ConnectToSource(shader.ConnectableAPI(), TfToken("out"));
            if (bound)
                stage->GetPrimAtPath(SdfPath("/World/groom"))
                    .CreateRelationship(TfToken("material:binding"))
                    .SetTargets({SdfPath("/Looks/Fur")});
            usdsim::RenderDelegateSettings settings{TfToken(), {TfToken("OSL")}, filtering};
            Imaging im(stage, std::unique_ptr<HdRenderDelegate>(new usdsim::HdPlainTestRenderDelegate(settings)));
            im.driver.Populate();
            const SdfPath groom("/World/groom");
            // A node without a material asks for no primvars, even in the forced modes. With one,
            // a filtering delegate gets just the two flags the material reads. Without filtering,
            // mode 1 sets the ten low bits, 0x3FF, and mode 2 sets the same bits except 0x2,
            // giving 0x3FD.
            unsigned expected = 0;
            if (bound) {
                expected = fromMaterial;
                if (!filtering && mode == 1) expected = 0x3FF;
                if (!filtering && mode == 2) expected = 0x3FD;
            }
            EXPECT_EQ(im.adapter(groom)->entryOf(groom)->procedural->getOutputPrimvars(), expected)
                << "filtering " << filtering << " bound " << bound << " mode " << mode;
            if (bound) {
                // An invalid prim yields the empty path even while a binding exists, so the
                // material comes from the prim passed in and not from the cached entry.
                EXPECT_EQ(im.adapter(groom)->GetMaterialId(UsdPrim(), groom, 1.0), SdfPath());
            }
            const UsdPrim fur = stage->GetPrimAtPath(groom);
            EXPECT_EQ(im.adapter(groom)->GetMaterialId(fur, groom, 1.0), bound ? SdfPath("/Looks/Fur") : SdfPath());
        }
    }
}

}  // namespace

namespace {

// A prototype prim no adapter images (here a fur-geometry mesh) keeps its number but has no Hydra
// prim: no slot, skipped by selection and removal.
TEST(FurNodeAdapterRemovalTest, APrototypeWithoutAdapterKeepsItsNumberButNoSlot) {
    UsdStageRefPtr stage = fullStage();
    jentra::MavoUsdFurGeo g = jentra::MavoUsdFurGeo::Define(stage, SdfPath("/World/d1/geo"));
    g.CreatePointsAttr(VtValue(VtArray<GfVec3f>{{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}));
    g.CreateFaceVertexCountsAttr(VtValue(VtArray<int>{4}));
    g.CreateFaceVertexIndicesAttr(VtValue(VtArray<int>{0, 1, 2, 3}));
    // SetTargets replaces the two targets that fullStage authored, so prototype 0 is now the fur
    // geometry and prototype 1 is p1.
    jentra::MavoUsdDebrisNode(stage->GetPrimAtPath(SdfPath("/World/d1")))
        .GetPrototypesRel()
        .SetTargets({SdfPath("/World/d1/geo"), SdfPath("/World/d1/p1")});
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    MavoCacheEntry* e = const_cast<MavoCacheEntry*>(a->entryOf(groom));
    ASSERT_EQ(e->prototypeCount(), 2u);
    EXPECT_FALSE(e->debrisAdapters[0]);
    EXPECT_TRUE(e->prototypeCachePath(0).IsEmpty());
    EXPECT_EQ(e->prototypeCachePath(1), SdfPath("/World/groom{debris=default}.proto1_p1")) << "numbers go on";
    // Prototype 0 has an empty cache path, which must not have ended up as a key in the cache.
    EXPECT_FALSE(a->entryOf(SdfPath()));
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    // Prototype 0 gets a count above zero, so it is left out of the selection for having no Hydra
    // prim and not for having no instances.
    e->procedural->prototypeInstanceCounts = {2, 1};
    auto sel = std::make_shared<HdSelection>();
    EXPECT_TRUE(a->PopulateSelection(HdSelection::HighlightModeSelect, groom, stage->GetPrimAtPath(groom), 0,
                                     VtIntArray(), sel));
    EXPECT_EQ(sel->GetSelectedPrimPaths(HdSelection::HighlightModeSelect),
              (SdfPathVector{groom, e->prototypeCachePath(1)}));
    // Removal walks the prototypes too and must step over the null adapter at number 0.
    im.driver.Remove(groom);
    EXPECT_EQ(a->primCache().size(), 0u);
}

}  // namespace
