/*
 * Runs one action of the clump tool as a single undoable step: build a new clump node, add, edit
 * or delete clump curves, or paint strands in and out of clumps. doIt stores the arguments and
 * execute does the work: it reads the selection, captures the state before, runs the chosen
 * action, lets the fur evaluate and notes which nodes appeared. Further dabs of a paint action use
 * the same object and share that first capture. undoIt and redoIt switch between the states before
 * and after, and carry over length and member edits made in the meantime.
 */
#include "YmMavoClumpToolCommand.h"

#include <maya/MCommandResult.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDependencyNodes.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <algorithm>
#include <iostream>
#include <unordered_map>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpException.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"

namespace {

const char kThisFile[] = "src/maya/tools/clump/YmMavoClumpToolCommand";
// In order: press position x and y, tool mode, manipulate mode, paint mode and add mode.
constexpr unsigned kArgumentCount = 6;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

MStatus runMel(const MString& command) { return MGlobal::executeCommand(command, false, false); }

// The transform above a shape (the node itself when it is no shape).
MObject transformOf(const MObject& node) {
    MStatus status;
    MFnDagNode dag(node, &status);
    // The world is not handed out: a node directly below it, or one outside the DAG, comes back as
    // itself.
    if (!status || dag.parentCount() == 0) return node;
    const MObject parent = dag.parent(0);
    return MFnDependencyNode(parent).typeName() == "world" ? node : parent;
}

MString nameOf(const MObject& node) { return MFnDependencyNode(node).name(); }

}  // namespace

const MString YmMavoClumpToolCommand::typeName("ymMavoClumpToolCommand");

YmMavoClumpToolCommand::YmMavoClumpToolCommand() { setCommandString(typeName); }
YmMavoClumpToolCommand::~YmMavoClumpToolCommand() = default;
void* YmMavoClumpToolCommand::creator() { return new YmMavoClumpToolCommand; }

void YmMavoClumpToolCommand::setOptions(const YmMavoClumpToolOptions& options) {
    mOptions = options;
    mOptionsSet = true;
}

MStatus YmMavoClumpToolCommand::doIt(const MArgList& args) {
    mArguments = args;
    mFirstRun = true;
    return execute();
}

// Looked up from the node object at the time of the call and null when that is no clump tool node,
// so callers test the result. The host owns the node.
YmMavoClumpToolNode* YmMavoClumpToolCommand::clumpNode() const {
    if (mClumpNode.isNull()) return nullptr;
    MStatus status;
    MFnDependencyNode fn(mClumpNode, &status);
    return status ? dynamic_cast<YmMavoClumpToolNode*>(fn.userNode()) : nullptr;
}

MStatus YmMavoClumpToolCommand::queryContextOptions() {
    // Run as a script command, with no context to hand the options over: the current clump tool
    // context gives them once, and the command keeps them.
    MString context;
    if (!MGlobal::executeCommand("currentCtx", context, false, false)) return MS::kFailure;
    auto queryDouble = [&](const char* flag, double& value) {
        double v = 0;
        if (!MGlobal::executeCommand(MString("ymMavoClumpToolContext -q ") + flag + " " + context, v, false, false))
            return false;
        value = v;
        return true;
    };
    YmMavoClumpToolOptions o;
    int returnToOriginal = 1;
    // The chain stops at the first query that fails, and `o` is installed only once all five have
    // succeeded, so a failure leaves the options as they were.
    const bool ok = queryDouble("-majorRadius", o.majorRadius) && queryDouble("-minorRadius", o.minorRadius) &&
                    queryDouble("-radiusDirection", o.radiusDirection) &&
                    queryDouble("-clumpEffectRadius", o.clumpEffectRadius) &&
                    MGlobal::executeCommand("ymMavoClumpToolContext -q -returnToOriginal " + context,
                                            returnToOriginal, false, false);
    if (!ok) {
        yMavoMsg << yMavoError
                 << "YmMavoClumpToolCommand::doIt() - the clump tool context is not the current context, so the brush "
                    "and flags are not known."
                 << std::endl;
        return MS::kFailure;
    }
    o.returnToOriginal = returnToOriginal > 0;
    setOptions(o);
    return MS::kSuccess;
}

// Serves the first run, a later dab of a paint action and a redo of a run that recorded nothing.
// mRecorded tells a later dab from the rest: while it is false, the modes and the selection are
// read and a state to return to is captured; once it is true, both are kept.
MStatus YmMavoClumpToolCommand::execute() {
    mFirstRun = false;
    if (mArguments.length() != kArgumentCount) {
        yMavoMsg << yMavoError << "YmMavoClumpToolCommand::redoIt() wrong number of args. got " << mArguments.length()
                 << ", wanted " << kArgumentCount << std::endl;
        return MS::kFailure;
    }
    MStatus status;
    int values[kArgumentCount] = {};
    for (unsigned i = 0; i < kArgumentCount; ++i) {
        values[i] = mArguments.asInt(i, &status);
        if (!status) {
            yMavoMsg << yMavoError << "YmMavoClumpToolCommand::doIt() - argument " << i << " is not an integer."
                     << std::endl;
            return MS::kFailure;
        }
    }
    // The press position goes on in the view's own short coordinates: one past a short is refused rather
    // than wrapped to another pixel.
    if (!viewPixelsAt(mArguments, {0, 1}, "YmMavoClumpToolCommand::doIt()")) return MS::kFailure;
    const short x = static_cast<short>(values[0]);
    const short y = static_cast<short>(values[1]);
    const bool again = mRecorded;  // a later dab of the same paint action
    if (!again) {
        // Only the first dab takes its modes from the arguments. A later one keeps these and is
        // accepted for tool mode 2, painting, alone.
        mToolMode = values[2];
        mManipulateMode = values[3];
        mPaintMode = values[4];
        mAddMode = values[5];
        status = getSelectedPath();
        if (!status) return status;
    } else if (mToolMode != 2) {
        return MS::kFailure;
    }
    if (furNodeObj().isNull() || !furNode()) {
        yMavoMsg << yMavoError
                 << "YmMavoClumpToolCommand::doIt() - select a fur node, or a clump curve or clump curve set of one."
                 << std::endl;
        return MS::kFailure;
    }
    // Modes 1 and 2 work on an existing clump node, which the selection must have led to; mode 0
    // builds one and needs just the fur.
    if (mClumpNode.isNull() && (mToolMode == 1 || mToolMode == 2)) return MS::kFailure;
    if (mToolMode < 0 || mToolMode > 2) return MS::kSuccess;
    if (!mOptionsSet && !queryContextOptions()) return MS::kFailure;

    MObject furObject = furNodeObj();
    // A miss is no error here: nearestStrandToHit then gives null and paintStrands leaves the
    // strands alone.
    mHit = bool(YmMavoNodeHelpers::findPointOnFurMeshFrom2dScreenCoords(x, y, mHitPoint, mHitNormal, furObject,
                                                                        YmMavoNodeHelpers::kNoReflection));
    std::vector<MObjectHandle> before;
    if (!again) {
        // Evaluations still pending are finished before the capture, or their effect would count
        // as part of this action. The node list is for recordCreatedNodes, which finds what was
        // made by comparison.
        settleFur();
        capture(mBefore);
        before = sceneNodes();
        mRecorded = true;
    }
    MStatus result = MS::kSuccess;
    if (mToolMode == 1) {
        // addClump changes the selection on its way, so the user's is put back afterwards. Mode 0
        // keeps its own: it ends with the set node's transform selected.
        MSelectionList selection;
        MGlobal::getActiveSelectionList(selection);
        result = manipulateClumpNode();
        MGlobal::setActiveSelectionList(selection);
    } else if (mToolMode == 0) {
        result = addNewClumpNode();
    } else {
        result = paintStrands();
    }
    // What the action wrote reaches the clump nodes stacked after its node now, before the undo record
    // of the state it leaves is taken.
    if (YmMavoClumpToolNode* node = clumpNode()) node->restackLaterClumpNodes();
    // The node re-clumps what the action changed now, as part of the action.
    settleFur();
    // These are the values the action ends with. undoIt compares them with those it finds, and a
    // difference means that lengths or members were changed outside this command since.
    mLengths = lengthScalesOnFur();
    mMemberEdits = memberEditsOnFur();
    if (!again) recordCreatedNodes(before);
    if (!result && !again) {
        // A failed action leaves nothing half done: what it made goes and the state before returns.
        undoIt();
        // undoIt needed the record, so it is dropped only now. With mRecorded false again, a later
        // undoIt does nothing and redoIt runs the action anew from the stored arguments.
        mCreated.reset();
        mDeleted.reset();
        mRecorded = false;
        mUndone = false;
        mHaveAfter = false;
    }
    return result;
}

// Fills in curve, clump node and fur from what is selected; later entries win over earlier ones. A
// clump curve leads to its clump node and on to the fur, a set node leads to both as well, and a
// fur node gives just the fur, which is enough for tool mode 0 but not for 1 or 2.
MStatus YmMavoClumpToolCommand::getSelectedPath() {
    MSelectionList selection;
    MStatus status = MGlobal::getActiveSelectionList(selection);
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        status = selection.getDagPath(i, path);
        if (!status) continue;
        status = path.extendToShape();
        if (!status) continue;
        const MObject shape = path.node();
        MFnDependencyNode fn(shape);
        if (fn.typeName() == "nurbsCurve") {
            mCurve = shape;
            YmMavoClumpHelpers::findClumpNodeByCenralClumpCurve(shape, mClumpNode);
            MObject fur;
            if (YmMavoClumpHelpers::findFurByConnectedClumpNode(mClumpNode, fur)) furNodeObj(fur);
        } else if (fn.typeId() == YmMavoClumpCurveSet::id) {
            YmMavoClumpHelpers::findClumpNodeByConnectedSetNode(shape, mClumpNode);
            MObject fur;
            if (YmMavoClumpHelpers::findFurBySelectedSetNode(shape, fur)) furNodeObj(fur);
        } else if (fn.typeId() == YmMavoFurNode::id) {
            furNodeObj(shape);
        }
    }
    return status;
}

// Null when there is no fur, the press missed the mesh or no strand was found. Both callers take
// null as nothing to do and return success.
YMavoStrand* YmMavoClumpToolCommand::nearestStrandToHit() const {
    YMavoFur* groom = fur();
    if (!groom || !mHit) return nullptr;
    YMavoStrand* nearest = nullptr;
    const Yvec3<float> at(float(mHitPoint.x), float(mHitPoint.y), float(mHitPoint.z));
    if (!groom->nearestStrandWorld(at, nearest, YMavoSelectMode(1))) return nullptr;
    return nearest;
}

// Makes a curve from the strand nearest the press, has the ymMavoClump command build the clump
// network from fur and curve, then gives the new node its first clump and clumps it at once. The
// nodes made on the way are not tracked here: execute finds them by comparing the scene before and
// after.
MStatus YmMavoClumpToolCommand::addNewClumpNode() {
    YMavoStrand* strand = nearestStrandToHit();
    if (!strand) return MS::kSuccess;
    MObject transform, shape;
    MStatus status = YmMavoHelpers::createNurbsCurveFromStrand(*strand, "", transform, shape, 3, 0);
    report(status, __LINE__);
    if (!status) return status;
    mCurve = shape;
    const MString command = "select -r " + nameOf(transformOf(furNodeObj())) + "; select -add " + nameOf(transform) +
                            "; ymMavoClump -cfw -frz ";
    MString created;
    status = MGlobal::executeCommand(command, created, false, false);
    if (!status) {
        yMavoMsg << yMavoError << "YmMavoClumpToolCommand - the clump command could not build the clump: " << command
                 << std::endl;
        return status;
    }
    MSelectionList found;
    if (!found.add(created) || !found.getDependNode(0, mClumpNode)) return MS::kFailure;
    YmMavoClumpToolNode* node = clumpNode();
    if (!node) return MS::kFailure;
    // Stays set across the evaluations below until addClump has returned, and is cleared before
    // its status is tested, so that a failure there does not leave it on.
    node->awaitingToolClump = true;
    MPlug clumpChanged = MFnDependencyNode(mClumpNode).findPlug("clumpChanged", true);
    // The value is thrown away; reading the plug is what makes the node evaluate now.
    clumpChanged.asBool();
    status = MFnDependencyNode(mClumpNode).findPlug("freezeAllSets", true).setBool(true);
    report(status, __LINE__);
    // The node takes the thawing here: an evaluation that sees the freezing change re-clumps nothing, and
    // left to the fur's next evaluation it would swallow the new clump's first clumping.
    clumpChanged.asBool();
    // The clump command moved the curve into its set's group: its path is taken now.
    MDagPath curvePath;
    status = MDagPath::getAPathTo(mCurve, curvePath);
    report(status, __LINE__);
    status = node->addClump(curvePath, mHitNormal, mOptions.majorRadius, mOptions.minorRadius, mOptions.radiusDirection);
    node->awaitingToolClump = false;
    if (!status) return status;
    std::shared_ptr<YMavoClumpAttrData> data;
    if (YmMavoClumpHelpers::getClumpNodeAttributeData(mClumpNode, data)) node->updateClumpWeightAssignmentForActiveSet(data);
    node->updateActiveClumpColors();
    // The new clump is clumped with its set's parameters before the action ends, as a manipulation's
    // clumps are: its members take their clumped shapes at once, and undo and redo keep that groom.
    MPlug edited = MFnDependencyNode(mClumpNode).findPlug("clumpEdited", true);
    // Flipping the flag, whichever way, tells the node of an edit, and the read after it makes the
    // node evaluate.
    report(edited.setBool(!edited.asBool()), __LINE__);
    clumpChanged.asBool();
    MObject setNode;
    if (YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(mClumpNode, setNode)) {
        status = runMel("select -r " + nameOf(transformOf(setNode)));
        report(status, __LINE__);
    }
    return status;
}

// Manipulate mode 0 adds, 1 edits and 2 deletes. The edit flag is flipped even if the operation
// failed; its old value returns when execute rolls the action back through undoIt.
MStatus YmMavoClumpToolCommand::manipulateClumpNode() {
    YmMavoClumpToolNode* node = clumpNode();
    if (!node || node->clumpHasException()) return MS::kFailure;
    MStatus result = MS::kSuccess;
    if (mManipulateMode == 0)
        result = addClump(node);
    else if (mManipulateMode == 1)
        result = editClump(node);
    else if (mManipulateMode == 2)
        result = deleteClump(node);
    MPlug edited = MFnDependencyNode(mClumpNode).findPlug("clumpEdited", true);
    const MStatus toggled = edited.setBool(!edited.asBool());
    report(toggled, __LINE__);
    // The operation's own failure is the action's: the caller puts everything back.
    return result ? toggled : result;
}

MStatus YmMavoClumpToolCommand::searchValidCurvePlug(MFnDependencyNode& clumpNode, MPlug& plug) {
    MStatus status;
    MPlug inputs = clumpNode.findPlug("inputClumpCurve", true, &status);
    if (!status) return status;
    const unsigned count = inputs.numElements();
    // Trying one index more than there are elements is enough to meet a free one, as `count`
    // elements cannot occupy all of 0 to `count`. With 0, 1 and 3 connected, count is 3 and index
    // 2 is returned; with 0, 1 and 2 connected, it is the new index 3.
    for (unsigned i = 0; i <= count; ++i) {
        MPlug element = inputs.elementByLogicalIndex(i, &status);
        if (!status) continue;
        if (!element.isConnected()) {
            plug = element;
            return MS::kSuccess;
        }
    }
    return MS::kFailure;
}

// Adds a clump to the active set of the existing node. The refusals, a spot newClumpAllowed turns
// down and a set without a group, come before the first scene change. The curve is then made, put
// under the set's group, given its set id and wired into the node, and only after that handed to
// node->addClump.
MStatus YmMavoClumpToolCommand::addClump(YmMavoClumpToolNode*& node) {
    YMavoStrand* strand = nearestStrandToHit();
    if (!strand) return MS::kSuccess;
    try {
        if (!node->newClumpAllowed(strand->vertices()[0])) return MS::kFailure;
    } catch (const YmMavoClumpException& error) {
        error.print_error();
        return MS::kFailure;
    }
    MObject setNode, group;
    YmMavoClumpHelpers::findSetNodeByConnectedClumpNode(mClumpNode, setNode);
    if (!YmMavoClumpHelpers::getActiveSetGroupNode(setNode, group)) return MS::kFailure;
    report(node->clumpStrandByCentralCurve(strand), __LINE__);
    MObject transform, shape;
    MStatus status = YmMavoHelpers::createNurbsCurveFromStrand(*strand, "", transform, shape, 3, 0);
    report(status, __LINE__);
    if (!status) return status;
    mCurve = shape;
    MFnDagNode groupFn(group);
    // `false` moves the transform out of its present place; otherwise it would become an instance
    // with two parents.
    status = groupFn.addChild(transform, MFnDagNode::kNextPos, false);
    report(status, __LINE__);
    status = YmMavoClumpHelpers::addSetDynamicAttrToClumpCurve(shape, MObject::kNullObj);
    report(status, __LINE__);
    status = YmMavoClumpHelpers::addClumpCurveToActiveSet(shape, setNode);
    report(status, __LINE__);
    MFnDependencyNode clumpFn(mClumpNode);
    MPlug free;
    if (searchValidCurvePlug(clumpFn, free)) {
        MDGModifier connect;
        // The world space output is connected, so the node receives the curve with the transforms
        // above it applied.
        MPlug worldSpace = MFnDependencyNode(shape).findPlug("worldSpace", true).elementByLogicalIndex(0);
        status = connect.connect(worldSpace, free);
        if (status) status = connect.doIt();
        report(status, __LINE__);
    }
    status = runMel("select -r " + nameOf(transformOf(mClumpNode)));
    report(status, __LINE__);
    status = YmMavoHelpers::setCurvePivot(transform);
    report(status, __LINE__);
    MDagPath curvePath;
    MDagPath::getAPathTo(shape, curvePath);
    status = node->addClump(curvePath, mHitNormal, mOptions.majorRadius, mOptions.minorRadius, mOptions.radiusDirection);
    node->awaitingToolClump = false;
    if (!status) return status;
    std::shared_ptr<YMavoClumpAttrData> data;
    if (YmMavoClumpHelpers::getClumpNodeAttributeData(mClumpNode, data)) node->updateClumpWeightAssignmentForActiveSet(data);
    // Locked last, because a locked transform could not have been moved under the group.
    // deleteClump unlocks such transforms before it removes them.
    status = MFnDependencyNode(transform).setLocked(true);
    report(status, __LINE__);
    return status;
}

MStatus YmMavoClumpToolCommand::editClump(YmMavoClumpToolNode*& node) {
    if (mCurve.isNull() || !node || mClumpNode.isNull()) return MS::kSuccess;
    MDagPath curvePath;
    MStatus status = MDagPath::getAPathTo(mCurve, curvePath);
    report(status, __LINE__);
    if (!status) return status;
    return node->editClump(curvePath, mHitNormal, mOptions.majorRadius, mOptions.minorRadius, mOptions.radiusDirection,
                           mOptions.clumpEffectRadius, mOptions.returnToOriginal);
}

// Reads the selection itself instead of mCurve, so several curves can go at once. The node drops
// its clumps first, while the curves still exist; the transforms are then deleted through one
// modifier, which undoIt and redoIt run backwards and forwards.
MStatus YmMavoClumpToolCommand::deleteClump(YmMavoClumpToolNode*& node) {
    if (!node || mClumpNode.isNull()) return MS::kSuccess;
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MDagPathArray curves;
    for (unsigned i = 0; i < selection.length(); ++i) {
        MDagPath path;
        if (!selection.getDagPath(i, path) || !path.extendToShape()) continue;
        if (MFnDependencyNode(path.node()).typeName() != "nurbsCurve") continue;
        if (node->isClumpCurveValid(path))
            curves.append(path);
        else
            std::cout << " selected curve: " << path.partialPathName().asChar() << " is not a valid clump curve! "
                      << std::endl;
    }
    MStatus result = node->deleteClump(curves, mOptions.clumpEffectRadius, mOptions.returnToOriginal);
    mDeleted = std::make_unique<MDagModifier>();
    for (unsigned i = 0; i < curves.length(); ++i) {
        MObject transform = transformOf(curves[i].node());
        // A locked node cannot be deleted. Those that were locked are remembered, so that undoIt
        // can lock them again once they are back.
        if (MFnDependencyNode(transform).isLocked()) mDeletedLocked.emplace_back(transform);
        report(MFnDependencyNode(transform).setLocked(false), __LINE__);
        // `false` leaves the parents alone: the set's group stays even when its last curve goes.
        report(mDeleted->deleteNode(transform, false), __LINE__);
        yMavoMsg << yMavoInfo << "ymMavoClumpToolCommand delete clump curve: " << curves[i].partialPathName().asChar()
                 << std::endl;
    }
    const MStatus executed = mDeleted->doIt();
    report(executed, __LINE__);
    yMavoMsg << yMavoWarn << "ymMavoClumpToolCommand  delete clump curves in total: " << curves.length() << std::endl;
    return result ? executed : result;
}

// Paint mode 0 adds strands, using the add mode, and any other value removes them. The edit flag
// is flipped even when the press missed the mesh.
MStatus YmMavoClumpToolCommand::paintStrands() {
    YmMavoClumpToolNode* node = clumpNode();
    if (!node) return MS::kSuccess;
    if (mHit) {
        if (mPaintMode != 0)
            node->removeStrands(mHitPoint, mHitNormal, mOptions.majorRadius, mOptions.minorRadius,
                                mOptions.radiusDirection, mOptions.returnToOriginal);
        else
            node->addStrands(mHitPoint, mHitNormal, mOptions.majorRadius, mOptions.minorRadius,
                             mOptions.radiusDirection, mAddMode);
    }
    MPlug edited = MFnDependencyNode(mClumpNode).findPlug("clumpEdited", true);
    const MStatus status = edited.setBool(!edited.asBool());
    report(status, __LINE__);
    return status;
}

// ---- Undo records ----

void YmMavoClumpToolCommand::captureGroom(GroomState& state) const {
    state = GroomState();
    YMavoFur* groom = fur();
    if (!groom) return;
    std::vector<YMavoStrand*> all(groom->strands().begin(), groom->strands().end());
    state.poses.store(*groom, all, true);
    const auto* ids = groom->attributes().findAttributeAs<int>("ClumpID");
    // Remembered apart from the values, so that restoreGroom can tell a groom without the
    // attribute, from which it deletes the attribute, from one without strands, whose list is
    // empty too.
    state.hadClumpIds = ids != nullptr;
    if (ids) state.clumpIds.assign(ids->values().begin(), ids->values().end());
    state.valid = true;
}

void YmMavoClumpToolCommand::restoreGroom(const GroomState& state) {
    YMavoFur* groom = fur();
    if (!groom || !state.valid) return;
    YMavoStrandAttributes& table = groom->attributes();
    if (!state.hadClumpIds) {
        table.deleteAttribute("ClumpID");
    } else if (auto* ids = table.findAttributeAs<int>("ClumpID")) {
        // The number of strands may have changed since the capture. With 100 ids stored and 120
        // strands now, the first 100 are written and the other 20 keep theirs.
        const std::size_t n = std::min(ids->values().size(), state.clumpIds.size());
        std::copy(state.clumpIds.begin(), state.clumpIds.begin() + std::ptrdiff_t(n), ids->values().begin());
    }
    applyStrandPose(*groom, state.poses, true);
}

// Takes what restore needs: the strands, the clump records of this node and of those after it on
// the stack, the nodes then on the fur, the selection and the edit flag. A state can be filled a
// second time, as undoIt does with mBefore, so the lists are emptied first.
void YmMavoClumpToolCommand::capture(SceneState& state) const {
    captureGroom(state.groom);
    const YmMavoClumpToolNode* node = clumpNode();
    state.hasManager = node && node->dataManager;
    if (state.hasManager) state.manager = node->dataManager->captureState();
    state.later.clear();
    if (node)
        for (const YmMavoClumpToolNode* later : node->laterClumpNodes())
            state.later.emplace_back(MObjectHandle(later->thisMObject()), later->dataManager->captureState());
    state.stacked.clear();
    state.strandChanges.clear();
    for (const YmMavoClumpToolNode* stacked : clumpNodesOnFur()) {
        state.stacked.emplace_back(stacked->thisMObject());
        state.strandChanges.emplace_back(MObjectHandle(stacked->thisMObject()), stacked->strandChanges);
    }
    MGlobal::getActiveSelectionList(state.selection);
    state.hasClumpEdited = !mClumpNode.isNull() && MObjectHandle(mClumpNode).isAlive();
    if (state.hasClumpEdited) state.clumpEdited = MFnDependencyNode(mClumpNode).findPlug("clumpEdited", true).asBool();
}

// Puts a captured state back: first the edit flag and the clump records, then the strands, then
// whatever has to be clumped on top of them. Returns true when the stack had to clump again, which
// means that the groom is no longer the captured one and the caller should take a new capture.
bool YmMavoClumpToolCommand::restore(const SceneState& state) {
    YmMavoClumpToolNode* node = clumpNode();
    if (node && state.hasClumpEdited)
        report(MFnDependencyNode(mClumpNode).findPlug("clumpEdited", true).setBool(state.clumpEdited), __LINE__);
    if (node && node->dataManager && state.hasManager) {
        node->dataManager->restoreState(state.manager);
        // The restored clump data and strands are already what clumping gives: the next evaluation
        // leaves them as they are.
        node->editedCurves.clear();
        node->skipNextClumping = true;
    }
    // The later nodes' records go back with the groom they were made from; nothing re-clumps them.
    for (const auto& entry : state.later) {
        if (!entry.first.isAlive() || !entry.first.isValid()) continue;
        auto* later = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(entry.first.objectRef()).userNode());
        if (later && later->dataManager) later->dataManager->restoreState(entry.second);
    }
    restoreGroom(state.groom);
    reapplyNodesMadeSince(state);
    // A curve added to a set since the state was taken (by a command that is no undo step) stays in the
    // set: a node whose records went back to before it takes it in again.
    bool again = false;
    const std::vector<YmMavoClumpToolNode*> stack = clumpNodesOnFur();
    // The call stands left of `||` so that it runs for each node; the other way round, the first
    // true would skip the rest.
    for (YmMavoClumpToolNode* node : stack) again = node->adoptCurvesWithoutClumps() || again;
    // A density or vertex count changed and changed back since the state was taken regrew or resampled
    // the strands every node clumps from, and a curve added to an earlier node's set moved members of its
    // clumps: the groom restored is not what they give now, and the whole stack clumps again from its
    // records, as after the change itself.
    for (YmMavoClumpToolNode* node : stack) {
        const MObjectHandle handle(node->thisMObject());
        const auto taken = std::find_if(state.strandChanges.begin(), state.strandChanges.end(),
                                        [&](const auto& entry) { return entry.first == handle; });
        again = again || (taken != state.strandChanges.end() && taken->second != node->strandChanges);
    }
    if (again && !stack.empty()) stack.front()->clumpStackAgain();
    MGlobal::setActiveSelectionList(state.selection);
    return again;
}

// Finds the clump nodes by following the fur's furChanged inputs back to their sources. Elements
// are taken by physical index, since the logical ones may have gaps, and those without a source or
// fed by another kind of node are passed over.
std::vector<YmMavoClumpToolNode*> YmMavoClumpToolCommand::clumpNodesOnFur() const {
    std::vector<YmMavoClumpToolNode*> nodes;
    const MObject furObject = furNodeObj();
    if (furObject.isNull() || !MObjectHandle(furObject).isAlive()) return nodes;
    const MPlug array = MFnDependencyNode(furObject).findPlug("furChanged", true);
    for (unsigned i = 0; !array.isNull() && i < array.numElements(); ++i) {
        MPlugArray src;
        array.elementByPhysicalIndex(i).connectedTo(src, true, false);
        if (src.length() == 0) continue;
        if (auto* node = dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(src[0].node()).userNode()))
            nodes.push_back(node);
    }
    return nodes;
}

// Nodes added after the capture have no records in it, yet must sit on the restored strands. If A
// was captured and B and C came later, C is among B's later nodes, so B is the first and
// followRestoredGroom is called on B alone.
void YmMavoClumpToolCommand::reapplyNodesMadeSince(const SceneState& state) {
    std::vector<YmMavoClumpToolNode*> made;
    for (YmMavoClumpToolNode* node : clumpNodesOnFur()) {
        const MObjectHandle handle(node->thisMObject());
        if (node->fur && node->dataManager &&
            std::find(state.stacked.begin(), state.stacked.end(), handle) == state.stacked.end())
            made.push_back(node);
    }
    // The first of them on the stack is the one no other of them has after it; it re-applies the rest.
    for (YmMavoClumpToolNode* node : made) {
        const bool first = std::none_of(made.begin(), made.end(), [&](const YmMavoClumpToolNode* other) {
            if (other == node) return false;
            const std::vector<YmMavoClumpToolNode*> after = other->laterClumpNodes();
            return std::find(after.begin(), after.end(), node) != after.end();
        });
        if (!first) continue;
        node->followRestoredGroom();
        return;
    }
}

YmMavoClumpToolCommand::NodeLengths YmMavoClumpToolCommand::lengthScalesOnFur() const {
    NodeLengths lengths;
    for (const YmMavoClumpToolNode* node : clumpNodesOnFur())
        lengths.emplace_back(MObjectHandle(node->thisMObject()), node->lengthScales());
    return lengths;
}

// True for a node whose records restore has just set back: the command's own node, or one that
// came after it on the stack at capture time.
bool YmMavoClumpToolCommand::putBackBy(const SceneState& restored, const MObjectHandle& node) const {
    if (restored.hasManager && MObjectHandle(mClumpNode) == node) return true;
    return std::any_of(restored.later.begin(), restored.later.end(),
                       [&](const auto& entry) { return entry.first == node; });
}

YmMavoClumpToolCommand::NodeEdits YmMavoClumpToolCommand::memberEditsOnFur() const {
    NodeEdits edits;
    for (const YmMavoClumpToolNode* node : clumpNodesOnFur())
        edits.emplace_back(MObjectHandle(node->thisMObject()), node->memberEdits);
    return edits;
}

bool YmMavoClumpToolCommand::putOnMemberEditsSince(const NodeEdits& was, const NodeEdits& now,
                                                   const SceneState& restored) {
    // A node whose records were put back went back to its members before the edit, with the groom.
    std::vector<YmMavoClumpToolNode*> edited;
    for (YmMavoClumpToolNode* node : clumpNodesOnFur()) {
        const MObjectHandle handle(node->thisMObject());
        auto findIn = [&](const NodeEdits& list) {
            return std::find_if(list.begin(), list.end(),
                                [&](const auto& entry) { return entry.first == handle; });
        };
        const auto before = findIn(was), after = findIn(now);
        // A node counts as edited when it is in both lists with different values, for instance 4
        // at the end of the action and 5 now. A node found in only one list has nothing to be
        // compared with and is left out.
        if (before != was.end() && after != now.end() && before->second != after->second &&
            !putBackBy(restored, handle))
            edited.push_back(node);
    }
    // First to last on the stack: each later one clumps over what the earlier ones wrote.
    std::stable_sort(edited.begin(), edited.end(),
                     [](const YmMavoClumpToolNode* x, const YmMavoClumpToolNode* y) {
                         const std::vector<YmMavoClumpToolNode*> later = x->laterClumpNodes();
                         return std::find(later.begin(), later.end(), y) != later.end();
                     });
    for (YmMavoClumpToolNode* node : edited) node->putRecordsOnAgain();
    return !edited.empty();
}

bool YmMavoClumpToolCommand::keepLengthsChangedSince(const NodeLengths& was, const NodeLengths& now,
                                                     const SceneState& restored) {
    std::vector<std::pair<YmMavoClumpToolNode*, const NodeLengths::value_type*>> changed;
    for (YmMavoClumpToolNode* node : clumpNodesOnFur()) {
        const MObjectHandle handle(node->thisMObject());
        auto findIn = [&](const NodeLengths& list) {
            return std::find_if(list.begin(), list.end(),
                                [&](const auto& entry) { return entry.first == handle; });
        };
        const auto before = findIn(was), after = findIn(now);
        // Unlike with the member edits, nodes that were put back are included, and
        // keepLengthChanges is told which they are. The stored pointer refers into `was`, so that
        // list must not change until the last loop is done.
        if (before != was.end() && after != now.end() && before->second != after->second)
            changed.emplace_back(node, &*before);
    }
    // First to last on the stack: the first is the one with the most of the others after it.
    auto laterOf = [&](const YmMavoClumpToolNode* node) {
        // With A, B and C stacked in that order and all changed, the counts are 2, 1 and 0, so
        // sorting by falling count gives A, B, C.
        const std::vector<YmMavoClumpToolNode*> later = node->laterClumpNodes();
        return std::count_if(changed.begin(), changed.end(), [&](const auto& other) {
            return std::find(later.begin(), later.end(), other.first) != later.end();
        });
    };
    std::stable_sort(changed.begin(), changed.end(),
                     [&](const auto& x, const auto& y) { return laterOf(x.first) > laterOf(y.first); });
    for (const auto& [node, lengths] : changed) {
        const MObjectHandle handle(node->thisMObject());
        const auto after =
            std::find_if(now.begin(), now.end(), [&](const auto& entry) { return entry.first == handle; });
        node->keepLengthChanges(lengths->second, after->second, putBackBy(restored, handle));
    }
    return !changed.empty();
}

std::vector<MObjectHandle> YmMavoClumpToolCommand::sceneNodes() const {
    std::vector<MObjectHandle> nodes;
    for (MItDependencyNodes it; !it.isDone(); it.next()) nodes.emplace_back(it.thisNode());
    return nodes;
}

// Compares the scene with the earlier list and fills mCreated with the deletion of what is new,
// without running it. The modifier thus works the other way round: undoIt calls its doIt to remove
// the nodes, and redoIt calls its undoIt to bring them back.
void YmMavoClumpToolCommand::recordCreatedNodes(const std::vector<MObjectHandle>& before) {
    std::unordered_multimap<unsigned, MObjectHandle> known;
    for (const MObjectHandle& h : before) known.emplace(h.hashCode(), h);
    auto isOld = [&](const MObject& node) {
        const MObjectHandle h(node);
        // Different nodes can share a hash code, so the code only narrows the search and the
        // handles themselves are compared.
        auto range = known.equal_range(h.hashCode());
        for (auto it = range.first; it != range.second; ++it)
            if (it->second == h) return true;
        return false;
    };
    std::vector<MObject> made;
    for (MItDependencyNodes it; !it.isDone(); it.next())
        if (!isOld(it.thisNode())) made.push_back(it.thisNode());
    if (made.empty()) return;
    mCreated = std::make_unique<MDagModifier>();
    mCreatedLocked.clear();
    for (const MObject& node : made) {
        MFnDependencyNode fn(node);
        if (fn.isLocked()) mCreatedLocked.emplace_back(node);
        // A node below another new node goes with it.
        MStatus isDag;
        MFnDagNode dag(node, &isDag);
        if (isDag && dag.parentCount() > 0) {
            const MObject parent = dag.parent(0);
            if (MFnDependencyNode(parent).typeName() != "world" && !isOld(parent)) continue;
        }
        report(mCreated->deleteNode(node, false), __LINE__);
    }
}

void YmMavoClumpToolCommand::setLocked(const std::vector<MObjectHandle>& nodes, bool locked) {
    for (const MObjectHandle& h : nodes)
        if (h.isValid()) report(MFnDependencyNode(h.objectRef()).setLocked(locked), __LINE__);
}

// The present lengths and member edits are read before anything is put back, nodes are removed or
// brought back before restore runs, and edits made since the action go on top of the restored
// state. A second call without a redoIt in between does nothing.
MStatus YmMavoClumpToolCommand::undoIt() {
    if (!mRecorded || mUndone) return MS::kSuccess;
    settleFur();
    const NodeLengths lengths = lengthScalesOnFur();
    const NodeEdits edits = memberEditsOnFur();
    // Taken at the first undo rather than at the end of the action, so it includes later dabs and
    // what happened since. Further undos keep it; redoIt takes it anew when edits were carried
    // over or the stack clumped again.
    if (!mHaveAfter) {
        capture(mAfter);
        mHaveAfter = true;
    }
    if (mCreated) {
        setLocked(mCreatedLocked, false);
        report(mCreated->doIt(), __LINE__);
    }
    if (mDeleted) {
        report(mDeleted->undoIt(), __LINE__);
        setLocked(mDeletedLocked, true);
    }
    const bool again = restore(mBefore);
    const bool shown = putOnMemberEditsSince(mMemberEdits, edits, mBefore);
    const bool kept = keepLengthsChangedSince(mLengths, lengths, mBefore) || shown;
    // The evaluation the restored node skips is this one, not that of the next edit.
    settleFur();
    // What was kept or clumped again belongs to the state before the action from now on: the next undo
    // gives it too.
    if (kept || again) capture(mBefore);
    // From here on these are the reference for redoIt, which looks for changes made after this
    // undo.
    mLengths = lengthScalesOnFur();
    mMemberEdits = memberEditsOnFur();
    mUndone = true;
    return MS::kSuccess;
}

MStatus YmMavoClumpToolCommand::redoIt() {
    if (!mRecorded) {
        // A script run whose doIt never recorded an action.
        return execute();
    }
    if (!mUndone) return MS::kSuccess;
    settleFur();
    const NodeLengths lengths = lengthScalesOnFur();
    const NodeEdits edits = memberEditsOnFur();
    // Mirrors undoIt: the created nodes return and are locked as they were, the deleted ones are
    // unlocked and deleted again, and only then is mAfter put back.
    if (mCreated) {
        report(mCreated->undoIt(), __LINE__);
        setLocked(mCreatedLocked, true);
    }
    if (mDeleted) {
        setLocked(mDeletedLocked, false);
        report(mDeleted->doIt(), __LINE__);
    }
    const bool again = restore(mAfter);
    const bool shown = putOnMemberEditsSince(mMemberEdits, edits, mAfter);
    const bool kept = keepLengthsChangedSince(mLengths, lengths, mAfter) || shown;
    settleFur();
    if (kept || again) capture(mAfter);
    mLengths = lengthScalesOnFur();
    mMemberEdits = memberEditsOnFur();
    mUndone = false;
    return MS::kSuccess;
}

// Gives the host the command line to record: the command name set in the constructor and the
// integer arguments. The brush options are not in it, so a run from this line has to ask the
// current context for them through queryContextOptions.
MStatus YmMavoClumpToolCommand::finalize() {
    state(2);
    MArgList command;
    command.addArg(commandString());
    for (unsigned i = 0; i < mArguments.length(); ++i) {
        MStatus status;
        const int value = mArguments.asInt(i, &status);
        if (status) command.addArg(value);
    }
    return MPxToolCommand::doFinalize(command);
}
