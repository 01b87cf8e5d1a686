// pxr.UsdGeom: the schema classes from Imageable down to Mesh, NurbsCurves and BasisCurves, with
// the accessors scripts use to build curves and meshes.
#include "pxr/base/tf/pyUtils.h"
#include "pxr/base/tf/type.h"
#include "pxr/usd/sdf/types.h"
#include "pxr/usd/usd/pyConversions.h"
#include "pxr/usd/usdGeom/basisCurves.h"
#include "pxr/usd/usdGeom/boundable.h"
#include "pxr/usd/usdGeom/curves.h"
#include "pxr/usd/usdGeom/gprim.h"
#include "pxr/usd/usdGeom/imageable.h"
#include "pxr/usd/usdGeom/mesh.h"
#include "pxr/usd/usdGeom/nurbsCurves.h"
#include "pxr/usd/usdGeom/pointBased.h"
#include "pxr/usd/usdGeom/xformable.h"

#include <boost/python.hpp>

#include <string>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

namespace {

template <class S>
S schemaGet(UsdStagePtr const &stage, SdfPath const &path) { return S::Get(stage, path); }
template <class S>
S schemaDefine(UsdStagePtr const &stage, SdfPath const &path) { return S::Define(stage, path); }
template <class S>
bool schemaBool(S const &s) { return bool(s); }
template <class S>
TfType staticType() { return TfType::Find<S>(); }

template <class S, class Base>
bp::class_<S, bp::bases<Base>> wrapSchema(const char *name) {
    static std::string prefix = std::string("UsdGeom.") + name;
    bp::class_<S, bp::bases<Base>> c(name, bp::init<>());
    c.def(bp::init<UsdPrim>(bp::arg("prim")))
        .def(bp::init<UsdSchemaBase const &>(bp::arg("schemaObj")));
    if (TfType::Find<S>())
        TfType::Find<S>().DefinePythonClass(TfPyObjWrapper(c));
    c.def("Get", &schemaGet<S>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Get")
        .def("GetSchemaAttributeNames", &S::GetSchemaAttributeNames, bp::arg("includeInherited") = true,
             bp::return_value_policy<bp::copy_const_reference>())
        .staticmethod("GetSchemaAttributeNames")
        .def("_GetStaticTfType", &staticType<S>)
        .staticmethod("_GetStaticTfType")
        .def("__bool__", &schemaBool<S>)
        .def("__repr__", +[](S const &s) { return prefix + "(" + TfPyRepr(s.GetPrim()) + ")"; });
    return c;
}

#define USDGEOM_ATTR(S, STEM, TYPE)                                                               \
    def("Get" #STEM "Attr", &S::Get##STEM##Attr)                                                  \
        .def("Create" #STEM "Attr",                                                               \
             +[](S const &s, bp::object defaultValue, bool writeSparsely) {                       \
                 return s.Create##STEM##Attr(UsdPythonToSdfType(TfPyObjWrapper(defaultValue),     \
                                                                SdfValueTypeNames->TYPE),         \
                                             writeSparsely);                                      \
             },                                                                                   \
             (bp::arg("defaultValue") = bp::object(), bp::arg("writeSparsely") = false))

}  // namespace

void wrapUsdGeomSchemas() {
    wrapSchema<UsdGeomImageable, UsdTyped>("Imageable");
    wrapSchema<UsdGeomXformable, UsdGeomImageable>("Xformable").USDGEOM_ATTR(UsdGeomXformable, XformOpOrder, TokenArray);
    wrapSchema<UsdGeomBoundable, UsdGeomXformable>("Boundable").USDGEOM_ATTR(UsdGeomBoundable, Extent, Float3Array);
    wrapSchema<UsdGeomGprim, UsdGeomBoundable>("Gprim")
        .USDGEOM_ATTR(UsdGeomGprim, DisplayColor, Color3fArray)
        .USDGEOM_ATTR(UsdGeomGprim, DoubleSided, Bool);
    wrapSchema<UsdGeomPointBased, UsdGeomGprim>("PointBased")
        .USDGEOM_ATTR(UsdGeomPointBased, Points, Point3fArray)
        .USDGEOM_ATTR(UsdGeomPointBased, Normals, Normal3fArray);
    wrapSchema<UsdGeomCurves, UsdGeomPointBased>("Curves")
        .USDGEOM_ATTR(UsdGeomCurves, CurveVertexCounts, IntArray)
        .USDGEOM_ATTR(UsdGeomCurves, Widths, FloatArray);
    wrapSchema<UsdGeomNurbsCurves, UsdGeomCurves>("NurbsCurves")
        .def("Define", &schemaDefine<UsdGeomNurbsCurves>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Define")
        .USDGEOM_ATTR(UsdGeomNurbsCurves, Order, IntArray)
        .USDGEOM_ATTR(UsdGeomNurbsCurves, Knots, DoubleArray);
    wrapSchema<UsdGeomBasisCurves, UsdGeomCurves>("BasisCurves")
        .def("Define", &schemaDefine<UsdGeomBasisCurves>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Define")
        .USDGEOM_ATTR(UsdGeomBasisCurves, Type, Token)
        .USDGEOM_ATTR(UsdGeomBasisCurves, Basis, Token)
        .USDGEOM_ATTR(UsdGeomBasisCurves, Wrap, Token);
    wrapSchema<UsdGeomMesh, UsdGeomPointBased>("Mesh")
        .def("Define", &schemaDefine<UsdGeomMesh>, (bp::arg("stage"), bp::arg("path")))
        .staticmethod("Define")
        .USDGEOM_ATTR(UsdGeomMesh, FaceVertexCounts, IntArray)
        .USDGEOM_ATTR(UsdGeomMesh, FaceVertexIndices, IntArray)
        .USDGEOM_ATTR(UsdGeomMesh, SubdivisionScheme, Token);
}
