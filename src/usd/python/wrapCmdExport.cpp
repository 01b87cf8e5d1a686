#include "cmdParams.h"
#include "pyCmdResult.h"

#include "usd/CmdExport.h"

#include "pxr/usd/usd/prim.h"

#include <boost/python.hpp>

#include <utility>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using orvo::trelix::usd::CmdExportParams;

namespace {

const char *const kUsage =
    "Usage: Export( braidCurvesPrim [,params] )\n"
    "\n"
    "Export a TrelixCurves prim as a native BasisCurves prim.\n"
    "This can be useful when shipping grooms to 3rd party vendors.\n"
    "\n"
    "Parameters:\n"
    "    stage [pxr::UsdStagePtr]\n"
    "    The output stage, if different from the braid curves stage.\n"
    "    default: pxr::UsdStagePtr()\n"
    "\n"
    "    exportDebris [bool]\n"
    "    Export any debris node as an additional point instancer.\n"
    "    default: true\n"
    "\n"
    "    interval [pxr::GfInterval]\n"
    "    Restrict the animation interval of the TrelixCurves. The exported prim will be considered to be static "
    "outside this interval.\n"
    "    default: pxr::GfInterval::GetFullInterval()\n"
    "\n"
    "    timeCodes [TimeCodes]\n"
    "    A list of time samples at which the TrelixCurves should be exported. Note that the output prims may "
    "contain less samples than given initially, since the braids can be static over a range of samples.\n"
    "    default: TimeCodes()\n"
    "\n"
    "    renderMode [std::string]\n"
    "    Override the render mode of the braid prim. Must be one of {\"RenderModeStrands\",\"RenderModeFibers\"} \n"
    "    default: \"\"\n"
    "\n"
    "    primvars [std::string]\n"
    "    A list of comma-separated primvar names to be generated.\n"
    "    default: \"\"\n"
    "\n"
    "    outPrimPath [std::string]\n"
    "    The path to the output prim, if different from the original prim path.\n"
    "    default: \"\"\n"
    "\n";

std::pair<int, std::vector<UsdPrim>> WrappedCmdExport(UsdPrim const &braidCurves, CmdExportParams const &params) {
    std::pair<int, std::vector<UsdPrim>> result(0, std::vector<UsdPrim>());
    result.first = orvo::trelix::usd::CmdExport(&result.second, braidCurves, params);
    return result;
}

}  // namespace

void wrapCmdExport() {
    bp::class_<CmdExportParams>("_ExportParams", bp::init<>())
        .MAVOUSD_PY_FIELD(CmdExportParams, stage)
        .MAVOUSD_PY_FIELD(CmdExportParams, exportDebris)
        .MAVOUSD_PY_FIELD(CmdExportParams, interval)
        .MAVOUSD_PY_FIELD(CmdExportParams, timeCodes)
        .MAVOUSD_PY_FIELD(CmdExportParams, renderMode)
        .MAVOUSD_PY_FIELD(CmdExportParams, primvars)
        .MAVOUSD_PY_FIELD(CmdExportParams, outPrimPath);
    bp::def("_Export", &WrappedCmdExport, (bp::arg("braidCurves"), bp::arg("params")), kUsage,
            bp::return_value_policy<CmdResultToTuple>());
    bp::def("_ExportResultToString", &orvo::trelix::usd::CmdExportResultToString, bp::arg("resultCode"));
}
