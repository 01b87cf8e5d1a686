#ifndef TRELIXUSD_PRIMADAPTER_H
#define TRELIXUSD_PRIMADAPTER_H
// The UsdImaging adapter of braid-curves prims. Each prim becomes one Hydra rprim fed by the prim's
// own procedural (a mesh of strand hulls or basis curves of fibers), a one-instance instancer when
// it is populated inside an instancer, one debris instancer over the prototypes of its debris
// prims, and one data-less points rprim per outside prim it depends on (deformer, wind motion),
// which routes that prim's changes back to the braid.
//
// Population, change processing, removal and resync must not run at once with each other or with
// the variability, time-update and value queries; those may run on several threads for the Hydra
// prims of one braid, and exactly one of them evaluates a new time.
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "imaging/MavoEvaluationGate.h"
#include "imaging/MavoTaggedEntryPtr.h"
#include "usd/AnimPrimvarCache.h"
#include "usd/BraidProcedural.h"

PXR_NAMESPACE_OPEN_SCOPE
class UsdImagingPrimvarDescCache;
class UsdRelationship;
PXR_NAMESPACE_CLOSE_SCOPE

namespace orvo::trelix::usd {

/// The adapter's record of one braid prim: its procedural and motion samples, the instancer it was
/// populated under, and every Hydra path it inserted. The evaluation gate lets one caller per time
/// evaluate it.
struct alignas(16) CacheEntry : MavoEvaluationGate {
    CacheEntry(const jentra::trelix::usd::BraidCurves& curves, unsigned renderMode, unsigned primvarFlags);
    CacheEntry(const CacheEntry&) = delete;
    CacheEntry& operator=(const CacheEntry&) = delete;

    std::size_t prototypeCount() const { return debrisPathCount ? std::size_t(debrisPathCount - 1) : 0; }
    const PXR_NS::SdfPath& debrisInstancerPath() const { return debrisPaths[0]; }
    const PXR_NS::SdfPath& prototypeCachePath(std::size_t k) const { return debrisPaths[k + 1]; }
    const PXR_NS::SdfPath& prototypeUsdPath(std::size_t k) const { return debrisPaths[debrisPathCount + k]; }

    // What the shared scene-path and selection functions read (imaging/MavoScenePaths.h).
    PXR_NS::UsdImagingPrimAdapterSharedPtr sceneInstancerAdapter() const { return instancerAdapter.lock(); }
    const PXR_NS::SdfPath& sceneInstancerPath() const { return rootInstancerPath; }
    const PXR_NS::SdfPath& sceneRprimPath() const { return rprimPath; }
    /// The debris instances of prototype k in one braid.
    std::size_t prototypeInstanceCount(std::size_t k) const {
        return k < procedural.debrisProtoIndices.size() ? procedural.debrisProtoIndices[k].size() : 0;
    }
    /// The adapter of prototype k; null when it has none.
    PXR_NS::UsdImagingPrimAdapterSharedPtr debrisAdapter(std::size_t k) const {
        return debrisAdapters[k].lock();
    }
    /// A prototype without instances is still handed to its adapter, with no instance listed.
    static constexpr bool kSelectsPrototypesWithoutInstances = true;

    BraidProcedural procedural;
    AnimPrimvarCache animCache;
    // The delegate owns the adapters; an entry only refers to them. A braid imaged as a debris
    // prototype has for its instancer's adapter this one (another braid's debris) or the fur
    // adapter, whose entry holds this one, and its host braid has this one for the prototype's:
    // owning them here would keep the adapters and their entries alive through each other.
    std::weak_ptr<PXR_NS::UsdImagingPrimAdapter> instancerAdapter;
    PXR_NS::SdfPath parentInstancerPath;
    PXR_NS::SdfPath rootInstancerPath;
    PXR_NS::SdfPath rprimPath;
    PXR_NS::SdfPath deformerDependencyPath;
    PXR_NS::SdfPath windMotionDependencyPath;
    std::unique_ptr<PXR_NS::SdfPath[]> debrisPaths;
    std::unique_ptr<std::weak_ptr<PXR_NS::UsdImagingPrimAdapter>[]> debrisAdapters;
    std::uint32_t debrisPathCount = 0;
};

/// A path's slot: the entry and which of its Hydra prims the path is. Only the BraidRprim slot
/// owns its entry.
class CacheEntryPtr : public MavoTaggedEntryPtr<CacheEntry, 254> {
public:
    enum Kind : unsigned {
        DebrisPrototypeLast = 250,  // kinds 0 to 250: the debris prototype index
        DebrisInstancer = 251,
        WindMotionDependency = 252,
        DeformerDependency = 253,
        BraidRprim = 254,
        RootInstancer = 255
    };
    static constexpr std::size_t kMaxPrototypes = DebrisPrototypeLast + 1;

    using MavoTaggedEntryPtr::MavoTaggedEntryPtr;
};

class BraidPrimAdapter : public PXR_NS::UsdImagingPrimAdapter {
public:
    using BaseAdapter = PXR_NS::UsdImagingPrimAdapter;
    using CacheMap = std::unordered_map<PXR_NS::SdfPath, CacheEntryPtr, PXR_NS::SdfPath::Hash>;

    BraidPrimAdapter();
    ~BraidPrimAdapter() override;

    PXR_NS::SdfPath Populate(PXR_NS::UsdPrim const& prim, PXR_NS::UsdImagingIndexProxy* index,
                             PXR_NS::UsdImagingInstancerContext const* instancerContext = nullptr) override;
    bool ShouldCullChildren() const override;
    bool IsInstancerAdapter() const override;

    void TrackVariability(
        PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath, PXR_NS::HdDirtyBits* timeVaryingBits,
        PXR_NS::UsdImagingInstancerContext const* instancerContext = nullptr) const override;
    void UpdateForTime(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                       PXR_NS::UsdTimeCode time, PXR_NS::HdDirtyBits requestedBits,
                       PXR_NS::UsdImagingInstancerContext const* instancerContext = nullptr) const override;
    PXR_NS::HdDirtyBits ProcessPrimChange(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                          PXR_NS::TfTokenVector const& changedFields) override;
    PXR_NS::HdDirtyBits ProcessPropertyChange(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                              PXR_NS::TfToken const& propertyName) override;
    void ProcessPrimResync(PXR_NS::SdfPath const& cachePath, PXR_NS::UsdImagingIndexProxy* index) override;
    void MarkDirty(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath, PXR_NS::HdDirtyBits dirty,
                   PXR_NS::UsdImagingIndexProxy* index) override;

    PXR_NS::GfMatrix4d GetInstancerTransform(PXR_NS::UsdPrim const& instancerPrim,
                                             PXR_NS::SdfPath const& instancerPath,
                                             PXR_NS::UsdTimeCode time) const override;
    size_t SampleInstancerTransform(PXR_NS::UsdPrim const& instancerPrim,
                                    PXR_NS::SdfPath const& instancerPath, PXR_NS::UsdTimeCode time,
                                    size_t maxNumSamples, float* sampleTimes,
                                    PXR_NS::GfMatrix4d* sampleValues) override;
    /// The instancer a Hydra prim of this adapter hangs under (see MavoScenePaths::instancerId).
    PXR_NS::SdfPath GetInstancerId(PXR_NS::UsdPrim const& usdPrim, PXR_NS::SdfPath const& cachePath) const override;
    size_t SamplePrimvar(PXR_NS::UsdPrim const& usdPrim, PXR_NS::SdfPath const& cachePath,
                         PXR_NS::TfToken const& key, PXR_NS::UsdTimeCode time, size_t maxNumSamples,
                         float* sampleTimes, PXR_NS::VtValue* sampleValues,
                         PXR_NS::VtIntArray* sampleIndices) override;

    PXR_NS::SdfPath GetScenePrimPath(PXR_NS::SdfPath const& cachePath, int instanceIndex,
                                     PXR_NS::HdInstancerContext* instancerCtx) const override;
    bool PopulateSelection(PXR_NS::HdSelection::HighlightMode const& highlightMode,
                           PXR_NS::SdfPath const& cachePath, PXR_NS::UsdPrim const& usdPrim,
                           int const hydraInstanceIndex, PXR_NS::VtIntArray const& parentInstanceIndices,
                           PXR_NS::HdSelectionSharedPtr const& result) const override;

    bool GetVisible(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                    PXR_NS::UsdTimeCode time) const override;
    PXR_NS::TfToken GetPurpose(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                               PXR_NS::TfToken const& instanceInheritablePurpose) const override;
    PXR_NS::GfMatrix4d GetTransform(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                    PXR_NS::UsdTimeCode time,
                                    bool ignoreRootTransform = false) const override;
    size_t SampleTransform(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                           PXR_NS::UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
                           PXR_NS::GfMatrix4d* sampleValues) override;
    PXR_NS::VtValue Get(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                        PXR_NS::TfToken const& key, PXR_NS::UsdTimeCode time,
                        PXR_NS::VtIntArray* outIndices) const override;
    PXR_NS::VtValue GetTopology(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                PXR_NS::UsdTimeCode time) const override;
    PXR_NS::GfRange3d GetExtent(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                PXR_NS::UsdTimeCode time) const override;
    PXR_NS::SdfPath GetMaterialId(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                  PXR_NS::UsdTimeCode time) const override;

    PXR_NS::SdfPath resolveMaterialUsdPath(PXR_NS::UsdPrim const& prim,
                                           PXR_NS::UsdImagingInstancerContext const* instancerContext) const;
    PXR_NS::SdfPath trackExternalDependencies(PXR_NS::UsdPrim const& prim, PXR_NS::UsdRelationship const& rel,
                                              PXR_NS::UsdImagingIndexProxy* index);
    void populateDebris(PXR_NS::UsdPrim const& prim, CacheEntry& entry, PXR_NS::UsdImagingIndexProxy* index,
                        PXR_NS::UsdImagingInstancerContext const* instancerContext);
    /// Brings the entry to `time` for one caller's request bits; false when another caller is
    /// evaluating it and merges this caller's primvar descriptors too.
    bool updateHydraBraidAndDebris(PXR_NS::UsdImagingPrimvarDescCache* valueCache, CacheEntry& entry,
                                   PXR_NS::UsdTimeCode time, std::uint32_t bits) const;

    PXR_NS::SdfPath GetScenePrimPath_BraidCurve(const CacheEntry& entry, int instanceIndex,
                                                PXR_NS::HdInstancerContext* instancerCtx) const;
    PXR_NS::SdfPath GetScenePrimPath_DebrisProto(const CacheEntry& entry, unsigned k, int instanceIndex,
                                                 PXR_NS::HdInstancerContext* instancerCtx) const;
    bool PopulateSelection_DebrisProto(const CacheEntry& entry, unsigned k,
                                       PXR_NS::HdSelection::HighlightMode const& highlightMode,
                                       PXR_NS::UsdPrim const& usdPrim, int hydraInstanceIndex,
                                       PXR_NS::VtIntArray const& parentInstanceIndices,
                                       PXR_NS::HdSelectionSharedPtr const& result) const;

    /// The paths of every braid this adapter populated, each with its slot.
    const CacheMap& cacheMap() const { return *m_cacheMap; }
    /// The entry of a Hydra path and its kind; null when the path is none of this adapter's.
    CacheEntry* lookup(const PXR_NS::SdfPath& cachePath, unsigned& kind) const;

protected:
    void _RemovePrim(PXR_NS::SdfPath const& cachePath, PXR_NS::UsdImagingIndexProxy* index) override;

private:
    /// Points the slot of `path` at the entry under `kind`; an owning entry found there is freed.
    void setKey(const PXR_NS::SdfPath& path, CacheEntry* entry, unsigned kind);
    /// Erases a key when it still refers to the entry under a kind that does not own it.
    void eraseReference(const PXR_NS::SdfPath& path, const CacheEntry& entry);
    void clearDebris(CacheEntry& entry);
    /// Erases every key of the entry; the owning one last, which deletes the entry.
    void eraseEntry(CacheEntry& entry);
    /// The braid whose debris prototype k this adapter populated `entry` as, or null.
    CacheEntry* debrisHost(const CacheEntry& entry, unsigned& k) const;
    /// The prototype adapter of index k and its USD prim; null when it has none.
    PXR_NS::UsdImagingPrimAdapterSharedPtr prototypeAdapter(const CacheEntry& entry, unsigned k,
                                                            PXR_NS::UsdPrim& prim) const;

    /// What prototype k's own adapter answers with its prim, or `neutral` when it has none.
    template <class R, class Call>
    R forwardToPrototype(const CacheEntry& entry, unsigned k, R neutral, Call call) const {
        PXR_NS::UsdPrim proto;
        const PXR_NS::UsdImagingPrimAdapterSharedPtr a = prototypeAdapter(entry, k, proto);
        return a ? R(call(*a, proto)) : neutral;
    }

    std::unique_ptr<CacheMap> m_cacheMap;
};

/// The same adapter under a second type, for prims of the older braid-curves type.
class LegacyBraidPrimAdapter : public BraidPrimAdapter {
public:
    ~LegacyBraidPrimAdapter() override;
};

}  // namespace orvo::trelix::usd

#endif
