/*
 * Copies strand shapes from a source spot to the brush, either as a stamp (reflect off) or as a
 * mirrored stroke (reflect on), and floods a groom with its mirror image. pressImpl() chooses an
 * action state and makes the tool command, dragImpl() previews, and releaseImpl() commits one undo
 * step. Stamp previews start from the records in m_storedStrands, the shapes from before the first
 * unconfirmed stamp. Enter drops these records; Escape, a new selection or leaving the tool writes
 * them back unless they are suspended. m_storedAt points into that map, so the two are cleared
 * together.
 */
#include "YmMavoCloneStampContext.h"

#include <maya/M3dView.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MModelMessage.h>
#include <maya/MPoint.h>
#include <maya/MProgressWindow.h>
#include <maya/MQuaternion.h>
#include <maya/MVector.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>
#include <ygmath/Ymath.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoBrushManip.h"
#include "YmMavoCloneStampManip.h"
#include "YmMavoCloneStampToolCommand.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoStrandPoses.h"
#include "YmMavoToolIdentities.h"

#include <algorithm>
#include <cmath>

namespace {

const char* const kThisFile = "src/maya/tools/cloneStamp/YmMavoCloneStampContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::CloneStamp];
const char* const kValuesCommand = " ymMavoCloneStampContextValues( `currentCtx`) ";
const YMavoSelectMode kEnabled = YMavoSelectMode(1);
// Fewer strands than this are weighed, stored and stamped on the calling thread alone.
constexpr long kParallelStrands = 256;

// The selection callback of the active clone-stamp context; one for the whole plug-in.
MCallbackId YmMavoCloneStampCb = 0;
// True while YmMavoCloneStampCb holds a registered id; the id must not be removed when this is
// false.
bool s_hasCallback = false;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// The queue stepped over a stamp command: when it is the one that first stored the kept strands, they hold
// while it stands (its undo gives back exactly their shapes, and a step below it may change them).
void stampStepped(const YmMavoCloneStampToolCommand& step, bool undone, void* data) {
    if (YmMavoCloneStampContext* self = static_cast<YmMavoCloneStampContext*>(data)) self->queueStepped(step, undone);
}

// Runs on selection changes and is also called directly by toolOnSetup() and flood(), which need
// the current selection without waiting for an event. An empty selection is passed on too and
// leaves the context without a target.
void activeListChanged(void* data) {
    YmMavoCloneStampContext* self = static_cast<YmMavoCloneStampContext*>(data);
    if (!self) return;
    MObjectArray furNodes;
    findSelectedNodesByType(furNodes, YmMavoFurNode::id);
    self->setObjects(furNodes);
}

YmMavoCloneStampContext* contextOf(MPxContext* context) { return static_cast<YmMavoCloneStampContext*>(context); }

MVector toMVector(const Yvec3<double>& v) { return MVector(v.x, v.y, v.z); }
Yvec3<double> toYvec(const MVector& v) { return Yvec3<double>(v.x, v.y, v.z); }

// Divided by its length when that is not vanishingly small.
Yvec3<double> unitOrSelf(const Yvec3<double>& v) {
    // The limit applies to the squared length, so 1e-20 stands for a length of 1e-10. Coincident
    // vertices give a zero vector, which comes back unchanged instead of being divided by zero.
    const double l2 = y_dot(v, v);
    return l2 > 1e-20 ? v / std::sqrt(l2) : v;
}

}  // namespace

namespace YmMavoCloneStampContext_NS {
// Plain functions with the signature of an option callback; they pass the context on to the static
// member of the same name.
void opacityUpdated(MPxContext* c) { YmMavoCloneStampContext::opacityUpdated(c); }
void radiusUpdated(MPxContext* c) { YmMavoCloneStampContext::radiusUpdated(c); }
void fallOffUpdated(MPxContext* c) { YmMavoCloneStampContext::fallOffUpdated(c); }
void fallOffRampUpdated(MPxContext* c) { YmMavoCloneStampContext::fallOffRampUpdated(c); }
void reflectUpdated(MPxContext* c) { YmMavoCloneStampContext::reflectUpdated(c); }
void sourceRadiusUpdated(MPxContext* c) { YmMavoCloneStampContext::sourceRadiusUpdated(c); }
void rotateUpdated(MPxContext* c) { YmMavoCloneStampContext::rotateUpdated(c); }
void lockRadiusUpdated(MPxContext* c) { YmMavoCloneStampContext::lockRadiusUpdated(c); }
void scaleStrandsUpdated(MPxContext* c) { YmMavoCloneStampContext::scaleStrandsUpdated(c); }
void flipUpdated(MPxContext* c) { YmMavoCloneStampContext::flipUpdated(c); }
void floodAction(MPxContext* c) { YmMavoCloneStampContext::floodAction(c); }
void resetAction(MPxContext* c) { YmMavoCloneStampContext::resetAction(c); }
}  // namespace YmMavoCloneStampContext_NS

YmMavoCloneStampContext::YmMavoCloneStampContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

// The hook keeps a raw pointer to its context, so it must go before the object does. Another
// context may have taken the hook over in the meantime, and then it is left alone.
YmMavoCloneStampContext::~YmMavoCloneStampContext() {
    if (YmMavoCloneStampToolCommand::queueStepHookData() == this)
        YmMavoCloneStampToolCommand::setQueueStepHook(nullptr, nullptr);
}

void YmMavoCloneStampContext::queueStepped(const YmMavoCloneStampToolCommand& step, bool undone) {
    // In the middle of a drag the step went under the stamp: what it wrote is the groom the stamp stands
    // on, so its records (and its undo pose) follow, and they are now this stamp's own.
    if (stampUnderWay() && m_fur && step.fur() == m_fur) {
        // An undo has just written the step's undo poses to the groom and a redo its redo poses,
        // so the matching set is the one that the records must follow.
        takeStepUnderStamp(undone ? step.undoPoses() : step.redoPoses());
        // With the records rewritten, they belong to the stamp in progress: undoing that one, and
        // no longer the older step, is what suspends them.
        if (!m_storedStrands.empty()) m_recordsOrigin = m_toolCommand->serial();
        m_recordsSuspended = false;
        return;
    }
    // Serial 0 is excluded because m_recordsOrigin is 0 while nothing is recorded. With an origin
    // of 7, undoing step 7 suspends the records and redoing it revives them; a step with serial 8
    // changes nothing here.
    if (step.serial() != 0 && step.serial() == m_recordsOrigin) m_recordsSuspended = undone;
}

// Brings the records of the strands touched by the step up to the shapes it wrote, then has the
// running command take its undo pose of those strands again. Needs m_fur and m_toolCommand to be
// set, which queueStepped() checks before the call.
void YmMavoCloneStampContext::takeStepUnderStamp(const YmMavoStrandPoses& poses) {
    std::vector<YMavoStrand*> kept;
    for (std::size_t k = 0; k < poses.size(); ++k) {
        const std::uint64_t index = poses.index(k);
        // A pose may name a strand that was never recorded or that lies past the end of the table
        // or groom; such strands have no record to update.
        if (index >= m_storedAt.size() || index >= m_fur->numStrands() || !m_storedAt[std::size_t(index)]) continue;
        YMavoVertexBuffer& record = *m_storedAt[std::size_t(index)];
        const YmMavoStrandPoses::Record pose = poses.record(k);
        // Copies no more vertices than both sides hold. Colours stay as recorded, since the
        // positions are what the pose supplies here.
        std::copy_n(pose.positions, std::min(pose.count, record.size()), record.positions.begin());
        if (YMavoStrand* s = m_fur->strand(std::size_t(index))) kept.push_back(s);
    }
    m_toolCommand->retakeUndoStrandPose(kept);
}

// Must run before the records are written back: suspended ones describe a groom that steps below
// the undone stamp may have changed, and writing them would overwrite that change.
void YmMavoCloneStampContext::dropSuspendedRecords() {
    if (m_recordsSuspended) clearStoredStrandData();
}

void YmMavoCloneStampContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

MStatus YmMavoCloneStampContext::_appendSyntax(MSyntax& syntax) {
    YmMavoCloneStampContext_NS::Options options;
    return options.appendSyntax(syntax);
}

// ---- Option callbacks and actions ----

void YmMavoCloneStampContext::opacityUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (self && self->m_brushManip) self->m_brushManip->setOpacity(float(self->m_options.getopacity()));
}

// Keeps the source as large as the whole brush: radius 2 and fall-off 0.5 give a source radius of
// 2.5. The ratio k in cloneStrandData() is then 1, and offsets carry over to the source unscaled.
void YmMavoCloneStampContext::lockSourceToBrush() {
    if (!m_options.getlockRadius()) return;
    const double sum = m_options.getradius() + m_options.getfallOff();
    if (m_cloneStampManip) m_cloneStampManip->setRadius(float(sum));
    m_options.setsourceRadius(sum, true);
}

void YmMavoCloneStampContext::radiusUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self) return;
    if (self->m_brushManip) self->m_brushManip->setRadius(float(self->m_options.getradius()));
    self->lockSourceToBrush();
}

void YmMavoCloneStampContext::fallOffUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self) return;
    if (self->m_brushManip) self->m_brushManip->setFallOff(float(self->m_options.getfallOff()));
    self->lockSourceToBrush();
}

void YmMavoCloneStampContext::fallOffRampUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (self && self->m_brushManip) self->m_brushManip->setFallOffRamp(self->m_options.getfallOffRamp());
}

// The source marker is hidden in both directions of the switch. With reflect off, the next plain
// left press shows it again through moveSource().
void YmMavoCloneStampContext::reflectUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self) return;
    if (self->m_brushManip) self->m_brushManip->setReflect(int(self->m_options.getreflect()));
    if (self->m_cloneStampManip) self->m_cloneStampManip->setVisible(false);
}

void YmMavoCloneStampContext::sourceRadiusUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self) return;
    const double sourceRadius = self->m_options.getsourceRadius();
    if (self->m_cloneStampManip) self->m_cloneStampManip->setRadius(float(sourceRadius));
    if (self->m_options.getlockRadius() && self->m_brushManip) {
        const double radius = self->m_options.getradius(), fallOff = self->m_options.getfallOff();
        // With the lock on, the brush is scaled to fit the source: radius 2 and fall-off 0.5 with
        // a new source radius of 5 give a scale of about 2, so 4 and 1. The small addend keeps the
        // division defined when radius and fall-off are both 0.
        const double scale = sourceRadius / (radius + fallOff + 1e-7);
        self->m_brushManip->setRadius(float(radius * scale));
        self->m_brushManip->setFallOff(float(fallOff * scale));
    }
}

// The angle used for a stamp is the option plus the offset of a running rotation. A newly set
// option holds the complete angle, so the offset has to go or it would be added on top.
void YmMavoCloneStampContext::rotateUpdated(MPxContext* c) {
    if (YmMavoCloneStampContext* self = contextOf(c)) self->m_rotationOffset = 0.0;
}

void YmMavoCloneStampContext::lockRadiusUpdated(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self || !self->m_options.getlockRadius() || !self->m_cloneStampManip) return;
    self->m_cloneStampManip->setRadius(float(self->m_options.getradius() + self->m_options.getfallOff()));
}

void YmMavoCloneStampContext::scaleStrandsUpdated(MPxContext*) {}

void YmMavoCloneStampContext::flipUpdated(MPxContext*) {}

// Restores the defaults, makes them the stored preferences and then passes them on to the
// manipulators, before the Values command runs on the current context.
void YmMavoCloneStampContext::resetAction(MPxContext* c) {
    YmMavoCloneStampContext* self = contextOf(c);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    self->updateBrushParameters();
    updateMayaWidgets();
}

void YmMavoCloneStampContext::floodAction(MPxContext* c) {
    if (YmMavoCloneStampContext* self = contextOf(c)) self->flood(int(self->m_options.getmirror()));
}

void YmMavoCloneStampContext::updateBrushParameters() {
    // The brush manipulator is made in toolOnSetup(). A reset that comes earlier changes the
    // options alone, and the set-up passes them on later.
    if (!m_brushManip) return;
    m_brushManip->setRadius(float(m_options.getradius()));
    m_brushManip->setOpacity(float(m_options.getopacity()));
    m_brushManip->setLength(1.0f);
    m_brushManip->setFallOff(float(m_options.getfallOff()));
    m_brushManip->setFallOffRamp(m_options.getfallOffRamp());
    m_brushManip->setReflect(int(m_options.getreflect()));
    if (m_cloneStampManip) m_cloneStampManip->setRadius(float(m_options.getsourceRadius()));
}

void YmMavoCloneStampContext::updateMayaWidgets() { MGlobal::executeCommand(kValuesCommand, false, false); }

// ---- Life as a tool ----

MStatus YmMavoCloneStampContext::clearStoredStrandData() {
    m_recordsOrigin = 0;
    m_recordsSuspended = false;
    m_storedStrands.clear();
    m_storedAt.clear();
    m_strokeSlots.clear();
    m_startLengths.clear();
    m_clonedLengths.clear();
    m_startPositions.clear();
    m_strokeWeights.clear();
    m_clonedPositions.clear();
    m_targetStrands.clear();
    return MS::kSuccess;
}

// Gives the groom back its shapes from before the unconfirmed stamps and forgets the records.
// Outside an undo or redo this becomes an undo step of its own, made only when a strand really
// differs from its record.
void YmMavoCloneStampContext::restoreAndClear() {
    dropSuspendedRecords();
    // While the undo queue undoes or redoes a step (a selection change it brings back calls in here) the
    // groom is the queue's to set: the stored strands may hold shapes it has taken back since, so they are
    // dropped without being written. Only a stamp being dragged is the tool's own and on no step: it goes
    // back to the groom as it stood at the press, or its stamp would later undo to the preview.
    if (MGlobal::isUndoing() || MGlobal::isRedoing()) {
        if (stampUnderWay()) putBackToPress();
        clearStoredStrandData();
        return;
    }
    // The stamps on the undo queue keep their poses, so putting their strands back is a step of its own: undo
    // then gives back the stamped groom the user saw before, and redo this one. Strands that already hold
    // their untouched shapes (the stamp was undone) change nothing, and no step is made when none changes,
    // so that the undone stamp stays redoable.
    std::vector<YMavoStrand*> stamped;
    if (m_fur && hasTarget()) {
        const std::size_t n = m_fur->numVerticesPerStrand();
        const std::size_t end = std::min(m_storedAt.size(), m_fur->numStrands());
        for (std::size_t index = 0; index < end; ++index) {
            const YMavoVertexBuffer* record = m_storedAt[index];
            YMavoStrand* s = record ? m_fur->strand(index) : nullptr;
            if (!s) continue;
            // Compares the vertices that strand and record have in common; a strand with equal
            // positions has nothing to take back and stays out of the step.
            const std::size_t c = std::min(n, record->size());
            if (!std::equal(record->positions.begin(), record->positions.begin() + std::ptrdiff_t(c),
                            s->vertices()))
                stamped.push_back(s);
        }
    }
    YmMavoCloneStampToolCommand* takeBack =
        stamped.empty() ? nullptr : static_cast<YmMavoCloneStampToolCommand*>(newToolCommand());
    // The undo pose is taken before applyStoredStrandData() and the redo pose after it. In another
    // order both poses would hold the same shapes and the step would do nothing.
    if (takeBack) {
        takeBack->furNodeObj(m_furNodeObject);
        takeBack->storeUndoStrandPose(stamped);
    }
    applyStoredStrandData();
    if (takeBack) {
        takeBack->storeRedoStrandPose(stamped);
        takeBack->finalize();
    }
    clearStoredStrandData();
}

// Tells whether a stamp preview is on the groom that no undo step covers yet. The states are 2 for
// dragging the source, 3 for rotating and 4 for dragging the brush; reflect must be off, since
// mirror strokes do not use the stamp records.
bool YmMavoCloneStampContext::stampUnderWay() const {
    return m_toolCommand && m_options.getreflect() < 1 &&
           (m_actionState == 2 || m_actionState == 3 || m_actionState == 4);
}

// Call it only while stampUnderWay() holds, because m_toolCommand is used unchecked. The order
// counts: the records reach back to before earlier unconfirmed stamps, and the undo pose must come
// second so that those stamps return.
void YmMavoCloneStampContext::putBackToPress() {
    // The records give the strands their shapes from before the first unconfirmed stamp; those already
    // recorded at the press take the shapes the press found, which the command keeps as its undo pose.
    applyStoredStrandData();
    m_toolCommand->applyUndoStrandPose();
}

void YmMavoCloneStampContext::hideManipulators() {
    if (m_brushManip) m_brushManip->setVisible(false);
    if (m_cloneStampManip) m_cloneStampManip->setVisible(false);
}

// Makes the first object the target, provided it is a fur node; otherwise the context is left
// without one. Further objects are ignored.
void YmMavoCloneStampContext::setObjects(const MObjectArray& objects) {
    // Has to come first, while m_fur and m_furNodeObject still name the old groom to which the
    // records belong.
    restoreAndClear();
    m_furNodeObject = MObject::kNullObj;
    m_furNodeHandle = MObjectHandle();
    m_furNode = nullptr;
    m_fur = nullptr;
    hideManipulators();
    if (objects.length() == 0) return;
    MFnDependencyNode fn(objects[0]);
    // The type id is compared before the user node is cast, because the cast itself checks
    // nothing.
    if (fn.typeId() != YmMavoFurNode::id) return;
    YmMavoFurNode* node = static_cast<YmMavoFurNode*>(fn.userNode());
    if (!node) return;
    m_furNodeObject = objects[0];
    // The handle can tell later whether the node still exists, which the raw pointers m_furNode
    // and m_fur cannot; applyStoredStrandData() asks it before it touches the groom.
    m_furNodeHandle = MObjectHandle(m_furNodeObject);
    m_furNode = node;
    m_fur = node->fur(false);
}

void YmMavoCloneStampContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_actionState = 0;
    // Called by hand because the selection was made before the callback below is registered.
    activeListChanged(this);
    if (!hasTarget()) setTitleString("Make sure to select a furnode object");
    MStatus status;
    m_brushManip = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_brushManipObject, &status));
    if (m_brushManip) addManipulator(m_brushManipObject);
    m_cloneStampManip = static_cast<YmMavoCloneStampManip*>(
        MPxManipContainer::newManipulator(YmMavoCloneStampManip::typeName, m_cloneStampManipObject, &status));
    if (m_cloneStampManip) addManipulator(m_cloneStampManipObject);
    // Defaults first, then the preferences over them, and only then are the manipulators brought
    // up to date with the result.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateBrushParameters();
    if (m_brushManip) {
        m_brushManip->setVisible(false);
        m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
    }
    if (m_cloneStampManip) {
        m_cloneStampManip->setVisible(false);
        m_cloneStampManip->setRadius(float(m_options.getsourceRadius()));
    }
    YmMavoCloneStampToolCommand::setQueueStepHook(stampStepped, this);
    // There is one callback id for the plug-in, so a registration still in place is removed before
    // its id is overwritten; otherwise it could no longer be removed.
    if (s_hasCallback) MMessage::removeCallback(YmMavoCloneStampCb);
    YmMavoCloneStampCb =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this, &status);
    // Stays false when the registration failed, so that toolOffCleanup() does not remove an id
    // that was not issued.
    s_hasCallback = bool(status);
    report(status, __LINE__);
}

// Takes unconfirmed stamps back while the target is still known, then lets go of the hook, the
// manipulators and the selection callback, which would otherwise keep calling into a tool that is
// no longer active.
void YmMavoCloneStampContext::toolOffCleanup() {
    restoreAndClear();
    if (YmMavoCloneStampToolCommand::queueStepHookData() == this)
        YmMavoCloneStampToolCommand::setQueueStepHook(nullptr, nullptr);
    deleteManipulators();
    // deleteManipulators() has destroyed the objects behind these two pointers; null makes the
    // option callbacks skip them until the next set-up.
    m_brushManip = nullptr;
    m_cloneStampManip = nullptr;
    if (s_hasCallback) {
        report(MMessage::removeCallback(YmMavoCloneStampCb), __LINE__);
        s_hasCallback = false;
    }
    MPxContext::toolOffCleanup();
}

MStatus YmMavoCloneStampContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

MStatus YmMavoCloneStampContext::doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&,
                                               const MHWRender::MFrameContext&) {
    return doEnterRegion(event);
}

// Enter: the current stamp stays; a later preview can no longer take it back.
void YmMavoCloneStampContext::completeAction() { clearStoredStrandData(); }

// Escape: every uncommitted stamp goes back.
void YmMavoCloneStampContext::abortAction() { restoreAndClear(); }

// ---- Events ----

bool YmMavoCloneStampContext::rayCast(short x, short y, MPoint& point, MVector& normal) {
    return rayCastWithFurNode(x, y, point, normal, m_furNodeObject, 0);
}

// Returns false and leaves the brush where it is when the ray misses the surface. dragImpl() uses
// this to skip a new preview while the pointer is off the groom.
bool YmMavoCloneStampContext::moveBrushTo(short x, short y) {
    MPoint point;
    MVector normal;
    if (!m_brushManip || !rayCast(x, y, point, normal)) return false;
    m_brushManip->setPosition(point);
    m_brushManip->setNormal(normal);
    return true;
}

bool YmMavoCloneStampContext::moveSourceTo(short x, short y) {
    MPoint point;
    MVector normal;
    if (!m_cloneStampManip || !rayCast(x, y, point, normal)) return false;
    m_cloneStampManip->setPosition(point);
    m_cloneStampManip->setNormal(normal);
    return true;
}

// Chooses what a middle drag does: no modifier moves the brush (state 6), Shift edits the radius,
// Ctrl the fall-off, and both together edit the two at once (state 1). State 1 asks again on later
// events, so letting go of the keys turns a resize into a move; state 6 does not ask again.
void YmMavoCloneStampContext::editBrushFromModifiers(bool ctrl, bool shift) {
    YmMavoBrushManip::EditMode mode = YmMavoBrushManip::NotEditing;
    if (!ctrl) {
        m_actionState = shift ? 1 : 6;
        mode = shift ? YmMavoBrushManip::EditRadius : YmMavoBrushManip::NotEditing;
    } else {
        m_actionState = 1;
        mode = shift ? YmMavoBrushManip::EditRadiusAndFallOff : YmMavoBrushManip::EditFallOff;
    }
    if (m_brushManip) m_brushManip->setEditMode(mode);
}

// Works from the option values and the total distance since the press, not from the manipulator's
// current size, so repeated drag events do not add up. At 0.01 per pixel, a radius of 2 dragged 50
// pixels to the right becomes 2.5; dragged 300 to the left it would be -1 and stops at 0.
void YmMavoCloneStampContext::resizedBrush(float& radius, float& fallOff) const {
    radius = float(m_options.getradius());
    fallOff = float(m_options.getfallOff());
    if (!m_brushManip) return;
    const float d = float(m_dragX - m_pressX) * 0.01f;
    const YmMavoBrushManip::EditMode mode = m_brushManip->editMode();
    if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
        fallOff = std::max(0.0f, fallOff + d);
    if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff)
        radius = std::max(0.0f, radius + d);
}

MStatus YmMavoCloneStampContext::pressImpl(MEvent& event) {
    // The stamp that first stored the kept strands has been undone: where the groom is not already as they
    // say, a step below it has changed it since, and they are not written back.
    dropSuspendedRecords();
    if (m_brushManip) m_brushManip->setMouseDown(true);
    m_hitSurface = false;
    event.getPosition(m_pressX, m_pressY);
    m_dragX = m_pressX;
    m_dragY = m_pressY;
    const MEvent::MouseButtonType button = event.mouseButton();
    const bool ctrl = event.isModifierControl(), shift = event.isModifierShift();
    MPoint point;
    MVector normal;
    if (!hasTarget() || !rayCast(m_pressX, m_pressY, point, normal)) {
        // A press beside the surface ends the unconfirmed stamps as Escape does and leaves the
        // rest of the stroke to the base class through state 0.
        m_actionState = 0;
        hideManipulators();
        restoreAndClear();
        refresh3dViews();
        return MPxContext::doPress(event);
    }
    m_hitSurface = true;
    const bool mirrorMode = m_options.getreflect() > 0;
    if (mirrorMode && m_cloneStampManip) m_cloneStampManip->setVisible(false);
    auto moveBrush = [&] {
        if (!m_brushManip) return;
        m_brushManip->setPosition(point);
        m_brushManip->setNormal(normal);
        m_brushManip->setVisible(true);
    };
    auto moveSource = [&] {
        if (!m_cloneStampManip) return;
        m_cloneStampManip->setPosition(point);
        m_cloneStampManip->setNormal(normal);
        m_cloneStampManip->setVisible(true);
    };
    if (button == MEvent::kMiddleMouse) {
        // A visible brush stays in place outside mirror mode, so that resizing it does not shift
        // it to the pointer.
        if ((m_brushManip && !m_brushManip->isVisible()) || mirrorMode) moveBrush();
        editBrushFromModifiers(ctrl, shift);
    } else if (button == MEvent::kLeftMouse) {
        // With the left button, Shift drags the source (2), no modifier drags the brush (4) and
        // Ctrl rotates (3). In mirror mode the source follows from the brush, so Shift alone falls
        // through to the brush drag.
        if (!mirrorMode && shift) {
            m_actionState = 2;
            moveSource();
            if (m_brushManip) {
                m_brushManip->setVisible(true);
                m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
            }
        } else if (!ctrl) {
            m_actionState = 4;
            moveBrush();
            if (m_brushManip) m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
            // Without a visible source the stamp needs one, so it starts at the pressed point
            // itself.
            if (!mirrorMode && m_cloneStampManip && !m_cloneStampManip->isVisible()) moveSource();
            if (mirrorMode) {
                // These containers describe one mirror stroke and are emptied together, because a
                // slot number from m_strokeSlots indexes the others. The stamp records are not
                // touched.
                m_strokeSlots.clear();
                m_startLengths.clear();
                m_clonedLengths.clear();
                m_startPositions.clear();
                m_strokeWeights.clear();
                m_clonedPositions.clear();
            }
        } else {
            m_actionState = 3;
            m_rotationOffset = 0.0;
        }
        // Reached by the left button alone; the middle button edits the brush and makes no undo
        // step.
        m_toolCommand = static_cast<YmMavoCloneStampToolCommand*>(newToolCommand());
        if (m_toolCommand) m_toolCommand->furNodeObj(m_furNodeObject);
        // The stored strands may hold earlier stamps not yet confirmed with Enter, which this action's first
        // preview takes back: the command keeps them as they are now, so that its undo brings those stamps
        // back. A mirror stroke records its own strands as it paints them.
        if (m_toolCommand && m_fur && !(m_actionState == 4 && m_options.getreflect() >= 1)) {
            std::vector<YMavoStrand*> stamped;
            // The table and the groom can differ in size, so the walk ends at the shorter of the
            // two.
            const std::size_t end = std::min(m_storedAt.size(), m_fur->numStrands());
            for (std::size_t index = 0; index < end; ++index)
                if (m_storedAt[index])
                    if (YMavoStrand* s = m_fur->strand(index)) stamped.push_back(s);
            m_toolCommand->storeUndoStrandPose(stamped);
        }
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoCloneStampContext::dragImpl(MEvent& event) {
    event.getPosition(m_dragX, m_dragY);
    const bool ctrl = event.isModifierControl(), shift = event.isModifierShift();
    switch (m_actionState) {
        case 0: return MPxContext::doDrag(event);
        case 1: {
            if (event.mouseButton() == MEvent::kMiddleMouse) editBrushFromModifiers(ctrl, shift);
            // When the keys were let go during the drag, the mode is already NotEditing and the
            // size stays as last shown.
            if (m_brushManip && m_brushManip->isEditingBrush()) {
                float radius = 0.0f, fallOff = 0.0f;
                // Shown on the manipulators alone during the drag; releaseImpl() writes the final
                // size to the options.
                resizedBrush(radius, fallOff);
                m_brushManip->setRadius(radius);
                m_brushManip->setFallOff(fallOff);
                if (m_options.getlockRadius() && m_cloneStampManip) m_cloneStampManip->setRadius(radius + fallOff);
            }
            break;
        }
        case 2:
            // The preview is rebuilt even when the ray misses, in which case the source keeps its
            // last position.
            moveSourceTo(m_dragX, m_dragY);
            updateClone();
            break;
        case 3:
            // One radian per 100 pixels, measured from the press; it is added to the rotate option
            // when the stamp is computed.
            m_rotationOffset = double(float(m_dragX - m_pressX) * 0.01f);
            updateClone();
            break;
        case 4:
            if (moveBrushTo(m_dragX, m_dragY)) updateClone();
            break;
        case 6:
            moveBrushTo(m_dragX, m_dragY);
            break;
        default: break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoCloneStampContext::releaseImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(false);
    event.getPosition(m_releaseX, m_releaseY);
    const bool ctrl = event.isModifierControl(), shift = event.isModifierShift();
    // The previews go back, the untouched state becomes the undo pose, the stamp is computed once more and
    // is the redo pose; one step on the undo queue. Putting the previews back also takes back the earlier
    // stamps not yet confirmed with Enter, so every strand the command recorded an undo pose for (those too)
    // gets its redo pose: undo and redo then give the groom exactly as it was before and after this stamp.
    auto committedStamp = [&] {
        // Each step prepares the next: the groom is put back first, storeStrandLengthData() then
        // gathers m_targetStrands and records new ones, and the undo pose is taken from these
        // untouched strands before cloneStrandData() writes the stamp.
        applyStoredStrandData();
        storeStrandLengthData();
        if (m_toolCommand) m_toolCommand->storeUndoStrandPose(m_targetStrands);
        cloneStrandData();
        if (m_toolCommand && m_fur) {
            const YmMavoStrandPoses& undone = m_toolCommand->undoPoses();
            std::vector<YMavoStrand*> recorded;
            // Reads back which strands the command holds: those stored at the press as well as the
            // target strands just added. Taking m_targetStrands alone would leave earlier stamps
            // without a redo pose.
            recorded.reserve(undone.size());
            for (std::size_t k = 0; k < undone.size(); ++k)
                if (undone.index(k) < m_fur->numStrands())
                    if (YMavoStrand* s = m_fur->strand(std::size_t(undone.index(k)))) recorded.push_back(s);
            m_toolCommand->storeRedoStrandPose(recorded);
        }
        if (m_toolCommand) {
            m_toolCommand->finalize();
        }
        m_toolCommand = nullptr;
    };
    switch (m_actionState) {
        case 0: return MPxContext::doRelease(event);
        case 1: {
            if (event.mouseButton() == MEvent::kMiddleMouse) editBrushFromModifiers(ctrl, shift);
            if (!m_brushManip || !m_brushManip->isEditingBrush()) break;
            const YmMavoBrushManip::EditMode mode = m_brushManip->editMode();
            float radius = 0.0f, fallOff = 0.0f;
            resizedBrush(radius, fallOff);
            m_brushManip->setRadius(radius);
            m_brushManip->setFallOff(fallOff);
            // Only the sizes that the mode edits go to the options. With Shift alone the radius is
            // written and the fall-off option keeps its value.
            if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                m_options.setradius(double(radius), true);
            if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                m_options.setfallOff(double(fallOff), true);
            if (m_options.getlockRadius()) {
                if (m_cloneStampManip) m_cloneStampManip->setRadius(radius + fallOff);
                m_options.setsourceRadius(double(radius + fallOff), true);
            }
            updateMayaWidgets();
            break;
        }
        case 2:
            moveSourceTo(m_releaseX, m_releaseY);
            committedStamp();
            break;
        case 3: {
            // Brings the sum back to about half a turn either way: an option of 3.0 plus an offset
            // of 0.5 is 3.5, which exceeds 3.1415 and becomes 3.5 - 6.283 = -2.783.
            double angle = std::fmod(m_rotationOffset + m_options.getrotate(), 6.283);
            if (angle > 3.1415)
                angle -= 6.283;
            else if (angle < -3.1415)
                angle += 6.283;
            // The stamp is computed while option and offset are still separate, because
            // cloneStrandData() adds the two. Storing the sum first with the offset still in place
            // would count the drag twice.
            committedStamp();
            m_options.setrotate(angle, true);
            m_rotationOffset = 0.0;
            updateMayaWidgets();
            break;
        }
        case 4:
            moveBrushTo(m_releaseX, m_releaseY);
            if (m_options.getreflect() < 1) {
                committedStamp();
            } else {
                // A mirror stroke collected its poses in brushApplyStoredStrandData() during the
                // drags, so nothing is computed again here.
                if (m_toolCommand) m_toolCommand->finalize();
                m_toolCommand = nullptr;
            }
            break;
        case 6:
            moveBrushTo(m_releaseX, m_releaseY);
            break;
        default: break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

// Rebuilds the preview for one drag event. A stamp is put back, recorded and cloned afresh, so
// that it does not copy from its own previous preview; a mirror stroke gathers weights first and
// then writes the strands it has collected so far.
MStatus YmMavoCloneStampContext::updateClone() {
    if (!m_fur) return MS::kFailure;
    if (m_options.getreflect() < 1) {
        report(applyStoredStrandData(), __LINE__);
        report(storeStrandLengthData(), __LINE__);
        report(cloneStrandData(), __LINE__);
    } else {
        report(brushCloneStrandData(), __LINE__);
        report(brushApplyStoredStrandData(), __LINE__);
    }
    return MS::kSuccess;
}

MStatus YmMavoCloneStampContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoCloneStampContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoCloneStampContext::doRelease(MEvent& event) { return releaseImpl(event); }
MStatus YmMavoCloneStampContext::doPress(MEvent& event, MHWRender::MUIDrawManager&,
                                         const MHWRender::MFrameContext&) {
    return doPress(event);
}
MStatus YmMavoCloneStampContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return doDrag(event);
}
MStatus YmMavoCloneStampContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&,
                                           const MHWRender::MFrameContext&) {
    return doRelease(event);
}

// ---- Spaces ----

Yvec3<float> YmMavoCloneStampContext::toFur(const MPoint& world) const {
    // The surface matrix maps fur space to world for row vectors, so its inverse on the right
    // leads back. Dividing by w finishes the point.
    Yhmat3<double> inverse;
    inverse.assign_inverse(m_fur->surfaceMatrix());
    const Yhvec3<double> h = Yhvec3<double>(world.x, world.y, world.z, world.w) * inverse;
    return Yvec3<float>(float(h.x / h.w), float(h.y / h.w), float(h.z / h.w));
}

MPoint YmMavoCloneStampContext::toWorld(const Yvec3<float>& local) const {
    const Yhvec3<double> h = Yhvec3<double>(Yvec3<double>(local), 1.0) * m_fur->surfaceMatrix();
    return MPoint(h.x / h.w, h.y / h.w, h.z / h.w);
}

// Mixed arguments: the first point is in fur space and is taken to world here, the second must
// already be in world space.
float YmMavoCloneStampContext::worldDistance(const Yvec3<float>& local, const Yvec3<float>& world) const {
    return (Yvec3<float>(Yvec3<double>(local) * m_fur->surfaceMatrix()) - world).length();
}

Yvec3<float> YmMavoCloneStampContext::cartesian(const MPoint& in) { return cartesianPoint(in); }

Yvec3<double> YmMavoCloneStampContext::normalToFur(const MVector& world) const {
    const Yhmat3<double>& M = m_fur->surfaceMatrix();
    const double n[3] = {world.x, world.y, world.z};
    double out[3];
    // Multiplies by the transposed matrix, as a normal needs on its way from world to fur space.
    // Under a scale of 2 along x, (0.6, 0.8, 0) becomes (1.2, 0.8, 0), about (0.83, 0.55, 0) at
    // unit length, and it stays perpendicular to the surface.
    for (int i = 0; i < 3; ++i) out[i] = M(i, 0) * n[0] + M(i, 1) * n[1] + M(i, 2) * n[2];
    const Yvec3<double> v(out[0], out[1], out[2]);
    // The tiny addend prevents a division by zero for a zero normal.
    return v / (v.length() + Ymath<double>::Min);
}

// The mirror plane belongs to the world, so the point goes there, is reflected by the brush and
// returns. Without a brush the round trip yields the same point, up to rounding.
Yvec3<float> YmMavoCloneStampContext::mirrorPoint(const Yvec3<float>& local) const {
    MPoint world = toWorld(local);
    if (m_brushManip) m_brushManip->reflect(world);
    return toFur(world);
}

Yvec3<double> YmMavoCloneStampContext::mirrorDirection(const Yvec3<double>& local) const {
    const Yhmat3<double>& M = m_fur->surfaceMatrix();
    // With w = 0 the translation of the matrix has no effect, as a direction requires. The result
    // is not normalized, so the length of an offset between two vertices survives the trip.
    const Yhvec3<double> w = Yhvec3<double>(local, 0.0) * M;
    MVector world(w.x, w.y, w.z);
    if (m_brushManip) m_brushManip->reflect(world);
    Yhmat3<double> inverse;
    inverse.assign_inverse(M);
    const Yhvec3<double> back = Yhvec3<double>(toYvec(world), 0.0) * inverse;
    return Yvec3<double>(back.x, back.y, back.z);
}

// ---- Stamping ----

Ymat3<double> YmMavoCloneStampContext::sourceFrameRotation(const Yvec3<double>& targetNormal,
                                                           const Yvec3<double>& sourceNormal, double theta,
                                                           bool flip) {
    // The rotation is put together from three parts: the target normal is turned onto the y axis,
    // the turn by theta happens about that axis, and the y axis is turned onto the source normal.
    // With equal normals, theta 0 and no flip, the result is the identity.
    const Yvec3<double> up(0.0, 1.0, 0.0);
    Ymat3<double> toUp, fromUp;
    toUp.r_rotate(targetNormal, up);
    fromUp.r_rotate(up, sourceNormal);
    const double c = std::cos(theta), s = std::sin(theta);
    // The turn about y for row vectors: x goes to (c, 0, -s); flipped, the turn is followed by negating z.
    const Ymat3<double> turn = flip ? Ymat3<double>(c, 0.0, s, 0.0, 1.0, 0.0, s, 0.0, -c)
                                    : Ymat3<double>(c, 0.0, -s, 0.0, 1.0, 0.0, s, 0.0, c);
    Ymat3<double> r;
    // Row vectors meet the leftmost factor first, so the products must be formed in this order.
    r.assign_prod(toUp, turn);
    r.assign_prod(r, fromUp);
    return r;
}

// Collects into m_targetStrands the strands that the search finds within R, and into inArea those
// among them with a weight above zero. The weight depends on the distance from the brush and on
// how well the strand's root axis agrees with the surface normal there.
void YmMavoCloneStampContext::findTargetArea(const MPoint& target, float R, bool clearFirst,
                                             std::vector<YMavoStrand*>& inArea) {
    // Searched and weighed in the world: on a groom under a scale the radius is the one the artist sees.
    const Yvec3<float> wt = cartesian(target);
    const Yvec3<float> surfaceNormal = furSurfaceNormalNear(*m_fur, toFur(target));
    // cloneStrandData() starts from an empty list, while storeStrandLengthData() passes false and
    // leaves what the list already holds to the search.
    if (clearFirst) m_targetStrands.clear();
    m_fur->nearestStrandsWorld(wt, R, -1, m_targetStrands, kEnabled, false);
    // Each candidate is weighed on a worker; the list keeps the search's order.
    const long count = long(m_targetStrands.size());
    // One byte per strand, not vector<bool>: that packs several flags into a shared byte or word,
    // and workers setting neighbouring flags would race.
    std::vector<unsigned char> weighted(m_targetStrands.size(), 0);
#pragma omp parallel for schedule(static) if (count >= kParallelStrands)
    for (long k = 0; k < count; ++k) {
        const YMavoStrand* t = m_targetStrands[std::size_t(k)];
        weighted[std::size_t(k)] = t && YMavoFur::strandToStrandWeight(R, worldDistance(t->vertices()[0], wt),
                                                                       y_dot(surfaceNormal, t->rootSubdMatrix().yAxis)) > 0.0f;
    }
    inArea.clear();
    for (std::size_t k = 0; k < m_targetStrands.size(); ++k)
        if (weighted[k]) inArea.push_back(m_targetStrands[k]);
}

// Writes the recorded positions and colours back but keeps the records, so it can run before each
// preview. Without records it does nothing and reports success.
MStatus YmMavoCloneStampContext::applyStoredStrandData() {
    if (!m_fur || m_storedStrands.empty()) return MS::kSuccess;
    // The fur node went with the scene it was in: there is no groom left to give the strands back to.
    if (!m_furNodeHandle.isValid()) return MS::kSuccess;
    const std::size_t n = m_fur->numVerticesPerStrand();
    std::vector<YMavoStrand*> restored;
    std::vector<const YMavoVertexBuffer*> records;
    restored.reserve(m_storedStrands.size());
    records.reserve(m_storedStrands.size());
    // In index order, as the map holds them.
    const std::size_t end = std::min(m_storedAt.size(), m_fur->numStrands());
    for (std::size_t index = 0; index < end; ++index) {
        if (!m_storedAt[index]) continue;
        YMavoStrand* s = m_fur->strand(index);
        if (!s) continue;
        restored.push_back(s);
        records.push_back(m_storedAt[index]);
    }
    // The writes of the workers lie between this call and stopUpdatingStrands(), which is told the
    // strands that were touched. The workers need no lock, since each index appears once in the
    // list.
    m_fur->startUpdatingStrands();
    const long count = long(restored.size());
#pragma omp parallel for schedule(static) if (count >= kParallelStrands)
    for (long k = 0; k < count; ++k) {
        const YMavoVertexBuffer& record = *records[std::size_t(k)];
        YMavoStrand* s = restored[std::size_t(k)];
        // The vertex count of the groom and that of the record may differ; the shorter one sets
        // the limit.
        const std::size_t c = std::min(n, record.size());
        std::copy_n(record.positions.begin(), c, s->vertices());
        std::copy_n(record.colours.begin(), c, s->colours());
    }
    m_fur->stopUpdatingStrands(restored, YMavoFur::PositionsChanged);
    return MS::kSuccess;
}

// Records the present shape of strands in the brush area that have no record yet. Run it after
// applyStoredStrandData(), as updateClone() and the release do, so that the recorded shape is free
// of the preview.
MStatus YmMavoCloneStampContext::storeStrandLengthData() {
    if (!m_fur || !m_brushManip) return MS::kSuccess;
    const float R = m_brushManip->radius() + m_brushManip->fallOff();
    std::vector<YMavoStrand*> inArea;
    findTargetArea(m_brushManip->position(), R, false, inArea);
    const std::size_t n = m_fur->numVerticesPerStrand();
    // The records are made in the map on the calling thread; their vertices are sized and copied on the workers.
    // A strand already recorded is found by its index, without a walk down the map.
    std::vector<const YMavoStrand*> fresh;
    std::vector<YMavoVertexBuffer*> records;
    // The first record fixes which stamp the set belongs to; queueStepped() compares this serial
    // when the undo queue moves over a step.
    if (m_storedStrands.empty() && m_toolCommand) m_recordsOrigin = m_toolCommand->serial();
    if (m_storedAt.size() < m_fur->numStrands()) m_storedAt.resize(m_fur->numStrands(), nullptr);
    for (const YMavoStrand* t : inArea) {
        const std::uint64_t index = t->index();
        if (index >= m_storedAt.size()) m_storedAt.resize(std::size_t(index) + 1, nullptr);
        // An existing record is kept. It dates from before the first unconfirmed stamp, and
        // replacing it would make that stamp permanent as far as Escape is concerned.
        if (m_storedAt[std::size_t(index)]) continue;
        // The table keeps the address of the map element, so the container has to be one whose
        // elements stay put when others are inserted. A vector in its place would break m_storedAt
        // as soon as it grew.
        YMavoVertexBuffer* record = &m_storedStrands[index];
        m_storedAt[std::size_t(index)] = record;
        fresh.push_back(t);
        records.push_back(record);
    }
    const long count = long(fresh.size());
#pragma omp parallel for schedule(static) if (count >= kParallelStrands)
    for (long k = 0; k < count; ++k) {
        YMavoVertexBuffer& record = *records[std::size_t(k)];
        const YMavoStrand* t = fresh[std::size_t(k)];
        record.resize(n);
        std::copy_n(t->vertices(), n, record.positions.begin());
        std::copy_n(t->colours(), n, record.colours.begin());
    }
    return MS::kSuccess;
}

// Computes the stamp in two passes: the first reads the groom and fills buffers, the second writes
// the strands. For every target root it finds the matching spot at the source, takes the nearest
// strand there, turns its shape into the target's frame and blends it in by the brush strength.
MStatus YmMavoCloneStampContext::cloneStrandData() {
    if (!m_fur || !m_brushManip) return MS::kSuccess;
    const bool stampMode = m_options.getreflect() < 1;
    const MPoint T = m_brushManip->position();
    const MVector Tn = m_brushManip->normal();
    const float R = m_brushManip->radius() + m_brushManip->fallOff();
    MPoint S = T;
    MVector Sn = Tn;
    float sourceRadius = R;
    if (stampMode) {
        if (m_cloneStampManip) {
            S = m_cloneStampManip->position();
            Sn = m_cloneStampManip->normal();
        }
    } else {
        // In mirror mode the source is the reflection of the brush, so position and normal are
        // mirrored and the source manipulator supplies just the radius.
        m_brushManip->reflect(S);
        m_brushManip->reflect(Sn);
        sourceRadius = m_cloneStampManip ? m_cloneStampManip->radius() : R;
    }
    // An empty target or source area has no scale between them: nothing is stamped.
    if (!(R > 0.0f) || !(sourceRadius > 0.0f)) {
        // The test is written as not greater than zero, so a NaN radius ends here as well. A zero
        // brush would make k infinite, and a zero source would make it 0, which is later a
        // divisor.
        yMavoMsg << yMavoWarn << "YmMavoCloneStampContext::cloneStrandData - the "
                 << (R > 0.0f ? "source radius" : "brush radius plus fall-off") << " is 0: nothing is stamped"
                 << std::endl;
        m_targetStrands.clear();
        return MS::kSuccess;
    }
    const bool flip = stampMode && m_options.getflip();
    const double theta = m_rotationOffset + m_options.getrotate();
    // Source size over brush size. With a source radius of 3 and a brush of 1.5, k is 2, and a
    // root 1 unit from the brush centre samples the source 2 units from its centre.
    const double k = double(float(sourceRadius / R));
    const std::size_t n = m_fur->numVerticesPerStrand();

    const Yvec3<float> ls = toFur(S), lt = toFur(T);
    const Ymat3<double> toSource = sourceFrameRotation(normalToFur(Tn), normalToFur(Sn), theta, flip);
    Ymat3<double> fromSource;
    // The transpose serves as the inverse because the matrix is orthogonal; that holds for the
    // flipped turn too, whose determinant is -1.
    fromSource.assign_transpose(toSource);

    std::vector<YMavoStrand*> inArea;
    findTargetArea(T, R, true, inArea);
    const Yvec3<float> wt = cartesian(T);
    m_fur->startUpdatingStrands();
    const bool scaleStrands = m_options.getscaleStrands();
    // Every target strand is stamped on a worker from the groom as it stands (the sources are read, nothing
    // is written until all are stamped), into its own place; the strands found a source are then written in
    // the area's order.
    const long count = n ? long(inArea.size()) : 0;
    const std::size_t segments = n ? n - 1 : 0;
    // One flat buffer without the roots, which do not move. Strand c owns the stretch that starts
    // at c * segments: with 5 vertices there are 4 entries per strand, and strand 3 begins at
    // entry 12.
    std::vector<Yvec3<float>> newPositions(inArea.size() * segments);
    std::vector<float> newLengths(inArea.size());
    // Bytes once more, so that workers can mark different strands at the same time.
    std::vector<unsigned char> stamped(inArea.size(), 0);
#pragma omp parallel if (count >= kParallelStrands)
    {
        // Scratch space declared inside the parallel region, so each thread has its own pair and
        // reuses it from strand to strand.
        std::vector<Yvec3<double>> carried(n), blended(n);
#pragma omp for schedule(dynamic, 64)
        for (long c = 0; c < count; ++c) {
            YMavoStrand* t = inArea[std::size_t(c)];
            const Yvec3<float>* tv = t->vertices();
            const Yvec3<float> root = tv[0];
            Yvec3<float> sample;
            if (stampMode) {
                const Yvec3<double> offset(Yvec3<float>(root - lt));
                // The offset from the brush centre is scaled by k and turned into the source
                // frame, then added to the source centre. A root exactly at the brush centre
                // therefore samples the source centre.
                sample = Yvec3<float>(Yvec3<double>(ls) + (offset * k) * toSource);
            } else {
                sample = mirrorPoint(root);
            }
            YMavoStrand* src = nullptr;
            // Without a source strand the mark stays 0, and the second pass leaves this target as
            // it is.
            if (!m_fur->nearestStrandLocal(sample, src, kEnabled) || !src) continue;
            const float sigma = m_brushManip->getBrushStrength(worldDistance(root, wt));
            const Yvec3<float>* sv = src->vertices();
            carried[0] = Yvec3<double>(root);
            for (std::size_t i = 1; i < n; ++i) {
                const Yvec3<double> d(sv[i] - sv[0]);
                // Source vertices are taken relative to the source root and attached to the
                // target's own root, which is why the root stays in place whatever the strength.
                carried[i] = Yvec3<double>(root) + (stampMode ? d * fromSource : mirrorDirection(d));
            }
            if (std::fabs(sigma - 1.0f) < 1e-5f) {
                // At full strength the carried shape is taken over directly, and the turning loop
                // below is skipped.
                blended = carried;
            } else {
                // Blending starts from the target's present shape and bends it towards the carried
                // one, so a strength of 0 leaves its directions unchanged.
                for (std::size_t i = 0; i < n; ++i) blended[i] = Yvec3<double>(tv[i]);
                // Walks from root to tip. Segment p is turned by the share sigma of the rotation
                // that would align it with the carried segment, and the vertices beyond it turn
                // along about the same pivot. With a strength of 0.5 and segments 90 degrees
                // apart, the turn is 45 degrees. Turning keeps segment lengths, where a straight
                // blend of positions would shorten them.
                for (std::size_t p = 1; p < n; ++p) {
                    const MVector a = toMVector(unitOrSelf(blended[p] - blended[p - 1]));
                    const MVector b = toMVector(unitOrSelf(carried[p] - carried[p - 1]));
                    const MQuaternion q(a, b, double(sigma));
                    for (std::size_t j = p; j < n; ++j)
                        blended[j] = blended[p - 1] + toYvec(toMVector(blended[j] - blended[p - 1]).rotateBy(q));
                }
            }
            const float length = t->length();
            const float L = scaleStrands ? float(double(length) / k) : src->length();
            // A linear blend by strength: a length of 4 with L = 2 and sigma = 0.25 gives 3 + 0.5
            // = 3.5.
            newLengths[std::size_t(c)] = length * (1.0f - sigma) + sigma * L;
            Yvec3<float>* out = newPositions.data() + std::size_t(c) * segments;
            for (std::size_t i = 1; i < n; ++i) out[i - 1] = Yvec3<float>(blended[i]);
            stamped[std::size_t(c)] = 1;
        }
    }
    // Closes the gaps left by targets without a source. The vector from remembers where in the
    // buffers a kept strand's data lies, since its place in changed may be a lower one.
    std::vector<YMavoStrand*> changed;
    std::vector<std::size_t> from;
    changed.reserve(inArea.size());
    from.reserve(inArea.size());
    for (std::size_t c = 0; c < inArea.size(); ++c) {
        if (!stamped[c]) continue;
        changed.push_back(inArea[c]);
        from.push_back(c);
    }
    const long written = long(changed.size());
#pragma omp parallel for schedule(static) if (written >= kParallelStrands)
    for (long c = 0; c < written; ++c) {
        const std::size_t at = from[std::size_t(c)];
        Yvec3<float>* v = changed[std::size_t(c)]->vertices();
        // Starts at v + 1, because the buffer holds no root.
        std::copy_n(newPositions.begin() + std::ptrdiff_t(at * segments), segments, v + 1);
        // Set after the positions, so that the blended length is applied to the new shape and not
        // to the old one.
        changed[std::size_t(c)]->length(newLengths[at]);
    }
    m_fur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
    return MS::kSuccess;
}

// ---- Mirror strokes and the flood ----

MStatus YmMavoCloneStampContext::brushCloneStrandData() {
    if (!m_fur || !m_brushManip) return MS::kSuccess;
    const float R = m_brushManip->radius() + m_brushManip->fallOff();
    const Yvec3<float> wt = cartesian(m_brushManip->position());
    const float sourceRadius = m_cloneStampManip ? m_cloneStampManip->radius() : R;
    if (!(R > 0.0f) || !(sourceRadius > 0.0f)) {
        yMavoMsg << yMavoWarn << "YmMavoCloneStampContext::brushCloneStrandData - the "
                 << (R > 0.0f ? "source radius" : "brush radius plus fall-off") << " is 0: nothing is mirrored"
                 << std::endl;
        m_targetStrands.clear();
        return MS::kSuccess;
    }
    const double k = double(float(sourceRadius / R));
    const std::size_t n = m_fur->numVerticesPerStrand();
    const bool scaleStrands = m_options.getscaleStrands();
    m_targetStrands.clear();
    m_fur->nearestStrandsWorld(wt, R, -1, m_targetStrands, kEnabled, false);
    for (YMavoStrand* t : m_targetStrands) {
        if (!t || n == 0) continue;
        const Yvec3<float>* tv = t->vertices();
        const Yvec3<float> root = tv[0];
        const float sigma = m_brushManip->getBrushStrength(worldDistance(root, wt));
        auto slot = m_strokeSlots.find(t->index());
        if (slot == m_strokeSlots.end()) {
            YMavoStrand* src = nullptr;
            // No slot is made when no source is found, so the strand gets another chance at the
            // next event.
            if (!m_fur->nearestStrandLocal(mirrorPoint(root), src, kEnabled) || !src) continue;
            // The slot number is the current size of m_startLengths, so it must be read before the
            // push below. The per-strand vectors grow by one entry and the position vectors by n -
            // 1, which keeps them in step.
            slot = m_strokeSlots.emplace(t->index(), std::uint64_t(m_startLengths.size())).first;
            const float srcLength = src->length();
            m_startLengths.push_back(t->length());
            m_startPositions.insert(m_startPositions.end(), tv + 1, tv + n);
            const Yvec3<float>* sv = src->vertices();
            for (std::size_t i = 1; i < n; ++i)
                m_clonedPositions.push_back(
                    Yvec3<float>(Yvec3<double>(root) + mirrorDirection(Yvec3<double>(sv[i] - sv[0]))));
            m_clonedLengths.push_back(scaleStrands ? float(double(srcLength) / k * double(sigma) +
                                                           double(srcLength) * (1.0 - double(sigma)))
                                                   : srcLength);
            // Starts at 0, and the comparison below raises it at once to the strength of this
            // event.
            m_strokeWeights.push_back(0.0f);
        }
        float& weight = m_strokeWeights[std::size_t(slot->second)];
        // The strongest touch counts: strengths of 0.3, 0.8 and 0.5 in turn leave 0.8. Passing
        // over a strand repeatedly does not add up, and moving away does not fade it.
        if (sigma > weight) weight = sigma;
    }
    return MS::kSuccess;
}

// Writes the strokes's strands from the stored start and mirrored shapes. As it does not build on
// the current vertices, running it again with unchanged weights gives the same blend.
MStatus YmMavoCloneStampContext::brushApplyStoredStrandData() {
    if (!m_fur) return MS::kSuccess;
    const std::size_t n = m_fur->numVerticesPerStrand();
    m_fur->startUpdatingStrands();
    // Taken before the loop writes, so that strands the brush has just reached are stored with
    // their untouched shape.
    if (m_toolCommand) m_toolCommand->storeUndoStrandPose(m_targetStrands);
    // Every strand of the stroke is written (those no longer under the brush come out as they were), so the
    // batch and the redo pose cover them all.
    std::vector<YMavoStrand*> written;
    written.reserve(m_strokeSlots.size());
    for (const auto& [index, slot] : m_strokeSlots) {
        if (index >= m_fur->numStrands() || n == 0) continue;
        YMavoStrand* s = m_fur->strand(std::size_t(index));
        if (!s) continue;
        const std::size_t i0 = std::size_t(slot);
        const float beta = m_strokeWeights[i0];
        Yvec3<float>* v = s->vertices();
        for (std::size_t i = 1; i < n; ++i) {
            // Slot i0 owns n - 1 entries and the root is not stored. With 5 vertices, vertex 1 of
            // slot 2 is at 2 * 4 + 0 = 8.
            const std::size_t e = i0 * (n - 1) + (i - 1);
            v[i] = m_clonedPositions[e] * beta + m_startPositions[e] * (1.0f - beta);
        }
        // Blending positions in a straight line shortens a strand whose two shapes point apart, so
        // the length is fitted afterwards. With a weight of 0.5, a start length of 4 and a cloned
        // one of 6, the target is 5.
        s->fitToLength(double(beta * m_clonedLengths[i0] + (1.0f - beta) * m_startLengths[i0]), double(0.35f));
        written.push_back(s);
    }
    m_fur->stopUpdatingStrands(written, YMavoFur::PositionsChanged);
    if (m_toolCommand) m_toolCommand->storeRedoStrandPose(written);
    return MS::kSuccess;
}

void YmMavoCloneStampContext::flood(int mirror) {
    // A flood may come before any event has set the tool up: the groom is then the selection's, as at set-up,
    // and the opacity the option's (the brush's own when it exists).
    if (!hasTarget()) activeListChanged(this);
    // With no fur node selected there is nothing to flood, and this returns before a progress
    // window or command is made.
    if (!m_fur) return;
    const std::vector<YMavoStrand*> strands = m_fur->enabledStrands();
    const int count = int(strands.size());
    // A session without a progress window (batch) floods without one.
    const bool progress = MProgressWindow::reserve();
    if (progress) {
        MProgressWindow::setTitle("ymMavoCloneStamp");
        MProgressWindow::setProgressRange(0, count);
        MProgressWindow::startProgress();
        MProgressWindow::setProgressStatus("Making Bobas from Jangos ...");
    }
    m_toolCommand = static_cast<YmMavoCloneStampToolCommand*>(newToolCommand());
    // The command needs its node before the poses are stored. The undo pose covers all enabled
    // strands, as does the redo pose after the loop.
    if (m_toolCommand) m_toolCommand->furNodeObj(m_furNodeObject);
    m_fur->startUpdatingStrands();
    if (m_toolCommand) m_toolCommand->storeUndoStrandPose(strands);

    const Yhmat3<double>& M = m_fur->surfaceMatrix();
    Yhmat3<double> inverse;
    inverse.assign_inverse(M);
    const float o = m_brushManip ? m_brushManip->opacity() : float(m_options.getopacity());
    const std::size_t n = m_fur->numVerticesPerStrand();
    const bool known = mirror >= 0 && mirror <= 5;
    // The value packs axis and side: 0 and 1 are x, 2 and 3 are y, 4 and 5 are z. An even value
    // writes the strands on the positive side. For example, 3 gives axis 1 and an odd remainder,
    // so strands with y at or below 0 are rewritten from their mirror spots above.
    const int axis = mirror / 2;
    const bool positiveSide = mirror % 2 == 0;
    // Between the spaces through M and its inverse, points with w = 1, directions with w = 0.
    auto transform = [](const Yvec3<double>& v, double w, const Yhmat3<double>& m) {
        const Yhvec3<double> h = Yhvec3<double>(v, w) * m;
        return w != 0.0 ? Yvec3<double>(h.x / h.w, h.y / h.w, h.z / h.w) : Yvec3<double>(h.x, h.y, h.z);
    };
    auto negate = [axis](Yvec3<double> v) {
        (axis == 0 ? v.x : axis == 1 ? v.y : v.z) *= -1.0;
        return v;
    };
    // A fur direction mirrored in world space is one linear map: into world, the axis negated, back.
    Ymat3<double> mirrorDirections;
    for (int r = 0; r < 3; ++r) {
        Yvec3<double> e(0.0, 0.0, 0.0);
        (r == 0 ? e.x : r == 1 ? e.y : e.z) = 1.0;
        // Row r is the image of unit vector r, which is all a linear map of row vectors needs. One
        // product per vertex then replaces the trip to world space and back.
        mirrorDirections.setrow(r, transform(negate(transform(e, 0.0, M)), 0.0, inverse));
    }
    // A single scratch buffer for the loop, which also writes into the groom as it goes; unlike
    // cloneStrandData(), it cannot be spread over threads in this form.
    m_carried.resize(n);
    for (int i = 0; i < count && known && n > 0; ++i) {
        // Reports in blocks of 50 strands; i > 0 prevents a step before any work has been done.
        if (progress && i > 0 && i % 50 == 0) MProgressWindow::advanceProgress(50);
        YMavoStrand* t = strands[std::size_t(i)];
        Yvec3<float>* tv = t->vertices();
        const Yvec3<double> root(tv[0]);
        const Yvec3<double> G = transform(root, 1.0, M);
        const double g = axis == 0 ? G.x : axis == 1 ? G.y : G.z;
        // Skips strands on the source side. A root exactly on the plane passes for either side.
        if (positiveSide ? g < 0.0 : g > 0.0) continue;
        YMavoStrand* src = nullptr;
        // The root is mirrored in world space and taken back to fur space, where
        // nearestStrandLocal() searches.
        const Yvec3<float> sample(transform(negate(G), 1.0, inverse));
        if (!m_fur->nearestStrandLocal(sample, src, kEnabled) || !src) continue;
        const Yvec3<float>* sv = src->vertices();
        m_carried[0] = root;
        for (std::size_t k = 1; k < n; ++k)
            m_carried[k] = root + Yvec3<double>(sv[k] - sv[0]) * mirrorDirections;
        if (o == 1.0f) {
            // Starts at vertex 1; the root already lies where it should and is left out.
            for (std::size_t k = 1; k < n; ++k) tv[k] = Yvec3<float>(m_carried[k]);
            continue;
        }
        const float srcLength = src->length();
        const float length = t->length();
        for (std::size_t p = 1; p < n; ++p) {
            // The same turning from root to tip as in cloneStrandData(), done here directly on the
            // strand: tv[p - 1] has its final place by the time segment p is turned.
            const MVector a = toMVector(unitOrSelf(Yvec3<double>(tv[p] - tv[p - 1])));
            const MVector b = toMVector(unitOrSelf(m_carried[p] - m_carried[p - 1]));
            const MQuaternion q(a, b, double(o));
            const Yvec3<double> pivot(tv[p - 1]);
            for (std::size_t j = p; j < n; ++j)
                tv[j] = Yvec3<float>(pivot + toYvec(toMVector(Yvec3<double>(tv[j]) - pivot).rotateBy(q)));
        }
        // Blends the lengths by opacity: 4 on the target and 6 on the source at 0.25 give 3 + 1.5
        // = 4.5.
        t->length(length * (1.0f - o) + srcLength * o);
    }
    if (progress) MProgressWindow::setProgressStatus("Cloning army...");
    // Only the enabled strands are written, and no root moves: the root trees stay valid.
    m_fur->stopUpdatingStrands(strands, YMavoFur::PositionsChanged);
    if (m_toolCommand) {
        // Stored after stopUpdatingStrands(), so the pose holds the finished groom, and before
        // finalize(), which hands the command over.
        m_toolCommand->storeRedoStrandPose(strands);
        if (progress) MProgressWindow::setProgressStatus("Finalizing...");
        m_toolCommand->finalize();
    }
    m_toolCommand = nullptr;
    // Ends the window only when this call reserved it, so another operation's progress display is
    // not closed.
    if (progress) MProgressWindow::endProgress();
    M3dView::active3dView().refresh(true, false);
}
