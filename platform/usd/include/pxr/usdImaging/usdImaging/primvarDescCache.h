#ifndef PXR_USD_IMAGING_USD_IMAGING_PRIMVARDESC_CACHE_H
#define PXR_USD_IMAGING_USD_IMAGING_PRIMVARDESC_CACHE_H

#include "pxr/pxr.h"
#include "pxr/imaging/hd/sceneDelegate.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usdImaging/usdImaging/api.h"

#include <map>
#include <mutex>

PXR_NAMESPACE_OPEN_SCOPE

/// The primvar descriptors adapters declare for their cache paths in UpdateForTime. Adapters of
/// different cache paths write at once from several threads; each path's entry stays put.
class UsdImagingPrimvarDescCache {
public:
    UsdImagingPrimvarDescCache() = default;
    UsdImagingPrimvarDescCache(const UsdImagingPrimvarDescCache &) = delete;
    UsdImagingPrimvarDescCache &operator=(const UsdImagingPrimvarDescCache &) = delete;

    /// The path's descriptors, made empty on first use.
    USDIMAGING_API HdPrimvarDescriptorVector &GetPrimvars(SdfPath const &path) const;
    USDIMAGING_API bool FindPrimvars(SdfPath const &path, HdPrimvarDescriptorVector *value) const;
    /// Moves the path's descriptors out and forgets them.
    USDIMAGING_API bool ExtractPrimvars(SdfPath const &path, HdPrimvarDescriptorVector *value);
    USDIMAGING_API void Clear(SdfPath const &path);

private:
    mutable std::mutex _mutex;
    mutable std::map<SdfPath, HdPrimvarDescriptorVector> _primvars;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
