/*
 * Creates, binds and retargets guide curve deformers on fur nodes, and lists or zaps the strands
 * of a clump. The flags are reduced to one operation, lookups turn the selection into parallel
 * transform and shape arrays, and the working methods read those arrays. A deformer is tied to its
 * fur node by the element of the `deformers` array it feeds, and the logical index of that element
 * is what a bind is given. Queries and zaps read strand and clump numbers from the deformer object
 * in the node's output data, whose handle must be released after use. Undo deletes a created node
 * or restores the earlier zapped strands.
 */
#include "YmMavoDeformerCmd.h"

#include <maya/MArgDatabase.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <cstdint>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include "YMavoBindFileNames.h"
#include "YMavoFur.h"
#include "YMavoGCDRetarget.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoCommandFrame.h"
#include "YmMavoDeformerData.h"
#include "YmMavoFurNode.h"
#include "YmMavoGCDeformerNode.h"

const MString YmMavoDeformerCmd::cmdString("ymMavoDeformer");

namespace {

// Printed for -help, for a call without an operation flag and after a failed parse. New flags have
// to be described here by hand.
const char* const kHelpText =
    "ymMavoDeformer\n\n    Creates a guide curve deformer node for the given Fur node.\n    The guide curves are "
    "created from the given Maya NURBS curves.\n\n    Use with selected Fur node(s), and then selected curve nodes "
    "or curve node group.\n\nFlags -\n\n    -help/-h\n    Shows this help.\n\n    -guideCurveDeformer/-gcd\n"
    "    Create guide curve deformer (binds against current state). \n\n    -name/-n <string name>\n    Name of the "
    "created deformer node.\n\n    -clumpRegionName/-crn  <string name>\n    Which clump named region to use.  If "
    "none is given, then the default\n    region will be used.\n\n    -bindPoseFilename/-bpf <string filePath>\n"
    "    The filename for the bind file.\n\n    -bindDeformer/-bd\n    Run an explicit re-bind on one or more "
    "deformers with the current state.\n    Note: Creating a new deformer will also do a bind, so you only need to "
    "run this.\n    operation if you want to re-bind.\n\n    -retargetGuideCurveDeformer/-rtg\n    Reconnects "
    "guide curve deformer to a different fur node. Select the deformer\n    to retarget, and the Fur node to "
    "retarget it to.\n    NOTE: This is unlikely to give you a good result, and is\n    intended for quick "
    "turn-arounds and experiments.\n\n    -zapClumpByCurveID/-zcc <curveID>\n    Zap all strands in the clump that "
    "a particular curve ID controls.\n\n    -zapClumpByStrandID/-zcs <strandID>\n    Zap all strands in the clump "
    "that a particular strand ID is in.\n\n    -getClumpStrandsByCurveID/-csc <curveID>\n    Returns the IDs of "
    "all the members (strands) of the clump that a particular curve ID controls.\n\n"
    "    -getClumpStrandsByStrandID/-css <strandID>\n    Returns the IDs of all the members (strands) of the clump "
    "that a particular strand ID is in.\n\nExamples -\n\n    // For the guide curve deformer to work, clumps first "
    "must be\n    // generated on the Fur node. You could use the 'ymMavoDetectClumps'\n    // command to do that. "
    "It would detect clumps in the existing Fur node\n    // and create control curves for them. Then this commands "
    "would use\n    // these curves as guide curves (so you could move the clumps\n    // by changing the "
    "curves.)\n    ymMavoDetectClumps -dc2 0.01 -mnc;\n    ymMavoDeformer;\n";

// Opens an error line on the shared message stream; the caller writes the text and ends it with
// std::endl.
std::ostream& error() { return yMavoMsg << yMavoError; }

// Maya's own reason follows the text directly, so callers end their text with a space.
void mayaError(const std::string& text, const MStatus& status) {
    error() << text << "Maya error: " << status.errorString().asChar() << std::endl;
}

std::string typeNameOf(const MObject& node) { return MFnDependencyNode(node).typeName().asChar(); }

// Appends the shape of each item (its path extended to the shape) that `keep` accepts, with its
// parent transform, each shape once.
template <class Keep>
void collectShapes(const MSelectionList& items, MObjectArray& transforms, MObjectArray& shapes, Keep keep) {
    // Both arrays are emptied first, so nothing from an earlier lookup survives, and they grow
    // together: transforms[i] is the parent of shapes[i].
    transforms.clear();
    shapes.clear();
    for (unsigned int i = 0; i < items.length(); ++i) {
        MDagPath path;
        // Selected items that have no DAG path, such as plain dependency nodes, are passed over
        // without a message.
        if (!items.getDagPath(i, path) || !path.isValid()) continue;
        path.extendToShape();
        const MObject shape = path.node();
        if (!keep(shape)) continue;
        bool seen = false;
        // A transform and its shape selected together lead to the same shape through
        // extendToShape; scanning what was gathered drops the second.
        for (unsigned int k = 0; k < shapes.length() && !seen; ++k) seen = shapes[k] == shape;
        if (seen) continue;
        // The path ends at the shape, so a copy with its last step popped names the parent
        // transform.
        MDagPath transform(path);
        transform.pop();
        shapes.append(shape);
        transforms.append(transform.node());
    }
}

}  // namespace

YmMavoDeformerCmd::YmMavoDeformerCmd() { setCommandString(cmdString); }

YmMavoDeformerCmd::~YmMavoDeformerCmd() {}

void* YmMavoDeformerCmd::creator() { return new YmMavoDeformerCmd; }

// The long names are repeated in parseArguments and must agree with it. The four ID flags are
// kLong because their values are read into int members.
MSyntax YmMavoDeformerCmd::syntaxCreator() {
    MSyntax s = yMavoCommandSyntaxWithHelp();
    yMavoAddCommandFlag(s, "-gcd", "-guideCurveDeformer", __LINE__);
    yMavoAddCommandFlag(s, "-rtg", "-retargetGuideCurveDeformer", __LINE__);
    yMavoAddCommandFlag(s, "-bd", "-bindDeformer", __LINE__);
    yMavoAddCommandFlag(s, "-n", "-name", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-crn", "-clumpRegionName", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-bpf", "-bindPoseFilename", __LINE__, MSyntax::kString);
    yMavoAddCommandFlag(s, "-zcc", "-zapClumpByCurveID", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-zcs", "-zapClumpByStrandID", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-csc", "-getClumpStrandsByCurveID", __LINE__, MSyntax::kLong);
    yMavoAddCommandFlag(s, "-css", "-getClumpStrandsByStrandID", __LINE__, MSyntax::kLong);
    yMavoFinishCommandSyntax(s);
    return s;
}

void YmMavoDeformerCmd::printHelp() const { yMavoShowCommandHelp(kHelpText); }

// Maya asks this after doIt, when m_operation holds what was really carried out. Help and the two
// clump queries change nothing and need no undo step.
bool YmMavoDeformerCmd::isUndoable() const {
    // A retarget rewrites clump lists and connections that nothing here can give back, so it stays off
    // the undo queue rather than leave a step whose undo restores nothing.
    return m_operation != kHelp && m_operation != kRetarget && m_operation != kClumpByCurve &&
           m_operation != kClumpByStrand;
}

// Later tests overwrite earlier ones, so the last match decides: -gcd together with -bd binds, and
// any of the four ID flags overrides both. With no operation flag the initial kHelp stands. -help
// returns before names and selection are read.
MStatus YmMavoDeformerCmd::parseArguments(const MArgList& args) {
    MStatus status;
    MArgDatabase db(syntax(), args, &status);
    if (!status) return status;
    m_operation = kHelp;
    m_name.clear();
    m_clumpRegionName.clear();
    m_bindPoseFileName.clear();
    // Both IDs are reset so that no number from an earlier parse remains when its flag is absent.
    m_curveId = m_strandId = -1;
    if (db.isFlagSet("-help")) return MS::kSuccess;
    if (db.isFlagSet("-guideCurveDeformer")) m_operation = kCreate;
    if (db.isFlagSet("-retargetGuideCurveDeformer")) m_operation = kRetarget;
    if (db.isFlagSet("-bindDeformer")) m_operation = kBind;
    if (db.isFlagSet("-name")) YMAVO_REPORT_STATUS(db.getFlagArgument("-name", 0, m_name));
    if (db.isFlagSet("-clumpRegionName")) YMAVO_REPORT_STATUS(db.getFlagArgument("-clumpRegionName", 0, m_clumpRegionName));
    if (db.isFlagSet("-bindPoseFilename"))
        YMAVO_REPORT_STATUS(db.getFlagArgument("-bindPoseFilename", 0, m_bindPoseFileName));
    // Pairs each ID flag with its operation and the member that takes its number; a zap and a
    // query by the same kind of ID share one member.
    const struct {
        const char* flag;
        int operation;
        int* value;
    } ids[] = {{"-zapClumpByCurveID", kZapByCurve, &m_curveId},
               {"-zapClumpByStrandID", kZapByStrand, &m_strandId},
               {"-getClumpStrandsByCurveID", kClumpByCurve, &m_curveId},
               {"-getClumpStrandsByStrandID", kClumpByStrand, &m_strandId}};
    // Given -zcc 3 and -css 7, m_curveId becomes 3 and m_strandId 7, but the operation is
    // kClumpByStrand, the later row, and only the 7 is used.
    for (const auto& id : ids) {
        if (!db.isFlagSet(id.flag)) continue;
        m_operation = id.operation;
        YMAVO_REPORT_STATUS(db.getFlagArgument(id.flag, 0, *id.value));
    }
    // Reading the selection is the last step and its status is the result of the parse, so a
    // failure here also ends in the help text.
    return db.getObjects(m_selection);
}

// Each case looks up just the nodes its operation needs before acting. A curve ID is resolved on
// selected deformers only, while a strand ID may also be resolved through the deformers of a
// selected fur node.
MStatus YmMavoDeformerCmd::doIt(const MArgList& args) {
    if (!parseArguments(args)) {
        printHelp();
        return MS::kFailure;
    }
    switch (m_operation) {
    case kHelp: printHelp(); return MS::kSuccess;
    // Creation goes through redoIt, so that the first run and a redo find their nodes and build in
    // the same way.
    case kCreate: return redoIt();
    case kRetarget:
        findFurNodes();
        findGuideCurveDeformerNodes();
        return retargetGuideCurveDeformer();
    case kZapByCurve:
        findGuideCurveDeformerNodes();
        return zap(true);
    case kZapByStrand:
        findAllGuideCurveDeformerNodes();
        return zap(false);
    case kClumpByCurve:
    case kClumpByStrand: {
        MIntArray ids;
        MStatus status;
        if (m_operation == kClumpByCurve) {
            findGuideCurveDeformerNodes();
            status = getClumpStrandsByCurveID(ids, m_curveId);
        } else {
            findAllGuideCurveDeformerNodes();
            status = getClumpStrandsByStrandID(ids, m_strandId);
        }
        setResult(ids);
        return status;
    }
    case kBind:
        findGuideCurveDeformerNodes();
        return bindGuideCurveDeformer(false);
    default: return MS::kSuccess;
    }
}

// A redone creation starts again from the stored selection and makes a new node. A redone zap runs
// no new query; it adds the strands the first run found.
MStatus YmMavoDeformerCmd::redoIt() {
    switch (m_operation) {
    case kCreate:
        findFurNodes();
        findCurveNodes();
        return createGuideCurveDeformer();
    case kZapByCurve:
    case kZapByStrand: return restoreZapped(true);
    default: return MS::kSuccess;
    }
}

// Handles creation by deleting the transform made for it, and both kinds of zap by restoring the
// earlier list.
MStatus YmMavoDeformerCmd::undoIt() {
    switch (m_operation) {
    case kCreate: {
        // m_created stays null when creation ended before the node was made, and then there is
        // nothing to delete.
        if (m_created.isNull()) return MS::kSuccess;
        // Creation used a local modifier that is gone by now, so a fresh one deletes the
        // transform; the deformer shape beneath goes with it.
        MDagModifier remove;
        MStatus status = remove.deleteNode(m_created);
        if (status) status = remove.doIt();
        if (!status)
            mayaError("ymMavoDeformer: Failed to undo deformer creation, couldn't delete deformer again. ", status);
        // Dropped so that no later step works on a node that has been deleted. A redo sets it
        // again.
        m_created = MObject();
        return MS::kSuccess;
    }
    case kZapByCurve:
    case kZapByStrand: return restoreZapped(false);
    default: return MS::kSuccess;
    }
}

// ---- Lookups ----

void YmMavoDeformerCmd::findFurNodes() {
    // The frame's lookup, so a fur node named by transform and shape is found once.
    YmMavoFoundFurNodes found;
    yMavoFindFurNodes(m_selection, found);
    m_furShapes = found.shapes;
    m_furTransforms = found.transforms;
}

// Picks deformers out of the selection by type name; fur nodes and curves selected with them are
// left out without a message.
void YmMavoDeformerCmd::findGuideCurveDeformerNodes() {
    collectShapes(m_selection, m_deformerTransforms, m_deformerShapes, [](const MObject& shape) {
        return typeNameOf(shape) == YmMavoGCDeformerNode::typeName.asChar();
    });
}

// Selected deformers take precedence. Only when there are none are the deformers connected to the
// selected fur nodes gathered.
void YmMavoDeformerCmd::findAllGuideCurveDeformerNodes() {
    findGuideCurveDeformerNodes();
    if (m_deformerShapes.length() > 0) return;
    findFurNodes();
    // The deformers a fur node takes are on its `deformers` array, where this command connects them.
    for (unsigned int f = 0; f < m_furShapes.length(); ++f) {
        MPlug deformers(m_furShapes[f], YmMavoFurNode::ia_deformers);
        // Counted and walked by physical index, because logical indices can have gaps once
        // deformers have been removed.
        const unsigned int n = deformers.numElements();
        for (unsigned int i = 0; i < n; ++i) {
            MPlugArray sources;
            deformers.elementByPhysicalIndex(i).connectedTo(sources, true, false);
            // An element can outlast its connection; without a source it names no deformer.
            if (sources.length() == 0) continue;
            const MObject source = sources[0].node();
            if (typeNameOf(source) != YmMavoGCDeformerNode::typeName.asChar()) continue;
            MFnDagNode dag(source);
            m_deformerShapes.append(source);
            // A null object is appended when there is no parent, which keeps the two arrays the
            // same length.
            m_deformerTransforms.append(dag.parentCount() > 0 ? dag.parent(0) : MObject());
        }
    }
}

// Accepts curves selected singly as well as a group transform holding curves, and fills parallel
// arrays of shapes and their transforms.
void YmMavoDeformerCmd::findCurveNodes() {
    m_curveTransforms.clear();
    m_curveShapes.clear();
    for (unsigned int i = 0; i < m_selection.length(); ++i) {
        MDagPath path;
        if (!m_selection.getDagPath(i, path) || !path.isValid()) continue;
        // A curve's transform is carried on to its nurbsCurve shape here, while a group with no
        // shape of its own stays a transform. The type test below tells the two apart by that.
        path.extendToShape();
        const std::string type = typeNameOf(path.node());
        if (type == "nurbsCurve") {
            MDagPath transform(path);
            transform.pop();
            m_curveShapes.append(path.node());
            m_curveTransforms.append(transform.node());
        } else if (type == "transform") {
            const unsigned int children = path.childCount();
            // Only direct children are looked at. A nested group has no curve shape directly under
            // it, so it is reported as something other than NURBS.
            for (unsigned int c = 0; c < children; ++c) {
                MDagPath child(path);
                child.push(path.child(c));
                child.extendToShape();
                if (typeNameOf(child.node()) != "nurbsCurve") {
                    error() << "ymMavoDeformer -- Selected group node should only contain NURBS" << std::endl;
                    return;
                }
                MDagPath transform(child);
                transform.pop();
                m_curveShapes.append(child.node());
                m_curveTransforms.append(transform.node());
            }
        }
    }
}

// Follows the deformer's output to the first fur node it feeds and passes over other targets. The
// logical index of the plug reached is the deformer's place in that fur node's array. `index` may
// be null when only the node is wanted, as for a zap, and furNode is null when none is found.
bool YmMavoDeformerCmd::getFurNodeAndDeformerIndex(const MObject& deformerShape, MObject& furNode, int* index) {
    furNode = MObject();
    MPlugArray targets;
    MPlug(deformerShape, YmMavoGCDeformerNode::oa_deformer).connectedTo(targets, false, true);
    for (unsigned int i = 0; i < targets.length(); ++i) {
        if (MFnDependencyNode(targets[i].node()).typeId() != YmMavoFurNode::id) continue;
        MStatus status;
        // The logical index exists only for an element of an array plug, so a target of another
        // kind is reported as a failure.
        const unsigned int logical = targets[i].logicalIndex(&status);
        if (!status) {
            mayaError("ymMavoDeformer: Failed to obtain deformer index. ", status);
            return false;
        }
        furNode = targets[i].node();
        if (index) *index = int(logical);
        return true;
    }
    error() << "ymMavoDeformer: The deformer node is not connected to a fur node." << std::endl;
    return false;
}

// Hands out the deformer data together with the plug and handle that keep it. After a non-null
// result the caller must call plug.destructHandle(handle) on every way out, and must not use the
// data after that. After a null result nothing is left to release.
YmMavoDeformerData* YmMavoDeformerCmd::getDeformerData(const MObject& deformerShape, MPlug& plug,
                                                       MDataHandle& handle) {
    MStatus status;
    plug = MFnDependencyNode(deformerShape).findPlug(YmMavoGCDeformerNode::oa_deformer, true, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to obtain core deformer. ", status);
        return nullptr;
    }
    handle = plug.asMDataHandle(&status);
    // The cast gives null both for absent data and for plug-in data of another type, so one test
    // covers the two.
    YmMavoDeformerData* data = status ? dynamic_cast<YmMavoDeformerData*>(handle.asPluginData()) : nullptr;
    if (!data) {
        // The handle was obtained only if status is good; otherwise there is nothing to destruct.
        if (status) plug.destructHandle(handle);
        error() << "ymMavoDeformer: Failed to obtain core deformer (deformer data object is null)." << std::endl;
    }
    return data;
}

// ---- Bind-pose file names and binding ----

MString YmMavoDeformerCmd::makeBindPoseFilePath(const MObject& deformerShape) {
    // Lives for the whole session and is raised for each name, so two names asked for within the
    // same microsecond still get different numbers.
    static std::uint64_t counter = 0;
    const std::string scene = MFileIO::currentFile().asChar();
    std::string folder, root;
    // The name is built on the scene file's folder and root. When either cannot be found the error
    // is written and a string of length zero returned, which makes createGuideCurveDeformer stop.
    switch (yMavoSplitSceneFile(scene, folder, root)) {
    case YMavoSceneFileSplit::kNoFolder:
        error() << "ymMavoDeformer: Could not determine directory path from " << scene << std::endl;
        return MString();
    case YMavoSceneFileSplit::kNoRoot:
        error() << "ymMavoDeformer: Could not determine file name root from " << scene << std::endl;
        return MString();
    case YMavoSceneFileSplit::kOk: break;
    }
    MFnDagNode dag(deformerShape);
    const std::string transform = dag.parentCount() > 0 ? MFnDependencyNode(dag.parent(0)).name().asChar() : "";
    const std::uint64_t micros = static_cast<std::uint64_t>(YMavoHelpers::microseconds());
    return MString(
        yMavoGCDeformerBindFileName(root, transform, dag.fullPathName().asChar(), micros, ++counter).c_str());
}

// Reading bindDeformer on the fur node is what sets off the bind, and the value read tells how it
// went, with 1 for success. The fur node learns which deformer is meant from deformerIndex, so
// that has to be set before the read.
MStatus YmMavoDeformerCmd::bindGuideCurveDeformerAtIndex(const MObject& deformerShape, const MObject& furShape,
                                                         int index) {
    const std::string failed = "ymMavoDeformer: Failed to trigger bind operation on deformer ";
    MStatus status;
    // All three plugs are looked up before anything is set, so a missing attribute leaves both
    // nodes as they were.
    MFnDependencyNode fur(furShape), deformer(deformerShape);
    MPlug indexPlug = fur.findPlug("deformerIndex", true, &status);
    if (!status) {
        mayaError(failed + "(can't access deformer index on fur node). ", status);
        return MS::kFailure;
    }
    MPlug bind = fur.findPlug("bindDeformer", true, &status);
    if (!status) {
        mayaError(failed + "(can't access bind trigger attribute on fur node). ", status);
        return MS::kFailure;
    }
    MPlug bound = deformer.findPlug("isBound", true, &status);
    if (!status) {
        mayaError(failed + "(can't access isBound attribute on deformer node). ", status);
        return MS::kFailure;
    }
    status = indexPlug.setValue(index);
    if (!status) {
        mayaError(failed + "(can't set deformer index (" + std::to_string(index) + ") on fur node). ", status);
        return MS::kFailure;
    }
    int value = 0;
    status = bind.getValue(value);
    // The outcome is copied to the deformer whether it is 1 or not, so a failed re-bind also
    // clears isBound.
    if (status) status = bound.setValue(value == 1);
    if (!status) {
        mayaError(failed + "(can't read bindDeformer attrbute on fur node). ", status);
        return MS::kFailure;
    }
    return value == 1 ? MStatus(MS::kSuccess) : MStatus(MS::kFailure);
}

// Binds the gathered deformers in turn and stops at the first failure. If the second of three
// fails, the first stays re-bound, the third is not tried and no result is set. `quiet` holds back
// both the message and the command result.
MStatus YmMavoDeformerCmd::bindGuideCurveDeformer(bool quiet) {
    if (m_deformerShapes.length() == 0) {
        error() << "ymMavoDeformer: No guide curve deformer node (ymMavoGCDeformer) given." << std::endl;
        return MS::kFailure;
    }
    for (unsigned int i = 0; i < m_deformerShapes.length(); ++i) {
        MObject fur;
        int index = -1;
        if (!getFurNodeAndDeformerIndex(m_deformerShapes[i], fur, &index)) return MS::kFailure;
        const MStatus status = bindGuideCurveDeformerAtIndex(m_deformerShapes[i], fur, index);
        if (!status) return status;
    }
    if (!quiet) {
        yMavoMsg << yMavoInfo << "Re-bound " << m_deformerShapes.length() << " deformer nodes." << std::endl;
        setResult(m_deformerShapes.length());
    }
    return MS::kSuccess;
}

// ---- Creation ----

MStatus YmMavoDeformerCmd::createGuideCurveDeformer() {
    // Cleared first, so that a failure before the node exists leaves undo nothing to delete. The
    // work then goes in stages: transform, shape, attributes, curve inputs, connection to the fur
    // node, time and bind. Stages that add nodes or connections run the modifier before later ones
    // rely on them.
    m_created = MObject();
    // Exactly one fur node is accepted, since the deformer is connected and bound to a single one.
    if (m_furTransforms.length() != 1 || m_furShapes.length() != 1) {
        error() << "ymMavoDeformer -- You must select a Fur node." << std::endl;
        return MS::kFailure;
    }
    if (m_curveTransforms.length() < 1 || m_curveShapes.length() < 1) {
        error() << "ymMavoDeformer -- You must select one Fur node and either: "
                << "a transform containing NURBS curve children, or "
                << "several individual NURBS nodes" << std::endl;
        return MS::kFailure;
    }
    MStatus status;
    MDagModifier mod;
    const MObject transform = mod.createNode("transform", MObject::kNullObj, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to prepare creation of transform node for deformer node. ", status);
        return status;
    }
    // Without -name the transform takes the node type's name.
    status = mod.renameNode(transform, m_name.length() > 0 ? m_name : YmMavoGCDeformerNode::typeName);
    if (status) status = mod.doIt();
    if (!status) {
        mayaError("ymMavoDeformer: Failed to create transform node for deformer node. ", status);
        return status;
    }
    // Read back from the scene because Maya alters a name that is already taken. If guide was
    // asked for and became guide1, the shape is named guide1Shape.
    const MString transformName = MFnDependencyNode(transform).name();
    const MObject shape = mod.createNode(YmMavoGCDeformerNode::typeName, transform, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to prepare creation of deformer node. ", status);
        return MS::kFailure;
    }
    status = mod.renameNode(shape, transformName + "Shape");
    // A modifier carries out only what was added since its last doIt, so using it again does not
    // make the transform twice.
    if (status) status = mod.doIt();
    if (!status) {
        mayaError("ymMavoDeformer: Failed to create deformer node. ", status);
        return MS::kFailure;
    }
    // The transform is remembered, not the shape, because removing the shape alone would leave an
    // empty transform behind.
    m_created = transform;
    MFnDependencyNode fn(shape);
    YMAVO_REPORT_STATUS(fn.findPlug(YmMavoGCDeformerNode::ia_clumpRegionName, true).setValue(m_clumpRegionName));

    // A file name given with -bpf is used as it stands. Otherwise one is derived from the scene
    // file, and creation fails when that is not possible.
    const MString file = m_bindPoseFileName.length() > 0 ? m_bindPoseFileName : makeBindPoseFilePath(shape);
    if (file.length() == 0) return MS::kFailure;
    MPlug bindFile = fn.findPlug("bindFileName", true, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to set bind pose file name (cannot access attribute). ", status);
        return MS::kFailure;
    }
    status = bindFile.setValue(file);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to set bind pose file name. ", status);
        return MS::kFailure;
    }

    MPlug currentPose = fn.findPlug(YmMavoGCDeformerNode::ia_currentPoseNurbs, true, &status);
    YMAVO_REPORT_STATUS(status);
    // A curve that cannot be read counts as having 0 CVs. It is reported and skipped like one with
    // a single CV, and the remaining curves are still connected.
    for (unsigned int c = 0; c < m_curveShapes.length(); ++c) {
        MFnNurbsCurve curve(m_curveShapes[c], &status);
        YMAVO_REPORT_STATUS(status);
        const int cvs = status ? curve.numCVs() : 0;
        if (cvs <= 1) {
            error() << "ymMavoDeformer -- Curve " << MFnDagNode(m_curveShapes[c]).fullPathName().asChar() << " has only "
                    << cvs << " CVs, but needs at least 2 CVs to be a curve" << std::endl;
            continue;
        }
        // worldSpace is an array with one element per instance of the curve; element 0 is the
        // first instance.
        const MPlug world = MFnDependencyNode(m_curveShapes[c]).findPlug("worldSpace", true).elementByLogicalIndex(0);
        YMAVO_REPORT_STATUS(mod.connect(world, currentPose.elementByLogicalIndex(yMavoNextFreeLogicalIndex(currentPose))));
        // Run inside the loop on purpose. The next free index is looked up on the plug as it
        // stands, so connections that were only queued would leave the same element free and send
        // two curves to it.
        YMAVO_REPORT_STATUS(mod.doIt());
    }

    const MPlug output = fn.findPlug(YmMavoGCDeformerNode::oa_deformer, true, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to find 'deformer' source plug on deformer node. ", status);
        return MS::kFailure;
    }
    MPlug deformers = MFnDependencyNode(m_furShapes[0]).findPlug(YmMavoFurNode::ia_deformers, true, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to find 'deformers' target plug on fur node. ", status);
        return MS::kFailure;
    }
    // Kept in a variable because the same index selects the element to connect here and tells the
    // fur node below which deformer to bind.
    const unsigned int index = yMavoNextFreeLogicalIndex(deformers);
    const MPlug element = deformers.elementByLogicalIndex(index, &status);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to obtain next element plug on 'deformers' plug on fur node. ", status);
        return MS::kFailure;
    }
    status = mod.connect(output, element);
    if (!status) {
        mayaError("ymMavoDeformer: Failed to connect deformer node with fur node. ", status);
        return MS::kFailure;
    }
    status = mod.doIt();
    if (!status) {
        mayaError("ymMavoDeformer: Failed to finalise connection between deformer node and fur node. ", status);
        return MS::kFailure;
    }
    // connectAttr runs as command text, so the shape is named by its full path, which stays unique
    // where short names repeat.
    const MString shapePath = MFnDagNode(shape).fullPathName();
    YMAVO_REPORT_STATUS(mod.commandToExecute("connectAttr -f time1.outTime " + shapePath + ".time"));
    YMAVO_REPORT_STATUS(mod.doIt());

    // Binding comes last, when the region name, bind file, curves, fur node connection and time
    // are all in place.
    status = bindGuideCurveDeformerAtIndex(shape, m_furShapes[0], int(index));
    if (!status) return status;
    setResult(shapePath);
    return MS::kSuccess;
}

// ---- Retargeting ----

MStatus YmMavoDeformerCmd::retargetGuideCurveDeformer() {
    // Moves a deformer from the fur node it feeds to the selected one. Each bound source strand
    // gives its root position and principleClumpIndex; from these and the target's roots
    // yMavoRetargetClumpLists makes the clump lists for the target. The connection is then moved
    // and the deformer bound again.
    const char* const selectBoth =
        "ymMavoDeformer -- You must select a Guide Curve Deformer node and a Fur node to retarget it to.";
    if (m_deformerTransforms.length() != 1 || m_furTransforms.length() != 1) {
        error() << selectBoth << std::endl;
        return MS::kFailure;
    }
    const MObject deformerShape = m_deformerShapes[0];
    const MObject targetShape = m_furShapes[0];
    const MPlug output(deformerShape, YmMavoGCDeformerNode::oa_deformer);
    MPlugArray fed;
    // Asks for the plugs the output feeds. The first one names the fur node the clumps are taken
    // from, and it is the connection broken further down.
    output.connectedTo(fed, false, true);
    if (fed.length() == 0) {
        error() << selectBoth << std::endl;
        return MS::kFailure;
    }
    const MPlug oldConnection = fed[0];
    YmMavoFurNode* sourceNode = YmMavoFurNode::furNode(oldConnection.node());
    YmMavoFurNode* targetNode = YmMavoFurNode::furNode(targetShape);
    // The deformer's output may feed something other than a fur node first: there is no groom to take
    // the clumps from then.
    YMavoFur* source = sourceNode ? sourceNode->fur(true) : nullptr;
    YMavoFur* target = targetNode ? targetNode->fur(true) : nullptr;
    if (!source || !target) {
        error() << selectBoth << std::endl;
        return MS::kFailure;
    }
    MPlug dataPlug;
    MDataHandle handle;
    YmMavoDeformerData* data = getDeformerData(deformerShape, dataPlug, handle);
    if (!data) return MS::kFailure;
    // The data object can be there without a deformer inside, so this needs its own test, and the
    // handle is released before leaving.
    if (!data->deformer) {
        dataPlug.destructHandle(handle);
        error() << "ymMavoDeformer: Cannot retarget deformer as it is not ready." << std::endl;
        return MS::kFailure;
    }
    std::vector<YMavoRetargetSource> roots;
    roots.reserve(source->numStrands());
    // A reference into the deformer held by the data, so the handle must stay alive until the loop
    // below is through.
    const auto& bound = data->deformer->gcdStrands();
    for (std::size_t i = 0; i < source->numStrands(); ++i) {
        // A strand the deformer never bound has no entry and gives the target no root to match.
        const auto at = bound.find(int(i));
        if (at != bound.end()) roots.emplace_back(source->strand(i)->vertices()[0], at->second.principleClumpIndex());
    }
    dataPlug.destructHandle(handle);
    std::vector<Yvec3<float>> targetRoots;
    targetRoots.reserve(target->numStrands());
    // No strand is left out here, so position t in targetRoots is also the number of strand t.
    for (std::size_t t = 0; t < target->numStrands(); ++t) targetRoots.push_back(target->strand(t)->vertices()[0]);
    const std::vector<std::vector<std::uint64_t>> lists = yMavoRetargetClumpLists(roots, targetRoots);
    // Neither clumps nor connections have been written up to this point, so a refusal leaves the
    // deformer on its old fur node.
    if (lists.empty()) {
        error() << "ymMavoDeformer -- The Fur node that the guide curve deformer is originally attached to, has no "
                   "valid binding."
                << std::endl;
        return MS::kFailure;
    }
    std::vector<std::vector<unsigned long>> clumps(lists.size());
    // unsigned long has 32 bits on Windows and is a different type from std::uint64_t there, so
    // the lists are copied number by number.
    for (std::size_t c = 0; c < lists.size(); ++c) clumps[c].assign(lists[c].begin(), lists[c].end());
    if (!targetNode->clumps(clumps, m_clumpRegionName, nullptr))
        yMavoCommandError(cmdString, "The clumps of the retargeted deformer could not be stored on the Fur node.");

    MPlug deformers(targetShape, YmMavoFurNode::ia_deformers);
    const MPlug element = deformers.elementByLogicalIndex(yMavoNextFreeLogicalIndex(deformers));
    MDagModifier mod;
    // An output may feed several inputs, so connecting it to the target does not end the old link.
    // Left in place, the old fur node could be the first that getFurNodeAndDeformerIndex finds,
    // and the bind would go there.
    YMAVO_REPORT_STATUS(mod.disconnect(output, oldConnection));
    YMAVO_REPORT_STATUS(mod.doIt());
    YMAVO_REPORT_STATUS(mod.connect(output, element));
    YMAVO_REPORT_STATUS(mod.doIt());
    // Finds fur node and index through the connection just made, so it has to follow the
    // reconnection. It sets a count as the command result, which the name set next replaces.
    bindGuideCurveDeformer(false);
    setResult(MFnDependencyNode(deformerShape).name());
    return MS::kSuccess;
}

// ---- Clump queries and zaps ----

MStatus YmMavoDeformerCmd::getClumpStrandsByCurveID(MIntArray& ids, int curveId) {
    // The curve ID is compared with the clump indices of one deformer's strands, hence the demand
    // for exactly one. If strand 4 is in clumps 2 and 5 and strand 9 in clump 5, curve ID 5 gives
    // both strands and curve ID 2 gives only 4. An ID no strand carries gives an empty list and
    // still succeeds.
    if (m_deformerShapes.length() != 1) {
        error() << "ymMavoDeformer -- You must select exactly one guide curve deformer node" << std::endl;
        return MS::kFailure;
    }
    MPlug plug;
    MDataHandle handle;
    YmMavoDeformerData* data = getDeformerData(m_deformerShapes[0], plug, handle);
    if (!data) return MS::kFailure;
    ids.clear();
    if (!data->deformer) {
        plug.destructHandle(handle);
        error() << "ymMavoDeformer: Can't determine strand ids as there is no bound and valid deformer object."
                << std::endl;
        return MS::kFailure;
    }
    for (const auto& entry : data->deformer->gcdStrands()) {
        const std::vector<int>& clumps = entry.second.clumpIndices();
        if (std::find(clumps.begin(), clumps.end(), curveId) != clumps.end()) ids.append(entry.first);
    }
    plug.destructHandle(handle);
    return MS::kSuccess;
}

// Collects the strands that share at least one clump with the given strand, which is itself among
// them. If strand 4 is in clumps 2 and 5, strand 9 in 5 and strand 11 in 7, asking for 4 gives 4
// and 9. Results from several deformers are appended one after the other, and the first deformer
// whose data cannot be read ends the query.
MStatus YmMavoDeformerCmd::getClumpStrandsByStrandID(MIntArray& ids, int strandId) {
    if (m_deformerShapes.length() < 1) {
        error() << "ymMavoDeformer -- You must select at least one guide curve deformer node" << std::endl;
        return MS::kFailure;
    }
    ids.clear();
    for (unsigned int d = 0; d < m_deformerShapes.length(); ++d) {
        MPlug plug;
        MDataHandle handle;
        YmMavoDeformerData* data = getDeformerData(m_deformerShapes[d], plug, handle);
        if (!data) return MS::kFailure;
        if (!data->deformer) {
            plug.destructHandle(handle);
            error() << "ymMavoDeformer: Can't determine strand ids as there is no bound and valid deformer object."
                    << std::endl;
            return MS::kFailure;
        }
        const YMavoGuideCurveDeformer& deformer = *data->deformer;
        // A deformer that does not hold the strand adds nothing, and the lookup by `at` is reached
        // only for a strand that exists.
        if (deformer.gcdStrandExists(strandId)) {
            const std::vector<int>& own = deformer.gcdStrands().at(strandId).clumpIndices();
            const std::set<int> clumps(own.begin(), own.end());
            for (const auto& entry : deformer.gcdStrands()) {
                for (const int c : entry.second.clumpIndices()) {
                    if (clumps.count(c)) {
                        ids.append(entry.first);
                        // One shared clump is enough; going on would list a strand once for each
                        // clump it shares.
                        break;
                    }
                }
            }
        }
        // Released once per pass, as each deformer brings a handle of its own.
        plug.destructHandle(handle);
    }
    return MS::kSuccess;
}

// Runs the query that fits the ID, then adds the strands found to the fur node's zapped ones and
// returns their number as the result. Both the list found and the list from before are kept for
// undo and redo.
MStatus YmMavoDeformerCmd::zap(bool byCurve) {
    m_clumpStrands.clear();
    const MStatus query =
        byCurve ? getClumpStrandsByCurveID(m_clumpStrands, m_curveId) : getClumpStrandsByStrandID(m_clumpStrands, m_strandId);
    if (!query) return MS::kFailure;
    MObject fur;
    // Both queries refuse an empty deformer list, so the first entry exists here. The fur node it
    // feeds receives the zap.
    if (!getFurNodeAndDeformerIndex(m_deformerShapes[0], fur, nullptr)) return MS::kFailure;
    YmMavoFurNode* node = YmMavoFurNode::furNode(fur);
    if (!node) return MS::kFailure;
    // Read before the clump is added, since undo rebuilds the fur node's list from this copy.
    m_previousZapped = node->zappedStrands();
    YMAVO_REPORT_STATUS(node->addZappedStrands(m_clumpStrands));
    setResult(m_clumpStrands.length());
    return MS::kSuccess;
}

// Rebuilds the zapped list from nothing instead of removing single strands, so strands zapped
// earlier survive even when they are also in the clump. With 1 and 2 zapped before and a clump of
// 3 and 4, undo leaves 1 and 2, and redo adds 3 and 4 again.
MStatus YmMavoDeformerCmd::restoreZapped(bool withClump) {
    if (m_deformerShapes.length() == 0) return MS::kFailure;
    MObject fur;
    // The fur node is looked up again through the connection, so undo and redo need the deformer
    // to be still connected to it.
    if (!getFurNodeAndDeformerIndex(m_deformerShapes[0], fur, nullptr)) return MS::kFailure;
    YmMavoFurNode* node = YmMavoFurNode::furNode(fur);
    if (!node) return MS::kFailure;
    YMAVO_REPORT_STATUS(node->clearZappedStrands());
    YMAVO_REPORT_STATUS(node->addZappedStrands(m_previousZapped));
    if (withClump) YMAVO_REPORT_STATUS(node->addZappedStrands(m_clumpStrands));
    return MS::kSuccess;
}
