// Connecting braid curves to a braid core node: gathering, the version upgrade, the input index.
#include "ConnectBraidCurveCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MArgList.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"

namespace {


const char* const kConnectHelp =
    "ymMavoConnectCurveToBraid\n\n"
    "    Connect some curves to a braid node.\n"
    "    The geometry of the braids will be generated according to the braid attributes of the curves.\n\n"
    "    If the curves do not have braid attributes, they will be created and initialized with\n"
    "    default values.\n\n"
    "    Use with selected braid node and curves.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

const char* const kDisconnectHelp =
    "ymMavoDisconnectCurveFromBraid\n\n"
    "    Disconnect curves from a braid node.\n"
    "    The curves will keep their braid attributes.\n\n"
    "    Use with selected curves.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

bool IsBraidCoreNode(const MObject& node) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    return status && fn.typeId() == MayaBraidCoreNode::id;
}

}  // namespace

MStatus CurveToBraidConnector::initialize(const MArgList& args, const MSyntax& syntax) {
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    const MArgDatabase& db = parsed.db;
    if (parsed.help) return MS::kSuccess;
    for (const MDagPath& path : BraidCommandShapePaths(db, false)) {
        const MObject node = path.node();
        if (node.hasFn(MFn::kNurbsCurve)) {
            curves.push_back(path);
        } else if (IsBraidCoreNode(node)) {
            if (!coreNode.isValid()) {
                coreNode = path;
            } else if (!(coreNode == path)) {
                MGlobal::displayError("More than one ymBraidCore has been given.");
                return MS::kFailure;
            }
        }
    }
    if (curves.empty()) {
        MGlobal::displayError("Require at least a nurbs curve.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus CurveToBraidConnector::doConnect() {
    if (!coreNode.isValid()) {
        MGlobal::displayError("Require a valid ymBraidCore node.");
        return MS::kFailure;
    }
    MObject core = coreNode.node();
    unsigned index = 0xFFFFFFFFu;  // before 0: the search starts there
    for (const MDagPath& path : curves) {
        MObject curve = path.node();
        const MString name = path.fullPathName();
        MPlug versionPlug;
        if (!GetBraidAttrVersionPlug(versionPlug, curve, &modifier)) continue;
        const int version = versionPlug.asInt();
        if (version > kBraidAttribVersion) {
            MGlobal::displayWarning("Could not connect curve '" + name +
                                    "' as it was authored with a newer version of Trelix.");
            continue;
        }
        if (version != kBraidAttribVersion) {
            const bool hadEnable = MFnDependencyNode(curve).hasAttribute("TrelixEnable");
            modifier.commandToExecute("ymMavoSerializeBraidAttr " + MelQuoted(name));
            modifier.doIt();
            modifier.commandToExecute("ymMavoDeserializeBraidAttr " + MelQuoted(name));
            modifier.doIt();
            if (version == 1 || hadEnable)
                MGlobal::displayWarning("Updated braid attributes on curve '" + name +
                                        "' as it was authored with a older version of Trelix.");
        }
        index = MayaBraidCoreNode::GetAllBraidAttributes().getNextFreePlugIdx(core, index);
        if (!MayaBraidCoreNode::ConnectCurve(curve, core, index, modifier)) {
            MGlobal::displayWarning("Could not connect curve '" + name + "' to the braid node.");
            continue;
        }
        modifier.doIt();
        const MStatus status = SetTrelixEnable(curve, 1, &modifier);
        if (!status) return status;
    }
    return MS::kSuccess;
}

MStatus CurveToBraidConnector::doDisconnect() {
    for (const MDagPath& path : curves) {
        MObject curve = path.node();
        MPlug worldSpace;
        if (!GetCurveWorldSpacePlug(worldSpace, curve)) continue;
        MPlugArray destinations;
        if (!worldSpace.connectedTo(destinations, false, true)) continue;
        for (unsigned k = 0; k < destinations.length(); ++k) {
            const MPlug& destination = destinations[k];
            if (!destination.isElement()) continue;
            MObject node = destination.node();
            if (!IsBraidCoreNode(node)) continue;
            MStatus status = MayaBraidCoreNode::DisconnectCurve(curve, node, destination.logicalIndex(), modifier);
            if (!status) return status;
            status = modifier.doIt();
            if (!status) {
                TRELIX_REPORT(status, "MDGModifier::doIt");
                return status;
            }
        }
    }
    return MS::kSuccess;
}

void CurveToBraidConnector::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ConnectBraidCurveCmd::ConnectBraidCurveCmd() : BraidConnectorCommand(kConnectHelp) {}

void* ConnectBraidCurveCmd::Creator() {
    return new ConnectBraidCurveCmd;
}

DisconnectBraidCurveCmd::DisconnectBraidCurveCmd() : BraidConnectorCommand(kDisconnectHelp) {}

void* DisconnectBraidCurveCmd::Creator() {
    return new DisconnectBraidCurveCmd;
}
