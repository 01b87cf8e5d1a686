// Connecting debris nodes to braid curves.
#include "ConnectBraidDebrisCmd.h"

#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>

#include "ConnectBraidWindMotionNodeCmd.h"
#include "MayaBraidDebrisNode.h"

namespace {

const char* const kConnectHelp =
    "ymMavoConnectBraidDebrisToCurve\n\n"
    "    Connect debris nodes to braid curves.\n"
    "    This effectively transfers the debris attributes from the debris node to the braid curves.\n\n"
    "    Use with selected debris nodes and curves.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char* const kDisconnectHelp =
    "ymMavoDisconnectBraidDebrisFromCurve\n\n"
    "    Disconnect debris nodes from braid curves.\n"
    "    The debris attributes will be removed from the braid curves.\n\n"
    "    Use with selected debris nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

}  // namespace

MStatus DebrisConnector::initialize(const MArgList& args, const MSyntax& syntax) {
    MStatus status;
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    if (parsed.help) return MS::kSuccess;
    for (const MDagPath& path : BraidCommandShapePaths(parsed.db, false)) {
        const MObject node = path.node();
        MFnDependencyNode fn(node, &status);
        if (!status) continue;
        if (fn.typeId() == MayaBraidDebrisNode::id)
            debrisNodes.push_back(path);
        else if (IsBraidCurve(node))
            curves.push_back(path);
    }
    if (debrisNodes.empty()) {
        MGlobal::displayError("Require at least a debris node.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus DebrisConnector::doConnect() {
    // A pair that cannot be connected is passed over; the others still are.
    for (const MDagPath& debris : debrisNodes)
        for (const MDagPath& curve : curves)
            if (MayaBraidDebrisNode::ConnectCurve(curve.node(), debris.node(), modifier)) modifier.doIt();
    return MS::kSuccess;
}

MStatus DebrisConnector::doDisconnect() {
    for (const MDagPath& node : debrisNodes) MayaBraidDebrisNode::DisconnectAllCurves(node.node(), modifier);
    return MS::kSuccess;
}

void DebrisConnector::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ConnectBraidDebrisCmd::ConnectBraidDebrisCmd() : BraidConnectorCommand(kConnectHelp) {}

void* ConnectBraidDebrisCmd::Creator() {
    return new ConnectBraidDebrisCmd;
}

DisconnectBraidDebrisCmd::DisconnectBraidDebrisCmd() : BraidConnectorCommand(kDisconnectHelp) {}

void* DisconnectBraidDebrisCmd::Creator() {
    return new DisconnectBraidDebrisCmd;
}
