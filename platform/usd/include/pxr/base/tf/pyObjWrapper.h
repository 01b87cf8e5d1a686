#ifndef PXR_BASE_TF_PY_OBJ_WRAPPER_H
#define PXR_BASE_TF_PY_OBJ_WRAPPER_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <boost/python/object.hpp>

PXR_NAMESPACE_OPEN_SCOPE

/// Holds a Python object for C++ code that passes it on without looking inside (None by default).
class TfPyObjWrapper {
public:
    TF_API TfPyObjWrapper();
    TF_API TfPyObjWrapper(boost::python::object obj);

    boost::python::object const &Get() const { return _obj; }
    PyObject *ptr() const { return _obj.ptr(); }

    bool operator==(TfPyObjWrapper const &other) const { return _obj.ptr() == other._obj.ptr(); }
    bool operator!=(TfPyObjWrapper const &other) const { return !(*this == other); }

private:
    boost::python::object _obj;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
