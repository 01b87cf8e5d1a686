// pxr.Gf: the vector classes (constructed from components or any sequence of numbers) and
// Gf.Interval.
#include "pxr/base/gf/interval.h"
#include "pxr/base/gf/vec2d.h"
#include "pxr/base/gf/vec2f.h"
#include "pxr/base/gf/vec2i.h"
#include "pxr/base/gf/vec3d.h"
#include "pxr/base/gf/vec3f.h"
#include "pxr/base/gf/vec3i.h"
#include "pxr/base/gf/vec4d.h"
#include "pxr/base/gf/vec4f.h"
#include "pxr/base/gf/vec4i.h"
#include "pxr/base/tf/stringUtils.h"

#include "../pyConverters.h"

#include <boost/python.hpp>

#include <limits>
#include <sstream>
#include <string>

// Exposes fixed-size vector types and an interval type to Python through Boost.Python. One
// template builds each vector class from shared free functions for indexing, length and printing,
// and also registers a converter that turns a Python sequence into the C++ vector. The interval
// class binds mostly to the C++ members, with small wrappers where a setter is overloaded. The two
// functions outside the unnamed namespace do the registering and must run before Python code uses
// these types.
PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

// Rvalue converter in Boost.Python's two stages: convertible decides whether an object matches,
// then construct builds the vector from it. Once registered, a wrapped function taking V by value
// or const reference also accepts a matching sequence.
template <class V>
struct VecFromSequence {
    typedef typename V::ScalarType S;
    VecFromSequence() { bp::converter::registry::push_back(&convertible, &construct, bp::type_id<V>()); }
    static void *convertible(PyObject *obj) {
        // The length must match exactly, so a two-element list is no match for a three-component
        // vector. PySequence_Size gives -1 and sets a Python error on failure, which is cleared
        // because a mismatch must leave overload resolution free to try other candidates.
        if (!usdpy::isSequence(obj) || PySequence_Size(obj) != Py_ssize_t(V::dimension)) {
            PyErr_Clear();
            return nullptr;
        }
        for (size_t i = 0; i < V::dimension; ++i) {
            // PySequence_GetItem returns a new reference, which the handle releases. allow_null
            // turns a failed fetch into a mismatch instead of a C++ exception.
            bp::handle<> item(bp::allow_null(PySequence_GetItem(obj, Py_ssize_t(i))));
            if (!item || !bp::extract<S>(item.get()).check()) {
                PyErr_Clear();
                return nullptr;
            }
        }
        return obj;
    }
    static void construct(PyObject *obj, bp::converter::rvalue_from_python_stage1_data *data) {
        void *storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<V> *>(data)->storage.bytes;
        // The vector is built in place in memory Boost.Python supplies, so nothing is allocated
        // here.
        V *v = new (storage) V();
        for (size_t i = 0; i < V::dimension; ++i) {
            bp::handle<> item(PySequence_GetItem(obj, Py_ssize_t(i)));
            (*v)[i] = bp::extract<S>(item.get())();
        }
        // Pointing convertible at the storage tells Boost.Python that a constructed object lives
        // there, for it to use and later destroy.
        data->convertible = storage;
    }
};

// Negative indices count from the end: with three components, -1 becomes 2, while -4 becomes -1
// and raises. The IndexError also ends Python iteration, since the class defines no __iter__ and
// Python then calls __getitem__ from 0 upwards until that error.
template <class V>
typename V::ScalarType getItem(V const &v, long i) {
    if (i < 0)
        i += long(V::dimension);
    if (i < 0 || i >= long(V::dimension)) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        bp::throw_error_already_set();
    }
    return v[size_t(i)];
}

template <class V>
void setItem(V &v, long i, typename V::ScalarType s) {
    if (i < 0)
        i += long(V::dimension);
    if (i < 0 || i >= long(V::dimension)) {
        PyErr_SetString(PyExc_IndexError, "list index out of range");
        bp::throw_error_already_set();
    }
    v[size_t(i)] = s;
}

template <class V>
size_t vecLen(V const &) { return V::dimension; }

// Formats through Python's own repr, so numbers print as Python prints them. A float component is
// widened to double first: 0.1f shows as 0.10000000149011612.
template <class S>
std::string scalarRepr(S s) {
    return bp::extract<std::string>(bp::str(bp::object(s).attr("__repr__")()))();
}

template <class V>
std::string vecRepr(std::string const &name, V const &v) {
    std::string out = "Gf." + name + "(";
    for (size_t i = 0; i < V::dimension; ++i) {
        if (i)
            out += ", ";
        out += scalarRepr(v[i]);
    }
    return out + ")";
}

template <class V, class... Ctor>
void wrapVec(const char *name, Ctor... ctor) {
    // Static so that the __repr__ lambda can use it without a capture; only a captureless lambda
    // converts to the plain function pointer passed to def. Each instantiation has its own copy,
    // so the names don't mix.
    static std::string pyName = name;
    bp::class_<V>(name, bp::init<>())
        .def(ctor...)
        .def("__len__", &vecLen<V>)
        .def("__getitem__", &getItem<V>)
        .def("__setitem__", &setItem<V>)
        .def("__eq__", &usdpy::pyEqual<V>)
        .def("__ne__", &usdpy::pyNotEqual<V>)
        .def("__repr__", +[](V const &v) { return vecRepr(pyName, v); })
        .setattr("dimension", size_t(V::dimension));
    // The temporary exists only for its constructor, which registers the sequence converter.
    VecFromSequence<V>();
}

// Gf.Interval's repr writes each bound with its bracket: Gf.Interval([0...1)).
std::string intervalRepr(GfInterval const &i) {
    // Bounds are doubles, so whole numbers keep their decimal: a minimum of 0 closed and a maximum
    // of 1 open give Gf.Interval([0.0...1.0)).
    std::ostringstream out;
    out << "Gf.Interval(" << (i.IsMinClosed() ? "[" : "(") << scalarRepr(i.GetMin()) << "..."
        << scalarRepr(i.GetMax()) << (i.IsMaxClosed() ? "]" : ")") << ")";
    return out.str();
}

// SetMin and SetMax are overloaded in C++, so their plain addresses would be ambiguous in def.
// These four wrappers give each overload a distinct function.
void setMin(GfInterval &i, double v) { i.SetMin(v); }
void setMax(GfInterval &i, double v) { i.SetMax(v); }
void setMinBound(GfInterval &i, double v, bool c) { i.SetMin(v, c); }
void setMaxBound(GfInterval &i, double v, bool c) { i.SetMax(v, c); }

}  // namespace

// Overloads the template of the same name; the calls below pick the template by its explicit type
// argument. Each init must list as many scalars as the vector has components.
void wrapVec() {
    wrapVec<GfVec2i>("Vec2i", bp::init<int, int>());
    wrapVec<GfVec3i>("Vec3i", bp::init<int, int, int>());
    wrapVec<GfVec4i>("Vec4i", bp::init<int, int, int, int>());
    wrapVec<GfVec2f>("Vec2f", bp::init<float, float>());
    wrapVec<GfVec3f>("Vec3f", bp::init<float, float, float>());
    wrapVec<GfVec4f>("Vec4f", bp::init<float, float, float, float>());
    wrapVec<GfVec2d>("Vec2d", bp::init<double, double>());
    wrapVec<GfVec3d>("Vec3d", bp::init<double, double, double>());
    wrapVec<GfVec4d>("Vec4d", bp::init<double, double, double, double>());
}

// The optional flags make one init serve two, three or four arguments. staticmethod has to follow
// the def it names, as it rewraps an attribute already on the class.
void wrapInterval() {
    bp::class_<GfInterval>("Interval", bp::init<>())
        .def(bp::init<double>())
        .def(bp::init<double, double, bp::optional<bool, bool>>())
        .def("GetFullInterval", &GfInterval::GetFullInterval)
        .staticmethod("GetFullInterval")
        // Read-only, as in USD: a bound changes through SetMin and SetMax.
        .add_property("min", &GfInterval::GetMin)
        .add_property("max", &GfInterval::GetMax)
        .add_property("minClosed", &GfInterval::IsMinClosed)
        .add_property("maxClosed", &GfInterval::IsMaxClosed)
        .add_property("minOpen", &GfInterval::IsMinOpen)
        .add_property("maxOpen", &GfInterval::IsMaxOpen)
        .add_property("isEmpty", &GfInterval::IsEmpty)
        .add_property("finite", &GfInterval::IsFinite)
        .def("SetMin", &setMin)
        .def("SetMin", &setMinBound)
        .def("SetMax", &setMax)
        .def("SetMax", &setMaxBound)
        .def("GetMin", &GfInterval::GetMin)
        .def("GetMax", &GfInterval::GetMax)
        .def("IsMinClosed", &GfInterval::IsMinClosed)
        .def("IsMaxClosed", &GfInterval::IsMaxClosed)
        .def("IsMinOpen", &GfInterval::IsMinOpen)
        .def("IsMaxOpen", &GfInterval::IsMaxOpen)
        .def("IsEmpty", &GfInterval::IsEmpty)
        .def("IsFinite", &GfInterval::IsFinite)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def("__repr__", &intervalRepr);
}
