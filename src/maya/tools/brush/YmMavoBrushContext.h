#pragma once

// The brush tool's context: a surface brush. A press starts a brush command; every drag step over the mesh
// appends the brush's surface point and normal to the command's stroke and hands it 16 arguments with the
// smoothed pointer movement and a seed of its own; the release finalises it.

#include <maya/MArgList.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "YRandomizer.h"
#include "YmContextOptions.h"
#include "YmMavoContext.h"
#include "YmMavoToolContextCommand.h"

class YmMavoBrushManip;
class YmMavoBrushToolCmd;

namespace YmMavoBrushContext_NS {

inline constexpr const char* YmContextName = "YmMavoBrushContext";

void updateParameters(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 0.5, updateParameters)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 2.0, updateParameters)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-op", "-fallOffRamp", "0,1,2,1,0,2", updateParameters)
YM_CONTEXT_OPTION(Double, offsetAngle, "-oa", "-offsetAngle", 0.0, updateParameters)
YM_CONTEXT_STRING_OPTION(offsetRamp, "-or", "-offsetRamp", "0,1,2,1,0,2", updateParameters)
YM_CONTEXT_OPTION(Double, opacity, "-oc", "-opacity", 1.0, updateParameters)
// "-op" and "-or" are the other two ramps'.
YM_CONTEXT_STRING_OPTION(opacityRamp, "-opr", "-opacityRamp", "0,1,2,1,0,2", updateParameters)
YM_CONTEXT_OPTION(Double, startBend, "-sb", "-startBend", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tangentVariationMin, "-tvi", "-tangentVariationMin", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tangentVariationMax, "-tva", "-tangentVariationMax", 0.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, mirror, "-mi", "-mirror", false, updateParameters)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_offsetAngle,
                public Option_offsetRamp,
                public Option_opacity,
                public Option_opacityRamp,
                public Option_startBend,
                public Option_tangentVariationMin,
                public Option_tangentVariationMax,
                public Option_mirror,
                public Option_reset {
public:
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(offsetAngle)
        YM_CONTEXT_REGISTER(offsetRamp)
        YM_CONTEXT_REGISTER(opacity)
        YM_CONTEXT_REGISTER(opacityRamp)
        YM_CONTEXT_REGISTER(startBend)
        YM_CONTEXT_REGISTER(tangentVariationMin)
        YM_CONTEXT_REGISTER(tangentVariationMax)
        YM_CONTEXT_REGISTER(mirror)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoBrushContext_NS

class YmMavoBrushContext : public YmMavoContext, public MPxContext {
public:
    static const char* const typeName;

    YmMavoBrushContext();
    ~YmMavoBrushContext() override;

    void getClassName(MString& name) const override;
    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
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

    void updateBrushPositionAndVisibility(MEvent& event);
    void updateBrushProperties();
    void updateMayaWidgets(bool feedback, bool sliders);

    static constexpr const char* kCommandSource = "src/maya/tools/brush/YmMavoBrushContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }
    static void updateParameters(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoBrushContext_NS::Options& options() { return m_options; }
    /// The arguments of the last stroke step (for inspection).
    const MArgList& lastStepArguments() const;

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    MStatus ptrMovedImpl(MEvent& event);

    YmMavoBrushContext_NS::Options m_options;
    YmMavoBrushToolCmd* m_toolCommand = nullptr;
    short m_previousX = 0, m_previousY = 0;
    bool m_freshStroke = false;
    float m_smoothedDx = 0.0f, m_smoothedDy = 0.0f;
    float m_offsetAngle = 0.0f;
    MString m_offsetRamp;
    MString m_opacityRamp;
    float m_startBend = 0.0f;
    float m_tangentVariationMin = 0.0f, m_tangentVariationMax = 0.0f;
    YRandomizer m_randomizer{0};
    bool m_mirror = false;
    YmMavoBrushManip* m_brushManip = nullptr;
    MObject m_manipObject;
    MArgList m_lastStep;
};

class YmMavoBrushContextCommand : public YmMavoToolContextCommand<YmMavoBrushContext> {
public:
    static void* creator() { return new YmMavoBrushContextCommand; }
};
