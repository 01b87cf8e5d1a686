#include "vertcopy/maya/YmVertCopyRegister.h"

#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MPxNode.h>
#include <maya/MString.h>

#include <sys/resource.h>

#include "vertcopy/maya/YmVertCopyCmd.h"
#include "vertcopy/maya/YmVertCopyNode.h"

namespace ymVertCopy {

bool registered_ymVertCopy_cmd = false;
bool registered_ymvertcopy_cmd = false;
bool registered_ymVertCopy_node = false;

const char* const kPaintSetupScript =
    "{\n"
    "  int $ns[1] = makePaintable(\"-q\",\"nurbsSurface\",\"ymVertCopySrc\");\n"
    "  if (!$ns[0])\n"
    "    makePaintable(\"-at\",\"doubleArray\",\"nurbsSurface\",\"ymVertCopySrc\");\n"
    "  int $nd[1] = makePaintable(\"-q\",\"nurbsSurface\",\"ymVertCopyDrv\");\n"
    "  if (!$nd[0])\n"
    "    makePaintable(\"-at\",\"doubleArray\",\"nurbsSurface\",\"ymVertCopyDrv\");\n"
    "  int $ms[1] = makePaintable(\"-q\",\"mesh\",\"ymVertCopySrc\");\n"
    "  if (!$ms[0])\n"
    "    makePaintable(\"-at\",\"doubleArray\",\"mesh\",\"ymVertCopySrc\");\n"
    "  int $md[1] = makePaintable(\"-q\",\"mesh\",\"ymVertCopyDrv\");\n"
    "  if (!$md[0])\n"
    "    makePaintable(\"-at\",\"doubleArray\",\"mesh\",\"ymVertCopyDrv\");\n"
    "}\n";

void raiseStackLimit() {
    const rlim_t kWanted = rlim_t(0x4000000);
    struct rlimit rl;
    if (getrlimit(RLIMIT_STACK, &rl) != 0) return;
    if (rl.rlim_cur != RLIM_INFINITY && rl.rlim_cur < kWanted) {
        rl.rlim_cur = (rl.rlim_max != RLIM_INFINITY && rl.rlim_max < kWanted) ? rl.rlim_max : kWanted;
        (void)setrlimit(RLIMIT_STACK, &rl);
    }
}

}  // namespace ymVertCopy

namespace {

int init_count = 0;

const MString kCommand("ymVertCopy");
const MString kCommandLower("ymvertcopy");
const MString kNodeType("ymVertCopy");

}  // namespace

using namespace ymVertCopy;

MStatus initializePlugin_vertcopy(MObject, MFnPlugin& plugin) {
    if (++init_count > 1) return MStatus::kSuccess;
    raiseStackLimit();
    // A failed first initialisation takes back what it registered and does not count as a user, so
    // that a later load tries again.
    MStatus st = plugin.registerCommand(kCommand, ymVertCopyCmd::creator);
    if (!st) {
        --init_count;
        return st;
    }
    registered_ymVertCopy_cmd = true;
    st = plugin.registerCommand(kCommandLower, ymVertCopyCmd::creator);
    if (!st) {
        registered_ymVertCopy_cmd = false;
        plugin.deregisterCommand(kCommand);
        --init_count;
        return st;
    }
    registered_ymvertcopy_cmd = true;
    st = plugin.registerNode(kNodeType, ymVertCopyNode::id, ymVertCopyNode::creator, ymVertCopyNode::initialize,
                             MPxNode::kDependNode);
    if (!st) {
        registered_ymvertcopy_cmd = false;
        plugin.deregisterCommand(kCommandLower);
        registered_ymVertCopy_cmd = false;
        plugin.deregisterCommand(kCommand);
        --init_count;
        return st;
    }
    registered_ymVertCopy_node = true;
    MGlobal::executeCommand(MString(kPaintSetupScript), false, false);
    return MStatus::kSuccess;
}

MStatus uninitializePlugin_vertcopy(MObject, MFnPlugin& plugin) {
    if (--init_count > 0) return MStatus::kSuccess;
    if (init_count < 0) init_count = 0;
    MStatus node = MStatus::kSuccess, lower = MStatus::kSuccess, upper = MStatus::kSuccess;
    if (registered_ymVertCopy_node) {
        node = plugin.deregisterNode(ymVertCopyNode::id);
        if (node) registered_ymVertCopy_node = false;
    }
    if (registered_ymvertcopy_cmd) {
        lower = plugin.deregisterCommand(kCommandLower);
        if (lower) registered_ymvertcopy_cmd = false;
    }
    if (registered_ymVertCopy_cmd) {
        upper = plugin.deregisterCommand(kCommand);
        if (upper) registered_ymVertCopy_cmd = false;
    }
    if (!node) return node;
    if (!lower) return lower;
    return upper;
}
