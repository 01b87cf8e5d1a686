#ifndef PXR_USD_IMAGING_USD_IMAGING_ADAPTER_REGISTRY_H
#define PXR_USD_IMAGING_USD_IMAGING_ADAPTER_REGISTRY_H

#include "pxr/pxr.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/primAdapter.h"

#include <map>
#include <mutex>

PXR_NAMESPACE_OPEN_SCOPE

/// Binds prim type names to adapter types: plug-ins declare types derived from
/// UsdImagingPrimAdapter with a "primTypeName" in their plugInfo.json.
class UsdImagingAdapterRegistry {
public:
    USDIMAGING_API static UsdImagingAdapterRegistry &GetInstance();

    USDIMAGING_API bool HasAdapter(TfToken const &adapterKey);
    /// A new adapter for the key, made by its type's factory (its plug-in loaded first); null,
    /// with an error, when the type has no factory.
    USDIMAGING_API UsdImagingPrimAdapterSharedPtr ConstructAdapter(TfToken const &adapterKey);

private:
    UsdImagingAdapterRegistry() = default;
    void _Refresh();

    std::mutex _mutex;
    size_t _pluginsSeen = size_t(-1);
    std::map<TfToken, TfType> _typeMap;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
