#ifndef MAVOUSD_MAVOCREATECMD_H
#define MAVOUSD_MAVOCREATECMD_H

#include <pxr/usd/usd/stage.h>

#include "commands/MavoUsdCmd.h"

/// One creation of a fur-node prim from a curves prim and a mesh prim; built for one call of
/// MavoUsdCmd::Create.
class MavoCreateCmd {
public:
    MavoCreateCmd(PXR_NS::UsdPrim* outPrim, const PXR_NS::UsdPrim& curvesPrim, const PXR_NS::UsdPrim& meshPrim,
                  const MavoUsdCmd::CreateParams& params)
        : outPrim(outPrim), curvesPrim(curvesPrim), meshPrim(meshPrim), params(params) {}

    /// Authors on `workStage`; returns a result code of MavoUsdCmd::Create.
    int execute(PXR_NS::UsdStageRefPtr workStage);

    /// The strand vertex count for curves of the given basis and wrap whose average vertex count
    /// (rounded up) is `average`: `numCVsPerStrand` when it is 2 or more, else the count derived
    /// from the curves, never below 4.
    static unsigned long StrandVertexCount(int numCVsPerStrand, const PXR_NS::TfToken& basis,
                                           const PXR_NS::TfToken& wrap, long long average);

private:
    PXR_NS::UsdPrim* outPrim;
    PXR_NS::UsdPrim curvesPrim;
    PXR_NS::UsdPrim meshPrim;
    MavoUsdCmd::CreateParams params;
};

#endif
