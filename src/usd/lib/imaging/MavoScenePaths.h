#ifndef MAVOUSD_MAVOSCENEPATHS_H
#define MAVOUSD_MAVOSCENEPATHS_H

#include <pxr/imaging/hd/selection.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <cstddef>
#include <utility>

/// Scene paths and selection of the prim adapters that image one prim as an rprim (with a root
/// instancer when populated under an instancer context) and a debris instancer over prototypes.
/// Hydra numbers a prototype's instances over the prim's instances in blocks: the instances of
/// prim instance p are p·c … p·c + c − 1, c being the prototype's instance count in one prim.
///
/// `Entry` is an adapter's cache entry. Besides `prototypeCount`, `prototypeCachePath` and
/// `prototypeUsdPath`, it answers:
/// - `sceneInstancerAdapter()`: the adapter of the instancer it was populated under, or null;
/// - `debrisAdapter(k)`: the adapter of prototype k, or null;
/// - `sceneInstancerPath()`: its root instancer path (empty when not populated under one);
/// - `sceneRprimPath()`: its rprim path;
/// - `prototypeInstanceCount(k)`: c of prototype k;
/// - `kSelectsPrototypesWithoutInstances`: whether selecting hands a prototype without instances
///   to its adapter (with an empty instance list) or leaves it out.
/// `PrototypeLast` is the highest slot tag that numbers a prototype, the next one the debris
/// instancer; tags 254 and 255 are the rprim and its root instancer; the tags between name prims
/// that have no scene path and select nothing. `parentInstancerPath` is the instancer the prim was
/// populated under.
template <class Entry, unsigned PrototypeLast>
struct MavoScenePaths {
    static constexpr unsigned kRprim = 254;
    static constexpr unsigned kRootInstancer = 255;
    static constexpr unsigned kDebrisInstancer = PrototypeLast + 1;

    /// The instancer the Hydra prim of a slot hangs under: the rprim and the debris instancer under
    /// the root instancer (none outside an instancer), the root instancer under the instancer that
    /// populated the prim, each prototype under the debris instancer; nothing for the other tags.
    static PXR_NS::SdfPath instancerId(const Entry* e, unsigned tag) {
        if (!e) return PXR_NS::SdfPath();
        if (tag <= PrototypeLast) return e->prototypeCount() ? e->debrisInstancerPath() : PXR_NS::SdfPath();
        if (tag == kRprim || tag == kDebrisInstancer) return e->sceneInstancerPath();
        if (tag == kRootInstancer) return e->parentInstancerPath;
        return PXR_NS::SdfPath();
    }

    /// The scene path of the prim's own instance: the instancer that populated it knows where its
    /// prototype lies in the scene; otherwise the prim's path.
    static PXR_NS::SdfPath primScenePath(const PXR_NS::UsdImagingPrimAdapter& self, const Entry& e,
                                         int instanceIndex, PXR_NS::HdInstancerContext* instancerCtx) {
        if (const PXR_NS::UsdImagingPrimAdapterSharedPtr parent = e.sceneInstancerAdapter())
            return parent->GetScenePrimPath(e.sceneInstancerPath(), instanceIndex, instancerCtx);
        return self.PXR_NS::UsdImagingPrimAdapter::GetScenePrimPath(e.sceneRprimPath().GetAbsoluteRootOrPrimPath(),
                                                                    instanceIndex, instancerCtx);
    }

    /// The scene path of prototype k's instance: the prototype's USD path moved by the same prefix
    /// change that takes the prim to its scene path. A prototype without instances has none, nor
    /// has an instance of a prim instance that its instancer does not know.
    static PXR_NS::SdfPath prototypeScenePath(const PXR_NS::UsdImagingPrimAdapter& self, const Entry& e,
                                              std::size_t k, int instanceIndex,
                                              PXR_NS::HdInstancerContext* instancerCtx) {
        if (k >= e.prototypeCount()) return PXR_NS::SdfPath();
        const std::size_t c = e.prototypeInstanceCount(k);
        if (c == 0) return PXR_NS::SdfPath();
        const PXR_NS::SdfPath scenePath = primScenePath(self, e, instanceIndex / int(c), instancerCtx);
        if (scenePath.IsEmpty()) return PXR_NS::SdfPath();
        const PXR_NS::SdfPath primPath = e.sceneRprimPath().GetAbsoluteRootOrPrimPath();
        const std::pair<PXR_NS::SdfPath, PXR_NS::SdfPath> prefixes = primPath.RemoveCommonSuffix(scenePath, false);
        return e.prototypeUsdPath(k).ReplacePrefix(prefixes.first, prefixes.second, true);
    }

    /// The scene path behind a slot of `tag`; empty for no entry and for tags without one.
    static PXR_NS::SdfPath scenePath(const PXR_NS::UsdImagingPrimAdapter& self, const Entry* e, unsigned tag,
                                     int instanceIndex, PXR_NS::HdInstancerContext* instancerCtx) {
        if (!e) return PXR_NS::SdfPath();
        if (tag <= PrototypeLast) return prototypeScenePath(self, *e, tag, instanceIndex, instancerCtx);
        if (tag == kRprim || tag == kRootInstancer) return primScenePath(self, *e, instanceIndex, instancerCtx);
        return PXR_NS::SdfPath();
    }

    /// Adds prototype k's instances that belong to the given prim instances (all of `parentIndices`
    /// when `instanceIndex` is −1) through the prototype's own adapter; false when it has none.
    static bool selectPrototype(const Entry& e, std::size_t k, PXR_NS::HdSelection::HighlightMode const& mode,
                                PXR_NS::UsdPrim const& usdPrim, int instanceIndex,
                                PXR_NS::VtIntArray const& parentIndices, PXR_NS::HdSelectionSharedPtr const& result) {
        if (k >= e.prototypeCount() || e.prototypeCachePath(k).IsEmpty()) return false;
        const PXR_NS::UsdImagingPrimAdapterSharedPtr a = e.debrisAdapter(k);
        if (!a) return false;
        const int c = int(e.prototypeInstanceCount(k));
        if (c == 0 && !Entry::kSelectsPrototypesWithoutInstances) return false;
        PXR_NS::VtIntArray indices;
        if (instanceIndex == -1) {
            indices.reserve(parentIndices.size() * std::size_t(c));
            for (int p : parentIndices)
                for (int i = 0; i < c; ++i) indices.push_back(p * c + i);
        } else {
            for (int i = 0; i < c; ++i) indices.push_back(instanceIndex * c + i);
        }
        return a->PopulateSelection(mode, e.prototypeCachePath(k), usdPrim, -1, indices, result);
    }

    /// Selection through a slot of `tag`: a prototype alone, or the prim with every prototype.
    static bool select(const PXR_NS::UsdImagingPrimAdapter& self, const Entry* e, unsigned tag,
                       PXR_NS::HdSelection::HighlightMode const& mode, PXR_NS::UsdPrim const& usdPrim,
                       int instanceIndex, PXR_NS::VtIntArray const& parentIndices,
                       PXR_NS::HdSelectionSharedPtr const& result) {
        if (!e) return false;
        if (tag <= PrototypeLast) return selectPrototype(*e, tag, mode, usdPrim, instanceIndex, parentIndices, result);
        if (tag != kRprim && tag != kRootInstancer) return false;
        for (std::size_t k = 0; k < e->prototypeCount(); ++k)
            selectPrototype(*e, k, mode, usdPrim, instanceIndex, parentIndices, result);
        return self.PXR_NS::UsdImagingPrimAdapter::PopulateSelection(mode, e->sceneRprimPath(), usdPrim,
                                                                     instanceIndex, parentIndices, result);
    }
};

#endif
