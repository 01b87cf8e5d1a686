#ifndef PXR_BASE_TF_PY_MODULE_H
#define PXR_BASE_TF_PY_MODULE_H

/// \file tf/pyModule.h
/// The entry of a library's Python extension module. The module's one source that includes this
/// header defines its wrap function with TF_WRAP_MODULE; the build names the package through
/// MFB_PACKAGE_NAME (the library: the module is _<name>, also importable as lib<name>),
/// MFB_ALT_PACKAGE_NAME and MFB_PACKAGE_MODULE (the Python package, "pxr.Usd" for Usd).
///
///     TF_WRAP_MODULE {
///         TF_WRAP(UsdPrim);
///     }

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <boost/python/module.hpp>

#include <Python.h>

#define TF_PY_MODULE_CAT_I(a, b) a##b
#define TF_PY_MODULE_CAT(a, b) TF_PY_MODULE_CAT_I(a, b)
#define TF_PY_MODULE_STR_I(x) #x
#define TF_PY_MODULE_STR(x) TF_PY_MODULE_STR_I(x)

/// Declares and calls the wrap function of one class: TF_WRAP(UsdPrim) calls wrapUsdPrim().
#define TF_WRAP_FUNC(x) wrap##x
#define TF_WRAP(x)                                                                                \
    void TF_WRAP_FUNC(x)();                                                                       \
    TF_WRAP_FUNC(x)()

PXR_NAMESPACE_OPEN_SCOPE

/// Loads the script modules that the library registered under packageName depends on (through
/// TfScriptModuleLoader), runs wrapModule in the current module's scope, then lets every function
/// the module and its classes bound turn the Tf errors posted during a call into Python
/// exceptions.
TF_API void Tf_PyInitWrapModule(void (*wrapModule)(), const char *packageModule, const char *packageName,
                                const char *packageTag, const char *packageTag2);

PXR_NAMESPACE_CLOSE_SCOPE

#if defined(MFB_PACKAGE_NAME)

static void WrapModule();

PXR_NAMESPACE_OPEN_SCOPE
extern "C" __attribute__((visibility("default"))) void TF_PY_MODULE_CAT(init_module_, MFB_PACKAGE_NAME)() {
    Tf_PyInitWrapModule(WrapModule, TF_PY_MODULE_STR(MFB_PACKAGE_MODULE), TF_PY_MODULE_STR(MFB_ALT_PACKAGE_NAME),
                        "Wrap " TF_PY_MODULE_STR(MFB_ALT_PACKAGE_NAME), TF_PY_MODULE_STR(MFB_PACKAGE_NAME));
}
PXR_NAMESPACE_CLOSE_SCOPE

extern "C" __attribute__((visibility("default"))) PyObject *TF_PY_MODULE_CAT(PyInit__, MFB_PACKAGE_NAME)() {
    static PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT,
                                    TF_PY_MODULE_STR(TF_PY_MODULE_CAT(_, MFB_PACKAGE_NAME)),
                                    nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
    return boost::python::detail::init_module(moduleDef, PXR_NS::TF_PY_MODULE_CAT(init_module_, MFB_PACKAGE_NAME));
}

extern "C" __attribute__((visibility("default"))) PyObject *TF_PY_MODULE_CAT(PyInit_lib, MFB_PACKAGE_NAME)() {
    static PyModuleDef moduleDef = {PyModuleDef_HEAD_INIT,
                                    TF_PY_MODULE_STR(TF_PY_MODULE_CAT(lib, MFB_PACKAGE_NAME)),
                                    nullptr, -1, nullptr, nullptr, nullptr, nullptr, nullptr};
    return boost::python::detail::init_module(moduleDef, PXR_NS::TF_PY_MODULE_CAT(init_module_, MFB_PACKAGE_NAME));
}

/// Opens the module's wrap function.
#define TF_WRAP_MODULE static void WrapModule()

#endif

#endif
