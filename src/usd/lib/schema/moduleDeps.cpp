// The script modules of the groom and braid schemas ("MavoUsd" and "TrelixUsd", the modules
// MavoUsd.py and TrelixUsd.py beside the extension modules, which USD imports when the library
// loads) and the USD script modules that must load before them, so that their Python bases exist.
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/token.h"

#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION(TfScriptModuleLoader) {
    const std::vector<TfToken> reqs = {TfToken("sdf"), TfToken("tf"), TfToken("usd"),
                                       TfToken("usdGeom"), TfToken("usdShade"), TfToken("vt")};
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("MavoUsd"), TfToken("MavoUsd"), reqs);
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("TrelixUsd"), TfToken("TrelixUsd"), reqs);
}
