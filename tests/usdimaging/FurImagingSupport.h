#ifndef MAVO_TESTS_USDIMAGING_SUPPORT_H
#define MAVO_TESTS_USDIMAGING_SUPPORT_H

// Stages of fur-node prims for the Hydra adapter tests, the plug-ins they need (groom schemas, the
// adapter's plug-in description, a test mesh adapter for debris prototypes) and a driver set up
// with a render delegate.
#include <imaging/MavoFurNodePrimAdapter.h>
#include <mavotest/TempDir.h>
#include <pxr/base/plug/registry.h>
#include <pxr/imaging/hd/tokens.h>
#include <pxr/usd/usdGeom/camera.h>
#include <pxr/usd/usdGeom/mesh.h>
#include <pxr/usd/usdGeom/xform.h>
#include <pxr/usd/usdRender/settings.h>
#include <pxr/usdImaging/usdImaging/gprimAdapter.h>
#include <pxr/usdImaging/usdImaging/indexProxy.h>
#include <pxr/usdImaging/usdImaging/instancerContext.h>
#include <schema/debrisNode.h>
#include <schema/furGeo.h>
#include <schema/furNode.h>
#include <usdsim/ImagingDriver.h>
#include <usdsim/TestRenderDelegates.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "../usdschema/SchemaTestSupport.h"

/// Images mesh prims (debris prototypes, outside meshes) as Hydra meshes and records what the fur
/// adapter forwards to it. Under an instancer context its rprim belongs to the instancer's adapter,
/// as UsdImaging's gprim adapters do it.
class FurTestMeshAdapter : public PXR_NS::UsdImagingPrimAdapter {
public:
    PXR_NS::SdfPath Populate(PXR_NS::UsdPrim const& prim, PXR_NS::UsdImagingIndexProxy* index,
                             PXR_NS::UsdImagingInstancerContext const* ctx = nullptr) override {
        const PXR_NS::SdfPath cachePath = PXR_NS::UsdImagingGprimAdapter::_ResolveCachePath(prim.GetPath(), ctx);
        index->InsertRprim(PXR_NS::HdPrimTypeTokens->mesh, cachePath, prim,
                           ctx ? ctx->instancerAdapter : PXR_NS::UsdImagingPrimAdapterSharedPtr());
        return cachePath;
    }
    void TrackVariability(PXR_NS::UsdPrim const&, PXR_NS::SdfPath const&, PXR_NS::HdDirtyBits* bits,
                          PXR_NS::UsdImagingInstancerContext const* = nullptr) const override {
        *bits |= PXR_NS::HdChangeTracker::DirtyExtent;
    }
    void UpdateForTime(PXR_NS::UsdPrim const&, PXR_NS::SdfPath const& cachePath, PXR_NS::UsdTimeCode,
                       PXR_NS::HdDirtyBits bits, PXR_NS::UsdImagingInstancerContext const* = nullptr) const override {
        std::lock_guard<std::mutex> lock(mutex);
        updates.push_back({cachePath, bits});
    }
    PXR_NS::HdDirtyBits ProcessPropertyChange(PXR_NS::UsdPrim const&, PXR_NS::SdfPath const& cachePath,
                                              PXR_NS::TfToken const& name) override {
        std::lock_guard<std::mutex> lock(mutex);
        changes.push_back({cachePath, name});
        return PXR_NS::HdChangeTracker::DirtyPoints;
    }
    void MarkDirty(PXR_NS::UsdPrim const&, PXR_NS::SdfPath const& cachePath, PXR_NS::HdDirtyBits bits,
                   PXR_NS::UsdImagingIndexProxy* index) override {
        index->MarkRprimDirty(cachePath, bits);
    }
    bool PopulateSelection(PXR_NS::HdSelection::HighlightMode const& mode, PXR_NS::SdfPath const& cachePath,
                           PXR_NS::UsdPrim const& prim, int const index, PXR_NS::VtIntArray const& parents,
                           PXR_NS::HdSelectionSharedPtr const& result) const override {
        return UsdImagingPrimAdapter::PopulateSelection(mode, cachePath, prim, index, parents, result);
    }
    PXR_NS::GfRange3d GetExtent(PXR_NS::UsdPrim const&, PXR_NS::SdfPath const&, PXR_NS::UsdTimeCode) const override {
        return PXR_NS::GfRange3d(PXR_NS::GfVec3d(0), PXR_NS::GfVec3d(1));
    }

    struct Update {
        PXR_NS::SdfPath cachePath;
        PXR_NS::HdDirtyBits bits;
    };
    struct Change {
        PXR_NS::SdfPath cachePath;
        PXR_NS::TfToken name;
    };
    mutable std::mutex mutex;
    mutable std::vector<Update> updates;
    std::vector<Change> changes;
    std::vector<PXR_NS::SdfPath> removed;

protected:
    void _RemovePrim(PXR_NS::SdfPath const& cachePath, PXR_NS::UsdImagingIndexProxy* index) override {
        removed.push_back(cachePath);
        index->RemoveRprim(cachePath);
    }
};

namespace furimaging {

/// The groom schemas, the adapter's plug-in description and the test mesh adapter, once.
void registerPlugins();

/// A fur node at `path` with a groom pose of `strands` straight strands of `t` vertices on the
/// growth quad at `geo` (defined when missing), whose points rise by `t - 1` in z at times 1 to 3.
jentra::MavoUsdFurNode furNode(const PXR_NS::UsdStageRefPtr& stage, const char* path, const char* geo,
                               std::size_t strands = 6, std::size_t t = 4);
/// A debris node at `path` with `prototypes` quad meshes below it (named p0, p1 ...) and one
/// instance on each listed strand.
jentra::MavoUsdDebrisNode debrisNode(const PXR_NS::UsdStageRefPtr& stage, const char* path, int prototypes,
                                     PXR_NS::VtArray<int> strands);
/// A render camera /Cam with the shutter, named by /Render/Settings.
PXR_NS::UsdGeomCamera renderCamera(const PXR_NS::UsdStageRefPtr& stage, double open, double close);
/// A one-quad mesh at `path`.
PXR_NS::UsdGeomMesh quad(const PXR_NS::UsdStageRefPtr& stage, const char* path);

/// A driver over a render delegate of one kind, with the fur adapter at hand.
struct Imaging {
    explicit Imaging(const PXR_NS::UsdStageRefPtr& stage,
                     std::unique_ptr<PXR_NS::HdRenderDelegate> renderDelegate =
                         std::unique_ptr<PXR_NS::HdRenderDelegate>(new usdsim::HdPlainTestRenderDelegate));
    /// The fur adapter of a Hydra path, null when the path is not the fur adapter's.
    std::shared_ptr<MavoFurNodePrimAdapter> adapter(const PXR_NS::SdfPath& cachePath) const;
    /// The fur adapter of the stage's fur-node prims.
    std::shared_ptr<MavoFurNodePrimAdapter> furAdapter() const;
    /// Names of the index-proxy calls of one kind, with their paths.
    std::vector<usdsim::ImagingDriver::Call> calls(const std::string& name) const;

    PXR_NS::UsdStageRefPtr stage;
    std::unique_ptr<PXR_NS::HdRenderDelegate> renderDelegate;
    usdsim::ImagingDriver driver;
};

}  // namespace furimaging

#endif
