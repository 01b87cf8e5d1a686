// Population of fur-node prims: the Hydra prims and paths inserted, the prim cache's slots and
// roles, placeholders of outside prims, debris instancers and prototypes, and the entry replaced
// when a path is populated again.
#include <gtest/gtest.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/xform.h>
#include <usdsim/DiagnosticCapture.h>

#include <map>
#include <set>

#include "FurImagingSupport.h"

PXR_NAMESPACE_USING_DIRECTIVE
using furimaging::Imaging;
using Role = MavoCacheEntryPtr;

namespace {

// Copies the cache's slots into path and role tag, so that a test can compare the whole cache at
// once.
std::map<SdfPath, unsigned> slotsOf(const MavoFurNodePrimAdapter& a) {
    std::map<SdfPath, unsigned> out;
    for (const auto& kv : a.primCache().slots()) out[kv.first] = kv.second.tag();
    return out;
}

// The tag is both role and index: 0 to 248 number debris prototypes, 249 is the debris instancer,
// 250 to 253 are the camera, intersector, skinning and growth placeholders, 254 is the fur rprim
// and 255 the fur instancer. Many slots share one entry, so exactly one of them, the rprim's, may
// free it.
TEST(MavoCacheEntryPtrTest, OneWordHoldsTheEntryAndItsRoleAndOnlyTheRprimSlotOwns) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/Fur", "/Geo");
    auto* entry = new MavoCacheEntry(fur, 0);
    // The packing depends on this alignment. The low four address bits are zero, so shifting left
    // by four leaves eight zero bits for the tag. An address of 0x1230 with tag 0xF9 gives 0x12300
    // | 0xF9 = 0x123F9.
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(entry) % 16, 0u) << "entries sit on 16-byte boundaries";
    EXPECT_EQ(entry->timeState.load(), 0xFFFFFFFF00000000ull) << "matches no time";
    {
        MavoCacheEntryPtr refer(entry, Role::DebrisInstancer);
        EXPECT_TRUE(bool(refer));
        EXPECT_EQ(refer.get(), entry);
        EXPECT_EQ(refer.tag(), 249u);
        EXPECT_EQ(refer.word(), (reinterpret_cast<std::uint64_t>(entry) << 4) | 249u);
        // Covers the smallest and largest prototype number, one between them, and two other roles.
        // The owning tag 254 is left out, because a slot reset to it would free the entry that is
        // still needed below.
        for (unsigned tag : {0u, 17u, 248u, 253u, 255u}) {
            refer.reset(entry, tag);
            EXPECT_EQ(refer.get(), entry);
            EXPECT_EQ(refer.tag(), tag);
        }
    }  // a referring slot frees nothing
    MavoCacheEntryPtr empty;
    EXPECT_FALSE(bool(empty));
    // A null entry counts as empty whatever its tag, even the owning one.
    EXPECT_FALSE(bool(MavoCacheEntryPtr(nullptr, 254)));
    MavoCacheEntryPtr owner(entry, Role::FurRprim);
    // Moving must empty the source. If both slots kept the entry, it would be freed twice at the
    // end of the scope.
    MavoCacheEntryPtr moved(std::move(owner));
    EXPECT_FALSE(bool(owner));
    EXPECT_EQ(moved.get(), entry);
    // Leaving the scope frees the entry once (AddressSanitizer checks).
}

// The smallest case: no instancer context, debris, camera or growth target. The slot map is
// compared as a whole, so an extra slot would fail the test too.
TEST(FurNodeAdapterPopulationTest, APlainFurNodeIsOneRprimAtItsPathWithOneSlot) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    // Removes the growth target that furNode authored, and with it the reason for a growth
    // placeholder.
    fur.GetFurGeoRel().ClearTargets(true);
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    const auto inserts = im.calls("InsertRprim");
    ASSERT_EQ(inserts.size(), 1u);
    EXPECT_EQ(inserts[0].cachePath, groom);
    // The strands are drawn as basis curves, while placeholders are inserted as points prims.
    // Tests tell the two apart by this type.
    EXPECT_EQ(inserts[0].primType, HdPrimTypeTokens->basisCurves);
    EXPECT_TRUE(inserts[0].other.IsEmpty()) << "no parent";
    EXPECT_TRUE(im.calls("InsertInstancer").empty());
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    EXPECT_EQ(slotsOf(*a), (std::map<SdfPath, unsigned>{{groom, 254u}}));
    const MavoCacheEntry* e = a->entryOf(groom);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->procedural->getOutputPrimvars(), 0u) << "no material";
    EXPECT_EQ(e->cachePath, groom);
    EXPECT_TRUE(e->instancerPath.IsEmpty());
    EXPECT_EQ(e->debrisPathCount, 0u);
    EXPECT_EQ(a->renderDelegateKind(), 3) << "the plain test render delegate is none of the named ones";
}

// The same fur node can be populated several times under instancers, and each population needs
// paths of its own. A number in the path keeps them apart, and the fur instancer and its debris
// instancer share that number.
TEST(FurNodeAdapterPopulationTest, InstancerContextsNumberTheInstancersAndTheirDebris) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/leaves", 1, {0, 1});
    jentra::MavoUsdFurNode(stage->GetPrimAtPath(SdfPath("/World/groom")))
        .CreateDebrisNodesRel()
        .AddTarget(SdfPath("/World/leaves"));
    Imaging im(stage);
    UsdImagingInstancerContext named;
    named.instancerCachePath = SdfPath("/Inst");
    // Populates this one prim under the given context. A plain Populate would give it no fur
    // instancer at all.
    im.driver.PopulateUnder(SdfPath("/World/groom"), named);
    const auto first = im.calls("InsertInstancer");
    ASSERT_EQ(first.size(), 2u) << "the fur instancer, then the debris instancer";
    const std::string root = first[0].cachePath.GetString();
    const std::string prefix = "/World/groom{root=";
    ASSERT_EQ(root.compare(0, prefix.size(), prefix), 0) << root;
    // The number is read from the path instead of being assumed to be zero. What follows checks
    // just the steps from it.
    const int n = std::stoi(root.substr(prefix.size()));
    EXPECT_EQ(first[0].other, SdfPath("/Inst")) << "parented to the context's instancer";
    EXPECT_EQ(first[1].cachePath, SdfPath("/World/groom{debris=" + std::to_string(n) + "}"));
    EXPECT_EQ(first[1].other, first[0].cachePath) << "the debris instancer sits under the fur instancer";
    const auto rprims = im.calls("InsertRprim");
    ASSERT_FALSE(rprims.empty());
    // Under an instancer the rprim no longer sits at the fur node's path but at a property named
    // fur on the fur instancer's path.
    EXPECT_EQ(rprims[0].cachePath, first[0].cachePath.AppendProperty(TfToken("fur")));
    EXPECT_EQ(rprims[0].other, first[0].cachePath);
    auto a = im.adapter(rprims[0].cachePath);
    ASSERT_TRUE(a);
    const std::map<SdfPath, unsigned> slots = slotsOf(*a);
    EXPECT_EQ(slots.at(first[0].cachePath), 255u);
    EXPECT_EQ(slots.at(rprims[0].cachePath), 254u);
    EXPECT_EQ(slots.at(first[1].cachePath), 249u);
    // The fur instancer's slot leads to the same entry as the rprim, so the instancer paths can be
    // read through either.
    const MavoCacheEntry* e = a->entryOf(first[0].cachePath);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->parentInstancerPath, SdfPath("/Inst"));
    EXPECT_EQ(e->instancerPath, first[0].cachePath);
    bool dirtied = false;
    for (const auto& c : im.calls("MarkInstancerDirty"))
        if (c.cachePath == first[0].cachePath) dirtied = c.bits == 0x20240u;
    EXPECT_TRUE(dirtied) << "the fur instancer is marked with primvar, transform and instance-index bits";

    // A second named context takes the next number, for both instancers.
    im.driver.ClearCalls();
    im.driver.PopulateUnder(SdfPath("/World/groom"), named);
    auto second = im.calls("InsertInstancer");
    ASSERT_EQ(second.size(), 2u);
    // The prim and the context are the same as before. The number alone makes the new instancer
    // paths distinct from the first pair.
    EXPECT_EQ(second[0].cachePath, SdfPath("/World/groom{root=" + std::to_string(n + 1) + "}"));
    EXPECT_EQ(second[1].cachePath, SdfPath("/World/groom{debris=" + std::to_string(n + 1) + "}"));

    // A context without an instancer path: "default", and the counter is left alone.
    im.driver.ClearCalls();
    im.driver.PopulateUnder(SdfPath("/World/groom"), UsdImagingInstancerContext());
    auto unnamed = im.calls("InsertInstancer");
    ASSERT_EQ(unnamed.size(), 2u);
    EXPECT_EQ(unnamed[0].cachePath, SdfPath("/World/groom{root=default}"));
    EXPECT_EQ(unnamed[1].cachePath, SdfPath("/World/groom{debris=default}"));
    EXPECT_EQ(im.calls("InsertRprim")[0].cachePath, SdfPath("/World/groom{root=default}.fur"));
    im.driver.ClearCalls();
    im.driver.PopulateUnder(SdfPath("/World/groom"), named);
    // Shows that the unnamed context took no number: the sequence is n, n + 1, default, n + 2.
    EXPECT_EQ(im.calls("InsertInstancer")[0].cachePath,
              SdfPath("/World/groom{root=" + std::to_string(n + 2) + "}"));
}

// A placeholder is a Hydra prim that draws nothing of its own for the tests but gives an outside
// prim's edits a path into the fur adapter. There is one for each kind of relationship, plus one
// for the render camera.
TEST(FurNodeAdapterPopulationTest, PlaceholdersFollowTheFirstValidTargetOfEachKind) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    UsdGeomXform::Define(stage, SdfPath("/Rig/skinA"));
    UsdGeomXform::Define(stage, SdfPath("/Rig/skinB"));
    // The first target names no prim and must be skipped. The second gets the placeholder, and the
    // third becomes a further dependency of it.
    fur.CreateSkinningNodesRel().SetTargets({SdfPath("/Missing"), SdfPath("/Rig/skinA"), SdfPath("/Rig/skinB")});
    furimaging::quad(stage, "/World/wall");
    fur.CreateIntersectorsRel().SetTargets({SdfPath("/World/wall")});
    furimaging::renderCamera(stage, -0.25, 0.25);
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    const MavoCacheEntry* e = a->entryOf(groom);
    ASSERT_TRUE(e);
    const TfToken furGeoName = MavoFurNodePrimAdapter::DependencyChildName(groom, Role::FurGeoDependency);
    // The fur node's path is encoded with each element preceded by its length: World and groom
    // both have five letters. The lengths keep paths apart that a plain join would merge, for
    // instance /A/b_c and /A/b/c.
    EXPECT_EQ(furGeoName.GetString(), "mavoDependency_furGeo_5World_5groom");
    // The placeholder's path is a property on the watched prim, which is how the prim can be
    // recovered from the path.
    EXPECT_EQ(e->furGeoDependency, SdfPath("/World/body").AppendProperty(furGeoName));
    EXPECT_EQ(e->skinningDependency,
              SdfPath("/Rig/skinA.mavoDependency_skinning_5World_5groom"))
        << "the first target that names a prim";
    EXPECT_EQ(e->intersectorDependency, SdfPath("/World/wall.mavoDependency_intersectors_5World_5groom"));
    EXPECT_EQ(e->cameraDependency, SdfPath("/Cam.mavoDependency_camera_5World_5groom"));
    const std::map<SdfPath, unsigned> slots = slotsOf(*a);
    EXPECT_EQ(slots.at(e->furGeoDependency), 253u);
    EXPECT_EQ(slots.at(e->skinningDependency), 252u);
    EXPECT_EQ(slots.at(e->intersectorDependency), 251u);
    EXPECT_EQ(slots.at(e->cameraDependency), 250u);
    std::set<SdfPath> points;
    for (const auto& c : im.calls("InsertRprim"))
        if (c.primType == HdPrimTypeTokens->points) {
            points.insert(c.cachePath);
            EXPECT_TRUE(c.other.IsEmpty());
            EXPECT_EQ(im.driver.Prim(c.cachePath).GetPath(), c.cachePath.GetPrimPath())
                << "the placeholder's USD prim is the dependency";
        }
    // Comparing the full set shows that neither the target without a prim nor the second skinning
    // prim received a placeholder of its own.
    EXPECT_EQ(points, (std::set<SdfPath>{e->furGeoDependency, e->skinningDependency, e->intersectorDependency,
                                         e->cameraDependency}));
    bool third = false;
    for (const auto& c : im.calls("AddDependency"))
        third = third || (c.cachePath == e->skinningDependency && c.other == SdfPath("/Rig/skinB"));
    EXPECT_TRUE(third) << "further targets are dependencies of the same placeholder";
}

// A placeholder named by the fur node's name alone would be one path for two fur nodes of one name
// on one surface, and one path for the two roles of a prim that is both growth surface and
// skinning prim: each has a path of its own, inserted once.
TEST(FurNodeAdapterPopulationTest, TwoFurNodesOfOneNameBothFollowTheirSharedSurface) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    furimaging::furNode(stage, "/A/groom", "/body");
    // The second fur node uses the same mesh as growth surface and as skinning prim, so its two
    // roles meet on one prim.
    furimaging::furNode(stage, "/B/groom", "/body").CreateSkinningNodesRel().SetTargets({SdfPath("/body")});
    Imaging im(stage);
    im.driver.Populate();
    auto a = im.adapter(SdfPath("/A/groom"));
    ASSERT_TRUE(a);
    const MavoCacheEntry* ea = a->entryOf(SdfPath("/A/groom"));
    const MavoCacheEntry* eb = a->entryOf(SdfPath("/B/groom"));
    ASSERT_TRUE(ea && eb);
    EXPECT_NE(ea->furGeoDependency, eb->furGeoDependency);
    const std::set<SdfPath> placeholders{ea->furGeoDependency, eb->furGeoDependency, eb->skinningDependency};
    // One growth placeholder for each fur node and one skinning placeholder for the second make
    // three paths. A name collision would shrink the set.
    EXPECT_EQ(placeholders.size(), 3u);
    std::map<SdfPath, int> inserted;
    for (const auto& c : im.calls("InsertRprim")) ++inserted[c.cachePath];
    // A second insertion of one path would mean that two roles had claimed the same Hydra prim.
    for (const SdfPath& p : placeholders) EXPECT_EQ(inserted[p], 1) << p;
    // Cleared so that the DeformerPose flag tested below can only come from the change that
    // follows.
    eb->procedural->dirtyFlags = 0;
    a->ProcessPropertyChange(stage->GetPrimAtPath(SdfPath("/body")), eb->skinningDependency,
                             TfToken("points"));
    EXPECT_TRUE(eb->procedural->dirtyFlags & MavoProcedural::DeformerPose)
        << "the skinning role's own change";
    // Settles the change made above, so that the counters read next start from an evaluated state.
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    const std::uint64_t before[2] = {ea->evaluations.load(), eb->evaluations.load()};
    // One edit to the shared mesh must reach both fur nodes. The second hears of it through two
    // placeholders, yet its counter may rise by just one, so the two notices have to merge into
    // one evaluation.
    im.driver.PropertyChanged(SdfPath("/body.points"));
    im.driver.UpdateForTime(UsdTimeCode(1.0));
    EXPECT_EQ(ea->evaluations.load(), before[0] + 1);
    EXPECT_EQ(eb->evaluations.load(), before[1] + 1);
}

// Prototype numbers run on from one debris node to the next: the first node's two prototypes take
// 0 and 1, the second node's three take 2, 3 and 4. The number is also the slot's tag.
TEST(FurNodeAdapterPopulationTest, DebrisPrototypesAreNumberedAcrossTheirNodes) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 2, {0, 1});
    furimaging::debrisNode(stage, "/World/d2", 3, {2});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1"), SdfPath("/World/d2")});
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    const MavoCacheEntry* e = a->entryOf(groom);
    ASSERT_TRUE(e);
    ASSERT_EQ(e->prototypeCount(), 5u);
    // The fur node is populated without an instancer context, so the debris instancer uses the
    // name default instead of a number.
    const SdfPath debris("/World/groom{debris=default}");
    EXPECT_EQ(e->debrisInstancerPath(), debris);
    const std::map<SdfPath, unsigned> slots = slotsOf(*a);
    EXPECT_EQ(slots.at(debris), 249u);
    const char* usd[] = {"/World/d1/p0", "/World/d1/p1", "/World/d2/p0", "/World/d2/p1", "/World/d2/p2"};
    const char* names[] = {"proto0_p0", "proto1_p1", "proto2_p0", "proto3_p1", "proto4_p2"};
    for (unsigned k = 0; k < 5; ++k) {
        // The number comes before the prim's own name, because both nodes have a p0. Prototype 3
        // is p1 of the second node and becomes proto3_p1.
        EXPECT_EQ(e->prototypeCachePath(k), debris.AppendProperty(TfToken(names[k])));
        EXPECT_EQ(e->prototypeUsdPath(k), SdfPath(usd[k]));
        EXPECT_EQ(slots.at(e->prototypeCachePath(k)), k);
        EXPECT_TRUE(e->debrisAdapters[k]);
        // The prototypes are imaged by the mesh adapter, but the driver hands their paths to the
        // fur adapter, which can then forward to the mesh adapter it keeps in debrisAdapters.
        EXPECT_EQ(im.adapter(e->prototypeCachePath(k)), a) << "the prototype rprims belong to the fur adapter";
    }
    bool second = false;
    for (const auto& c : im.calls("AddDependency"))
        second = second || (c.cachePath == debris && c.other == SdfPath("/World/d2"));
    // The instancer has a single USD prim, so edits to the second debris node would go unnoticed
    // without this extra dependency.
    EXPECT_TRUE(second);
    EXPECT_EQ(im.driver.Prim(debris).GetPath(), SdfPath("/World/d1")) << "the first debris node is its prim";
    bool marked = false;
    for (const auto& c : im.calls("MarkInstancerDirty")) marked = marked || (c.cachePath == debris && c.bits == 0x340u);
    EXPECT_TRUE(marked);
}

// The debris node exists and lists a strand, but there is nothing to instance on it.
TEST(FurNodeAdapterPopulationTest, DebrisNodesWithoutPrototypesLeaveNoInstancer) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 0, {0});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath debris("/World/groom{debris=default}");
    // Accepts both ways of getting there: the instancer is never inserted, or it is inserted and
    // then taken out again.
    EXPECT_EQ(im.calls("InsertInstancer").size(), im.calls("RemoveInstancer").size());
    const auto cachePaths = im.driver.CachePaths();
    EXPECT_EQ(std::count(cachePaths.begin(), cachePaths.end(), debris), 0);
    auto a = im.adapter(SdfPath("/World/groom"));
    ASSERT_TRUE(a);
    EXPECT_EQ(a->entryOf(SdfPath("/World/groom"))->debrisPathCount, 0u);
    // The cache must not keep a slot for the path either, or later edits could be routed to an
    // instancer that Hydra does not have.
    EXPECT_FALSE(a->entryOf(debris));
}

// A slot has 249 tags for prototypes, 0 to 248. The two nodes offer 200 + 60 = 260, so 260 - 249 =
// 11 are left out.
TEST(FurNodeAdapterPopulationTest, MorePrototypesThanTagsKeepTheFirstAndSaySoOnce) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 200, {0});
    furimaging::debrisNode(stage, "/World/d2", 60, {1});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1"), SdfPath("/World/d2")});
    Imaging im(stage);
    // The capture has to be in place before Populate, which is when the warning is issued.
    usdsim::DiagnosticCapture diagnostics;
    im.driver.Populate();
    auto a = im.adapter(SdfPath("/World/groom"));
    ASSERT_TRUE(a);
    const MavoCacheEntry* e = a->entryOf(SdfPath("/World/groom"));
    ASSERT_EQ(e->prototypeCount(), 249u);
    // The last kept number is 248. The first node uses 0 to 199, so this is the second node's
    // prototype 248 - 200 = 48.
    EXPECT_EQ(e->prototypeUsdPath(248), SdfPath("/World/d2/p48"));
    for (const auto& kv : a->primCache().slots()) {
        const unsigned tag = kv.second.tag();
        // Tags above 248 are roles, not indices, and must not be used to look up a prototype.
        if (tag <= 248) {
            EXPECT_EQ(e->prototypeCachePath(tag), kv.first);
        }
    }
    ASSERT_EQ(diagnostics.Warnings().size(), 1u);
    EXPECT_NE(diagnostics.Warnings()[0].find("11 more"), std::string::npos) << diagnostics.Warnings()[0];
}

// The first population fills slots that the second one no longer needs. All of them must go
// together with the old entry, since a referring slot left behind would point at freed memory.
TEST(FurNodeAdapterPopulationTest, PopulatingAPathAgainReplacesItsEntry) {
    furimaging::registerPlugins();
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    jentra::MavoUsdFurNode fur = furimaging::furNode(stage, "/World/groom", "/World/body");
    furimaging::debrisNode(stage, "/World/d1", 2, {0});
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    Imaging im(stage);
    im.driver.Populate();
    const SdfPath groom("/World/groom");
    auto a = im.adapter(groom);
    ASSERT_TRUE(a);
    const MavoCacheEntry* old = a->entryOf(groom);
    // Copied by value before the second population, after which the old entry must not be read any
    // more.
    const SdfPath oldPlaceholder = old->furGeoDependency;
    const std::size_t slots = a->primCache().size();
    EXPECT_EQ(slots, 5u) << "rprim, growth placeholder, debris instancer, two prototypes";
    // The debris node goes away, then the same path is populated again.
    fur.GetDebrisNodesRel().ClearTargets(true);
    // With the growth target gone as well, the new entry makes no placeholder at the old path, so
    // a slot found there could only be a leftover.
    fur.GetFurGeoRel().ClearTargets(true);
    im.driver.Populate();
    const MavoCacheEntry* now = a->entryOf(groom);
    ASSERT_TRUE(now);
    EXPECT_FALSE(a->entryOf(oldPlaceholder)) << "the old entry's placeholder slot is gone";
    EXPECT_FALSE(a->entryOf(SdfPath("/World/groom{debris=default}.proto0_p0")));
    EXPECT_EQ(now->debrisPathCount, 0u);
}

}  // namespace

#include <pxr/usdImaging/usdImaging/adapterRegistry.h>

namespace {

// Checks the registration by building adapters the way UsdImaging does, through the registry and
// the type's factory, instead of naming the class in a constructor.
TEST(FurNodeAdapterRegistrationTest, ThePlugInBindsTheFurNodeTypeAndBothAdaptersHaveFactories) {
    furimaging::registerPlugins();
    UsdImagingAdapterRegistry& registry = UsdImagingAdapterRegistry::GetInstance();
    ASSERT_TRUE(registry.HasAdapter(TfToken("JentraMavoFurNode")));
    UsdImagingPrimAdapterSharedPtr a = registry.ConstructAdapter(TfToken("JentraMavoFurNode"));
    ASSERT_TRUE(std::dynamic_pointer_cast<MavoFurNodePrimAdapter>(a));
    // The legacy adapter derives from the current one, so the cast above would accept it too. This
    // line shows which of the two the prim type is bound to.
    EXPECT_FALSE(std::dynamic_pointer_cast<LegacyMavoFurNodePrimAdapter>(a));
    // The legacy adapter is looked up by its type name and built from its own factory, since the
    // prim type does not lead to it.
    const TfType legacy = TfType::FindByName("LegacyMavoFurNodePrimAdapter");
    ASSERT_FALSE(legacy.IsUnknown());
    EXPECT_TRUE(legacy.IsA(TfType::Find<MavoFurNodePrimAdapter>()));
    auto* factory = legacy.GetFactory<UsdImagingPrimAdapterFactoryBase>();
    ASSERT_TRUE(factory);
    EXPECT_TRUE(std::dynamic_pointer_cast<LegacyMavoFurNodePrimAdapter>(factory->New()));
    // Culling the children keeps UsdImaging from also populating the prims below a fur node on its
    // own.
    EXPECT_TRUE(a->ShouldCullChildren());
    EXPECT_TRUE(a->IsInstancerAdapter());
    EXPECT_FALSE(std::static_pointer_cast<MavoFurNodePrimAdapter>(a)->CanPopulateMaster());
}

}  // namespace
