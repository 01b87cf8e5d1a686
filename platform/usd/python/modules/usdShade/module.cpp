#include "pxr/pxr.h"
#include "pxr/base/tf/pyModule.h"

PXR_NAMESPACE_USING_DIRECTIVE

// The module holds nothing yet: it is there so that libraries that depend on UsdShade's script
// module load.
TF_WRAP_MODULE {}
