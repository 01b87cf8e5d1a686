#ifndef PXR_USD_IMAGING_USD_IMAGING_INSTANCER_CONTEXT_H
#define PXR_USD_IMAGING_USD_IMAGING_INSTANCER_CONTEXT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usdImaging/usdImaging/api.h"

#include <memory>

PXR_NAMESPACE_OPEN_SCOPE

class UsdImagingPrimAdapter;

/// What an instancing adapter hands to the prims it populates beneath it.
class UsdImagingInstancerContext {
public:
    /// The instancer's cache path.
    SdfPath instancerCachePath;
    /// The name appended to the child's cache path.
    TfToken childName;
    /// The material the instancer binds.
    SdfPath instancerMaterialUsdPath;
    /// The draw mode of the instance.
    TfToken instanceDrawMode;
    /// The purpose the instance passes down.
    TfToken instanceInheritablePurpose;
    /// The instancer's adapter.
    std::shared_ptr<UsdImagingPrimAdapter> instancerAdapter;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
