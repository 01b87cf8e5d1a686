#include "utils/MavoUtils.h"

#include <pxr/usd/pcp/cache.h>
#include <pxr/usd/pcp/layerStackIdentifier.h>
#include <pxr/usd/sdf/copyUtils.h>
#include <pxr/usd/sdf/primSpec.h>
#include <pxr/usd/sdf/schema.h>
#include <pxr/usd/usd/flattenUtils.h>

#include <algorithm>
#include <boost/optional.hpp>

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// Every field of one spec: a field only the destination has is cleared, but for the layer's
// sublayers. Paths inside values name the stage's objects wherever the spec lands, so none moves.
bool ShouldCopyValue(SdfSpecType specType, const TfToken& field, const SdfLayerHandle& srcLayer,
                     const SdfPath& srcPath, bool fieldInSrc, const SdfLayerHandle& dstLayer,
                     const SdfPath& dstPath, bool fieldInDst, boost::optional<VtValue>* valueToCopy) {
    // The target layer's sublayer list is its own: the flattened layer has none, and copying its
    // pseudo-root must not clear the list. Its time-code rates are its own too: the staged times
    // are already the layer's (see MergePrimSpecsOntoLayer).
    if (specType == SdfSpecTypePseudoRoot &&
        (field == SdfFieldKeys->SubLayers || field == SdfFieldKeys->SubLayerOffsets ||
         field == SdfFieldKeys->TimeCodesPerSecond || field == SdfFieldKeys->FramesPerSecond))
        return false;
    return SdfShouldCopyValue(srcPath, srcPath, specType, field, srcLayer, srcPath, fieldInSrc, dstLayer,
                              dstPath, fieldInDst, valueToCopy);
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

// The spec paths of `layer`, the pseudo-root included, sorted so that parents come first; with
// `alsoIn`, only those whose spec path through `target` it holds a spec at.
SdfPathVector SortedSpecPaths(const SdfLayerHandle& layer, const SdfLayerHandle& alsoIn,
                              const UsdEditTarget& target) {
    SdfPathVector paths;
    layer->Traverse(SdfPath::AbsoluteRootPath(), [&](const SdfPath& path) {
        if (!alsoIn || alsoIn->HasSpec(target.MapToSpecPath(path))) paths.push_back(path);
    });
    std::sort(paths.begin(), paths.end());
    return paths;
}

// Paths of `stagedLayer` whose spec paths the target's layer holds a spec at too.
SdfPathVector IsolateCommonSpecs(const SdfLayerHandle& stagedLayer, const UsdEditTarget& target) {
    return SortedSpecPaths(stagedLayer, target.GetLayer(), target);
}

// A prim written through an edit target inside a variant of that same prim lands on the variant's
// spec, which cannot carry the prim's definition: the text format writes a variant without a type
// or specifier, and the prim's own spec, which holds the variant set, outranks its variants. So a
// type and a "def" go to the prim's own spec in the same layer, and the variant keeps what it
// composes and saves alike: everything else, as an "over".
void MoveDefinitionOutOfOwnVariant(const SdfLayerHandle& from, const SdfPath& path,
                                   const SdfLayerHandle& layer, const SdfPath& variant) {
    const SdfPath owner = variant.GetParentPath();
    const TfToken type = from->GetFieldAs<TfToken>(path, SdfFieldKeys->TypeName);
    if (!type.IsEmpty()) layer->SetField(owner, SdfFieldKeys->TypeName, type);
    if (layer->HasField(variant, SdfFieldKeys->TypeName)) layer->EraseField(variant, SdfFieldKeys->TypeName);
    if (from->GetFieldAs<SdfSpecifier>(path, SdfFieldKeys->Specifier, SdfSpecifierOver) == SdfSpecifierDef) {
        layer->SetField(owner, SdfFieldKeys->Specifier, SdfSpecifierDef);
        if (layer->HasField(variant, SdfFieldKeys->Specifier))
            layer->SetField(variant, SdfFieldKeys->Specifier, SdfSpecifierOver);
    }
}

// Copies each spec from its path in `from` to `toPath(path)` in `to`. A prim whose place is
// missing there is created first (SdfCopySpec needs its parent): under a variant's edit target
// that makes the variant and its set. A failed copy is left to USD's diagnostics; the remaining
// paths still go across. A path with no place in `to` is left out: under an edit target through
// an arc (a payload's) the pseudo-root maps to none, and the layer's own metadata is not the
// staged layer's to write (a prim without a place is refused before the merge).
template <class ToPath>
void CopyEachSpec(const SdfPathVector& paths, const SdfLayerHandle& from, const SdfLayerHandle& to,
                  ToPath toPath) {
    for (const SdfPath& path : paths) {
        const SdfPath dst = toPath(path);
        if (dst.IsEmpty()) continue;
        if (dst.IsPrimOrPrimVariantSelectionPath() && !to->HasSpec(dst)) SdfJustCreatePrimInLayer(to, dst);
        SdfCopySpec(from, path, to, dst, ShouldCopyValue, ShouldCopyChildren);
        if (dst.IsPrimVariantSelectionPath()) MoveDefinitionOutOfOwnVariant(from, path, to, dst);
    }
}

}  // namespace

namespace MavoUtils {

void MergePrimSpecsOntoLayer(const SdfLayerHandle& stagedLayer, const SdfLayerHandle& targetLayer) {
    MergePrimSpecsOntoLayer(stagedLayer, UsdEditTarget(targetLayer));
}

void MergePrimSpecsOntoLayer(const SdfLayerHandle& stagedLayer, const UsdEditTarget& target) {
    const SdfLayerHandle targetLayer = target.GetLayer();
    const auto specPath = [&](const SdfPath& path) { return target.MapToSpecPath(path); };
    // The target's former opinions at the spec paths, for exactly the specs the staged layer has
    // too, at the staged paths.
    SdfLayerRefPtr former = SdfLayer::CreateAnonymous("tmp.usda");
    for (const SdfPath& path : IsolateCommonSpecs(stagedLayer, target))
        SdfCopySpec(targetLayer, specPath(path), former, path, ShouldCopyValue, ShouldCopyChildren);

    // Flattened as a layer stack with the staged layer as its session layer, the staged opinions
    // win and list-edited fields compose the way a stage would see them. A stack scales each
    // layer's times by the ratio of its time-code rate to the stack's, so the two layers are given
    // one rate, the staged layer's: its samples, and the target's former ones, keep their times.
    for (const TfToken& rate : {SdfFieldKeys->TimeCodesPerSecond, SdfFieldKeys->FramesPerSecond})
        if (stagedLayer->HasField(SdfPath::AbsoluteRootPath(), rate))
            former->SetField(SdfPath::AbsoluteRootPath(), rate,
                             stagedLayer->GetField(SdfPath::AbsoluteRootPath(), rate));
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
    if (flattened)
        CopyEachSpec(SortedSpecPaths(flattened, SdfLayerHandle(), target), flattened, targetLayer, specPath);
}

}  // namespace MavoUtils
