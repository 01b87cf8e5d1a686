#pragma once

// The clump tool's context: it finds the groom from the selection, casts the pointer onto the groom's
// mesh, draws the elliptical brush there, sizes and turns the ellipse with modifier drags and runs the
// clump tool command. Create and manipulate actions are a press on the fur followed by Enter; a paint
// stroke runs the command at every drag, all of the stroke one undo step. The context follows the
// selection: a fur node means create, a clump curve or a clump curve set means manipulate.

#include <maya/MEvent.h>
#include <maya/MMessage.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MString.h>
#include <maya/MUIDrawManager.h>

#include "YmContextOptions.h"
#include "YmMavoClumpToolCommand.h"
#include "YmMavoContext.h"
#include "YmMavoToolContextCommand.h"

namespace YmMavoClumpToolContext_NS {

inline constexpr const char* YmContextName = "YmMavoClumpToolContext";

void updateParameters(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Long, createMode, "-c", "-createMode", 0, updateParameters)
YM_CONTEXT_OPTION(Long, manipulateMode, "-m", "-manipulateMode", 0, updateParameters)
YM_CONTEXT_OPTION(Long, paintMode, "-p", "-paintMode", 0, updateParameters)
YM_CONTEXT_OPTION(Long, addMode, "-ac", "-addMode", 0, updateParameters)
YM_CONTEXT_OPTION(Double, majorRadius, "-ar", "-majorRadius", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, minorRadius, "-ir", "-minorRadius", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, radiusDirection, "-rd", "-radiusDirection", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, clumpEffectRadius, "-cr", "-clumpEffectRadius", 1.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, returnToOriginal, "-ro", "-returnToOriginal", true, updateParameters)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_createMode,
                public Option_manipulateMode,
                public Option_paintMode,
                public Option_addMode,
                public Option_majorRadius,
                public Option_minorRadius,
                public Option_radiusDirection,
                public Option_clumpEffectRadius,
                public Option_returnToOriginal,
                public Option_reset {
public:
    Options() {
        YM_CONTEXT_REGISTER(createMode)
        YM_CONTEXT_REGISTER(manipulateMode)
        YM_CONTEXT_REGISTER(paintMode)
        YM_CONTEXT_REGISTER(addMode)
        YM_CONTEXT_REGISTER(majorRadius)
        YM_CONTEXT_REGISTER(minorRadius)
        YM_CONTEXT_REGISTER(radiusDirection)
        YM_CONTEXT_REGISTER(clumpEffectRadius)
        YM_CONTEXT_REGISTER(returnToOriginal)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoClumpToolContext_NS

class YmMavoClumpToolContext : public YmMavoContext, public MPxContext {
public:
    static const MString typeName;  ///< "ymMavoClumpToolContext"
    /// The most recently made clump tool context; null once it is gone.
    static YmMavoClumpToolContext* activeContext;

    YmMavoClumpToolContext();
    ~YmMavoClumpToolContext() override;

    void getClassName(MString& name) const override;
    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    void completeAction() override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                    const MHWRender::MFrameContext& context) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                   const MHWRender::MFrameContext& context) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                      const MHWRender::MFrameContext& context) override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                          const MHWRender::MFrameContext& context) override;

    void findFur();
    /// Runs the tool command at the current screen position; a paint stroke keeps its command open for
    /// the stroke's next drags.
    void executeCommand(bool keepOpen = false);
    void drawRadiusManip(MHWRender::MUIDrawManager* manager);
    void getCentralOfSelectedCurve();
    /// The modifier drag of the brush on the current values; false without a modifier or the left button.
    bool checkRadiusControlAdjustment(const MEvent& event);
    /// The brush and flags as the tool command takes them.
    YmMavoClumpToolOptions commandOptions() const;

    static void selectionChanged(void* context);
    static void updateParameters(MPxContext* context);
    static void resetAction(MPxContext* context);

    static constexpr const char* kCommandSource = "src/maya/tools/clump/YmMavoClumpToolContextCommand";
    /// The option flags, then -um/-clumpCurveSet_useMap.
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser);
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command);
    YmMavoClumpToolContext_NS::Options& options() { return m_options; }

    int createMode = 0;
    int manipulateMode = 0;
    int paintMode = 0;
    int addMode = 0;
    double majorRadius = 1.0;
    double minorRadius = 1.0;
    double radiusDirection = 0.0;
    MPoint centralPoint = MPoint(0.0, 0.0, 0.0, 1.0);
    double clumpEffectRadius = 1.0;
    bool returnToOriginal = true;

private:
    MStatus press(MEvent& event);
    MStatus doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus release();
    void castOntoMesh(MEvent& event);

    YmMavoClumpToolContext_NS::Options m_options;
    MCallbackId m_selectionCallbackId = 0;
    bool m_hasCallback = false;
    YmMavoClumpToolCommand* m_pendingCommand = nullptr;
};

class YmMavoClumpToolContextCommand : public YmMavoToolContextCommand<YmMavoClumpToolContext> {
public:
    static void* creator() { return new YmMavoClumpToolContextCommand; }
    /// Switches the paint map of the first selected clump curve set on or off (on makes the map of its
    /// active set).
    static MStatus SetUseMapOnSelectedClumpCurveSet(bool useMap);
    static MStatus GetUseMapOnSelectedClumpCurveSet(bool& useMap);
};
