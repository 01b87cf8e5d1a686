#pragma once
// The export chaser "mavo": stores each exported growth mesh relative to its centroid (points minus
// their mean, the mean in a last translate op "recenter") at every time maya-usd wrote its points,
// and links each exported skinning node to the clump region of its fur-node prim whose clump ids
// equal those of the node's controller.
#include <maya/MApiNamespace.h>

#include <mayaUsd/fileio/chaser/exportChaser.h>
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>

#include <pxr/base/vt/array.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/prim.h>

#include <cstdint>
#include <memory>

namespace MavoUsd {

// The 64-bit hash by which clump-id arrays are matched (equal hashes match).
std::uint64_t ClumpIdsHash(const PXR_NS::VtArray<int>& ids);

// Whether a skinning writer's prim is there with its skinning schema, as it is unless the writer
// left it out of the export.
bool IsSkinningPrim(const PXR_NS::UsdPrim& prim);

class MavoExportChaser : public PXR_NS::UsdMayaExportChaser {
public:
    explicit MavoExportChaser(const PXR_NS::UsdMayaExportChaserRegistry::FactoryContext& context);
    ~MavoExportChaser() override;

    bool ExportDefault() override;
    bool ExportFrame(const PXR_NS::UsdTimeCode& time) override;
    bool PostExport() override;

    struct Internals;

private:
    // Leaves out the fur nodes' prims, the largest groom pose first, until the text of the poses left
    // fits in what the process can take when the layer is written out.
    void leaveOutPosesPastTheText();

    std::unique_ptr<Internals> internals;
};

}  // namespace MavoUsd
