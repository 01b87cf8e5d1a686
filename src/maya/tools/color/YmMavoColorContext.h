/*
 * Declares the tool's option set, the context that paints with it and the command that creates the
 * context. The options are small classes joined by inheritance into one Options object, which the
 * context owns and mirrors in plain members for use during a stroke. Maya's two families of event
 * handlers, with and without a draw manager, lead to the same Impl methods, so both viewports
 * share one behaviour.
 */
#pragma once

// The colour tool's context: a screen-space ring follows the pointer, each plain drag event of a stroke
// is one dab of the stroke's tool command, which repaints the strands' display colours under the ring.
// Shift-drag resizes the ring; the flood action colours every strand in view in one step.

#include <maya/MArgList.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MUIDrawManager.h>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

class YmMavoColorToolCommand;

namespace YmMavoColorContext_NS {

inline constexpr const char* YmContextName = "YmMavoColorContext";

// Declared ahead of the option lines because those name them as callbacks.
void updateParameters(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

// Each line gives a value type, a name, the short and long flags, the default and the function to
// call on a change. The name also forms the base class Option_radius and the getter getradius that
// copyOptions uses. The defaults here are repeated in the context's member initialisers; keep the
// two in step.
YM_CONTEXT_OPTION(Long, radius, "-r", "-radius", 10, updateParameters)
YM_CONTEXT_OPTION(Long, paintMode, "-pm", "-paintMode", 0, updateParameters)
YM_CONTEXT_OPTION(Double, rootColorRed, "-rcr", "-rootColorRed", 0.8, updateParameters)
YM_CONTEXT_OPTION(Double, rootColorGreen, "-rcg", "-rootColorGreen", 0.5, updateParameters)
YM_CONTEXT_OPTION(Double, rootColorBlue, "-rcb", "-rootColorBlue", 0.2, updateParameters)
YM_CONTEXT_OPTION(Double, rootColorAlpha, "-rca", "-rootColorAlpha", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, tipColorRed, "-tcr", "-tipColorRed", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tipColorGreen, "-tcg", "-tipColorGreen", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tipColorBlue, "-tcb", "-tipColorBlue", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tipColorAlpha, "-tca", "-tipColorAlpha", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, vertexColorRed, "-vcr", "-vertexColorRed", 0.8, updateParameters)
YM_CONTEXT_OPTION(Double, vertexColorGreen, "-vcg", "-vertexColorGreen", 0.8, updateParameters)
YM_CONTEXT_OPTION(Double, vertexColorBlue, "-vcb", "-vertexColorBlue", 0.8, updateParameters)
YM_CONTEXT_OPTION(Double, vertexColorAlpha, "-vca", "-vertexColorAlpha", 1.0, updateParameters)
YM_CONTEXT_ACTION(flood, "-f", "-flood", floodAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_paintMode,
                public Option_rootColorRed,
                public Option_rootColorGreen,
                public Option_rootColorBlue,
                public Option_rootColorAlpha,
                public Option_tipColorRed,
                public Option_tipColorGreen,
                public Option_tipColorBlue,
                public Option_tipColorAlpha,
                public Option_vertexColorRed,
                public Option_vertexColorGreen,
                public Option_vertexColorBlue,
                public Option_vertexColorAlpha,
                public Option_flood,
                public Option_reset {
public:
    // A new option needs its declaration above, its base class in the list and a registration
    // here. One that affects painting also needs a member in the context and a line in
    // copyOptions.
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(paintMode)
        YM_CONTEXT_REGISTER(rootColorRed)
        YM_CONTEXT_REGISTER(rootColorGreen)
        YM_CONTEXT_REGISTER(rootColorBlue)
        YM_CONTEXT_REGISTER(rootColorAlpha)
        YM_CONTEXT_REGISTER(tipColorRed)
        YM_CONTEXT_REGISTER(tipColorGreen)
        YM_CONTEXT_REGISTER(tipColorBlue)
        YM_CONTEXT_REGISTER(tipColorAlpha)
        YM_CONTEXT_REGISTER(vertexColorRed)
        YM_CONTEXT_REGISTER(vertexColorGreen)
        YM_CONTEXT_REGISTER(vertexColorBlue)
        YM_CONTEXT_REGISTER(vertexColorAlpha)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoColorContext_NS

// m_options holds the settings as the user edits them, while the brush, mode and colour members
// are the working copies that dabs read. Event handlers never read m_options, so an edit takes
// effect only through copyOptions.
class YmMavoColorContext : public MPxContext {
public:
    static const MString typeName;  ///< "ymMavoColorContext"
    static const MString TitleString;
    static const MString HelpString;
    static const MString XPMFileName;

    YmMavoColorContext();
    ~YmMavoColorContext() override;

    void toolOnSetup(MEvent& event) override;
    // The overloads with a draw manager pass its address on, so that the ring can be drawn through
    // it.
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) override {
        return doPressImpl(event, &drawMgr);
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) override {
        return doReleaseImpl(event, &drawMgr);
    }
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr, const MHWRender::MFrameContext&) override {
        return doDragImpl(event, &drawMgr);
    }
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                       const MHWRender::MFrameContext&) override {
        return doPtrMovedImpl(event, &drawMgr);
    }
    // Without a draw manager the same handlers run with null, which every Impl method must accept.
    MStatus doPress(MEvent& event) override { return doPressImpl(event, nullptr); }
    MStatus doRelease(MEvent& event) override { return doReleaseImpl(event, nullptr); }
    MStatus doDrag(MEvent& event) override { return doDragImpl(event, nullptr); }
    MStatus doPtrMoved(MEvent& event) override { return doPtrMovedImpl(event, nullptr); }
    MStatus doEnterRegion(MEvent& event) override;
    // Entering the view needs no drawing, so this only forwards to the other overload.
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doEnterRegion(event);
    }
    void getClassName(MString& name) const override;

    static constexpr const char* kCommandSource = "src/maya/tools/color/YmMavoColorContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    // Edits land in m_options; the callback named for each value option leads back to copyOptions,
    // which brings the members up to date.
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    // Static and taking the base class pointer, to match the signature of the option callbacks.
    static void updateParameters(MPxContext* context);
    static void floodAction(MPxContext* context);
    static void resetAction(MPxContext* context);
    /// The flood: one dab at (0, 0) with a radius that reaches every strand in view, as one undo step.
    void floodColors();
    // The two flags act independently: `feedback` writes the radius to the feedback line, `slider`
    // pushes it to the settings slider and does nothing if that control does not exist.
    void updateMayaWidgets(bool feedback, bool slider);
    /// The ring; a null draw manager means the legacy viewport.
    void drawPaintCircle(MHWRender::MUIDrawManager* manager);

    YmMavoColorContext_NS::Options& options() { return m_options; }
    short brushRadius() const { return m_brushRadius; }
    // Returns the pointer by reference, so a caller can replace or clear the current command as
    // well as read it.
    YmMavoColorToolCommand*& toolCommand() { return m_toolCommand; }

private:
    MStatus doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doReleaseImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    // Has to be called after every change to m_options; until then dabs go on using the previous
    // values.
    void copyOptions();
    /// The sixteen dab arguments at the given centre and radius.
    MArgList dabArguments(short x, short y, int radius) const;

    YmMavoColorContext_NS::Options m_options;
    // Centre of the ring in view pixels. Pointer moves, plain drags and releases update it; a
    // Shift-drag leaves it alone.
    short m_brushX = 0;
    short m_brushY = 0;
    // A Shift-drag writes this member directly, and the next copyOptions replaces it with the
    // option's value.
    short m_brushRadius = 10;
    int m_paintMode = 0;
    // Colours are kept as red, green, blue, alpha floats, narrowed from the options' doubles. They
    // start at the options' defaults, so a context is usable before its first copyOptions.
    float m_rootColour[4] = {0.8f, 0.5f, 0.2f, 1.0f};
    float m_tipColour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    float m_vertexColour[4] = {0.8f, 0.8f, 0.8f, 1.0f};
    // The point a Shift-drag measures from: the press position at first, then the position of the
    // latest plain drag event.
    short m_anchorX = 0;
    short m_anchorY = 0;
    bool m_firstDrag = false;
    // Selects the ring's colour, so the user can tell a stroke from mere hovering.
    bool m_buttonDown = false;
    // The radius a Shift-drag adjusts from, taken at the first Shift drag event of each press.
    short m_radiusOld = 0;
    // True from the first Shift-drag event until the next press. While it is set, m_radiusOld
    // stays fixed, so each event computes the radius afresh from the start value and does not add
    // to the last result.
    bool m_resizing = false;
    // The command of the current or latest stroke or flood, obtained from newToolCommand. It can
    // be null, and the context never deletes it.
    YmMavoColorToolCommand* m_toolCommand = nullptr;
};

// The template supplies the command's behaviour for this context type; only the creator is
// specific to it.
class YmMavoColorContextCommand : public YmMavoToolContextCommand<YmMavoColorContext> {
public:
    // Has the plain function form that Maya expects when a plug-in registers a command; Maya takes
    // charge of the new object.
    static void* creator() { return new YmMavoColorContextCommand; }
};
