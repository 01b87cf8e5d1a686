/*
 * Declares the smooth tool's options, the context that uses them and the MEL command that creates
 * it. The options are generated by macros and gathered in one Options object; their callbacks lead
 * back to static members of the context, which copy the values into plain fields. Mouse handlers
 * then read those fields, not the options. Two of the entries, flood and reset, are actions and
 * hold no value.
 */
#pragma once

// The smooth tool's context: a screen-space brush of a radius and fall-off ring in view pixels. Each drag
// step without modifiers hands the stroke's tool command one argument list; Shift and Ctrl drags resize.

#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"
#include "YmMavoContext.h"

// A forward declaration is enough, as this header handles the command through pointers.
class YmMavoSmoothToolCommand;

namespace YmMavoSmoothContext_NS {

// The option macros below may rely on this name being in scope, so it stays ahead of them.
inline constexpr const char* YmContextName = "YmMavoSmoothContext";

void updateParameters(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

// Each line gives the value type, the name, the short and long flag, the default and the callback.
// The defaults of the numeric and boolean options are repeated as initializers of the context's
// fields, so change both together.
YM_CONTEXT_OPTION(Long, radius, "-r", "-radius", 5, updateParameters)
YM_CONTEXT_OPTION(Long, fallOff, "-f", "-fallOff", 50, updateParameters)
YM_CONTEXT_OPTION(Long, smoothingMode, "-sm", "-smoothingMode", 0, updateParameters)
YM_CONTEXT_OPTION(Double, power, "-p", "-power", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, voxelScale, "-vs", "-voxelScale", 4.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, individualStrand, "-is", "-individualStrand", true, updateParameters)
YM_CONTEXT_STRING_OPTION(opacityRamp, "-op", "-opacityRamp", "1,0,1,0,1,1", updateParameters)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_fallOff,
                public Option_smoothingMode,
                public Option_power,
                public Option_voxelScale,
                public Option_individualStrand,
                public Option_opacityRamp,
                public Option_flood,
                public Option_reset {
public:
    // A new option needs its macro line, a base class above and a registration here; a value also
    // needs a field in the context and a line in copyOptions().
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(smoothingMode)
        YM_CONTEXT_REGISTER(power)
        YM_CONTEXT_REGISTER(voxelScale)
        YM_CONTEXT_REGISTER(individualStrand)
        YM_CONTEXT_REGISTER(opacityRamp)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoSmoothContext_NS

// Carries the state of one stroke from press to release. MPxContext is the second base, so a
// pointer to it has to be converted with static_cast, which adjusts the address and keeps null as
// null.
class YmMavoSmoothContext : public YmMavoContext, public MPxContext {
public:
    YmMavoSmoothContext();
    ~YmMavoSmoothContext() override;

    void toolOnSetup(MEvent& event) override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                       const MHWRender::MFrameContext& context) override;
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doPtrMoved(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    void getClassName(MString& name) const override;

    // A null manager selects the legacy OpenGL drawing.
    void drawSmoother(MHWRender::MUIDrawManager* manager);
    void updateMayaWidgets(bool feedback, bool sliders);
    // Gives the address of the field, not the command itself, so the holder sees the pointer
    // change as strokes begin and end, and must expect null between them.
    YmMavoSmoothToolCommand** toolCommand() { return &m_toolCommand; }

    static constexpr const char* kCommandSource = "src/maya/tools/smooth/YmMavoSmoothContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    // Edits reach m_options first; the working fields follow when updateParameters() runs.
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    static void updateParameters(MPxContext* context);
    static void floodAction(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoSmoothContext_NS::Options& options() { return m_options; }
    // The size the brush has now, including a resize by dragging that the option does not hold.
    int workingRadius() const { return m_radius; }
    int workingFallOff() const { return m_fallOff; }

private:
    // The shared bodies of the event overloads; the manager is null for legacy viewport events.
    MStatus doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doReleaseImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    void copyOptions();
    // A new tool command of the host, or null; its strand data start empty.
    YmMavoSmoothToolCommand* startCommand();

    YmMavoSmoothContext_NS::Options m_options;
    // Working copies of the options, refreshed by copyOptions().
    int m_radius = 5;
    int m_fallOff = 50;
    unsigned int m_smoothingMode = 0;
    double m_power = 1.0;
    double m_voxelScale = 4.0;
    // The point the rings are drawn around. It follows the pointer, except during a resize.
    short m_cursorX = 0;
    short m_cursorY = 0;
    // Where the last smoothing step ended, or the press if there was none; resizes measure their
    // distance from here.
    short m_lastX = 0;
    short m_lastY = 0;
    bool m_firstDrag = false;
    bool m_mouseDown = false;
    // The averaged movement per drag step in pixels, passed to the command.
    float m_smoothedDeltaX = 0.0f;
    float m_smoothedDeltaY = 0.0f;
    // Set by startCommand() and null again once a release or flood is done with it. Drag and
    // release test it, as the host may have returned no command.
    YmMavoSmoothToolCommand* m_toolCommand = nullptr;
    bool m_individualStrand = true;
    MString m_opacityRamp;
    // The radius and fall-off when the current resize began: taken when a resize starts within a press,
    // so a resize never starts from what an earlier press left.
    short m_radiusOld = 0;
    short m_fallOffOld = 0;
    // Set by the first resizing step and cleared by the next press, so the starting size is taken
    // once per press. They are separate because Shift can give way to Ctrl within one press, and
    // each size needs its own start.
    bool m_resizingRadius = false;
    bool m_resizingFallOff = false;
};

class YmMavoSmoothContextCommand : public YmMavoToolContextCommand<YmMavoSmoothContext> {
public:
    // Maya calls this to make the command and takes ownership of the result.
    static void* creator() { return new YmMavoSmoothContextCommand; }
};
