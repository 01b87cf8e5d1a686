#ifndef MAVOUSD_MAVOFURNODEPRIMADAPTER_H
#define MAVOUSD_MAVOFURNODEPRIMADAPTER_H

#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <cstddef>
#include <memory>

#include "imaging/MavoPrimAdapterCache.h"

PXR_NAMESPACE_OPEN_SCOPE
class UsdRelationship;
PXR_NAMESPACE_CLOSE_SCOPE

/// The UsdImaging adapter of fur-node prims. Each prim becomes one basis-curves rprim fed by the
/// prim's own procedural, a one-instance instancer when it is populated inside an instancer, one
/// debris instancer over the prototypes of its debris nodes, and one invisible placeholder per
/// kind of outside prim the groom depends on (growth surface, skinning prims, intersectors, render
/// camera), which routes that prim's changes back to the fur node.
///
/// Population, change processing, removal and resync must not run at once with each other or with
/// the value queries; UpdateForTime may run on several threads for the Hydra prims of one fur node,
/// and exactly one of them evaluates a new time.
class MavoFurNodePrimAdapter : public PXR_NS::UsdImagingPrimAdapter {
public:
    using BaseAdapter = PXR_NS::UsdImagingPrimAdapter;

    MavoFurNodePrimAdapter();
    ~MavoFurNodePrimAdapter() override;

    PXR_NS::SdfPath Populate(PXR_NS::UsdPrim const& prim, PXR_NS::UsdImagingIndexProxy* index,
                             PXR_NS::UsdImagingInstancerContext const* instancerContext = nullptr) override;
    bool ShouldCullChildren() const override;
    bool IsInstancerAdapter() const override;

    void TrackVariability(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                          PXR_NS::HdDirtyBits* timeVaryingBits,
                          PXR_NS::UsdImagingInstancerContext const* instancerContext = nullptr) const override;
    void UpdateForTime(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath, PXR_NS::UsdTimeCode time,
                       PXR_NS::HdDirtyBits requestedBits,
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
    size_t SampleInstancerTransform(PXR_NS::UsdPrim const& instancerPrim, PXR_NS::SdfPath const& instancerPath,
                                    PXR_NS::UsdTimeCode time, size_t maxNumSamples, float* sampleTimes,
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
                                    PXR_NS::UsdTimeCode time, bool ignoreRootTransform = false) const override;
    size_t SampleTransform(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath, PXR_NS::UsdTimeCode time,
                           size_t maxNumSamples, float* sampleTimes, PXR_NS::GfMatrix4d* sampleValues) override;
    PXR_NS::VtValue Get(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath, PXR_NS::TfToken const& key,
                        PXR_NS::UsdTimeCode time,
                        PXR_NS::VtIntArray* outIndices) const override;
    PXR_NS::VtValue GetTopology(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                PXR_NS::UsdTimeCode time) const override;
    PXR_NS::GfRange3d GetExtent(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                PXR_NS::UsdTimeCode time) const override;
    PXR_NS::SdfPath GetMaterialId(PXR_NS::UsdPrim const& prim, PXR_NS::SdfPath const& cachePath,
                                  PXR_NS::UsdTimeCode time) const override;

    /// Population stops at a prim that a typed prim's imaging would not cover.
    static bool ShouldCullSubtree(PXR_NS::UsdPrim const& prim);
    /// Whether the adapter can stand for a prototype of a USD instancer's prototypes: never.
    virtual bool CanPopulateMaster() const;

    /// The primvar mode of a `MAVOUSD_PRIMVAR_MODE` value: "FORCE_ALL" 1, "FORCE_COMMON" 2, else 0.
    static int PrimvarModeFromText(const char* text);
    /// The mode read from the environment when the library was loaded.
    static int PrimvarMode();

    /// The placeholder name of a dependency of the fur-node prim at `furPath` in one role:
    /// "mavoDependency_" then the role and the prim path's elements, each after its length, so two
    /// fur nodes, or two roles of one prim, never share a placeholder.
    static PXR_NS::TfToken DependencyChildName(const PXR_NS::SdfPath& furPath, unsigned role);

    /// The render-delegate kind found at the first population (0 before it).
    int renderDelegateKind() const { return m_renderDelegateKind; }
    const MavoPrimAdapterCache& primCache() const { return *m_cache; }
    /// The entry of a Hydra path, or null.
    const MavoCacheEntry* entryOf(const PXR_NS::SdfPath& cachePath) const;

protected:
    void _RemovePrim(PXR_NS::SdfPath const& cachePath, PXR_NS::UsdImagingIndexProxy* index) override;

    void populateDebris(PXR_NS::UsdPrim const& prim, MavoCacheEntry& entry, PXR_NS::UsdImagingIndexProxy* index,
                        PXR_NS::UsdImagingInstancerContext const* instancerContext);
    PXR_NS::SdfPath trackExternalPrim(PXR_NS::UsdPrim const& furPrim, PXR_NS::UsdPrim const& dependency,
                                      unsigned role, PXR_NS::UsdImagingIndexProxy* index);
    PXR_NS::SdfPath trackExternalDependencies(PXR_NS::UsdPrim const& furPrim, PXR_NS::UsdRelationship const& rel,
                                              unsigned role, PXR_NS::UsdImagingIndexProxy* index);
    PXR_NS::SdfPath resolveMaterialUsdPath(PXR_NS::UsdPrim const& prim,
                                           PXR_NS::UsdImagingInstancerContext const* instancerContext) const;

    PXR_NS::HdDirtyBits ProcessPropertyChange_FurNode(MavoCacheEntry& entry, PXR_NS::TfToken const& name) const;
    PXR_NS::HdDirtyBits ProcessPropertyChange_DebrisNode(MavoCacheEntry& entry, PXR_NS::TfToken const& name) const;
    PXR_NS::HdDirtyBits ProcessPropertyChange_Dependency(MavoCacheEntry& entry, PXR_NS::UsdPrim const& prim,
                                                         unsigned flags) const;

    /// Brings the entry to `time` for one caller's evaluation flags; false when another caller is
    /// evaluating it and will declare this caller's primvars.
    bool updateHydraFurAndDebris(MavoCacheEntry& entry, PXR_NS::UsdTimeCode time, unsigned flags) const;
    void declarePrimvars(MavoCacheEntry& entry, PXR_NS::UsdTimeCode time, unsigned flags) const;

    PXR_NS::SdfPath GetScenePrimPath_FurNode(const MavoCacheEntry& entry, int instanceIndex,
                                             PXR_NS::HdInstancerContext* instancerCtx) const;
    PXR_NS::SdfPath GetScenePrimPath_DebrisProto(const MavoCacheEntry& entry, std::size_t k, int instanceIndex,
                                                 PXR_NS::HdInstancerContext* instancerCtx) const;
    bool PopulateSelection_DebrisProto(const MavoCacheEntry& entry, std::size_t k,
                                       PXR_NS::HdSelection::HighlightMode const& highlightMode,
                                       PXR_NS::UsdPrim const& usdPrim, int hydraInstanceIndex,
                                       PXR_NS::VtIntArray const& parentInstanceIndices,
                                       PXR_NS::HdSelectionSharedPtr const& result) const;

private:
    /// The entry and role of a path; null entry when the path is none of this adapter's.
    MavoCacheEntry* lookup(const PXR_NS::SdfPath& cachePath, unsigned& tag) const;
    /// The prototype adapter of slot tag k and its USD prim; null adapter when it has none.
    const PXR_NS::UsdImagingPrimAdapterSharedPtr* prototypeAdapter(const MavoCacheEntry& entry, unsigned k,
                                                                   PXR_NS::UsdPrim& prim) const;

    std::unique_ptr<MavoPrimAdapterCache> m_cache;
    int m_renderDelegateKind = 0;
};

/// The same behaviour under a second adapter type, for plug-in information that binds another
/// prim type name to it.
class LegacyMavoFurNodePrimAdapter : public MavoFurNodePrimAdapter {
public:
    ~LegacyMavoFurNodePrimAdapter() override;
};

#endif
