#include "utils/MavoUtils.h"

#include <pxr/usd/pcp/cache.h>
#include <pxr/usd/pcp/layerStackIdentifier.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/flattenUtils.h>

#include <algorithm>
#include <boost/optional.hpp>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Every field of one spec, with the spec's own paths as the roots of path remapping: a field only
// the destination has is cleared, but for the layer's sublayers.
bool ShouldCopyValue(SdfSpecType specType, const TfToken& field, const SdfLayerHandle& srcLayer,
                     const SdfPath& srcPath, bool fieldInSrc, const SdfLayerHandle& dstLayer,
                     const SdfPath& dstPath, bool fieldInDst, boost::optional<VtValue>* valueToCopy) {
    // The target layer's sublayer list is its own: the flattened layer has none, and copying its
    // pseudo-root must not clear the list.
    static const TfToken subLayerOffsets("subLayerOffsets");
    if (specType == SdfSpecTypePseudoRoot && (field == SdfFieldKeys->SubLayers || field == subLayerOffsets))
        return false;
    return SdfShouldCopyValue(srcPath, dstPath, specType, field, srcLayer, srcPath, fieldInSrc, dstLayer, dstPath,
                              fieldInDst, valueToCopy);
}

// One spec at a time: its targets and connections come along, its child specs never do, so
// children that only the destination has keep their place.
bool ShouldCopyChildren(const TfToken& childrenField, const SdfLayerHandle& srcLayer, const SdfPath& srcPath,
                        bool fieldInSrc, const SdfLayerHandle& dstLayer, const SdfPath& dstPath, bool fieldInDst,
                        boost::optional<VtValue>* srcChildren, boost::optional<VtValue>* dstChildren) {
    if (childrenField == SdfChildrenKeys->PrimChildren || childrenField == SdfChildrenKeys->PropertyChildren ||
        childrenField == SdfChildrenKeys->VariantChildren || childrenField == SdfChildrenKeys->VariantSetChildren)
        return false;
    return SdfShouldCopyChildren(srcPath, dstPath, childrenField, srcLayer, srcPath, fieldInSrc, dstLayer, dstPath,
                                 fieldInDst, srcChildren, dstChildren);
}

// The spec paths of `layer`, the pseudo-root included, sorted so that parents come first.
SdfPathVector SortedSpecPaths(const SdfLayerHandle& layer, const SdfLayerHandle& alsoIn) {
    SdfPathVector paths;
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (!alsoIn || alsoIn->HasSpec(path)) paths.push_back(path);
    });
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Paths of `stagedLayer` that `targetLayer` holds a spec at too.
SdfPathVector IsolateCommonSpecs(const SdfLayerHandle& stagedLayer, const SdfLayerHandle& targetLayer) {
    return SortedSpecPaths(stagedLayer, targetLayer);
}

void CopyEachSpec(const SdfPathVector& paths, const SdfLayerHandle& from, const SdfLayerHandle& to) {
    // A failed copy is left to USD's diagnostics; the remaining paths still go across.
    for (const SdfPath& path : paths) SdfCopySpec(from, path, to, path, ShouldCopyValue, ShouldCopyChildren);
}

void MergeFlattenedSpecs(const SdfLayerHandle& flattened, const SdfLayerHandle& targetLayer) {
    CopyEachSpec(SortedSpecPaths(flattened, SdfLayerHandle()), flattened, targetLayer);
}

}  // namespace

namespace MavoUtils {

void MergePrimSpecsOntoLayer(const SdfLayerHandle& stagedLayer, const SdfLayerHandle& targetLayer) {
    // The target's former opinions, for exactly the specs the staged layer has too.
    SdfLayerRefPtr former = SdfLayer::CreateAnonymous("tmp.usda");
    CopyEachSpec(IsolateCommonSpecs(stagedLayer, targetLayer), targetLayer, former);

    // Flattened as a layer stack with the staged layer as its session layer, the staged opinions
    // win and list-edited fields compose the way a stage would see them.
    SdfLayerRefPtr flattened;
    {
        const PcpLayerStackIdentifier identifier(former, stagedLayer, ArResolverContext());
        PcpLayerStackRefPtr layerStack;
        {
            PcpCache cache(identifier, std::string(), false);
            PcpErrorVector errors;
            layerStack = cache.ComputeLayerStack(identifier, &errors);
        }
        flattened = UsdFlattenLayerStack(layerStack, std::string());
    }
    if (flattened) MergeFlattenedSpecs(flattened, targetLayer);
}

}  // namespace MavoUtils
