// Connecting a deformer node to a braid curve and its guide curves, and binding the guides.
#include "ConnectBraidDeformerCmd.h"

#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>

#include "../inc/DynamicAttrUtils.h"
#include "ConnectBraidWindMotionNodeCmd.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidDeformerNode.h"
#include "MayaBraidUtils.h"

namespace {

const char* const kConnectHelp =
    "ymMavoConnectBraidDeformer\n\n"
    "    Connect a deformer node to a braid curve and/or a collection of guide curves (maya curves or quimbo "
    "node).\n"
    "    This effectively transfers the guide attributes from the deformer node to the braid curve.\n\n"
    "    Use with selected deformer node and curve.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n"
    "    -rebind/-rb\n"
    "    Compute new bindings from the current pose of the braid and guide curves.\n\n";

const char* const kDisconnectHelp =
    "ymMavoDisconnectBraidDeformer\n\n"
    "    Disconnect deformer nodes from braid curves.\n"
    "    The deformer attributes will be removed from the braid curves.\n\n"
    "    Use with selected deformer nodes.\n\n"
    "Options:\n\n"
    "    -help/-h\n"
    "    Shows this help.\n\n";

bool IsRodNode(const MFnDependencyNode& fn) {
    const MString type = fn.typeName();
    return type == "ymQmbRodNode" || type == "ymQmbOutputNode";
}

}  // namespace

MString ReconstructForCurveMel(const MString& curvePath) {
    return "ymMavoReconstructBraids -lt " + MelQuoted(curvePath);
}

MStatus DeformerConnector::initialize(const MArgList& args, const MSyntax& syntax) {
    MStatus status;
    const BraidCommandArgs parsed(syntax, args);
    if (!parsed.status) return parsed.status;
    if (parsed.help) return MS::kSuccess;
    if (parsed.db.isFlagSet("-rb")) rebind = true;
    for (const MDagPath& path : BraidCommandShapePaths(parsed.db, false)) {
        const MObject node = path.node();
        MFnDependencyNode fn(node, &status);
        if (!status) continue;
        if (fn.typeId() == MayaBraidDeformerNode::id)
            deformerNodes.push_back(path);
        else if (node.hasFn(MFn::kNurbsCurve))
            (IsBraidCurve(node) ? curves : guideCurves).push_back(path);
        else if (IsRodNode(fn))
            rodNodes.push_back(path);
    }
    if (deformerNodes.empty()) {
        MGlobal::displayError("Require at least a braid deformer node.");
        return MS::kFailure;
    }
    return MS::kSuccess;
}

MStatus DeformerConnector::doConnect() {
    MStatus status = connectAll();
    if (status && rebind && !(status = bindGuides()))
        MGlobal::displayError("Could not bind the guides of braid deformer node '" +
                              deformerNodes[0].partialPathName() + "' to curve '" + curves[0].fullPathName() +
                              "'.");
    // A failed command is not on the undo queue: what its earlier steps made would stay for good.
    if (!status) modifier.undoIt();
    return status;
}

MStatus DeformerConnector::connectAll() {
    if (deformerNodes.size() != 1) {
        MGlobal::displayError("Can only connect a single braid deformer node at a time.");
        return MS::kFailure;
    }
    if (rodNodes.size() > 1) {
        MGlobal::displayError("Cannot connect more than one quimbo node to a braid deformer.");
        return MS::kFailure;
    }
    if (curves.size() > 1) {
        MGlobal::displayError("Cannot connect a braid deformer node to multiple braid curves.");
        return MS::kFailure;
    }
    MStatus status;
    const MObject deformer = deformerNodes[0].node();
    // A curve takes its deformer parameters from one deformer only: one already wired (to this
    // deformer node or another) refuses the connection, and the groomer is told which.
    if (curves.size() == 1 &&
        !(status = MayaBraidDeformerNode::ConnectCurve(curves[0].node(), deformer, modifier))) {
        MGlobal::displayError("Could not connect braid deformer node '" + deformerNodes[0].partialPathName() +
                              "' to curve '" + curves[0].fullPathName() +
                              "': the curve may already be connected to a deformer.");
        return status;
    }
    if (!guideCurves.empty() || !rodNodes.empty()) {
        MPlug guides(deformer, MayaBraidDeformerNode::s_inFlyAwayTipGuides);
        if (rodNodes.empty()) {
            for (unsigned k = 0; k < guideCurves.size(); ++k) {
                MPlug world;
                if (!(status = GetCurveWorldSpacePlug(world, guideCurves[k].node()))) return status;
                if (!(status = modifier.connect(world, guides.elementByLogicalIndex(k)))) {
                    TRELIX_REPORT(status, "MDGModifier::connect");
                    return status;
                }
            }
        } else {
            // The rod node's simulated curves stand for the guide curves given with it.
            MPlug simulated =
                MFnDependencyNode(rodNodes[0].node()).findPlug("simulatedNurbs", false, &status);
            if (!status) {
                TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
                return status;
            }
            if (!(status = modifier.connect(simulated, guides))) {
                TRELIX_REPORT(status, "MDGModifier::connect");
                return status;
            }
        }
    }
    if (!(status = modifier.doIt())) {
        // A guide input takes one curve: one already wired refuses another connection.
        MGlobal::displayError("Could not connect the guides to braid deformer node '" +
                              deformerNodes[0].partialPathName() + "': its guide inputs may already be connected.");
        return status;
    }
    return MS::kSuccess;
}

MStatus DeformerConnector::bindGuides() {
    if (guideCurves.empty()) return MS::kSuccess;
    if (deformerNodes.size() != 1) {
        MGlobal::displayError("Can only bind a single deformer node at a time.");
        return MS::kFailure;
    }
    const MObject deformer = deformerNodes[0].node();
    MObject curve;
    MStatus status = MayaBraidDeformerNode::GetConnectedBraidCurve(curve, deformer);
    if (!status) return status;
    MObject coreNode;
    unsigned braid = 0;
    MDagModifier temporary;
    bool built = false;
    if (!MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, braid, curve)) {
        MDagPath curvePath;
        if (!(status = MDagPath::getAPathTo(curve, curvePath))) return status;
        if (!(status = temporary.commandToExecute(ReconstructForCurveMel(curvePath.fullPathName()))))
            return status;
        if (!(status = temporary.doIt())) return status;
        built = true;
        status = MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, braid, curve);
    }
    MFloatArray refCVs;
    if (status) {
        // Pulling the output brings the braids up to date before the pose is computed.
        MPlug(coreNode, MFnDependencyNode(coreNode).attribute("outUpToDate")).asBool();
        status = MayaBraidDeformerNode::ComputeGuidesRefPose(refCVs, deformer);
    }
    // A core node made only for the computation goes again, also when it failed.
    if (built) temporary.undoIt();
    if (!status) return status;
    MFnFloatArrayData fnData;
    MObject data = fnData.create(refCVs);
    if (!(status = modifier.newPlugValue(MPlug(deformer, MayaBraidDeformerNode::s_inRefGuideCVs), data))) {
        TRELIX_REPORT(status, "MDGModifier::newPlugValue");
        return status;
    }
    return modifier.doIt();
}

MStatus DeformerConnector::doDisconnect() {
    for (const MDagPath& node : deformerNodes)
        MayaBraidDeformerNode::DisconnectAllCurves(node.node(), modifier);
    return MS::kSuccess;
}

void DeformerConnector::showHelp(const char* text) const {
    MGlobal::displayInfo(text);
}

ConnectBraidDeformerCmd::ConnectBraidDeformerCmd() : BraidConnectorCommand(kConnectHelp) {}

void* ConnectBraidDeformerCmd::Creator() {
    return new ConnectBraidDeformerCmd;
}

MSyntax ConnectBraidDeformerCmd::GetSyntax() {
    MSyntax syntax = BraidHelpSyntax();
    syntax.addFlag("-rb", "-rebind");
    return syntax;
}

DisconnectBraidDeformerCmd::DisconnectBraidDeformerCmd() : BraidConnectorCommand(kDisconnectHelp) {}

void* DisconnectBraidDeformerCmd::Creator() {
    return new DisconnectBraidDeformerCmd;
}
