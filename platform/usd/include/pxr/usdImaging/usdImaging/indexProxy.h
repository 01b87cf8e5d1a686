#ifndef PXR_USD_IMAGING_USD_IMAGING_INDEX_PROXY_H
#define PXR_USD_IMAGING_USD_IMAGING_INDEX_PROXY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/imaging/hd/types.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/primAdapter.h"

PXR_NAMESPACE_OPEN_SCOPE

class UsdImagingDelegate;

/// What an adapter may do to the render index while it populates or processes changes: the
/// delegate hands one to the adapter and keeps what it is told.
class UsdImagingIndexProxy {
public:
    /// The instancer a prim hangs under is not given here: Hydra asks the prim's adapter
    /// (GetInstancerId) once population is done.
    USDIMAGING_API void InsertRprim(TfToken const &primType, SdfPath const &cachePath, UsdPrim const &usdPrim,
                                    UsdImagingPrimAdapterSharedPtr adapter = UsdImagingPrimAdapterSharedPtr());
    USDIMAGING_API void InsertInstancer(SdfPath const &cachePath, UsdPrim const &usdPrim,
                                        UsdImagingPrimAdapterSharedPtr adapter = UsdImagingPrimAdapterSharedPtr());
    /// Changes of usdPrim are also sent to the adapter of cachePath, for cachePath.
    USDIMAGING_API void AddDependency(SdfPath const &cachePath, UsdPrim const &usdPrim);
    USDIMAGING_API void MarkRprimDirty(SdfPath const &cachePath, HdDirtyBits dirtyBits);
    USDIMAGING_API void MarkInstancerDirty(SdfPath const &cachePath, HdDirtyBits dirtyBits);
    USDIMAGING_API void RemoveRprim(SdfPath const &cachePath);
    USDIMAGING_API void RemoveInstancer(SdfPath const &instancerPath);
    /// Asks for the prim at usdPath to be populated again once change processing is done.
    USDIMAGING_API void Repopulate(SdfPath const &usdPath);
    /// The adapter for a material prim, or null when the delegate images no materials.
    USDIMAGING_API UsdImagingPrimAdapterSharedPtr GetMaterialAdapter(UsdPrim const &materialPrim);

private:
    friend class UsdImagingDelegate;
    explicit UsdImagingIndexProxy(UsdImagingDelegate *delegate) : _delegate(delegate) {}
    UsdImagingDelegate *_delegate;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
