#include "pxr/pxr.h"
#include "pxr/base/tf/pyModule.h"

PXR_NAMESPACE_USING_DIRECTIVE

TF_WRAP_MODULE {
    TF_WRAP(Path);
    TF_WRAP(AssetPath);
    TF_WRAP(Types);
    TF_WRAP(Layer);
}
