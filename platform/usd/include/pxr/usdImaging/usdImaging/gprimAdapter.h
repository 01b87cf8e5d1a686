#ifndef PXR_USD_IMAGING_USD_IMAGING_GPRIM_ADAPTER_H
#define PXR_USD_IMAGING_USD_IMAGING_GPRIM_ADAPTER_H

#include "pxr/pxr.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/primAdapter.h"

PXR_NAMESPACE_OPEN_SCOPE

/// The base of the geometry adapters. Here it carries the cache-path rule they share.
class UsdImagingGprimAdapter : public UsdImagingPrimAdapter {
public:
    /// The cache path of a prim populated under an instancer context: the instancer's cache path
    /// (the USD path when the context names none) with the context's child name appended as a
    /// property; the USD path itself without a context.
    USDIMAGING_API static SdfPath _ResolveCachePath(SdfPath const &usdPath,
                                                    UsdImagingInstancerContext const *instancerContext = nullptr);
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
