#include "YmMavoShotSculptContext.h"

#include <maya/MCursor.h>
#include <maya/MEvent.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MMessage.h>
#include <maya/MModelMessage.h>
#include <maya/MPlug.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "YColourText.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YmMavoBrushManip.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoFurNode.h"
#include "YmMavoShotSculptToolCommand.h"
#include "YmMavoToolIdentities.h"

namespace {

const char* const kThisFile = "src/maya/tools/shotSculpt/YmMavoShotSculptContext";
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::ShotSculpt];
const char* const kValuesCommand = " ymMavoShotSculptContextValues( `currentCtx`) ";
const char* const kNoViewport2 = "Viewport 2.0 not supported yet shot sculpt";
const char* const kNoFurNodeTitle = "Make sure to select an object with a YmMavoFurNode";

// The selection callback of the set-up context (one tool is set up at a time).
MCallbackId YmMavoShotSculptCb = 0;
bool s_hasCallback = false;

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

YmMavoShotSculptContext* self(MPxContext* context) { return static_cast<YmMavoShotSculptContext*>(context); }

MStatus refuseViewport2() {
    MGlobal::displayWarning(kNoViewport2);
    return MS::kFailure;
}

// The tool command's mode for the context's mode words; anything else leaves it showing its help.
YmMavoShotSculptToolCommand::Operation operationOfContextWord(const MString& word) {
    const struct {
        const char* word;
        YmMavoShotSculptToolCommand::Operation mode;
    } words[] = {
        {"Zap", YmMavoShotSculptToolCommand::kZap},
        {"Unzap", YmMavoShotSculptToolCommand::kUnzap},
        {"Separate", YmMavoShotSculptToolCommand::kSeparate},
        {"Attach", YmMavoShotSculptToolCommand::kAttach},
        {"NonDeformable", YmMavoShotSculptToolCommand::kNonDeformable},
        {"Deformable", YmMavoShotSculptToolCommand::kDeformable},
    };
    for (const auto& w : words)
        if (word == w.word) return w.mode;
    return YmMavoShotSculptToolCommand::kHelp;
}

}  // namespace

namespace YmMavoShotSculptContext_NS {
void opacityUpdated(MPxContext* c) { YmMavoShotSculptContext::brushSettingUpdated(c); }
void radiusUpdated(MPxContext* c) { YmMavoShotSculptContext::brushSettingUpdated(c); }
void fallOffUpdated(MPxContext* c) { YmMavoShotSculptContext::brushSettingUpdated(c); }
void fallOffRampUpdated(MPxContext* c) { YmMavoShotSculptContext::brushSettingUpdated(c); }
void reflectUpdated(MPxContext* c) { YmMavoShotSculptContext::brushSettingUpdated(c); }
void selectionColorUpdated(MPxContext* c) { YmMavoShotSculptContext::selectionColorUpdated(c); }
void resetAction(MPxContext* c) { YmMavoShotSculptContext::resetAction(c); }
void floodAction(MPxContext* c) { YmMavoShotSculptContext::floodAction(c); }
}  // namespace YmMavoShotSculptContext_NS

YmMavoShotSculptContext::YmMavoShotSculptContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoShotSculptContext::~YmMavoShotSculptContext() = default;

void YmMavoShotSculptContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

MStatus YmMavoShotSculptContext::_appendSyntax(MSyntax& syntax) {
    YmMavoShotSculptContext_NS::Options options;
    return options.appendSyntax(syntax);
}

// ---- Options ----

void YmMavoShotSculptContext::brushSettingUpdated(MPxContext* context) {
    if (context) self(context)->updateBrushParameters();
}

void YmMavoShotSculptContext::updateBrushParameters() {
    if (!m_brush) return;
    m_brush->setRadius(float(m_options.getradius()));
    m_brush->setOpacity(float(m_options.getopacity()));
    m_brush->setLength(1.0f);
    m_brush->setFallOff(float(m_options.getfallOff()));
    m_brush->setFallOffRamp(m_options.getfallOffRamp());
    m_brush->setReflect(int(m_options.getreflect()));
}

void YmMavoShotSculptContext::updateMayaWidgets() { MGlobal::executeCommand(kValuesCommand, false, false); }

void YmMavoShotSculptContext::applySelectionColour() {
    const MString text = m_options.getselectionColor();
    float rgb[3];
    if (!YColourText::parseRgb(text.asChar(), std::size_t(text.length()), rgb)) {
        yMavoMsg << yMavoWarn << "YmMavoShotSculptContext::selectionColorUpdated() - "
                 << "the selection colour \"" << text.asChar() << "\" is not three numbers; the colour is kept"
                 << std::endl;
        return;
    }
    if (m_selection) m_selection->setSelectionColor(MColor(rgb[0], rgb[1], rgb[2], 1.0f));
}

void YmMavoShotSculptContext::selectionColorUpdated(MPxContext* context) {
    if (!context) return;
    self(context)->applySelectionColour();
    refresh3dViews();
}

void YmMavoShotSculptContext::resetAction(MPxContext* context) {
    if (!context) return;
    YmMavoShotSculptContext* c = self(context);
    c->m_options.resetOptions();
    c->m_options.saveToPreferences();
    c->updateBrushParameters();
    c->applySelectionColour();
    refresh3dViews();
    c->updateMayaWidgets();
}

void YmMavoShotSculptContext::floodAction(MPxContext* context) {
    if (context) self(context)->floodStrands();
}

// One draw per strand, in strand order; the picked strands replace the selection, so that a completion
// applies the mode to a random share `opacity` of the groom.
void YmMavoShotSculptContext::floodStrands() {
    if (!m_fur) return;
    const float opacity = float(m_options.getopacity());
    std::vector<std::size_t> picked;
    const std::size_t count = m_fur->numStrands();
    for (std::size_t s = 0; s < count; ++s) {
        const float u = float(::drand48());
        if (opacity > u) picked.push_back(s);
    }
    if (m_selection) {
        m_selection->setFurNode(m_furNodeObject);
        m_selection->selectStrands(picked, YmMavoSelectionManip::SelectAdjust::kReplace);
        m_selection->setVisible(true);
    }
    refresh3dViews();
}

// ---- Target ----

void YmMavoShotSculptContext::activeListChanged(void* context) {
    if (!context) return;
    MObjectArray nodes;
    findSelectedNodesByType(nodes, YmMavoFurNode::id);
    static_cast<YmMavoShotSculptContext*>(context)->setObjects(nodes);
}

void YmMavoShotSculptContext::hideManipulators() {
    if (m_brush) m_brush->setVisible(false);
    if (m_selection) m_selection->setVisible(false);
}

void YmMavoShotSculptContext::setObjects(MObjectArray& objects) {
    m_furNodeObject = MObject::kNullObj;
    m_furNode = nullptr;
    m_fur = nullptr;
    hideManipulators();
    if (objects.length() == 0) return;
    MFnDependencyNode fn(objects[0]);
    if (fn.typeId() != YmMavoFurNode::id) return;
    auto* furNode = dynamic_cast<YmMavoFurNode*>(fn.userNode());
    if (!furNode) return;
    m_furNodeObject = objects[0];
    m_furNode = furNode;
    m_fur = furNode->fur(false);
}

// ---- Lifecycle ----

void YmMavoShotSculptContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_state = kIdle;
    MObjectArray nodes;
    findSelectedNodesByType(nodes, YmMavoFurNode::id);
    setObjects(nodes);
    MStatus status;
    m_brush = static_cast<YmMavoBrushManip*>(
        MPxManipContainer::newManipulator(YmMavoBrushManip::typeName, m_brushObject, &status));
    report(status, __LINE__);
    if (m_brush) addManipulator(m_brushObject);
    m_selection = static_cast<YmMavoSelectionManip*>(
        MPxManipContainer::newManipulator(YmMavoSelectionManip::typeName, m_selectionObject, &status));
    report(status, __LINE__);
    if (m_selection) addManipulator(m_selectionObject);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateBrushParameters();
    applySelectionColour();
    if (m_brush) {
        m_brush->setVisible(false);
        m_brush->setEditMode(YmMavoBrushManip::NotEditing);
    }
    if (m_selection) m_selection->setVisible(false);
    if (!hasTarget()) setTitleString(kNoFurNodeTitle);
    if (s_hasCallback) MMessage::removeCallback(YmMavoShotSculptCb);
    YmMavoShotSculptCb =
        MModelMessage::addCallback(MModelMessage::kActiveListModified, activeListChanged, this, &status);
    report(status, __LINE__);
    s_hasCallback = bool(status);
}

void YmMavoShotSculptContext::toolOffCleanup() {
    if (s_hasCallback) {
        report(MMessage::removeCallback(YmMavoShotSculptCb), __LINE__);
        s_hasCallback = false;
    }
    deleteManipulators();
    m_brush = nullptr;
    m_brushObject = MObject::kNullObj;
    m_selection = nullptr;
    m_selectionObject = MObject::kNullObj;
    MPxContext::toolOffCleanup();
}

// ---- Viewport 2.0: refused ----

MStatus YmMavoShotSculptContext::doPress(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return refuseViewport2();
}
MStatus YmMavoShotSculptContext::doRelease(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return refuseViewport2();
}
MStatus YmMavoShotSculptContext::doDrag(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return refuseViewport2();
}
MStatus YmMavoShotSculptContext::doPtrMoved(MEvent&, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) {
    return refuseViewport2();
}
MStatus YmMavoShotSculptContext::doEnterRegion(MEvent&, MHWRender::MUIDrawManager&,
                                               const MHWRender::MFrameContext&) {
    return refuseViewport2();
}

// ---- Legacy viewport ----

MStatus YmMavoShotSculptContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

void YmMavoShotSculptContext::updateBrushPositionAndVisibility(MEvent& event) {
    event.getPosition(m_pointerX, m_pointerY);
    m_hit = hasTarget() && rayCastWithFurNode(m_pointerX, m_pointerY, m_hitPoint, m_hitNormal, m_furNodeObject, 0);
    if (m_brush) {
        if (m_hit) {
            m_brush->setPosition(m_hitPoint);
            m_brush->setNormal(m_hitNormal);
        }
        m_brush->setVisible(m_hit);
    }
    setCursor(m_hit ? blankCursor() : MCursor::defaultCursor);
}

MStatus YmMavoShotSculptContext::doPtrMoved(MEvent& event) {
    updateBrushPositionAndVisibility(event);
    refresh3dViews();
    return MS::kSuccess;
}

void YmMavoShotSculptContext::chooseBrushEdit(MEvent& event) {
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

MStatus YmMavoShotSculptContext::applyStrokeToStrands() {
    if (!m_selection || !m_fur) return MS::kSuccess;
    if (m_state == kMarquee)
        return m_selection->selectMarqueeSample(m_pressX, m_pointerX, m_pressY, m_pointerY, m_adjust);
    return m_selection->selectStrokeSample(m_brush, m_adjust);
}

MStatus YmMavoShotSculptContext::doPress(MEvent& event) { return pressImpl(event); }
MStatus YmMavoShotSculptContext::doDrag(MEvent& event) { return dragImpl(event); }
MStatus YmMavoShotSculptContext::doRelease(MEvent& event) { return releaseImpl(event); }

MStatus YmMavoShotSculptContext::pressImpl(MEvent& event) {
    if (m_brush) m_brush->setMouseDown(true);
    if (!hasTarget()) {
        yMavoMsg << yMavoDebug << "There is no clump node associated with FurNode" << std::endl;
        m_state = kIdle;
        hideManipulators();
        return MS::kSuccess;
    }
    MStatus status;
    const MPlug phase(m_furNodeObject, YmMavoFurNode::ia_phase);
    const short phaseValue = phase.asShort(&status);
    report(status, __LINE__);
    if (!status || phaseValue != 1) {
        hideManipulators();
        yMavoMsg << yMavoError << "ymMavoShotSculptCommand::ymMavoShotSculptCommand() -"
                 << " this tool can only be used in play phase for now." << std::endl;
        return MS::kFailure;
    }
    if (m_selection) {
        m_selection->clearStroke();
        m_selection->setFurNode(m_furNodeObject);
    }
    event.getPosition(m_pressX, m_pressY);
    const MEvent::MouseButtonType button = event.mouseButton();
    const bool shift = event.isModifierShift(), control = event.isModifierControl();
    updateBrushPositionAndVisibility(event);
    m_adjust = shift ? YmMavoSelectionManip::SelectAdjust::kAdd
                     : control ? YmMavoSelectionManip::SelectAdjust::kRemove
                               : YmMavoSelectionManip::SelectAdjust::kReplace;
    if (!m_hit) {
        m_state = kMarquee;
    } else if (button == MEvent::kMiddleMouse) {
        chooseBrushEdit(event);
    } else if (button == MEvent::kLeftMouse && m_options.getselectMode() == 0) {
        m_state = kStroke;
    } else if (button == MEvent::kLeftMouse && m_options.getselectMode() == 1) {
        m_state = kMarquee;
    } else if (m_state == kBrushEdit) {
        // Another button keeps the previous press's state and acts on it.
        if (shift || control) chooseBrushEdit(event);
    } else if (m_state == kBrushMove) {
        if (m_brush) m_brush->setEditMode(YmMavoBrushManip::NotEditing);
    }
    if (m_state == kStroke) {
        if (m_brush) m_brush->setEditMode(YmMavoBrushManip::NotEditing);
        if (m_selection) m_selection->setVisible(true);
        if (m_fur && m_selection) m_selection->selectStrokeSample(m_brush, m_adjust);
    } else if (m_state == kMarquee) {
        if (m_selection) m_selection->setVisible(true);
        report(beginMarquee(event), __LINE__);
        MPxContext::doPress(event);
    }
    refresh3dViews();
    return MS::kSuccess;
}

MStatus YmMavoShotSculptContext::dragImpl(MEvent& event) {
    if (m_state == kIdle) {
        MPxContext::doDrag(event);
        refresh3dViews();
        return MS::kSuccess;
    }
    event.getPosition(m_pointerX, m_pointerY);
    switch (m_state) {
        case kStroke:
            updateBrushPositionAndVisibility(event);
            if (m_hit && m_fur && m_selection) m_selection->selectStrokeSample(m_brush, m_adjust);
            refresh3dViews();
            break;
        case kMarquee: {
            MStatus status = dragMarquee(event);
            if (!status) return status;
            return MPxContext::doDrag(event);
        }
        case kBrushEdit:
            if (event.mouseButton() == MEvent::kMiddleMouse) chooseBrushEdit(event);
            if (m_brush && m_state == kBrushEdit) {
                const float d = float(m_pointerX - m_pressX) * 0.01f;
                const YmMavoBrushManip::EditMode mode = m_brush->editMode();
                if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                    m_brush->setRadius(std::max(0.0f, float(m_options.getradius()) + d));
                if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff)
                    m_brush->setFallOff(std::max(0.0f, float(m_options.getfallOff()) + d));
            }
            refresh3dViews();
            break;
        case kBrushMove:
            updateBrushPositionAndVisibility(event);
            refresh3dViews();
            break;
        default: break;
    }
    return MS::kSuccess;
}

MStatus YmMavoShotSculptContext::releaseImpl(MEvent& event) {
    if (m_brush) m_brush->setMouseDown(false);
    if (m_state == kIdle) return MS::kSuccess;
    updateBrushPositionAndVisibility(event);
    switch (m_state) {
        case kBrushEdit:
            if (event.mouseButton() == MEvent::kMiddleMouse) chooseBrushEdit(event);
            if (m_brush && m_state == kBrushEdit) {
                const float d = float(m_pointerX - m_pressX) * 0.01f;
                const YmMavoBrushManip::EditMode mode = m_brush->editMode();
                if (mode == YmMavoBrushManip::EditRadius || mode == YmMavoBrushManip::EditRadiusAndFallOff) {
                    const float r = std::max(0.0f, float(m_options.getradius()) + d);
                    m_brush->setRadius(r);
                    m_options.setradius(double(r), true);
                }
                if (mode == YmMavoBrushManip::EditFallOff || mode == YmMavoBrushManip::EditRadiusAndFallOff) {
                    const float f = std::max(0.0f, float(m_options.getfallOff()) + d);
                    m_brush->setFallOff(f);
                    m_options.setfallOff(double(f), true);
                }
                updateMayaWidgets();
            }
            break;
        case kMarquee: {
            short top = 0, left = 0, bottom = 0, right = 0;
            report(releaseMarquee(event, top, left, bottom, right), __LINE__);
            applyStrokeToStrands();
            break;
        }
        case kStroke:
            if (m_selection) m_selection->clearStroke();
            applyStrokeToStrands();
            break;
        default: break;
    }
    refresh3dViews();
    return MS::kSuccess;
}

void YmMavoShotSculptContext::completeAction() {
    m_lastCommand = static_cast<YmMavoShotSculptToolCommand*>(newToolCommand());
    if (!m_lastCommand) return;
    report(m_lastCommand->setFurNode(m_furNodeObject), __LINE__);
    m_lastCommand->setMode(operationOfContextWord(m_options.getshotSculptMode()));
    if (m_selection) m_lastCommand->setStrandIds(m_selection->selection().begin(), m_selection->selection().end());
    m_lastCommand->redoIt();
    m_lastCommand->finalize();
    if (m_selection) m_selection->clear();
    refresh3dViews();
}
