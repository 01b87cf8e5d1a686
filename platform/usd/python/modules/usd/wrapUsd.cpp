// pxr.Usd: stages (held by reference; a weak stage pointer is None when empty or expired), prims,
// attributes, relationships, time codes and the schema bases.
#include "../refPtrPointee.h"

#include "pxr/base/tf/pyUtils.h"
#include "pxr/base/tf/stringUtils.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/usd/apiSchemaBase.h"
#include "pxr/usd/usd/attribute.h"
#include "pxr/usd/usd/editTarget.h"
#include "pxr/usd/usd/prim.h"
#include "pxr/usd/usd/pyConversions.h"
#include "pxr/usd/usd/relationship.h"
#include "pxr/usd/usd/schemaBase.h"
#include "pxr/usd/usd/stage.h"
#include "pxr/usd/usd/timeCode.h"
#include "pxr/usd/usd/typed.h"
#include "pxr/usd/usd/variantSets.h"

#include "../../support/pySupportInternal.h"
#include "../pyConverters.h"

#include <boost/python.hpp>

#include <cstring>
#include <string>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

// ---- stage pointers ------------------------------------------------------------------------------

struct StagePtrToPython {
    static PyObject *convert(UsdStagePtr const &p) {
        if (!p)
            return bp::incref(Py_None);
        return bp::incref(bp::object(UsdStageRefPtr(p)).ptr());
    }
};

struct StagePtrFromPython {
    StagePtrFromPython() { bp::converter::registry::push_back(&convertible, &construct, bp::type_id<UsdStagePtr>()); }
    static void *convertible(PyObject *obj) {
        if (obj == Py_None)
            return obj;
        return bp::converter::get_lvalue_from_python(obj, bp::converter::registered<UsdStage>::converters);
    }
    static void construct(PyObject *obj, bp::converter::rvalue_from_python_stage1_data *data) {
        void *storage = reinterpret_cast<bp::converter::rvalue_from_python_storage<UsdStagePtr> *>(data)->storage.bytes;
        UsdStage *stage = obj == Py_None ? nullptr : static_cast<UsdStage *>(data->convertible);
        new (storage) UsdStagePtr(stage);
        data->convertible = storage;
    }
};

// Usd.Stage.ExportToString: the flattened stage's text (empty, with the error raised, when the
// stage cannot be flattened).
std::string exportToString(UsdStage const& stage, bool addSourceFileComment) {
    std::string text;
    stage.ExportToString(&text, addSourceFileComment);
    return text;
}
// Usd.Stage.Export: the flattened stage, the arguments a dict of strings as USD's binding takes.
bool exportStage(UsdStage const& stage, std::string const& file, bool addSourceFileComment,
                 bp::dict const& args) {
    SdfLayer::FileFormatArguments arguments;
    const bp::list items = args.items();
    for (bp::ssize_t i = 0, n = bp::len(items); i < n; ++i) {
        bp::extract<std::string> key(items[i][0]), value(items[i][1]);
        if (!key.check() || !value.check()) {
            PyErr_SetString(PyExc_TypeError, "Export: args must map strings to strings");
            bp::throw_error_already_set();
        }
        arguments[key()] = value();
    }
    return stage.Export(file, addSourceFileComment, arguments);
}
SdfLayerRefPtr flattenStage(UsdStage const& stage, bool addSourceFileComment) {
    return stage.Flatten(addSourceFileComment);
}
SdfLayerRefPtr rootLayer(UsdStage const &stage) { return SdfLayerRefPtr(stage.GetRootLayer()); }
bp::list layerStack(UsdStage const &stage, bool includeSessionLayers) {
    bp::list out;
    for (const SdfLayerHandle &layer : stage.GetLayerStack(includeSessionLayers))
        out.append(SdfLayerRefPtr(layer));
    return out;
}

// Usd.EditTarget: built from a layer of the stage, or for a variant of one.
UsdEditTarget *editTargetFromLayer(SdfLayerRefPtr const &layer) { return new UsdEditTarget(SdfLayerHandle(layer)); }
UsdEditTarget editTargetForLocalLayer(UsdStage &stage, SdfLayerRefPtr const &layer) {
    return stage.GetEditTargetForLocalLayer(SdfLayerHandle(layer));
}
UsdEditTarget editTargetForVariant(SdfLayerRefPtr const &layer, SdfPath const &varSelPath) {
    return UsdEditTarget::ForLocalDirectVariant(SdfLayerHandle(layer), varSelPath);
}
bp::object editTargetLayer(UsdEditTarget const &t) {
    return t.GetLayer() ? bp::object(SdfLayerRefPtr(t.GetLayer())) : bp::object();
}

UsdStageRefPtr createInMemory() { return UsdStage::CreateInMemory(); }
UsdStageRefPtr openStage(std::string const &file) { return UsdStage::Open(file); }
UsdPrim definePrim(UsdStage &stage, SdfPath const &path, TfToken const &typeName) {
    return stage.DefinePrim(path, typeName);
}
bool stageEq(UsdStage const &a, bp::object const &b) {
    bp::extract<UsdStage const &> e(b);
    return e.check() && &a == &e();
}
bool stageNe(UsdStage const &a, bp::object const &b) { return !stageEq(a, b); }
size_t stageHash(UsdStage const &s) { return std::hash<const void *>()(&s); }
std::string stageRepr(UsdStage const &s) { return "Usd.Stage.Open(rootLayer=" + s.GetRootLayer()->GetIdentifier() + ")"; }

// ---- prims, properties -------------------------------------------------------------------------------

bool primIsA(UsdPrim const &p, TfType const &t) { return p.IsA(t); }

std::string primRepr(UsdPrim const &p) {
    if (p)
        return "Usd.Prim(<" + p.GetPath().GetString() + ">)";
    return p.GetPath().IsEmpty() ? "invalid null prim" : "invalid expired prim <" + p.GetPath().GetString() + ">";
}
template <class O>
size_t objHash(O const &o) { return o.GetPath().GetHash(); }
template <class O>
bool objValid(O const &o) { return o.IsValid(); }
template <class O>
TfToken objName(O const &o) { return o.GetName(); }
template <class O>
SdfPath objPath(O const &o) { return o.GetPath(); }
template <class O>
UsdStagePtr objStage(O const &o) { return o.GetStage(); }

UsdAttribute createAttribute(UsdPrim const &p, TfToken const &name, SdfValueTypeName const &type, bool custom,
                             SdfVariability variability) {
    return p.CreateAttribute(name, type, custom, variability);
}
UsdRelationship createRelationship(UsdPrim const &p, TfToken const &name, bool custom) {
    return p.CreateRelationship(name, custom);
}

std::string propRepr(std::string const &kind, UsdProperty const &p) {
    return primRepr(p.GetPrim()) + "." + kind + "(" + TfPyRepr(p.GetName().GetString()) + ")";
}
std::string attrRepr(UsdAttribute const &a) { return propRepr("GetAttribute", a); }
std::string relRepr(UsdRelationship const &r) { return propRepr("GetRelationship", r); }

bp::object attrGet(UsdAttribute const &a, UsdTimeCode time) {
    VtValue v;
    if (!a.Get(&v, time))
        return bp::object();
    return Vt_PyValueToPython(v);
}
bool attrSet(UsdAttribute const &a, bp::object const &value, UsdTimeCode time) {
    VtValue v = UsdPythonToSdfType(TfPyObjWrapper(value), a.GetTypeName());
    if (v.IsEmpty()) {
        TF_CODING_ERROR("Type mismatch for attribute <%s>: expected a value of type '%s'", a.GetPath().GetText(),
                        a.GetTypeName().GetAsToken().GetText());
        return false;
    }
    return a.Set(v, time);
}
bp::list attrTimeSamples(UsdAttribute const &a) {
    std::vector<double> times;
    a.GetTimeSamples(&times);
    return TfPyCopySequenceToList(times);
}

SdfPathVector relTargets(UsdRelationship const &r) {
    SdfPathVector targets;
    r.GetTargets(&targets);
    return targets;
}
bool relAddTarget(UsdRelationship const &r, SdfPath const &target) { return r.AddTarget(target); }

std::string timeRepr(UsdTimeCode const &t) {
    if (t.IsDefault())
        return "Usd.TimeCode.Default()";
    if (t == UsdTimeCode::EarliestTime())
        return "Usd.TimeCode.EarliestTime()";
    return "Usd.TimeCode(" + TfPyRepr(t.GetValue()) + ")";
}
UsdTimeCode defaultTime() { return UsdTimeCode::Default(); }
UsdTimeCode earliestTime() { return UsdTimeCode::EarliestTime(); }

bool schemaBool(UsdSchemaBase const &s) { return bool(s); }

// USD's SchemaBase.__getattribute__: on an invalid prim a schema object answers its special
// attributes and the base class's own queries; anything else raises, so that a script cannot go on
// to author through a prim that is not there.
bp::object &objectGetAttribute() {
    static bp::object *original = new bp::object;
    return *original;
}
bp::object schemaGetAttribute(bp::object self, const char *name) {
    static const char *const answered[] = {"GetPrim", "GetPath", "GetSchemaClassPrimDefinition",
                                           "GetSchemaAttributeNames", "GetSchemaKind", "IsAPISchema",
                                           "IsConcrete", "IsTyped", "IsAppliedAPISchema",
                                           "IsMultipleApplyAPISchema"};
    bool allowed =
        (name[0] == '_' && name[1] == '_') || bp::extract<UsdSchemaBase &>(self)().GetPrim().IsValid();
    for (const char *a : answered)
        allowed = allowed || std::strcmp(name, a) == 0;
    if (!allowed) {
        PyErr_SetString(PyExc_RuntimeError, "Accessed schema on invalid prim");
        bp::throw_error_already_set();
    }
    return objectGetAttribute()(self, name);
}
UsdTyped typedGet(UsdStagePtr const &stage, SdfPath const &path) { return UsdTyped::Get(stage, path); }

}  // namespace

void wrapUsdTimeCode() {
    bp::class_<UsdTimeCode>("TimeCode", bp::init<>())
        .def(bp::init<double>())
        .def("Default", &defaultTime)
        .staticmethod("Default")
        .def("EarliestTime", &earliestTime)
        .staticmethod("EarliestTime")
        .def("GetValue", &UsdTimeCode::GetValue)
        .def("IsDefault", &UsdTimeCode::IsDefault)
        .def("IsNumeric", &UsdTimeCode::IsNumeric)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self)
        .def("__repr__", &timeRepr);
    bp::implicitly_convertible<double, UsdTimeCode>();
}

void wrapUsdStage() {
    bp::class_<UsdStage, UsdStageRefPtr, boost::noncopyable>("Stage", bp::no_init)
        .def("CreateInMemory", &createInMemory)
        .staticmethod("CreateInMemory")
        .def("Open", &openStage, bp::arg("filePath"))
        .staticmethod("Open")
        .def("DefinePrim", &definePrim, (bp::arg("path"), bp::arg("typeName") = TfToken()))
        .def("GetPrimAtPath", &UsdStage::GetPrimAtPath, bp::arg("path"))
        .def("GetAttributeAtPath", &UsdStage::GetAttributeAtPath, bp::arg("path"))
        .def("GetRootLayer", &rootLayer)
        .def("GetLayerStack", &layerStack, (bp::arg("includeSessionLayers") = true))
        .def("OverridePrim", &UsdStage::OverridePrim, bp::arg("path"))
        .def("GetEditTarget", &UsdStage::GetEditTarget, bp::return_value_policy<bp::return_by_value>())
        .def("SetEditTarget", &UsdStage::SetEditTarget, bp::arg("editTarget"))
        .def("GetEditTargetForLocalLayer", &editTargetForLocalLayer, bp::arg("layer"))
        .def("ExportToString", &exportToString, (bp::arg("addSourceFileComment") = true))
        .def("Export", &exportStage,
             (bp::arg("filename"), bp::arg("addSourceFileComment") = true, bp::arg("args") = bp::dict()))
        .def("Flatten", &flattenStage, (bp::arg("addSourceFileComment") = true))
        .def("Save", &UsdStage::Save)
        .def("GetDefaultPrim", &UsdStage::GetDefaultPrim)
        .def("SetDefaultPrim", &UsdStage::SetDefaultPrim)
        .def("__eq__", &stageEq)
        .def("__ne__", &stageNe)
        .def("__hash__", &stageHash)
        .def("__repr__", &stageRepr);
    bp::to_python_converter<UsdStagePtr, StagePtrToPython>();
    StagePtrFromPython();
}

bp::list stringList(const std::vector<std::string> &items) {
    bp::list out;
    for (const std::string &s : items)
        out.append(s);
    return out;
}
// Usd.ListPosition is not offered: variants and sets go to the back of the prepended items.
bool addVariant(UsdVariantSet &v, std::string const &name) { return v.AddVariant(name); }
UsdVariantSet addVariantSet(UsdVariantSets &s, std::string const &name) { return s.AddVariantSet(name); }
bp::list variantNames(UsdVariantSet const &v) { return stringList(v.GetVariantNames()); }
bp::object authoredSelection(UsdVariantSet const &v) {
    std::string value;
    return v.HasAuthoredVariantSelection(&value) ? bp::object(value) : bp::object();
}
UsdEditTarget variantEditTarget(UsdVariantSet const &v, bp::object const &layer) {
    if (layer.is_none())
        return v.GetVariantEditTarget();
    return v.GetVariantEditTarget(SdfLayerHandle(bp::extract<SdfLayerRefPtr>(layer)()));
}
bool variantSetValid(UsdVariantSet const &v) { return v.IsValid(); }
UsdPrim variantSetPrim(UsdVariantSet const &v) { return v.GetPrim(); }
std::string variantSetName(UsdVariantSet const &v) { return v.GetName(); }
bp::list variantSetNames(UsdVariantSets const &s) { return stringList(s.GetNames()); }
bp::dict allSelections(UsdVariantSets const &s) {
    bp::dict out;
    for (const auto &kv : s.GetAllVariantSelections())
        out[kv.first] = kv.second;
    return out;
}
UsdVariantSets primVariantSets(UsdPrim const &p) {
    if (!p.IsValid()) {
        PyErr_SetString(PyExc_RuntimeError, "Accessed invalid null prim");
        bp::throw_error_already_set();
    }
    return p.GetVariantSets();
}

void wrapUsdVariantSets() {
    bp::class_<UsdVariantSet>("VariantSet", bp::no_init)
        .def("AddVariant", &addVariant, bp::arg("variantName"))
        .def("GetVariantNames", &variantNames)
        .def("HasAuthoredVariant", &UsdVariantSet::HasAuthoredVariant, bp::arg("variantName"))
        .def("GetVariantSelection", &UsdVariantSet::GetVariantSelection)
        .def("HasAuthoredVariantSelection", &authoredSelection)
        .def("SetVariantSelection", &UsdVariantSet::SetVariantSelection, bp::arg("variantName"))
        .def("ClearVariantSelection", &UsdVariantSet::ClearVariantSelection)
        .def("GetVariantEditTarget", &variantEditTarget, (bp::arg("layer") = bp::object()))
        .def("GetPrim", &variantSetPrim)
        .def("GetName", &variantSetName)
        .def("IsValid", &variantSetValid)
        .def("__bool__", &variantSetValid);
    bp::class_<UsdVariantSets>("VariantSets", bp::no_init)
        .def("AddVariantSet", &addVariantSet, bp::arg("variantSetName"))
        .def("GetNames", &variantSetNames)
        .def("GetVariantSet", &UsdVariantSets::GetVariantSet, bp::arg("variantSetName"))
        .def("HasVariantSet", &UsdVariantSets::HasVariantSet, bp::arg("variantSetName"))
        .def("GetVariantSelection", &UsdVariantSets::GetVariantSelection, bp::arg("variantSetName"))
        .def("SetSelection", &UsdVariantSets::SetSelection, (bp::arg("variantSetName"), bp::arg("variantName")))
        .def("GetAllVariantSelections", &allSelections);
}

void wrapUsdEditTarget() {
    bp::class_<UsdEditTarget>("EditTarget", bp::init<>())
        .def("__init__", bp::make_constructor(&editTargetFromLayer, bp::default_call_policies(), bp::arg("layer")))
        .def("ForLocalDirectVariant", &editTargetForVariant, (bp::arg("layer"), bp::arg("varSelPath")))
        .staticmethod("ForLocalDirectVariant")
        .def("GetLayer", &editTargetLayer)
        .def("MapToSpecPath", &UsdEditTarget::MapToSpecPath, bp::arg("scenePath"))
        .def("IsNull", &UsdEditTarget::IsNull)
        .def("IsValid", &UsdEditTarget::IsValid)
        .def(bp::self == bp::self)
        .def(bp::self != bp::self);
}

void wrapUsdPrim() {
    bp::class_<UsdPrim>("Prim", bp::init<>())
        .def("IsValid", &objValid<UsdPrim>)
        .def("__bool__", &objValid<UsdPrim>)
        .def("GetPath", &objPath<UsdPrim>)
        .def("GetName", &objName<UsdPrim>)
        .def("GetStage", &objStage<UsdPrim>)
        .def("GetTypeName", &UsdPrim::GetTypeName)
        .def("GetParent", &UsdPrim::GetParent)
        .def("GetChild", &UsdPrim::GetChild)
        .def("GetAllChildrenNames", &UsdPrim::GetAllChildrenNames)
        .def("IsDefined", &UsdPrim::IsDefined)
        .def("IsActive", &UsdPrim::IsActive)
        .def("SetActive", &UsdPrim::SetActive, bp::arg("active"))
        .def("IsInstance", &UsdPrim::IsInstance)
        .def("GetPrototype", &UsdPrim::GetPrototype)
        .def("IsA", &primIsA)
        .def("GetAppliedSchemas", &UsdPrim::GetAppliedSchemas)
        .def("GetVariantSets", &primVariantSets)
        .def("GetVariantSet", &UsdPrim::GetVariantSet, bp::arg("variantSetName"))
        .def("HasVariantSets", &UsdPrim::HasVariantSets)
        .def("GetPropertyNames", &UsdPrim::GetPropertyNames)
        .def("GetAuthoredPropertyNames", &UsdPrim::GetAuthoredPropertyNames)
        .def("GetAttribute", &UsdPrim::GetAttribute, bp::arg("attrName"))
        .def("HasAttribute", &UsdPrim::HasAttribute, bp::arg("attrName"))
        .def("CreateAttribute", &createAttribute,
             (bp::arg("name"), bp::arg("typeName"), bp::arg("custom") = true,
              bp::arg("variability") = SdfVariabilityVarying))
        .def("GetRelationship", &UsdPrim::GetRelationship, bp::arg("relName"))
        .def("HasRelationship", &UsdPrim::HasRelationship, bp::arg("relName"))
        .def("CreateRelationship", &createRelationship, (bp::arg("name"), bp::arg("custom") = true))
        .def("__eq__", &usdpy::pyEqual<UsdPrim>)
        .def("__ne__", &usdpy::pyNotEqual<UsdPrim>)
        .def("__hash__", &objHash<UsdPrim>)
        .def("__repr__", &primRepr);
}

// (lower, upper) around the time, () for an attribute with a default and no samples, None for one
// without a value, as 21.08's binding answers.
bp::object attrBracketing(UsdAttribute const &a, double desiredTime) {
    double lower = 0, upper = 0;
    bool hasSamples = false;
    if (!a.GetBracketingTimeSamples(desiredTime, &lower, &upper, &hasSamples))
        return bp::object();
    if (!hasSamples)
        return bp::tuple();
    return bp::make_tuple(lower, upper);
}

void wrapUsdAttribute() {
    bp::class_<UsdAttribute>("Attribute", bp::init<>())
        .def("IsValid", &objValid<UsdAttribute>)
        .def("__bool__", &objValid<UsdAttribute>)
        .def("GetName", &objName<UsdAttribute>)
        .def("GetPath", &objPath<UsdAttribute>)
        .def("GetPrim", &UsdAttribute::GetPrim)
        .def("GetBaseName", &UsdAttribute::GetBaseName)
        .def("GetNamespace", &UsdAttribute::GetNamespace)
        .def("IsCustom", &UsdAttribute::IsCustom)
        .def("IsAuthored", &UsdAttribute::IsAuthored)
        .def("GetTypeName", &UsdAttribute::GetTypeName)
        .def("GetVariability", &UsdAttribute::GetVariability)
        .def("HasValue", &UsdAttribute::HasValue)
        .def("HasAuthoredValue", &UsdAttribute::HasAuthoredValue)
        .def("GetTimeSamples", &attrTimeSamples)
        .def("GetBracketingTimeSamples", &attrBracketing, bp::arg("desiredTime"))
        .def("Get", &attrGet, (bp::arg("time") = UsdTimeCode::Default()))
        .def("Set", &attrSet, (bp::arg("value"), bp::arg("time") = UsdTimeCode::Default()))
        .def("__eq__", &usdpy::pyEqual<UsdAttribute>)
        .def("__ne__", &usdpy::pyNotEqual<UsdAttribute>)
        .def("__hash__", &objHash<UsdAttribute>)
        .def("__repr__", &attrRepr);
}

void wrapUsdRelationship() {
    bp::class_<UsdRelationship>("Relationship", bp::init<>())
        .def("IsValid", &objValid<UsdRelationship>)
        .def("__bool__", &objValid<UsdRelationship>)
        .def("GetName", &objName<UsdRelationship>)
        .def("GetPath", &objPath<UsdRelationship>)
        .def("GetPrim", &UsdRelationship::GetPrim)
        .def("IsCustom", &UsdRelationship::IsCustom)
        .def("GetTargets", &relTargets)
        .def("AddTarget", &relAddTarget, bp::arg("target"))
        .def("SetTargets", &UsdRelationship::SetTargets, bp::arg("targets"))
        .def("HasAuthoredTargets", &UsdRelationship::HasAuthoredTargets)
        .def("__eq__", &usdpy::pyEqual<UsdRelationship>)
        .def("__ne__", &usdpy::pyNotEqual<UsdRelationship>)
        .def("__hash__", &objHash<UsdRelationship>)
        .def("__repr__", &relRepr);
}

void wrapUsdSchemaBase() {
    bp::class_<UsdSchemaBase> schemaBase("SchemaBase", bp::init<>());
    schemaBase.def(bp::init<UsdPrim>(bp::arg("prim")))
        .def(bp::init<UsdSchemaBase const &>(bp::arg("otherSchema")))
        .def("GetPrim", &UsdSchemaBase::GetPrim)
        .def("GetPath", &UsdSchemaBase::GetPath)
        .def("IsConcrete", &UsdSchemaBase::IsConcrete)
        .def("IsTyped", &UsdSchemaBase::IsTyped)
        .def("IsAPISchema", &UsdSchemaBase::IsAPISchema)
        .def("IsAppliedAPISchema", &UsdSchemaBase::IsAppliedAPISchema)
        .def("IsMultipleApplyAPISchema", &UsdSchemaBase::IsMultipleApplyAPISchema)
        .def("GetSchemaAttributeNames", &UsdSchemaBase::GetSchemaAttributeNames,
             bp::arg("includeInherited") = true, bp::return_value_policy<bp::copy_const_reference>())
        .staticmethod("GetSchemaAttributeNames")
        .def("__bool__", &schemaBool);
    objectGetAttribute() = schemaBase.attr("__getattribute__");
    schemaBase.def("__getattribute__", &schemaGetAttribute);

    bp::class_<UsdTyped, bp::bases<UsdSchemaBase>>("Typed", bp::init<>())
        .def(bp::init<UsdPrim>(bp::arg("prim")))
        .def(bp::init<UsdSchemaBase const &>(bp::arg("schemaObj")))
        .def("Get", &typedGet, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Get")
        .def("GetSchemaAttributeNames", &UsdTyped::GetSchemaAttributeNames,
             bp::arg("includeInherited") = true, bp::return_value_policy<bp::copy_const_reference>())
        .staticmethod("GetSchemaAttributeNames");

    bp::class_<UsdAPISchemaBase, bp::bases<UsdSchemaBase>, boost::noncopyable>("APISchemaBase", bp::no_init)
        .def("GetSchemaAttributeNames", &UsdAPISchemaBase::GetSchemaAttributeNames,
             bp::arg("includeInherited") = true, bp::return_value_policy<bp::copy_const_reference>())
        .staticmethod("GetSchemaAttributeNames");
}
