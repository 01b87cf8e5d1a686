#ifndef PXR_USD_IMAGING_USD_IMAGING_INSTANCE_ADAPTER_H
#define PXR_USD_IMAGING_USD_IMAGING_INSTANCE_ADAPTER_H

#include "pxr/pxr.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/primAdapter.h"

#include <utility>
#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

/// Images USD's native instances: the delegate hands every instance prim to it. The first instance
/// of a prototype becomes a Hydra instancer at the instance's path, and the prototype's prims are
/// populated once under it through their own adapters, with this adapter as their instancer
/// adapter; later instances of the prototype add instances to that instancer.
class UsdImagingInstanceAdapter : public UsdImagingPrimAdapter {
public:
    using BaseAdapter = UsdImagingPrimAdapter;

    UsdImagingInstanceAdapter() : UsdImagingPrimAdapter() {}
    USDIMAGING_API ~UsdImagingInstanceAdapter() override;

    USDIMAGING_API SdfPath Populate(UsdPrim const &prim, UsdImagingIndexProxy *index,
                                    UsdImagingInstancerContext const *instancerContext = nullptr) override;
    USDIMAGING_API bool ShouldCullChildren() const override;
    USDIMAGING_API bool IsInstancerAdapter() const override;

    USDIMAGING_API void TrackVariability(UsdPrim const &prim, SdfPath const &cachePath,
                                         HdDirtyBits *timeVaryingBits,
                                         UsdImagingInstancerContext const *instancerContext = nullptr) const override;
    USDIMAGING_API void UpdateForTime(UsdPrim const &prim, SdfPath const &cachePath, UsdTimeCode time,
                                      HdDirtyBits requestedBits,
                                      UsdImagingInstancerContext const *instancerContext = nullptr) const override;

    USDIMAGING_API HdDirtyBits ProcessPropertyChange(UsdPrim const &prim, SdfPath const &cachePath,
                                                     TfToken const &propertyName) override;
    USDIMAGING_API void MarkDirty(UsdPrim const &prim, SdfPath const &cachePath, HdDirtyBits dirty,
                                  UsdImagingIndexProxy *index) override;

    /// The scene path of a prim populated under a prototype's instancer, for one instance: the
    /// prim's place in the prototype moved to that instance. Empty for an index no instance has.
    USDIMAGING_API SdfPath GetScenePrimPath(SdfPath const &cachePath, int instanceIndex,
                                            HdInstancerContext *instancerCtx) const override;
    /// An instancer hangs under the instancer of the context it was populated in.
    USDIMAGING_API SdfPath GetInstancerId(UsdPrim const &usdPrim, SdfPath const &cachePath) const override;

protected:
    USDIMAGING_API void _RemovePrim(SdfPath const &cachePath, UsdImagingIndexProxy *index) override;

private:
    // One Hydra instancer per prototype; instance i is the i-th instance populated. Each
    // prototype prim populated under it is kept with the path its adapter answered.
    struct _InstancerData {
        SdfPath instancerPath;
        SdfPath prototypePath;
        SdfPath parentInstancerPath;
        std::vector<SdfPath> instances;
        std::vector<std::pair<SdfPath, SdfPath>> populated;  // cache path, prototype prim path
    };
    void _PopulatePrototypeSubtree(UsdPrim const &prim, UsdImagingIndexProxy *index,
                                   UsdImagingInstancerContext const &ctx, _InstancerData *data);

    std::vector<_InstancerData> _instancers;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
