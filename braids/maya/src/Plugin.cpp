// The braid toolset's registration table and the braid help command.
#include "Plugin.h"

#include <cstddef>
#include <iterator>
#include <vector>

#include <maya/MDrawRegistry.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MPxNode.h>
#include <maya/MSceneMessage.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include "../inc/DynamicAttrUtils.h"
#include "ConnectBraidCurveCmd.h"
#include "ConnectBraidDebrisCmd.h"
#include "ConnectBraidDeformerCmd.h"
#include "CurveAttrContext.h"
#include "CurveAttrManip.h"
#include "ConnectBraidWindMotionNodeCmd.h"
#include "ExportFibersCmd.h"
#include "ExportStrandsCmd.h"
#include "MakeIdentityCmd.h"
#include "MayaBraidControlNode.h"
#include "MayaBraidDebrisNode.h"
#include "MayaBraidDeformerNode.h"
#include "MayaBraidGeneratorNode.h"
#include "MayaBraidLayoutNode.h"
#include "MayaBraidManipContext.h"
#include "MayaBraidManipulatorV2.h"
#include "MayaBraidReparamTools.h"
#include "MayaBraidWindMotionNode.h"
#include "RandomizeDebrisCmd.h"
#include "ReconnectDebrisCmd.h"
#include "ReconstructBraidsCmd.h"
#include "MayaBraidCoreNode.h"
#include "SerializeBraidAttrCmd.h"
#include "SetDebrisPathCmd.h"
#include "SetRefPoseCmd.h"
#include "TwistCurveCmd.h"

namespace {

struct NodeRow {
    const char* typeName;
    MTypeId (*typeId)();
    MCreatorFunction creator;
    MInitializeFunction initialize;
    MPxNode::Type kind;
    const MString* classification;
};

// Registration order; deregistration runs backwards.
const NodeRow kNodeRows[] = {
    {"ymBraidGenerator", MayaBraidGeneratorNode::getTypeId, MayaBraidGeneratorNode::creator,
     MayaBraidGeneratorNode::initialize, MPxNode::kLocatorNode, nullptr},
    {"ymBraidController", MayaBraidControlNode::getTypeId, MayaBraidControlNode::creator,
     MayaBraidControlNode::initialize, MPxNode::kDependNode, nullptr},
    {"ymBraidLayout", MayaBraidLayoutNode::getTypeId, MayaBraidLayoutNode::creator, MayaBraidLayoutNode::initialize,
     MPxNode::kDependNode, nullptr},
    {"ymBraidCore", MayaBraidCoreNode::getTypeId, MayaBraidCoreNode::creator, MayaBraidCoreNode::initialize,
     MPxNode::kLocatorNode, &MayaBraidCoreNode::drawClassification},
    {"ymBraidDebris", MayaBraidDebrisNode::getTypeId, MayaBraidDebrisNode::creator, MayaBraidDebrisNode::initialize,
     MPxNode::kLocatorNode, nullptr},
    {"ymBraidDeformer", MayaBraidDeformerNode::getTypeId, MayaBraidDeformerNode::creator,
     MayaBraidDeformerNode::initialize, MPxNode::kLocatorNode, nullptr},
    {"ymBraidWindMotion", MayaBraidWindMotionNode::getTypeId, MayaBraidWindMotionNode::creator,
     MayaBraidWindMotionNode::initialize, MPxNode::kLocatorNode, nullptr},
    {"ymCurveAttrManip", CurveAttrManip::getTypeId, CurveAttrManip::creator, CurveAttrManip::initialize,
     MPxNode::kManipContainer, nullptr},
    {"ymBraidCurveManip", MayaBraidCurveManip::getTypeId, MayaBraidCurveManip::creator, MayaBraidCurveManip::initialize,
     MPxNode::kManipulatorNode, nullptr},
};

struct ContextRow {
    const char* name;
    MCreatorFunction creator;
};

// Registered after the node types; deregistered backwards after the commands.
const ContextRow kContextRows[] = {
    {"ymCurveAttrContext", CurveAttrContextCommand::Creator},
    {"ymBraidManipContext", MayaBraidManipContextCommand::Creator},
};

struct CommandRow {
    const char* name;
    MCreatorFunction creator;
    MCreateSyntaxFunction syntax;
};

// Registration and deregistration order; the help command, without syntax, comes last at load and
// first at unload.
const CommandRow kCommandRows[] = {
    {"ymMavoConnectCurveToBraid", ConnectBraidCurveCmd::Creator, ConnectBraidCurveCmd::GetSyntax},
    {"ymMavoDisconnectCurveFromBraid", DisconnectBraidCurveCmd::Creator, DisconnectBraidCurveCmd::GetSyntax},
    {"ymMavoConnectBraidDebrisToCurve", ConnectBraidDebrisCmd::Creator, ConnectBraidDebrisCmd::GetSyntax},
    {"ymMavoDisconnectBraidDebrisFromCurve", DisconnectBraidDebrisCmd::Creator, DisconnectBraidDebrisCmd::GetSyntax},
    {"ymMavoConnectBraidDeformer", ConnectBraidDeformerCmd::Creator, ConnectBraidDeformerCmd::GetSyntax},
    {"ymMavoDisconnectBraidDeformer", DisconnectBraidDeformerCmd::Creator, DisconnectBraidDeformerCmd::GetSyntax},
    {"ymMavoConnectBraidWindMotionNode", ConnectBraidWindMotionNodeCmd::Creator,
     ConnectBraidWindMotionNodeCmd::GetSyntax},
    {"ymMavoDisconnectBraidWindMotionNode", DisconnectBraidWindMotionNodeCmd::Creator,
     DisconnectBraidWindMotionNodeCmd::GetSyntax},
    {"ymMavoSerializeBraidAttr", SerializeBraidAttrCmd::Creator, SerializeBraidAttrCmd::GetSyntax},
    {"ymMavoDeserializeBraidAttr", DeserializeBraidAttrCmd::Creator, DeserializeBraidAttrCmd::GetSyntax},
    {"ymMavoFindBraidCurves", FindBraidCurvesCmd::Creator, FindBraidCurvesCmd::GetSyntax},
    {"ymMavoReconstructBraids", ReconstructBraidsCmd::Creator, ReconstructBraidsCmd::GetSyntax},
    {"ymMavoSetBraidRefPose", SetRefPoseCommand::Creator, SetRefPoseCommand::GetSyntax},
    {"ymMavoFindBraidDebrisNodes", FindDebrisNodesCmd::Creator, FindDebrisNodesCmd::GetSyntax},
    {"ymMavoReconnectBraidDebrisNodes", ReconnectDebrisNodesCmd::Creator, ReconnectDebrisNodesCmd::GetSyntax},
    {"ymMavoSetBraidDebrisPath", SetDebrisPathCommand::Creator, SetDebrisPathCommand::GetSyntax},
    {"ymMavoRandomizeBraidDebris", RandomizeDebrisCommand::Creator, RandomizeDebrisCommand::GetSyntax},
    {"ymMavoExportBraidCurves", ExportStrandsCurvesCmd::Creator, ExportStrandsCurvesCmd::GetSyntax},
    {"ymMavoExportBraidMeshes", ExportStrandsMeshesCmd::Creator, ExportStrandsMeshesCmd::GetSyntax},
    {"ymMavoExportBakedBraidDebris", ExportBakedDebrisCmd::Creator, ExportBakedDebrisCmd::GetSyntax},
    {"ymMavoExportBraidFlyAwayGuides", ExportFlyAwayGuidesCmd::Creator, ExportFlyAwayGuidesCmd::GetSyntax},
    {"ymMavoMakeTwistCurvesFromBraid", MakeTwistCurvesCommand::Creator, MakeTwistCurvesCommand::GetSyntax},
    {"ymMavoConnectTwistCurvesToBraid", ConnectTwistCurvesCommand::Creator, ConnectTwistCurvesCommand::GetSyntax},
    {"ymMavoBraidFibersExport", BraidFibersExportCmd::Creator, BraidFibersExportCmd::GetSyntax},
    {"ymMavoBraidMakeIdentity", MakeIdentityCommand::Creator, MakeIdentityCommand::GetSyntax},
    {"ymMavoBraidRebuildPrepare", BraidCurveReparamPrepareCmd::Creator, BraidCurveReparamPrepareCmd::GetSyntax},
    {"ymMavoBraidRebuildRestore", BraidCurveReparamRestoreCmd::Creator, BraidCurveReparamRestoreCmd::GetSyntax},
};
const char* const kHelpCommand = "ymMavoTrelix";

// What the last load registered, so that an unload after a partial load takes down exactly that.
std::vector<bool> s_nodeRegistered;
std::vector<bool> s_contextRegistered;
std::vector<bool> s_commandRegistered;
bool s_helpRegistered = false;
bool s_drawOverrideRegistered = false;
bool s_windCallbacks = false;
MCallbackId s_onSceneUpdate = 0;

void SceneUpdateCallback(void*) {
    // A failure leaves the scene operation that sent the message as it was.
    MayaBraidCoreNode::ResetAllTwistCurveConnections();
}

}  // namespace

const char* const TrelixHelpCmd::s_commandsHelp =
    "\n*** Trelix commands ***\n\n"
    "ymMavoConnectCurveToBraid\n    Connect a braid curve to a braid node.\n\n"
    "ymMavoDisconnectCurveFromBraid\n    Disconnect a braid curve from a braid node.\n\n"
    "ymMavoConnectBraidDebrisToCurve\n    Connect debris nodes to braid curves.\n\n"
    "ymMavoDisconnectBraidDebrisFromCurve\n    Disconnect debris nodes from the braid curves.\n\n"
    "ymMavoConnectBraidDeformer\n    Connect deformer nodes to braid curves.\n\n"
    "ymMavoDisconnectBraidDeformer\n    Disconnect deformer nodes from the braid curves.\n\n"
    "ymMavoConnectBraidWindMotionNode\n    Connect wind motion nodes to braid curves.\n\n"
    "ymMavoDisconnectBraidWindMotionNode\n    Disconnect wind motion nodes from the braid curves.\n\n"
    "ymMavoSerializeBraidAttr\n    Convert braid attributes to a string.\n\n"
    "ymMavoDeserializeBraidAttr\n    Recover braid attributes from a serialized string.\n\n"
    "ymMavoFindBraidCurves\n    Find the braid curves in the scene.\n\n"
    "ymMavoReconstructBraids\n    Create a new braid node and connect all braid curves to it.\n\n"
    "ymMavoSetBraidRefPose\n    Initialize the 'reference pose' of the selected braids.\n\n"
    "ymMavoFindBraidDebrisNodes\n    Find the debris nods in the scene.\n\n"
    "ymMavoReconnectBraidDebrisNodes\n    Reconnect the debris nodes to their braid curves.\n\n"
    "ymMavoSetBraidDebrisPath\n    Initialize the 'curves path' of the selected debris nodes.\n\n"
    "ymMavoRandomizeBraidDebris\n    Randomize the input seed of a debris node.\n\n"
    "ymMavoExportBraidCurves\n    Export the strand centerlines as Maya curves.\n\n"
    "ymMavoExportBraidMeshes\n    Export the strand hulls as Maya meshes.\n\n"
    "ymMavoExportBakedBraidDebris\n    Export the baked debris instances as Maya meshes.\n\n"
    "ymMavoExportBraidFlyAwayGuides\n    Export guide curves for flyaway animation.\n\n"
    "ymMavoMakeTwistCurvesFromBraid\n    Generate a twist curve from the normals of a braid curve.\n\n"
    "ymMavoConnectTwistCurvesToBraid\n    Connect the twist curves to a braid node.\n\n"
    "ymMavoBraidFibersExport\n    Export the fibers as a Bake or YCF file.\n\n"
    "ymMavoBraidMakeIdentity\n    Freeze transforms with support for curve normals.\n\n"
    "ymMavoBraidRebuildPrepare\n    Prepare the radius/normal samples for a rebuild operation.\n\n"
    "ymMavoBraidRebuildRestore\n    Update the radius/normal samples according to the current curve parameterisation.\n\n";

TrelixHelpCmd::~TrelixHelpCmd() = default;

MStatus TrelixHelpCmd::doIt(const MArgList&) {
    MGlobal::displayInfo(s_commandsHelp);
    return MS::kSuccess;
}

void* TrelixHelpCmd::Creator() {
    return new TrelixHelpCmd;
}

MStatus initializePlugin_braids(MObject, MFnPlugin& plugin) {
    s_nodeRegistered.assign(std::size(kNodeRows), false);
    s_contextRegistered.assign(std::size(kContextRows), false);
    s_commandRegistered.assign(std::size(kCommandRows), false);
    s_helpRegistered = false;
    s_drawOverrideRegistered = false;
    MStatus status;
    for (std::size_t k = 0; k < std::size(kNodeRows); ++k) {
        const NodeRow& row = kNodeRows[k];
        status = row.classification
                     ? plugin.registerNode(row.typeName, row.typeId(), row.creator, row.initialize, row.kind,
                                           row.classification)
                     : plugin.registerNode(row.typeName, row.typeId(), row.creator, row.initialize, row.kind);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::registerNode");
            return status;
        }
        s_nodeRegistered[k] = true;
    }
    for (std::size_t k = 0; k < std::size(kContextRows); ++k) {
        status = plugin.registerContextCommand(kContextRows[k].name, kContextRows[k].creator);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::registerContextCommand");
            return status;
        }
        s_contextRegistered[k] = true;
    }
    for (std::size_t k = 0; k < std::size(kCommandRows); ++k) {
        const CommandRow& row = kCommandRows[k];
        status = plugin.registerCommand(row.name, row.creator, row.syntax);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::registerCommand");
            return status;
        }
        s_commandRegistered[k] = true;
    }
    // No syntax function: the host hands the help command its arguments unparsed.
    status = plugin.registerCommand(kHelpCommand, TrelixHelpCmd::Creator);
    if (!status) {
        TRELIX_REPORT(status, "MFnPlugin::registerCommand");
        return status;
    }
    s_helpRegistered = true;
    // Registered last: the core node's Viewport 2.0 drawing, under the node's draw classification.
    status = MHWRender::MDrawRegistry::registerDrawOverrideCreator(MayaBraidCoreNode::drawClassification,
                                                                   MayaBraidCoreNodeDrawOverride::registrantId,
                                                                   MayaBraidCoreNodeDrawOverride::Creator);
    if (!status) {
        TRELIX_REPORT(status, "MDrawRegistry::registerDrawOverrideCreator");
        return status;
    }
    s_drawOverrideRegistered = true;
    s_onSceneUpdate = MSceneMessage::addCallback(MSceneMessage::kSceneUpdate, SceneUpdateCallback);
    MayaBraidWindMotionNode::RegisterGlobalCallbacks();
    s_windCallbacks = true;
    return MS::kSuccess;
}

MStatus uninitializePlugin_braids(MObject, MFnPlugin& plugin) {
    if (s_windCallbacks) MayaBraidWindMotionNode::DeregisterGlobalCallbacks();
    s_windCallbacks = false;
    if (s_onSceneUpdate) MMessage::removeCallback(s_onSceneUpdate);
    s_onSceneUpdate = 0;
    MStatus status;
    if (s_helpRegistered) {
        status = plugin.deregisterCommand(kHelpCommand);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::deregisterCommand");
            return status;
        }
        s_helpRegistered = false;
    }
    if (s_drawOverrideRegistered) {
        status = MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(MayaBraidCoreNode::drawClassification,
                                                                         MayaBraidCoreNodeDrawOverride::registrantId);
        if (!status) {
            TRELIX_REPORT(status, "MDrawRegistry::deregisterDrawOverrideCreator");
            return status;
        }
        s_drawOverrideRegistered = false;
    }
    for (std::size_t k = 0; k < s_commandRegistered.size(); ++k) {
        if (!s_commandRegistered[k]) continue;
        status = plugin.deregisterCommand(kCommandRows[k].name);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::deregisterCommand");
            return status;
        }
        s_commandRegistered[k] = false;
    }
    for (std::size_t k = s_contextRegistered.size(); k-- > 0;) {
        if (!s_contextRegistered[k]) continue;
        status = plugin.deregisterContextCommand(kContextRows[k].name);
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::deregisterContextCommand");
            return status;
        }
        s_contextRegistered[k] = false;
    }
    for (std::size_t k = s_nodeRegistered.size(); k-- > 0;) {
        if (!s_nodeRegistered[k]) continue;
        status = plugin.deregisterNode(kNodeRows[k].typeId());
        if (!status) {
            TRELIX_REPORT(status, "MFnPlugin::deregisterNode");
            return status;
        }
        s_nodeRegistered[k] = false;
    }
    return MS::kSuccess;
}
