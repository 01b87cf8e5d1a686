#ifndef USDPY_MODULES_CONVERTERS_H
#define USDPY_MODULES_CONVERTERS_H

// Conversions the layer's extension modules register with Boost.Python: C++ containers from any
// Python sequence (a str is not taken for one), and C++ containers to new Python lists.

#include "pxr/pxr.h"

#include <boost/python.hpp>

#include <utility>

namespace usdpy {

namespace bp = boost::python;

inline bool isSequence(PyObject *obj) {
    return obj && PySequence_Check(obj) && !PyUnicode_Check(obj) && !PyBytes_Check(obj);
}

/// Container from a sequence whose every item converts to its element type.
template <class Container>
struct SequenceFromPython {
    typedef typename Container::value_type Elem;
    SequenceFromPython() {
        bp::converter::registry::push_back(&convertible, &construct, bp::type_id<Container>());
    }
    static void *convertible(PyObject *obj) {
        if (!isSequence(obj))
            return nullptr;
        const Py_ssize_t n = PySequence_Size(obj);
        if (n < 0) {
            PyErr_Clear();
            return nullptr;
        }
        for (Py_ssize_t i = 0; i < n; ++i) {
            bp::handle<> item(bp::allow_null(PySequence_GetItem(obj, i)));
            if (!item) {
                PyErr_Clear();
                return nullptr;
            }
            if (!bp::extract<Elem>(item.get()).check())
                return nullptr;
        }
        return obj;
    }
    static void construct(PyObject *obj, bp::converter::rvalue_from_python_stage1_data *data) {
        void *storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<Container> *>(data)->storage.bytes;
        const Py_ssize_t n = PySequence_Size(obj);
        Container *c = new (storage) Container(static_cast<size_t>(n));
        for (Py_ssize_t i = 0; i < n; ++i) {
            bp::handle<> item(PySequence_GetItem(obj, i));
            (*c)[static_cast<size_t>(i)] = bp::extract<Elem>(item.get())();
        }
        data->convertible = storage;
    }
};

/// Container to a new Python list.
template <class Container>
struct SequenceToList {
    static PyObject *convert(Container const &c) {
        bp::list l;
        for (auto const &item : c)
            l.append(item);
        return bp::incref(l.ptr());
    }
    static PyTypeObject const *get_pytype() { return &PyList_Type; }
};

/// == and != of a bound value with any Python object: equal when the object converts to T and
/// compares equal.
template <class T>
bool pyEqual(T const &a, bp::object const &b) {
    bp::extract<T> e(b);
    if (!e.check()) return false;
    const T value = e();
    return a == value;
}
template <class T>
bool pyNotEqual(T const &a, bp::object const &b) { return !pyEqual(a, b); }

template <class Container>
void registerListConversions() {
    SequenceFromPython<Container>();
    bp::to_python_converter<Container, SequenceToList<Container>, true>();
}

}  // namespace usdpy

#endif
