#include "cmdParams.h"

#include "commands/MavoUsdCmd.h"

#include "pxr/usd/usd/prim.h"

#include <boost/python.hpp>

PXR_NAMESPACE_USING_DIRECTIVE

namespace bp = boost::python;

using MavoUsdCmd::AttachDeformerParams;

namespace {

const char *const kUsage =
    "Usage: AttachDeformer( furNodePrim, skinningNodePrim [,params] )\n"
    "\n"
    "Attach guide curves/surfaces to a MavoFurNode prim .\n"
    "This allows the curves/surfaces to deform the strands.\n"
    "\n"
    "The guide primitives must have a valid SkinningNode API schema applied.\n"
    "The SkinningNode API schema contains relevant binding information that\n"
    "allows the Mavo procedural to compute the correct deformation.\n"
    "\n"
    "It is advised to use the ComputeClumps command to extract the appropriate\n"
    "guide prims since this ensures the SkinningNode API schema will be present.\n"
    "\n"
    "Parameters:\n"
    "    stage [pxr::UsdStagePtr]\n"
    "    The output stage, if different from the fur node stage.\n"
    "    default: pxr::UsdStagePtr()\n"
    "\n"
    "    detachExisting [bool]\n"
    "    Detach any skinning primitive that is currently attached to the fur node.\n"
    "    default: true\n"
    "\n"
    "    updateBindings [bool]\n"
    "    Recompute the bindings between the fur node and the guide prim.\n"
    "    default: true\n"
    "\n"
    "    bindPoseTime [double]\n"
    "    The time at which the bind poses should be extracted from the fur node\n"
    "and the skinning node prims.\n"
    "    default: pxr::UsdTimeCode::EarliestTime().GetValue()\n"
    "\n";

}  // namespace

void wrapMavoCmdAttachDeformer() {
    bp::class_<AttachDeformerParams>("_AttachDeformerParams", bp::init<>())
        .MAVOUSD_PY_FIELD(AttachDeformerParams, stage)
        .MAVOUSD_PY_FIELD(AttachDeformerParams, detachExisting)
        .MAVOUSD_PY_FIELD(AttachDeformerParams, updateBindings)
        .MAVOUSD_PY_FIELD(AttachDeformerParams, bindPoseTime);
    bp::def("_AttachDeformer", &MavoUsdCmd::AttachDeformer,
            (bp::arg("furNode"), bp::arg("skinningNode"), bp::arg("params")), kUsage);
    bp::def("_AttachDeformerResultToString", &MavoUsdCmd::AttachDeformerResultToString, bp::arg("resultCode"));
}
