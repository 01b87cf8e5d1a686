// UsdImaging's prim-adapter base (21.08's virtual operations, its helpers), the adapter registry
// binding a prim type to an adapter through plugInfo, the index proxy, and the test driver
// playing UsdImaging's part: population, UpdateForTime on many threads, queries and changes.
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/base/tf/errorMark.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/imaging/hd/basisCurvesTopology.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usd/attribute.h>
#include <pxr/usd/usd/relationship.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/gprim.h>
#include <pxr/usd/usdGeom/primvar.h>
#include <pxr/usd/usdGeom/primvarsAPI.h>
#include <pxr/usdImaging/usdImaging/adapterRegistry.h>
#include <pxr/usdImaging/usdImaging/delegate.h>
#include <pxr/usdImaging/usdImaging/gprimAdapter.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/instanceAdapter.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <pxr/usd/sdf/payload.h>
#include <pxr/usd/usd/payloads.h>

#include <gtest/gtest.h>

#include <usdsim/DiagnosticCapture.h>
#include <usdsim/ImagingDriver.h>

#include <atomic>
#include <map>
#include <mutex>
#include <set>

// Puts a test prim type and its adapter through imaging, with usdsim::ImagingDriver in the
// delegate's place and its log of index calls to check against. RegisterTestPlugins must run
// before the adapter is looked up, since plugInfo ties the type name ImagingTestFur to it. The
// driver's Populate leads to the adapter's Populate, which inserts an rprim and its dependencies;
// UpdateForTime then fills the primvar lists. Edits come back as dirty bits, or as a removal
// followed by new population. The last test builds native instances from payloads and checks how
// they map back to scene paths.
PXR_NAMESPACE_USING_DIRECTIVE

// A test prim type, imageable, as a schema plug-in would declare it.
class UsdImagingTestFur : public UsdGeomGprim {
public:
    static const UsdSchemaKind schemaKind = UsdSchemaKind::ConcreteTyped;
    explicit UsdImagingTestFur(const UsdPrim &prim = UsdPrim()) : UsdGeomGprim(prim) {}

protected:
    UsdSchemaKind _GetSchemaKind() const override { return schemaKind; }
    // The lookup finds the type that the registry function further down defines, so that
    // definition must stay for the schema class to have a valid TfType.
    const TfType &_GetTfType() const override { return TfType::Find<UsdImagingTestFur>(); }
};

// A test adapter that images a fur prim as basis curves (with a dependency on the prim its
// "growth" relationship names) and counts concurrent updates. Every operation the base declares
// is overridden, so the base's declarations are checked by the compiler.
class UsdImagingTestFurAdapter : public UsdImagingPrimAdapter {
public:
    // Inserts one basis-curves rprim for the prim and returns the cache path under which the
    // index, the primvar cache and later calls know it. Without an instancer context that is the
    // prim's own path; with one it is built from the instancer's path and the child name.
    SdfPath Populate(UsdPrim const &prim, UsdImagingIndexProxy *index,
                     UsdImagingInstancerContext const *instancerContext = nullptr) override {
        const SdfPath cachePath = UsdImagingGprimAdapter::_ResolveCachePath(prim.GetPath(), instancerContext);
        index->InsertRprim(HdPrimTypeTokens->basisCurves, cachePath, prim, _GetPrimAdapter(prim));
        // An empty path stands for "no instancer". Assigning rather than inserting means that a
        // repopulated prim replaces its old entry.
        instancerOf[cachePath] = instancerContext ? instancerContext->instancerCachePath : SdfPath();
        SdfPathVector targets;
        // A missing relationship adds nothing, and a target with no prim on the stage is skipped.
        // Each dependency added lets an edit on the target, such as /World/Body, reach this fur's
        // cache path.
        if (UsdRelationship rel = prim.GetRelationship(TfToken("growth")))
            if (rel.GetTargets(&targets))
                for (const SdfPath &t : targets)
                    if (UsdPrim dep = _GetPrim(t))
                        index->AddDependency(cachePath, dep);
        return cachePath;
    }
    // Stops population below a fur prim: the "Culled" child that FurStage puts under each fur has
    // the same type, and would otherwise get an rprim of its own.
    bool ShouldCullChildren() const override { return true; }
    bool ShouldIgnoreNativeInstanceSubtrees() const override { return false; }
    bool IsInstancerAdapter() const override { return false; }
    bool CanPopulateUsdInstance() const override { return false; }
    // Marks what has to be updated again when the time changes. FurStage writes points at times 1
    // and 2, so the count is 2 and the bit is set; a single sample is constant and leaves it
    // alone. The bit is or-ed in, so bits already set stay.
    void TrackVariability(UsdPrim const &prim, SdfPath const &, HdDirtyBits *timeVaryingBits,
                          UsdImagingInstancerContext const * = nullptr) const override {
        if (prim.GetAttribute(TfToken("points")).GetNumTimeSamples() > 1)
            *timeVaryingBits |= HdChangeTracker::DirtyPoints;
    }
    // Called from several threads at once on the one adapter, which is why the counters are atomic
    // and the shared log is locked. The primvar list it fills is the one kept for its own cache
    // path.
    void UpdateForTime(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode, HdDirtyBits requestedBits,
                       UsdImagingInstancerContext const * = nullptr) const override {
        const int now = ++inFlight;
        // Raises the recorded maximum without a lock. Say it is 3 and two threads arrive with 4
        // and 5: if 4 is stored first, the other exchange fails, reloads seen as 4 and tries again
        // with 5. If 5 is stored first, the thread with 4 reloads 5 and stops, so the maximum
        // never goes down.
        for (int seen = maxInFlight.load(); now > seen && !maxInFlight.compare_exchange_weak(seen, now);) {
        }
        HdPrimvarDescriptorVector &primvars = _GetPrimvarDescCache()->GetPrimvars(cachePath);
        // Points are described just when their bit is requested. Merging goes by name, so an
        // update at a second time replaces the entry instead of adding another one.
        if (requestedBits & HdChangeTracker::DirtyPoints)
            _MergePrimvar(&primvars, HdTokens->points, HdInterpolationVertex, HdPrimvarRoleTokens->point);
        // Adds the primvars found on the prim after the points, which fixes the order the
        // population test compares. The clumpId primvar is created without a value and is still
        // expected in the list.
        for (const UsdGeomPrimvar &pv : UsdGeomPrimvarsAPI(prim).GetPrimvars())
            _ComputeAndMergePrimvar(prim, pv, UsdTimeCode::Default(), &primvars);
        {
            // The lock covers the push alone. Holding it through the wait below would make the
            // threads take turns and hide the overlap that the counters measure.
            std::lock_guard<std::mutex> lock(mutex);
            updates.push_back({cachePath, requestedBits});
        }
        // Hold on a little, so that threads overlap.
        for (volatile int i = 0; i < 20000; ++i) {
        }
        // Comes after the wait, so a call counts as in flight for its whole length.
        --inFlight;
    }
    HdDirtyBits ProcessPrimChange(UsdPrim const &prim, SdfPath const &cachePath,
                                  TfTokenVector const &changedFields) override {
        // No handling of its own for changed prim fields: the base's answer is passed on.
        return UsdImagingPrimAdapter::ProcessPrimChange(prim, cachePath, changedFields);
    }
    // Turns a property name into dirty bits. The cache path is the fur's even when the edited
    // property belongs to a prim the fur depends on, and just the name is tested:
    // /World/Body.points therefore dirties the fur's points, while /World/Body.extent gives Clean.
    HdDirtyBits ProcessPropertyChange(UsdPrim const &, SdfPath const &cachePath, TfToken const &propertyName) override {
        std::lock_guard<std::mutex> lock(mutex);
        propertyChanges.push_back({cachePath, propertyName});
        if (propertyName == TfToken("points"))
            return HdChangeTracker::DirtyPoints;
        // AllDirty is the answer that makes the driver resync the prim instead of marking it, as
        // the edit test shows with fur1's "mode".
        if (propertyName == TfToken("mode"))
            return HdChangeTracker::AllDirty;
        return HdChangeTracker::Clean;
    }
    // Notes the path, then leaves the work to the base, which removes the rprim through
    // _RemovePrim and asks the index to populate the prim again.
    void ProcessPrimResync(SdfPath const &cachePath, UsdImagingIndexProxy *index) override {
        resyncs.push_back(cachePath);
        UsdImagingPrimAdapter::ProcessPrimResync(cachePath, index);
    }
    void ProcessPrimRemoval(SdfPath const &cachePath, UsdImagingIndexProxy *index) override {
        UsdImagingPrimAdapter::ProcessPrimRemoval(cachePath, index);
    }
    // Hands the bits unchanged to the index, where the tests see them as a MarkRprimDirty call.
    // The more specific Mark operations below do nothing for this adapter.
    void MarkDirty(UsdPrim const &, SdfPath const &cachePath, HdDirtyBits dirty, UsdImagingIndexProxy *index) override {
        index->MarkRprimDirty(cachePath, dirty);
    }
    void MarkRefineLevelDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkReprDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkCullStyleDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkRenderTagDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkTransformDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkVisibilityDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkMaterialDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkLightParamsDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void MarkWindowPolicyDirty(UsdPrim const &, SdfPath const &, UsdImagingIndexProxy *) override {}
    void InvokeComputation(SdfPath const &, HdExtComputationContext *) override {}
    std::vector<VtArray<TfToken>> GetInstanceCategories(UsdPrim const &) override { return {}; }
    GfMatrix4d GetInstancerTransform(UsdPrim const &, SdfPath const &, UsdTimeCode) const override {
        return GfMatrix4d(1.0);
    }
    size_t SampleInstancerTransform(UsdPrim const &, SdfPath const &, UsdTimeCode, size_t, float *,
                                    GfMatrix4d *) override {
        // No samples are reported, so the caller's time and matrix arrays are left unwritten.
        return 0;
    }
    // Answers from what Populate recorded. A path that was never populated and one populated
    // without an instancer give the same empty path.
    SdfPath GetInstancerId(UsdPrim const &, SdfPath const &cachePath) const override {
        auto it = instancerOf.find(cachePath);
        return it == instancerOf.end() ? SdfPath() : it->second;
    }
    SdfPathVector GetInstancerPrototypes(UsdPrim const &prim, SdfPath const &cachePath) const override {
        return UsdImagingPrimAdapter::GetInstancerPrototypes(prim, cachePath);
    }
    size_t SamplePrimvar(UsdPrim const &usdPrim, SdfPath const &cachePath, TfToken const &key, UsdTimeCode time,
                         size_t maxNumSamples, float *sampleTimes, VtValue *sampleValues,
                         VtIntArray *sampleIndices) override {
        // Sampling is left to the base, which reads the attribute named by the key; the population
        // test uses this for the points.
        return UsdImagingPrimAdapter::SamplePrimvar(usdPrim, cachePath, key, time, maxNumSamples, sampleTimes,
                                                    sampleValues, sampleIndices);
    }
    PxOsdSubdivTags GetSubdivTags(UsdPrim const &, SdfPath const &, UsdTimeCode) const override { return {}; }
    GfMatrix4d GetRelativeInstancerTransform(SdfPath const &, SdfPath const &, UsdTimeCode) const override {
        return GfMatrix4d(1.0);
    }
    SdfPath GetScenePrimPath(SdfPath const &cachePath, int instanceIndex,
                             HdInstancerContext *instancerCtx) const override {
        return UsdImagingPrimAdapter::GetScenePrimPath(cachePath, instanceIndex, instancerCtx);
    }
    bool PopulateSelection(HdSelection::HighlightMode const &mode, SdfPath const &cachePath, UsdPrim const &prim,
                           int const hydraInstanceIndex, VtIntArray const &parentInstanceIndices,
                           HdSelectionSharedPtr const &result) const override {
        return UsdImagingPrimAdapter::PopulateSelection(mode, cachePath, prim, hydraInstanceIndex,
                                                        parentInstanceIndices, result);
    }
    HdVolumeFieldDescriptorVector GetVolumeFieldDescriptors(UsdPrim const &, SdfPath const &,
                                                            UsdTimeCode) const override {
        return {};
    }
    // Visibility and purpose come from the base, so values authored on an ancestor count: the
    // helper test makes /World invisible and expects the fur to follow.
    bool GetVisible(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const override {
        return UsdImagingPrimAdapter::GetVisible(prim, cachePath, time);
    }
    TfToken GetPurpose(UsdPrim const &prim, SdfPath const &cachePath, TfToken const &inheritable) const override {
        return UsdImagingPrimAdapter::GetPurpose(prim, cachePath, inheritable);
    }
    GfMatrix4d GetTransform(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                            bool ignoreRootTransform = false) const override {
        return UsdImagingPrimAdapter::GetTransform(prim, cachePath, time, ignoreRootTransform);
    }
    size_t SampleTransform(UsdPrim const &, SdfPath const &, UsdTimeCode, size_t, float *, GfMatrix4d *) override {
        return 0;
    }
    // The base looks the key up as an attribute on the prim, which is how the tests read
    // curveVertexCounts without any code for it here.
    VtValue Get(UsdPrim const &prim, SdfPath const &cachePath, TfToken const &key, UsdTimeCode time,
                VtIntArray *outIndices) const override {
        return UsdImagingPrimAdapter::Get(prim, cachePath, key, time, outIndices);
    }
    HdCullStyle GetCullStyle(UsdPrim const &, SdfPath const &, UsdTimeCode) const override {
        return HdCullStyleNothing;
    }
    // Describes linear, open curves with no index array, so vertices are taken in order.
    // FurStage's counts {2} mean one curve over the two points it authors. The counts are read at
    // the requested time.
    VtValue GetTopology(UsdPrim const &prim, SdfPath const &, UsdTimeCode time) const override {
        VtIntArray counts;
        prim.GetAttribute(TfToken("curveVertexCounts")).Get(&counts, time);
        return VtValue(HdBasisCurvesTopology(HdTokens->linear, TfToken(), HdTokens->nonperiodic, counts, VtIntArray()));
    }
    // A fixed box from -1 to 1 on each axis, independent of the points.
    GfRange3d GetExtent(UsdPrim const &, SdfPath const &, UsdTimeCode) const override {
        return GfRange3d(GfVec3d(-1), GfVec3d(1));
    }
    bool GetDoubleSided(UsdPrim const &, SdfPath const &, UsdTimeCode) const override { return true; }
    // Uses the base's binding lookup, which also finds a material bound on an ancestor.
    SdfPath GetMaterialId(UsdPrim const &prim, SdfPath const &, UsdTimeCode) const override {
        return GetMaterialUsdPath(prim);
    }
    VtValue GetMaterialResource(UsdPrim const &, SdfPath const &, UsdTimeCode) const override { return {}; }
    // Returns a reference, so it cannot answer with an empty temporary as its neighbours do; the
    // base supplies a vector that outlives the call.
    const TfTokenVector &GetExtComputationSceneInputNames(SdfPath const &cachePath) const override {
        return UsdImagingPrimAdapter::GetExtComputationSceneInputNames(cachePath);
    }
    HdExtComputationInputDescriptorVector GetExtComputationInputs(
        UsdPrim const &prim, SdfPath const &cachePath, const UsdImagingInstancerContext *ctx) const override {
        return UsdImagingPrimAdapter::GetExtComputationInputs(prim, cachePath, ctx);
    }
    HdExtComputationOutputDescriptorVector GetExtComputationOutputs(
        UsdPrim const &prim, SdfPath const &cachePath, const UsdImagingInstancerContext *ctx) const override {
        return UsdImagingPrimAdapter::GetExtComputationOutputs(prim, cachePath, ctx);
    }
    HdExtComputationPrimvarDescriptorVector GetExtComputationPrimvars(
        UsdPrim const &, SdfPath const &, HdInterpolation, const UsdImagingInstancerContext *) const override {
        return {};
    }
    VtValue GetExtComputationInput(UsdPrim const &, SdfPath const &, TfToken const &, UsdTimeCode,
                                   const UsdImagingInstancerContext *) const override {
        return {};
    }
    size_t SampleExtComputationInput(UsdPrim const &prim, SdfPath const &cachePath, TfToken const &name,
                                     UsdTimeCode time, const UsdImagingInstancerContext *ctx, size_t maxSampleCount,
                                     float *sampleTimes, VtValue *sampleValues) override {
        return UsdImagingPrimAdapter::SampleExtComputationInput(prim, cachePath, name, time, ctx, maxSampleCount,
                                                                sampleTimes, sampleValues);
    }
    std::string GetExtComputationKernel(UsdPrim const &, SdfPath const &,
                                        const UsdImagingInstancerContext *) const override {
        return {};
    }
    VtValue GetInstanceIndices(UsdPrim const &instancerPrim, SdfPath const &instancerCachePath,
                               SdfPath const &prototypeCachePath, UsdTimeCode time) const override {
        return UsdImagingPrimAdapter::GetInstanceIndices(instancerPrim, instancerCachePath, prototypeCachePath, time);
    }
    bool IsSupported(UsdImagingIndexProxy const *) const override { return true; }

    // What the delegate's render delegate says, through the base's helpers.
    bool FilteringNeeded() const { return _IsPrimvarFilteringNeeded(); }
    // These public wrappers expose protected helpers of the base, so that a test can call them on
    // an adapter it made itself.
    TfTokenVector RenderContexts() const { return _GetMaterialRenderContexts(); }
    TfTokenVector SourceTypes() const { return _GetShaderSourceTypes(); }

    // One entry per UpdateForTime call: the prim updated and the bits requested for it.
    struct Update {
        SdfPath cachePath;
        HdDirtyBits bits;
    };
    // One entry per ProcessPropertyChange call, with the fur's path even when the property sits on
    // a dependency.
    struct Change {
        SdfPath cachePath;
        TfToken property;
    };
    // Guards updates and propertyChanges. It is mutable, like the update log and the counters,
    // because UpdateForTime is const and still records what it did.
    mutable std::mutex mutex;
    mutable std::vector<Update> updates;
    std::vector<Change> propertyChanges;
    std::vector<SdfPath> resyncs;
    std::map<SdfPath, SdfPath> instancerOf;  // cache path -> the instancer it was populated under
    // inFlight is the number of updates running now, maxInFlight the highest number seen at one
    // time.
    mutable std::atomic<int> inFlight{0}, maxInFlight{0};

protected:
    // The base decides when a prim goes, and this says how: the rprim inserted by Populate is
    // removed under the same cache path.
    void _RemovePrim(SdfPath const &cachePath, UsdImagingIndexProxy *index) override { index->RemoveRprim(cachePath); }
};

// Makes both classes known to TfType with their bases. The factory on the adapter is what lets the
// registry construct one from its type alone. The C++ names here have to match the type names in
// the plugInfo text below.
TF_REGISTRY_FUNCTION(TfType) {
    TfType::Define<UsdImagingTestFur, TfType::Bases<UsdGeomGprim>>();
    TfType::Define<UsdImagingTestFurAdapter, TfType::Bases<UsdImagingPrimAdapter>>()
        .SetFactory<UsdImagingPrimAdapterFactory<UsdImagingTestFurAdapter>>();
}

namespace {

// Gives fixed, recognizable answers, so the helper test can tell that the adapter's questions
// really arrive at the render delegate and are not answered by defaults.
class UsdImagingTestRenderDelegate : public HdRenderDelegate {
public:
    TfToken GetMaterialNetworkSelector() const override { return TfToken("dravik"); }
    TfTokenVector GetMaterialRenderContexts() const override { return {TfToken("dravik")}; }
    TfTokenVector GetShaderSourceTypes() const override { return {TfToken("OSL")}; }
    bool IsPrimvarFilteringNeeded() const override { return true; }
};

// Writes a plugInfo file and registers its directory. The work is done once per process, in the
// initializer of a function-local static, however many tests call this; each test calls it first,
// so any of them can also run alone. The directory object is not deleted and lives until the
// process ends.
void RegisterTestPlugins() {
    static mavotest::TempDir *dir = [] {
        auto *d = new mavotest::TempDir;
        // The two entries meet in the name ImagingTestFur: it is the schema's alias, which
        // DefinePrim is given as the type name, and the adapter's primTypeName, by which the
        // registry finds the adapter.
        mavotest::writeFile(
            d->file("plugInfo.json"),
            R"({"Plugins": [{"Type": "resource", "Name": "usdImagingTest", "Info": {"Types": {
                "UsdImagingTestFur": {"bases": ["UsdGeomGprim"], "alias": {"UsdSchemaBase": "ImagingTestFur"},
                                      "schemaKind": "concreteTyped"},
                "UsdImagingTestFurAdapter": {"bases": ["UsdImagingPrimAdapter"], "primTypeName": "ImagingTestFur"}}}}]})");
        // Has to follow the writing of the file, since registration reads the plugInfo found under
        // this path.
        PlugRegistry::GetInstance().RegisterPlugins(d->path());
        return d;
    }();
    (void)dir;
}

// Makes /World with a mesh and the given number of furs, Fur0 upwards. Each fur carries what a
// part of the adapter reads: time-varying points, curve counts, a growth target and a uniform
// primvar. FurStage(2) gives /World/Fur0 and /World/Fur1.
UsdStageRefPtr FurStage(int furs) {
    UsdStageRefPtr stage = UsdStage::CreateInMemory();
    stage->DefinePrim(SdfPath("/World"), TfToken("Xform"));
    stage->DefinePrim(SdfPath("/World/Body"), TfToken("Mesh"));
    for (int i = 0; i < furs; ++i) {
        const SdfPath path("/World/Fur" + std::to_string(i));
        UsdPrim fur = stage->DefinePrim(path, TfToken("ImagingTestFur"));
        UsdAttribute points = fur.CreateAttribute(TfToken("points"), SdfValueTypeNames->Point3fArray, false);
        // Two samples with different values make the points vary, which TrackVariability looks
        // for; the second point moves from 1 to 2 on each axis, so a value read back shows its
        // time.
        points.Set(VtVec3fArray{GfVec3f(0), GfVec3f(1)}, UsdTimeCode(1));
        points.Set(VtVec3fArray{GfVec3f(0), GfVec3f(2)}, UsdTimeCode(2));
        fur.CreateAttribute(TfToken("curveVertexCounts"), SdfValueTypeNames->IntArray, false).Set(VtIntArray{2});
        // Points each fur at the same mesh, so one edit on /World/Body concerns them all.
        fur.CreateRelationship(TfToken("growth"), false).SetTargets({SdfPath("/World/Body")});
        UsdGeomPrimvarsAPI(fur).CreatePrimvar(TfToken("clumpId"), SdfValueTypeNames->IntArray, UsdGeomTokens->uniform);
        // A child of the same type, there to prove the culling: if it were populated, the number
        // of rprims would double.
        stage->DefinePrim(path.AppendChild(TfToken("Culled")), TfToken("ImagingTestFur"));
    }
    return stage;
}

TEST(UsdImagingTest, RegistryBindsThePrimTypeToTheAdapterThroughPlugInfo) {
    RegisterTestPlugins();
    UsdImagingAdapterRegistry &registry = UsdImagingAdapterRegistry::GetInstance();
    EXPECT_TRUE(registry.HasAdapter(TfToken("ImagingTestFur")));
    EXPECT_FALSE(registry.HasAdapter(TfToken("NoSuchType")));
    UsdImagingPrimAdapterSharedPtr a = registry.ConstructAdapter(TfToken("ImagingTestFur"));
    ASSERT_TRUE(a);
    // The cast shows that the factory made the test's own class and not merely some adapter.
    EXPECT_TRUE(std::dynamic_pointer_cast<UsdImagingTestFurAdapter>(a));
    EXPECT_NE(a, registry.ConstructAdapter(TfToken("ImagingTestFur"))) << "each call makes a new adapter";
    // shared_from_this works only on an object owned by a shared_ptr, so this also checks how the
    // factory hands the adapter out.
    EXPECT_EQ(a->shared_from_this(), a);
    EXPECT_FALSE(registry.ConstructAdapter(TfToken("NoSuchType")));
}

TEST(UsdImagingTest, PopulationInsertsThroughTheProxyAndUpdatesRunOnSixteenThreads) {
    RegisterTestPlugins();
    UsdImagingTestRenderDelegate renderDelegate;
    // The render delegate is declared before the driver, which holds its address and is therefore
    // destroyed first.
    usdsim::ImagingDriver driver(FurStage(64), &renderDelegate);
    driver.Populate();

    // One rprim per fur prim; the children of a fur prim are culled by its adapter.
    const std::vector<usdsim::ImagingDriver::Call> calls = driver.Calls();
    size_t inserts = 0, dependencies = 0;
    for (const auto &c : calls) {
        if (c.call == "InsertRprim") {
            ++inserts;
            EXPECT_EQ(c.primType, HdPrimTypeTokens->basisCurves);
            EXPECT_TRUE(c.other.IsEmpty()) << "no instancer context, no parent";
            // A culled child would fail here, as its parent is a fur and not /World.
            EXPECT_EQ(c.cachePath.GetParentPath(), SdfPath("/World"));
        }
        if (c.call == "AddDependency") {
            ++dependencies;
            EXPECT_EQ(c.other, SdfPath("/World/Body"));
        }
    }
    // One insert and one growth dependency for each of the 64 furs. The mesh /World/Body adds no
    // insert.
    EXPECT_EQ(inserts, 64u);
    EXPECT_EQ(dependencies, 64u);
    EXPECT_EQ(driver.CachePaths().size(), 64u);

    const SdfPath fur0("/World/Fur0");
    driver.UpdateForTime(UsdTimeCode(1), 16);
    // The update clears the bits that population set, so the prim counts as up to date.
    EXPECT_EQ(driver.DirtyBits(fur0), HdChangeTracker::Clean);
    const HdPrimvarDescriptorVector primvars = driver.Primvars(fur0);
    // The comparison includes order: the adapter merges the points first and the prim's own
    // primvars after them.
    EXPECT_EQ(primvars, (HdPrimvarDescriptorVector{
                            HdPrimvarDescriptor(HdTokens->points, HdInterpolationVertex, HdPrimvarRoleTokens->point),
                            HdPrimvarDescriptor(TfToken("clumpId"), HdInterpolationUniform)}));

    EXPECT_EQ(driver.Get(fur0, TfToken("curveVertexCounts"), UsdTimeCode(1)), VtValue(VtIntArray{2}));
    const VtValue topology = driver.GetTopology(fur0, UsdTimeCode(1));
    ASSERT_TRUE(topology.IsHolding<HdBasisCurvesTopology>());
    EXPECT_EQ(topology.UncheckedGet<HdBasisCurvesTopology>().GetCurveVertexCounts(), VtIntArray{2});
    float times[2];
    VtValue values[2];
    // There is room for two samples, but one is returned, the value at time 2 itself; its second
    // point is 2 and not the 1 authored at time 1.
    ASSERT_EQ(driver.SamplePrimvar(fur0, TfToken("points"), UsdTimeCode(2), 2, times, values), 1u);
    EXPECT_EQ(values[0], VtValue(VtVec3fArray{GfVec3f(0), GfVec3f(2)}));

    // A new time updates what varies: the points.
    driver.UpdateForTime(UsdTimeCode(2), 16);
    EXPECT_EQ(driver.DirtyBits(fur0), HdChangeTracker::Clean);
}

TEST(UsdImagingTest, EditsBecomePropertyChangesAndResyncs) {
    RegisterTestPlugins();
    UsdImagingTestRenderDelegate renderDelegate;
    UsdStageRefPtr stage = FurStage(2);
    usdsim::ImagingDriver driver(stage, &renderDelegate);
    driver.Populate();
    // This update clears the dirty bits left by population. Without it the later check for exactly
    // DirtyPoints would also see the earlier bits. Clearing the log next lets the call counts
    // start from zero.
    driver.UpdateForTime(UsdTimeCode(1), 2);
    driver.ClearCalls();
    const SdfPath fur0("/World/Fur0"), fur1("/World/Fur1");

    // An attribute edit: ProcessPropertyChange with the name, then MarkDirty with its bits.
    stage->GetPrimAtPath(fur0).GetAttribute(TfToken("points")).Set(VtVec3fArray{GfVec3f(5)}, UsdTimeCode(1));
    // This test does not follow the stage, so each edit is reported to the driver by hand after it
    // is made.
    driver.PropertyChanged(fur0.AppendProperty(TfToken("points")));
    std::vector<usdsim::ImagingDriver::Call> calls = driver.Calls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "MarkRprimDirty");
    EXPECT_EQ(calls[0].cachePath, fur0);
    EXPECT_EQ(calls[0].bits, HdChangeTracker::DirtyPoints);
    EXPECT_EQ(driver.DirtyBits(fur0), HdChangeTracker::DirtyPoints);
    driver.ClearCalls();

    // An edit of the dependency reaches every fur that depends on it, under the fur's path.
    driver.PropertyChanged(SdfPath("/World/Body.points"));
    calls = driver.Calls();
    ASSERT_EQ(calls.size(), 2u);
    // A set, because the order in which the two furs are marked is not part of what is checked.
    std::set<SdfPath> marked;
    for (const auto &c : calls) {
        EXPECT_EQ(c.call, "MarkRprimDirty");
        marked.insert(c.cachePath);
    }
    EXPECT_EQ(marked, (std::set<SdfPath>{fur0, fur1}));
    driver.ClearCalls();
    driver.PropertyChanged(SdfPath("/World/Body.extent"));
    EXPECT_TRUE(driver.Calls().empty()) << "the adapter says Clean for it";

    // An edit the adapter answers with AllDirty resyncs: removal, then population again.
    driver.PropertyChanged(fur1.AppendProperty(TfToken("mode")));
    calls = driver.Calls();
    // The four are the removal, the request to populate again, and the two calls that the
    // adapter's Populate makes for a fur with one growth target.
    ASSERT_EQ(calls.size(), 4u);
    EXPECT_EQ(calls[0].call, "RemoveRprim");
    EXPECT_EQ(calls[1].call, "Repopulate");
    EXPECT_EQ(calls[2].call, "InsertRprim");
    EXPECT_EQ(calls[2].cachePath, fur1);
    EXPECT_EQ(calls[3].call, "AddDependency");
    driver.ClearCalls();

    // A structural edit: a child added under a fur resyncs the fur.
    stage->DefinePrim(fur0.AppendChild(TfToken("Extra")), TfToken("ImagingTestFur"));
    driver.PrimResynced(fur0);
    calls = driver.Calls();
    // Only a lower bound and the two ends of the log are fixed here, so calls between the removal
    // and the last dependency may vary.
    ASSERT_GE(calls.size(), 3u);
    EXPECT_EQ(calls[0].call, "RemoveRprim");
    EXPECT_EQ(calls[0].cachePath, fur0);
    EXPECT_EQ(calls.back().call, "AddDependency");
    // Still two: the added child sits below a fur and is culled like the first one.
    EXPECT_EQ(driver.CachePaths().size(), 2u);
    EXPECT_EQ(driver.DirtyBits(fur0), HdChangeTracker::AllDirty) << "a repopulated prim is dirty";

    // A new prim with no Hydra prims yet is populated by its resync.
    stage->DefinePrim(SdfPath("/World/Fur9"), TfToken("ImagingTestFur"));
    driver.PrimResynced(SdfPath("/World/Fur9"));
    // Fur9 has neither points nor a growth target, and population needs neither, so it joins the
    // two earlier furs.
    EXPECT_EQ(driver.CachePaths().size(), 3u);
}

TEST(UsdImagingTest, BaseHelpersReachTheDelegateAndResolvePaths) {
    RegisterTestPlugins();
    UsdImagingTestRenderDelegate renderDelegate;
    UsdStageRefPtr stage = FurStage(1);
    UsdPrim mat = stage->DefinePrim(SdfPath("/Looks/Fur"), TfToken("Material"));
    // The binding is authored on /World and not on the fur, so that the lookup further down has to
    // walk up to an ancestor.
    stage->GetPrimAtPath(SdfPath("/World")).CreateRelationship(TfToken("material:binding"), false).SetTargets(
        {mat.GetPath()});
    usdsim::ImagingDriver driver(stage, &renderDelegate);
    driver.Populate();

    UsdImagingInstancerContext ctx;
    // The instancer's path may carry a variant selection, and the result must keep it as it
    // stands.
    ctx.instancerCachePath = SdfPath("/World/Fur0{debris=default}");
    ctx.childName = TfToken("proto0_leaf");
    // The result is the instancer's path with the child name as a property; /World/Leaf does not
    // appear in it at all.
    EXPECT_EQ(UsdImagingGprimAdapter::_ResolveCachePath(SdfPath("/World/Leaf"), &ctx),
              SdfPath("/World/Fur0{debris=default}.proto0_leaf"))
        << "the instancer's path takes the prim's place";
    // With an empty instancer path the prim's own path is used instead, but the child name is
    // still appended. A null context, checked last, changes nothing.
    ctx.instancerCachePath = SdfPath();
    EXPECT_EQ(UsdImagingGprimAdapter::_ResolveCachePath(SdfPath("/World/Leaf"), &ctx),
              SdfPath("/World/Leaf.proto0_leaf"));
    EXPECT_EQ(UsdImagingGprimAdapter::_ResolveCachePath(SdfPath("/World/Leaf"), nullptr), SdfPath("/World/Leaf"));

    const SdfPath fur0("/World/Fur0");
    UsdImagingTestFurAdapter probe;
    // This adapter is made directly and not through the driver, so it must be given the delegate
    // before the helpers that ask it anything are called.
    probe.SetDelegate(&driver.Delegate());
    EXPECT_TRUE(probe.FilteringNeeded());
    EXPECT_EQ(probe.RenderContexts(), TfTokenVector{TfToken("dravik")});
    EXPECT_EQ(probe.SourceTypes(), TfTokenVector{TfToken("OSL")});
    EXPECT_EQ(probe.GetMaterialUsdPath(stage->GetPrimAtPath(fur0)), mat.GetPath()) << "bound on an ancestor";
    // The property part added for the prototype is stripped again, leaving the prim's path.
    EXPECT_EQ(probe.GetScenePrimPath(SdfPath("/World/Leaf.proto0_leaf"), 0, nullptr), SdfPath("/World/Leaf"));
    HdSelectionSharedPtr sel = std::make_shared<HdSelection>();
    // The parent instance indices {2} should arrive as a single entry in the selection state of
    // this rprim.
    EXPECT_TRUE(probe.PopulateSelection(HdSelection::HighlightModeSelect, fur0, stage->GetPrimAtPath(fur0), 0,
                                        VtIntArray{2}, sel));
    EXPECT_EQ(sel->GetPrimSelectionState(HdSelection::HighlightModeSelect, fur0)->instanceIndices,
              std::vector<VtIntArray>{VtIntArray{2}});
    EXPECT_TRUE(probe.GetVisible(stage->GetPrimAtPath(fur0), fur0, UsdTimeCode(1)));
    stage->GetPrimAtPath(SdfPath("/World"))
        .CreateAttribute(UsdGeomTokens->visibility, SdfValueTypeNames->Token, false)
        .Set(UsdGeomTokens->invisible);
    EXPECT_FALSE(probe.GetVisible(stage->GetPrimAtPath(fur0), fur0, UsdTimeCode(1))) << "inherited from /World";
    // No purpose is authored on the fur or above it, so the inheritable one is used; if that is
    // empty too, the answer is the default purpose.
    EXPECT_EQ(probe.GetPurpose(stage->GetPrimAtPath(fur0), fur0, TfToken("proxy")), TfToken("proxy"));
    EXPECT_EQ(probe.GetPurpose(stage->GetPrimAtPath(fur0), fur0, TfToken()), UsdGeomTokens->default_);
}


TEST(UsdImagingTest, FollowedStageEditsBecomePropertyChangesAndPrimResyncs) {
    RegisterTestPlugins();
    UsdImagingTestRenderDelegate renderDelegate;
    UsdStageRefPtr stage = FurStage(2);
    usdsim::ImagingDriver driver(stage, &renderDelegate);
    driver.Populate();
    driver.UpdateForTime(UsdTimeCode(1), 2);
    // From here on the driver reacts to stage edits by itself, and no PropertyChanged or
    // PrimResynced call is made in this test. It starts after population and update, so the edits
    // below are the first it reacts to.
    driver.FollowStageEdits();
    driver.ClearCalls();
    const SdfPath fur0("/World/Fur0");

    // An attribute edit arrives as ProcessPropertyChange with the property's name.
    stage->GetPrimAtPath(fur0).GetAttribute(TfToken("points")).Set(VtVec3fArray{GfVec3f(7)}, UsdTimeCode(1));
    std::vector<usdsim::ImagingDriver::Call> calls = driver.Calls();
    // One edit gives one call. A second one would mean that the same change was processed twice.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].call, "MarkRprimDirty");
    EXPECT_EQ(calls[0].cachePath, fur0);
    EXPECT_EQ(calls[0].bits, HdChangeTracker::DirtyPoints);
    driver.ClearCalls();

    // A child added under the fur resyncs the fur: removed and populated again.
    stage->DefinePrim(fur0.AppendChild(TfToken("Extra")), TfToken("ImagingTestFur"));
    calls = driver.Calls();
    // Checked before calls[0] is read; the assertion ends the test if nothing was logged.
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].call, "RemoveRprim");
    EXPECT_EQ(calls[0].cachePath, fur0);
    driver.ClearCalls();

    // So does a payload field.
    stage->GetPrimAtPath(fur0).GetPayloads().AddPayload(SdfPayload("missing.usda"));
    calls = driver.Calls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls[0].call, "RemoveRprim");
    EXPECT_EQ(calls[0].cachePath, fur0);
}

// Two instances of one asset and a third of another: each prototype's prims are populated once,
// under a Hydra instancer at its first instance, and the instance adapter maps a prototype prim
// and an instance index to that instance's scene path.
TEST(UsdImagingTest, NativeInstancesArePopulatedOncePerPrototypeAndMapToTheirInstances) {
    RegisterTestPlugins();
    mavotest::TempDir dir;
    {
        // Both assets are written to a file and saved, since the stage below reaches them by file
        // name through its payloads. The block drops this reference to the layer before that stage
        // is made.
        SdfLayerRefPtr assets = SdfLayer::CreateNew(dir.file("assets.usda"));
        ASSERT_TRUE(assets->ImportFromString(R"(#usda 1.0
def Xform "Asset"
{
    def ImagingTestFur "Fur"
    {
        int[] curveVertexCounts = [2]
    }
}
def Xform "Other"
{
    def ImagingTestFur "Fur"
    {
    }
}
)"));
        ASSERT_TRUE(assets->Save());
    }
    // The stage is a file in the same directory, so that the relative payload path "assets.usda"
    // can be resolved against it.
    UsdStageRefPtr stage = UsdStage::CreateNew(dir.file("shot.usda"));
    for (const char *name : {"I1", "I2", "J1"}) {
        UsdPrim prim = stage->DefinePrim(SdfPath("/World").AppendChild(TfToken(name)), TfToken("Xform"));
        // The first letter picks the asset: I1 and I2 load /Asset, J1 loads /Other.
        prim.GetPayloads().AddPayload("assets.usda", SdfPath(name[0] == 'I' ? "/Asset" : "/Other"));
        // Instanceable prims with the same composition share one prototype, so I1 and I2 share
        // theirs and J1 gets another.
        prim.SetInstanceable(true);
    }
    UsdImagingTestRenderDelegate renderDelegate;
    usdsim::ImagingDriver driver(stage, &renderDelegate);
    driver.Populate();

    // rprimParents is filled in step with rprims, so equal positions in the two belong to one
    // InsertRprim call.
    std::vector<SdfPath> instancers, rprims, rprimParents;
    for (const auto &c : driver.Calls()) {
        if (c.call == "InsertInstancer") instancers.push_back(c.cachePath);
        if (c.call == "InsertRprim") {
            rprims.push_back(c.cachePath);
            rprimParents.push_back(c.other);
        }
    }
    // I2 is missing on purpose: it is the second instance of a prototype whose instancer already
    // stands at I1.
    EXPECT_EQ(instancers, (std::vector<SdfPath>{SdfPath("/World/I1"), SdfPath("/World/J1")}));
    EXPECT_EQ(rprims, (std::vector<SdfPath>{SdfPath("/World/I1.proto_Fur"), SdfPath("/World/J1.proto_Fur")}));
    EXPECT_EQ(rprimParents, instancers) << "each prototype's rprim hangs under its instancer";

    // The adapter at an instancer's path is UsdImaging's instance adapter, not the fur adapter
    // that handles the prim inside the prototype.
    auto adapter = std::dynamic_pointer_cast<UsdImagingInstanceAdapter>(driver.Adapter(SdfPath("/World/I1")));
    ASSERT_TRUE(adapter);
    EXPECT_TRUE(adapter->IsInstancerAdapter());
    // The cache path is named after the first instance, while the prim behind it lives in the
    // prototype.
    EXPECT_EQ(driver.Prim(SdfPath("/World/I1.proto_Fur")).GetPath(), SdfPath("/__Prototype_1/Fur"));
    EXPECT_EQ(driver.Get(SdfPath("/World/I1.proto_Fur"), TfToken("curveVertexCounts"), UsdTimeCode(1)),
              VtValue(VtIntArray{2}))
        << "the prototype's prim reads the asset's values";

    // The first prototype has instances 0 and 1, the second only 0. An index of 2 or -1 and an
    // unknown path must therefore give an empty path. The third row names the prototype's prim
    // directly, with a variant-style suffix, and must map like the proxy path.
    const struct {
        SdfPath cachePath;
        int instance;
        SdfPath scenePath;
    } rows[] = {{SdfPath("/World/I1.proto_Fur"), 0, SdfPath("/World/I1/Fur")},
                {SdfPath("/World/I1.proto_Fur"), 1, SdfPath("/World/I2/Fur")},
                {SdfPath("/__Prototype_1/Fur{root=1}"), 1, SdfPath("/World/I2/Fur")},
                {SdfPath("/World/J1.proto_Fur"), 0, SdfPath("/World/J1/Fur")},
                {SdfPath("/World/I1.proto_Fur"), 2, SdfPath()},
                {SdfPath("/World/J1.proto_Fur"), -1, SdfPath()},
                {SdfPath("/Elsewhere"), 0, SdfPath()}};
    for (const auto &r : rows) {
        // A fresh context for each row, so that the size check below sees the entry of this call
        // alone.
        HdInstancerContext ctx;
        EXPECT_EQ(adapter->GetScenePrimPath(r.cachePath, r.instance, &ctx), r.scenePath)
            << r.cachePath << " " << r.instance;
        // The context is checked only where an instance was found; it then holds one level with
        // the instance index asked for.
        if (!r.scenePath.IsEmpty()) {
            ASSERT_EQ(ctx.size(), 1u);
            EXPECT_EQ(ctx[0].second, r.instance);
        }
    }
}

}  // namespace
