#include "imaging/MavoDebrisPrototypes.h"

#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/stringUtils.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>

#include <algorithm>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

/// The prims whose debris is being populated on this thread, outermost first. A prototype's own
/// population can reach a debris instancer again (a braid among its debris prototypes, or two
/// prims each among the other's): a prim already on this chain would start the same population
/// over, without end.
std::vector<SdfPath>& populatingChain() {
    static thread_local std::vector<SdfPath> chain;
    return chain;
}

struct ChainLink {
    explicit ChainLink(const SdfPath& path) { populatingChain().push_back(path); }
    ~ChainLink() { populatingChain().pop_back(); }
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;
};

bool onChain(const SdfPath& path) {
    const std::vector<SdfPath>& chain = populatingChain();
    return std::find(chain.begin(), chain.end(), path) != chain.end();
}

}  // namespace

MavoDebrisPrototypes MavoPopulateDebrisPrototypes(
    UsdImagingPrimAdapter& self, const UsdImagingPrimAdapterSharedPtr& selfShared,
    const std::function<UsdImagingPrimAdapterSharedPtr(const UsdPrim&)>& adapterOf, const SdfPath& instancer,
    const UsdPrim* nodePrims, const UsdPrim* protoPrims, const std::uint32_t* perNode, std::size_t nodes,
    std::size_t maxPrototypes, UsdImagingIndexProxy* index, const char* who, const SdfPath& primPath) {
    MavoDebrisPrototypes out;
    const ChainLink link(primPath);
    std::size_t next = 0, left = 0;
    for (std::size_t i = 0; i < nodes; ++i) {
        for (std::uint32_t j = 0; j < perNode[i]; ++j) {
            const UsdPrim& proto = protoPrims[next++];
            if (out.cachePaths.size() >= maxPrototypes) {
                ++left;
                continue;
            }
            SdfPath cachePath;
            // A prototype that would image a prim already populating its debris keeps its slot
            // with nothing in it, as one without an adapter does.
            const bool leadsBack = onChain(proto.GetPath());
            if (leadsBack)
                TF_WARN(
                    "%s - %s: debris prototype %s is left out: it leads back to a prim whose debris is being "
                    "imaged",
                    who, primPath.GetText(), proto.GetPath().GetText());
            const UsdImagingPrimAdapterSharedPtr adapter = leadsBack ? nullptr : adapterOf(proto);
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
