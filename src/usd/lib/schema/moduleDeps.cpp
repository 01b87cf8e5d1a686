// The script modules of the groom and braid schemas and the USD script modules that must load
// before them, so that their Python bases exist. The modules are named as they import
// (_MavoUsd.so and _TrelixUsd.so on PYTHONPATH): USD imports them when the library loads.
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/token.h"

#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(TfScriptModuleLoader) {
    const std::vector<TfToken> reqs = {TfToken("sdf"), TfToken("tf"), TfToken("usd"),
                                       TfToken("usdGeom"), TfToken("usdShade"), TfToken("vt")};
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("MavoUsd"), TfToken("_MavoUsd"), reqs);
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("TrelixUsd"), TfToken("_TrelixUsd"), reqs);
}
