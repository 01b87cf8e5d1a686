#ifndef MAVOUSD_MAVOEXPORTCMD_H
#define MAVOUSD_MAVOEXPORTCMD_H

#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usdGeom/pointInstancer.h>

#include <vector>

#include "commands/MavoUsdCmd.h"

class MavoProcedural;

/// One export of a fur-node prim as native basis curves, with a debris point instancer below
/// them; built for one call of MavoUsdCmd::Export.
class MavoExportCmd {
public:
    MavoExportCmd(std::vector<PXR_NS::UsdPrim>* outPrims, const PXR_NS::UsdPrim& furNodePrim,
                  const MavoUsdCmd::ExportParams& params)
        : outPrims(outPrims), furNodePrim(furNodePrim), params(params) {}

    /// Authors on `workStage`: 0, 2 when the curves prim cannot be defined, 3 when the fur node
    /// does not evaluate at one of the export times.
    int execute(PXR_NS::TfRefPtr<PXR_NS::UsdStage> workStage);

    /// The debris instancer below the curves, or an invalid one without debris to export.
    PXR_NS::UsdGeomPointInstancer initDebrisInstancerPrim(PXR_NS::TfWeakPtr<PXR_NS::UsdStage> stage,
                                                          const PXR_NS::SdfPath& curvesPath,
                                                          const MavoProcedural& procedural) const;

private:
    std::vector<PXR_NS::UsdPrim>* outPrims;
    PXR_NS::UsdPrim furNodePrim;
    MavoUsdCmd::ExportParams params;
};

#endif
