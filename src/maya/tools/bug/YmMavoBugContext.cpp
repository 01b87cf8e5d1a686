/*
 * Follows the pointer with a ring and feeds the drags of a stroke to one tool command. The values
 * in m_options are the stored form; updateParameters() copies them into the plain ints m_radius
 * and m_bugMode, which the drawing and the command arguments read. A press creates the command,
 * unmodified drags pass it the pointer position, and the release finalizes it and clears the
 * pointer. Drags with a modifier take the other branch, where Shift changes m_radius.
 */
#include "YmMavoBugContext.h"

#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>

#include <algorithm>

#include "YmMavoContextHelpers.h"
#include "YmMavoToolIdentities.h"

namespace {
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Bug];
}  // namespace

namespace YmMavoBugContext_NS {
void updateParameters(MPxContext* context) { YmMavoBugContext::updateParameters(context); }
void resetAction(MPxContext* context) { YmMavoBugContext::resetAction(context); }
}  // namespace YmMavoBugContext_NS

YmMavoBugContext::YmMavoBugContext() {
    m_options.init(this);
    setTitleString(kIdentity.title);
    // The ring drawn by drawCircle() stands in for the hidden cursor.
    setCursor(blankCursor());
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoBugContext::~YmMavoBugContext() = default;

void YmMavoBugContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

// Being static, it has no context whose m_options it could ask, so a temporary Options supplies
// the flags.
MStatus YmMavoBugContext::_appendSyntax(MSyntax& syntax) {
    YmMavoBugContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoBugContext::updateParameters(MPxContext* context) {
    auto* self = static_cast<YmMavoBugContext*>(context);
    if (!self) return;
    self->m_radius = int(self->m_options.getradius());
    self->m_bugMode = int(self->m_options.getbugMode());
}

// The defaults are restored before saving, so the preferences end up holding them, and the cached
// ints are refreshed before the Values script runs.
void YmMavoBugContext::resetAction(MPxContext* context) {
    auto* self = static_cast<YmMavoBugContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    updateParameters(self);
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

void YmMavoBugContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    // Defaults go in first and the stored preferences on top, so an option that the load leaves
    // alone is at its default and not at its last value.
    m_options.resetOptions();
    m_options.loadFromPreferences();
    updateParameters(this);
}

MStatus YmMavoBugContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

void YmMavoBugContext::updateMayaWidgets(bool feedback, bool slider) {
    if (feedback) {
        MFeedbackLine::setTitle("ymMavoBug");
        MFeedbackLine::setFormat("radius:^4.0f");
        MFeedbackLine::setValue(0, m_radius);
    }
    if (!slider) return;
    int exists = 0;
    // The slider exists only while its panel is built, and editing a missing control is a MEL
    // error, hence the question first.
    MGlobal::executeCommand("intSliderGrp -ex ymMavoBugContextRadiusSlider", exists, false, false);
    if (exists != 1) return;
    // With a radius of 25 the command reads "intSliderGrp -edit -value 25
    // ymMavoBugContextRadiusSlider"; the spaces inside the literals keep the words apart.
    MString command("intSliderGrp -edit -value ");
    command += m_radius;
    command += " ymMavoBugContextRadiusSlider";
    MGlobal::executeCommand(command, false, false);
}

void YmMavoBugContext::drawCircle(MHWRender::MUIDrawManager* manager) {
    drawScreenRing(manager, m_cursorX, m_cursorY, m_radius, getBrushRingColor(m_mouseDown, false), 3.0f);
}

MStatus YmMavoBugContext::doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_cursorX, m_cursorY);
    drawCircle(manager);
    return MS::kSuccess;
}

MStatus YmMavoBugContext::doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_anchorX, m_anchorY);
    m_mouseDown = true;
    m_firstDrag = true;
    m_resizing = false;
    m_toolCommand = newToolCommand();
    drawCircle(manager);
    return MS::kSuccess;
}

MStatus YmMavoBugContext::doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    if (event.isModifierNone()) {
        event.getPosition(m_cursorX, m_cursorY);
        if (m_toolCommand) {
            MArgList args;
            args.addArg(int(m_cursorX));
            args.addArg(int(m_cursorY));
            args.addArg(m_radius);
            args.addArg(m_bugMode);
            m_toolCommand->doIt(args);
        }
        // The anchor trails the pointer, so a Shift pressed later in the stroke measures from the
        // last plain position and the radius does not jump.
        m_anchorX = m_cursorX;
        m_anchorY = m_cursorY;
    } else {
        if (event.isModifierShift()) {
            // From the radius at the adjustment's own first event, also when Shift comes only later in
            // the stroke.
            if (!m_resizing) {
                m_radiusAtDragStart = m_radius;
                m_resizing = true;
            }
            short x = 0, y = 0;
            event.getPosition(x, y);
            // Moving right grows the circle and a larger y shrinks it: from radius 10, 8 to the
            // right and 3 up in y gives 10 + 8 - 3 = 15. The result stops at 0.
            m_radius = std::max(0, m_radiusAtDragStart + (x - m_anchorX) - (y - m_anchorY));
        }
        updateMayaWidgets(true, true);
    }
    drawCircle(manager);
    m_firstDrag = false;
    return MS::kSuccess;
}

MStatus YmMavoBugContext::doReleaseImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_cursorX, m_cursorY);
    m_mouseDown = false;
    // A finalized command ignores further work, so the pointer is cleared and the next press makes
    // a new one.
    if (m_toolCommand) m_toolCommand->finalize();
    m_toolCommand = nullptr;
    drawCircle(manager);
    m_firstDrag = false;
    return MS::kSuccess;
}
