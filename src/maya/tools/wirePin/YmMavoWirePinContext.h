#pragma once

// The wire-pin tool's context. In creation mode a marquee over strands (or, for a pin, a click near one
// strand) builds the wire node that `wireMode` names for them at the release; in manipulation mode every drag
// over the groom runs the tool command on the selected pin or deformer node with the brush. The context
// follows the scene selection: a fur node switches it to creation, a pin or deformer node to manipulation.

#include <maya/MEvent.h>
#include <maya/MMessage.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MString.h>
#include <maya/MUIDrawManager.h>

#include <vector>

#include "YmContextOptions.h"
#include "YmMavoContext.h"
#include "YmMavoToolContextCommand.h"

class YMavoStrand;
class YmMavoWirePinToolCommand;

namespace YmMavoWirePinContext_NS {

inline constexpr const char* YmContextName = "YmMavoWirePinContext";

void updateWirePinParameters(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Long, wireMode, "-wm", "-wireMode", 0, updateWirePinParameters)
YM_CONTEXT_OPTION(Long, createMode, "-cm", "-createMode", 0, updateWirePinParameters)
YM_CONTEXT_OPTION(Long, selectionMode, "-sm", "-selectionMode", 0, updateWirePinParameters)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 1.0, updateWirePinParameters)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 0.0, updateWirePinParameters)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fm", "-fallOffRamp", "1,0,1,0,1,1", updateWirePinParameters)
YM_CONTEXT_OPTION(Long, degree, "-d", "-degree", 1, updateWirePinParameters)
YM_CONTEXT_OPTION(Boolean, highlight, "-hl", "-highlight", true, updateWirePinParameters)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_wireMode,
                public Option_createMode,
                public Option_selectionMode,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_degree,
                public Option_highlight,
                public Option_reset {
public:
    Options() {
        YM_CONTEXT_REGISTER(wireMode)
        YM_CONTEXT_REGISTER(createMode)
        YM_CONTEXT_REGISTER(selectionMode)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(degree)
        YM_CONTEXT_REGISTER(highlight)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoWirePinContext_NS

class YmMavoWirePinContext : public YmMavoContext, public MPxContext {
public:
    static const MString typeName;  ///< "ymMavoWirePinContext"

    YmMavoWirePinContext();
    ~YmMavoWirePinContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    void getClassName(MString& name) const override;
    MStatus doPtrMoved(MEvent& event) override;
    MStatus doPress(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                       const MHWRender::MFrameContext& context) override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                          const MHWRender::MFrameContext& context) override;

    static void updateWirePinParameters(MPxContext* context);
    static void resetAction(MPxContext* context);
    static void selectionChanged(void* context);

    static constexpr const char* kCommandSource = "src/maya/tools/wirePin/YmMavoWirePinContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }
    YmMavoWirePinContext_NS::Options& options() { return m_options; }

    /// The marquee's strands: only a marquee wider and taller than 4 pixels selects.
    /// `failed` is set when the screen search could not run (said to the user): the release then makes
    /// nothing.
    bool getSelectedStrands(MEvent& event, std::vector<YMavoStrand*>& strands, bool& failed);

    int wireMode = 0;
    int createMode = 0;
    int selectionMode = 0;
    long degree = 1;
    bool highlight = true;
    MString nodeTypeName;
    MString nodePlugName;
    short pressX = 0, pressY = 0;

private:
    void updateNodeType();
    // The brush under the cursor: point and normal on the fur node's mesh; true when it hits.
    bool brushUnderCursor(MEvent& event);
    MStatus findGroomOfSelectedWireNode();
    void drawMarqueeSelectBox(MEvent& event, MHWRender::MUIDrawManager* manager);
    // The options as the tool command takes them.
    void handOptions(YmMavoWirePinToolCommand& command) const;
    MStatus press(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus drag(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus release(MEvent& event);
    MStatus pointerMoved(MEvent& event, MHWRender::MUIDrawManager* manager);

    YmMavoWirePinContext_NS::Options m_options;
    YmMavoWirePinToolCommand* m_toolCommand = nullptr;
    MCallbackId m_selectionCallbackId = 0;
    bool m_hasCallback = false;
};

class YmMavoWirePinContextCommand : public YmMavoToolContextCommand<YmMavoWirePinContext> {
public:
    static void* creator() { return new YmMavoWirePinContextCommand; }
};
