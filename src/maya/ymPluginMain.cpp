// The entry points Maya calls when it loads and unloads ymMavo.
//
// Load routes the message stream into Maya's displays, prints the banner, registers the data types,
// commands and node types of the tables below, runs the start-up scripts and installs the menu (and,
// in interactive sessions, the shelf and hotkeys). Unload takes everything down in a fixed order.
// Only rows whose classes are part of this build appear in the tables.

#include "YMavoMsgRouting.h"
#include "YMavoMsg.h"
#include "YMMapManager.h"
#include "YmMavoDeformerData.h"
#include "YmMavoBraidCmd.h"
#include "YmMavoCoilCmd.h"
#include "YmMavoCollideCmd.h"
#include "YmMavoColoursCmd.h"
#include "YmMavoConflictingStrandsCmd.h"
#include "YmMavoCreateCmd.h"
#include "YmMavoCurvesCmd.h"
#include "YmMavoDeformerCmd.h"
#include "YmMavoClumpCmd.h"
#include "YmMavoDetectClumpsCmd.h"
#include "YmMavoDisplayPropertyCmd.h"
#include "YmMavoElasticRodCmd.h"
#include "YmMavoExportCmd.h"
#include "YmMavoFieldCmd.h"
#include "YmMavoFieldCurveNode.h"
#include "YmMavoFieldDraw.h"
#include "YmMavoFieldNode.h"
#include "YmMavoHarmonicSolverCmd.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeDraw.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoFurSkinningNode.h"
#include "YmMavoGCDeformerNode.h"
#include "YmMavoGuideCurveDeformerNode.h"
#include "YmMavoHelpCmd.h"
#include "YmMavoInfoCmd.h"
#include "YmMavoMergeCmd.h"
#include "YmMavoPaintCmd.h"
#include "YmMavoSelectCmd.h"
#include "YmMavoSettingsNode.h"
#include "YmMavoSkinningCmd.h"
#include "YmMavoStochasticDeformCmd.h"
#include "YmMavoStrandAttrCmd.h"
#include "YmMavoStrandsCmd.h"
#include "YmMavoVertexUVsCmd.h"
#include "tools/clump/YmMavoClumpAttribute.h"
#include "tools/clump/YmMavoClumpCurveSet.h"
#include "tools/clump/YmMavoClumpToolNode.h"
#include "tools/clump/YmMavoClumpToolContext.h"
#include "tools/clump/YmMavoClumpToolCommand.h"
#include "YmMavoBrushManip.h"
#include "braid/YmMavoBraidNode.h"
#include "coil/YmMavoCoilManip.h"
#include "coil/YmMavoCoilManipContext.h"
#include "coil/YmMavoCoilNode.h"
#include "YmMavoCurveGL.h"
#include "YmMavoCombManip.h"
#include "comb/YmMavoCombContext.h"
#include "comb/YmMavoCombToolCommand.h"
#include "bend/YmMavoBendingContext.h"
#include "bend/YmMavoBendingToolCommand.h"
#include "YmMavoToolNoise.h"
#include "brush/YmMavoBrushContext.h"
#include "cloneStamp/YmMavoCloneStampContext.h"
#include "cloneStamp/YmMavoCloneStampManip.h"
#include "cloneStamp/YmMavoCloneStampToolCommand.h"
#include "brush/YmMavoBrushToolCmd.h"
#include "eccentricity/YmMavoEccentricityContext.h"
#include "eccentricity/YmMavoEccentricityToolCommand.h"
#include "length/YmMavoLengthContext.h"
#include "debris/YmMavoDebrisContext.h"
#include "debris/YmMavoDebrisToolCommand.h"
#include "length/YmMavoLengthToolCommand.h"
#include "smooth/YmMavoSmoothContext.h"
#include "trim/YmMavoTrimContext.h"
#include "trim/YmMavoTrimManip.h"
#include "trim/YmMavoTrimToolCommand.h"
#include "strandSelect/YmMavoStrandSelectContext.h"
#include "strandSelect/YmMavoStrandSelectToolCommand.h"
#include "YmMavoStrandSelectNode.h"
#include "color/YmMavoColorContext.h"
#include "color/YmMavoColorToolCommand.h"
#include "bug/YmMavoBugContext.h"
#include "bug/YmMavoBugToolCommand.h"
#include "shotSculpt/YmMavoSelectionManip.h"
#include "shotSculpt/YmMavoShotSculptContext.h"
#include "shotSculpt/YmMavoShotSculptToolCommand.h"
#include "smooth/YmMavoSmoothToolCommand.h"
#include "wirePin/YmMavoWireDeformerNode.h"
#include "wirePin/YmMavoWirePinFullNode.h"
#include "wirePin/YmMavoWirePinNode.h"
#include "wirePin/YmMavoWirePinContext.h"
#include "wirePin/YmMavoWirePinToolCommand.h"
#include "YmMavoLightManager.h"
#include "ymMavoBuildInfo.h"
#include "Plugin.h"
// The RIB generator factory the fur node publishes.
#include "YmMavoRibGenFactory.h"
#include "ymsMavoRibGen.h"
// The helper library's vertex-copy and pelt commands and nodes, registered under this plug-in.
#include "vertcopy/maya/YmVertCopyRegister.h"
#include "pelt/maya/YmPeltRegister.h"

#include <maya/MDrawRegistry.h>
#include <maya/MFnPlugin.h>
#include <maya/MGlobal.h>
#include <maya/MObject.h>
#include <maya/MPxData.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <cstdio>
#include <iterator>
#include <vector>

namespace {

// Source name for the API error reports; reportIfFailed pairs it with the line of the call that
// failed.
const char* const kThisFile = "src/maya/ymPluginMain";
// Goes into the banner only. No registration depends on it, and the version requirement given to
// MFnPlugin is the separate "Any".
const int kMayaApiVersion = 20220000;

// Viewport 2.0 finds the draw override of a node through its classification string, so the text
// given to registerNode and the text given to the draw registry must be the same. Both tables
// therefore point at one shared string, either one of these four or the drawClassification member
// of the node's class.
const MString fur_node_classification("drawdb/geometry/ymFurNode");
const MString guide_curve_deformer_node_classification("drawdb/geometry/ymFurGuideCurveDeformerNode");
const MString gc_deformer_node_classification("drawdb/geometry/ymFurGCDeformerNode");
const MString braid_node_classification("drawdb/geometry/ymFurBraidNode");

// Every Viewport 2.0 override of the plug-in is registered under this one id.
const MString kDrawRegistrantId("jentra");

// Ties a classification to the function that makes its draw override. The row keeps the address of
// the string, not a copy: static strings of other source files may not be constructed yet when
// this table is, but their addresses are already valid. The other tables point at names and ids
// for the same reason.
struct DrawOverrideRow {
    const MString* classification;
    MHWRender::MDrawRegistry::DrawOverrideCreator creator;
};

// In the order they are registered and deregistered.
const DrawOverrideRow kDrawOverrideRows[] = {
    {&fur_node_classification, ymFurNodeDrawOverride::creator},
    {&guide_curve_deformer_node_classification, ymGuideCurveDeformerNodeDrawOverride::creator},
    {&gc_deformer_node_classification, ymGCDeformerNodeDrawOverride::creator},
    {&braid_node_classification, ymBraidNodeDrawOverride::creator},
    {&YmMavoStrandSelectNode::drawClassification, ymStrandSelectNodeDrawOverride::creator},
    {&YmMavoWireDeformerNode::drawClassification, ymWireDeformerNodeDrawOverride::creator},
    {&YmMavoCoilNode::drawClassification, ymCoilNodeDrawOverride::creator},
    {&YmMavoFieldCurveNode::drawClassification, ymFieldCurveNodeDrawOverride::creator},
    {&YmMavoFieldNode::drawClassification, ymFieldNodeDrawOverride::creator},
};

// A custom data type to register. Unlike the other rows it has a single failure name, which is
// thrown on a failed load and on a failed unload alike.
struct DataRow {
    const MString* typeName;
    const MTypeId* id;
    MCreatorFunction creator;
    const char* failureName;
};

// A MEL command to register. The two failure names are thrown as they stand and end up in the
// error message, so they are labels for the reader and need not equal the command's name.
struct CommandRow {
    // The command class's own name string, so that registration and the class agree.
    const MString* command;
    MCreatorFunction creator;
    // Handed to registerCommand next to the creator, so that Maya can ask for the flags of the
    // command without running it.
    MCreateSyntaxFunction syntax;
    // Thrown by registerEverything as a const char*, which is the type the first handler in
    // initializePlugin catches. A std::string thrown here instead would land in the catch-all and
    // lose the name.
    const char* loadFailureName;
    const char* unloadFailureName;
};

// A node type to register. typeName and id are pointers to the class's own statics, so the class
// and the registration cannot drift apart. Scenes refer to node types by these values, so changing
// one cuts off the scenes saved with it.
struct NodeRow {
    const MString* typeName;
    const MTypeId* id;
    MCreatorFunction creator;
    MInitializeFunction initialize;
    // Must fit the base class of the node: kLocatorNode for locators, kManipContainer for
    // manipulator containers, kManipulatorNode for a single manipulator, kDependNode for a plain
    // node.
    MPxNode::Type kind;
    // Null for a type that registers no classification. A type listed in kDrawOverrideRows must
    // have the same string here as there.
    const MString* classification;
    const char* loadFailureName;
    const char* unloadFailureName;
};

// The row's position is also its index in s_dataRegistered, which is sized from this table at each
// load, so a new row needs no other change.
const DataRow kDataRows[] = {
    {&YmMavoLightData::typeName, &YmMavoLightData::id, YmMavoLightData::creator, "YmMavoLightData"},
    {&YmMavoClumpAttribute::typeName, &YmMavoClumpAttribute::id, YmMavoClumpAttribute::creator,
     "YmMavoClumpAttribute"},
    {&YmMavoDeformerData::typeName, &YmMavoDeformerData::id, YmMavoDeformerData::creator, "YmMavoDeformerData"},
};

// The export command is registered under a literal name; its class keeps none.
const MString kExportCommandName("ymMavoExport");

// In the order they are registered.
const std::vector<CommandRow> kCommandRows = {
    {&YmMavoSelectCmd::cmdString, YmMavoSelectCmd::creator, YmMavoSelectCmd::syntaxCreator, "YmMavoSelectCmd",
     "YmMavoSelectCmd"},
    {&YmMavoCreateCmd::cmdString, YmMavoCreateCmd::creator, YmMavoCreateCmd::syntaxCreator, "YmMavoCreateCmd",
     "YmMavoCreateCmd"},
    {&YmMavoHarmonicSolverCmd::cmdString, YmMavoHarmonicSolverCmd::creator, YmMavoHarmonicSolverCmd::syntaxCreator,
     "YmMavoHarmonicSolverCmd", "YmMavoHarmonicSolverCmd"},
    {&YmMavoCurvesCmd::cmdString, YmMavoCurvesCmd::creator, YmMavoCurvesCmd::syntaxCreator, "YmMavoCurvesCmd",
     "YmMavoCurvesCmd"},
    {&YmMavoCollideCmd::cmdString, YmMavoCollideCmd::creator, YmMavoCollideCmd::syntaxCreator, "YmMavoCollideCmd",
     "YmMavoCollideCmd"},
    {&YmMavoPaintCmd::cmdString, YmMavoPaintCmd::creator, YmMavoPaintCmd::syntaxCreator, "YmMavoPaintCmd",
     "YmMavoPaintCmd"},
    {&YmMavoHelpCmd::cmdString, YmMavoHelpCmd::creator, YmMavoHelpCmd::syntaxCreator, "YmMavoHelpCmd",
     "YmMavoHelpCmd"},
    {&YmMavoInfoCmd::cmdString, YmMavoInfoCmd::creator, YmMavoInfoCmd::syntaxCreator, "YmMavoInfoCmd",
     "YmMavoInfoCmd"},
    {&YmMavoMergeCmd::cmdString, YmMavoMergeCmd::creator, YmMavoMergeCmd::syntaxCreator, "YmMavoMergeCmd",
     "YmMavoMergeCmd"},
    {&YmMavoDeformerCmd::cmdString, YmMavoDeformerCmd::creator, YmMavoDeformerCmd::syntaxCreator, "YmMavoDeformerCmd",
     "YmMavoDeformerCmd"},
    {&YmMavoDetectClumpsCmd::cmdString, YmMavoDetectClumpsCmd::creator, YmMavoDetectClumpsCmd::syntaxCreator,
     "YmMavoDetectClumpsCmd", "YmMavoDetectClumpsCmd"},
    {&YmMavoStrandsCmd::cmdString, YmMavoStrandsCmd::creator, YmMavoStrandsCmd::syntaxCreator, "YmMavoStrandsCmd",
     "YmMavoStrandsCmd"},
    {&YmMavoFieldCmd::cmdString, YmMavoFieldCmd::creator, YmMavoFieldCmd::syntaxCreator, "YmMavoFieldCmd",
     "YmMavoFieldCmd"},
    {&YmMavoColoursCmd::cmdString, YmMavoColoursCmd::creator, YmMavoColoursCmd::syntaxCreator, "YmMavoColoursCmd",
     "YmMavoColoursCmd"},
    {&YmMavoConflictingStrandsCmd::cmdString, YmMavoConflictingStrandsCmd::creator,
     YmMavoConflictingStrandsCmd::syntaxCreator, "YmMavoConflictingStrandsCmd", "YmMavoConflictingStrandsCmd"},
    {&YmMavoStrandAttrCmd::cmdString, YmMavoStrandAttrCmd::creator, YmMavoStrandAttrCmd::syntaxCreator,
     "YmMavoStrandAttrCmd", "YmMavoStrandAttrCmd"},
    {&YmMavoVertexUVsCmd::cmdString, YmMavoVertexUVsCmd::creator, YmMavoVertexUVsCmd::syntaxCreator,
     "YmMavoVertexUVsCmd", "YmMavoVertexUVsCmd"},
    {&YmMavoClumpCmd::cmdString, YmMavoClumpCmd::creator, YmMavoClumpCmd::syntaxCreator, "YmMavoClumpCmd",
     "YmMavoClumpCmd"},
    {&YmMavoDisplayPropertyCmd::cmdString, YmMavoDisplayPropertyCmd::creator, YmMavoDisplayPropertyCmd::syntaxCreator,
     "YmMavoDisplayPropertyCmd", "YmMavoDisplayPropertyCmd"},
    {&YmMavoStochasticDeformCmd::cmdString, YmMavoStochasticDeformCmd::creator,
     YmMavoStochasticDeformCmd::syntaxCreator, "YmMavoStochasticDeformCmd", "YmMavoStochasticDeformCmd"},
    {&YmMavoCoilCmd::cmdString, YmMavoCoilCmd::creator, YmMavoCoilCmd::syntaxCreator, "YmMavoCoilCmd", "ymMavoCoilCmd"},
    {&YmMavoElasticRodCmd::cmdString, YmMavoElasticRodCmd::creator, YmMavoElasticRodCmd::syntaxCreator,
     "YmMavoElasticRodCmd", "ymMavoElasticRodCmd"},
    {&YmMavoSkinningCmd::cmdString, YmMavoSkinningCmd::creator, YmMavoSkinningCmd::syntaxCreator,
     "YmMavoSkinningCmd", "YmMavoSkinningCmd"},
    {&kExportCommandName, YmMavoExportCmd::Creator, YmMavoExportCmd::GetSyntax, "ymMavoExport", "ymMavoExport"},
    {&YmMavoBraidCmd::cmdString, YmMavoBraidCmd::creator, YmMavoBraidCmd::syntaxCreator, "YmMavoBraidCmd",
     "YmMavoBraidCmd"},
};

// NodeRow holds the address of an id, while these two classes hand theirs out through a function.
// The constants give the results a place that lives as long as the table does.
const MTypeId kCoilNodeId = YmMavoCoilNode::getTypeId();
const MTypeId kCoilManipId = YmMavoCoilManip::GetTypeId();

// Registered from top to bottom. A row's index is used in s_nodeRegistered and, as a plain number,
// in kNodeDeregistrationOrder, so inserting, moving or removing a row means updating that list
// too. For example, index 13 there is YmMavoWirePinNode here; a row inserted above it would make
// the same 13 mean YmMavoWireDeformerNode. A row left out of the list would never be deregistered.
const NodeRow kNodeRows[] = {
    {&YmMavoSettingsNode::typeName, &YmMavoSettingsNode::id, YmMavoSettingsNode::creator,
     YmMavoSettingsNode::initialize, MPxNode::kDependNode, nullptr, "YmMavoSettingsNode", "YmMavoSettingsNode"},
    {&YmMavoFurNode::typeName, &YmMavoFurNode::id, YmMavoFurNode::creator, YmMavoFurNode::initialize,
     MPxNode::kLocatorNode, &fur_node_classification, "YmMavoFurNode", "YmMavoFurNode"},
    {&YmMavoDebrisNode::typeName, &YmMavoDebrisNode::id, YmMavoDebrisNode::creator, YmMavoDebrisNode::initialize,
     MPxNode::kLocatorNode, nullptr, "YmMavoDebrisNode", "YmMavoDebrisNode"},
    {&YmMavoGuideCurveDeformerNode::typeName, &YmMavoGuideCurveDeformerNode::id, YmMavoGuideCurveDeformerNode::creator,
     YmMavoGuideCurveDeformerNode::initialize, MPxNode::kLocatorNode, &guide_curve_deformer_node_classification,
     "YmMavoGuideCurveDeformerNode", "YmMavoGuideCurveDeformerNode"},
    {&YmMavoGCDeformerNode::typeName, &YmMavoGCDeformerNode::id, YmMavoGCDeformerNode::creator,
     YmMavoGCDeformerNode::initialize, MPxNode::kLocatorNode, &gc_deformer_node_classification,
     "YmMavoGCDeformerNode", "YmMavoGCDeformerNode"},
    {&YmMavoFurSkinningNode::typeName, &YmMavoFurSkinningNode::id, YmMavoFurSkinningNode::creator,
     YmMavoFurSkinningNode::initialize, MPxNode::kLocatorNode, nullptr, "YmMavoFurSkinningNode",
     "YmMavoFurSkinningNode"},
    {&YmMavoBrushManip::typeName, &YmMavoBrushManip::id, YmMavoBrushManip::creator, YmMavoBrushManip::initialize,
     MPxNode::kManipContainer, nullptr, "YmMavoBrushManip", "YmMavoBrushManip"},
    {&YmMavoCombManip::typeName, &YmMavoCombManip::id, YmMavoCombManip::creator, YmMavoCombManip::initialize,
     MPxNode::kManipContainer, nullptr, "YmMavoCombManip", "YmMavoCombManip"},
    {&YmMavoTrimManip::typeName, &YmMavoTrimManip::id, YmMavoTrimManip::creator, YmMavoTrimManip::initialize,
     MPxNode::kManipContainer, nullptr, "YmMavoTrimManip", "YmMavoTrimManip"},
    {&YmMavoCloneStampManip::typeName, &YmMavoCloneStampManip::id, YmMavoCloneStampManip::creator,
     YmMavoCloneStampManip::initialize, MPxNode::kManipContainer, nullptr, "YmMavoCloneStampManip",
     "YmMavoCloneStampManip"},
    {&YmMavoBraidNode::typeName, &YmMavoBraidNode::id, YmMavoBraidNode::creator, YmMavoBraidNode::initialize,
     MPxNode::kLocatorNode, &braid_node_classification, "YmMavoBraidNode", "YmMavoBraidNode"},
    {&YmMavoWirePinFullNode::typeName, &YmMavoWirePinFullNode::id, YmMavoWirePinFullNode::creator,
     YmMavoWirePinFullNode::initialize, MPxNode::kLocatorNode, nullptr, "YmMavoWirePinFullNode",
     "YmMavoWirePinFullNode"},
    {&YmMavoWireDeformerNode::typeName, &YmMavoWireDeformerNode::id, YmMavoWireDeformerNode::creator,
     YmMavoWireDeformerNode::initialize, MPxNode::kLocatorNode, &YmMavoWireDeformerNode::drawClassification,
     "YmMavoWireDeformerNode", "YmMavoWireDeformerNode"},
    {&YmMavoWirePinNode::typeName, &YmMavoWirePinNode::id, YmMavoWirePinNode::creator, YmMavoWirePinNode::initialize,
     MPxNode::kLocatorNode, nullptr, "YmMavoWirePinNode", "YmMavoWirePinNode"},
    {&YmMavoClumpToolNode::typeName, &YmMavoClumpToolNode::id, YmMavoClumpToolNode::creator,
     YmMavoClumpToolNode::initialize, MPxNode::kLocatorNode, nullptr, "YmMavoClumpToolNode", "YmMavoClumpToolNode"},
    {&YmMavoClumpCurveSet::typeName, &YmMavoClumpCurveSet::id, YmMavoClumpCurveSet::creator,
     YmMavoClumpCurveSet::initialize, MPxNode::kLocatorNode, nullptr, "YmMavoClumpCurveSet", "YmMavoClumpCurveSet"},
    {&YmMavoStrandSelectNode::typeName, &YmMavoStrandSelectNode::id, YmMavoStrandSelectNode::creator,
     YmMavoStrandSelectNode::initialize, MPxNode::kLocatorNode, &YmMavoStrandSelectNode::drawClassification,
     "YmMavoStrandSelectNode", "YmMavoStrandSelectNode"},
    {&YmMavoSelectionManip::typeName, &YmMavoSelectionManip::id, YmMavoSelectionManip::creator,
     YmMavoSelectionManip::initialize, MPxNode::kManipContainer, nullptr, "YmMavoSelectionManip",
     "YmMavoSelectionManip"},
    {&YmMavoCoilNode::typeName, &kCoilNodeId, YmMavoCoilNode::creator, YmMavoCoilNode::initialize,
     MPxNode::kLocatorNode, &YmMavoCoilNode::drawClassification, "ymMavoCoilNode", "YmMavoCoilNode"},
    {&YmMavoCoilManip::typeName, &kCoilManipId, YmMavoCoilManip::Creator, YmMavoCoilManip::Initialize,
     MPxNode::kManipulatorNode, nullptr, "ymMavoCoilManip", "YmMavoCoilManip"},
    {&YmMavoFieldCurveNode::typeName, &YmMavoFieldCurveNode::id, YmMavoFieldCurveNode::creator,
     YmMavoFieldCurveNode::initialize, MPxNode::kLocatorNode, &YmMavoFieldCurveNode::drawClassification,
     "YmMavoFieldCurveNode", "YmMavoFieldCurveNode"},
    {&YmMavoFieldNode::typeName, &YmMavoFieldNode::id, YmMavoFieldNode::creator, YmMavoFieldNode::initialize,
     MPxNode::kLocatorNode, &YmMavoFieldNode::drawClassification, "YmMavoFieldNode", "YmMavoFieldNode"},
};

// A tool context command together with the tool command that is registered in the same call. The
// pair must be deregistered together as well, with the same two names, which is why both are kept
// in one row.
struct ContextCommandRow {
    const char* contextCommand;
    MCreatorFunction contextCreator;
    // Null means the context has no tool command. The load and the unload both test this field to
    // choose the overload of the plug-in call, and toolCreator and toolSyntax are then not read.
    const char* toolCommand;
    MCreatorFunction toolCreator;
    // Null for a tool command that declares no syntax. The debris and shot sculpt rows give one.
    MCreateSyntaxFunction toolSyntax;
    const char* loadFailureName;
    const char* unloadFailureName;
};

// The names are the ones MEL scripts use to create contexts, so renaming one breaks the scripts
// that call it. The tool command's name does not always follow the context's: ymMavoDebrisContext
// goes with ymMavoDebris, not with ymMavoDebrisToolCommand.
const ContextCommandRow kContextCommandRows[] = {
    {"ymMavoCombContext", YmMavoCombContextCommand::creator, "ymMavoCombToolCommand", YmMavoCombToolCommand::creator,
     nullptr, "YmMavoComb", "YmMavoCombToolCommand"},
    {"ymMavoSmoothContext", YmMavoSmoothContextCommand::creator, "ymMavoSmoothToolCommand",
     YmMavoSmoothToolCommand::creator, nullptr, "YmMavoSmooth", "YmMavoSmoothToolCommand"},
    {"ymMavoBendingContext", YmMavoBendingContextCommand::creator, "ymMavoBendingToolCommand",
     YmMavoBendingToolCommand::creator, nullptr, "YmMavoBending", "YmMavoBending"},
    {"ymMavoTrimContext", YmMavoTrimContextCommand::creator, "ymMavoTrimToolCommand", YmMavoTrimToolCommand::creator,
     nullptr, "YmMavoTrim", "YmMavoTrim"},
    {"ymMavoLengthContext", YmMavoLengthContextCommand::creator, "ymMavoLengthToolCommand",
     YmMavoLengthToolCommand::creator, nullptr, "YmMavoLength", "YmMavoLengthToolCommand"},
    {"ymMavoDebrisContext", YmMavoDebrisContextCommand::creator, "ymMavoDebris", YmMavoDebrisToolCommand::creator,
     YmMavoDebrisToolCommand::syntaxCreator, "YmMavoDebris", "YmMavoDebrisToolCommand"},
    {"ymMavoEccentricityContext", YmMavoEccentricityContextCommand::creator, "ymMavoEccentricityToolCommand",
     YmMavoEccentricityToolCommand::creator, nullptr, "YmMavoEccentricity", "YmMavoEccentricity"},
    {"ymMavoBrushContext", YmMavoBrushContextCommand::creator, "ymMavoBrushToolCommand", YmMavoBrushToolCmd::creator,
     nullptr, "YmMavoBrush", "YmMavoBrush"},
    {"ymMavoCloneStampContext", YmMavoCloneStampContextCommand::creator, "ymMavoCloneStampToolCommand",
     YmMavoCloneStampToolCommand::creator, nullptr, "YmMavoCloneStamp", "YmMavoCloneStamp"},
    {"ymMavoWirePinContext", YmMavoWirePinContextCommand::creator, "ymMavoWirePinToolCommand",
     YmMavoWirePinToolCommand::creator, nullptr, "YmMavoWirePin", "YmMavoWirePinToolCommand"},
    {"ymMavoStrandSelectContext", YmMavoStrandSelectContextCommand::creator, "ymMavoStrandSelectToolCommand",
     YmMavoStrandSelectToolCommand::creator, nullptr, "YmMavoStrandSelect", "YmMavoStrandSelect"},
    {"ymMavoShotSculptContext", YmMavoShotSculptContextCommand::creator, "ymMavoShotSculpt",
     YmMavoShotSculptToolCommand::creator, YmMavoShotSculptToolCommand::syntaxCreator, "YmMavoShotSculpt",
     "YmMavoShotSculptToolCommand"},
    {"ymMavoColorContext", YmMavoColorContextCommand::creator, "ymMavoColorToolCommand",
     YmMavoColorToolCommand::creator, nullptr, "YmMavoColor", "YmMavoColor"},
    {"ymMavoBugContext", YmMavoBugContextCommand::creator, "ymMavoBugToolCommand", YmMavoBugToolCommand::creator,
     nullptr, "YmMavoBug", "YmMavoBug"},
    {"ymMavoClumpToolContext", YmMavoClumpToolContextCommand::creator, "ymMavoClumpToolCommand",
     YmMavoClumpToolCommand::creator, nullptr, "YmMavoClumpTool", "YmMavoClumpToolCommand"},
    // Registered without a tool command: the manipulators write the curves themselves.
    {"ymMavoCoilManipContext", YmMavoCoilManipContextCmd::Creator, nullptr, nullptr, nullptr, "ymMavoCoilManipContext",
     "ymMavoCoilManipContext"},
};

// Node types in the order they are deregistered; indices into kNodeRows.
const std::size_t kNodeDeregistrationOrder[] = {0, 1, 2, 13, 11, 12, 3, 4, 5, 6, 7, 8, 9, 10, 14, 15, 16, 17, 18, 19,
                                                20, 21};

// What the last load registered, so that an unload after a partial load takes down exactly that.
std::vector<bool> s_dataRegistered;
// Parallel to kCommandRows: element i is true from the successful registration of row i until its
// successful deregistration. The other flag lists follow the same rule for their own tables.
std::vector<bool> s_commandRegistered;
std::vector<bool> s_nodeRegistered;
std::vector<bool> s_contextCommandRegistered;

// Runs a command without echoing it and without putting it on the undo queue. The status is
// dropped, so a start-up script that fails does not fail the load; use reportIfFailed where a
// failure should at least be shown.
void runMel(const char* command) { MGlobal::executeCommand(MString(command), false, false); }

// Shows a failure without changing the caller's result. The line is a parameter because __LINE__
// has to be expanded at the call: expanded in here, it would give the same number for every
// failure.
void reportIfFailed(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Walks the tables in the order data types, commands, node types, context commands, and stops at
// the first refusal by throwing the failure name of that row. Each flag is set only after its call
// has succeeded, so at the moment of a throw the flags describe exactly what Maya has accepted.
// The flag lists must already have the sizes of their tables.
void registerEverything(MFnPlugin& plugin) {
    // Before the fur node type: its ribGenFunc attribute takes the factory when it is initialised.
    ymMavoSetRibGenFactory(&ymsMavoRibGenCreate);
    // Data types go before the node types, because registering a node runs its initialize
    // function, and an attribute of a custom data type can only be made there once that type is
    // known.
    for (std::size_t i = 0; i < std::size(kDataRows); ++i) {
        const DataRow& row = kDataRows[i];
        if (!plugin.registerData(*row.typeName, *row.id, row.creator, MPxData::kData)) throw row.failureName;
        s_dataRegistered[i] = true;
    }
    for (std::size_t i = 0; i < kCommandRows.size(); ++i) {
        const CommandRow& row = kCommandRows[i];
        // An MStatus converts to false on failure, so the call can be tested directly. The detail
        // of the status is not kept; the message names only the row.
        if (!plugin.registerCommand(*row.command, row.creator, row.syntax)) throw row.loadFailureName;
        s_commandRegistered[i] = true;
    }
    for (std::size_t i = 0; i < std::size(kNodeRows); ++i) {
        const NodeRow& row = kNodeRows[i];
        // Runs the type's initialize function during the call, so an error while its attributes
        // are being made also surfaces here under the name of the node type.
        if (!plugin.registerNode(*row.typeName, *row.id, row.creator, row.initialize, row.kind, row.classification))
            throw row.loadFailureName;
        s_nodeRegistered[i] = true;
    }
    for (std::size_t i = 0; i < std::size(kContextCommandRows); ++i) {
        const ContextCommandRow& row = kContextCommandRows[i];
        // The two forms of registerContextCommand differ in whether a tool command is registered
        // along with the context. A row such as ymMavoCoilManipContext, whose toolCommand is null,
        // takes the short form.
        const MStatus status =
            row.toolCommand ? plugin.registerContextCommand(row.contextCommand, row.contextCreator, row.toolCommand,
                                                            row.toolCreator, row.toolSyntax)
                            : plugin.registerContextCommand(row.contextCommand, row.contextCreator);
        if (!status) throw row.loadFailureName;
        s_contextCommandRegistered[i] = true;
    }
    // The bend and length strokes' shared noise lattice, drawn once per load.
    YmMavoToolNoise::create();
}

// Releases the noise lattice, then removes context commands, data types, commands and node types,
// skipping rows whose flag is false. It throws at the first refusal, and because each flag is
// cleared straight after its row has gone, a later attempt resumes where this one stopped. If row
// 4 of the commands is refused, rows 0 to 3 are already cleared, and the next call begins the
// commands with row 4.
void deregisterEverything(MFnPlugin& plugin) {
    YmMavoToolNoise::destroy();
    for (std::size_t i = 0; i < std::size(kContextCommandRows); ++i) {
        if (!s_contextCommandRegistered[i]) continue;
        const ContextCommandRow& row = kContextCommandRows[i];
        // Must choose the same form as the registration did, so it tests the same field. The tool
        // command has no separate deregistration; it goes with its context.
        const MStatus status = row.toolCommand ? plugin.deregisterContextCommand(row.contextCommand, row.toolCommand)
                                               : plugin.deregisterContextCommand(row.contextCommand);
        if (!status) throw row.unloadFailureName;
        s_contextCommandRegistered[i] = false;
    }
    for (std::size_t i = 0; i < std::size(kDataRows); ++i) {
        if (!s_dataRegistered[i]) continue;
        // Data types are deregistered by id alone, and so are the node types below, while commands
        // go by name.
        if (!plugin.deregisterData(*kDataRows[i].id)) throw kDataRows[i].failureName;
        s_dataRegistered[i] = false;
    }
    for (std::size_t i = 0; i < kCommandRows.size(); ++i) {
        if (!s_commandRegistered[i]) continue;
        if (!plugin.deregisterCommand(*kCommandRows[i].command)) throw kCommandRows[i].unloadFailureName;
        s_commandRegistered[i] = false;
    }
    // Follows the explicit list instead of the table: the three wire nodes at 13, 11 and 12 go
    // straight after the debris node at 2, and the guide curve deformer at 3 comes after them. The
    // value i is an index into kNodeRows, so it serves for the flag and for the row.
    for (std::size_t i : kNodeDeregistrationOrder) {
        if (!s_nodeRegistered[i]) continue;
        if (!plugin.deregisterNode(*kNodeRows[i].id)) throw kNodeRows[i].unloadFailureName;
        s_nodeRegistered[i] = false;
    }
}

// Results are ignored: a missing override only costs the viewport drawing, never the load.
void registerDrawOverrides() {
    // The registry matches on the classification and the registrant id together, so
    // deregisterDrawOverrides has to use the same table and the same id to find these entries
    // again.
    for (const DrawOverrideRow& row : kDrawOverrideRows)
        MHWRender::MDrawRegistry::registerDrawOverrideCreator(*row.classification, kDrawRegistrantId, row.creator);
}

// Ignores the results as well, so a refused override does not keep the rest of the unload from
// running.
void deregisterDrawOverrides() {
    for (const DrawOverrideRow& row : kDrawOverrideRows)
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(*row.classification, kDrawRegistrantId);
}

// False in batch and library sessions, where there is no user interface for a shelf or hotkeys to
// live in. Calls that touch either are guarded by it.
bool isInteractive() { return MGlobal::mayaState() == MGlobal::kInteractive; }

// Shared by two calls in uninitializePlugin. When nothing throws there, an interactive session
// runs it twice, the second time after the shelf has already been taken down.
const char* const kDestroyShelf = "import mavo.ui.shelf;mavo.ui.shelf.destroy_mavo_grooming_shelf()";

}  // namespace

// Any result other than success makes Maya treat the plug-in as not loaded. The order matters:
// message routing comes first so that later errors can be seen, then the tables, then the settings
// and scripts that use the registered types, and last the helper toolsets, each tried only while
// the result is still good.
MStatus initializePlugin(MObject plugin) {
    // The function returns a reference, so this assignment changes the map manager's own setting.
    // It is made before anything is registered, so that no code of the plug-in's types runs under
    // another value.
    YMMapManager::useWhichAllocator() = 0;
    yMavoAttachMessageRouting();

    // Written straight to stderr and not through yMavoMsg, so the banner does not depend on the
    // message routing.
    std::fprintf(stderr, "Loaded Mavo %s (Maya %d), %s\n", kYmMavoBuildId, kMayaApiVersion, kYmMavoBuildInfo);

    char versionText[256];
    // __DATE__ and __TIME__ give the moment at which this source file was compiled, so a build
    // that recompiles only other files keeps the old stamp. snprintf cuts a text that is too long
    // for the buffer and still ends it with a null.
    std::snprintf(versionText, sizeof versionText, "%s (build %s %s)", kYmMavoVersionText, __DATE__, __TIME__);
    MStatus status(MStatus::kFailure);
    // "Any" is the required API version and lets every Maya version pass this check. The vendor
    // and version texts are what Maya shows for the plug-in.
    MFnPlugin fnPlugin(plugin, kYmMavoVendor, versionText, "Any", &status);
    // Nothing has been registered and no callback has been added at this point, so the message
    // routing is all there is to undo, and the failure block at the end is not needed.
    if (!status) {
        yMavoMsg << yMavoError << "initializePlugin() - Failed." << std::endl;
        yMavoDetachMessageRouting();
        return status;
    }

    // Sizes the lists and clears what an earlier load left in them. It has to come before
    // registerEverything, which writes by index and does not grow them.
    s_dataRegistered.assign(std::size(kDataRows), false);
    s_commandRegistered.assign(kCommandRows.size(), false);
    s_nodeRegistered.assign(std::size(kNodeRows), false);
    s_contextCommandRegistered.assign(std::size(kContextCommandRows), false);

    // Starts as a failure and turns into a success only in the last statement of the try block, so
    // an exception from any step before that cannot leave a good result.
    MStatus result(MStatus::kFailure);
    try {
        registerEverything(fnPlugin);
        // The fur node keeps the ids of its plug-in-wide scene callbacks itself.
        YmMavoFurNode::addPluginCallbacks();
        // Comes after registerEverything, so the settings node type is already known to Maya. The
        // unload mirrors this by calling cleanup before the types are deregistered.
        YmMavoSettingsNode::setup();
        runMel("condition -state false ymMavoConditionDebug");
        runMel("source ymMavo.mel");
        // Hands Maya the names of the MEL procedures that build and remove the menu, so this file
        // never calls them itself. A failure is reported, but the load goes on without the menu.
        reportIfFailed(fnPlugin.registerUI("ymMavoAddMainMenu", "ymMavoRemoveMainMenu", "", ""), __LINE__);
        runMel("ymAttrPaint_init");
        runMel("ymMavoStartup");
        runMel("ymMavoPrefsTab");
        // A shelf or hotkey script that fails is reported and does not fail the load, because the
        // commands and nodes work without either.
        if (isInteractive()) {
            reportIfFailed(MGlobal::executePythonCommand(
                               "import mavo.ui.shelf;mavo.ui.shelf.create_mavo_grooming_shelf()", false, false),
                           __LINE__);
            reportIfFailed(
                MGlobal::executePythonCommand("import mavo.ui.hotkey;mavo.ui.hotkey.initialize_hotkeys()", false, false),
                __LINE__);
        }
        result = MStatus::kSuccess;
    } catch (const char* name) {
        // The name is the load failure name of the row that was refused. An exception of another
        // type, including one thrown by the set-up calls after the registration, ends in the
        // handler below, which has no name to show.
        yMavoMsg << yMavoError << "initializePlugin() - Registering " << name << " failed" << std::endl;
        result = MStatus::kFailure;
    } catch (...) {
        yMavoMsg << yMavoError << "initializePlugin() - Registering a unknown object failed" << std::endl;
        result = MStatus::kFailure;
    }
    registerDrawOverrides();
    // After the plug-in's own draw overrides; its status is the load's.
    if (result) result = initializePlugin_vertcopy(plugin, fnPlugin);
    // Reached with a good result only if the tables and the vertex-copy part both succeeded. The
    // status of the vertex-copy removal is not stored, so the load still returns the pelt failure
    // that caused it.
    if (result) {
        // A failed pelt registration fails the load, which then leaves no vertex-copy user behind.
        result = initializePlugin_pelt(plugin, fnPlugin);
        if (!result) uninitializePlugin_vertcopy(plugin, fnPlugin);
    }
    // The braid toolset's result is not the load's: a refused braid type costs only the braids.
    if (result) initializePlugin_braids(plugin, fnPlugin);
    // Maya takes back whatever a failed load registered and unloads the library without calling
    // uninitializePlugin, so the routing objects go now, after the failure has been shown.
    if (!result) {
        // The library goes away with the failed load: no scene callback may be left pointing into it.
        YmMavoFurNode::removePluginCallbacks();
        yMavoDetachMessageRouting();
    }
    return result;
}

// Takes down the helper toolsets first, then the drawing, callbacks, settings and tables, and last
// runs the closing scripts. An exception ends only the steps inside the try block; the scripts
// after it run in either case, so the interface is cleared even when a type could not be
// deregistered.
MStatus uninitializePlugin(MObject plugin) {
    MStatus result(MStatus::kFailure);
    // The texts are placeholders, since vendor and version matter only at load. The object is
    // needed because the deregistration calls go through it.
    MFnPlugin fnPlugin(plugin, "Unknown", "Unknown", "Any");
    // The status is dropped here just as it is at load, so the braid toolset has no say in the
    // result of the unload either.
    uninitializePlugin_braids(plugin, fnPlugin);
    // Pelt goes before vertex copy, the reverse of the load, because pelt uses vertex copy. Both
    // statuses are only stored here: a failure of one does not stop the other or the steps that
    // follow, and it reaches the result further down.
    const MStatus pelt = uninitializePlugin_pelt(plugin, fnPlugin);
    const MStatus vertcopy = uninitializePlugin_vertcopy(plugin, fnPlugin);
    try {
        // The overrides go while their node types are still registered, so the viewport is not
        // left with an override for a type that no longer exists.
        deregisterDrawOverrides();
        // The curve program of the coil drawing goes with the plug-in, in the context it was made in,
        // never with a static destructor at exit.
        YmMavoCurveGL::releaseSharedGL();
        // Has to come before the node types go, so that no scene event calls into the fur node
        // while its type is being removed.
        YmMavoFurNode::removePluginCallbacks();
        runMel("condition -delete ymMavoConditionDebug");
        YmMavoSettingsNode::cleanup();
        deregisterEverything(fnPlugin);
        if (isInteractive()) MGlobal::executePythonCommand(kDestroyShelf, false, false);
        // Keeps the first failure in the order of the calls: if pelt failed, its status is
        // returned whatever vertex copy gave, and if pelt succeeded, the vertex-copy status
        // decides. Success therefore needs both, and it needs the try block to have come this far.
        result = pelt ? vertcopy : pelt;
    } catch (const char* name) {
        // Replaces whatever pelt and vertex copy returned, since the result has not yet been taken
        // from them when an exception arrives here. The flags still tell which rows remain
        // registered.
        yMavoMsg << yMavoError << "uninitializePlugin() - Deregistering " << name << " failed" << std::endl;
        result = MStatus::kFailure;
    } catch (...) {
        yMavoMsg << yMavoError << "uninitializePlugin() - Deregistering a unknown object failed" << std::endl;
        result = MStatus::kFailure;
    }
    // Undoes the preferences tab that the load opened with ymMavoPrefsTab. From here on, failures
    // are reported under their own line and leave the result as it is.
    reportIfFailed(MGlobal::executeCommand("ymMavoPrefsTabDelete", false, false), __LINE__);
    // Reached even when the try block was left before its own shelf call, for example because a
    // node type was refused, so the shelf is removed on that path as well.
    if (isInteractive()) reportIfFailed(MGlobal::executePythonCommand(kDestroyShelf, false, false), __LINE__);
    // The counterpart of ymMavoStartup, run after the other scripts and while the message routing
    // is still attached, so that anything it prints through the stream can still be shown.
    reportIfFailed(MGlobal::executeCommand("ymMavoShutdown", false, false), __LINE__);
    // A failed unload leaves the plug-in loaded, so its messages keep reaching Maya.
    if (result) yMavoDetachMessageRouting();
    return result;
}
