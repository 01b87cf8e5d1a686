// pxr.Vt: one array class per value type, made from any sequence of its element type; a Python
// sequence also converts wherever an array is taken.
#include "pxr/base/vt/array.h"

#include "../../support/valueTypes.h"
#include "../pyConverters.h"

#include <boost/python.hpp>

#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

template <class A>
A *newArray(bp::object const &seq) {
    bp::extract<A> e(seq);
    if (!e.check()) {
        PyErr_SetString(PyExc_TypeError, "expected a sequence of the array's element type");
        bp::throw_error_already_set();
    }
    return new A(e());
}

template <class A>
bp::object getItem(A const &a, long i) {
    const long n = long(a.size());
    if (i < 0)
        i += n;
    if (i < 0 || i >= n) {
        PyErr_SetString(PyExc_IndexError, "index out of range");
        bp::throw_error_already_set();
    }
    return bp::object(a[size_t(i)]);
}

template <class A>
std::string arrayRepr(std::string const &name, A const &a) {
    bp::list items;
    for (auto const &v : a)
        items.append(v);
    std::string body = bp::extract<std::string>(bp::str(bp::tuple(items)))();
    return "Vt." + name + "(" + std::to_string(a.size()) + ", " + body + ")";
}

template <class T>
void wrapArray(const char *name) {
    typedef VtArray<T> A;
    static std::string pyName = name;
    usdpy::SequenceFromPython<A>();
    bp::class_<A>(name, bp::init<>())
        .def("__init__", bp::make_constructor(&newArray<A>))
        .def("__len__", &A::size)
        .def("__getitem__", &getItem<A>)
        .def("__eq__", &usdpy::pyEqual<A>)
        .def("__ne__", &usdpy::pyNotEqual<A>)
        .def("__repr__", +[](A const &a) { return arrayRepr(pyName, a); });
}

}  // namespace

void wrapArrays() {
#define USDPY_WRAP_ARRAY(T, ARRAY) wrapArray<T>(#ARRAY);
    USDPY_VALUE_TYPES(USDPY_WRAP_ARRAY)
#undef USDPY_WRAP_ARRAY
}
