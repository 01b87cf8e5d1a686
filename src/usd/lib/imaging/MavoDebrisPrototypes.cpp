#include "imaging/MavoDebrisPrototypes.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>

PXR_NAMESPACE_USING_DIRECTIVE

MavoDebrisPrototypes MavoPopulateDebrisPrototypes(
    UsdImagingPrimAdapter& self, const UsdImagingPrimAdapterSharedPtr& selfShared,
    const std::function<UsdImagingPrimAdapterSharedPtr(const UsdPrim&)>& adapterOf, const SdfPath& instancer,
    const UsdPrim* nodePrims, const UsdPrim* protoPrims, const std::uint32_t* perNode, std::size_t nodes,
    std::size_t maxPrototypes, UsdImagingIndexProxy* index, const char* who, const SdfPath& primPath) {
    MavoDebrisPrototypes out;
    std::size_t next = 0, left = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
        for (std::uint32_t j = 0; j < perNode[i]; ++j) {
            const UsdPrim& proto = protoPrims[next++];
            if (out.cachePaths.size() >= maxPrototypes) {
                ++left;
                continue;
            }
            SdfPath cachePath;
            const UsdImagingPrimAdapterSharedPtr adapter = adapterOf(proto);
            if (adapter) {
                UsdImagingInstancerContext ctx;
                ctx.instancerCachePath = instancer;
                ctx.childName = TfToken(
                    TfStringPrintf("proto%d_%s", int(out.cachePaths.size()), proto.GetName().GetText()));
                ctx.instancerMaterialUsdPath = self.GetMaterialUsdPath(proto);
                ctx.instanceDrawMode = self.GetModelDrawMode(proto);
                ctx.instanceInheritablePurpose = self.GetInheritablePurpose(proto);
                ctx.instancerAdapter = selfShared;
                cachePath = adapter->Populate(proto, index, &ctx);
            }
            out.cachePaths.push_back(cachePath);
            out.usdPaths.push_back(proto.GetPath());
            out.adapters.push_back(adapter);
        }
        if (i > 0) index->AddDependency(instancer, nodePrims[i]);
    }
    if (left)
        TF_WARN("%s - %s: only the first %zu debris prototypes are imaged, %zu more are left out", who,
                primPath.GetText(), maxPrototypes, left);
    return out;
}
