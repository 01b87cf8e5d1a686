#ifndef PXR_USD_IMAGING_USD_IMAGING_PRIM_ADAPTER_H
#define PXR_USD_IMAGING_USD_IMAGING_PRIM_ADAPTER_H

#include "pxr/pxr.h"
#include "pxr/base/gf/matrix4d.h"
#include "pxr/base/gf/range3d.h"
#include "pxr/base/tf/type.h"
#include "pxr/base/vt/array.h"
#include "pxr/base/vt/value.h"
#include "pxr/imaging/hd/changeTracker.h"
#include "pxr/imaging/hd/enums.h"
#include "pxr/imaging/hd/sceneDelegate.h"
#include "pxr/imaging/hd/selection.h"
#include "pxr/imaging/pxOsd/subdivTags.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/timeCode.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/primvarDescCache.h"

#include <memory>
#include <string>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

class UsdImagingDelegate;
class UsdImagingIndexProxy;
class UsdImagingInstancerContext;
class HdExtComputationContext;
class UsdGeomPrimvar;

typedef std::shared_ptr<class UsdImagingPrimAdapter> UsdImagingPrimAdapterSharedPtr;

/// The base of the adapters that image one kind of USD prim through UsdImagingDelegate: they
/// populate the render index, track variability, update for a time, process changes and answer
/// the delegate's queries. The virtual operations are in 21.08's order.
class UsdImagingPrimAdapter : public std::enable_shared_from_this<UsdImagingPrimAdapter> {
public:
    UsdImagingPrimAdapter() {}
    USDIMAGING_API virtual ~UsdImagingPrimAdapter();

    // --- Initialization ---
    virtual SdfPath Populate(UsdPrim const &prim, UsdImagingIndexProxy *index,
                             UsdImagingInstancerContext const *instancerContext = nullptr) = 0;
    /// Whether population stops at the prim: a typed prim that is not imageable.
    USDIMAGING_API static bool ShouldCullSubtree(UsdPrim const &prim);
    USDIMAGING_API virtual bool ShouldCullChildren() const;
    USDIMAGING_API virtual bool ShouldIgnoreNativeInstanceSubtrees() const;
    USDIMAGING_API virtual bool IsInstancerAdapter() const;
    USDIMAGING_API virtual bool CanPopulateUsdInstance() const;

    // --- Parallel setup and resolve ---
    virtual void TrackVariability(UsdPrim const &prim, SdfPath const &cachePath, HdDirtyBits *timeVaryingBits,
                                  UsdImagingInstancerContext const *instancerContext = nullptr) const = 0;
    virtual void UpdateForTime(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                               HdDirtyBits requestedBits,
                               UsdImagingInstancerContext const *instancerContext = nullptr) const = 0;

    // --- Change processing ---
    USDIMAGING_API virtual HdDirtyBits ProcessPrimChange(UsdPrim const &prim, SdfPath const &cachePath,
                                                         TfTokenVector const &changedFields);
    virtual HdDirtyBits ProcessPropertyChange(UsdPrim const &prim, SdfPath const &cachePath,
                                              TfToken const &propertyName) = 0;
    /// Removes the prim's Hydra prims and asks for the prim to be populated again.
    USDIMAGING_API virtual void ProcessPrimResync(SdfPath const &cachePath, UsdImagingIndexProxy *index);
    /// Removes the prim's Hydra prims.
    USDIMAGING_API virtual void ProcessPrimRemoval(SdfPath const &cachePath, UsdImagingIndexProxy *index);
    virtual void MarkDirty(UsdPrim const &prim, SdfPath const &cachePath, HdDirtyBits dirty,
                           UsdImagingIndexProxy *index) = 0;
    USDIMAGING_API virtual void MarkRefineLevelDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                     UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkReprDirty(UsdPrim const &prim, SdfPath const &cachePath, UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkCullStyleDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                   UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkRenderTagDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                   UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkTransformDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                   UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkVisibilityDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                    UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkMaterialDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                  UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkLightParamsDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                     UsdImagingIndexProxy *index);
    USDIMAGING_API virtual void MarkWindowPolicyDirty(UsdPrim const &prim, SdfPath const &cachePath,
                                                      UsdImagingIndexProxy *index);

    // --- Computations ---
    USDIMAGING_API virtual void InvokeComputation(SdfPath const &cachePath, HdExtComputationContext *context);

    // --- Instancing ---
    USDIMAGING_API virtual std::vector<VtArray<TfToken>> GetInstanceCategories(UsdPrim const &prim);
    USDIMAGING_API virtual GfMatrix4d GetInstancerTransform(UsdPrim const &instancerPrim, SdfPath const &instancerPath,
                                                            UsdTimeCode time) const;
    USDIMAGING_API virtual size_t SampleInstancerTransform(UsdPrim const &instancerPrim, SdfPath const &instancerPath,
                                                           UsdTimeCode time, size_t maxNumSamples, float *sampleTimes,
                                                           GfMatrix4d *sampleValues);
    /// The instancer the Hydra prim at cachePath hangs under; empty by default.
    USDIMAGING_API virtual SdfPath GetInstancerId(UsdPrim const &usdPrim, SdfPath const &cachePath) const;
    /// The prototypes of the instancer at cachePath; none by default.
    USDIMAGING_API virtual SdfPathVector GetInstancerPrototypes(UsdPrim const &usdPrim, SdfPath const &cachePath) const;
    /// Time samples of the primvar named key; sampleIndices, when given, receives the indices of
    /// an indexed primvar's samples (left empty here: primvars are handed over flattened).
    USDIMAGING_API virtual size_t SamplePrimvar(UsdPrim const &usdPrim, SdfPath const &cachePath, TfToken const &key,
                                                UsdTimeCode time, size_t maxNumSamples, float *sampleTimes,
                                                VtValue *sampleValues, VtIntArray *sampleIndices);
    USDIMAGING_API virtual PxOsdSubdivTags GetSubdivTags(UsdPrim const &usdPrim, SdfPath const &cachePath,
                                                         UsdTimeCode time) const;

    // --- Nested instancing ---
    USDIMAGING_API virtual GfMatrix4d GetRelativeInstancerTransform(SdfPath const &instancerPath,
                                                                    SdfPath const &protoInstancerPath,
                                                                    UsdTimeCode time) const;

    // --- Picking and selection ---
    USDIMAGING_API virtual SdfPath GetScenePrimPath(SdfPath const &cachePath, int instanceIndex,
                                                    HdInstancerContext *instancerCtx) const;
    USDIMAGING_API virtual bool PopulateSelection(HdSelection::HighlightMode const &highlightMode,
                                                  SdfPath const &cachePath, UsdPrim const &usdPrim,
                                                  int const hydraInstanceIndex, VtIntArray const &parentInstanceIndices,
                                                  HdSelectionSharedPtr const &result) const;

    // --- Volume field information ---
    USDIMAGING_API virtual HdVolumeFieldDescriptorVector GetVolumeFieldDescriptors(UsdPrim const &usdPrim,
                                                                                   SdfPath const &id,
                                                                                   UsdTimeCode time) const;

    // --- Data access ---
    USDIMAGING_API virtual bool GetVisible(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const;
    USDIMAGING_API virtual TfToken GetPurpose(UsdPrim const &prim, SdfPath const &cachePath,
                                              TfToken const &instanceInheritablePurpose) const;
    USDIMAGING_API virtual GfMatrix4d GetTransform(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                                                   bool ignoreRootTransform = false) const;
    USDIMAGING_API virtual size_t SampleTransform(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                                                  size_t maxNumSamples, float *sampleTimes, GfMatrix4d *sampleValues);
    /// The value of the prim's attribute named key at the time; outIndices, when given, receives
    /// the indices of an indexed primvar (left empty here).
    USDIMAGING_API virtual VtValue Get(UsdPrim const &prim, SdfPath const &cachePath, TfToken const &key,
                                       UsdTimeCode time, VtIntArray *outIndices) const;
    USDIMAGING_API virtual HdCullStyle GetCullStyle(UsdPrim const &prim, SdfPath const &cachePath,
                                                    UsdTimeCode time) const;
    USDIMAGING_API virtual VtValue GetTopology(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const;
    USDIMAGING_API virtual GfRange3d GetExtent(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const;
    USDIMAGING_API virtual bool GetDoubleSided(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const;
    USDIMAGING_API virtual SdfPath GetMaterialId(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time) const;
    USDIMAGING_API virtual VtValue GetMaterialResource(UsdPrim const &prim, SdfPath const &cachePath,
                                                       UsdTimeCode time) const;

    // --- ExtComputations ---
    USDIMAGING_API virtual const TfTokenVector &GetExtComputationSceneInputNames(SdfPath const &cachePath) const;
    USDIMAGING_API virtual HdExtComputationInputDescriptorVector
    GetExtComputationInputs(UsdPrim const &prim, SdfPath const &cachePath,
                            const UsdImagingInstancerContext *instancerContext) const;
    USDIMAGING_API virtual HdExtComputationOutputDescriptorVector
    GetExtComputationOutputs(UsdPrim const &prim, SdfPath const &cachePath,
                             const UsdImagingInstancerContext *instancerContext) const;
    USDIMAGING_API virtual HdExtComputationPrimvarDescriptorVector
    GetExtComputationPrimvars(UsdPrim const &prim, SdfPath const &cachePath, HdInterpolation interpolation,
                              const UsdImagingInstancerContext *instancerContext) const;
    USDIMAGING_API virtual VtValue GetExtComputationInput(UsdPrim const &prim, SdfPath const &cachePath,
                                                          TfToken const &name, UsdTimeCode time,
                                                          const UsdImagingInstancerContext *instancerContext) const;
    /// One sample, the input's value at the time, by default.
    USDIMAGING_API virtual size_t SampleExtComputationInput(UsdPrim const &prim, SdfPath const &cachePath,
                                                            TfToken const &name, UsdTimeCode time,
                                                            const UsdImagingInstancerContext *instancerContext,
                                                            size_t maxSampleCount, float *sampleTimes,
                                                            VtValue *sampleValues);
    USDIMAGING_API virtual std::string GetExtComputationKernel(UsdPrim const &prim, SdfPath const &cachePath,
                                                               const UsdImagingInstancerContext *instancerContext) const;

    // --- Instance indices ---
    /// The instance indices of the prototype at prototypeCachePath; empty by default.
    USDIMAGING_API virtual VtValue GetInstanceIndices(UsdPrim const &instancerPrim, SdfPath const &instancerCachePath,
                                                      SdfPath const &prototypeCachePath, UsdTimeCode time) const;

    // --- Render index compatibility ---
    USDIMAGING_API virtual bool IsSupported(UsdImagingIndexProxy const *index) const;

    // --- Utilities ---
    USDIMAGING_API void SetDelegate(UsdImagingDelegate *delegate);
    USDIMAGING_API bool IsChildPath(SdfPath const &path) const;
    /// The material bound to the prim directly or through an ancestor (`material:binding`).
    USDIMAGING_API SdfPath GetMaterialUsdPath(UsdPrim const &prim) const;
    /// The prim's model draw mode: "default" here, as for a prim without the draw-mode schema.
    USDIMAGING_API TfToken GetModelDrawMode(UsdPrim const &prim);
    /// The purpose the prim passes to its descendants: its own when authored and not "default".
    USDIMAGING_API TfToken GetInheritablePurpose(UsdPrim const &prim) const;

protected:
    virtual void _RemovePrim(SdfPath const &cachePath, UsdImagingIndexProxy *index) = 0;

    USDIMAGING_API UsdImagingPrimvarDescCache *_GetPrimvarDescCache() const;
    USDIMAGING_API UsdPrim _GetPrim(SdfPath const &usdPath) const;
    /// The adapter the delegate uses for the prim (by its type), or null.
    USDIMAGING_API const UsdImagingPrimAdapterSharedPtr &_GetPrimAdapter(UsdPrim const &prim,
                                                                         bool ignoreInstancing = false) const;
    /// Adds the primvar to vec, or updates the interpolation and role of the one of that name.
    USDIMAGING_API void _MergePrimvar(HdPrimvarDescriptorVector *vec, TfToken const &name, HdInterpolation interp,
                                      TfToken const &role = TfToken(), bool indexed = false) const;
    /// Merges the primvar with its interpolation (or interpOverride) and its type's role.
    USDIMAGING_API void _ComputeAndMergePrimvar(UsdPrim const &gprim, UsdGeomPrimvar const &primvar, UsdTimeCode time,
                                                HdPrimvarDescriptorVector *primvarDescs,
                                                HdInterpolation *interpOverride = nullptr) const;
    USDIMAGING_API bool _IsPrimvarFilteringNeeded() const;
    /// The render delegate's material render contexts, in order of preference.
    USDIMAGING_API TfTokenVector _GetMaterialRenderContexts() const;
    USDIMAGING_API TfTokenVector _GetShaderSourceTypes() const;

private:
    UsdImagingDelegate *_delegate = nullptr;
};

/// Makes adapters of one type for the adapter registry.
class UsdImagingPrimAdapterFactoryBase : public TfType::FactoryBase {
public:
    virtual UsdImagingPrimAdapterSharedPtr New() const = 0;
};

template <class T>
class UsdImagingPrimAdapterFactory : public UsdImagingPrimAdapterFactoryBase {
public:
    virtual UsdImagingPrimAdapterSharedPtr New() const { return std::make_shared<T>(); }
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
