#pragma once

// The eccentricity tool's context: a surface brush whose strokes wave the strands under it with a sine of
// random frequency, amplitude and phase per strand (one tool command per stroke); a flood waves every
// chosen enabled strand at once.

#include <maya/MApiNamespace.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "YRandomizer.h"
#include "YmContextOptions.h"
#include "YmMavoContext.h"
#include "YmMavoToolContextCommand.h"

class YmMavoBrushManip;
class YmMavoEccentricityToolCommand;

namespace YmMavoEccentricityContext_NS {

inline constexpr const char* YmContextName = "YmMavoEccentricityContext";

void updateParameters(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 0.5, updateParameters)
YM_CONTEXT_STRING_OPTION(opacityRamp, "-op", "-opacityRamp", "0,0,2,1,1,2", updateParameters)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fr", "-fallOffRamp", "1,0,2,0,1,2", updateParameters)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 2.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, wavyMode, "-wm", "-wavyMode", false, updateParameters)
YM_CONTEXT_OPTION(Boolean, fixLength, "-fl", "-fixLength", false, updateParameters)
YM_CONTEXT_OPTION(Double, frequencyMax, "-fa", "-frequencyMax", 16.0, updateParameters)
YM_CONTEXT_OPTION(Double, frequencyMin, "-fi", "-frequencyMin", 4.0, updateParameters)
YM_CONTEXT_OPTION(Double, amplitudeMax, "-aa", "-amplitudeMax", 0.2, updateParameters)
YM_CONTEXT_OPTION(Double, amplitudeMin, "-ai", "-amplitudeMin", 0.1, updateParameters)
YM_CONTEXT_OPTION(Double, offsetMax, "-oa", "-offsetMax", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, offsetMin, "-oi", "-offsetMin", -1.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, randomizeFrequency, "-rf", "-randomizeFrequency", true, updateParameters)
YM_CONTEXT_OPTION(Boolean, randomizeAmplitude, "-ra", "-randomizeAmplitude", true, updateParameters)
YM_CONTEXT_OPTION(Boolean, randomizeOffset, "-ro", "-randomizeOffset", true, updateParameters)
YM_CONTEXT_OPTION(Boolean, mirror, "-m", "-mirror", true, updateParameters)
// "-e" is the host's edit flag.
YM_CONTEXT_OPTION(Double, effects, "-ef", "-effects", 100.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, handlePenetration, "-hp", "-handlePenetration", false, updateParameters)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
// "-f" and "-fl" are taken by fallOff and fixLength.
YM_CONTEXT_ACTION(flood, "-fd", "-flood", floodAction)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_opacityRamp,
                public Option_fallOffRamp,
                public Option_fallOff,
                public Option_wavyMode,
                public Option_fixLength,
                public Option_frequencyMax,
                public Option_frequencyMin,
                public Option_amplitudeMax,
                public Option_amplitudeMin,
                public Option_offsetMax,
                public Option_offsetMin,
                public Option_randomizeFrequency,
                public Option_randomizeAmplitude,
                public Option_randomizeOffset,
                public Option_mirror,
                public Option_effects,
                public Option_handlePenetration,
                public Option_reset,
                public Option_flood {
public:
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(opacityRamp)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(wavyMode)
        YM_CONTEXT_REGISTER(fixLength)
        YM_CONTEXT_REGISTER(frequencyMax)
        YM_CONTEXT_REGISTER(frequencyMin)
        YM_CONTEXT_REGISTER(amplitudeMax)
        YM_CONTEXT_REGISTER(amplitudeMin)
        YM_CONTEXT_REGISTER(offsetMax)
        YM_CONTEXT_REGISTER(offsetMin)
        YM_CONTEXT_REGISTER(randomizeFrequency)
        YM_CONTEXT_REGISTER(randomizeAmplitude)
        YM_CONTEXT_REGISTER(randomizeOffset)
        YM_CONTEXT_REGISTER(mirror)
        YM_CONTEXT_REGISTER(effects)
        YM_CONTEXT_REGISTER(handlePenetration)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(flood)
    }
};

}  // namespace YmMavoEccentricityContext_NS

class YmMavoEccentricityContext : public YmMavoContext, public MPxContext {
public:
    YmMavoEccentricityContext();
    ~YmMavoEccentricityContext() override;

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
    void updateMayaWidgets(bool feedback, bool sliders);
    /// The 14 arguments of one step at the cursor with the given radius.
    MArgList stepArguments(int x, int y, double stepRadius);

    static constexpr const char* kCommandSource = "src/maya/tools/eccentricity/YmMavoEccentricityContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }
    static void updateParameters(MPxContext* context);
    static void floodAction(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoEccentricityContext_NS::Options& options() { return m_options; }

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    MStatus ptrMovedImpl(MEvent& event);
    void pushBrush();

    YmMavoEccentricityContext_NS::Options m_options;
    YmMavoEccentricityToolCommand* m_toolCommand = nullptr;
    double m_offsetMin = -1.0, m_offsetMax = 1.0;
    MString m_opacityRamp;
    double m_frequencyMin = 4.0, m_frequencyMax = 16.0;
    double m_amplitudeMin = 0.1, m_amplitudeMax = 0.2;
    bool m_randomizeFrequency = true, m_randomizeAmplitude = true, m_randomizeOffset = true;
    bool m_wavyMode = false, m_fixLength = false;
    double m_effects = 100.0;
    bool m_mirror = true, m_handlePenetration = false;
    YmMavoBrushManip* m_brushManip = nullptr;
    MObject m_manipObject;
    YRandomizer m_randomizer{1};
};

class YmMavoEccentricityContextCommand : public YmMavoToolContextCommand<YmMavoEccentricityContext> {
public:
    static void* creator() { return new YmMavoEccentricityContextCommand; }
};
