#ifndef MAVOUSD_PYTHON_SCHEMA_BINDING_H
#define MAVOUSD_PYTHON_SCHEMA_BINDING_H

// What every bound schema class of the two modules offers: constructors, the tie of its TfType to
// the Python class, the statics, the truth value, the attribute and relationship accessors and the
// repr. Each wrap file gives its class's own table.

#include "pxr/pxr.h"
#include "pxr/base/tf/pyAnnotatedBoolResult.h"
#include "pxr/base/tf/pyObjWrapper.h"
#include "pxr/base/tf/pyResultConversions.h"
#include "pxr/base/tf/pyUtils.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/pyConversions.h"
#include "pxr/usd/usd/schemaBase.h"

#include <boost/python.hpp>

#include <string>

namespace mavoUsdPython {

namespace bp = boost::python;

/// The class with its base and its three constructors, tied to its TfType when the type system
/// knows it.
template <class S, class Base>
bp::class_<S, bp::bases<Base>> DefineSchemaClass(const char *name) {
    bp::class_<S, bp::bases<Base>> cls(name);
    cls.def(bp::init<PXR_NS::UsdPrim>(bp::arg("prim")))
        .def(bp::init<PXR_NS::UsdSchemaBase const &>(bp::arg("schemaObj")));
    const PXR_NS::TfType &type = PXR_NS::TfType::Find<S>();
    if (!type.IsUnknown())
        type.DefinePythonClass(PXR_NS::TfPyObjWrapper(cls));
    return cls;
}

template <class S>
S SchemaGet(PXR_NS::UsdStagePtr const &stage, PXR_NS::SdfPath const &path) { return S::Get(stage, path); }
template <class S>
S SchemaDefine(PXR_NS::UsdStagePtr const &stage, PXR_NS::SdfPath const &path) { return S::Define(stage, path); }
template <class S>
S SchemaApply(PXR_NS::UsdPrim const &prim) { return S::Apply(prim); }
template <class S>
PXR_NS::TfType StaticTfType() { return PXR_NS::TfType::Find<S>(); }
template <class S>
bool SchemaBool(S const &s) { return bool(s); }
template <class S>
PXR_NS::TfTokenVector SchemaAttributeNames(bool includeInherited) { return S::GetSchemaAttributeNames(includeInherited); }

/// The repr: the class's format with the prim's own repr for its "%s".
template <class S>
std::string SchemaRepr(const char *format, S const &s) {
    return PXR_NS::TfStringPrintf(format, PXR_NS::TfPyRepr(s.GetPrim()).c_str());
}

/// The CanApply of a single-apply schema: the schema's answer and reason, nothing added.
template <class Result, class S>
Result WrapCanApply(PXR_NS::UsdPrim const &prim) {
    std::string whyNot;
    const bool result = S::CanApply(prim, &whyNot);
    return Result(result, whyNot);
}

/// Statics of a typed schema: Get, Define, GetSchemaAttributeNames, _GetStaticTfType, __bool__.
template <class S, class C>
void AddTypedStatics(C &cls) {
    cls.def("Get", &SchemaGet<S>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Get")
        .def("Define", &SchemaDefine<S>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Define")
        .def("GetSchemaAttributeNames", &SchemaAttributeNames<S>, bp::arg("includeInherited") = true,
             bp::return_value_policy<PXR_NS::TfPySequenceToList>())
        .staticmethod("GetSchemaAttributeNames")
        .def("_GetStaticTfType", &StaticTfType<S>)
        .staticmethod("_GetStaticTfType")
        .def("__bool__", &SchemaBool<S>);
}

/// Statics of a single-apply API schema: Get, CanApply, Apply, GetSchemaAttributeNames,
/// _GetStaticTfType, __bool__.
template <class S, class Result, class C>
void AddSingleApplyStatics(C &cls) {
    cls.def("Get", &SchemaGet<S>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Get")
        .def("CanApply", &WrapCanApply<Result, S>, bp::arg("prim"))
        .staticmethod("CanApply")
        .def("Apply", &SchemaApply<S>, bp::arg("prim"))
        .staticmethod("Apply")
        .def("GetSchemaAttributeNames", &SchemaAttributeNames<S>, bp::arg("includeInherited") = true,
             bp::return_value_policy<PXR_NS::TfPySequenceToList>())
        .staticmethod("GetSchemaAttributeNames")
        .def("_GetStaticTfType", &StaticTfType<S>)
        .staticmethod("_GetStaticTfType")
        .def("__bool__", &SchemaBool<S>);
}

}  // namespace mavoUsdPython

/// Get<STEM>Attr and Create<STEM>Attr(defaultValue=None, writeSparsely=False), the default value
/// converted to the value type TYPE (an entry of SdfValueTypeNames); a value that does not convert
/// writes no default.
#define MAVOUSD_PY_ATTR(CLS, STEM, TYPE)                                                          \
    def("Get" #STEM "Attr", &CLS::Get##STEM##Attr)                                                \
        .def("Create" #STEM "Attr",                                                               \
             +[](CLS const &self, boost::python::object defaultValue, bool writeSparsely) {       \
                 return self.Create##STEM##Attr(                                                  \
                     PXR_NS::UsdPythonToSdfType(PXR_NS::TfPyObjWrapper(defaultValue),             \
                                                PXR_NS::SdfValueTypeNames->TYPE),                 \
                     writeSparsely);                                                              \
             },                                                                                   \
             (boost::python::arg("defaultValue") = boost::python::object(),                       \
              boost::python::arg("writeSparsely") = false))

/// Get<STEM>Rel() and Create<STEM>Rel().
#define MAVOUSD_PY_REL(CLS, STEM)                                                                 \
    def("Get" #STEM "Rel", &CLS::Get##STEM##Rel).def("Create" #STEM "Rel", &CLS::Create##STEM##Rel)

/// __repr__ with the class's format.
#define MAVOUSD_PY_REPR(CLS, FORMAT)                                                              \
    def("__repr__", +[](CLS const &self) { return mavoUsdPython::SchemaRepr(FORMAT, self); })

/// The result class of CanApply of one API schema class.
#define MAVOUSD_PY_CAN_APPLY_RESULT(NAME)                                                         \
    struct NAME : public PXR_NS::TfPyAnnotatedBoolResult<std::string> {                           \
        NAME(bool val, std::string const &msg) : PXR_NS::TfPyAnnotatedBoolResult<std::string>(val, msg) {} \
    }

#endif
