/*
 * Turns pointer events and option edits into dabs of a tool command. Option values reach a dab in
 * two steps: copyOptions copies them into plain members, and dabArguments packs those members for
 * the command, so any change to the options must be followed by copyOptions. A press creates the
 * command, plain drags feed it dabs, and the release either finalizes it or undoes it. The flood
 * runs the same command through its whole life in one call.
 */
#include "YmMavoColorContext.h"

#include <maya/M3dView.h>
#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>

#include <cstdint>

#include "YmMavoColorToolCommand.h"
#include "YmMavoContextHelpers.h"
#include "YmMavoToolIdentities.h"

namespace {

// Besides the four strings below, the command name taken from here also forms the script call in
// resetAction.
const YmMavoToolIdentity& kIdentity = YmMavoToolIdentities::kTools[YmMavoToolIdentities::Colour];
// Far beyond any view: the flood's dab reaches every strand on screen.
constexpr int kFloodRadius = 100000000;

}  // namespace

const MString YmMavoColorContext::typeName(kIdentity.contextCommand);
const MString YmMavoColorContext::TitleString(kIdentity.title);
const MString YmMavoColorContext::HelpString(kIdentity.help);
const MString YmMavoColorContext::XPMFileName(kIdentity.icon);

namespace YmMavoColorContext_NS {
// The option declarations in the header need callbacks before the context class exists, so these
// free functions stand in and forward to its static methods.
void updateParameters(MPxContext* context) { YmMavoColorContext::updateParameters(context); }
void floodAction(MPxContext* context) { YmMavoColorContext::floodAction(context); }
void resetAction(MPxContext* context) { YmMavoColorContext::resetAction(context); }
}  // namespace YmMavoColorContext_NS

YmMavoColorContext::YmMavoColorContext() {
    // Ties the options to this context before any of them is used.
    m_options.init(this);
    setTitleString(TitleString);
    // The ring drawn at the pointer takes the place of the cursor.
    setCursor(blankCursor());
    setImage(XPMFileName, MPxContext::kImage1);
}

YmMavoColorContext::~YmMavoColorContext() = default;

void YmMavoColorContext::getClassName(MString& name) const { name = typeName; }

// Being static, this has no context whose options it could use; a temporary set registers the same
// flags.
MStatus YmMavoColorContext::_appendSyntax(MSyntax& syntax) {
    YmMavoColorContext_NS::Options options;
    return options.appendSyntax(syntax);
}

void YmMavoColorContext::copyOptions() {
    // The radius is a 16-bit pixel count, as the events' positions are.
    m_brushRadius = static_cast<short>(m_options.getradius());
    m_paintMode = static_cast<int>(m_options.getpaintMode());
    const double root[4] = {m_options.getrootColorRed(), m_options.getrootColorGreen(), m_options.getrootColorBlue(),
                            m_options.getrootColorAlpha()};
    const double tip[4] = {m_options.gettipColorRed(), m_options.gettipColorGreen(), m_options.gettipColorBlue(),
                           m_options.gettipColorAlpha()};
    const double vertex[4] = {m_options.getvertexColorRed(), m_options.getvertexColorGreen(),
                              m_options.getvertexColorBlue(), m_options.getvertexColorAlpha()};
    for (int i = 0; i < 4; ++i) {
        m_rootColour[i] = float(root[i]);
        m_tipColour[i] = float(tip[i]);
        m_vertexColour[i] = float(vertex[i]);
    }
}

// The cast is unchecked, so the callback must only be given contexts of this class. Null is
// ignored.
void YmMavoColorContext::updateParameters(MPxContext* context) {
    if (auto* self = static_cast<YmMavoColorContext*>(context)) self->copyOptions();
}

void YmMavoColorContext::floodAction(MPxContext* context) {
    if (auto* self = static_cast<YmMavoColorContext*>(context)) self->floodColors();
}

// The defaults are saved as well as applied, because toolOnSetup reloads the preferences and would
// otherwise bring the old values back. The script call comes last, once options and members agree,
// and hands the current context to the tool's Values procedure.
void YmMavoColorContext::resetAction(MPxContext* context) {
    auto* self = static_cast<YmMavoColorContext*>(context);
    if (!self) return;
    self->m_options.resetOptions();
    self->m_options.saveToPreferences();
    self->copyOptions();
    MGlobal::executeCommand(MString(kIdentity.contextCommand) + "Values(`currentCtx`)", false, false);
}

// Defaults go in first so that loaded preferences have the last word; copyOptions then passes the
// result on to the members.
void YmMavoColorContext::toolOnSetup(MEvent&) {
    setHelpString(HelpString);
    m_options.resetOptions();
    m_options.loadFromPreferences();
    copyOptions();
}

MStatus YmMavoColorContext::doEnterRegion(MEvent&) { return setHelpString(HelpString); }

// The radius is an int, not a short like the brush radius, because the flood's value would not fit
// in 16 bits.
MArgList YmMavoColorContext::dabArguments(short x, short y, int radius) const {
    MArgList args;
    args.addArg(int(x));
    args.addArg(int(y));
    args.addArg(radius);
    args.addArg(m_paintMode);
    // Arguments 4 to 7 are the root colour, 8 to 11 the tip and 12 to 15 the vertex colour, each
    // as red, green, blue, alpha. The command reads arguments by position, so this order must
    // match it.
    for (const float* colour : {m_rootColour, m_tipColour, m_vertexColour})
        for (int i = 0; i < 4; ++i) args.addArg(double(colour[i]));
    return args;
}

void YmMavoColorContext::floodColors() {
    auto* command = static_cast<YmMavoColorToolCommand*>(newToolCommand());
    // Stored before the null test, so a failed creation also replaces the pointer to the previous
    // stroke's command.
    m_toolCommand = command;
    if (!command) return;
    command->doIt(dabArguments(0, 0, kFloodRadius));
    // A flood whose search failed painted nothing and is no step.
    if (!command->searchFailed()) command->finalize();
    refresh3dViews();
}

void YmMavoColorContext::updateMayaWidgets(bool feedback, bool slider) {
    if (feedback) {
        MFeedbackLine::setTitle("ymMavoColor");
        MFeedbackLine::setFormat("radius:^4.0f");
        MFeedbackLine::setValue(0, m_brushRadius);
    }
    if (!slider) return;
    int exists = 0;
    // The slider exists only while the tool's settings are on show, and editing a missing control
    // is a script error, so its existence is checked first.
    MGlobal::executeCommand("intSliderGrp -ex ymMavoColorContextRadiusSlider", exists, false, false);
    if (exists != 1) return;
    MString command("intSliderGrp -edit -value ");
    command += int(m_brushRadius);
    command += " ymMavoColorContextRadiusSlider";
    MGlobal::executeCommand(command, false, false);
}

void YmMavoColorContext::drawPaintCircle(MHWRender::MUIDrawManager* manager) {
    drawScreenRing(manager, m_brushX, m_brushY, m_brushRadius, getBrushRingColor(m_buttonDown, false), 2.0f);
}

MStatus YmMavoColorContext::doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_brushX, m_brushY);
    drawPaintCircle(manager);
    return MS::kSuccess;
}

MStatus YmMavoColorContext::doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    // A press paints nothing; it only marks where a resize would be measured from. Dabs come with
    // the drag events.
    event.getPosition(m_anchorX, m_anchorY);
    m_buttonDown = true;
    m_firstDrag = true;
    m_resizing = false;
    // This may be null; the drag and release handlers test it before use.
    m_toolCommand = static_cast<YmMavoColorToolCommand*>(newToolCommand());
    drawPaintCircle(manager);
    return MS::kSuccess;
}

MStatus YmMavoColorContext::doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    if (event.isModifierNone()) {
        event.getPosition(m_brushX, m_brushY);
        // A failed dab (no fur node selected) does not end the stroke: the next one looks again.
        if (m_toolCommand) m_toolCommand->doIt(dabArguments(m_brushX, m_brushY, m_brushRadius));
        // The anchor follows the brush, so a Shift-drag begun in mid-stroke measures from the last
        // dab and not from the press.
        m_anchorX = m_brushX;
        m_anchorY = m_brushY;
    } else if (event.isModifierShift()) {
        // The adjustment starts from the radius at its own first event, also when Shift comes only
        // after the stroke has painted.
        if (!m_resizing) {
            m_radiusOld = m_brushRadius;
            m_resizing = true;
        }
        // The position goes into locals so that the ring stays centred where it was while its
        // radius changes.
        short cx = 0, cy = 0;
        event.getPosition(cx, cy);
        // Moving right or towards smaller y enlarges the ring. From radius 10 and anchor (100,
        // 100), a pointer at (130, 95) gives 10 + 30 + 5 = 45; at (80, 100) it gives -10, which
        // the next line raises to 0.
        const auto radius = static_cast<std::int16_t>(m_radiusOld + (cx - m_anchorX) - (cy - m_anchorY));
        m_brushRadius = radius < 0 ? 0 : radius;
        updateMayaWidgets(true, true);
    } else {
        updateMayaWidgets(true, true);
    }
    drawPaintCircle(manager);
    m_firstDrag = false;
    return MS::kSuccess;
}

MStatus YmMavoColorContext::doReleaseImpl(MEvent& event, MHWRender::MUIDrawManager* manager) {
    event.getPosition(m_brushX, m_brushY);
    m_buttonDown = false;
    // A stroke whose search failed gives back what its dabs before painted, and is no step.
    const bool failed = m_toolCommand && m_toolCommand->searchFailed();
    // `failed` implies a command exists, so this branch needs no null test. A command is either
    // undone or finalized, never both.
    if (failed)
        m_toolCommand->undoIt();
    else if (m_toolCommand)
        m_toolCommand->finalize();
    drawPaintCircle(manager);
    m_firstDrag = false;
    return failed ? MS::kFailure : MS::kSuccess;
}
