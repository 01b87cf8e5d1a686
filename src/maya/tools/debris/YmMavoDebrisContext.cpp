/*
 * Turns mouse events over a fur surface into edits of a debris node's strand lists. Set-up and
 * each selection change resolve the target nodes; pointer events then ray cast onto the fur node,
 * place the brush and run a small state machine whose state is chosen at the press. During a
 * stroke each step sends its newly taken strands straight to the node, while m_strokeSet gathers
 * them all so that the release can record them as one command. Flood, trim and clear skip the
 * state machine and build a command directly. The brush exists only between toolOnSetup and
 * toolOffCleanup, so code reachable from the tool settings has to cope without it.
 */
#include "YmMavoDebrisContext.h"

#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MGlobal.h>
#include <maya/MIntArray.h>
#include <maya/MMessage.h>
#include <maya/MModelMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yhvec3.h>

#include <algorithm>
#include <cstdlib>

#include "YMavoDebris.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoSubdPartition.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoDebrisNode.h"
#include "YmMavoDebrisToolCommand.h"
#include "YmMavoFurNode.h"
#include "YmMavoToolIdentities.h"

namespace {

const char* const kThisFile = "src/maya/tools/debris/YmMavoDebrisContext";
// One table entry supplies the command name, title, help text and icon below.
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Debris];
// The inner backquotes make MEL evaluate currentCtx first, so the script receives the name of
// whichever context is current when it runs.
const char* const kValuesCommand = " ymMavoDebrisContextValues( `currentCtx`) ";

// The selection callback of the active debris context (one tool is active at a time).
MCallbackId YmMavoDebrisCb = 0;
// True only while YmMavoDebrisCb holds a live registration; it guards both removals, so that an id
// is never removed twice or before it was given out.
bool s_hasCallback = false;

// Reports failures and stays silent on success. It does not change the flow: a caller that depends
// on the result must still test the status itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// An unchecked downcast: the caller must pass a YmMavoDebrisContext.
YmMavoDebrisContext* self(MPxContext* context) { return static_cast<YmMavoDebrisContext*>(context); }

}  // namespace

const MString YmMavoDebrisContext::typeName(kIdentity.contextCommand);
const MString YmMavoDebrisContext::TitleString(kIdentity.title);
const MString YmMavoDebrisContext::HelpString(kIdentity.help);
const MString YmMavoDebrisContext::XPMFileName(kIdentity.icon);

namespace YmMavoDebrisContext_NS {
// The option macros in the header name these free functions before the class is declared, so they
// can only forward to its static members here.
void opacityUpdated(MPxContext* c) { YmMavoDebrisContext::brushSettingUpdated(c); }
void radiusUpdated(MPxContext* c) { YmMavoDebrisContext::brushSettingUpdated(c); }
void fallOffUpdated(MPxContext* c) { YmMavoDebrisContext::brushSettingUpdated(c); }
void fallOffRampUpdated(MPxContext* c) { YmMavoDebrisContext::brushSettingUpdated(c); }
void reflectUpdated(MPxContext* c) { YmMavoDebrisContext::brushSettingUpdated(c); }
void clearManualEditsAction(MPxContext* c) { YmMavoDebrisContext::clearManualEditsAction(c); }
void resetAction(MPxContext* c) { YmMavoDebrisContext::resetAction(c); }
void floodAction(MPxContext* c) { YmMavoDebrisContext::floodAction(c); }
void applyMaxInstancesPerStrandAction(MPxContext* c) { YmMavoDebrisContext::applyMaxInstancesPerStrandAction(c); }
}  // namespace YmMavoDebrisContext_NS

YmMavoDebrisContext::YmMavoDebrisContext() {
    m_options.init(this);
    setTitleString(TitleString);
    setImage(XPMFileName, MPxContext::kImage1);
}

YmMavoDebrisContext::~YmMavoDebrisContext() = default;

void YmMavoDebrisContext::getClassName(MString& name) const { name = typeName; }

MStatus YmMavoDebrisContext::doEnterRegion(MEvent&) { return setHelpString(HelpString); }

// Static, so there is no context whose options could be asked; a temporary Options registers the
// same flags and describes them.
MStatus YmMavoDebrisContext::_appendSyntax(MSyntax& syntax) {
    YmMavoDebrisContext_NS::Options options;
    return options.appendSyntax(syntax);
}

// ---- Options ----

void YmMavoDebrisContext::brushSettingUpdated(MPxContext* context) {
    // Shared by all the brush settings: a change to one of them sends the whole set to the brush
    // again.
    if (context) self(context)->updateBrushParameters();
}

void YmMavoDebrisContext::updateBrushParameters() {
    // Settings can change while the tool is off and no brush exists. Nothing is lost, as
    // toolOnSetup calls this again once it has made the brush.
    if (!m_brush) return;
    m_brush->setRadius(float(m_options.getradius()));
    m_brush->setOpacity(float(m_options.getopacity()));
    m_brush->setLength(1.0f);
    m_brush->setFallOff(float(m_options.getfallOff()));
    m_brush->setFallOffRamp(m_options.getfallOffRamp());
    m_brush->setReflect(int(m_options.getreflect()));
}

// The two false arguments keep the refresh from being echoed and from entering the undo queue.
void YmMavoDebrisContext::updateMayaWidgets() { MGlobal::executeCommand(kValuesCommand, false, false); }

MStatus YmMavoDebrisContext::clearStoredStrandStrokeData() {
    m_strokeSet.clear();
    return MS::kSuccess;
}

// The defaults are saved as well as set, because toolOnSetup reloads the preferences and would
// otherwise bring the old values back. The brush and the widgets are updated last, from the values
// already reset.
void YmMavoDebrisContext::resetAction(MPxContext* context) {
    if (!context) return;
    YmMavoDebrisContext* c = self(context);
    c->m_options.resetOptions();
    c->m_options.saveToPreferences();
    c->updateBrushParameters();
    c->updateMayaWidgets();
}

void YmMavoDebrisContext::floodAction(MPxContext* context) {
    if (context) self(context)->floodStrands();
}

void YmMavoDebrisContext::applyMaxInstancesPerStrandAction(MPxContext* context) {
    if (context) self(context)->trimStrands();
}

void YmMavoDebrisContext::clearManualEditsAction(MPxContext* context) {
    if (!context) return;
    YmMavoDebrisContext* c = self(context);
    // The button may be pressed before the tool has been set up, so the target is taken from the
    // selection here.
    if (!c->hasTarget()) activeListChanged(c);
    auto* command = static_cast<YmMavoDebrisToolCommand*>(c->newToolCommand());
    if (!command) return;
    command->setDebrisNode(c->m_debrisNodeObject);
    command->clearEdits();
    // The command is made directly and never passes through doIt here; redoIt carries out the edit
    // that was just recorded, and must come before finalize.
    command->redoIt();
    command->finalize();
}

// ---- Target ----

void YmMavoDebrisContext::activeListChanged(void* context) {
    // The pointer must have been a YmMavoDebrisContext* when it became void*, as it is at set-up
    // and in the calls from this class; a void* made from a base pointer is not a valid
    // substitute. With nothing suitable selected, setObjects gets an empty array and clears the
    // target.
    if (!context) return;
    MObjectArray nodes;
    findSelectedNodesByType(nodes, YmMavoDebrisNode::id);
    static_cast<YmMavoDebrisContext*>(context)->setObjects(nodes);
}

void YmMavoDebrisContext::setObjects(MObjectArray& debrisNodes) {
    // Everything is cleared first and assigned only at the very end, so each early return leaves
    // no target at all and never a mix of old and new nodes.
    m_debrisNodeObject = MObject::kNullObj;
    m_furNodeObject = MObject::kNullObj;
    m_debrisNode = nullptr;
    m_furNode = nullptr;
    m_fur = nullptr;
    if (m_brush) m_brush->setVisible(false);
    if (debrisNodes.length() == 0) return;
    MFnDependencyNode debris(debrisNodes[0]);
    if (debris.typeId() != YmMavoDebrisNode::id) return;
    MStatus status;
    const MPlug toFur = debris.findPlug("toFurNode", true, &status);
    report(status, __LINE__);
    if (!status || !toFur.isConnected()) return;
    MPlugArray fed;
    // The flags ask for destinations, not sources: the plugs that toFurNode feeds. Only the first
    // one counts.
    toFur.connectedTo(fed, false, true, &status);
    report(status, __LINE__);
    if (!status || fed.length() == 0) return;
    const MObject furObject = fed[0].node();
    MFnDependencyNode fur(furObject);
    if (fur.typeId() != YmMavoFurNode::id) return;
    auto* furNode = dynamic_cast<YmMavoFurNode*>(fur.userNode());
    auto* debrisNode = dynamic_cast<YmMavoDebrisNode*>(debris.userNode());
    if (!furNode || !debrisNode) return;
    m_debrisNodeObject = debrisNodes[0];
    m_furNodeObject = furObject;
    m_furNode = furNode;
    // May be null even when hasTarget() is true, since that looks at the two node objects alone;
    // code using m_fur tests it separately.
    m_fur = furNode->fur(false);
    m_debrisNode = debrisNode;
}

// ---- Lifecycle ----

void YmMavoDebrisContext::toolOnSetup(MEvent&) {
    setHelpString(HelpString);
    m_state = kIdle;
    MObjectArray nodes;
    findSelectedNodesByType(nodes, YmMavoDebrisNode::id);
    // Runs before the brush is made; setObjects copes with a null brush, and the brush is hidden
    // further down in any case.
    setObjects(nodes);
    clearStoredStrandStrokeData();
    if (!hasTarget()) setTitleString("Make sure to select an object with a YmDebrisNode");
    MStatus status;
    m_brush = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_brushObject, &status));
    report(status, __LINE__);
    if (m_brush) addManipulator(m_brushObject);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateBrushParameters();
    if (m_brush) {
        m_brush->setVisible(false);
        m_brush->setEditMode(YmMavoBrushManip::NotEditing);
    }
    // A registration left over must go before its id is overwritten: without the id it could no
    // longer be removed, and it would go on calling with its old context pointer.
    if (s_hasCallback) MMessage::removeCallback(YmMavoDebrisCb);
    YmMavoDebrisCb = MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this, &status);
    report(status, __LINE__);
    s_hasCallback = bool(status);
}

void YmMavoDebrisContext::toolOffCleanup() {
    clearStoredStrandStrokeData();
    deleteManipulators();
    // deleteManipulators has destroyed the manipulator, so the pointer is cleared at once; the
    // null tests elsewhere rely on that.
    m_brush = nullptr;
    m_brushObject = MObject::kNullObj;
    if (s_hasCallback) {
        report(MMessage::removeCallback(YmMavoDebrisCb), __LINE__);
        s_hasCallback = false;
    }
    MPxContext::toolOffCleanup();
}

// ---- Events ----

void YmMavoDebrisContext::updateBrushPositionAndVisibility(MEvent& event) {
    event.getPosition(m_pointerX, m_pointerY);
    // The ray is cast only when there is a target, and hasTarget() is tested first for that
    // reason. The flag also decides whether a press may begin and whether a drag step touches
    // strands.
    m_overSurface = hasTarget() &&
                    rayCastWithFurNode(m_pointerX, m_pointerY, m_surfacePoint, m_surfaceNormal, m_furNodeObject, 0);
    if (m_brush) {
        // Off the surface the brush is hidden but keeps its last position on it.
        if (m_overSurface) {
            m_brush->setPosition(m_surfacePoint);
            m_brush->setNormal(m_surfaceNormal);
        }
        m_brush->setVisible(m_overSurface);
    }
    setCursor(m_overSurface ? blankCursor() : MCursor::defaultCursor);
}

MStatus YmMavoDebrisContext::ptrMovedImpl(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    refresh3dViews();
    return MS::kSuccess;
}

// Control edits the fall-off, Shift the radius, both together edit both, and neither moves the
// brush. Drag and release call this again, so letting go of the keys halfway turns an edit into a
// move.
void YmMavoDebrisContext::chooseBrushEdit(MEvent& event) {
    YmMavoBrushManip::EditMode mode = YmMavoBrushManip::NotEditing;
    if (event.isModifierControl()) {
        m_state = kBrushEdit;
        mode = event.isModifierShift() ? YmMavoBrushManip::EditRadiusAndFallOff : YmMavoBrushManip::EditFallOff;
    } else if (event.isModifierShift()) {
        m_state = kBrushEdit;
        mode = YmMavoBrushManip::EditRadius;
    } else {
        m_state = kBrushMove;
    }
    if (m_brush) m_brush->setEditMode(mode);
}

// Measured from the press, not from the previous event: a press at x = 200 and a pointer at x =
// 350 give 1.5, and moving left gives a negative value.
float YmMavoDebrisContext::brushEditDelta() const { return float(m_pointerX - m_pressX) * 0.01f; }

MStatus YmMavoDebrisContext::pressImpl(MEvent& event) {
    if (m_brush) m_brush->setMouseDown(true);
    updateBrushPositionAndVisibility(event);
    event.getPosition(m_pressX, m_pressY);
    // Without a target or a surface under the pointer the whole gesture is idle, and its drag and
    // release go to the base class too.
    if (!hasTarget() || !m_overSurface) {
        m_state = kIdle;
        return MPxContext::doPress(event);
    }
    const MEvent::MouseButtonType button = event.mouseButton();
    if (button == MEvent::kMiddleMouse) {
        // Pointer and press start out equal, so the edit begins with a delta of zero.
        m_pointerX = m_pressX;
        m_pointerY = m_pressY;
        // Shift with the left button falls through to the idle branch below.
        chooseBrushEdit(event);
    } else if (button == MEvent::kLeftMouse && !event.isModifierShift()) {
        m_state = kStroke;
        if (m_brush) m_brush->setEditMode(YmMavoBrushManip::NotEditing);
        m_currentCommand = static_cast<YmMavoDebrisToolCommand*>(newToolCommand());
        // The set must be emptied before the first step, since applyStrokeToStrands skips every
        // strand already in it.
        clearStoredStrandStrokeData();
        applyStrokeToStrands();
    } else {
        m_state = kIdle;
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoDebrisContext::dragImpl(MEvent& event) {
    switch (m_state) {
        case kIdle: return MPxContext::doDrag(event);
        case kBrushEdit:
            event.getPosition(m_pointerX, m_pointerY);
            if (event.mouseButton() == MEvent::kMiddleMouse) chooseBrushEdit(event);
            if (m_brush && m_state == kBrushEdit) {
                // The delta is added to the stored option, which stays unchanged until the
                // release, so repeated drags do not accumulate. With a stored radius of 1.0 and a
                // delta of 1.5 the brush shows 2.5; a delta of -3 is held at 0.
                const float d = brushEditDelta();
                const YmMavoBrushManip::EditMode mode = m_brush->editMode();
                if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                    m_brush->setRadius(std::max(0.0f, float(m_options.getradius()) + d));
                if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                    m_brush->setFallOff(std::max(0.0f, float(m_options.getfallOff()) + d));
            }
            break;
        case kStroke:
            updateBrushPositionAndVisibility(event);
            // A stroke that leaves the surface pauses and resumes on return, with the strands
            // taken so far still in the set.
            if (m_overSurface) applyStrokeToStrands();
            break;
        // Brush move: the brush follows the pointer and no setting changes.
        default: updateBrushPositionAndVisibility(event); break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoDebrisContext::releaseImpl(MEvent& event) {
    if (m_brush) m_brush->setMouseDown(false);
    // Also refreshes the pointer position that brushEditDelta uses below, so the stored value
    // belongs to the release point.
    updateBrushPositionAndVisibility(event);
    switch (m_state) {
        case kIdle: return MPxContext::doRelease(event);
        case kBrushEdit: {
            // The modifiers are read once more, so those held at the release decide which settings
            // are stored.
            if (event.mouseButton() == MEvent::kMiddleMouse) chooseBrushEdit(event);
            if (m_state != kBrushEdit || !m_brush) break;
            const float d = brushEditDelta();
            const YmMavoBrushManip::EditMode mode = m_brush->editMode();
            const float radius = std::max(0.0f, float(m_options.getradius()) + d);
            const float fallOff = std::max(0.0f, float(m_options.getfallOff()) + d);
            if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                m_brush->setFallOff(fallOff);
            if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff) {
                m_brush->setRadius(radius);
                m_options.setradius(double(radius), true);
            }
            if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                m_options.setfallOff(double(fallOff), true);
            updateMayaWidgets();
            break;
        }
        case kStroke: {
            // A set gives each strand once, in ascending index order, however many steps the
            // stroke had.
            MIntArray list;
            for (int s : m_strokeSet) list.append(s);
            if (m_currentCommand) {
                const long long mode = m_options.getmode();
                if (mode == 0 || mode == 1) {
                    m_currentCommand->setDebrisNode(m_debrisNodeObject);
                    // Passed as false because the steps have already sent these strands to the
                    // node; flood and trim, which have not, pass true through runCommand.
                    if (mode == 0)
                        m_currentCommand->addDebrisStrands(list, false);
                    else
                        m_currentCommand->removeDebrisStrands(list, false);
                }
                m_currentCommand->redoIt();
                m_currentCommand->finalize();
            }
            // The finalized command is no longer this context's to use, so the pointer is dropped.
            m_currentCommand = nullptr;
            break;
        }
        default: break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

// ---- Strokes ----

void YmMavoDebrisContext::searchForStrands(const Yvec3<float>& centre, float radius, std::vector<YMavoStrand*>& list) {
    if (!m_fur) return;
    m_fur->nearestStrandsWorld(centre, radius, -1, list, YMavoSelectMode(1), false);
    m_fur->subdPartition().update();
    // Without mirroring one search is enough; otherwise the second search appends to the same
    // list, which can then hold a strand twice.
    if (!m_brush || m_brush->reflect() == 0) return;
    Yvec3<float> mirrored = centre;
    m_brush->reflect(mirrored);
    m_fur->nearestStrandsWorld(mirrored, radius, -1, list, YMavoSelectMode(1), false);
}

int YmMavoDebrisContext::numInstancesOnStrand(int strand) const {
    return m_debrisNode ? m_debrisNode->numDebrisInstancesOnStrand(strand) : 0;
}

MStatus YmMavoDebrisContext::applyStrokeToStrands() {
    if (!m_fur || !m_debrisNode || !m_brush) return MS::kFailure;
    const int mirror = int(m_options.getreflect());
    const float opacity = float(m_options.getopacity());
    const long long mode = m_options.getmode();
    const long long limit = m_options.getmaxInstancesPerStrand();
    const MPoint p = m_brush->position();
    const Yvec3<float> c(float(p.x), float(p.y), float(p.z));
    Yvec3<float> mirrored = c;
    m_brush->reflect(mirrored);
    // The search reaches to the outer edge of the fall-off: a radius of 1.0 with a fall-off of 0.5
    // searches 1.5.
    const float radius = m_brush->radius() + m_brush->fallOff();
    std::vector<YMavoStrand*> candidates;
    searchForStrands(c, radius, candidates);
    if (mirror > 0) searchForStrands(mirrored, radius, candidates);
    // Roots are stored in the groom's space; the brush lives in the world.
    const Yhmat3<double>& toWorld = m_fur->surfaceMatrix();
    MIntArray step;
    for (YMavoStrand* s : candidates) {
        if (!s->isEnabled()) continue;
        const Yvec3<float>& r = s->vertices()[0];
        // Multiplied as a row vector, then divided by w to return to an ordinary point, so that
        // the distances below are in the brush's world space.
        const Yhvec3<double> h = Yhvec3<double>(r.x, r.y, r.z, 1.0) * toWorld;
        const Yvec3<float> root(float(h.x / h.w), float(h.y / h.w), float(h.z / h.w));
        float strength = m_brush->getBrushStrength((root - c).length());
        // The stronger of the two sides counts, not their sum, so strands near the mirror plane
        // are not favoured.
        if (mirror > 0) strength = std::max(strength, m_brush->getBrushStrength((root - mirrored).length()));
        const int index = int(s->index());
        // Holds a strand to one edit per stroke, and also drops the repeat of a strand already
        // taken when both searches found it.
        if (m_strokeSet.count(index)) continue;
        // Strength times opacity is the chance of being taken: 0.5 times 0.5 passes about one draw
        // in four. A strand that fails is not remembered, so a later step over it draws again.
        const float u = float(drand48());
        if (!(strength * opacity > u)) continue;
        bool take = false;
        // Adding needs room below the limit: with a limit of 1, a bare strand is taken and one
        // that has an instance is not. Removing needs at least one instance. In other modes
        // nothing is taken.
        if (mode == 0)
            take = numInstancesOnStrand(index) < int(limit);
        else if (mode == 1)
            take = numInstancesOnStrand(index) >= 1;
        if (!take) continue;
        m_strokeSet.insert(index);
        step.append(index);
    }
    if (mode == 0 || mode == 1) {
        // Carries only the strands taken in this step; those of earlier steps have been applied
        // already.
        MFnIntArrayData data;
        MStatus status;
        MObject value = data.create(step, &status);
        report(status, __LINE__);
        MPlug plug = MFnDependencyNode(m_debrisNodeObject).findPlug(mode == 0 ? "addStrands" : "remStrands", true,
                                                                    &status);
        report(status, __LINE__);
        if (status) report(plug.setValue(value), __LINE__);
        // Applied at once: the next step's list must not replace this one before the node has read it.
        MPlug(m_debrisNodeObject, YmMavoDebrisNode::ca_update).asBool();
    }
    return MS::kSuccess;
}

// ---- Actions ----

void YmMavoDebrisContext::runCommand(bool additions, MIntArray& strands, bool applyToNode) {
    auto* command = static_cast<YmMavoDebrisToolCommand*>(newToolCommand());
    if (!command) return;
    command->setDebrisNode(m_debrisNodeObject);
    if (additions)
        command->addDebrisStrands(strands, applyToNode);
    else
        command->removeDebrisStrands(strands, applyToNode);
    // As in clearManualEditsAction, the edit is recorded first, then carried out by redoIt, then
    // finalized.
    command->redoIt();
    command->finalize();
}

void YmMavoDebrisContext::floodStrands() {
    // A flood may come before any event has set the tool up: the nodes are then the selection's, as at set-up.
    if (!hasTarget()) activeListChanged(this);
    if (!m_fur || !m_debrisNode) return;
    const float opacity = float(m_options.getopacity());
    const long long mode = m_options.getmode();
    MIntArray list;
    for (const YMavoStrand* s : m_fur->strands()) {
        // drand48 gives values from 0 up to but not including 1, so opacity 1 takes every strand,
        // 0 takes none and 0.3 about three in ten.
        const float u = float(drand48());
        if (opacity > u) list.append(int(s->index()));
    }
    if (mode == 0 || mode == 1) runCommand(mode == 0, list, true);
    refresh3dViews();
}

void YmMavoDebrisContext::trimStrands() {
    if (!hasTarget()) activeListChanged(this);
    // Without debris data on the node there are no instances to trim.
    if (!m_fur || !m_debrisNode || !m_debrisNode->debris()) return;
    const long long limit = m_options.getmaxInstancesPerStrand();
    MIntArray list;
    const int count = int(m_fur->numStrands());
    for (int i = 0; i < count; ++i) {
        const long long excess = (long long)numInstancesOnStrand(i) - limit;
        // A strand is listed once per surplus instance: with 5 instances and a limit of 2 its
        // index goes in three times. At or below the limit the excess is zero or negative and the
        // loop adds nothing.
        for (long long k = 0; k < excess; ++k) list.append(i);
    }
    // When no strand exceeds the limit no command is made.
    if (list.length() > 0) runCommand(false, list, true);
    refresh3dViews();
}
