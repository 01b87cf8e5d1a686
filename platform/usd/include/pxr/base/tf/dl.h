#ifndef PXR_BASE_TF_DL_H
#define PXR_BASE_TF_DL_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Opens a shared library as dlopen does (flag: RTLD_NOW, RTLD_GLOBAL ...); the loader's text goes
/// to \a error when the open fails (cleared when it succeeds). Once the library is open and
/// \a loadScriptBindings is set, the script modules of every library registered with
/// TfScriptModuleLoader that are not loaded yet are imported (TfScriptModuleLoader::LoadModules).
TF_API
void *TfDlopen(const std::string &filename, int flag, std::string *error = NULL,
               bool loadScriptBindings = true);

/// Closes a library opened with TfDlopen.
TF_API
int TfDlclose(void *handle);

PXR_NAMESPACE_CLOSE_SCOPE

#endif
