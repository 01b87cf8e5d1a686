#ifndef PXR_BASE_TF_PY_ANNOTATED_BOOL_RESULT_H
#define PXR_BASE_TF_PY_ANNOTATED_BOOL_RESULT_H

#include "pxr/pxr.h"
#include "pxr/base/tf/pyLock.h"
#include "pxr/base/tf/pyUtils.h"

#include <boost/python/class.hpp>
#include <boost/python/errors.hpp>
#include <boost/python/make_function.hpp>
#include <boost/python/operators.hpp>
#include <boost/python/return_value_policy.hpp>
#include <boost/python/return_by_value.hpp>

#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// A boolean result with an annotation (a reason, as a rule): true or false in Python, with the
/// annotation as a named property and both reachable by index 0 and 1.
template <class Annotation>
struct TfPyAnnotatedBoolResult {
    TfPyAnnotatedBoolResult() {}
    TfPyAnnotatedBoolResult(bool val, Annotation const &annotation) : _val(val), _annotation(annotation) {}

    bool GetValue() const { return _val; }
    Annotation const &GetAnnotation() const { return _annotation; }

    std::string GetRepr() const {
        return GetValue() ? "True" : "(False, " + TfPyRepr(GetAnnotation()) + ")";
    }

    /// Returns whether the result equals rhs.
    bool operator==(bool rhs) const { return _val == rhs; }
    bool operator!=(bool rhs) const { return _val != rhs; }
    friend bool operator==(bool lhs, TfPyAnnotatedBoolResult const &rhs) { return rhs == lhs; }
    friend bool operator!=(bool lhs, TfPyAnnotatedBoolResult const &rhs) { return rhs != lhs; }

    /// Registers Derived in the current scope under name, with the annotation under annotationName.
    template <class Derived>
    static boost::python::class_<Derived> Wrap(char const *name, char const *annotationName) {
        typedef TfPyAnnotatedBoolResult<Annotation> This;
        using namespace boost::python;
        TfPyLock lock;
        return class_<Derived>(name, no_init)
            .def("__bool__", &This::template _GetValue<Derived>)
            .def("__repr__", &This::template _GetRepr<Derived>)
            .def(self == bool())
            .def(self != bool())
            .def(bool() == self)
            .def(bool() != self)
            .add_property(annotationName, &This::template _GetAnnotation<Derived>)
            .def("__getitem__", &This::template _GetItem<Derived>);
    }

private:
    // The bound functions take the derived class, the one Python knows.
    template <class Derived>
    static bool _GetValue(Derived const &x) { return x.GetValue(); }
    template <class Derived>
    static std::string _GetRepr(Derived const &x) { return x.GetRepr(); }
    template <class Derived>
    static Annotation _GetAnnotation(Derived const &x) { return x.GetAnnotation(); }
    template <class Derived>
    static boost::python::object _GetItem(Derived const &x, int i) {
        if (i == 0)
            return boost::python::object(x._val);
        if (i == 1)
            return boost::python::object(x._annotation);
        PyErr_SetString(PyExc_IndexError, "Index must be 0 or 1.");
        boost::python::throw_error_already_set();
        return boost::python::object();
    }

    bool _val = false;
    Annotation _annotation;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
