/*
 * Wraps the platform's dlopen and dlclose, and can load script modules after a successful open.
 */
#include "pxr/base/tf/dl.h"

#include "pxr/base/tf/scriptModuleLoader.h"

#include <dlfcn.h>

PXR_NAMESPACE_OPEN_SCOPE

void *TfDlopen(const std::string &filename, int flag, std::string *error, bool loadScriptBindings) {
    // Discards any older error, so the text read below belongs to this call.
    dlerror();
    void *handle = dlopen(filename.c_str(), flag);
    if (error) {
        const char *why = handle ? nullptr : dlerror();
        *error = why ? why : "";
    }
    if (handle && loadScriptBindings)
        TfScriptModuleLoader::GetInstance().LoadModules();
    return handle;
}

int TfDlclose(void *handle) { return dlclose(handle); }

PXR_NAMESPACE_CLOSE_SCOPE
