/*
 * Turns mouse gestures and option flags into changes of strand length on the selected fur node. A
 * press picks a state that the drag and release then follow: resize the brush, paint lengths or
 * read a length into the option. Painting keeps one record per touched strand and lays the strands
 * again from those records at every step, so overlapping passes do not pile up. Painting needs the
 * manipulator made at set-up, while a flood can do without it and fetch its target from the
 * selection. The poses before and after a change go to a tool command.
 */
#include "YmMavoLengthContext.h"

#include <maya/M3dView.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MModelMessage.h>
#include <maya/MProgressWindow.h>

#include "YMavoFur.h"
#include "YMavoMath.h"
#include "YMavoStrand.h"
#include "YMavoSubdPartition.h"
#include "YNoiseField.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoLengthToolCommand.h"
#include "YmMavoToolIdentities.h"
#include "YmMavoToolNoise.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

const char* const kThisFile = "src/maya/tools/length/YmMavoLengthContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Length];
constexpr float kShortest = 0.001f;
// Fewer strands than this are measured and laid on the calling thread alone.
constexpr long kParallelStrands = 256;

// The selection callback of the length context set up last.
MCallbackId s_selectionCallback = 0;
// Tells whether s_selectionCallback holds a live registration; it follows the status of
// addCallback, so a failed registration is not removed later.
bool s_hasSelectionCallback = false;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Runs as Maya's selection callback, with the context as its client data, and is also called
// directly at set-up and by a flood that has no target yet.
void activeListChanged(void* context) {
    YmMavoLengthContext* self = static_cast<YmMavoLengthContext*>(context);
    if (!self) return;
    MObjectArray furNodes;
    findSelectedNodesByType(furNodes, YmMavoFurNode::id);
    self->setObjects(furNodes);
}

// The backquotes make MEL evaluate currentCtx first, so the script procedure receives the name of
// the active context.
const char* const kValuesCommand = "ymMavoLengthContextValues( `currentCtx`)";

}  // namespace

namespace YmMavoLengthContext_NS {
// Plain functions that the option declarations in the header name as their callbacks; each one
// forwards to a static member of the context.
void opacityUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void radiusUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void fallOffUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void fallOffRampUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void reflectUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void lengthUpdated(MPxContext* c) { YmMavoLengthContext::brushSettingUpdated(c); }
void floodAction(MPxContext* c) { YmMavoLengthContext::floodAction(c); }
void resetAction(MPxContext* c) { YmMavoLengthContext::resetAction(c); }
}  // namespace YmMavoLengthContext_NS

YmMavoLengthContext::YmMavoLengthContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoLengthContext::~YmMavoLengthContext() = default;

void YmMavoLengthContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

// Being static, this has no context to ask, so a temporary Options supplies the flags that its
// constructor registers.
MStatus YmMavoLengthContext::_appendSyntax(MSyntax& syntax) {
    YmMavoLengthContext_NS::Options options;
    return options.appendSyntax(syntax);
}

float YmMavoLengthContext::targetLength(const Operation& op, float len, float sample, float jitter,
                                        float neighbours) {
    float target = len;
    switch (op.mode) {
        case 0: target = op.length; break;
        case 1: target = op.scale * len; break;
        case 2: target = sample; break;
        case 3: target = (1.0f - jitter) * op.lowJitter * len + jitter * op.highJitter * len; break;
        case 4: target = neighbours; break;
        case 5: target = len + op.length; break;
        case 6: target = len - op.length; break;
        default: break;
    }
    return std::max(target, kShortest);
}

void YmMavoLengthContext::brushSettingUpdated(MPxContext* context) {
    if (YmMavoLengthContext* self = static_cast<YmMavoLengthContext*>(context)) self->updateBrushParameters();
}

void YmMavoLengthContext::updateBrushParameters() {
    // Options can change while the tool is not set up. Nothing is lost by returning here, because
    // set-up pushes the options to the manipulator once it exists.
    if (!m_brushManip) return;
    m_brushManip->setRadius(float(m_options.getradius()));
    m_brushManip->setOpacity(float(m_options.getopacity()));
    m_brushManip->setLength(float(m_options.getlength()));
    m_brushManip->setFallOff(float(m_options.getfallOff()));
    m_brushManip->setFallOffRamp(m_options.getfallOffRamp());
    m_brushManip->setReflect(int(m_options.getreflect()));
}

// drand48 lies in [0, 1), so each axis gets a shift from 0 up to one lattice side. The shift stays
// fixed during a stroke, which keeps the noise pattern coherent from step to step.
void YmMavoLengthContext::drawNoiseOffset() {
    const YNoiseField3D* lattice = YmMavoToolNoise::lattice();
    const float side = lattice ? float(lattice->side()) : 256.0f;
    for (float& o : m_noiseOffset) o = float(drand48()) * side;
}

// Both flags are false: the command is neither echoed nor put on the undo queue.
void YmMavoLengthContext::updateMayaWidgets() { MGlobal::executeCommand(kValuesCommand, false, false); }

// Also writes the defaults to the preferences, since set-up loads those and would otherwise bring
// the old values back. The manipulator and the widgets hold their own copies and are refreshed
// afterwards.
void YmMavoLengthContext::resetAction(MPxContext* context) {
    YmMavoLengthContext* self = static_cast<YmMavoLengthContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    self->updateBrushParameters();
    self->drawNoiseOffset();
    self->updateMayaWidgets();
}

void YmMavoLengthContext::floodAction(MPxContext* context) {
    if (YmMavoLengthContext* self = static_cast<YmMavoLengthContext*>(context)) self->setAllStrands();
}

// Only the first object is used. The target is cleared before any check, so every early return
// leaves the tool without one. The node can be set while its fur is null, which is why code that
// touches strands tests m_targetFur and does not rely on hasTarget().
void YmMavoLengthContext::setObjects(const MObjectArray& objects) {
    m_targetObject = MObject::kNullObj;
    m_targetFur = nullptr;
    if (m_brushManip) m_brushManip->setVisible(false);
    if (objects.length() == 0) return;
    MFnDependencyNode fn(objects[0]);
    if (fn.typeId() != YmMavoFurNode::id) return;
    YmMavoFurNode* node = static_cast<YmMavoFurNode*>(fn.userNode());
    if (!node) return;
    m_targetObject = objects[0];
    m_targetFur = node->fur(false);
}

// The slots keep their size but must be zeroed: a slot left over would point at a record that is
// gone, and its strand would not count as newly touched. m_listed needs no clearing, as each step
// resets its own marks.
MStatus YmMavoLengthContext::clearStoredStrandData() {
    m_records.clear();
    m_recordIndex.clear();
    m_order.clear();
    std::fill(m_slots.begin(), m_slots.end(), 0u);
    m_stepStrands.clear();
    m_stepWeights.clear();
    return MS::kSuccess;
}

void YmMavoLengthContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_pressState = 0;
    drawNoiseOffset();
    activeListChanged(this);
    clearStoredStrandData();
    if (!hasTarget()) setTitleString("Make sure to select an object with a YmMavoFurNode");
    MStatus status;
    m_brushManip = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_manipObject, &status));
    report(status, __LINE__);
    if (m_brushManip) addManipulator(m_manipObject);
    // The stored preferences are laid over the defaults, and only then is the result pushed to the
    // manipulator, which must already exist for the push to have an effect.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateBrushParameters();
    if (m_brushManip) {
        m_brushManip->setVisible(false);
        m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
    }
    // There is one callback slot for all length contexts. An earlier registration is removed
    // before its id is overwritten; otherwise it could no longer be removed and would go on
    // calling the context it was made for.
    if (s_hasSelectionCallback) MMessage::removeCallback(s_selectionCallback);
    s_selectionCallback =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this, &status);
    s_hasSelectionCallback = bool(status);
    report(status, __LINE__);
}

void YmMavoLengthContext::toolOffCleanup() {
    clearStoredStrandData();
    deleteManipulators();
    // The context keeps a bare pointer to the manipulator, so it is cleared with the deletion;
    // later option callbacks then find null and return.
    m_brushManip = nullptr;
    if (s_hasSelectionCallback) {
        report(MMessage::removeCallback(s_selectionCallback), __LINE__);
        s_hasSelectionCallback = false;
    }
    MPxContext::toolOffCleanup();
}

MStatus YmMavoLengthContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

// Casts a ray through the cursor and records whether it meets the fur. On a miss the manipulator
// keeps its last position and is hidden, and the normal cursor comes back in place of the blank
// one.
void YmMavoLengthContext::updateBrushPositionAndVisibility(MEvent& event) {
    event.getPosition(m_cursorX, m_cursorY);
    MObject target = m_targetObject;
    m_brushOnFur = rayCastWithFurNode(m_cursorX, m_cursorY, m_brushPoint, m_brushNormal, target, 0);
    if (m_brushManip) {
        if (m_brushOnFur) {
            m_brushManip->setPosition(m_brushPoint);
            m_brushManip->setNormal(m_brushNormal);
        }
        m_brushManip->setVisible(m_brushOnFur);
    }
    setCursor(m_brushOnFur ? blankCursor() : MCursor::defaultCursor);
}

// Control edits the fall-off, Shift the radius and both together edit both. With no modifier the
// state becomes 4, in which a drag only moves the brush.
void YmMavoLengthContext::editBrushFromModifiers(MEvent& event) {
    if (!m_brushManip) return;
    if (event.isModifierControl()) {
        m_pressState = 1;
        m_brushManip->setEditMode(event.isModifierShift() ? YmMavoBrushManip::EditRadiusAndFallOff
                                                          : YmMavoBrushManip::EditFallOff);
    } else if (event.isModifierShift()) {
        m_pressState = 1;
        m_brushManip->setEditMode(YmMavoBrushManip::EditRadius);
    } else {
        m_pressState = 4;
        m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
    }
}

void YmMavoLengthContext::resizeBrush() {
    if (!m_brushManip) return;
    const YmMavoBrushManip::EditMode mode = m_brushManip->editMode();
    if (mode == YmMavoBrushManip::NotEditing) return;
    // The change is measured from the press and added to the stored option, not to the
    // manipulator's current value, so drag events do not accumulate. With radius 0.5, a cursor 40
    // pixels to the right gives 0.9, and one 60 pixels to the left gives -0.1, held at 0.
    const float delta = float(m_cursorX - m_pressX) * 0.01f;
    if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff)
        m_brushManip->setRadius(std::max(0.0f, float(m_options.getradius()) + delta));
    if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
        m_brushManip->setFallOff(std::max(0.0f, float(m_options.getfallOff()) + delta));
}

// Writes the mean length under the brush into the length option, shows it in the feedback line and
// refreshes the widgets. It runs on drag and release in state 3, not on the press itself.
void YmMavoLengthContext::sampleIntoLengthOption() {
    const float sample = sampleStrandLengthData(m_brushManip ? m_brushManip->position() : m_brushPoint, false);
    MFeedbackLine::setTitle(kIdentity.preferencePrefix);
    MFeedbackLine::setFormat("length:^6.3f");
    MFeedbackLine::setValue(0, double(sample));
    m_options.setlength(double(sample), true);
    updateMayaWidgets();
}

// Chooses the state for the whole gesture: 0 leaves it to the base class, 1 resizes the brush, 2
// paints, 3 samples a length and 4 only moves the brush. The press position is kept as the origin
// for resizing.
MStatus YmMavoLengthContext::pressImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(true);
    updateBrushPositionAndVisibility(event);
    m_pressX = m_cursorX;
    m_pressY = m_cursorY;
    if (!hasTarget() || !m_brushOnFur) {
        m_pressState = 0;
        return MPxContext::doPress(event);
    }
    if (event.mouseButton() == MEvent::kMiddleMouse) {
        editBrushFromModifiers(event);
    } else if (event.isModifierShift()) {
        m_pressState = 3;
        if (m_brushManip) m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
    } else {
        m_pressState = 2;
        if (m_brushManip) m_brushManip->setEditMode(YmMavoBrushManip::NotEditing);
        // The command has to exist before the first step, which already stores poses in it.
        // Clearing the records makes this stroke measure its strands afresh, so it builds on the
        // result of the one before.
        m_toolCommand = static_cast<YmMavoLengthToolCommand*>(newToolCommand());
        if (m_toolCommand) m_toolCommand->furNodeObj(m_targetObject);
        clearStoredStrandData();
        applyStrokeToStrands();
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoLengthContext::dragImpl(MEvent& event) {
    switch (m_pressState) {
        case 0: return MPxContext::doDrag(event);
        case 1:
            // Only the cursor is read here, without a ray cast, so the brush stays in place while
            // sideways motion sizes it. The modifiers are read again on each event, so changing
            // keys during the drag changes what is edited.
            event.getPosition(m_cursorX, m_cursorY);
            if (event.mouseButton() == MEvent::kMiddleMouse) editBrushFromModifiers(event);
            resizeBrush();
            break;
        case 2:
            updateBrushPositionAndVisibility(event);
            if (m_brushOnFur) applyStrokeToStrands();
            break;
        case 3:
            updateBrushPositionAndVisibility(event);
            if (m_brushOnFur) sampleIntoLengthOption();
            break;
        default: updateBrushPositionAndVisibility(event); break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoLengthContext::releaseImpl(MEvent& event) {
    if (m_brushManip) m_brushManip->setMouseDown(false);
    updateBrushPositionAndVisibility(event);
    switch (m_pressState) {
        case 0: return MPxContext::doRelease(event);
        case 1:
            event.getPosition(m_cursorX, m_cursorY);
            resizeBrush();
            if (m_brushManip) {
                // Until now only the manipulator held the new size. Both values are stored because
                // the modifiers may have switched between them during the drag.
                m_options.setradius(double(m_brushManip->radius()), true);
                m_options.setfallOff(double(m_brushManip->fallOff()), true);
            }
            updateMayaWidgets();
            break;
        case 2:
            // Closes the stroke's command and drops the pointer, so later steps cannot add poses
            // to it.
            if (m_toolCommand) m_toolCommand->finalize();
            m_toolCommand = nullptr;
            break;
        case 3:
            if (m_brushOnFur) sampleIntoLengthOption();
            break;
        default: break;
    }
    // The next stroke gets a different noise pattern. Gestures in state 0 have returned before
    // this and keep the present one.
    drawNoiseOffset();
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoLengthContext::ptrMovedImpl(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    refresh3dViews();
    return MS::kSuccess;
}

// Takes a world point into the groom's own space by a row-vector product with the inverse surface
// matrix, then divides by the homogeneous coordinate. The target fur must not be null.
void YmMavoLengthContext::toLocal(const MPoint& world, Yvec3<float>& local) const {
    Yhmat3<double> inverse;
    inverse.assign_inverse(m_targetFur->surfaceMatrix());
    const Yhvec3<double> h = Yhvec3<double>(world.x, world.y, world.z, world.w) * inverse;
    local = Yvec3<float>(float(h.x / h.w), float(h.y / h.w), float(h.z / h.w));
}

YmMavoLengthContext::Operation YmMavoLengthContext::readOperation(float& effectsProbability) const {
    Operation op;
    op.mode = int(m_options.getselectionMode());
    op.length = float(m_options.getlength());
    op.scale = float(m_options.getscale());
    op.lowJitter = float(m_options.getlowJitter());
    op.highJitter = float(m_options.gethighJitter());
    // The option is a percentage: 100 becomes a probability of 1 and 25 becomes 0.25.
    effectsProbability = float(0.01 * m_options.geteffects());
    return op;
}

float YmMavoLengthContext::jitterValue(const YMavoStrand& strand) const {
    // Any noise mode but 0 draws independently for each strand. Mode 0 reads the lattice at the
    // strand's root, so the value depends on position.
    if (m_options.getnoiseMode() != 0) return float(drand48());
    const YNoiseField3D* lattice = YmMavoToolNoise::lattice();
    // Without a lattice the value is the midpoint of the two jitter factors; at 0.9 and 1.1 that
    // leaves the length unchanged.
    if (!lattice) return 0.5f;
    const Yvec3<float>& root = strand.vertices()[0];
    const float p[3] = {root.x, root.y, root.z};
    // A negative octave count becomes 0 here; cast directly to unsigned it would turn into a huge
    // count.
    const long long octaves = m_options.getnoiseOctaves();
    const float v = lattice->value(p, m_noiseOffset, float(m_options.getnoiseScale()),
                                   octaves > 0 ? (unsigned long)octaves : 0ul, float(m_options.getnoisePersistence()));
    // Maps noise from [-1, 1] to [0, 1], the range the jitter mix expects: -0.4 becomes 0.3.
    return 0.5f * v + 0.5f;
}

float YmMavoLengthContext::neighbourAverage(const YMavoStrand& strand) {
    std::vector<YMavoStrand*> near;
    m_targetFur->nearestStrandsLocal(strand.vertices()[0], -1.0f, 20, near, YMavoSelectMode(1), false);
    // With no neighbours the strand's own length is the answer, which avoids a division by zero
    // and gives the strand no reason to change.
    if (near.empty()) return strand.length();
    double sum = 0.0;
    for (const YMavoStrand* s : near) sum += double(s->length());
    return float(sum / double(near.size()));
}

void YmMavoLengthContext::applyLength(YMavoStrand& strand, float newLength, long long toolMode) {
    if (toolMode == 0)
        strand.length(newLength);
    else
        strand.fitToLength(double(newLength), double(0.35f));
}

Yvec3<float> YmMavoLengthContext::rootInWorld(const YMavoStrand& strand) const {
    return Yvec3<float>(Yvec3<double>(strand.vertices()[0]) * m_targetFur->surfaceMatrix());
}

bool YmMavoLengthContext::searchForStrands(const MPoint& worldPoint, float radius, int maxCount,
                                           std::vector<YMavoStrand*>& strands, std::vector<float>* weights,
                                           bool allStrands) {
    if (!m_targetFur) return false;
    // The caller's list may already hold strands. Weights are added only for entries from this
    // place on, so the two lists stay parallel if they were so on entry.
    const std::size_t first = strands.size();
    Yvec3<float> local;
    toLocal(worldPoint, local);
    const Yvec3<float> point = cartesianPoint(worldPoint);
    const bool found = m_targetFur->nearestStrandsWorld(point, radius, maxCount, strands,
                                                        YMavoSelectMode(allStrands ? 0 : 1), false);
    const Yvec3<float> normal = furSurfaceNormalNear(*m_targetFur, local);
    if (weights) {
        for (std::size_t k = first; k < strands.size(); ++k)
            weights->push_back(YMavoFur::strandToStrandWeight(radius, point, rootInWorld(*strands[k]), normal,
                                                              strands[k]->rootSubdMatrix().yAxis));
    }
    return found;
}

// Strands with no weight under the brush are left out, except the first one found, so a search
// that finds anything gives a real mean. In the same way the first strand of the whole groom
// counts even when disabled. Without a target fur the result is 0.
float YmMavoLengthContext::sampleStrandLengthData(MPoint point, bool allStrands) {
    if (!m_targetFur) return 0.0f;
    double sum = 0.0;
    std::size_t count = 0;
    if (allStrands) {
        bool first = true;
        for (const YMavoStrand* s : m_targetFur->strands()) {
            if (!s) continue;
            if (first || s->isEnabled()) {
                sum += double(s->length());
                ++count;
            }
            first = false;
        }
    } else {
        // These lists are shared with the painting step, so a call here overwrites whatever they
        // held.
        m_stepStrands.clear();
        m_stepWeights.clear();
        const float radius = m_brushManip ? m_brushManip->radius() + m_brushManip->fallOff()
                                          : float(m_options.getradius() + m_options.getfallOff());
        searchForStrands(point, radius, -1, m_stepStrands, &m_stepWeights, false);
        for (std::size_t k = 0; k < m_stepStrands.size(); ++k) {
            if (k == 0 || m_stepWeights[k] > 0.0f) {
                sum += double(m_stepStrands[k]->length());
                ++count;
            }
        }
    }
    return count ? float(sum / double(count)) : 1.0f;
}

// One step of a stroke: find the strands under the brush, make or strengthen their records, then
// lay every recorded strand again from its start length. It fails without a target or a
// manipulator.
MStatus YmMavoLengthContext::applyStrokeToStrands() {
    if (!m_targetFur || !m_brushManip) return MS::kFailure;
    float effects = 1.0f;
    const Operation op = readOperation(effects);
    const long long toolMode = m_options.gettoolMode();
    const int reflect = int(m_options.getreflect());
    // The sample is taken before the step's own search, because sampling fills the same scratch
    // lists.
    const float sample = op.mode == 2 ? sampleStrandLengthData(m_brushManip->position(), false) : 0.0f;
    // Searched and weighed in the world: on a groom under a scale the radius is the one the artist sees.
    const Yvec3<float> centre = cartesianPoint(m_brushManip->position());
    Yvec3<float> mirrored;
    const float radius = m_brushManip->radius() + m_brushManip->fallOff();
    m_stepStrands.clear();
    m_stepWeights.clear();
    m_targetFur->nearestStrandsWorld(centre, radius, -1, m_stepStrands, YMavoSelectMode(1), false);
    m_targetFur->subdPartition().update();
    if (reflect > 0) {
        // The mirrored brush adds to the same list, so a strand near the mirror plane can be in it
        // twice. The records tolerate that, and the list of rewritten strands has its duplicates
        // removed below.
        MPoint mirror = m_brushManip->position();
        m_brushManip->reflect(mirror);
        mirrored = cartesianPoint(mirror);
        m_targetFur->nearestStrandsWorld(mirrored, radius, -1, m_stepStrands, YMavoSelectMode(1), false);
        m_targetFur->subdPartition().update();
    }
    // Each strand's length, whether it is enabled and the brush's strength at its root are found on the
    // workers; the records and their draws are made on the calling thread in the search's order.
    const long found = long(m_stepStrands.size());
    std::vector<float> lengths(m_stepStrands.size()), strengths(m_stepStrands.size());
    // Bytes rather than std::vector<bool>, whose packed bits would make workers writing
    // neighbouring entries race.
    std::vector<unsigned char> enabled(m_stepStrands.size());
#pragma omp parallel for schedule(static) if (found >= kParallelStrands)
    for (long k = 0; k < found; ++k) {
        const YMavoStrand& s = *m_stepStrands[std::size_t(k)];
        lengths[std::size_t(k)] = s.length();
        enabled[std::size_t(k)] = s.isEnabled();
        if (!enabled[std::size_t(k)]) continue;
        const Yvec3<float> root = rootInWorld(s);
        float g = m_brushManip->getBrushStrength((root - centre).length());
        // Where the brush and its mirror image overlap, the stronger of the two counts, not their
        // sum.
        if (reflect > 0) g = std::max(g, m_brushManip->getBrushStrength((root - mirrored).length()));
        strengths[std::size_t(k)] = g;
    }
    if (m_slots.size() < m_targetFur->numStrands()) m_slots.resize(m_targetFur->numStrands(), 0);
    const std::size_t before = m_records.size();
    for (std::size_t k = 0; k < m_stepStrands.size(); ++k) {
        YMavoStrand* s = m_stepStrands[k];
        const float len = lengths[k];
        if (!enabled[k]) continue;
        const std::uint64_t index = s->index();
        // The table grows before the reference below is taken, since a resize would leave that
        // reference dangling.
        if (index >= m_slots.size()) m_slots.resize(std::size_t(index) + 1, 0);
        std::uint32_t& slot = m_slots[std::size_t(index)];
        if (!slot) {
            PerStrandData data;
            data.startLength = len;
            data.targetLength = len;
            // One draw decides for the whole stroke, and a skipped strand keeps its record.
            // Without that record every further step would draw again, and a slow stroke would end
            // up changing nearly all strands. At a probability of 0.25 about three in four are
            // skipped; at 1 none are.
            if (float(drand48()) > effects) {
                data.skipped = true;
            } else {
                const float c = op.mode == 3 ? jitterValue(*s) : 0.0f;
                const float neighbours = op.mode == 4 ? neighbourAverage(*s) : len;
                data.targetLength = targetLength(op, len, sample, c, neighbours);
            }
            m_records.push_back(data);
            m_recordIndex.push_back(index);
            // Taken after the push, so the first record is stored as 1 and 0 stays free to mean
            // untouched.
            slot = std::uint32_t(m_records.size());
        }
        PerStrandData& data = m_records[slot - 1];
        // Strength only rises during a stroke. With start 2, target 1 and passes of 0.3, 0.8 and
        // 0.5, the lengths are 1.7, 1.2 and again 1.2.
        if (strengths[k] > data.strength) data.strength = strengths[k];
    }
    // The stroke's records in strand-index order: many new ones by one pass over the slots, a few sorted and
    // merged in.
    if ((m_records.size() - before) * 32 >= m_slots.size()) {
        // The slots already lie in index order, so reading them needs no sort. With 10,000 slots,
        // 313 new records come this way (313 * 32 = 10,016) and 312 go to the merge.
        m_order.clear();
        for (const std::uint32_t slot : m_slots)
            if (slot) m_order.push_back(slot - 1);
    } else {
        // m_order holds one entry per record, skipped ones included, so the first `before` entries
        // are the sorted old ones and the rest are new. The merge relies on that split; leaving
        // records out of m_order would break it.
        const auto byIndex = [this](std::uint32_t a, std::uint32_t b) { return m_recordIndex[a] < m_recordIndex[b]; };
        for (std::size_t r = before; r < m_records.size(); ++r) m_order.push_back(std::uint32_t(r));
        std::sort(m_order.begin() + std::ptrdiff_t(before), m_order.end(), byIndex);
        std::inplace_merge(m_order.begin(), m_order.begin() + std::ptrdiff_t(before), m_order.end(), byIndex);
    }
    // Every strand of the stroke so far is rewritten: all of them go into the poses and the edit batch, this
    // step's strands first (in address order, once each), then the stroke's others in index order.
    std::vector<YMavoStrand*> rewritten(m_stepStrands.begin(), m_stepStrands.end());
    if (!std::is_sorted(rewritten.begin(), rewritten.end())) std::sort(rewritten.begin(), rewritten.end());
    rewritten.erase(std::unique(rewritten.begin(), rewritten.end()), rewritten.end());
    if (m_listed.size() < m_targetFur->numStrands()) m_listed.resize(m_targetFur->numStrands(), 0);
    for (const YMavoStrand* s : rewritten)
        if (s && s->index() < m_listed.size()) m_listed[std::size_t(s->index())] = 1;
    // The strands laid to their lengths, each with its record (the records are its own on the worker).
    std::vector<YMavoStrand*> applied;
    std::vector<PerStrandData*> records;
    applied.reserve(m_order.size());
    records.reserve(m_order.size());
    for (const std::uint32_t r : m_order) {
        const std::uint64_t index = m_recordIndex[r];
        // The groom may have fewer strands than when the record was made, so the index is checked
        // before the strand is fetched.
        if (m_records[r].skipped || index >= m_targetFur->numStrands()) continue;
        YMavoStrand* s = m_targetFur->strand(std::size_t(index));
        if (!s) continue;
        applied.push_back(s);
        // The address stays valid because m_records does not grow again in this step. Each strand
        // has a single record, so no two workers write to the same one.
        records.push_back(&m_records[r]);
        if (!m_listed[std::size_t(index)]) rewritten.push_back(s);
    }
    // Clears the marks through the list that set them, so the cost follows the stroke and not the
    // size of the groom.
    for (const YMavoStrand* s : rewritten)
        if (s && s->index() < m_listed.size()) m_listed[std::size_t(s->index())] = 0;
    // The undo pose must be taken before any length changes, and the redo pose after the update is
    // closed.
    if (m_toolCommand) m_toolCommand->storeUndoStrandPose(rewritten);
    m_targetFur->startUpdatingStrands();
    const long count = long(applied.size());
#pragma omp parallel for schedule(dynamic, 64) if (count >= kParallelStrands)
    for (long k = 0; k < count; ++k) {
        PerStrandData& data = *records[std::size_t(k)];
        const float g = data.strength;
        // Both branches blend from the start length to the target by strength, always from the
        // recorded start and not from the strand's present length.
        applyLength(*applied[std::size_t(k)],
                    toolMode == 0 ? (1.0f - g) * data.startLength + g * data.targetLength
                                  : g * data.targetLength + (1.0f - g) * data.startLength,
                    toolMode);
        data.applied = true;
    }
    m_targetFur->stopUpdatingStrands(rewritten, YMavoFur::PositionsChanged);
    if (m_toolCommand) m_toolCommand->storeRedoStrandPose(rewritten);
    return MS::kSuccess;
}

// Unlike a stroke, a flood keeps no records and starts from the present lengths, so repeated
// floods add up: scaling by 1.2 twice at full strength gives 1.44 times the length. It uses a
// command of its own, separate from a stroke's.
MStatus YmMavoLengthContext::setAllStrands() {
    // A flood may come before any event has set the tool up: the groom is then the selection's, as at set-up.
    if (!hasTarget()) activeListChanged(this);
    if (!m_targetFur) return MS::kFailure;
    YmMavoLengthToolCommand* command = static_cast<YmMavoLengthToolCommand*>(newToolCommand());
    if (command) command->furNodeObj(m_targetObject);
    float effects = 1.0f;
    const Operation op = readOperation(effects);
    const long long toolMode = m_options.gettoolMode();
    // The point is not used when all strands are asked for. The mean is taken before any strand
    // changes, so every strand shares one target.
    const float sample = op.mode == 2 ? sampleStrandLengthData(MPoint(), true) : 0.0f;
    const std::vector<YMavoStrand*> enabled = m_targetFur->enabledStrands();
    if (command) command->storeUndoStrandPose(enabled);
    m_targetFur->startUpdatingStrands();
    // In a session without a progress window (batch) the flood runs without one.
    const bool progress = MProgressWindow::reserve();
    if (progress) {
        MProgressWindow::setProgressRange(0, int(enabled.size()));
        MProgressWindow::startProgress();
    }
    // Before set-up there is no manipulator to ask for the centre strength, so the opacity option
    // stands in for it.
    const float s = m_brushManip ? m_brushManip->getBrushStrength(0.0f) : float(m_options.getopacity());
    for (std::size_t i = 0; i < enabled.size(); ++i) {
        if (progress) MProgressWindow::setProgress(int(i));
        YMavoStrand* strand = enabled[i];
        const float len = strand->length();
        if (float(drand48()) > effects) continue;
        const float c = op.mode == 3 ? jitterValue(*strand) : 0.0f;
        const float neighbours = op.mode == 4 ? neighbourAverage(*strand) : len;
        const float target = targetLength(op, len, sample, c, neighbours);
        applyLength(*strand, s * target + (1.0f - s) * len, toolMode);
    }
    if (progress) MProgressWindow::endProgress();
    m_targetFur->stopUpdatingStrands(enabled, YMavoFur::PositionsChanged);
    if (command) {
        command->storeRedoStrandPose(enabled);
        command->finalize();
    }
    drawNoiseOffset();
    if (m_brushManip) m_brushManip->setVisible(false);
    refresh3dViews();
    return MS::kSuccess;
}

// Maya calls the overloads with a draw manager in Viewport 2.0 and the plain ones in the legacy
// viewport. Both lead to the same functions, so a change to the behaviour belongs there.
MStatus YmMavoLengthContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoLengthContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoLengthContext::doRelease(MEvent& event) { return releaseImpl(event); }
MStatus YmMavoLengthContext::doPtrMoved(MEvent& event) { return ptrMovedImpl(event); }
MStatus YmMavoLengthContext::doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return pressImpl(event);
}
MStatus YmMavoLengthContext::doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return dragImpl(event);
}
MStatus YmMavoLengthContext::doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return releaseImpl(event);
}
MStatus YmMavoLengthContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return ptrMovedImpl(event);
}
