#include "cmdParams.h"

#include "commands/MavoUsdCmd.h"

#include "pxr/base/tf/pyResultConversions.h"
#include "pxr/usd/usd/prim.h"

#include <boost/python.hpp>

#include <utility>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using MavoUsdCmd::CreateParams;

namespace {

const char *const kUsage =
    "Usage: Create( curvesPrim, meshPrim [,params] )\n"
    "\n"
    "Create a MavoFurNode from a set of curves (basis curves or NURBS) and a target\n"
    "skin surface (mesh).\n"
    "Return value: the output MavoFurNode prim.\n"
    "\n"
    "Parameters:\n"
    "    stage [pxr::UsdStagePtr]\n"
    "    The output stage, if different from the fur node stage.\n"
    "    default: pxr::UsdStagePtr()\n"
    "\n"
    "    numCVsPerStrand [int]\n"
    "    The output number of CVs per strand, or 0 to preserve the original CV count (average).\n"
    "    default: 0\n"
    "\n"
    "    outPrimPath [pxr::SdfPath]\n"
    "    The path to the output prim, if different from the original curves prim path.\n"
    "    default: pxr::SdfPath()\n"
    "\n";

std::pair<int, UsdPrim> WrappedCmdCreate(UsdPrim const &curves, UsdPrim const &mesh, CreateParams const &params) {
    std::pair<int, UsdPrim> result(0, UsdPrim());
    result.first = MavoUsdCmd::Create(&result.second, curves, mesh, params);
    return result;
}

}  // namespace

void wrapMavoCmdCreateFurNode() {
    bp::class_<CreateParams>("_CreateParams", bp::init<>())
        .MAVOUSD_PY_FIELD(CreateParams, stage)
        .MAVOUSD_PY_FIELD(CreateParams, numCVsPerStrand)
        .MAVOUSD_PY_FIELD(CreateParams, outPrimPath);
    bp::def("_Create", &WrappedCmdCreate, (bp::arg("curves"), bp::arg("mesh"), bp::arg("params")), kUsage,
            bp::return_value_policy<TfPyPairToTuple>());
    bp::def("_CreateResultToString", &MavoUsdCmd::CreateResultToString, bp::arg("resultCode"));
}
