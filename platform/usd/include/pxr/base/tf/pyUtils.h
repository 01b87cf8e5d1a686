#ifndef PXR_BASE_TF_PY_UTILS_H
#define PXR_BASE_TF_PY_UTILS_H

/// \file tf/pyUtils.h
/// Helpers of the Python bindings.

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"
#include "pxr/base/tf/pyLock.h"

#include <boost/python/list.hpp>
#include <boost/python/object.hpp>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

#define TF_PY_STRINGIZE_I(x) #x
#define TF_PY_STRINGIZE(x) TF_PY_STRINGIZE_I(x)
/// The prefix of a module's repr texts: its package module and a full stop ("Usd." in Usd.Prim).
#define TF_PY_REPR_PREFIX std::string(TF_PY_STRINGIZE(MFB_PACKAGE_MODULE) ".")

/// Whether the interpreter runs.
TF_API bool TfPyIsInitialized();

/// The Python object of t (None, with an error posted, when t has no conversion).
template <typename T>
boost::python::object TfPyObject(T const &t, bool complainOnFailure = true) {
    TfPyLock pyLock;
    try {
        return boost::python::object(t);
    } catch (boost::python::error_already_set const &) {
        if (complainOnFailure)
            PyErr_Clear();
        return boost::python::object();
    }
}

/// Imports the named script module; a failure is reported with a warning and the Python error.
/// TfScriptModuleLoader calls it when libraries load; user code does not need it.
TF_API void Tf_PyLoadScriptModule(std::string const &name);

/// repr() of a Python object as a C++ string.
TF_API std::string TfPyObjectRepr(boost::python::object const &t);

/// repr() of the Python object of t.
template <typename T>
std::string TfPyRepr(T const &t) {
    if (!TfPyIsInitialized())
        return "<python not initialized>";
    TfPyLock lock;
    return TfPyObjectRepr(TfPyObject(t));
}

/// A new Python list of the sequence's elements, each converted to Python.
template <class Seq>
boost::python::list TfPyCopySequenceToList(Seq const &seq) {
    TfPyLock lock;
    boost::python::list result;
    for (auto const &item : seq)
        result.append(item);
    return result;
}

PXR_NAMESPACE_CLOSE_SCOPE

#endif
