// pxr.Tf: tokens as Python strings, Tf.Type, and Tf.ErrorException.
#include "pxr/base/tf/pyUtils.h"
#include "pxr/base/tf/token.h"
#include "pxr/base/tf/type.h"

#include "../../support/pySupportInternal.h"
#include "../pyConverters.h"

#include <boost/python.hpp>

#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

struct TokenToPython {
    static PyObject *convert(TfToken const &t) { return bp::incref(bp::object(t.GetString()).ptr()); }
    static PyTypeObject const *get_pytype() { return &PyUnicode_Type; }
};

struct TokenFromPython {
    TokenFromPython() { bp::converter::registry::push_back(&convertible, &construct, bp::type_id<TfToken>()); }
    static void *convertible(PyObject *obj) { return PyUnicode_Check(obj) ? obj : nullptr; }
    static void construct(PyObject *obj, bp::converter::rvalue_from_python_stage1_data *data) {
        void *storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<TfToken> *>(data)->storage.bytes;
        const char *text = PyUnicode_AsUTF8(obj);
        new (storage) TfToken(text ? text : "");
        data->convertible = storage;
    }
};

std::string typeRepr(TfType const &t) {
    return t.IsUnknown() ? "Tf.Type.Unknown" : "Tf.Type('" + t.GetTypeName() + "')";
}

TfType findByName(std::string const &name) { return TfType::FindByName(name); }

bp::object pythonClass(TfType const &t) { return Tf_PyGetPythonClass(t); }

bp::list baseTypes(TfType const &t) { return TfPyCopySequenceToList(t.GetBaseTypes()); }

bool isA(TfType const &t, TfType const &other) { return t.IsA(other); }

}  // namespace

void wrapToken() {
    bp::to_python_converter<TfToken, TokenToPython, true>();
    TokenFromPython();
    usdpy::registerListConversions<std::vector<TfToken>>();
    usdpy::registerListConversions<std::vector<double>>();
    usdpy::registerListConversions<std::vector<std::string>>();
}

void wrapType() {
    bp::class_<TfType>("Type", bp::init<>())
        .def("FindByName", &findByName)
        .staticmethod("FindByName")
        .add_property("typeName", bp::make_function(&TfType::GetTypeName, bp::return_value_policy<bp::copy_const_reference>()))
        .add_property("isUnknown", &TfType::IsUnknown)
        .add_property("pythonClass", &pythonClass)
        .add_property("baseTypes", &baseTypes)
        .def("IsA", &isA)
        .def("__repr__", &typeRepr)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def("__bool__", &TfType::operator bool);
}

void wrapError() {
    bp::scope().attr("ErrorException") = bp::object(bp::handle<>(bp::borrowed(Tf_PyErrorExceptionClass())));
}
