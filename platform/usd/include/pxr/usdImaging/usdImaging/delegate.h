#ifndef PXR_USD_IMAGING_USD_IMAGING_DELEGATE_H
#define PXR_USD_IMAGING_USD_IMAGING_DELEGATE_H

#include "pxr/pxr.h"
#include "pxr/imaging/hd/renderIndex.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usdImaging/usdImaging/api.h"
#include "pxr/usdImaging/usdImaging/indexProxy.h"
#include "pxr/usdImaging/usdImaging/primAdapter.h"
#include "pxr/usdImaging/usdImaging/primvarDescCache.h"

#include <map>
#include <string>
#include <mutex>
#include <vector>

namespace usdsim {
class ImagingDriver;
}

PXR_NAMESPACE_OPEN_SCOPE

/// Images a USD stage into a render index through prim adapters. Here it populates through the
/// adapter registry and keeps what the adapters tell the index proxy; the test driver
/// (usdsim::ImagingDriver) plays the rest of UsdImaging's part on it.
class UsdImagingDelegate {
public:
    USDIMAGING_API UsdImagingDelegate(HdRenderIndex *parentIndex, SdfPath const &delegateID);
    USDIMAGING_API virtual ~UsdImagingDelegate();
    UsdImagingDelegate(const UsdImagingDelegate &) = delete;
    UsdImagingDelegate &operator=(const UsdImagingDelegate &) = delete;

    USDIMAGING_API HdRenderIndex &GetRenderIndex();
    USDIMAGING_API SdfPath const &GetDelegateID() const;

    /// Populates the prims under rootPrim: each prim's adapter (by type name), skipping subtrees
    /// the adapters cull; instances through the instance adapter.
    USDIMAGING_API void Populate(UsdPrim const &rootPrim);
    /// The camera whose shutter motion samples are taken over.
    USDIMAGING_API void SetCameraForSampling(SdfPath const &id);

private:
    friend class UsdImagingIndexProxy;
    friend class UsdImagingPrimAdapter;
    friend class usdsim::ImagingDriver;

    struct _HdPrimInfo {
        TfToken primType;  // empty for instancers
        UsdPrim usdPrim;
        UsdImagingPrimAdapterSharedPtr adapter;
        HdDirtyBits dirtyBits = 0;
        HdDirtyBits timeVaryingBits = 0;
    };
    struct _ProxyCall {
        std::string call;
        SdfPath cachePath;
        SdfPath other;
        TfToken primType;
        HdDirtyBits bits = 0;
        // An insertion's instancer, asked of the prim's adapter when the call is read or the prim
        // goes, as Hydra asks it at sync rather than at insertion.
        bool instancerPending = false;
    };

    UsdImagingIndexProxy _Proxy() { return UsdImagingIndexProxy(this); }
    const UsdImagingPrimAdapterSharedPtr &_AdapterLookup(UsdPrim const &prim);
    void _PopulateSubtree(UsdPrim const &prim, UsdImagingIndexProxy *proxy);
    void _Record(_ProxyCall call);
    /// Fills in the instancer of the pending insertions of cachePath (of every path when empty).
    void _ResolveInstancerIds(SdfPath const &cachePath);
    void _InsertPrim(TfToken const &primType, SdfPath const &cachePath, UsdPrim const &usdPrim,
                     UsdImagingPrimAdapterSharedPtr const &adapter, char const *call);

    HdRenderIndex *_renderIndex;
    SdfPath _delegateID;
    SdfPath _cameraPathForSampling;
    UsdImagingPrimvarDescCache _primvarDescCache;
    UsdStageWeakPtr _stage;
    std::map<TfToken, UsdImagingPrimAdapterSharedPtr> _adapterMap;
    UsdImagingPrimAdapterSharedPtr _instanceAdapter;
    std::map<SdfPath, _HdPrimInfo> _hdPrimInfoMap;
    std::multimap<SdfPath, SdfPath> _dependencies;  // USD prim path -> cache path
    std::vector<SdfPath> _repopulate;
    std::mutex _recordMutex;
    std::vector<_ProxyCall> _calls;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
