#ifndef PXR_BASE_TF_PY_RESULT_CONVERSIONS_H
#define PXR_BASE_TF_PY_RESULT_CONVERSIONS_H

/// \file tf/pyResultConversions.h
/// Return-value policies that hand C++ results to Python as new lists and tuples.

#include "pxr/pxr.h"
#include "pxr/base/tf/pyUtils.h"

#include <boost/python/list.hpp>
#include <boost/python/tuple.hpp>

#include <type_traits>
#include <utility>

PXR_NAMESPACE_OPEN_SCOPE

template <typename T>
struct Tf_PySequenceToListConverter {
    typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type SeqType;
    bool convertible() const { return true; }
    PyObject *operator()(T seq) const {
        return boost::python::incref(TfPyCopySequenceToList(seq).ptr());
    }
    PyTypeObject *get_pytype() { return &PyList_Type; }
};

template <typename T>
struct Tf_PyPairToTupleConverter {
    typedef typename std::remove_cv<typename std::remove_reference<T>::type>::type PairType;
    bool convertible() const { return true; }
    PyObject *operator()(T pair) const {
        boost::python::tuple result = boost::python::make_tuple(pair.first, pair.second);
        return boost::python::incref(result.ptr());
    }
    PyTypeObject *get_pytype() { return &PyTuple_Type; }
};

/// Returns a C++ sequence as a new Python list.
struct TfPySequenceToList {
    template <typename T>
    struct apply {
        typedef Tf_PySequenceToListConverter<T> type;
    };
};

/// Returns a std::pair as a Python 2-tuple.
struct TfPyPairToTuple {
    template <typename T>
    struct apply {
        typedef Tf_PyPairToTupleConverter<T> type;
    };
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
