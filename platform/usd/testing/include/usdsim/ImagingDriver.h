#ifndef USDSIM_IMAGING_DRIVER_H
#define USDSIM_IMAGING_DRIVER_H

// Test control for the USD host layer: plays UsdImaging's part for prim adapters on a stage, in
// the order UsdImagingDelegate uses: population through the adapter registry, TrackVariability,
// UpdateForTime of the dirty prims on several threads at once, the delegate's queries, and stage
// edits turned into change processing. It records every index-proxy call. Host code never
// includes this.

#include <pxr/imaging/hd/renderDelegate.h>
#include <pxr/imaging/hd/renderIndex.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usdImaging/usdImaging/delegate.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>

#include <memory>
#include <string>
#include <vector>

namespace usdsim {

class ImagingDriver {
public:
    /// One index-proxy call: its name ("InsertRprim" ...), the cache path, the other path it names
    /// (parent, dependency), the prim type and the dirty bits.
    struct Call {
        std::string call;
        PXR_NS::SdfPath cachePath, other;
        PXR_NS::TfToken primType;
        PXR_NS::HdDirtyBits bits;
    };

    ImagingDriver(const PXR_NS::UsdStageRefPtr &stage, PXR_NS::HdRenderDelegate *renderDelegate);
    ~ImagingDriver();

    PXR_NS::UsdImagingDelegate &Delegate() { return *_delegate; }

    void Populate();
    /// TrackVariability for prims not tracked yet, then UpdateForTime for every dirty prim with its
    /// dirty bits, spread over `threads` threads that start together.
    void UpdateForTime(PXR_NS::UsdTimeCode time, int threads = 1);

    PXR_NS::VtValue Get(const PXR_NS::SdfPath &cachePath, const PXR_NS::TfToken &key, PXR_NS::UsdTimeCode time);
    PXR_NS::VtValue GetTopology(const PXR_NS::SdfPath &cachePath, PXR_NS::UsdTimeCode time);
    PXR_NS::GfRange3d GetExtent(const PXR_NS::SdfPath &cachePath, PXR_NS::UsdTimeCode time);
    size_t SamplePrimvar(const PXR_NS::SdfPath &cachePath, const PXR_NS::TfToken &key, PXR_NS::UsdTimeCode time,
                         size_t maxNumSamples, float *times, PXR_NS::VtValue *values);
    PXR_NS::HdPrimvarDescriptorVector Primvars(const PXR_NS::SdfPath &cachePath);

    /// The property was edited: each Hydra prim that depends on its prim gets
    /// ProcessPropertyChange; AllDirty resyncs it, other bits go to MarkDirty.
    void PropertyChanged(const PXR_NS::SdfPath &propertyPath);
    /// The prim changed structurally (a child added, a composition field changed): each Hydra prim
    /// of the prim or below it is resynced and the prims asked for are populated again.
    void PrimResynced(const PXR_NS::SdfPath &primPath);

    /// From now on the stage's edits come in as UsdImagingDelegate takes them, through
    /// UsdNotice::ObjectsChanged: a resynced prim path goes to PrimResynced, a resynced or
    /// changed property path to PropertyChanged.
    void FollowStageEdits();

    /// Populates the prim as an instancing adapter populates its prototypes: through the prim's
    /// adapter, under the given instancer context.
    void PopulateUnder(const PXR_NS::SdfPath &primPath, const PXR_NS::UsdImagingInstancerContext &context);
    /// ProcessPrimRemoval of a Hydra prim through its adapter, as the delegate removes a prim.
    void Remove(const PXR_NS::SdfPath &cachePath);
    /// ProcessPrimResync of a Hydra prim through its adapter, then the prims asked for are
    /// populated again.
    void Resync(const PXR_NS::SdfPath &cachePath);

    /// The adapter and the USD prim of a Hydra prim; null and invalid when it is not in the index.
    PXR_NS::UsdImagingPrimAdapterSharedPtr Adapter(const PXR_NS::SdfPath &cachePath) const;
    PXR_NS::UsdPrim Prim(const PXR_NS::SdfPath &cachePath) const;

    /// Cache paths in the index, and a path's dirty bits.
    std::vector<PXR_NS::SdfPath> CachePaths() const;
    PXR_NS::HdDirtyBits DirtyBits(const PXR_NS::SdfPath &cachePath) const;

    std::vector<Call> Calls() const;
    void ClearCalls();

private:
    void _Repopulate();

    PXR_NS::UsdStageRefPtr _stage;
    std::unique_ptr<PXR_NS::HdRenderIndex> _index;
    std::unique_ptr<PXR_NS::UsdImagingDelegate> _delegate;
    std::vector<PXR_NS::SdfPath> _tracked;
    PXR_NS::UsdTimeCode _time = PXR_NS::UsdTimeCode::Default();
    struct _Listener;
    std::unique_ptr<_Listener> _listener;
};

}  // namespace usdsim

#endif
