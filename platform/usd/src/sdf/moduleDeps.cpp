// The library's script module and the libraries whose script modules it needs first.
#include "pxr/base/tf/registryManager.h"
#include "pxr/base/tf/scriptModuleLoader.h"
#include "pxr/base/tf/token.h"

#include <vector>

PXR_NAMESPACE_OPEN_SCOPE

TF_REGISTRY_FUNCTION(TfScriptModuleLoader) {
    const std::vector<TfToken> reqs = { TfToken("ar"), TfToken("arch"), TfToken("gf"), TfToken("plug"), TfToken("tf"), TfToken("trace"), TfToken("vt"), TfToken("work")};
    TfScriptModuleLoader::GetInstance().RegisterLibrary(TfToken("sdf"), TfToken("pxr.Sdf"), reqs);
}

PXR_NAMESPACE_CLOSE_SCOPE
