/*
 * Turns mouse events in a Maya view into smoothing strokes. A press asks for a tool command, drags
 * without a modifier feed it argument lists, and the release finalizes the stroke or takes it
 * back; Shift and Ctrl drags change the brush size instead. The handlers work on plain copies of
 * the options, which copyOptions() refreshes after an option callback, a reset or the tool's
 * setup. Viewport 2.0 and legacy events share the same handlers, told apart by whether a draw
 * manager is passed.
 */
#include "YmMavoSmoothContext.h"

#include "YmMavoContextHelpers.h"
#include "YmMavoSmoothToolCommand.h"
#include "YmMavoToolIdentities.h"

#include <maya/M3dView.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>
#include <maya/MPoint.h>

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace {

// Title, icon, help text and context command name come from this one table entry, so
// getClassName() and the script call in resetAction() use the same name.
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Smooth];

// A 1 x 1 cursor whose bit and mask are clear: the pointer disappears and the brush stands in for it.
unsigned char kBlankBits[] = {0};
unsigned char kBlankMask[] = {0};
const MCursor kBlankCursor(1, 1, 0, 0, kBlankBits, kBlankMask);

// Used for the rings of both viewports; 60 segments make each one span 6 degrees.
const int kCircleSegments = 60;

}  // namespace

namespace YmMavoSmoothContext_NS {
// Free functions, because the option macros in the header name their callbacks before the class is
// declared. They forward to the static members of the same names.
void updateParameters(MPxContext* context) { YmMavoSmoothContext::updateParameters(context); }
void floodAction(MPxContext* context) { YmMavoSmoothContext::floodAction(context); }
void resetAction(MPxContext* context) { YmMavoSmoothContext::resetAction(context); }
}  // namespace YmMavoSmoothContext_NS

YmMavoSmoothContext::YmMavoSmoothContext() {
    copyOptions();
    m_options.init(this);
    setTitleString(kIdentity.title);
    setCursor(kBlankCursor);
    setImage(kIdentity.icon, MPxContext::kImage1);
}

YmMavoSmoothContext::~YmMavoSmoothContext() = default;

void YmMavoSmoothContext::getClassName(MString& name) const { name = kIdentity.contextCommand; }

// Takes the option values into the fields that drawing and strokes read. A resize by dragging
// writes m_radius and m_fallOff directly, so calling this replaces a dragged size with the
// option's value.
void YmMavoSmoothContext::copyOptions() {
    m_radius = int(m_options.getradius());
    m_fallOff = int(m_options.getfallOff());
    m_smoothingMode = unsigned(m_options.getsmoothingMode());
    m_power = m_options.getpower();
    m_voxelScale = m_options.getvoxelScale();
    m_individualStrand = m_options.getindividualStrand();
    m_opacityRamp = m_options.getopacityRamp();
}

void YmMavoSmoothContext::updateParameters(MPxContext* context) {
    // Through the class's own cast: the context's MPxContext part does not start the object.
    if (YmMavoSmoothContext* self = static_cast<YmMavoSmoothContext*>(context)) self->copyOptions();
}

// Saving the defaults as well as setting them matters: toolOnSetup() loads the preferences, and
// would otherwise bring the earlier values back the next time the tool is entered.
void YmMavoSmoothContext::resetAction(MPxContext* context) {
    YmMavoSmoothContext* self = static_cast<YmMavoSmoothContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    self->copyOptions();
    // Calls the MEL procedure whose name is the context command plus "Values", so that the tool
    // settings can show the new state. The two false flags keep the call from being echoed or put
    // on the undo queue.
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

YmMavoSmoothToolCommand* YmMavoSmoothContext::startCommand() {
    // The cast is unchecked: it relies on this context having been registered together with
    // YmMavoSmoothToolCommand.
    m_toolCommand = static_cast<YmMavoSmoothToolCommand*>(newToolCommand());
    if (m_toolCommand) m_toolCommand->clearStrandVertexPositions();
    return m_toolCommand;
}

// Smooths without a mouse stroke by sending one argument list through the same command a drag
// uses. Finalizing it at once makes the flood a single undo step.
void YmMavoSmoothContext::floodAction(MPxContext* context) {
    YmMavoSmoothContext* self = static_cast<YmMavoSmoothContext*>(context);
    if (!self) return;
    YmMavoSmoothToolCommand* command = self->startCommand();
    if (!command) return;
    // The order must match what the command reads by index: position, delta, radius, fall-off,
    // mode, power, voxel scale, individual strand, ramp.
    MArgList args;
    args.addArg(0);
    args.addArg(0);
    args.addArg(0);
    args.addArg(0);
    // A negative radius is what the command takes as a flood: it then skips the screen search and
    // gives every strand the weight 1.
    args.addArg(-1);
    args.addArg(-1);
    args.addArg(int(self->m_smoothingMode));
    args.addArg(self->m_power);
    args.addArg(self->m_voxelScale);
    // Individual-strand smoothing is off for a flood, so the ramp is not evaluated and the last
    // argument just fills the list to its required length.
    args.addArg(false);
    args.addArg(true);
    command->doIt(args);
    command->finalize();
    self->m_toolCommand = nullptr;
    M3dView::active3dView().refresh(true, true);
}

MStatus YmMavoSmoothContext::_appendSyntax(MSyntax& syntax) {
    // This is static and has no context to ask, so a temporary option set supplies the flags.
    YmMavoSmoothContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoSmoothContext::toolOnSetup(MEvent&) {
    setHelpString(kIdentity.help);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    // Must come last, since the fields have to reflect what the preferences put into the options.
    copyOptions();
}

MStatus YmMavoSmoothContext::doEnterRegion(MEvent&) { return setHelpString(kIdentity.help); }

// Draws the inner ring at the radius and the outer one at radius plus fall-off, the same sum the
// command searches with. The default values 5 and 50 give rings of 5 and 55 pixels. With a
// fall-off of 0 the two would coincide, so the second is left out.
void YmMavoSmoothContext::drawSmoother(MHWRender::MUIDrawManager* manager) {
    const MPoint centre(m_cursorX, m_cursorY, 0.0);
    if (manager) {
        manager->beginDrawable();
        manager->setColor(getBrushRingColor(m_mouseDown, false));
        manager->circle2d(centre, m_radius, kCircleSegments, false);
        if (m_fallOff >= 1) manager->circle2d(centre, m_radius + m_fallOff, kCircleSegments, false);
        manager->endDrawable();
        return;
    }
    // The legacy viewport: exclusive-or rings in port pixels, so the next draw at the same place erases them.
    M3dView view = M3dView::active3dView();
    view.refresh(true, true);
    view.beginXorDrawing(true, true, 2.0f, M3dView::kStippleNone, MColor(1.0f, 1.0f, 1.0f));
    auto ring = [&](double r) {
        glBegin(GL_LINE_LOOP);
        for (int i = 0; i < kCircleSegments; ++i) {
            const double a = 2.0 * M_PI * i / kCircleSegments;
            glVertex2d(m_cursorX + r * std::cos(a), m_cursorY + r * std::sin(a));
        }
        glEnd();
    };
    ring(m_radius);
    if (m_fallOff >= 1) ring(m_radius + m_fallOff);
    view.endXorDrawing();
}

void YmMavoSmoothContext::updateMayaWidgets(bool feedback, bool sliders) {
    if (feedback) {
        MFeedbackLine::setTitle("ymMavoSmooth");
        // The two fields are filled by position, so the indexes of the setValue() calls below must
        // follow the order in this format.
        MFeedbackLine::setFormat("radius:^4.0f fallOff:^4.0f");
        MFeedbackLine::setValue(0, m_radius);
        MFeedbackLine::setValue(1, m_fallOff);
    }
    if (!sliders) return;
    // The sliders exist only while the tool settings have been built, and editing a missing
    // control is a MEL error. The radius slider stands for both here, so the two must be created
    // together.
    int exists = 0;
    MGlobal::executeCommand("intSliderGrp -ex ymMavoSmoothContextRadiusSlider", exists, false, false);
    if (exists != 1) return;
    auto setSlider = [](int value, const char* slider) {
        MString command("intSliderGrp -edit -value ");
        command += value;
        command += " ";
        command += slider;
        MGlobal::executeCommand(command, false, false);
    };
    setSlider(m_radius, "ymMavoSmoothContextRadiusSlider");
    setSlider(m_fallOff, "ymMavoSmoothContextFalloffSlider");
}

MStatus YmMavoSmoothContext::doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_lastX, m_lastY);
    m_cursorX = m_lastX;
    m_cursorY = m_lastY;
    m_mouseDown = true;
    drawSmoother(manager);
    // Makes the next unmodified drag take its movement as it is instead of blending it with the
    // previous stroke's.
    m_firstDrag = true;
    m_resizingRadius = false;
    m_resizingFallOff = false;
    startCommand();
    return MS::kSuccess;
}

// An unmodified drag sends one smoothing step; a drag with Shift or Ctrl resizes the radius or the
// fall-off and sends nothing to the command.
MStatus YmMavoSmoothContext::doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    short x = 0, y = 0;
    event.getPosition(x, y);
    if (event.isModifierNone()) {
        m_cursorX = x;
        m_cursorY = y;
        const float dx = float(m_cursorX - m_lastX), dy = float(m_cursorY - m_lastY);
        if (m_firstDrag) {
            m_smoothedDeltaX = dx;
            m_smoothedDeltaY = dy;
        } else {
            // A running average that damps hand jitter: a smoothed delta of 10 followed by a
            // movement of 0 gives 9, then 8.1.
            m_smoothedDeltaX = 0.9f * m_smoothedDeltaX + 0.1f * dx;
            m_smoothedDeltaY = 0.9f * m_smoothedDeltaY + 0.1f * dy;
        }
        if (m_toolCommand) {
            MArgList args;
            // The step is placed where the previous one ended; m_lastX and m_lastY move on to the
            // cursor only after the command has run.
            args.addArg(int(m_lastX));
            args.addArg(int(m_lastY));
            args.addArg(double(m_smoothedDeltaX));
            args.addArg(double(m_smoothedDeltaY));
            args.addArg(m_radius);
            args.addArg(m_fallOff);
            args.addArg(int(m_smoothingMode));
            args.addArg(m_power);
            args.addArg(m_voxelScale);
            args.addArg(m_individualStrand);
            args.addArg(m_opacityRamp);
            m_toolCommand->doIt(args);
        }
        m_lastX = m_cursorX;
        m_lastY = m_cursorY;
        drawSmoother(manager);
    } else {
        // Moving right or up grows the brush, by the pixels moved since the press.
        const int h = (x - m_lastX) + (y - m_lastY);
        if (event.isModifierShift()) {
            if (!m_resizingRadius) {
                m_radiusOld = short(m_radius);
                m_resizingRadius = true;
            }
            m_radius = std::max(0, m_radiusOld + h);
        } else if (event.isModifierControl()) {
            if (!m_resizingFallOff) {
                m_fallOffOld = short(m_fallOff);
                m_resizingFallOff = true;
            }
            m_fallOff = std::max(0, m_fallOffOld + h);
        }
        updateMayaWidgets(true, true);
        drawSmoother(manager);
    }
    m_firstDrag = false;
    return MS::kSuccess;
}

MStatus YmMavoSmoothContext::doReleaseImpl(MEvent&, MHWRender::MUIDrawManager* manager) {
    if (!m_toolCommand) return MS::kSuccess;
    // Read before the command is undone or finalized, because the pointer is dropped afterwards
    // and the result is still needed for the return value.
    const bool failed = m_toolCommand->searchFailed();
    // A stroke whose search failed gives back what its steps before did, and is no step.
    if (failed)
        m_toolCommand->undoIt();
    else
        m_toolCommand->finalize();
    m_toolCommand = nullptr;
    m_mouseDown = false;
    drawSmoother(manager);
    m_firstDrag = false;
    return failed ? MS::kFailure : MS::kSuccess;
}

MStatus YmMavoSmoothContext::doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_cursorX, m_cursorY);
    drawSmoother(manager);
    return MS::kSuccess;
}

// Viewport 2.0 events: the draw manager is valid for the call, so its address is passed on and not
// kept.
MStatus YmMavoSmoothContext::doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                     const MHWRender::MFrameContext&) {
    return doPressImpl(event, &drawMgr);
}
MStatus YmMavoSmoothContext::doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                       const MHWRender::MFrameContext&) {
    return doReleaseImpl(event, &drawMgr);
}
MStatus YmMavoSmoothContext::doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                    const MHWRender::MFrameContext&) {
    return doDragImpl(event, &drawMgr);
}
MStatus YmMavoSmoothContext::doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                                        const MHWRender::MFrameContext&) {
    return doPtrMovedImpl(event, &drawMgr);
}
// Legacy viewport events: the null manager sends drawSmoother() down its OpenGL path.
MStatus YmMavoSmoothContext::doPress(MEvent& event) { return doPressImpl(event, nullptr); }
MStatus YmMavoSmoothContext::doRelease(MEvent& event) { return doReleaseImpl(event, nullptr); }
MStatus YmMavoSmoothContext::doDrag(MEvent& event) { return doDragImpl(event, nullptr); }
MStatus YmMavoSmoothContext::doPtrMoved(MEvent& event) { return doPtrMovedImpl(event, nullptr); }
