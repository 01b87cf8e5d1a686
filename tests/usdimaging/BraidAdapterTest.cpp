// The braid prim adapter through UsdImaging's delegate: registration, population, change
// tracking, time updates with motion samples, the value and sample queries against the braid's
// own procedural, removal, resync, selection and scene paths, and one evaluation per time when
// many threads update one braid.
#include <gtest/gtest.h>
#include <omp.h>
#include <pxr/base/plug/registry.h>
#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/imaging/hd/meshTopology.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usd/usdGeom/xformable.h>
#include <pxr/usdImaging/usdImaging/adapterRegistry.h>
#include <schema/BraidDebris.h>
#include <schema/BraidDeformer.h>
#include <schema/BraidTokens.h>
#include <schema/BraidWindMotion.h>
#include <schema/LegacyBraidCurves.h>
#include <usd/AnimPrimvarCache.h>
#include <usd/PrimAdapter.h>
#include <usd/Primvars.h>

#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>

#include <mavotest/TempDir.h>
#include <pxr/usd/usd/payloads.h>
#include <usdsim/DiagnosticCapture.h>

#include "../usdbraid/BraidQueryTestSupport.h"
#include "FurImagingSupport.h"

// Test cases build a small USD stage, hand it to a recording imaging driver, and compare what the
// adapter put in the index, cached and answered with hand-worked values or with a second
// procedural evaluated beside it. A scene must be fully authored before the driver populates from
// it; after that a test looks up the cache entry by path and drives updates, edits, removals or
// queries. Several cache paths lead to one shared entry, so a call made through a prototype,
// instancer or dependency path acts on the whole braid. Some tests write into the entry's
// procedural by hand to fix flags or instance lists, so the order of those writes and the
// following calls matters.
PXR_NAMESPACE_USING_DIRECTIVE

namespace {

namespace tu = jentra::trelix::usd;
namespace ot = orvo::trelix::usd;
using ot::BraidPrimAdapter;
using ot::BraidProcedural;
using ot::CacheEntry;
using ot::CacheEntryPtr;
using CT = HdChangeTracker;

// Hands out a reference to the shared token table, not a copy. The case tables below store
// addresses such as &tk().renderModeFibers, and these would dangle if the table were returned by
// value.
const tu::TokensType& tk() {
    return *tu::Tokens;
}

/// A braid prim /World/braid1 of two curves with few fibers, optionally in a render mode, with
/// debris of `prototypes` meshes, a deformer and a wind-motion prim.
struct BraidScene : braidtest::BraidStage {
    // A null mode leaves the render mode unauthored, zero prototypes creates no debris prim at
    // all, and dependencies set to false leaves out the deformer and wind prims. The counts of
    // cache keys and evaluations expected below depend on which of these were asked for.
    explicit BraidScene(const TfToken* mode = nullptr, int prototypes = 2, bool dependencies = true)
        : braidtest::BraidStage("/World/braid1") {
        furimaging::registerPlugins();
        // Two curves of 6 and 7 vertices make 13 points. Tests that add reference curves rely on
        // these counts: they author 13 CVs and (6 + 2) + (7 + 2) = 17 knots, so changing the
        // counts here means changing those too.
        setCurves({6, 7});
        set(tk().braidPropertiesNumFibers, SdfValueTypeNames->Int, 12);
        if (mode) set(tk().renderMode, SdfValueTypeNames->Token, *mode);
        if (prototypes > 0) {
            tu::BraidDebris d = tu::BraidDebris::Define(stage, SdfPath("/World/debris"));
            // The child names p0, p1 and so on reappear in the cache paths, where prototype 0
            // becomes proto0_p0, so renaming them breaks the path checks.
            for (int i = 0; i < prototypes; ++i) {
                const SdfPath p("/World/debris/p" + std::to_string(i));
                furimaging::quad(stage, p.GetText());
                d.CreatePrototypesRel().AddTarget(p);
            }
            d.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
            d.GetPrim().CreateAttribute(TfToken("DebrisMaxDepth"), SdfValueTypeNames->Double).Set(0.5);
            curves.CreateDebrisNodesRel().AddTarget(SdfPath("/World/debris"));
        }
        if (dependencies) {
            // The guides prim carries the deformer schema as an applied API on top of its own
            // curve type, so the prim type alone does not mark it as a deformer.
            UsdPrim guides = stage->DefinePrim(SdfPath("/World/guides"), TfToken("NurbsCurves"));
            tu::BraidDeformer::Apply(guides);
            UsdRelationship rel = curves.CreateDeformerNodeRel();
            // No prim exists at this target. It stands first so that the adapter has to skip it
            // and take the next target that resolves, which the dependency-key test checks through
            // the name of the deformer rprim.
            rel.AddTarget(SdfPath("/World/nothing"));
            rel.AddTarget(SdfPath("/World/guides"));
            tu::BraidWindMotion::Define(stage, SdfPath("/World/wind"));
            curves.CreateWindMotionNodeRel().AddTarget(SdfPath("/World/wind"));
        }
    }
};

// Bundles the imaging driver with lookups that start from cache paths. It takes a finished stage;
// population is left to the caller, so a test can still set a sampling camera or choose an
// instancer context first.
struct Driven {
    explicit Driven(const UsdStageRefPtr& stage) : im(stage) {}
    // Finds the braid adapter by scanning the populated cache paths and casting each path's
    // adapter, so it gives null before population and when no braid was imaged. The shared pointer
    // it returns keeps the adapter alive, which matters to the tests that watch for its
    // destruction.
    std::shared_ptr<BraidPrimAdapter> adapter() const {
        for (const SdfPath& p : im.driver.CachePaths())
            if (auto a = std::dynamic_pointer_cast<BraidPrimAdapter>(im.driver.Adapter(p))) return a;
        return nullptr;
    }
    // Gives the entry behind any of its keys and drops the kind of the key. The raw pointer does
    // not own the entry: after a removal, resync or second population, look the entry up again and
    // do not read through the old pointer.
    CacheEntry* entry(const SdfPath& path) const {
        unsigned kind = 0;
        auto a = adapter();
        return a ? a->lookup(path, kind) : nullptr;
    }
    // Asks whether the driver still lists the path. This is separate from the adapter's own map:
    // after a removal a dependency rprim can still be listed here while the adapter has no key for
    // it.
    bool inIndex(const SdfPath& path) const {
        for (const SdfPath& p : im.driver.CachePaths())
            if (p == path) return true;
        return false;
    }
    furimaging::Imaging im;
};

bool named(const HdPrimvarDescriptorVector& list, const TfToken& name) {
    for (const HdPrimvarDescriptor& d : list)
        if (d.name == name) return true;
    return false;
}

// Cache path of the rprim when the braid is populated directly. Under an instancer context the
// rprim sits at a property of the root instancer's path instead, so tests with such a context must
// not look it up here.
const SdfPath kBraid("/World/braid1");
// The debris instancer is keyed by a variant selection on the braid's own path. The selection
// reads default when the population has no named instancer; with a named one it is a number shared
// with the root instancer.
const SdfPath kDebrisInstancer("/World/braid1{debris=default}");

TEST(BraidAdapterRegistrationTest, BothBraidPrimTypesAreImagedByTheirAdapter) {
    furimaging::registerPlugins();
    for (const char* name :
         {"orvo::trelix::usd::BraidPrimAdapter", "orvo::trelix::usd::LegacyBraidPrimAdapter"}) {
        const TfType t = PlugRegistry::FindTypeByName(name);
        ASSERT_FALSE(t.IsUnknown()) << name;
        // Finding the name in the plugin registry does not prove that the type is an adapter, so
        // its base is checked as well. Both adapters must pass before any stage is built.
        EXPECT_TRUE(t.IsA<UsdImagingPrimAdapter>()) << name;
    }
    // Debris and dependencies are left out, so the braid and the legacy prim defined next are the
    // two prims whose adapters are under test.
    BraidScene s(nullptr, 0, false);
    tu::LegacyBraidCurves legacy = tu::LegacyBraidCurves::Define(s.stage, SdfPath("/World/old"));
    (void)legacy;
    Driven d(s.stage);
    d.im.driver.Populate();
    auto a = d.im.driver.Adapter(kBraid);
    ASSERT_TRUE(a);
    EXPECT_TRUE(std::dynamic_pointer_cast<BraidPrimAdapter>(a));
    EXPECT_FALSE(std::dynamic_pointer_cast<ot::LegacyBraidPrimAdapter>(a));
    auto b = d.im.driver.Adapter(SdfPath("/World/old"));
    ASSERT_TRUE(b) << "a legacy braid prim without curves is still a braid rprim";
    EXPECT_TRUE(std::dynamic_pointer_cast<ot::LegacyBraidPrimAdapter>(b));
}

// With no mode authored the braid becomes a mesh, as in strands mode. The last case authors a
// token that names a relationship and not a render mode; such a value populates nothing, just like
// the disabled mode, and does not fall back to the mesh.
TEST(BraidAdapterPopulationTest, TheRenderModeChoosesTheRprimAndDisabledPopulatesNothing) {
    const struct {
        const TfToken* mode;
        const char* type;
    } cases[] = {{nullptr, "mesh"},
                 {&tk().renderModeStrands, "mesh"},
                 {&tk().renderModeFibers, "basisCurves"},
                 {&tk().renderModeDisabled, nullptr},
                 {&tk().prototypes, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode ? c.mode->GetText() : "no mode");
        BraidScene s(c.mode, 0, false);
        Driven d(s.stage);
        d.im.driver.Populate();
        std::vector<usdsim::ImagingDriver::Call> rprims = d.im.calls("InsertRprim");
        if (!c.type) {
            EXPECT_TRUE(rprims.empty());
            EXPECT_FALSE(d.inIndex(kBraid));
            // With nothing populated there is no entry to look at, so the remaining checks would
            // have nothing to read.
            continue;
        }
        ASSERT_EQ(rprims.size(), 1u);
        EXPECT_EQ(rprims[0].cachePath, kBraid);
        EXPECT_EQ(rprims[0].primType, TfToken(c.type));
        EXPECT_TRUE(rprims[0].other.IsEmpty()) << "no parent instancer";
        CacheEntry* e = d.entry(kBraid);
        ASSERT_TRUE(e);
        // Population alone evaluates nothing: the gate is still in its initial state, and the
        // first update is what brings the procedural to a time.
        EXPECT_EQ(e->timeState.load(), MavoEvaluationGate::kInitialTimeState);
        EXPECT_EQ(e->debrisPathCount, 0u);
    }
}

// A debris prototype that leads back to the braid whose debris is being imaged (here the braid
// itself) would be imaged again without end: its slot is kept empty, as for a prototype that
// nothing images, with a warning, and the rest is imaged as before.
TEST(BraidAdapterPopulationTest, ADebrisPrototypeThatLeadsBackToTheBraidIsLeftOut) {
    // The scene supplies one quad as the first prototype and the braid is added as the second, so
    // the cut slot comes after a good one and both outcomes can be told apart by index.
    BraidScene s(nullptr, 1, false);
    tu::BraidDebris(s.stage->GetPrimAtPath(SdfPath("/World/debris"))).GetPrototypesRel().AddTarget(kBraid);
    // The capture has to exist before population, because the warning is issued while the
    // prototypes are being walked.
    usdsim::DiagnosticCapture capture;
    Driven d(s.stage);
    d.im.driver.Populate();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(e);
    // The path count includes the debris instancer itself: two prototype slots plus one gives 3. A
    // braid without debris has a count of 0, not 1.
    ASSERT_EQ(e->debrisPathCount, 3u) << "the quad and the braid each keep a slot";
    EXPECT_EQ(e->prototypeCachePath(0), kDebrisInstancer.AppendProperty(TfToken("proto0_p0")));
    EXPECT_EQ(e->prototypeUsdPath(1), kBraid);
    // The cut prototype keeps its USD path and loses only its cache path. Dropping the slot would
    // shift the later prototypes, and their indices would no longer match the relationship's
    // targets.
    EXPECT_TRUE(e->prototypeCachePath(1).IsEmpty());
    // The text must hold both the reason and the braid's path, so an unrelated warning raised
    // during population cannot satisfy the check.
    bool warned = false;
    for (const std::string& w : capture.Warnings())
        warned = warned || (w.find("left out") != std::string::npos && w.find(kBraid.GetString()) != std::string::npos);
    EXPECT_TRUE(warned) << "a warning names the braid";
}

// Another braid among a braid's debris prototypes is imaged by the same adapter under the debris
// instancer, through a root instancer of its own; with two braids each among the other's
// prototypes the chain is cut where it leads back. It is brought to a time, picked, selected and
// removed with its host, and when the delegate goes the adapter goes with it: no entry keeps an
// adapter alive.
TEST(BraidAdapterPopulationTest, ABraidAmongDebrisPrototypesIsImagedAndGoesWithTheDelegate) {
    const SdfPath kSecond("/World/braid2");
    const struct {
        const char* name;
        bool leadsBack;
    } cases[] = {{"a braid prototype", false}, {"two braids each among the other's prototypes", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BraidScene s(&tk().renderModeFibers, 1, false);
        // This second braid is authored on the same stage as the first, so one population reaches
        // both and either can name the other as a prototype.
        braidtest::BraidStage second(s.stage, kSecond.GetText());
        second.setCurves({5, 6});
        second.set(tk().braidPropertiesNumFibers, SdfValueTypeNames->Int, 8);
        second.set(tk().renderMode, SdfValueTypeNames->Token, tk().renderModeFibers);
        tu::BraidDebris(s.stage->GetPrimAtPath(SdfPath("/World/debris")))
            .GetPrototypesRel()
            .AddTarget(kSecond);
        // Closes the loop: the first braid's debris names the second, and the second's debris
        // names the first. Without the cut, imaging would go from one to the other and never end.
        if (c.leadsBack) {
            tu::BraidDebris back = tu::BraidDebris::Define(s.stage, SdfPath("/World/debris2"));
            back.CreatePrototypesRel().AddTarget(kBraid);
            back.GetPrim().CreateAttribute(TfToken("DebrisDensity"), SdfValueTypeNames->Double).Set(4.0);
            second.curves.CreateDebrisNodesRel().AddTarget(SdfPath("/World/debris2"));
        }

        // Declared outside the inner scope so that it outlives the driver. The inner block holds
        // every strong reference of the test, including the local adapter pointer, so an adapter
        // still alive after the block is being held by something of its own, such as a cycle
        // through an entry.
        std::weak_ptr<BraidPrimAdapter> held;
        {
            usdsim::DiagnosticCapture capture;
            Driven d(s.stage);
            d.im.driver.Populate();
            // This strong reference must stay inside the block; moved outside, it would keep the
            // adapter alive and the expiry check at the end would fail.
            const std::shared_ptr<BraidPrimAdapter> a = d.adapter();
            ASSERT_TRUE(a);
            held = a;
            CacheEntry* e = d.entry(kBraid);
            ASSERT_TRUE(e);
            ASSERT_EQ(e->prototypeCount(), 2u);
            EXPECT_EQ(e->prototypeUsdPath(1), kSecond);
            // The second braid's slot is its root instancer, which hangs under the debris instancer
            // and holds the braid's rprim.
            const SdfPath root = e->prototypeCachePath(1);
            ASSERT_FALSE(root.IsEmpty());
            EXPECT_EQ(root.GetAbsoluteRootOrPrimPath(), kSecond);
            EXPECT_EQ(root.GetVariantSelection().first, "root");
            const SdfPath rprim = root.AppendProperty(TfToken("braid"));
            EXPECT_TRUE(d.inIndex(root));
            EXPECT_TRUE(d.inIndex(rprim));
            EXPECT_EQ(a->GetInstancerId(s.stage->GetPrimAtPath(kSecond), root), kDebrisInstancer);
            EXPECT_EQ(a->GetInstancerId(s.stage->GetPrimAtPath(kSecond), rprim), root);
            CacheEntry* inner = d.entry(rprim);
            ASSERT_TRUE(inner);
            EXPECT_NE(inner, e);
            EXPECT_EQ(inner->parentInstancerPath, kDebrisInstancer);
            EXPECT_EQ(inner->sceneInstancerAdapter(), a) << "the root instancer is the debris adapter's";
            EXPECT_EQ(e->debrisAdapter(1), a);
            // When the second braid leads back it still has one slot, for the first braid, with an
            // empty cache path. When it has no debris of its own the count is 0.
            EXPECT_EQ(inner->prototypeCount(), c.leadsBack ? 1u : 0u);
            if (c.leadsBack) {
                EXPECT_EQ(inner->prototypeUsdPath(0), kBraid);
                EXPECT_TRUE(inner->prototypeCachePath(0).IsEmpty()) << "the chain is cut where it leads back";
                bool warned = false;
                for (const std::string& w : capture.Warnings())
                    warned = warned || (w.find("left out") != std::string::npos &&
                                        w.find(kBraid.GetString()) != std::string::npos);
                EXPECT_TRUE(warned) << "a warning names the braid";
            }

            // The prototype braid's instances vary over time as the host's debris does: once the
            // host's curves move.
            const UsdPrim secondPrim = s.stage->GetPrimAtPath(kSecond);
            // The bits are cleared before each query because variability is reported through an
            // output argument, and a leftover bit from an earlier call could hide a wrong answer.
            HdDirtyBits varying = 0;
            a->TrackVariability(secondPrim, root, &varying);
            EXPECT_FALSE(varying & CT::DirtyInstanceIndex);
            VtArray<GfVec3f> moving;
            // Reading without a time gives the default value that the scene authored. Setting it
            // at 1 and a shifted copy at 2 makes the points vary over time, which is what the
            // following query has to notice through the prototype's root instancer.
            s.curves.GetPointsAttr().Get(&moving);
            s.curves.GetPointsAttr().Set(moving, 1.0);
            for (GfVec3f& v : moving) v += GfVec3f(0.0f, 0.0f, 1.0f);
            s.curves.GetPointsAttr().Set(moving, 2.0);
            varying = 0;
            a->TrackVariability(secondPrim, root, &varying);
            EXPECT_TRUE(varying & CT::DirtyInstanceIndex);

            // Brought to a time, the prototype braid has its own fibers and the debris their matrices.
            d.im.driver.UpdateForTime(UsdTimeCode(1.0));
            // The reference procedural gets the same primvar flags as the adapter's own, since the
            // flags decide which optional outputs are computed. The 2 goes with fibers mode here,
            // as 1 goes with strands.
            BraidProcedural ref(second.curves, 2, inner->procedural.primvarFlags);
            ref.update(UsdTimeCode(1.0));
            ref.updateOutputFibersAndDebris(true);
            ASSERT_GT(ref.points.size(), 0u);
            EXPECT_EQ(d.im.driver.Get(rprim, HdTokens->points, UsdTimeCode(1.0)).Get<VtArray<GfVec3f>>(),
                      ref.points);
            EXPECT_TRUE(named(d.im.driver.Primvars(kDebrisInstancer), HdInstancerTokens->instanceTransform));
            // Picked, an instance of the prototype braid is the host's prototype, at its own path.
            e->procedural.debrisProtoIndices = {VtArray<int>{0}, VtArray<int>{1, 2}};
            EXPECT_EQ(a->GetScenePrimPath(rprim, 1, nullptr), kSecond);
            // Selecting the host selects the prototype braid's instances in it.
            HdSelectionSharedPtr sel = std::make_shared<HdSelection>();
            EXPECT_TRUE(a->PopulateSelection(HdSelection::HighlightModeSelect, kBraid, s.prim, -1,
                                             VtIntArray{0}, sel));
            const HdSelection::PrimSelectionState* state =
                sel->GetPrimSelectionState(HdSelection::HighlightModeSelect, rprim);
            ASSERT_TRUE(state);
            ASSERT_FALSE(state->instanceIndices.empty());
            EXPECT_EQ(state->instanceIndices.back(), (VtIntArray{0, 1}));
            // Removing the host takes the prototype braid's Hydra prims with it.
            d.im.driver.Remove(kBraid);
            EXPECT_FALSE(d.inIndex(root));
            EXPECT_FALSE(d.inIndex(rprim));
            EXPECT_FALSE(d.entry(rprim));
            EXPECT_FALSE(d.entry(kBraid));
        }
        // Runs after the inner block has destroyed the driver and the test's own strong pointer.
        EXPECT_TRUE(held.expired()) << "the adapter and its entries go with the delegate";
    }
}

// A braid among a fur node's debris prototypes is imaged by the braid adapter under the fur
// node's debris instancer, and brought to a time it has its own fibers; the fur adapter and the
// braid adapter both go with the delegate.
TEST(BraidAdapterPopulationTest, ABraidAmongAFurNodesDebrisPrototypesGoesWithTheDelegate) {
    // The braid is given no debris of its own, so the debris instancer in this test belongs to the
    // fur node and the braid appears purely as a prototype.
    BraidScene s(&tk().renderModeFibers, 0, false);
    jentra::MavoUsdFurNode fur = furimaging::furNode(s.stage, "/World/groom", "/World/body");
    jentra::MavoUsdDebrisNode d1 = furimaging::debrisNode(s.stage, "/World/d1", 1, {0, 1});
    // The braid is added after the prototype that the helper already authored, which is why it is
    // expected in slot 1 of a count of 2.
    d1.GetPrototypesRel().AddTarget(kBraid);
    fur.CreateDebrisNodesRel().SetTargets({SdfPath("/World/d1")});
    std::weak_ptr<BraidPrimAdapter> braidHeld;
    std::weak_ptr<MavoFurNodePrimAdapter> furHeld;
    {
        Driven d(s.stage);
        d.im.driver.Populate();
        const SdfPath groom("/World/groom"), furDebris("/World/groom{debris=default}");
        // Two adapters take part: f images the groom and owns the debris instancer, a images the
        // braid placed under it. Both are needed, because the checks ask each about paths the
        // other created.
        const auto f = d.im.adapter(groom);
        const auto a = d.adapter();
        ASSERT_TRUE(f && a);
        furHeld = f;
        braidHeld = a;
        const MavoCacheEntry* e = f->entryOf(groom);
        ASSERT_TRUE(e);
        ASSERT_EQ(e->prototypeCount(), 2u);
        EXPECT_EQ(e->prototypeUsdPath(1), kBraid);
        EXPECT_EQ(e->debrisAdapter(1), a);
        const SdfPath root = e->prototypeCachePath(1);
        EXPECT_EQ(root.GetAbsoluteRootOrPrimPath(), kBraid);
        EXPECT_EQ(root.GetVariantSelection().first, "root");
        EXPECT_TRUE(d.inIndex(root));
        // The parent of the braid's root instancer is asked of the fur adapter, which made that
        // instancer, although the prim passed in is the braid.
        EXPECT_EQ(f->GetInstancerId(s.prim, root), furDebris);
        // The braid's own entry lives in the braid adapter, keyed under the root instancer path
        // that the fur entry stores in its slot. That is how the two caches connect.
        CacheEntry* inner = d.entry(root.AppendProperty(TfToken("braid")));
        ASSERT_TRUE(inner);
        EXPECT_EQ(inner->parentInstancerPath, furDebris);
        EXPECT_EQ(inner->sceneInstancerAdapter(), f) << "the root instancer is the fur adapter's";

        // Brought to a time, the prototype braid's fibers are its own procedural's.
        d.im.driver.UpdateForTime(UsdTimeCode(1.0));
        BraidProcedural ref(s.curves, 2, inner->procedural.primvarFlags);
        ref.update(UsdTimeCode(1.0));
        ref.updateOutputFibersAndDebris(true);
        ASSERT_GT(ref.points.size(), 0u);
        EXPECT_EQ(
            d.im.driver.Get(inner->rprimPath, HdTokens->points, UsdTimeCode(1.0)).Get<VtArray<GfVec3f>>(),
            ref.points);
    }
    EXPECT_TRUE(furHeld.expired()) << "the fur adapter and its entries go with the delegate";
    EXPECT_TRUE(braidHeld.expired()) << "the braid adapter and its entries go with the delegate";
}

// Checks each kind of key that one entry registers, then repopulates the same path with fewer
// dependencies and checks that the surplus keys are gone.
TEST(BraidAdapterPopulationTest, DebrisDependenciesAndTheirKeys) {
    BraidScene s(&tk().renderModeFibers, 2);
    tu::BraidDebris second = tu::BraidDebris::Define(s.stage, SdfPath("/World/debris2"));
    furimaging::quad(s.stage, "/World/debris2/leaf");
    second.CreatePrototypesRel().AddTarget(SdfPath("/World/debris2/leaf"));
    s.curves.GetDebrisNodesRel().AddTarget(SdfPath("/World/debris2"));
    Driven d(s.stage);
    d.im.driver.Populate();
    auto a = d.adapter();
    ASSERT_TRUE(a);
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(e);
    // Three prototypes over both debris prims plus the one instancer they share give 4. A second
    // debris prim adds prototypes but no instancer of its own.
    ASSERT_EQ(e->debrisPathCount, 4u) << "two debris prims with 2 and 1 prototypes";
    EXPECT_EQ(e->debrisInstancerPath(), kDebrisInstancer);
    const char* protos[] = {"proto0_p0", "proto1_p1", "proto2_leaf"};
    const char* usd[] = {"/World/debris/p0", "/World/debris/p1", "/World/debris2/leaf"};
    // Numbering runs on across debris prims: the leaf is the first prototype of the second prim
    // yet is called proto2_leaf. The kind a lookup reports for a prototype key is this same
    // running index.
    for (unsigned k = 0; k < 3; ++k) {
        EXPECT_EQ(e->prototypeCachePath(k), kDebrisInstancer.AppendProperty(TfToken(protos[k])));
        EXPECT_EQ(e->prototypeUsdPath(k), SdfPath(usd[k]));
        // Starts at a value that none of the expected kinds has, so the comparison holds only if
        // the lookup really wrote its output.
        unsigned kind = 999;
        EXPECT_EQ(a->lookup(e->prototypeCachePath(k), kind), e);
        EXPECT_EQ(kind, k);
    }
    // The deformer relationship names an invalid target first: the first valid one names the
    // dependency rprim.
    EXPECT_EQ(e->deformerDependencyPath, SdfPath("/World/guides.braidDependency_braid1"));
    EXPECT_EQ(e->windMotionDependencyPath, SdfPath("/World/wind.braidDependency_braid1"));
    const struct {
        SdfPath path;
        unsigned kind;
    } keys[] = {{kBraid, CacheEntryPtr::BraidRprim},
                {kDebrisInstancer, CacheEntryPtr::DebrisInstancer},
                {e->deformerDependencyPath, CacheEntryPtr::DeformerDependency},
                {e->windMotionDependencyPath, CacheEntryPtr::WindMotionDependency}};
    for (const auto& k : keys) {
        unsigned kind = 999;
        EXPECT_EQ(a->lookup(k.path, kind), e) << k.path;
        EXPECT_EQ(kind, k.kind) << k.path;
    }
    // The braid, the debris instancer, three prototypes, the deformer dependency and the wind
    // dependency make 7 keys, all leading to the same entry.
    EXPECT_EQ(a->cacheMap().size(), 7u);
    // The instancer must depend on the second debris prim as well as the first, or edits to that
    // prim would not reach the matrices.
    bool secondIsDependency = false;
    for (const auto& c : d.im.calls("AddDependency"))
        secondIsDependency |= c.cachePath == kDebrisInstancer && c.other == SdfPath("/World/debris2");
    EXPECT_TRUE(secondIsDependency);
    for (const auto& c : d.im.calls("InsertRprim"))
        if (c.cachePath == e->deformerDependencyPath || c.cachePath == e->windMotionDependencyPath) {
            EXPECT_EQ(c.primType, HdPrimTypeTokens->points);
        }

    // The debris and the deformer go, then the same path is populated again: one entry, and
    // none of the old entry's keys stay.
    const SdfPath oldDeformer = e->deformerDependencyPath, oldProto = e->prototypeCachePath(0);
    s.curves.GetDebrisNodesRel().ClearTargets(true);
    s.curves.GetDeformerNodeRel().ClearTargets(true);
    d.im.driver.Populate();
    CacheEntry* now = d.entry(kBraid);
    ASSERT_TRUE(now);
    EXPECT_EQ(now->debrisPathCount, 0u);
    EXPECT_TRUE(now->deformerDependencyPath.IsEmpty());
    EXPECT_FALSE(d.entry(oldDeformer));
    EXPECT_FALSE(d.entry(oldProto));
    EXPECT_FALSE(d.entry(kDebrisInstancer));
    // With debris and deformer gone, five of the seven keys disappear: the instancer, its three
    // prototypes and the deformer dependency.
    EXPECT_EQ(a->cacheMap().size(), 2u) << "the rprim and the wind-motion dependency";
}

TEST(BraidAdapterRegistrationTest, TheAdapterRegistryConstructsEachAdapterForItsPrimType) {
    furimaging::registerPlugins();
    UsdImagingAdapterRegistry& registry = UsdImagingAdapterRegistry::GetInstance();
    ASSERT_TRUE(registry.HasAdapter(TfToken("OrvoTrelixCurves")));
    ASSERT_TRUE(registry.HasAdapter(TfToken("TrelixCurves")));
    // Goes through the registry as a delegate would, by prim type name, so the link between type
    // name and adapter class is tested without a stage.
    const UsdImagingPrimAdapterSharedPtr a = registry.ConstructAdapter(TfToken("OrvoTrelixCurves"));
    ASSERT_TRUE(std::dynamic_pointer_cast<BraidPrimAdapter>(a));
    EXPECT_FALSE(std::dynamic_pointer_cast<ot::LegacyBraidPrimAdapter>(a));
    EXPECT_TRUE(std::dynamic_pointer_cast<ot::LegacyBraidPrimAdapter>(
        registry.ConstructAdapter(TfToken("TrelixCurves"))));
    // The adapter populates its debris and dependencies itself, so the walk over the stage is told
    // not to descend below the braid, and the adapter is treated as one that creates instancers.
    EXPECT_TRUE(a->ShouldCullChildren());
    EXPECT_TRUE(a->IsInstancerAdapter());
}

TEST(BraidAdapterPopulationTest, UnderAnInstancerContextTheBraidGetsItsOwnRootInstancer) {
    BraidScene s(nullptr, 1, false);
    Driven d(s.stage);
    // A default-constructed context names no instancer. Being given a context at all is enough to
    // get a root instancer; having no name gives it the selection default in place of a number.
    UsdImagingInstancerContext unnamed;
    d.im.driver.PopulateUnder(kBraid, unnamed);
    const SdfPath root("/World/braid1{root=default}");
    CacheEntry* e = d.entry(root.AppendProperty(TfToken("braid")));
    ASSERT_TRUE(e);
    EXPECT_EQ(e->rootInstancerPath, root);
    EXPECT_EQ(e->rprimPath, root.AppendProperty(TfToken("braid")));
    unsigned kind = 0;
    EXPECT_EQ(d.adapter()->lookup(root, kind), e);
    EXPECT_EQ(kind, CacheEntryPtr::RootInstancer);
    // Found by searching the recorded insertions, as the parent is passed in the insertion call's
    // second path and the order among the insertions is not relied on.
    bool parent = false;
    for (const auto& c : d.im.calls("InsertInstancer"))
        if (c.cachePath == kDebrisInstancer) parent = c.other == root;
    EXPECT_TRUE(parent) << "the debris instancer hangs under the root instancer";

    // Named instancers number their populations one after the other.
    int numbers[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        UsdImagingInstancerContext named;
        named.instancerCachePath = SdfPath("/Inst" + std::to_string(i));
        // The calls of earlier populations are dropped first. Otherwise the search would also meet
        // their root instancers and take a wrong number or a wrong parent.
        d.im.driver.ClearCalls();
        d.im.driver.PopulateUnder(kBraid, named);
        for (const auto& c : d.im.calls("InsertInstancer")) {
            const std::string text = c.cachePath.GetString();
            if (text.find("{root=") == std::string::npos) continue;
            // The marker "{root=" is 6 characters long, and stoi stops at the closing brace, so a
            // path ending in {root=3} yields 3.
            numbers[i] = std::stoi(text.substr(text.find("{root=") + 6));
            EXPECT_EQ(c.other, named.instancerCachePath);
        }
        // A second pass over the same calls, because the debris path to look for is built from the
        // root's number, which is known only once the first pass has ended.
        bool debrisNumbered = false;
        for (const auto& c : d.im.calls("InsertInstancer"))
            debrisNumbered |=
                c.cachePath == SdfPath("/World/braid1{debris=" + std::to_string(numbers[i]) + "}");
        EXPECT_TRUE(debrisNumbered) << "the debris instancer takes the root's number";
    }
    // The check compares the two numbers with each other and not with fixed values, so it does not
    // depend on where the counting starts.
    EXPECT_EQ(numbers[1], numbers[0] + 1);
}

// The kind stored beside the entry pointer has to tell prototypes from the other keys. Prototype
// kinds run from 0 to 250, so of 253 authored prototypes 251 are kept and the last two get no
// slot.
TEST(BraidAdapterPopulationTest, AtMost251PrototypesAreKeyedAndTheRestReportedOnce) {
    BraidScene s(&tk().renderModeFibers, 253, false);
    Driven d(s.stage);
    d.im.driver.Populate();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->prototypeCount(), 251u);
    unsigned kind = 0;
    EXPECT_EQ(d.adapter()->lookup(e->prototypeCachePath(250), kind), e);
    EXPECT_EQ(kind, 250u);
    // If a larger prototype index were accepted, its kind could equal one of the special kinds,
    // and a lookup would mistake a prototype for an instancer or a dependency.
    EXPECT_EQ(d.adapter()->lookup(kDebrisInstancer, kind), e);
    EXPECT_EQ(kind, CacheEntryPtr::DebrisInstancer) << "no prototype key aliases the instancer";
}

TEST(BraidAdapterPopulationTest, AnEntryAddressThatTheShiftWouldTruncateIsRefused) {
    CacheEntryPtr slot;
    // The addresses are made-up numbers that must not be dereferenced. This one has its four
    // highest bits clear and fits; the next one has the lowest of those four set and is refused,
    // because packing the kind beside it would lose that bit.
    EXPECT_TRUE(CacheEntryPtr::fits(reinterpret_cast<CacheEntry*>(std::uintptr_t(0x0FFFFFFFFFFFFFF0ull))));
    EXPECT_FALSE(slot.reset(reinterpret_cast<CacheEntry*>(std::uintptr_t(0x1000000000000010ull)), 251));
    // A refused reset leaves the slot empty, with a word of 0, and not half written with a
    // shortened pointer.
    EXPECT_FALSE(bool(slot));
    EXPECT_EQ(slot.word(), 0u);
}

// The procedural the adapter holds, and one built beside it from the same prim, give the same
// arrays at the same times.
struct Evaluated {
    explicit Evaluated(const TfToken* mode, bool camera = true, int prototypes = 2) : s(mode, prototypes) {
        // Points authored at 9 and 11 only: nothing lies inside the shutter around 10.
        VtArray<GfVec3f> p0;
        // Must read the points before any time sample is set, while the default value is the only
        // opinion.
        s.curves.GetPointsAttr().Get(&p0);
        VtArray<GfVec3f> p1 = p0;
        // The whole braid moves one unit in z over two time units. With USD's linear interpolation
        // that is +0.375 at 9.75 and +0.625 at 10.25, so the two ends of the shutter give
        // different points.
        for (GfVec3f& v : p1) v += GfVec3f(0.0f, 0.0f, 1.0f);
        s.curves.GetPointsAttr().Set(p0, 9.0);
        s.curves.GetPointsAttr().Set(p1, 11.0);
        // The shutter is authored as offsets from the current time: at time 10 it opens at 9.75
        // and closes at 10.25.
        if (camera) furimaging::renderCamera(s.stage, -0.25, 0.25);
        d.reset(new Driven(s.stage));
        if (camera) d->im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
        d->im.driver.Populate();
        e = d->entry(kBraid);
    }
    void update(double time) { d->im.driver.UpdateForTime(UsdTimeCode(time)); }
    BraidScene s;
    std::unique_ptr<Driven> d;
    CacheEntry* e = nullptr;
};

// Brings a reference procedural to a time by the same two steps the adapter's results stand for:
// first the update of the braid itself, then the outputs of its render mode. Mode 1 has separate
// calls for hull meshes and their debris; otherwise one call makes fibers and debris together.
void evaluate(BraidProcedural& p, double time) {
    p.update(UsdTimeCode(time));
    if (p.renderMode == 1) {
        p.updateOutputHullMeshes();
        p.updateOutputHullDebris();
    } else {
        p.updateOutputFibersAndDebris(true);
    }
}

// Compares the adapter with a procedural built independently from the same curves, in this order:
// sample times, topology, values at the time, then motion samples at the shutter's ends.
TEST(BraidAdapterValuesTest, FibersTopologyValuesAndShutterSamplesEqualTheProcedurals) {
    Evaluated r(&tk().renderModeFibers);
    ASSERT_TRUE(r.e);
    r.update(10.0);
    EXPECT_EQ(r.e->evaluations.load(), 1u) << "the rprim and the debris instancer share one evaluation";
    EXPECT_EQ(r.e->procedural.lastTime, 10.0);
    // Nothing authored lies between 9.75 and 10.25, so the list holds just the two ends of the
    // shutter and not the authored 9 and 11 around it.
    const std::vector<double> expected{9.75, 10.25};
    EXPECT_EQ(r.e->animCache.curveSampleTimes, expected);
    EXPECT_EQ(r.e->animCache.xformSampleTimes, expected);

    BraidProcedural ref(r.s.curves, 2, r.e->procedural.primvarFlags);
    evaluate(ref, 10.0);
    ASSERT_GT(ref.points.size(), 0u);
    const VtValue topo = r.d->im.driver.GetTopology(kBraid, UsdTimeCode(10.0));
    ASSERT_TRUE(topo.IsHolding<HdBasisCurvesTopology>());
    const HdBasisCurvesTopology& t = topo.UncheckedGet<HdBasisCurvesTopology>();
    EXPECT_EQ(t.GetCurveType(), HdTokens->cubic);
    EXPECT_EQ(t.GetCurveBasis(), HdTokens->bSpline);
    EXPECT_EQ(t.GetCurveWrap(), HdTokens->nonperiodic);
    EXPECT_EQ(t.GetCurveVertexCounts(), ref.vertexCounts);
    // Empty indices mean that the curves take their vertices one after the other from the points
    // array, as the vertex counts lay them out.
    EXPECT_TRUE(t.GetCurveIndices().empty());
    EXPECT_EQ(r.d->im.driver.Get(kBraid, HdTokens->points, UsdTimeCode(10.0)).Get<VtArray<GfVec3f>>(),
              ref.points);
    EXPECT_EQ(r.d->im.driver.Get(kBraid, HdTokens->widths, UsdTimeCode(10.0)).Get<VtArray<float>>(),
              ref.widths);
    const VtValue length = r.d->im.driver.Get(kBraid, ot::PrimvarTokenHairLength, UsdTimeCode(10.0));
    const VtValue lengthref = r.d->im.driver.Get(kBraid, ot::PrimvarTokenGroomHairLength, UsdTimeCode(10.0));
    ASSERT_TRUE(length.IsHolding<VtArray<float>>());
    // Stricter than equality: IsIdentical holds when both values share one storage, so the two
    // names must lead to the same array and not to two equal computations.
    EXPECT_TRUE(length.UncheckedGet<VtArray<float>>().IsIdentical(lengthref.UncheckedGet<VtArray<float>>()));
    EXPECT_TRUE(r.d->im.driver.Get(kBraid, TfToken("unknown"), UsdTimeCode(10.0)).IsEmpty());
    EXPECT_TRUE(named(r.d->im.driver.Primvars(kBraid), HdTokens->points));
    EXPECT_TRUE(named(r.d->im.driver.Primvars(kDebrisInstancer), HdInstancerTokens->instanceTransform));
    EXPECT_EQ(r.d->im.driver.Get(kDebrisInstancer, HdInstancerTokens->instanceTransform, UsdTimeCode(10.0))
                  .Get<VtArray<GfMatrix4d>>(),
              ref.debrisXforms);

    // The motion samples are the procedural's at the shutter's ends.
    float times[4];
    VtValue values[4];
    ASSERT_EQ(r.d->im.driver.SamplePrimvar(kBraid, HdTokens->points, UsdTimeCode(10.0), 4, times, values),
              2u);
    // Sample times come back relative to the requested time, 9.75 - 10 = -0.25, while the cache
    // holds them as absolute times.
    EXPECT_FLOAT_EQ(times[0], -0.25f);
    EXPECT_FLOAT_EQ(times[1], 0.25f);
    for (int i = 0; i < 2; ++i) {
        // A fresh procedural for each end, so the comparison does not depend on any state left by
        // an evaluation at another time.
        BraidProcedural at(r.s.curves, 2, r.e->procedural.primvarFlags);
        evaluate(at, expected[i]);
        EXPECT_EQ(values[i].Get<VtArray<GfVec3f>>(), at.points) << expected[i];
    }
    // Guards the two checks above: if the curves did not move, samples taken at the wrong times
    // would still compare equal.
    EXPECT_NE(values[0].Get<VtArray<GfVec3f>>(), values[1].Get<VtArray<GfVec3f>>());
    // A second request before the next update gets the same samples, not what the first
    // caller's values held.
    VtValue again[4];
    ASSERT_EQ(r.d->im.driver.SamplePrimvar(kBraid, HdTokens->points, UsdTimeCode(10.0), 4, times, again), 2u);
    for (int i = 0; i < 2; ++i)
        EXPECT_TRUE(again[i].Get<VtArray<GfVec3f>>().IsIdentical(values[i].Get<VtArray<GfVec3f>>())) << i;
    // Constant primvars come as one sample at offset 0; maxNumSamples caps, 0 writes nothing.
    EXPECT_EQ(r.d->im.driver.SamplePrimvar(kBraid, HdTokens->widths, UsdTimeCode(10.0), 4, times, values),
              1u);
    EXPECT_EQ(times[0], 0.0f);
    // With room for one sample the list is cut from the end, so the opening time is what remains,
    // not the sample nearest to the requested time.
    EXPECT_EQ(r.d->im.driver.SamplePrimvar(kBraid, HdTokens->points, UsdTimeCode(10.0), 1, times, values),
              1u);
    EXPECT_FLOAT_EQ(times[0], -0.25f);
    auto a = r.d->adapter();
    // Asked of the adapter directly, with a capacity of 0, where the arrays must be left alone and
    // the count is 0.
    EXPECT_EQ(a->SamplePrimvar(r.s.prim, kBraid, HdTokens->points, UsdTimeCode(10.0), 0, times, values, nullptr), 0u);
    EXPECT_EQ(a->SamplePrimvar(r.s.prim, kDebrisInstancer, HdInstancerTokens->instanceTransform,
                               UsdTimeCode(10.0), 4, times, values, nullptr),
              2u);
    GfMatrix4d m[4];
    EXPECT_EQ(a->SampleTransform(r.s.prim, kBraid, UsdTimeCode(10.0), 4, times, m), 2u);
    EXPECT_EQ(a->SampleInstancerTransform(r.s.prim, kDebrisInstancer, UsdTimeCode(10.0), 4, times, m), 2u);
    // Debris placement is carried by the per-instance matrices, so the instancer's own transform
    // stays the identity at both sample times.
    EXPECT_EQ(m[0], GfMatrix4d(1.0));
}

TEST(BraidAdapterValuesTest, StrandsGiveAMeshAndEveryOtherKindItsNeutralAnswer) {
    Evaluated r(&tk().renderModeStrands);
    ASSERT_TRUE(r.e);
    r.update(10.0);
    // The 1 selects hull output, which makes evaluate take its mesh branch; with 2 the reference
    // would hold fiber points and nothing below would match.
    BraidProcedural ref(r.s.curves, 1, r.e->procedural.primvarFlags);
    evaluate(ref, 10.0);
    const VtValue topo = r.d->im.driver.GetTopology(kBraid, UsdTimeCode(10.0));
    ASSERT_TRUE(topo.IsHolding<HdMeshTopology>());
    const HdMeshTopology& t = topo.UncheckedGet<HdMeshTopology>();
    EXPECT_EQ(t.GetScheme(), UsdGeomTokens->catmullClark);
    EXPECT_EQ(t.GetOrientation(), UsdGeomTokens->rightHanded);
    EXPECT_EQ(t.GetFaceVertexCounts(), ref.vertexCounts);
    EXPECT_EQ(t.GetFaceVertexIndices(), ref.faceVertexIndices);
    EXPECT_EQ(t.GetRefineLevel(), 0);
    EXPECT_EQ(r.d->im.driver.Get(kBraid, HdTokens->points, UsdTimeCode(10.0)).Get<VtArray<GfVec3f>>(),
              ref.points);
    // Fiber ids and widths have no meaning for a hull mesh, so the values are empty and not
    // zero-filled arrays.
    EXPECT_TRUE(r.d->im.driver.Get(kBraid, ot::PrimvarTokenId, UsdTimeCode(10.0)).IsEmpty());
    EXPECT_TRUE(r.d->im.driver.Get(kBraid, HdTokens->widths, UsdTimeCode(10.0)).IsEmpty());
    float times[4];
    VtValue values[4];
    EXPECT_EQ(r.d->im.driver.SamplePrimvar(kBraid, HdTokens->points, UsdTimeCode(10.0), 4, times, values),
              2u);
    // Points have motion samples in strands mode, but this primvar has none, and the count of 0
    // tells the caller so without a placeholder sample.
    EXPECT_EQ(
        r.d->im.driver.SamplePrimvar(kBraid, ot::PrimvarTokenNormals, UsdTimeCode(10.0), 4, times, values),
        0u);

    auto a = r.d->adapter();
    GfMatrix4d m[2];
    // Two kinds of path get the same neutral answers: dependency rprims, which exist to carry
    // dirtiness and draw nothing, and a path that has no entry at all. They differ in the
    // transform samples alone, where a known path gives one and an unknown path gives none.
    for (const SdfPath& p : {r.e->deformerDependencyPath, r.e->windMotionDependencyPath, SdfPath("/Never")}) {
        const bool known = p != SdfPath("/Never");
        EXPECT_TRUE(a->GetTopology(r.s.prim, p, UsdTimeCode(10.0)).IsEmpty()) << p;
        EXPECT_TRUE(a->Get(r.s.prim, p, HdTokens->points, UsdTimeCode(10.0), nullptr).IsEmpty()) << p;
        EXPECT_FALSE(a->GetVisible(r.s.prim, p, UsdTimeCode(10.0))) << p;
        EXPECT_TRUE(a->GetPurpose(r.s.prim, p, TfToken()).IsEmpty()) << p;
        EXPECT_TRUE(a->GetMaterialId(r.s.prim, p, UsdTimeCode(10.0)).IsEmpty()) << p;
        EXPECT_EQ(a->GetTransform(r.s.prim, p, UsdTimeCode(10.0)), GfMatrix4d(1.0)) << p;
        EXPECT_EQ(a->SampleTransform(r.s.prim, p, UsdTimeCode(10.0), 2, times, m), known ? 1u : 0u) << p;
        const GfRange3d box = a->GetExtent(r.s.prim, p, UsdTimeCode(10.0));
        // The minimum lies above the maximum, so the box is empty and adds nothing when it is
        // joined with others.
        EXPECT_EQ(box.GetMin()[0], 3.4028234663852886e38) << p;
        EXPECT_EQ(box.GetMax()[2], -3.4028234663852886e38) << p;
    }
    EXPECT_TRUE(a->GetVisible(r.s.prim, kBraid, UsdTimeCode(10.0)));
    EXPECT_FALSE(a->GetVisible(r.s.prim, kDebrisInstancer, UsdTimeCode(10.0)));
    EXPECT_EQ(a->GetInstancerTransform(r.s.prim, kDebrisInstancer, UsdTimeCode(10.0)), GfMatrix4d(1.0));
    EXPECT_EQ(a->GetExtent(r.s.prim, kBraid, UsdTimeCode(10.0)),
              r.e->procedural.curvesQuery.getBoundingBox(10.0));
}

TEST(BraidAdapterValuesTest, AnAuthoredConstantPrimvarHidesTheProceduralsOutput) {
    BraidScene s(&tk().renderModeFibers, 0, false);
    // The primvar is authored on the parent and not on the braid. Constant primvars are inherited
    // down the namespace, so the braid sees it, and the value must win over the widths the
    // procedural computes.
    UsdGeomPrimvarsAPI(s.stage->GetPrimAtPath(SdfPath("/World")))
        .CreatePrimvar(TfToken("widths"), SdfValueTypeNames->FloatArray, UsdGeomTokens->constant)
        .Set(VtArray<float>{0.5f});
    Driven d(s.stage);
    d.im.driver.Populate();
    d.im.driver.UpdateForTime(UsdTimeCode(1.0));
    EXPECT_EQ(d.im.driver.Get(kBraid, HdTokens->widths, UsdTimeCode(1.0)).Get<VtArray<float>>(),
              VtArray<float>{0.5f});
    float times[2];
    VtValue values[2];
    // The authored value must also win on the sampling path, where it arrives as a single sample.
    // If the two queries disagreed, a motion-blurred render would use different widths from a
    // still one.
    ASSERT_EQ(d.im.driver.SamplePrimvar(kBraid, HdTokens->widths, UsdTimeCode(1.0), 2, times, values), 1u);
    EXPECT_EQ(values[0].Get<VtArray<float>>(), VtArray<float>{0.5f});
}

// Each case gives the authored times, the shutter and the expected list around time 10. Authored
// samples inside the shutter are put between its ends, as with 10 and 10.1; a closed shutter gives
// the one requested time; curves that do not move give the opening time alone; without a camera
// there is no list.
TEST(BraidAnimPrimvarCacheTest, ShutterSampleTimesFollowTheAuthoredSamplesAndTheCamera) {
    const struct {
        const char* what;
        std::vector<double> authored;
        double open, close;
        bool camera;
        std::vector<double> times;
    } cases[] = {
        {"samples outside the shutter", {9.0, 11.0}, -0.25, 0.25, true, {9.75, 10.25}},
        {"samples at 10 and 10.1", {10.0, 10.1}, -0.25, 0.25, true, {9.75, 10.0, 10.1, 10.25}},
        {"a closed shutter", {9.0, 11.0}, 0.0, 0.0, true, {10.0}},
        {"nothing animated", {}, -0.25, 0.25, true, {9.75}},
        {"no camera", {9.0, 11.0}, -0.25, 0.25, false, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BraidScene s(&tk().renderModeFibers, 0, false);
        VtArray<GfVec3f> p;
        s.curves.GetPointsAttr().Get(&p);
        for (double t : c.authored) {
            // The shift adds up from one authored time to the next, so each sample differs from
            // the one before and the points really vary.
            for (GfVec3f& v : p) v += GfVec3f(0.0f, 0.0f, 0.1f);
            s.curves.GetPointsAttr().Set(p, t);
        }
        // The camera prim is made in all cases. The no-camera case differs in passing a null path
        // to the cache, so it tests the missing argument and not a missing prim.
        UsdGeomCamera cam = furimaging::renderCamera(s.stage, c.open, c.close);
        const SdfPath camPath("/Cam");
        BraidProcedural proc(s.curves, 2, 0x80);
        ot::AnimPrimvarCache cache;
        // The cache moves the procedural through the sample times while filling itself, so it has
        // to finish at 10: later readers take plain values from the procedural and would otherwise
        // see the last shutter time.
        cache.updateCacheWithProcedural(proc, UsdTimeCode(10.0), c.camera ? &camPath : nullptr);
        EXPECT_EQ(cache.curveSampleTimes, c.times);
        EXPECT_EQ(proc.lastTime, 10.0) << "the procedural ends at the requested time";
        // Sample arrays are kept only where the curves move and a camera gives a shutter. The
        // unanimated case still has one sample time, 9.75, but stores no points for it.
        const bool animated = !c.authored.empty() && c.camera;
        EXPECT_EQ(cache.fiberPointSamples.size(), animated ? c.times.size() : 0u);
        EXPECT_EQ(cache.fiberNormalSamples.size(), animated ? c.times.size() : 0u);
        EXPECT_TRUE(cache.localDensitySamples.empty()) << "not asked for";
        EXPECT_EQ(cache.xformSamples.size(), cache.xformSampleTimes.size());
        float times[8];
        VtValue values[8];
        const std::size_t n =
            cache.copyPrimvarSamples(HdTokens->points, proc, UsdTimeCode(10.0), 8, times, values);
        // Without stored samples the current value is given as a single sample, so the count is 1
        // and not 0 both without a camera and for curves that do not move. With samples at 10 and
        // 10.1 it is 4.
        EXPECT_EQ(n, c.times.empty() ? 1u : (animated ? c.times.size() : 1u));
        if (!c.camera) { EXPECT_EQ(times[0], 0.0f); }
        // The unanimated case shows the rule at its edge: its single value is reported at -0.25,
        // the opening time in its list, and not at 0.
        if (c.camera) { EXPECT_FLOAT_EQ(times[0], float(c.times[0] - 10.0)); }
        // The sample at the requested time is the one the final evaluation left.
        for (std::size_t i = 0; i < c.times.size() && animated; ++i)
            if (c.times[i] == 10.0) { EXPECT_TRUE(values[i].Get<VtArray<GfVec3f>>().IsIdentical(proc.points)); }
        EXPECT_EQ(cache.copyPrimvarSamples(HdTokens->points, proc, UsdTimeCode(10.0), 0, times, values), 0u);
        GfMatrix4d m[8];
        EXPECT_EQ(cache.copyXformSamples(proc, UsdTimeCode(10.0), 0, times, m), 0u);
        EXPECT_EQ(cache.copyXformSamples(proc, UsdTimeCode(10.0), 8, times, m),
                  c.camera ? cache.xformSamples.size() : 1u);
        EXPECT_EQ(cache.copyDebrisSamples(proc, UsdTimeCode(10.0), 0, times, values), 0u);
        // A name that neither the cache nor the procedural knows gives no sample, which a caller
        // can tell apart from a constant primvar's single sample.
        EXPECT_EQ(cache.copyPrimvarSamples(TfToken("unknown"), proc, UsdTimeCode(10.0), 8, times, values),
                  0u);
    }
}

// Three scenes check the bits returned for single properties: fibers with all dependencies,
// strands without reference curves, and strands whose reference curves lock the topology.
TEST(BraidAdapterChangesTest, PropertyChangesGiveTheTablesBits) {
    const SdfPath never("/Never");
    {
        BraidScene s(&tk().renderModeFibers, 2);
        Driven d(s.stage);
        d.im.driver.Populate();
        auto a = d.adapter();
        CacheEntry* e = d.entry(kBraid);
        ASSERT_TRUE(a && e);
        // Visibility is answered even for a path without an entry, while points need an entry to
        // mean anything and give no bits.
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, never, UsdGeomTokens->visibility),
                  HdDirtyBits(CT::DirtyVisibility));
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, never, UsdGeomTokens->points), HdDirtyBits(CT::Clean));
        // The flags are set by hand to isolate their effect. Fiber topology, widths, points and
        // extent make 0x8128; with all flags set a requested primvar depends on the change too,
        // which adds the primvar bit 0x40 and gives 0x8168.
        e->procedural.primvarFlags = 0x1;
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, tk().braidPropertiesNumFibers), 0x8128u);
        e->procedural.primvarFlags = 0xFF;
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, tk().braidPropertiesNumFibers), 0x8168u);
        // Besides returning bits, the change marks the entry invalid, which makes the next update
        // evaluate again even at an unchanged time.
        EXPECT_NE(e->timeState.load() & MavoEvaluationGate::kInvalid, 0u) << "the entry is stale";
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, TfToken("xformOp:translate")),
                  HdDirtyBits(CT::DirtyTransform));
        // A new render mode can turn a mesh into curves or into nothing, so no smaller set of bits
        // would cover it.
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, tk().renderMode), HdDirtyBits(CT::AllDirty));
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, TfToken("somethingElse")), HdDirtyBits(CT::Clean));
        const UsdPrim debris = s.stage->GetPrimAtPath(SdfPath("/World/debris"));
        // 0x140 is the topology bit 0x100 together with the primvar bit 0x40: density changes how
        // many instances there are as well as their matrices.
        EXPECT_EQ(a->ProcessPropertyChange(debris, kDebrisInstancer, TfToken("DebrisDensity")), 0x140u);
        EXPECT_EQ(a->ProcessPropertyChange(debris, kDebrisInstancer, tk().prototypes),
                  HdDirtyBits(CT::AllDirty));
        EXPECT_EQ(a->ProcessPropertyChange(debris, kDebrisInstancer, TfToken("other")),
                  HdDirtyBits(CT::Clean));
        const UsdPrim wind = s.stage->GetPrimAtPath(SdfPath("/World/wind"));
        EXPECT_EQ(a->ProcessPropertyChange(wind, e->windMotionDependencyPath, TfToken("WindSpeedMax")),
                  HdDirtyBits(CT::DirtyPrimvar));
        EXPECT_EQ(a->ProcessPropertyChange(wind, e->windMotionDependencyPath, TfToken("other")),
                  HdDirtyBits(CT::Clean));
        const UsdPrim guides = s.stage->GetPrimAtPath(SdfPath("/World/guides"));
        for (const char* name : {"points", "curveVertexCounts", "DeformerBindings:weights", "DeformerPose"})
            EXPECT_EQ(a->ProcessPropertyChange(guides, e->deformerDependencyPath, TfToken(name)),
                      HdDirtyBits(CT::DirtyPrimvar))
                << name;
        TfTokenVector fields{TfToken("xformOp:translate"), UsdGeomTokens->visibility};
        // The result for a list of fields is the union of the bits of its members, and an empty
        // list gives no bits.
        EXPECT_EQ(a->ProcessPrimChange(s.prim, kBraid, fields),
                  HdDirtyBits(CT::DirtyTransform | CT::DirtyVisibility));
        EXPECT_EQ(a->ProcessPrimChange(s.prim, kBraid, TfTokenVector()), HdDirtyBits(CT::Clean));

        // A wind edit marks the braid's points and the debris matrices.
        d.im.driver.ClearCalls();
        // Goes through the delegate, so the recorded calls show where the dirtiness lands. The
        // edit belongs to the wind dependency's path, yet the marks fall on the braid and its
        // debris instancer, and exactly two calls are expected, the rprim's first.
        d.im.driver.PropertyChanged(SdfPath("/World/wind.WindSpeedMax"));
        std::vector<usdsim::ImagingDriver::Call> calls = d.im.driver.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].call, "MarkRprimDirty");
        EXPECT_EQ(calls[0].cachePath, kBraid);
        EXPECT_EQ(calls[0].bits, HdDirtyBits(CT::DirtyPoints));
        EXPECT_EQ(calls[1].call, "MarkInstancerDirty");
        EXPECT_EQ(calls[1].cachePath, kDebrisInstancer);
        EXPECT_EQ(calls[1].bits, HdDirtyBits(CT::DirtyPrimvar));
        // The braid's own points: the rprim, and the debris share masked to 0x340.
        d.im.driver.ClearCalls();
        d.im.driver.PropertyChanged(kBraid.AppendProperty(UsdGeomTokens->points));
        calls = d.im.driver.Calls();
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].cachePath, kBraid);
        EXPECT_EQ(calls[1].cachePath, kDebrisInstancer);
        // The instancer gets no bits outside topology, transform and primvar, which make up 0x340.
        // Bits such as points or extent that the rprim received with the same edit are cut off.
        EXPECT_EQ(calls[1].bits & ~HdDirtyBits(0x340), 0u);
        EXPECT_NE(calls[1].bits & CT::DirtyPrimvar, 0u);
    }
    {
        BraidScene s(&tk().renderModeStrands, 0);
        Driven d(s.stage);
        d.im.driver.Populate();
        auto a = d.adapter();
        CacheEntry* e = d.entry(kBraid);
        ASSERT_TRUE(a && e);
        // 0x928 is topology 0x100, normals 0x800, points 0x20 and extent 0x8. The second strands
        // scene below gives 0x828 for the same edit, which is this value without the topology bit.
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, UsdGeomTokens->points), 0x928u)
            << "without reference curves the hull topology follows the points";
        const UsdPrim wind = s.stage->GetPrimAtPath(SdfPath("/World/wind"));
        EXPECT_EQ(a->ProcessPropertyChange(wind, e->windMotionDependencyPath, TfToken("WindSpeedMax")),
                  HdDirtyBits(CT::Clean));
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, TfToken("xformOp:translate")),
                  HdDirtyBits(CT::DirtyTransform));
    }
    {
        // Valid reference curves (one per braid, count + 2 knots each), once an evaluation has read
        // them into the braid set, lock the hull topology: the points no longer dirty it.
        BraidScene s(&tk().renderModeStrands, 0, false);
        VtArray<GfVec3f> cvs;
        for (int j = 0; j < 13; ++j) cvs.push_back(GfVec3f(float(j), 1.0f, 0.0f));
        VtArray<double> knots;
        for (int k = 0; k < 17; ++k) knots.push_back(double(k));
        s.set(tk().refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
        s.set(tk().refCurveVertexCounts, SdfValueTypeNames->IntArray, VtArray<int>{6, 7});
        s.set(tk().refCurveKnots, SdfValueTypeNames->DoubleArray, knots);
        Driven d(s.stage);
        d.im.driver.Populate();
        auto a = d.adapter();
        CacheEntry* e = d.entry(kBraid);
        ASSERT_TRUE(a && e);
        // The lock is set while the braid set is evaluated, not at population, so without this
        // update the next check would still find the topology unlocked.
        a->UpdateForTime(s.prim, kBraid, UsdTimeCode(1.0), CT::DirtyPoints);
        ASSERT_EQ(e->evaluations.load(), 1u);
        EXPECT_TRUE(e->procedural.braidSet.lockTopology);
        EXPECT_EQ(a->ProcessPropertyChange(s.prim, kBraid, UsdGeomTokens->points), 0x828u)
            << "with reference curves the hull topology stays";
    }
}

TEST(BraidAdapterChangesTest, EveryRowOfTheBraidAndDependencyTablesInEachRenderMode) {
    // Each property of the braid rprim, the debris instancer and the two dependency rprims, in
    // fibers and strands mode, without and with reference curves, worked by hand: the input bit its
    // row names, the output bits of that input, then the render mode's Hydra bits. Fiber topology
    // gives DirtyTopology | DirtyWidths and fiber points DirtyPoints | DirtyExtent, each with
    // DirtyPrimvar when a primvar of its group (topology 0x4E, points 0xB0) is asked for; hull
    // topology gives DirtyTopology and hull points DirtyPoints | DirtyExtent | DirtyNormals.
    constexpr HdDirtyBits kFiberTopo = CT::DirtyTopology | CT::DirtyWidths;
    constexpr HdDirtyBits kFiberPoints = CT::DirtyPoints | CT::DirtyExtent;
    constexpr HdDirtyBits kHullTopo = CT::DirtyTopology;
    constexpr HdDirtyBits kHullPoints = CT::DirtyPoints | CT::DirtyExtent | CT::DirtyNormals;
    constexpr HdDirtyBits P = CT::DirtyPrimvar;
    enum Kind { Braid, Debris, Wind, Deformer };
    // One property edit: which kind of path it arrives on, the property name, and the exact bits
    // expected. The comparison is for equality, so an extra bit fails as much as a missing one.
    struct Row {
        Kind kind;
        const char* name;
        HdDirtyBits expected;
    };
    struct Scene {
        const char* what;
        const TfToken* mode;
        bool refCurves;
        std::uint32_t primvarFlags;
        std::vector<Row> rows;
    };
    const HdDirtyBits all = CT::AllDirty;
    // An example of the primvar rule: flag 0x8 lies in the topology group 0x4E and not in 0xB0.
    // With locked topology, points therefore give the point bits alone, while curveVertexCounts
    // gives topology with the primvar bit as well as the points. Flag 0x10 lies in 0xB0, so there
    // the points edit carries the primvar bit.
    const Scene scenes[] = {
        {"fibers, colours only",
         &tk().renderModeFibers,
         false,
         0x1,
         {{Braid, "points", kFiberTopo | kFiberPoints},
          {Braid, "velocities", kFiberTopo | kFiberPoints},
          {Braid, "xformOp:rotateX", CT::DirtyTransform},
          {Braid, "xformOpOrder", CT::DirtyTransform},
          {Braid, "curveVertexCounts", kFiberTopo | kFiberPoints},
          {Braid, "knots", kFiberTopo | kFiberPoints},
          {Braid, "order", kFiberTopo | kFiberPoints},
          {Braid, "RenderMode", all},
          {Braid, "Samples:NormalValues", kFiberTopo | kFiberPoints},
          {Braid, "Ref:CurveCVs", kFiberTopo | kFiberPoints},
          {Braid, "BraidProperties:NumFibers", kFiberTopo | kFiberPoints},
          {Braid, "BraidLayout:BraidRadius", kFiberTopo | kFiberPoints},
          {Braid, "widths", CT::Clean},
          {Braid, "Samples", CT::Clean},
          {Debris, "DebrisDensity", CT::DirtyTopology | P},
          {Debris, "DebrisRandomSeed", CT::DirtyTopology | P},
          {Debris, "prototypes", all},
          {Debris, "density", CT::Clean},
          {Wind, "WindSpeedMax", P},
          {Wind, "FiberStiffness", P},
          {Wind, "speed", CT::Clean},
          {Deformer, "points", P},
          {Deformer, "curveVertexCounts", P},
          {Deformer, "DeformerBindings:weights", P},
          {Deformer, "DeformerEnvelope", P},
          {Deformer, "knots", CT::Clean}}},
        {"fibers, locked, a topology primvar",
         &tk().renderModeFibers,
         true,
         0x8,
         {{Braid, "points", kFiberPoints},
          {Braid, "Samples:RadiusValues", kFiberPoints},
          {Braid, "curveVertexCounts", kFiberTopo | P | kFiberPoints},
          {Braid, "Ref:CurveKnots", kFiberTopo | P | kFiberPoints}}},
        {"fibers, locked, a points primvar",
         &tk().renderModeFibers,
         true,
         0x10,
         {{Braid, "points", kFiberPoints | P}, {Braid, "BraidProperties:NumFibers", kFiberTopo | kFiberPoints | P}}},
        {"strands",
         &tk().renderModeStrands,
         false,
         0,
         {{Braid, "points", kHullTopo | kHullPoints},
          {Braid, "Samples:NormalValues", kHullPoints},
          {Braid, "knots", kHullTopo | kHullPoints},
          {Braid, "Ref:CurveCVs", kHullTopo | kHullPoints},
          {Braid, "BraidLayout:BraidRadius", kHullTopo | kHullPoints},
          {Braid, "xformOp:translate", CT::DirtyTransform},
          {Braid, "RenderMode", all},
          {Braid, "other", CT::Clean},
          {Debris, "DebrisDensity", CT::DirtyTopology | P},
          {Wind, "WindSpeedMax", CT::Clean},
          {Wind, "FiberStiffness", CT::Clean},
          {Deformer, "points", CT::Clean},
          {Deformer, "DeformerBindings:weights", CT::Clean},
          {Deformer, "DeformerEnvelope", CT::Clean}}},
        {"strands, locked",
         &tk().renderModeStrands,
         true,
         0,
         {{Braid, "points", kHullPoints},
          {Braid, "velocities", kHullPoints},
          {Braid, "Samples:NormalValues", kHullPoints},
          {Braid, "order", kHullTopo | kHullPoints}}},
    };
    for (const Scene& c : scenes) {
        SCOPED_TRACE(c.what);
        BraidScene s(c.mode, 2);
        if (c.refCurves) {
            // One reference curve per braid, count + 2 knots each.
            VtArray<GfVec3f> cvs;
            for (int j = 0; j < 13; ++j) cvs.push_back(GfVec3f(float(j), 1.0f, 0.0f));
            VtArray<double> knots;
            for (int k = 0; k < 17; ++k) knots.push_back(double(k));
            s.set(tk().refCurveCVs, SdfValueTypeNames->Point3fArray, cvs);
            s.set(tk().refCurveVertexCounts, SdfValueTypeNames->IntArray, VtArray<int>{6, 7});
            s.set(tk().refCurveKnots, SdfValueTypeNames->DoubleArray, knots);
        }
        Driven d(s.stage);
        d.im.driver.Populate();
        auto a = d.adapter();
        CacheEntry* e = d.entry(kBraid);
        ASSERT_TRUE(a && e);
        // Set before the update below, so the evaluation runs with the same flags as the property
        // changes that follow it.
        e->procedural.primvarFlags = c.primvarFlags;
        a->UpdateForTime(s.prim, kBraid, UsdTimeCode(1.0), CT::DirtyPoints);
        // Confirms the precondition of the rows. Were the reference curves rejected, the locked
        // scenes would silently run with an unlocked topology and their failures would point at
        // the wrong place.
        ASSERT_EQ(e->procedural.braidSet.lockTopology, c.refCurves);
        for (const Row& r : c.rows) {
            // Starts from the braid's own prim and path; the other kinds replace both together,
            // since a dependency's path must come with the prim whose property changed.
            UsdPrim prim = s.prim;
            SdfPath path = kBraid;
            if (r.kind == Debris) {
                prim = s.stage->GetPrimAtPath(SdfPath("/World/debris"));
                path = kDebrisInstancer;
            } else if (r.kind == Wind) {
                prim = s.stage->GetPrimAtPath(SdfPath("/World/wind"));
                path = e->windMotionDependencyPath;
            } else if (r.kind == Deformer) {
                prim = s.stage->GetPrimAtPath(SdfPath("/World/guides"));
                path = e->deformerDependencyPath;
            }
            ASSERT_FALSE(path.IsEmpty()) << r.name;
            // The message asks the adapter again to print the actual bits, but gtest evaluates it
            // only when the comparison fails, so a passing row makes one call.
            EXPECT_EQ(a->ProcessPropertyChange(prim, path, TfToken(r.name)), r.expected)
                << "kind " << int(r.kind) << ", " << r.name << ": 0x" << std::hex
                << a->ProcessPropertyChange(prim, path, TfToken(r.name)) << " for 0x" << r.expected;
        }
    }
}

// Counts evaluations through the entry's counter, first with direct calls to the adapter and then
// with an edit that arrives through the delegate.
TEST(BraidAdapterChangesTest, OneEvaluationPerTimeAndTwoTimesNeverShareOne) {
    BraidScene s(&tk().renderModeFibers, 1, false);
    Driven d(s.stage);
    d.im.driver.Populate();
    auto a = d.adapter();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(a && e);
    const HdDirtyBits req = CT::DirtyPoints | CT::DirtyPrimvar;
    a->UpdateForTime(s.prim, kBraid, UsdTimeCode(100000.0), req);
    // The instancer shares its entry with the rprim, so this call finds the time already evaluated
    // and must still publish the instance matrices in its primvar list.
    a->UpdateForTime(s.prim, kDebrisInstancer, UsdTimeCode(100000.0), req);
    EXPECT_EQ(e->evaluations.load(), 1u);
    EXPECT_TRUE(named(d.im.driver.Primvars(kDebrisInstancer), HdInstancerTokens->instanceTransform));
    // The time differs from the one before by 0.004, which is enough to need an evaluation of its
    // own, and the full double has to be kept in lastTime.
    a->UpdateForTime(s.prim, kBraid, UsdTimeCode(100000.004), req);
    EXPECT_EQ(e->evaluations.load(), 2u) << "times that share a float still evaluate apart";
    EXPECT_EQ(e->procedural.lastTime, 100000.004);
    a->UpdateForTime(s.prim, kBraid, UsdTimeCode(100000.004), CT::DirtyVisibility);
    EXPECT_EQ(e->evaluations.load(), 2u) << "visibility alone asks for nothing";
    // The time of the next update is unchanged, so the evaluation it makes can come only from the
    // invalid mark that this call leaves on the entry.
    a->ProcessPropertyChange(s.prim, kBraid, tk().braidPropertiesNumFibers);
    a->UpdateForTime(s.prim, kBraid, UsdTimeCode(100000.004), req);
    EXPECT_EQ(e->evaluations.load(), 3u) << "a property change between two updates re-evaluates";

    // An edit on the stage comes through the delegate as dirty bits and a re-evaluation with
    // the new points.
    d.im.driver.FollowStageEdits();
    d.im.driver.UpdateForTime(UsdTimeCode(5.0));
    const VtArray<GfVec3f> before =
        a->Get(s.prim, kBraid, HdTokens->points, UsdTimeCode(5.0), nullptr).Get<VtArray<GfVec3f>>();
    VtArray<GfVec3f> p;
    s.curves.GetPointsAttr().Get(&p);
    for (GfVec3f& v : p) v += GfVec3f(2.0f, 0.0f, 0.0f);
    s.curves.GetPointsAttr().Set(p);
    EXPECT_NE(d.im.driver.DirtyBits(kBraid) & CT::DirtyPoints, 0u);
    // The count is taken after the edit and before the update. Its rising by exactly one shows
    // that the edit itself evaluated nothing and that the update did so once.
    const std::uint64_t n = e->evaluations.load();
    d.im.driver.UpdateForTime(UsdTimeCode(5.0));
    EXPECT_EQ(e->evaluations.load(), n + 1);
    const VtArray<GfVec3f> after =
        a->Get(s.prim, kBraid, HdTokens->points, UsdTimeCode(5.0), nullptr).Get<VtArray<GfVec3f>>();
    ASSERT_EQ(after.size(), before.size());
    ASSERT_GT(after.size(), 0u);
    // The curves moved rigidly by 2 in x, so a point in the middle of the array must have moved by
    // the same amount. The tolerance absorbs float rounding in the fiber computation.
    EXPECT_NEAR(after[after.size() / 2][0] - before[before.size() / 2][0], 2.0f, 1e-3f);
}

TEST(BraidAdapterRemovalTest, RemovalThroughAPrototypeTakesEverythingButTheDependencyRprims) {
    BraidScene s(&tk().renderModeFibers, 2);
    Driven d(s.stage);
    d.im.driver.Populate();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(e);
    // The paths are copied first because removal deletes the entry they are read from.
    const SdfPath proto = e->prototypeCachePath(1), other = e->prototypeCachePath(0);
    const SdfPath deformer = e->deformerDependencyPath, wind = e->windMotionDependencyPath;
    // Removal is asked for through one prototype and takes the braid, the instancer and the
    // sibling prototype with it, since all of them are keys of the one entry.
    d.im.driver.Remove(proto);
    EXPECT_FALSE(d.inIndex(kBraid));
    EXPECT_FALSE(d.inIndex(kDebrisInstancer));
    EXPECT_FALSE(d.inIndex(proto));
    EXPECT_FALSE(d.inIndex(other));
    // The dependency rprims stay in the index although the adapter's map is empty afterwards, so
    // their index entries outlive their keys.
    EXPECT_TRUE(d.inIndex(deformer));
    EXPECT_TRUE(d.inIndex(wind));
    EXPECT_TRUE(d.adapter()->cacheMap().empty()) << "every key gone, the entry deleted";
}

TEST(BraidAdapterRemovalTest, ResyncRepopulatesAndADeletedPrimStaysAway) {
    BraidScene s(&tk().renderModeFibers, 1, false);
    Driven d(s.stage);
    d.im.driver.Populate();
    CacheEntry* first = d.entry(kBraid);
    ASSERT_TRUE(first);
    auto a = d.adapter();
    // The resync arrives on the debris instancer and must bring back the whole braid, not just its
    // debris. The pointer in first is not to be read after this call.
    d.im.driver.Resync(kDebrisInstancer);
    CacheEntry* second = d.entry(kBraid);
    ASSERT_TRUE(second);
    // A fresh entry is recognised by its evaluation count. Comparing the two pointers would prove
    // nothing, as new memory may land at the old address.
    EXPECT_EQ(second->evaluations.load(), 0u) << "a new entry";
    EXPECT_TRUE(d.inIndex(kDebrisInstancer));
    // The same kind of resync with the prim gone from the stage: the removal half runs and nothing
    // is populated in its place, so the map ends up empty.
    s.stage->RemovePrim(kBraid);
    d.im.driver.Resync(kBraid);
    EXPECT_FALSE(d.inIndex(kBraid));
    EXPECT_FALSE(d.inIndex(kDebrisInstancer));
    EXPECT_TRUE(a->cacheMap().empty());
}

TEST(BraidAdapterSelectionTest, ScenePathsAndSelectionSpreadPrototypesOverBraidInstances) {
    BraidScene s(&tk().renderModeFibers, 2, false);
    Driven d(s.stage);
    d.im.driver.Populate();
    auto a = d.adapter();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(a && e);
    // Three instances of prototype 0, none of prototype 1.
    e->procedural.debrisProtoIndices = {VtArray<int>{0, 1, 2}, VtArray<int>()};
    EXPECT_EQ(a->GetScenePrimPath(kBraid, 0, nullptr), kBraid);
    // Index 7 lies beyond the three instances of this prototype. Without a scene instancer there
    // is no outer instance to choose, so the answer is still the prototype's own path.
    EXPECT_EQ(a->GetScenePrimPath(e->prototypeCachePath(0), 7, nullptr), SdfPath("/World/debris/p0"));
    EXPECT_TRUE(a->GetScenePrimPath(e->prototypeCachePath(1), 0, nullptr).IsEmpty())
        << "a prototype without instances has no scene path";
    EXPECT_TRUE(a->GetScenePrimPath(kDebrisInstancer, 0, nullptr).IsEmpty());
    EXPECT_TRUE(a->GetScenePrimPath(SdfPath("/Never"), 0, nullptr).IsEmpty());

    const HdSelection::HighlightMode mode = HdSelection::HighlightModeSelect;
    // Prototype 0 has 3 instances per braid, so braid instance b covers 3b to 3b + 2. Parents 0
    // and 2 give 0, 1, 2 and 6, 7, 8. With no parents the instance argument 1 is used and gives 3,
    // 4, 5.
    const struct {
        int instance;
        VtIntArray parents;
        VtIntArray expected;
    } cases[] = {{-1, {0, 2}, {0, 1, 2, 6, 7, 8}}, {1, {}, {3, 4, 5}}};
    for (const auto& c : cases) {
        HdSelectionSharedPtr sel = std::make_shared<HdSelection>();
        EXPECT_TRUE(a->PopulateSelection(mode, kBraid, s.prim, c.instance, c.parents, sel));
        const HdSelection::PrimSelectionState* state =
            sel->GetPrimSelectionState(mode, e->prototypeCachePath(0));
        ASSERT_TRUE(state) << c.instance;
        ASSERT_FALSE(state->instanceIndices.empty());
        EXPECT_EQ(state->instanceIndices.back(), c.expected) << c.instance;
        EXPECT_TRUE(sel->GetPrimSelectionState(mode, kBraid));
    }
    HdSelectionSharedPtr none = std::make_shared<HdSelection>();
    // The debris instancer is not a prim a user can select, so the call answers false and must
    // leave the selection untouched.
    EXPECT_FALSE(a->PopulateSelection(mode, kDebrisInstancer, s.prim, -1, VtIntArray{0}, none));
    EXPECT_TRUE(none->GetSelectedPrimPaths(mode).empty());
}

// The braid as the prototype of two native instances: its scene paths are those of the instance
// asked for, and a debris prototype inside the braid's asset moves with it while one outside it
// keeps its path (/__Prototype_1/braid1 shown at /Scene/inst4/braid1 moves /__Prototype_1/debris/p0
// to /Scene/inst4/debris/p0).
TEST(BraidAdapterSelectionTest, UnderNativeInstancingPrototypesFollowTheInstanceTheyArePickedIn) {
    mavotest::TempDir dir;
    {
        // The asset stage lives just long enough to be exported. The shot loads it through the
        // file, as the payloads below need a layer on disk.
        BraidScene asset(&tk().renderModeFibers, 2, false);
        asset.curves.GetDebrisNodesRel().AddTarget(SdfPath("/Outside/debris"));
        ASSERT_TRUE(asset.stage->GetRootLayer()->Export(dir.file("braid.usda")));
    }
    UsdStageRefPtr shot = UsdStage::CreateNew(dir.file("shot.usda"));
    for (const char* name : {"/Scene/inst3", "/Scene/inst4"}) {
        UsdPrim inst = shot->DefinePrim(SdfPath(name), TfToken("Xform"));
        // The asset path is relative, which works because both layers are written to the same
        // temporary directory.
        ASSERT_TRUE(inst.GetPayloads().AddPayload("braid.usda", SdfPath("/World")));
        ASSERT_TRUE(inst.SetInstanceable(true));
    }
    // This debris prim is outside both instances, so it is shared by them and has no copy to move
    // to when a different instance is picked.
    tu::BraidDebris outside = tu::BraidDebris::Define(shot, SdfPath("/Outside/debris"));
    furimaging::quad(shot, "/Outside/debris/q0");
    outside.CreatePrototypesRel().AddTarget(SdfPath("/Outside/debris/q0"));
    // Guards the setup: if the prims were not true instances, there would be no shared prototype
    // and the paths looked for below would not exist.
    ASSERT_TRUE(shot->GetPrimAtPath(SdfPath("/Scene/inst3")).IsInstance());

    Driven d(shot);
    d.im.driver.Populate();
    auto a = d.adapter();
    ASSERT_TRUE(a);
    const SdfPath protoBraid("/__Prototype_1/braid1");
    CacheEntry* e = nullptr;
    // The exact cache path has a root instancer selection in it, so the map is searched by the
    // prim part of its keys. Whichever matching key is met, it leads to the same entry.
    for (const auto& kv : a->cacheMap())
        if (kv.first.GetAbsoluteRootOrPrimPath() == protoBraid) e = kv.second.get();
    ASSERT_TRUE(e) << "the braid is populated once, in its prototype";
    ASSERT_TRUE(e->sceneInstancerAdapter()) << "under the instance adapter's context";
    // The parent is the first instance's path, as the two instances share one population and are
    // told apart by an instance index.
    EXPECT_EQ(e->parentInstancerPath, SdfPath("/Scene/inst3"));
    ASSERT_EQ(e->prototypeCount(), 3u);
    EXPECT_EQ(e->prototypeUsdPath(0), SdfPath("/__Prototype_1/debris/p0"));
    EXPECT_EQ(e->prototypeUsdPath(2), SdfPath("/Outside/debris/q0"));
    // Three instances of p0 and two of q0 in each braid, none of p1.
    e->procedural.debrisProtoIndices = {VtArray<int>{0, 1, 2}, VtArray<int>(), VtArray<int>{3, 4}};

    // The instance is divided by the prototype's count to find the braid instance. For p0 with 3,
    // index 2 gives 0 and inst3, index 4 gives 1 and inst4, and index 6 gives 2, which does not
    // exist, so the path is empty. For q0 with 2, index 3 gives inst4, but the path outside the
    // asset stays. The prototype p1 has no instances and yields an empty path.
    const struct {
        SdfPath cachePath;
        int instance;
        SdfPath scenePath;
    } rows[] = {{e->rprimPath, 0, SdfPath("/Scene/inst3/braid1")},
                {e->rootInstancerPath, 1, SdfPath("/Scene/inst4/braid1")},
                {e->prototypeCachePath(0), 2, SdfPath("/Scene/inst3/debris/p0")},
                {e->prototypeCachePath(0), 4, SdfPath("/Scene/inst4/debris/p0")},
                {e->prototypeCachePath(2), 3, SdfPath("/Outside/debris/q0")},
                {e->prototypeCachePath(1), 0, SdfPath()},
                {e->prototypeCachePath(0), 6, SdfPath()},
                {e->rprimPath, 2, SdfPath()}};
    for (const auto& r : rows)
        EXPECT_EQ(a->GetScenePrimPath(r.cachePath, r.instance, nullptr), r.scenePath)
            << r.cachePath << " instance " << r.instance;
}

// Sixteen callers bring every Hydra prim of one braid to a new time at once: one evaluation.
TEST(BraidAdapterThreads, SixteenCallersAtANewTimeMakeOneEvaluation) {
    // Twelve prototypes, the braid, its debris instancer and two dependency rprims make exactly 16
    // keys, one for each thread.
    BraidScene s(&tk().renderModeFibers, 12);
    furimaging::renderCamera(s.stage, -0.25, 0.25);
    Driven d(s.stage);
    d.im.driver.Delegate().SetCameraForSampling(SdfPath("/Cam"));
    d.im.driver.Populate();
    auto a = d.adapter();
    CacheEntry* e = d.entry(kBraid);
    ASSERT_TRUE(a && e);
    const HdDirtyBits bits = CT::DirtyPoints | CT::DirtyPrimvar | CT::DirtyWidths;
    std::vector<SdfPath> work{kBraid, kDebrisInstancer};
    for (const auto& kv : a->cacheMap())
        if (kv.first != kBraid && kv.first != kDebrisInstancer) work.push_back(kv.first);
    ASSERT_GE(work.size(), 16u);
    // Cuts the list to one path per thread. The rprim and the instancer were put in first, so they
    // are kept whatever order the map is walked in.
    work.resize(16);
    for (int round = 0; round < 2; ++round) {
        // The second round uses another time, 2.5 after 2.0, so the gate is also tested when it
        // has to leave a finished evaluation and not just its initial state.
        const double time = 2.0 + 0.5 * round;
        const std::uint64_t before = e->evaluations.load();
        // Each thread lowers the counter and spins until it reaches zero, so all sixteen enter the
        // update together. Without this barrier the first thread could finish before the last one
        // starts, and the race would not be tested.
        std::atomic<int> waiting{16};
        std::vector<std::thread> threads;
        for (int t = 0; t < 16; ++t)
            threads.emplace_back([&, t] {
                // Sets the OpenMP team size for this thread alone, so sixteen callers do not each
                // start a full team of workers inside the evaluation.
                omp_set_num_threads(1);
                --waiting;
                while (waiting.load() > 0) std::this_thread::yield();
                a->UpdateForTime(d.im.driver.Prim(work[t]), work[t], UsdTimeCode(time), bits);
            });
        // All threads must be joined before the round ends, since they hold references to its
        // counter and time, and before the checks read the entry.
        for (std::thread& t : threads) t.join();
        EXPECT_EQ(e->evaluations.load(), before + 1) << "round " << round;
        EXPECT_EQ(e->procedural.lastTime, time);
        // The threads ask for different paths in any order, so the primvar lists of both the rprim
        // and the instancer must be complete whichever caller did the evaluating.
        EXPECT_TRUE(named(d.im.driver.Primvars(kBraid), HdTokens->points));
        EXPECT_TRUE(named(d.im.driver.Primvars(kBraid), HdTokens->widths));
        EXPECT_TRUE(named(d.im.driver.Primvars(kDebrisInstancer), HdInstancerTokens->instanceTransform));
    }
}

}  // namespace
