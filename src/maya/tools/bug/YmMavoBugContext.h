/*
 * Joins Maya's two families of event methods, with and without a draw manager, in one set of Impl
 * methods; the manager pointer is null for the family that has none. The options come first, with
 * free callback functions, because the option macros need those names before the class exists. The
 * context then keeps the options next to the ints derived from them, and the command class at the
 * end ties it to the shared context command template.
 */
#pragma once

// The bug tool's context: a screen-space circle follows the pointer, and every plain drag event of a
// stroke has the stroke's tool command report the strands under it on standard error. Shift-drag resizes
// the circle. Nothing is changed and nothing is undoable.

#include <maya/MArgList.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <maya/MUIDrawManager.h>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

namespace YmMavoBugContext_NS {

inline constexpr const char* YmContextName = "YmMavoBugContext";

// Forwarders to the static members of the class below, so that the option macros can name a
// callback while the class is still undeclared.
void updateParameters(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Long, radius, "-r", "-radius", 10, updateParameters)
YM_CONTEXT_OPTION(Long, bugMode, "-bm", "-bugMode", 0, updateParameters)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager, public Option_radius, public Option_bugMode, public Option_reset {
public:
    // Runs once per Options object, so the temporary made in _appendSyntax() has its flags
    // registered just as the context's own m_options has.
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(bugMode)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoBugContext_NS

class YmMavoBugContext : public MPxContext {
public:
    YmMavoBugContext();
    ~YmMavoBugContext() override;

    void toolOnSetup(MEvent& event) override;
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
    MStatus doPress(MEvent& event) override { return doPressImpl(event, nullptr); }
    MStatus doRelease(MEvent& event) override { return doReleaseImpl(event, nullptr); }
    MStatus doDrag(MEvent& event) override { return doDragImpl(event, nullptr); }
    MStatus doPtrMoved(MEvent& event) override { return doPtrMovedImpl(event, nullptr); }
    MStatus doEnterRegion(MEvent& event) override;
    // Both forms of the event share one body; the draw manager is not needed to set the help text.
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doEnterRegion(event);
    }
    void getClassName(MString& name) const override;

    static constexpr const char* kCommandSource = "src/maya/tools/bug/YmMavoBugContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    // The flag handlers work on this context's own m_options, unlike _appendSyntax(), which needs
    // no instance.
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }
    static void updateParameters(MPxContext* context);
    static void resetAction(MPxContext* context);
    void updateMayaWidgets(bool feedback, bool slider);

    // Returns the cached int, which is what the ring and the command arguments use.
    int radius() const { return m_radius; }
    int bugMode() const { return m_bugMode; }

private:
    MStatus doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doReleaseImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doPtrMovedImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    void drawCircle(MHWRender::MUIDrawManager* manager);

    YmMavoBugContext_NS::Options m_options;
    short m_cursorX = 0;
    short m_cursorY = 0;
    // Screen-space radius in view pixels, kept at 0 or above by the Shift-drag.
    int m_radius = 10;
    int m_bugMode = 0;
    // The point from which a Shift-drag measures; set at the press and moved along by plain drags.
    short m_anchorX = 0;
    short m_anchorY = 0;
    bool m_firstDrag = false;
    bool m_mouseDown = false;
    // The radius a Shift-drag adjusts from, taken at the first Shift drag event of each press.
    int m_radiusAtDragStart = 0;
    bool m_resizing = false;
    // Set from press to release and null otherwise; drags and the release test it before use.
    MPxToolCommand* m_toolCommand = nullptr;
};

class YmMavoBugContextCommand : public YmMavoToolContextCommand<YmMavoBugContext> {
public:
    // Maya receives the new object as a void pointer and takes over its lifetime.
    static void* creator() { return new YmMavoBugContextCommand; }
};
