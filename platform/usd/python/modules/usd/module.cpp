#include "pxr/pxr.h"
#include "pxr/base/tf/pyModule.h"

PXR_NAMESPACE_USING_DIRECTIVE

TF_WRAP_MODULE {
    TF_WRAP(UsdTimeCode);
    TF_WRAP(UsdStage);
    TF_WRAP(UsdEditTarget);
    TF_WRAP(UsdVariantSets);
    TF_WRAP(UsdPrim);
    TF_WRAP(UsdAttribute);
    TF_WRAP(UsdRelationship);
    TF_WRAP(UsdSchemaBase);
}
