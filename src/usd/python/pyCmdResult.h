#ifndef MAVOUSD_PYTHON_CMD_RESULT_H
#define MAVOUSD_PYTHON_CMD_RESULT_H

// The result of a command that stores a list of prims: a record of the code and the list, handed to
// Python as the tuple (code, list), the list a new Python list of its prims in order.

#include "pxr/pxr.h"
#include "pxr/base/tf/pyLock.h"
#include "pxr/base/tf/pyUtils.h"

#include <boost/python/tuple.hpp>

#include <type_traits>

template <typename T>
struct PyCmdResultToTupleConverter {
    typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type ResultType;
    bool convertible() const { return true; }
    PyObject *operator()(T result) const {
        PXR_NS::TfPyLock lock;
        boost::python::list prims = PXR_NS::TfPyCopySequenceToList(result.second);
        boost::python::tuple tuple = boost::python::make_tuple(result.first, prims);
        return boost::python::incref(tuple.ptr());
    }
    PyTypeObject *get_pytype() { return &PyTuple_Type; }
};

/// Return-value policy of the export bindings.
struct CmdResultToTuple {
    template <typename T>
    struct apply {
        typedef PyCmdResultToTupleConverter<T> type;
    };
};

#endif
