#ifndef MAVOUSD_MAVODEBRISPROTOTYPES_H
#define MAVOUSD_MAVODEBRISPROTOTYPES_H

#include <pxr/usd/sdf/path.h>
#include <pxr/usdImaging/usdImaging/primAdapter.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

/// The debris prototypes that a prim adapter populated under its debris instancer, in the order of
/// the debris prims and of their prototypes: each prototype's cache path (empty when UsdImaging has
/// no adapter for it), USD path and adapter (possibly null).
struct MavoDebrisPrototypes {
    std::vector<PXR_NS::SdfPath> cachePaths;
    std::vector<PXR_NS::SdfPath> usdPaths;
    std::vector<PXR_NS::UsdImagingPrimAdapterSharedPtr> adapters;
};

/// Populates the prototypes of `nodes` debris prims (`perNode[i]` prototypes of `nodePrims[i]`,
/// all in one list `protoPrims`) under `instancer`, each through its own adapter with a child name
/// "proto<k>_<name>" and the prototype's material, draw mode and purpose, with `self` as the
/// instancer adapter. Debris prims after the first become dependencies of the instancer. Only the
/// first `maxPrototypes` are populated; the rest are left out with one warning from `who` naming
/// `primPath`. A prototype that leads back to a prim whose debris is being populated on this
/// thread (`primPath` itself, or one further out) keeps its slot empty, with a warning.
MavoDebrisPrototypes MavoPopulateDebrisPrototypes(
    PXR_NS::UsdImagingPrimAdapter& self, const PXR_NS::UsdImagingPrimAdapterSharedPtr& selfShared,
    const std::function<PXR_NS::UsdImagingPrimAdapterSharedPtr(const PXR_NS::UsdPrim&)>& adapterOf,
    const PXR_NS::SdfPath& instancer, const PXR_NS::UsdPrim* nodePrims, const PXR_NS::UsdPrim* protoPrims,
    const std::uint32_t* perNode, std::size_t nodes, std::size_t maxPrototypes,
    PXR_NS::UsdImagingIndexProxy* index, const char* who, const PXR_NS::SdfPath& primPath);

#endif
