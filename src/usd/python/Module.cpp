// _TrelixUsd: the braid schema classes and the braid export command for scripts.
#include "pxr/pxr.h"
#include "pxr/base/tf/pyModule.h"

PXR_NAMESPACE_USING_DIRECTIVE

TF_WRAP_MODULE {
    TF_WRAP(BraidCurves);
    TF_WRAP(BraidDebris);
    TF_WRAP(CmdExport);
}
