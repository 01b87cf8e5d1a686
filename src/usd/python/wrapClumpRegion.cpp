#include "schemaBinding.h"

#include "schema/clumpRegion.h"

#include "pxr/usd/usd/apiSchemaBase.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using jentra::MavoUsdClumpRegion;

namespace {

MAVOUSD_PY_CAN_APPLY_RESULT(MavoUsdClumpRegion_CanApplyResult);

MavoUsdClumpRegion_CanApplyResult wrapCanApply(UsdPrim const &prim, TfToken const &name) {
    std::string whyNot;
    const bool result = MavoUsdClumpRegion::CanApply(prim, name, &whyNot);
    return MavoUsdClumpRegion_CanApplyResult(result, whyNot);
}

MavoUsdClumpRegion getByPath(UsdStagePtr const &stage, SdfPath const &path) { return MavoUsdClumpRegion::Get(stage, path); }
MavoUsdClumpRegion getByName(UsdPrim const &prim, TfToken const &name) { return MavoUsdClumpRegion::Get(prim, name); }
MavoUsdClumpRegion apply(UsdPrim const &prim, TfToken const &name) { return MavoUsdClumpRegion::Apply(prim, name); }

TfTokenVector attributeNames(bool includeInherited, TfToken const &instanceName) {
    return MavoUsdClumpRegion::GetSchemaAttributeNames(includeInherited, instanceName);
}

bool isClumpRegionPath(SdfPath const &path) {
    TfToken scratch;
    return MavoUsdClumpRegion::IsJentraMavoClumpRegionAPIPath(path, &scratch);
}

std::string repr(MavoUsdClumpRegion const &self) {
    return TfStringPrintf("MavoUsd.ClumpRegion(%s, '%s')", TfPyRepr(self.GetPrim()).c_str(), self.GetName().GetText());
}

}  // namespace

void wrapMavoUsdClumpRegion() {
    MavoUsdClumpRegion_CanApplyResult::Wrap<MavoUsdClumpRegion_CanApplyResult>("_CanApplyResult", "whyNot");

    bp::class_<MavoUsdClumpRegion, bp::bases<UsdAPISchemaBase>> cls("ClumpRegion");
    cls.def(bp::init<UsdPrim, TfToken>())
        .def(bp::init<UsdSchemaBase const &, TfToken>());
    const TfType &type = TfType::Find<MavoUsdClumpRegion>();
    if (!type.IsUnknown())
        type.DefinePythonClass(TfPyObjWrapper(cls));
    cls.def("Get", &getByPath, (bp::arg("stage"), bp::arg("path")))
        .def("Get", &getByName, (bp::arg("prim"), bp::arg("name")))
        .staticmethod("Get")
        .def("CanApply", &wrapCanApply, (bp::arg("prim"), bp::arg("name")))
        .staticmethod("CanApply")
        .def("Apply", &apply, (bp::arg("prim"), bp::arg("name")))
        .staticmethod("Apply")
        .def("GetSchemaAttributeNames", &attributeNames,
             (bp::arg("includeInherited") = true, bp::arg("instanceName") = TfToken()),
             bp::return_value_policy<TfPySequenceToList>())
        .staticmethod("GetSchemaAttributeNames")
        .def("_GetStaticTfType", &mavoUsdPython::StaticTfType<MavoUsdClumpRegion>)
        .staticmethod("_GetStaticTfType")
        .def("__bool__", &mavoUsdPython::SchemaBool<MavoUsdClumpRegion>)
        .MAVOUSD_PY_ATTR(MavoUsdClumpRegion, ClumpIDs, IntArray)
        .def("IsJentraMavoClumpRegionAPIPath", &isClumpRegionPath)
        .staticmethod("IsJentraMavoClumpRegionAPIPath")
        .def("__repr__", &repr);
}
