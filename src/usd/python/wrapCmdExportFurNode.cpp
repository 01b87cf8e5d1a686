#include "cmdParams.h"
#include "pyCmdResult.h"

#include "commands/MavoUsdCmd.h"

#include "pxr/usd/usd/prim.h"

#include <boost/python.hpp>

#include <utility>
#include <vector>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using MavoUsdCmd::ExportParams;

namespace {

const char *const kUsage =
    "Usage: Export( furNodePrim [,params] )\n"
    "\n"
    "Export a MavoFurNode prim as a native BasisCurves prim.\n"
    "This can be useful when shipping grooms to 3rd party vendors.\n"
    "Return value: a list containing the exported prims.\n"
    "\n"
    "Parameters:\n"
    "    stage [pxr::UsdStagePtr]\n"
    "    The output stage, if different from the fur node stage.\n"
    "    default: pxr::UsdStagePtr()\n"
    "\n"
    "    asCubic [bool]\n"
    "    Export cubic curves if set to true, linear curves otherwise.\n"
    "    default: true\n"
    "\n"
    "    exportRatio [float]\n"
    "    Sets the ratio of strands to be exported. A value of 0.1 means only 10% of the strands will be exported.\n"
    "    default: 1.0f\n"
    "\n"
    "    exportWidths [bool]\n"
    "    Export the strand widths, as a vertex attribute.\n"
    "    default: false\n"
    "\n"
    "    exportColors [bool]\n"
    "    Export the strand vertex colors.\n"
    "    default: false\n"
    "\n"
    "    exportDebris [bool]\n"
    "    Export any debris node as an additional point instancer.\n"
    "    default: true\n"
    "\n"
    "    interval [pxr::GfInterval]\n"
    "    Restrict the animation interval of the MavoFurNode. The exported prim will be considered to be static "
    "outside this interval.\n"
    "    default: pxr::GfInterval::GetFullInterval()\n"
    "\n"
    "    timeCodes [TimeCodes]\n"
    "    A list of time samples at which the MavoFurNode should be exported. An empty list means the fur node "
    "should be exported at any relevant time within its animation interval. Note that the output prims may "
    "contain less samples than given initially, since the strands can be static over a range of samples.\n"
    "    default: TimeCodes()\n"
    "\n"
    "    primvars [std::string]\n"
    "    A list of comma-separated primvar names to be generated.\n"
    "    default: \"\"\n"
    "\n"
    "    outPrimPath [pxr::SdfPath]\n"
    "    The path to the output prim, if different from the original prim path.\n"
    "    default: pxr::SdfPath()\n"
    "\n";

std::pair<int, std::vector<UsdPrim>> WrappedCmdExport(UsdPrim const &furNode, ExportParams const &params) {
    std::pair<int, std::vector<UsdPrim>> result(0, std::vector<UsdPrim>());
    result.first = MavoUsdCmd::Export(&result.second, furNode, params);
    return result;
}

}  // namespace

void wrapMavoCmdExportFurNode() {
    bp::class_<ExportParams>("_ExportParams", bp::init<>())
        .MAVOUSD_PY_FIELD(ExportParams, stage)
        .MAVOUSD_PY_FIELD(ExportParams, asCubic)
        .MAVOUSD_PY_FIELD(ExportParams, exportRatio)
        .MAVOUSD_PY_FIELD(ExportParams, exportWidths)
        .MAVOUSD_PY_FIELD(ExportParams, exportColors)
        .MAVOUSD_PY_FIELD(ExportParams, exportDebris)
        .MAVOUSD_PY_FIELD(ExportParams, interval)
        .MAVOUSD_PY_FIELD(ExportParams, timeCodes)
        .MAVOUSD_PY_FIELD(ExportParams, primvars)
        .MAVOUSD_PY_FIELD(ExportParams, outPrimPath);
    bp::def("_Export", &WrappedCmdExport, (bp::arg("furNode"), bp::arg("params")), kUsage,
            bp::return_value_policy<CmdResultToTuple>());
    bp::def("_ExportResultToString", &MavoUsdCmd::ExportResultToString, bp::arg("resultCode"));
}
