// Connecting braid curves to a wind-motion node.
#include "ConnectBraidWindMotionNodeCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MDGModifier.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidWindMotionNode.h"
#include "MayaWindMotionUtils.h"

namespace {

const char* const kConnectHelp =
    "ymMavoConnectBraidWindMotionNode\n\n"
    "    Connect a wind motion node to a set of braid curves.\n"
    "    This effectively transfers the guide attributes from the deformer node to the braid curve.\n\n"
    "    Use with selected wind motion node and curves.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char* const kDisconnectHelp =
    "ymMavoDisconnectBraidWindMotionNode\n\n"
    "    Disconnect wind motion nodes from braid curves.\n"
    "    The wind motion attributes will be removed from the braid curves.\n\n"
    "    Use with selected wind motion nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

}  // namespace

bool IsBraidCurve(const MObject& node) {
    if (!node.hasFn(MFn::kNurbsCurve)) return false;
    MFnDependencyNode fn(node);
    if (!fn.hasAttribute("TrelixEnable")) return false;
    return fn.findPlug("TrelixEnable", true).asInt() != 0;
}

MStatus WindMotionConnector::initialize(const MArgList& args, const MSyntax& syntax) {
    MStatus status;
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) return MS::kSuccess;
    for (const MDagPath& path : BraidCommandShapePaths(db, false)) {
        const MObject node = path.node();
        MFnDependencyNode fn(node, &status);
        if (!status) continue;
        if (fn.typeId() == MayaBraidWindMotionNode::id)
            windNodes.push_back(path);
        else if (IsBraidCurve(node))
            curves.push_back(path);
    }
    if (windNodes.empty()) {
        MGlobal::displayError("Require at least a wind motion node.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus WindMotionConnector::doConnect() {
    if (windNodes.size() > 1) {
        MGlobal::displayError("Can only connect a single wind motion node at a time.");
        return MS::kFailure;
    }
    std::vector<bool> present;
    MPlug element;
    for (const MDagPath& curve : curves)
        present.push_back(MayaWindMotionInputAttr::GetCurveElement(element, curve.node()));
    for (const MDagPath& curve : curves) {
        const MStatus status = MayaBraidWindMotionNode::ConnectCurve(curve.node(), windNodes[0].node(), modifier);
        if (!status) {
            // A curve takes its wind parameters from one wind motion node only.
            MGlobal::displayError("Could not connect wind motion node '" + windNodes[0].partialPathName() +
                                  "' to curve '" + curve.fullPathName() +
                                  "': the curve may already be connected to a wind motion node.");
            // A failed command is not on the undo queue: the curves connected before this one would
            // stay connected for good. The core node's wind elements their connections added go too,
            // as an undo of the command takes them.
            modifier.undoIt();
            MDGModifier added;
            for (size_t k = 0; k < curves.size(); ++k)
                if (!present[k] && MayaWindMotionInputAttr::GetCurveElement(element, curves[k].node()))
                    added.removeMultiInstance(element, true);
            added.doIt();
            return status;
        }
    }
    const MStatus status = modifier.doIt();
    if (!status) return status;
    for (size_t k = 0; k < curves.size(); ++k)
        if (!present[k] && MayaWindMotionInputAttr::GetCurveElement(element, curves[k].node()))
            addedElements.push_back(element);
    return MS::kSuccess;
}

MStatus WindMotionConnector::doDisconnect() {
    for (const MDagPath& node : windNodes) MayaBraidWindMotionNode::DisconnectAllCurves(node.node(), modifier);
    return MS::kSuccess;
}

void WindMotionConnector::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ConnectBraidWindMotionNodeCmd::ConnectBraidWindMotionNodeCmd() : BraidConnectorCommand(kConnectHelp) {}

void* ConnectBraidWindMotionNodeCmd::Creator() {
    return new ConnectBraidWindMotionNodeCmd;
}

MStatus ConnectBraidWindMotionNodeCmd::undoIt() {
    MStatus status = BraidConnectorCommand::undoIt();
    if (!status) return status;
    WindMotionConnector& c = m_connector;
    if (!c.cleanupQueued) {
        for (const MPlug& element : c.addedElements)
            if (!(status = c.cleanup.removeMultiInstance(element, true))) return status;
        c.cleanupQueued = true;
    }
    if (!(status = c.cleanup.doIt())) return status;
    c.cleanupDone = true;
    return MS::kSuccess;
}

MStatus ConnectBraidWindMotionNodeCmd::redoIt() {
    WindMotionConnector& c = m_connector;
    if (c.cleanupDone) {
        const MStatus status = c.cleanup.undoIt();
        if (!status) return status;
        c.cleanupDone = false;
    }
    return BraidConnectorCommand::redoIt();
}

DisconnectBraidWindMotionNodeCmd::DisconnectBraidWindMotionNodeCmd() : BraidConnectorCommand(kDisconnectHelp) {}

void* DisconnectBraidWindMotionNodeCmd::Creator() {
    return new DisconnectBraidWindMotionNodeCmd;
}
