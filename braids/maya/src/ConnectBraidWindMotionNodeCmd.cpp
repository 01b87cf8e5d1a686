// Connecting braid curves to a wind-motion node.
#include "ConnectBraidWindMotionNodeCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidWindMotionNode.h"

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

MSyntax HelpSyntax() {
    MSyntax syntax;
    syntax.addFlag("-h", "-help");
    syntax.setObjectType(MSyntax::kSelectionList, 0);
    syntax.enableQuery(false);
    syntax.enableEdit(false);
    return syntax;
}

}  // namespace

bool IsBraidCurve(const MObject& node) {
    if (!node.hasFn(MFn::kNurbsCurve)) return false;
    MFnDependencyNode fn(node);
    if (!fn.hasAttribute("TrelixEnable")) return false;
    return fn.findPlug("TrelixEnable", true).asInt() != 0;
}

MStatus WindMotionConnector::initialize(const MArgList& args, const MSyntax& syntax) {
    MStatus status;
    MArgDatabase db(syntax, args, &status);
    if (!status) {
        TRELIX_REPORT(status, "MArgDatabase::MArgDatabase");
        return status;
    }
    if (db.isFlagSet("-h")) return MS::kSuccess;
    MSelectionList list;
    db.getObjects(list);
    if (list.length() == 0) MGlobal::getActiveSelectionList(list);
    for (unsigned k = 0; k < list.length(); ++k) {
        MDagPath path;
        if (!list.getDagPath(k, path)) continue;
        path.extendToShape();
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
    for (const MDagPath& curve : curves) {
        const MStatus status = MayaBraidWindMotionNode::ConnectCurve(curve.node(), windNodes[0].node(), modifier);
        if (!status) return status;
    }
    return modifier.doIt();
}

MStatus WindMotionConnector::doDisconnect() {
    for (const MDagPath& node : windNodes) MayaBraidWindMotionNode::DisconnectAllCurves(node.node(), modifier);
    return MS::kSuccess;
}

void WindMotionConnector::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ConnectBraidWindMotionNodeCmd::~ConnectBraidWindMotionNodeCmd() = default;

void* ConnectBraidWindMotionNodeCmd::Creator() {
    return new ConnectBraidWindMotionNodeCmd;
}

MSyntax ConnectBraidWindMotionNodeCmd::GetSyntax() {
    return HelpSyntax();
}

MStatus ConnectBraidWindMotionNodeCmd::doIt(const MArgList& args) {
    const MStatus status = m_connector.initialize(args, syntax());
    if (!status) return status;
    if (m_connector.windNodes.empty() || m_connector.curves.empty()) {
        m_connector.showHelp(kConnectHelp);
        return MS::kSuccess;
    }
    return redoIt();
}

MStatus ConnectBraidWindMotionNodeCmd::redoIt() {
    // Once run, the modifier holds every change: replaying it redoes them exactly.
    if (m_done) return m_connector.modifier.doIt();
    m_done = true;
    return m_connector.doConnect();
}

MStatus ConnectBraidWindMotionNodeCmd::undoIt() {
    return m_connector.modifier.undoIt();
}

bool ConnectBraidWindMotionNodeCmd::isUndoable() const {
    return !m_connector.windNodes.empty() && !m_connector.curves.empty();
}

DisconnectBraidWindMotionNodeCmd::~DisconnectBraidWindMotionNodeCmd() = default;

void* DisconnectBraidWindMotionNodeCmd::Creator() {
    return new DisconnectBraidWindMotionNodeCmd;
}

MSyntax DisconnectBraidWindMotionNodeCmd::GetSyntax() {
    return HelpSyntax();
}

MStatus DisconnectBraidWindMotionNodeCmd::doIt(const MArgList& args) {
    const MStatus status = m_connector.initialize(args, syntax());
    if (!status) return status;
    if (m_connector.windNodes.empty()) {
        m_connector.showHelp(kDisconnectHelp);
        return MS::kSuccess;
    }
    return m_connector.doDisconnect();
}

MStatus DisconnectBraidWindMotionNodeCmd::redoIt() {
    return m_connector.modifier.doIt();
}

MStatus DisconnectBraidWindMotionNodeCmd::undoIt() {
    return m_connector.modifier.undoIt();
}

bool DisconnectBraidWindMotionNodeCmd::isUndoable() const {
    return !m_connector.windNodes.empty();
}
