// pxr.Sdf: Sdf.Path (a Python string converts to one), Sdf.AssetPath, Sdf.ValueTypeName with the
// table Sdf.ValueTypeNames, the variability values, and Sdf.Layer's text export and its prim specs
// (Sdf.PrimSpec: its path, name, type name and attributes, each an Sdf.AttributeSpec with its
// default).
#include "pxr/usd/sdf/assetPath.h"
#include "pxr/usd/sdf/layer.h"
#include "pxr/usd/sdf/path.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/sdf/valueTypeName.h"

#include "../../support/pySupportInternal.h"
#include "../pyConverters.h"
#include "../refPtrPointee.h"
#include "pxr/usd/sdf/schema.h"

#include <boost/python.hpp>
#include <boost/python/stl_iterator.hpp>

#include <functional>
#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

std::string pyQuote(std::string const &s) { return bp::extract<std::string>(bp::str(bp::object(s).attr("__repr__")()))(); }

std::string pathRepr(SdfPath const &p) {
    return p.IsEmpty() ? "Sdf.Path.emptyPath" : "Sdf.Path(" + pyQuote(p.GetString()) + ")";
}
std::string pathStr(SdfPath const &p) { return p.GetString(); }
size_t pathHash(SdfPath const &p) { return p.GetHash(); }
std::string pathName(SdfPath const &p) { return p.GetName(); }

std::string assetRepr(SdfAssetPath const &a) { return "Sdf.AssetPath(" + pyQuote(a.GetAssetPath()) + ")"; }
std::string assetPath(SdfAssetPath const &a) { return a.GetAssetPath(); }
std::string assetResolvedPath(SdfAssetPath const &a) { return a.GetResolvedPath(); }

std::string typeNameStr(SdfValueTypeName const &t) { return t.GetAsToken().GetString(); }
std::string typeNameRepr(SdfValueTypeName const &t) { return "Sdf.ValueTypeName(" + pyQuote(typeNameStr(t)) + ")"; }
bool typeNameEq(SdfValueTypeName const &a, bp::object const &b) {
    bp::extract<SdfValueTypeName> t(b);
    if (t.check())
        return a == t();
    bp::extract<std::string> s(b);
    return s.check() && a == s();
}
bool typeNameNe(SdfValueTypeName const &a, bp::object const &b) { return !typeNameEq(a, b); }
size_t typeNameHash(SdfValueTypeName const &t) { return t.GetHash(); }

std::string layerExportToString(SdfLayer const &layer) {
    std::string text;
    layer.ExportToString(&text);
    return text;
}
bool layerExport(SdfLayer const &layer, std::string const &filename, std::string const &comment) {
    return layer.Export(filename, comment);
}
std::string layerIdentifier(SdfLayer const &layer) { return layer.GetIdentifier(); }
// Layers compare and hash by identity, as USD's handles do.
bool layerEq(SdfLayer const &a, bp::object const &b) {
    bp::extract<SdfLayer const &> other(b);
    return other.check() && &other() == &a;
}
bool layerNe(SdfLayer const &a, bp::object const &b) { return !layerEq(a, b); }
size_t layerHash(SdfLayer const &layer) { return std::hash<const SdfLayer *>()(&layer); }
// subLayerPaths reads as a list here (USD gives a list proxy) and takes any sequence of strings.
bp::list layerSubLayerPaths(SdfLayer const &layer) {
    bp::list out;
    for (const std::string &p :
         layer.GetFieldAs<std::vector<std::string>>(SdfPath::AbsoluteRootPath(), SdfFieldKeys->SubLayers))
        out.append(p);
    return out;
}
void layerSetSubLayerPaths(SdfLayer &layer, bp::object const &paths) {
    layer.SetSubLayerPaths(std::vector<std::string>(bp::stl_input_iterator<std::string>(paths),
                                                    bp::stl_input_iterator<std::string>()));
}

// A spec of a layer as Python sees it: the layer it lies in and its path there.
struct PySpec {
    SdfLayerRefPtr layer;
    SdfPath path;
};
struct PyPrimSpec : PySpec {};
struct PyAttributeSpec : PySpec {};

template <class S>
SdfPath specPath(S const &s) {
    return s.path;
}
template <class S>
std::string specName(S const &s) {
    return s.path.IsPrimVariantSelectionPath() ? s.path.GetVariantSelection().second : s.path.GetName();
}
template <class S>
SdfLayerRefPtr specLayer(S const &s) {
    return s.layer;
}
template <class S>
std::string specRepr(S const &s) {
    return "Sdf.Find(" + pyQuote(s.layer->GetIdentifier()) + ", " + pyQuote(s.path.GetString()) + ")";
}
template <class S>
bool specEq(S const &a, S const &b) {
    return a.layer == b.layer && a.path == b.path;
}

std::string primSpecTypeName(PyPrimSpec const &s) {
    return s.layer->GetFieldAs<TfToken>(s.path, SdfFieldKeys->TypeName).GetString();
}
// The prim's attributes by name, in their order.
bp::dict primSpecAttributes(PyPrimSpec const &s) {
    bp::dict out;
    for (const TfToken &name : s.layer->GetFieldAs<TfTokenVector>(s.path, SdfChildrenKeys->PropertyChildren)) {
        const SdfPath p = s.path.AppendProperty(name);
        if (s.layer->GetSpecType(p) == SdfSpecTypeAttribute)
            out[name.GetString()] = PyAttributeSpec{{s.layer, p}};
    }
    return out;
}
bp::object attributeSpecDefault(PyAttributeSpec const &s) {
    VtValue v;
    if (!s.layer->HasField(s.path, SdfFieldKeys->Default, &v))
        return bp::object();
    return Vt_PyValueToPython(v);
}
std::string attributeSpecTypeName(PyAttributeSpec const &s) {
    return s.layer->GetFieldAs<TfToken>(s.path, SdfFieldKeys->TypeName).GetString();
}

// The members every spec class has.
template <class S>
bp::class_<S> wrapSpec(const char *name) {
    bp::class_<S> c(name, bp::no_init);
    c.add_property("path", &specPath<S>)
        .add_property("name", &specName<S>)
        .add_property("layer", &specLayer<S>)
        .def("__eq__", &specEq<S>)
        .def("__repr__", &specRepr<S>);
    return c;
}

// The prim spec at a prim or variant path; None when the layer holds none there.
bp::object layerGetPrimAtPath(SdfLayer &layer, SdfPath const &path) {
    const SdfSpecType t = layer.GetSpecType(path);
    if (t != SdfSpecTypePrim && t != SdfSpecTypeVariant)
        return bp::object();
    return bp::object(PyPrimSpec{{SdfLayerRefPtr(&layer), path}});
}

// The class whose attributes are the value type names (Sdf.ValueTypeNames.Float ...).
struct ValueTypeNamesScope {};

}  // namespace

void wrapPath() {
    bp::class_<SdfPath>("Path", bp::init<>())
        .def(bp::init<std::string const &>())
        .add_property("pathString", bp::make_function(&SdfPath::GetString, bp::return_value_policy<bp::copy_const_reference>()))
        .add_property("name", &pathName)
        .add_property("isEmpty", &SdfPath::IsEmpty)
        .def("IsEmpty", &SdfPath::IsEmpty)
        .def("IsAbsolutePath", &SdfPath::IsAbsolutePath)
        .def("IsPrimPath", &SdfPath::IsPrimPath)
        .def("IsPropertyPath", &SdfPath::IsPropertyPath)
        .def("GetPrimPath", &SdfPath::GetPrimPath)
        .def("GetParentPath", &SdfPath::GetParentPath)
        .def("AppendChild", &SdfPath::AppendChild)
        .def("AppendProperty", &SdfPath::AppendProperty)
        .def("MakeAbsolutePath", &SdfPath::MakeAbsolutePath)
        .def("__str__", &pathStr)
        .def("__repr__", &pathRepr)
        .def("__hash__", &pathHash)
        .def("__eq__", &usdpy::pyEqual<SdfPath>)
        .def("__ne__", &usdpy::pyNotEqual<SdfPath>)
        .setattr("emptyPath", SdfPath::EmptyPath())
        .setattr("absoluteRootPath", SdfPath::AbsoluteRootPath());
    bp::implicitly_convertible<std::string, SdfPath>();
    usdpy::registerListConversions<SdfPathVector>();
}

void wrapAssetPath() {
    bp::class_<SdfAssetPath>("AssetPath", bp::init<>())
        .def(bp::init<std::string const &>())
        .def(bp::init<std::string const &, std::string const &>())
        .add_property("path", &assetPath)
        .add_property("resolvedPath", &assetResolvedPath)
        .def("__repr__", &assetRepr)
        .def("__eq__", &usdpy::pyEqual<SdfAssetPath>)
        .def("__ne__", &usdpy::pyNotEqual<SdfAssetPath>);
    bp::implicitly_convertible<std::string, SdfAssetPath>();
}

void wrapTypes() {
    bp::enum_<SdfVariability>("Variability")
        .value("VariabilityVarying", SdfVariabilityVarying)
        .value("VariabilityUniform", SdfVariabilityUniform)
        .export_values();

    bp::class_<SdfValueTypeName>("ValueTypeName", bp::init<>())
        .add_property("isArray", &SdfValueTypeName::IsArray)
        .add_property("isScalar", &SdfValueTypeName::IsScalar)
        .add_property("scalarType", &SdfValueTypeName::GetScalarType)
        .add_property("arrayType", &SdfValueTypeName::GetArrayType)
        .add_property("cppTypeName", bp::make_function(&SdfValueTypeName::GetCPPTypeName, bp::return_value_policy<bp::copy_const_reference>()))
        .def("__str__", &typeNameStr)
        .def("__repr__", &typeNameRepr)
        .def("__eq__", &typeNameEq)
        .def("__ne__", &typeNameNe)
        .def("__hash__", &typeNameHash)
        .def("__bool__", &SdfValueTypeName::operator bool);

    bp::object names = bp::class_<ValueTypeNamesScope>("ValueTypeNames", bp::no_init);
    const Sdf_ValueTypeNamesType &t = *SdfValueTypeNames;
#define USDPY_NAME(N) names.attr(#N) = t.N; names.attr(#N "Array") = t.N##Array;
    USDPY_NAME(Bool) USDPY_NAME(UChar) USDPY_NAME(Int) USDPY_NAME(UInt) USDPY_NAME(Int64) USDPY_NAME(UInt64)
    USDPY_NAME(Half) USDPY_NAME(Float) USDPY_NAME(Double) USDPY_NAME(TimeCode) USDPY_NAME(String)
    USDPY_NAME(Token) USDPY_NAME(Asset) USDPY_NAME(Int2) USDPY_NAME(Half2) USDPY_NAME(Float2)
    USDPY_NAME(Double2) USDPY_NAME(Int3) USDPY_NAME(Half3) USDPY_NAME(Float3) USDPY_NAME(Double3)
    USDPY_NAME(Int4) USDPY_NAME(Half4) USDPY_NAME(Float4) USDPY_NAME(Double4) USDPY_NAME(Point3h)
    USDPY_NAME(Point3f) USDPY_NAME(Point3d) USDPY_NAME(Vector3h) USDPY_NAME(Vector3f) USDPY_NAME(Vector3d)
    USDPY_NAME(Normal3h) USDPY_NAME(Normal3f) USDPY_NAME(Normal3d) USDPY_NAME(Color3h) USDPY_NAME(Color3f)
    USDPY_NAME(Color3d) USDPY_NAME(Color4h) USDPY_NAME(Color4f) USDPY_NAME(Color4d) USDPY_NAME(Quath)
    USDPY_NAME(Quatf) USDPY_NAME(Quatd) USDPY_NAME(Matrix2d) USDPY_NAME(Matrix3d) USDPY_NAME(Matrix4d)
    USDPY_NAME(Frame4d) USDPY_NAME(TexCoord2h) USDPY_NAME(TexCoord2f) USDPY_NAME(TexCoord2d)
    USDPY_NAME(TexCoord3h) USDPY_NAME(TexCoord3f) USDPY_NAME(TexCoord3d)
#undef USDPY_NAME
}

void wrapLayer() {
    bp::class_<SdfLayer, SdfLayerRefPtr, boost::noncopyable>("Layer", bp::no_init)
        .def("ExportToString", &layerExportToString)
        .def("Export", &layerExport, (bp::arg("filename"), bp::arg("comment") = std::string()))
        .def("GetPrimAtPath", &layerGetPrimAtPath, bp::arg("path"))
        .def("__eq__", &layerEq)
        .def("__ne__", &layerNe)
        .def("__hash__", &layerHash)
        .add_property("identifier", &layerIdentifier)
        .add_property("subLayerPaths", &layerSubLayerPaths, &layerSetSubLayerPaths);
    wrapSpec<PyPrimSpec>("PrimSpec")
        .add_property("typeName", &primSpecTypeName)
        .add_property("attributes", &primSpecAttributes);
    wrapSpec<PyAttributeSpec>("AttributeSpec")
        .add_property("typeName", &attributeSpecTypeName)
        .add_property("default", &attributeSpecDefault);
}
