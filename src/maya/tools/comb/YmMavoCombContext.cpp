/*
 * Runs the interactive comb tool: it turns mouse events into comb strokes or brush edits and keeps
 * a manipulator in step with the tool options. toolOnSetup creates the manipulator, loads the
 * options and registers a selection callback, which rebuilds the target curves and fur node;
 * toolOffCleanup takes these down again. doPress chooses a state from the button and modifiers,
 * and doDrag and doRelease act on that state. A stroke feeds points to a tool command that is
 * finalized on release, while a brush edit previews on the manipulator and reaches the options
 * only on release.
 */
#include "YmMavoCombContext.h"

#include "YMavoMsg.h"
#include "YmMavoCombToolCommand.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoToolIdentities.h"

#include <maya/M3dView.h>
#include <maya/MCursor.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MGlobal.h>
#include <maya/MModelMessage.h>
#include <maya/MObjectHandle.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace {

const char* const kThisFile = "src/maya/tools/comb/YmMavoCombContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Comb];
const char* const kRefreshWidgets = " ymMavoCombContextValues( `currentCtx`) ";

unsigned char kBlankBits[] = {0};
unsigned char kBlankMask[] = {0};
// A 1 by 1 pixel cursor with its hot spot at 0, 0. The manipulator, moved along with the pointer,
// marks the brush instead.
const MCursor kBlankCursor(1, 1, 0, 0, kBlankBits, kBlankMask);

// The position of a name is cast straight to YmMavoCombManip::ActionMode, so the order here must
// match that enum: "Blow" gives 2.
const char* const kGroomModes[] = {"Comb", "Gel", "Blow", "Mess", "Puff", "Crush", "Pinch", "Spread"};
// Cast by position to YmMavoCombManip::PullMode, so this order must match that enum as well.
const char* const kPullModes[] = {"both", "front", "back"};

// The action or pull mode of a text, compared exactly; -1 for any other text.
template <std::size_t N>
int modeOf(const MString& text, const char* const (&names)[N]) {
    for (std::size_t i = 0; i < N; ++i)
        if (text == names[i]) return int(i);
    return -1;
}

// The cast is unchecked, so the context passed in must be a comb context. A null pointer stays
// null, which the handlers below test for.
YmMavoCombContext* combContext(MPxContext* context) { return static_cast<YmMavoCombContext*>(context); }

// The two false arguments keep the command from being echoed and from entering Maya's undo queue.
void runMel(const char* text) { MGlobal::executeCommand(text, false, false); }

}  // namespace

namespace YmMavoCombContext_NS {
void groomModeUpdated(MPxContext* c) { YmMavoCombContext::groomModeUpdated(c); }
void pullModeUpdated(MPxContext* c) { YmMavoCombContext::pullModeUpdated(c); }
void strengthUpdated(MPxContext* c) { YmMavoCombContext::strengthUpdated(c); }
void radiusUpdated(MPxContext* c) { YmMavoCombContext::radiusUpdated(c); }
void fallOffUpdated(MPxContext* c) { YmMavoCombContext::fallOffUpdated(c); }
void fallOffRampUpdated(MPxContext* c) { YmMavoCombContext::fallOffRampUpdated(c); }
void curveFalloffUpdated(MPxContext* c) { YmMavoCombContext::curveFalloffUpdated(c); }
void resetAction(MPxContext* c) { YmMavoCombContext::resetAction(c); }
void floodAction(MPxContext* c) { YmMavoCombContext::floodAction(c); }
}  // namespace YmMavoCombContext_NS

// Works in two passes. The first notes each selected curve shape with its component; the second
// takes the curves that filterSelectionByType returns and looks up their components by path. The
// two output arrays stay parallel, with a null component where no match is found.
MStatus findSelectedCurves(MDagPathArray& paths, MObjectArray& components) {
    paths.clear();
    components.clear();
    MSelectionList selection;
    MGlobal::getActiveSelectionList(selection);
    MDagPathArray candidatePaths;
    MObjectArray candidateComponents;
    for (unsigned int i = 0; i < selection.length(); ++i) {
        MDagPath path;
        MObject component;
        // Selection items without a DAG path, such as plain dependency nodes, are skipped.
        if (!selection.getDagPath(i, path, component)) continue;
        MDagPathArray shapes;
        YmMavoHelpers::extendPathToShapes(shapes, path);
        for (unsigned int s = 0; s < shapes.length(); ++s) {
            MStatus status;
            MFnNurbsCurve fn(shapes[s], &status);
            // The function set reports failure for a shape that is not a NURBS curve, which serves
            // as the type test.
            if (!status) continue;
            candidatePaths.append(shapes[s]);
            candidateComponents.append(component);
        }
    }
    MDagPathArray curves;
    YmMavoHelpers::filterSelectionByType(selection, MFn::kNurbsCurve, true, curves);
    for (unsigned int i = 0; i < curves.length(); ++i) {
        MObject component = MObject::kNullObj;
        for (unsigned int c = 0; c < candidatePaths.length(); ++c)
            if (candidatePaths[c] == curves[i]) {
                // The first match wins, so a curve selected more than once takes the component of
                // its earliest entry in the selection.
                component = candidateComponents[c];
                break;
            }
        paths.append(curves[i]);
        components.append(component);
    }
    return MS::kSuccess;
}

YmMavoCombContext::YmMavoCombContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setCursor(kBlankCursor);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoCombContext::~YmMavoCombContext() {
    // No selection callback may outlive the context that is its client data.
    if (m_hasSelectionCallback) MMessage::removeCallback(m_selectionCallback);
}

void YmMavoCombContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

// The context's own manipulator: made at set-up, forgotten at clean-up when the context deletes it.
YmMavoCombManip* YmMavoCombContext::manipulator() const { return m_manip; }

void YmMavoCombContext::groomModeUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    // The manipulator exists only between toolOnSetup and toolOffCleanup; an option changed
    // outside that span has nothing to update here. The other handlers test for it in the same
    // way.
    if (!self || !self->manipulator()) return;
    const int mode = modeOf(self->m_options.getgroomMode(), kGroomModes);
    // A text that is not in the table gives -1 and leaves the manipulator in its current mode.
    if (mode >= 0) self->m_manip->setActionMode(YmMavoCombManip::ActionMode(mode));
}

void YmMavoCombContext::pullModeUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (!self || !self->manipulator()) return;
    const int mode = modeOf(self->m_options.getpullMode(), kPullModes);
    if (mode >= 0) self->m_manip->setPullMode(YmMavoCombManip::PullMode(mode));
}

void YmMavoCombContext::strengthUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (self && self->manipulator()) self->m_manip->setStrength(float(self->m_options.getstrength()));
}

void YmMavoCombContext::radiusUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (self && self->manipulator()) self->m_manip->setRadius(float(self->m_options.getradius()));
}

void YmMavoCombContext::fallOffUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (self && self->manipulator()) self->m_manip->setFallOff(float(self->m_options.getfallOff()));
}

void YmMavoCombContext::fallOffRampUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (self && self->manipulator()) self->m_manip->setFallOffRamp(self->m_options.getfallOffRamp());
}

void YmMavoCombContext::curveFalloffUpdated(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (self && self->manipulator())
        self->m_manip->setCurveFallOff(float(self->m_options.getalongCurveStrength()));
}

void YmMavoCombContext::resetAction(MPxContext* context) {
    YmMavoCombContext* self = combContext(context);
    if (!self) return;
    self->m_options.resetOptions();
    // The reset values are saved as well, because toolOnSetup loads the preferences and would
    // otherwise bring the old ones back.
    self->m_options.saveToPreferences();
    self->updateCombParameters();
    runMel("ymMavoCombContextValues(`currentCtx`)");
}

// The comb has no flood of its own: the action exists so that its flag is the same in every tool.
void YmMavoCombContext::floodAction(MPxContext*) {}

// Pushes the options to the manipulator in one go, for set-up and reset, where several may have
// changed at once. Opacity is not taken from an option and is set to 1.
void YmMavoCombContext::updateCombParameters() {
    YmMavoCombManip* manip = manipulator();
    if (!manip) return;
    manip->setRadius(float(m_options.getradius()));
    manip->setStrength(float(m_options.getstrength()));
    manip->setFallOff(float(m_options.getfallOff()));
    manip->setFallOffRamp(m_options.getfallOffRamp());
    manip->setCurveFallOff(float(m_options.getalongCurveStrength()));
    manip->setOpacity(1.0f);
    const int action = modeOf(m_options.getgroomMode(), kGroomModes);
    if (action >= 0) manip->setActionMode(YmMavoCombManip::ActionMode(action));
    const int pull = modeOf(m_options.getpullMode(), kPullModes);
    if (pull >= 0) manip->setPullMode(YmMavoCombManip::PullMode(pull));
}

void YmMavoCombContext::updateMayaWidgets() { runMel(kRefreshWidgets); }

void YmMavoCombContext::updateBrushPositionAndVisibility(MEvent& event) {
    short x = 0, y = 0;
    event.getPosition(x, y);
    // Reactivity blends the pointer's movement with the previous direction, and the result is
    // scaled to unit length. With reactivity 0.25, direction (1, 0) and a move of (0, 4), the
    // blend is (0.75, 1.0), its length 1.25 and the new direction (0.6, 0.8). The move is in
    // pixels and not normalized first, so a long move turns the brush more than a short one.
    const double r = m_options.getreactivity();
    double dx = double(x - m_brushX) * r + double(m_direction[0]) * (1.0 - r);
    double dy = double(y - m_brushY) * r + double(m_direction[1]) * (1.0 - r);
    m_direction[0] = float(dx);
    m_direction[1] = float(dy);
    const float length = std::sqrt(m_direction[0] * m_direction[0] + m_direction[1] * m_direction[1]);
    // Reactivity 1 with a pointer that did not move gives a zero vector, which must not be divided
    // by its length.
    if (length > 0.0f) {
        m_direction[0] /= length;
        m_direction[1] /= length;
    }
    // Stored only after the difference above has been taken from the previous position.
    m_brushX = x;
    m_brushY = y;
    if (YmMavoCombManip* manip = manipulator()) {
        manip->setDirection(MVector(m_direction[0], m_direction[1], 0.0));
        manip->setPosition(MPoint(m_brushX, m_brushY, 0.0, 1.0));
        // toolOnSetup hides the brush; the first pointer event that comes through here shows it.
        manip->setVisible(true);
    }
}

void YmMavoCombContext::setCurveObjects(MDagPathArray& paths, MObjectArray& components) {
    m_curvePaths.clear();
    m_curveComponents.clear();
    for (unsigned int i = 0; i < paths.length(); ++i) {
        // The shape is extended on a copy just to test the type; the path stored is the one the
        // caller gave.
        MDagPath shape = paths[i];
        shape.extendToShape();
        MStatus status;
        MFnNurbsCurve fn(shape, &status);
        if (!status) continue;
        m_curvePaths.append(paths[i]);
        // A missing component becomes a null object, so the two member arrays keep equal lengths
        // and matching indices.
        m_curveComponents.append(i < components.length() ? components[i] : MObject::kNullObj);
    }
}

void YmMavoCombContext::setFurObjects(MObjectArray& objects) {
    // At most one fur node becomes the target: the loop returns at the first one whose phase is 0.
    // Nodes in another phase are reported and passed over, so with phases 1, 0, 0 the second node
    // is taken.
    m_furTargets.clear();
    for (unsigned int i = 0; i < objects.length(); ++i) {
        MFnDependencyNode fn(objects[i]);
        if (fn.typeId() != YmMavoFurNode::id) continue;
        short phase = 0;
        fn.findPlug("phase", true).getValue(phase);
        if (phase == 0) {
            m_furTargets.append(objects[i]);
            return;
        }
        std::cout << "furnode:" << fn.name().asChar() << " is not in groom mode" << std::endl;
    }
}

void YmMavoCombContext::clearSelection() {
    m_furTargets.clear();
    m_curvePaths.clear();
    m_curveComponents.clear();
}

void YmMavoCombContext::activeListChanged(void* data) {
    // Maya hands back the pointer given at registration, which is the context itself.
    YmMavoCombContext* self = static_cast<YmMavoCombContext*>(data);
    if (!self) return;
    // Targets are rebuilt from nothing on each change, so an object that has been deselected does
    // not linger.
    self->clearSelection();
    MDagPathArray paths;
    MObjectArray components;
    findSelectedCurves(paths, components);
    if (paths.length() > 0) self->setCurveObjects(paths, components);
    MObjectArray furNodes;
    findSelectedNodesByType(furNodes, YmMavoFurNode::id);
    if (furNodes.length() > 0) self->setFurObjects(furNodes);
}

MStatus YmMavoCombContext::_appendSyntax(MSyntax& syntax) {
    // A temporary Options is enough, since it serves only to add its flags to the syntax.
    YmMavoCombContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoCombContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_state = 0;
    MStatus status;
    m_manip = static_cast<YmMavoCombManip*>(
        MPxManipContainer::newManipulator(YmMavoCombManip::typeName, m_manipNode, &status));
    if (!status) status.pAPIerror(kThisFile, __LINE__);
    // Added only if creation succeeded. Without a manipulator the tool still runs, and the code
    // that uses m_manip tests for null.
    if (m_manip) addManipulator(m_manipNode);
    // Resetting before loading makes the load start from the reset values rather than from
    // whatever the last use of the tool left.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateCombParameters();
    if (YmMavoCombManip* manip = manipulator()) {
        manip->setVisible(false);
        manip->setEditMode(YmMavoCombManip::NotEditing);
        manip->setPosition(MPoint(0.0, 0.0, 0.0, 1.0));
    }
    // The callback reports only later changes, so the selection that exists when the tool starts
    // is read by a direct call.
    activeListChanged(this);
    if (!hasFurTarget() && !hasNurbsTarget()) setTitleString("Make sure to select a furnode or curves");
    // A callback still held from an earlier set-up is removed first; overwriting its id would
    // leave it registered with no way to remove it.
    if (m_hasSelectionCallback) MMessage::removeCallback(m_selectionCallback);
    m_selectionCallback = MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this,
                                                     &status);
    // Set only when registration succeeded, so that clean-up and the destructor do not remove an
    // id that was never valid.
    m_hasSelectionCallback = bool(status);
    if (!status) status.pAPIerror(kThisFile, __LINE__);
}

void YmMavoCombContext::toolOffCleanup() {
    deleteManipulators();
    m_manipNode = MObject::kNullObj;
    // Must be cleared along with the deletion, because the option handlers use this pointer as
    // their sign that a manipulator exists.
    m_manip = nullptr;
    if (m_hasSelectionCallback) {
        MStatus status = MMessage::removeCallback(m_selectionCallback);
        if (!status) status.pAPIerror(kThisFile, __LINE__);
        // Keeps the destructor from removing the same callback a second time.
        m_hasSelectionCallback = false;
    }
    // Done after the callback is gone, so that a selection change cannot fill the targets again.
    clearSelection();
    MPxContext::toolOffCleanup();
}

MStatus YmMavoCombContext::doPtrMoved(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    refresh3dViews();
    return MS::kSuccess;
}

// Sets m_state for the drag and release that follow: 0 leaves the event to the base class, 1 is a
// comb stroke, 2 edits the radius, falloff or root-tip weight, 3 edits the strength, and 4 just
// moves the brush.
MStatus YmMavoCombContext::doPress(MEvent& event) {
    YmMavoCombManip* manip = manipulator();
    if (manip) manip->setMouseDown(true);
    updateBrushPositionAndVisibility(event);
    // The press position is the origin from which brush edits measure their horizontal distance.
    event.getPosition(m_pressX, m_pressY);
    const MEvent::MouseButtonType button = event.mouseButton();
    const bool ctrl = event.isModifierControl(), shift = event.isModifierShift();
    // A fur node deleted since the selection last changed (a new scene keeps no selection) is no target.
    for (unsigned int i = m_furTargets.length(); i-- > 0;)
        if (!MObjectHandle(m_furTargets[i]).isValid()) {
            yMavoMsg << yMavoError << "YmMavoCombContext::doPress() - the fur node to comb no longer exists"
                     << std::endl;
            // The loop runs from the end, so a removal does not shift the entries still to be
            // visited.
            m_furTargets.remove(i);
        }
    if (!hasFurTarget() && !hasNurbsTarget()) {
        m_state = 0;
        yMavoMsg << yMavoDebug << "No fur or curves selected" << std::endl;
        return MPxContext::doPress(event);
    }
    auto editMode = [&](YmMavoCombManip::EditMode m) {
        if (manip) manip->setEditMode(m);
    };
    // The middle button alone moves the brush. With shift it edits the radius, with control the
    // falloff, and with both held the two together.
    if (button == MEvent::kMiddleMouse) {
        if (!ctrl && !shift) {
            m_state = 4;
            editMode(YmMavoCombManip::NotEditing);
        } else {
            m_state = 2;
            editMode(shift && ctrl ? YmMavoCombManip::EditRadiusAndFallOff
                                   : shift ? YmMavoCombManip::EditRadius : YmMavoCombManip::EditFallOff);
        }
    } else if (button == MEvent::kLeftMouse && ctrl) {
        m_state = 2;
        editMode(YmMavoCombManip::EditRootTipWeight);
    } else if (button == MEvent::kLeftMouse && shift) {
        m_state = 3;
        editMode(YmMavoCombManip::EditStrength);
    } else {
        // Everything else starts a stroke, including the left button without modifiers. The
        // command gets its full set of parameters before its first point.
        m_state = 1;
        editMode(YmMavoCombManip::NotEditing);
        m_toolCommand = static_cast<YmMavoCombToolCommand*>(newToolCommand());
        if (m_toolCommand) {
            YmMavoCombToolCommand& c = *m_toolCommand;
            c.setView(M3dView::active3dView());
            c.setTargetCurves(m_curvePaths, m_curveComponents);
            c.setTargetFurNodes(m_furTargets);
            c.setRootFloat(float(m_options.getfloatRoot()));
            c.setStrength(float(m_options.getstrength()));
            c.setRootLocked(m_options.getlockRoot());
            c.setBackFaceCull(m_options.getbackFaceCull());
            c.setRadius(float(m_options.getradius()));
            c.setFallOff(float(m_options.getfallOff()));
            c.setReactivity(float(m_options.getreactivity()));
            c.setAlongCurveStrength(float(m_options.getalongCurveStrength()));
            // Modes come from the manipulator rather than from the option texts, so an unknown
            // text means the last valid mode. Without a manipulator the stroke uses Comb and Both.
            c.setActionMode(manip ? manip->actionMode() : YmMavoCombManip::Comb);
            c.setPullMode(manip ? manip->pullMode() : YmMavoCombManip::Both);
            c.setElementMode(int(m_options.getelementMode()));
            c.setPreserveLength(m_options.getpreserveLength());
            c.setCollideWithGeo(m_options.getcollideWithGeo());
            // The press only adds a point; doDrag and doRelease use the call that also executes.
            c.addPointToPath(m_pressX, m_pressY);
        }
    }
    refresh3dViews();
    return MS::kSuccess;
}

namespace {
// The values a brush edit shows at horizontal distance dx from the press point.
struct EditValues {
    double radius, fallOff, curveFallOff;
};
// Works from the stored values and the distance since the press, so repeated drag events do not
// add up. A drag of 50 pixels gives d = 10: radius 30 becomes 40, a falloff of 2 edited alone
// becomes 32, and a curve falloff of 1 becomes 6. Radius and falloff stop at 0, and the curve
// falloff stays within -10 to 10.
EditValues editValues(int mode, float d, double radius, double fallOff, double along) {
    EditValues v{radius, fallOff, along};
    switch (mode) {
    case YmMavoCombManip::EditRadius: v.radius = std::max(0.0, radius + d); break;
    case YmMavoCombManip::EditFallOff: v.fallOff = std::max(0.0, fallOff + 3.0 * d); break;
    case YmMavoCombManip::EditRadiusAndFallOff:
        v.fallOff = std::max(0.0, fallOff + d);
        v.radius = std::max(0.0, radius + d);
        break;
    case YmMavoCombManip::EditRootTipWeight: v.curveFallOff = std::clamp(along + 0.5 * d, -10.0, 10.0); break;
    default: break;
    }
    return v;
}
// One pixel is worth 0.005, so 100 pixels to the right raise 0.5 to 1.0, and 400 pixels span the
// whole range from 0 to 2.
double strengthAt(double strength, int dx) { return std::clamp(strength + 0.005 * dx, 0.0, 2.0); }
}  // namespace

MStatus YmMavoCombContext::doDrag(MEvent& event) {
    short x = 0, y = 0;
    event.getPosition(x, y);
    const MEvent::MouseButtonType button = event.mouseButton();
    const bool ctrl = event.isModifierControl(), shift = event.isModifierShift();
    YmMavoCombManip* manip = manipulator();
    switch (m_state) {
    case 0: return MPxContext::doDrag(event);
    case 1:
        // Must come before the point is added, since it sets the m_brushX and m_brushY that are
        // passed on.
        updateBrushPositionAndVisibility(event);
        if (manip) manip->updateTime();
        if (m_toolCommand) m_toolCommand->addPointToPathAndExecute(m_brushX, m_brushY);
        break;
    case 2: {
        if (!manip) break;
        // The edit follows the modifiers held at this moment, so it can change in mid-drag. With
        // neither held, the last mode stays, and letting go of the key before the button does not
        // end the edit.
        if (shift)
            manip->setEditMode(ctrl ? YmMavoCombManip::EditRadiusAndFallOff : YmMavoCombManip::EditRadius);
        else if (ctrl)
            manip->setEditMode(button == MEvent::kLeftMouse ? YmMavoCombManip::EditRootTipWeight
                                                            : YmMavoCombManip::EditFallOff);
        if (!manip->isEditingBrush()) break;
        const float d = 0.2f * float(x - m_pressX);
        const EditValues v = editValues(manip->editMode(), d, m_options.getradius(), m_options.getfallOff(),
                                        m_options.getalongCurveStrength());
        // All three are set, not just the edited one. If the modifiers change during the drag, the
        // value no longer being edited thus returns to its stored option.
        manip->setRadius(float(v.radius));
        manip->setFallOff(float(v.fallOff));
        manip->setCurveFallOff(float(v.curveFallOff));
        break;
    }
    case 3:
        // Only the manipulator changes here. The option keeps its value from before the press,
        // which is the base for the next drag event.
        if (manip) manip->setStrength(float(strengthAt(m_options.getstrength(), x - m_pressX)));
        break;
    case 4: updateBrushPositionAndVisibility(event); break;
    default: break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoCombContext::doRelease(MEvent& event) {
    YmMavoCombManip* manip = manipulator();
    if (manip) manip->setMouseDown(false);
    // Also moves m_brushX and m_brushY to the release point, which the cases below use.
    updateBrushPositionAndVisibility(event);
    switch (m_state) {
    case 0: return MPxContext::doRelease(event);
    case 1:
        if (m_toolCommand) {
            // The last point is executed before the failure test, so a search that fails on this
            // very step is caught too.
            m_toolCommand->addPointToPathAndExecute(m_brushX, m_brushY);
            // A stroke whose search failed gives back what its steps before did, and is no step.
            if (m_toolCommand->searchFailed()) {
                m_toolCommand->undoIt();
                m_toolCommand = nullptr;
                return MS::kFailure;
            }
            m_toolCommand->finalize();
            // The finalized command is no longer this context's to use; the next stroke asks for a
            // new one.
            m_toolCommand = nullptr;
        }
        break;
    case 2:
        if (manip && manip->isEditingBrush()) {
            const float d = 0.2f * float(m_brushX - m_pressX);
            // The mode is the one left by the press or the last drag; modifiers are not read again
            // on release.
            const int mode = manip->editMode();
            const EditValues v = editValues(mode, d, m_options.getradius(), m_options.getfallOff(),
                                            m_options.getalongCurveStrength());
            if (mode == YmMavoCombManip::EditRootTipWeight) {
                manip->setCurveFallOff(float(v.curveFallOff));
                m_options.setalongCurveStrength(v.curveFallOff, true);
                updateMayaWidgets();
            } else {
                // Writes back only what was edited: EditRadius skips the falloff, EditFallOff
                // skips the radius, and EditRadiusAndFallOff passes each test and stores both.
                if (mode != YmMavoCombManip::EditRadius) manip->setFallOff(float(v.fallOff));
                if (mode != YmMavoCombManip::EditFallOff) manip->setRadius(float(v.radius));
                if (mode != YmMavoCombManip::EditFallOff) m_options.setradius(v.radius, true);
                if (mode != YmMavoCombManip::EditRadius) m_options.setfallOff(v.fallOff, true);
                runMel(kRefreshWidgets);
            }
        }
        break;
    case 3: {
        // Computed again from the unchanged option and the release position, then stored once, so
        // the result does not depend on how many drag events came before.
        const double strength = strengthAt(m_options.getstrength(), m_brushX - m_pressX);
        if (manip) manip->setStrength(float(strength));
        m_options.setstrength(strength, true);
        runMel(kRefreshWidgets);
        break;
    }
    default: break;
    }
    m_state = 0;
    refresh3dViews();
    return MS::kSuccess;
}
