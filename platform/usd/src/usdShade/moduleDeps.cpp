// The library's script module and the libraries whose script modules it needs first.
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/token.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfScriptModuleLoader) {
    const std::vector<TfToken> reqs = { TfToken("arch"), TfToken("gf"), TfToken("ndr"), TfToken("sdf"), TfToken("sdr"), TfToken("tf"), TfToken("usd"), TfToken("usdGeom"), TfToken("vt")};
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("usdShade"), TfToken("pxr.UsdShade"), reqs);
}

PXR_NAMESPACE_CLOSE_SCOPE
