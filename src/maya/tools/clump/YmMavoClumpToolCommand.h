#pragma once

// One action of the clump tool on the undo queue: create a clump (with a new clump tool node) from the
// strand under the press, add, edit or delete clumps of the selected clump curves, or paint strands into
// or out of clumps. The context hands it the press position and its four modes as six int arguments,
// and its brush and flags before the first execution; the command keeps them, so undo and redo never
// depend on whichever context is current by then.
//
// Undo puts back what the action changed: the nodes it made go (and come back on redo, the same
// objects), the curves it deleted come back, and the clump data, the groom's strands, colours and clump
// ids and the selection return to their state before the action. Redo puts back the state the action
// left, so it never paints, picks or casts again at redo time.

#include <maya/MArgList.h>
#include <maya/MDagModifier.h>
#include <maya/MObject.h>
#include <maya/MObjectHandle.h>
#include <maya/MPoint.h>
#include <maya/MPxToolCommand.h>
#include <maya/MSelectionList.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "YmMavoClumpDataManager.h"
#include "YmMavoToolCommand.h"

class YmMavoClumpToolNode;

/// The context's brush and flags as one action uses them.
struct YmMavoClumpToolOptions {
    double majorRadius = 1.0;
    double minorRadius = 1.0;
    double radiusDirection = 0.0;
    double clumpEffectRadius = 1.0;
    bool returnToOriginal = true;
};

class YmMavoClumpToolCommand : public MPxToolCommand, public YmMavoToolCommand {
public:
    static const MString typeName;  ///< "ymMavoClumpToolCommand"

    YmMavoClumpToolCommand();
    ~YmMavoClumpToolCommand() override;
    static void* creator();

    /// One execution with six int arguments. A paint action may be executed again with the next drag's
    /// position: the dabs add up to one undo step.
    MStatus doIt(const MArgList& args) override;
    MStatus undoIt() override;
    MStatus redoIt() override;
    /// Only an action that recorded what it changed is an undo step: a stroke that found nothing to act on
    /// (a set whose clump node was deleted) said so and leaves no step whose redo would fail.
    bool isUndoable() const override { return mRecorded; }
    MStatus finalize() override;

    /// The options the action uses; without them the command asks the current clump tool context once,
    /// and fails when there is none.
    void setOptions(const YmMavoClumpToolOptions& options);
    const YmMavoClumpToolOptions& options() const { return mOptions; }

    /// The curve the action worked on (the selected one, or the one an add made).
    MObject curve() const { return mCurve; }
    MObject clumpToolNode() const { return mClumpNode; }

private:
    // What the groom holds that clumping changes: strand positions and colours, the "ClumpID" values.
    struct GroomState {
        bool valid = false;
        YmMavoStrandPoses poses;
        bool hadClumpIds = false;
        std::vector<int> clumpIds;
    };
    struct SceneState {
        GroomState groom;
        bool hasManager = false;
        YmMavoClumpDataManager::State manager;
        // The clump nodes stacked after the action's node on its groom, which clump again from what the
        // action gives them.
        std::vector<std::pair<MObjectHandle, YmMavoClumpDataManager::State>> later;
        // Every clump node on the groom then: a node made since (by a command that is no undo step, such
        // as `ymMavoClump`) has records this state does not hold, and clumps again over the groom restored.
        std::vector<MObjectHandle> stacked;
        // Each of them with the count of the changes of the groom's strands it had taken in: the records
        // of a node earlier than the action's that took one in since no longer give the groom restored.
        std::vector<std::pair<MObjectHandle, std::uint64_t>> strandChanges;
        MSelectionList selection;
        bool hasClumpEdited = false;
        bool clumpEdited = false;
    };

    MStatus execute();
    MStatus queryContextOptions();
    MStatus getSelectedPath();
    MStatus searchValidCurvePlug(MFnDependencyNode& clumpNode, MPlug& plug);
    MStatus addNewClumpNode();
    MStatus manipulateClumpNode();
    MStatus addClump(YmMavoClumpToolNode*& node);
    MStatus editClump(YmMavoClumpToolNode*& node);
    MStatus deleteClump(YmMavoClumpToolNode*& node);
    MStatus paintStrands();
    YmMavoClumpToolNode* clumpNode() const;
    YMavoStrand* nearestStrandToHit() const;

    void capture(SceneState& state) const;
    /// True when the stack clumped again from its records over what the state gave.
    bool restore(const SceneState& state);
    /// The clump nodes the fur node's `furChanged` has now.
    std::vector<YmMavoClumpToolNode*> clumpNodesOnFur() const;
    /// The nodes on the groom that `state` did not record, and every node stacked after the first of
    /// them, clump again over the groom it restored.
    void reapplyNodesMadeSince(const SceneState& state);
    /// Each clump node's length scales, as the action, its undo or its redo left them; and the ones that
    /// changed since (a jitter or reset of lengths by the clump command, no undo step), kept over what an
    /// undo or redo puts back.
    using NodeLengths = std::vector<std::pair<MObjectHandle, std::map<std::uint64_t, double>>>;
    NodeLengths lengthScalesOnFur() const;
    bool keepLengthsChangedSince(const NodeLengths& was, const NodeLengths& now, const SceneState& restored);
    /// Whether `restored` put the node's records back: the action's node and the nodes after it then.
    bool putBackBy(const SceneState& restored, const MObjectHandle& node) const;
    /// Each clump node's count of member edits no undo step holds, as the action, its undo or its redo left
    /// them; the nodes whose count changed since and whose records the undo or redo did not put back show
    /// their records again over the groom it put back, first to last.
    using NodeEdits = std::vector<std::pair<MObjectHandle, std::uint64_t>>;
    NodeEdits memberEditsOnFur() const;
    bool putOnMemberEditsSince(const NodeEdits& was, const NodeEdits& now, const SceneState& restored);
    void captureGroom(GroomState& state) const;
    void restoreGroom(const GroomState& state);
    // The nodes the scene holds, to tell afterwards which ones the action made.
    std::vector<MObjectHandle> sceneNodes() const;
    void recordCreatedNodes(const std::vector<MObjectHandle>& before);
    void setLocked(const std::vector<MObjectHandle>& nodes, bool locked);

    MArgList mArguments;
    MObject mCurve;
    MObject mClumpNode;
    int mToolMode = 0;
    int mManipulateMode = 0;
    int mPaintMode = 0;
    int mAddMode = 0;
    bool mHit = false;
    MPoint mHitPoint = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector mHitNormal = MVector(0.0, 0.0, 0.0);
    bool mFirstRun = true;

    YmMavoClumpToolOptions mOptions;
    bool mOptionsSet = false;

    // Undo records: the state before the first execution, the state the action left (taken at the
    // first undo), the nodes it made and the deletions it made.
    bool mRecorded = false;
    bool mUndone = false;
    bool mHaveAfter = false;
    SceneState mBefore;
    SceneState mAfter;
    std::unique_ptr<MDagModifier> mCreated;  // deletes the nodes the action made
    std::vector<MObjectHandle> mCreatedLocked;
    std::unique_ptr<MDagModifier> mDeleted;  // the action's own deletion of clump curves
    std::vector<MObjectHandle> mDeletedLocked;
    NodeLengths mLengths;    // when the action, its undo or its redo ended
    NodeEdits mMemberEdits;  // the same
};
