// _MavoUsd: the groom schema classes and authoring commands for scripts.
#include "pxr/pxr.h"
#include "pxr/base/tf/pyModule.h"

PXR_NAMESPACE_USING_DIRECTIVE

TF_WRAP_MODULE {
    TF_WRAP(MavoUsdClumpRegion);
    TF_WRAP(MavoUsdDebrisNode);
    TF_WRAP(MavoUsdFurNode);
    TF_WRAP(MavoUsdSkinningNode);
    TF_WRAP(MavoUsdSkinningCurves);
    TF_WRAP(MavoCmdAttachDeformer);
    TF_WRAP(MavoCmdComputeClumps);
    TF_WRAP(MavoCmdCreateFurNode);
    TF_WRAP(MavoCmdExportFurNode);
}
