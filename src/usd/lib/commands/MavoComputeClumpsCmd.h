#ifndef MAVOUSD_MAVOCOMPUTECLUMPSCMD_H
#define MAVOUSD_MAVOCOMPUTECLUMPSCMD_H

#include <pxr/base/vt/array.h>
#include <pxr/usd/usd/stage.h>

#include <memory>
#include <vector>

#include "commands/MavoUsdCmd.h"

class MavoProcedural;

/// One clump detection and guide-curve build on a fur-node prim; built for one call of
/// MavoUsdCmd::ComputeClumps.
class MavoComputeClumpsCmd {
public:
    MavoComputeClumpsCmd(const PXR_NS::UsdPrim& furNodePrim, const MavoUsdCmd::ComputeClumpsParams& params);
    ~MavoComputeClumpsCmd();

    /// Authors on `workStage`; returns a result code of MavoUsdCmd::ComputeClumps.
    int execute(PXR_NS::UsdStageRefPtr workStage);
    /// Detects clumps into the groom and writes them as the region `regionName`.
    void detectClumps(PXR_NS::UsdStageRefPtr& workStage);
    /// Takes the region's clump ids.
    void getClumpsFromAttr();
    /// Builds and animates the guide-curves prim; 0, 3 or 4.
    int buildCurves(PXR_NS::UsdStageRefPtr& workStage);

private:
    PXR_NS::UsdPrim furNodePrim;
    MavoUsdCmd::ComputeClumpsParams params;
    std::unique_ptr<MavoProcedural> procedural;
    /// One per strand of the groom, from the groom's attribute or read from the region.
    PXR_NS::VtArray<int> clumpIds;
};

#endif
