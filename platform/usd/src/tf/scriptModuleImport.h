#ifndef PXR_BASE_TF_SCRIPT_MODULE_IMPORT_H
#define PXR_BASE_TF_SCRIPT_MODULE_IMPORT_H

// How the script-module loader imports a module. USD's libtf does it through the interpreter it
// links; here the Python support (libusdPySupport) installs the import when it loads, so a process
// without it has no interpreter and imports nothing.
#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// `isReady` says whether an interpreter runs; `import` imports one module by name and reports a
/// failure itself.
TF_API void Tf_SetScriptModuleImport(bool (*isReady)(), void (*import)(std::string const &));

PXR_NAMESPACE_CLOSE_SCOPE

#endif
