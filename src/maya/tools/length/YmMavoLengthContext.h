#pragma once

// The length tool's context: a surface brush that moves each enabled strand under it from its length at
// the stroke's first touch towards a target length (set, scale, sample, jitter, neighbour average, add,
// subtract) by the highest brush strength its root has met; optionally mirrored across an axis. A flood
// does the same to every enabled strand with the brush's centre strength; Shift samples the length under
// the brush; a middle drag resizes it.

#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

#include <cstdint>
#include <map>
#include <vector>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

class YMavoFur;
class YMavoStrand;
class YmMavoBrushManip;
class YmMavoLengthToolCommand;

namespace YmMavoLengthContext_NS {

inline constexpr const char* YmContextName = "YmMavoLengthContext";

void opacityUpdated(MPxContext* context);
void radiusUpdated(MPxContext* context);
void fallOffUpdated(MPxContext* context);
void fallOffRampUpdated(MPxContext* context);
void reflectUpdated(MPxContext* context);
void lengthUpdated(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Long, selectionMode, "-smr", "-selectionMode", 1, nullptr)
YM_CONTEXT_OPTION(Long, toolMode, "-tm", "-toolMode", 0, nullptr)
YM_CONTEXT_OPTION(Double, opacity, "-o", "-opacity", 1.0, opacityUpdated)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 0.5, radiusUpdated)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 2.0, fallOffUpdated)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fr", "-fallOffRamp", "1,0,2,0,1,2", fallOffRampUpdated)
YM_CONTEXT_OPTION(Double, scale, "-s", "-scale", 1.2, nullptr)
YM_CONTEXT_OPTION(Double, lowJitter, "-lj", "-lowJitter", 0.9, nullptr)
YM_CONTEXT_OPTION(Double, highJitter, "-hj", "-highJitter", 1.1, nullptr)
YM_CONTEXT_OPTION(Double, effects, "-ef", "-effects", 100.0, nullptr)
YM_CONTEXT_OPTION(Long, reflect, "-re", "-reflect", 0, reflectUpdated)
YM_CONTEXT_OPTION(Double, length, "-l", "-length", 1.0, lengthUpdated)
YM_CONTEXT_OPTION(Long, noiseMode, "-nm", "-noiseMode", 0, nullptr)
YM_CONTEXT_OPTION(Double, noiseScale, "-ns", "-noiseScale", 1.0, nullptr)
YM_CONTEXT_OPTION(Long, noiseOctaves, "-no", "-noiseOctaves", 8, nullptr)
YM_CONTEXT_OPTION(Double, noisePersistence, "-np", "-noisePersistence", 0.5, nullptr)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
YM_CONTEXT_ACTION(help, "-h", "-help", nullptr)

class Options : public YmContextOptionsManager,
                public Option_selectionMode,
                public Option_toolMode,
                public Option_opacity,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_scale,
                public Option_lowJitter,
                public Option_highJitter,
                public Option_effects,
                public Option_reflect,
                public Option_length,
                public Option_noiseMode,
                public Option_noiseScale,
                public Option_noiseOctaves,
                public Option_noisePersistence,
                public Option_flood,
                public Option_reset,
                public Option_help {
public:
    Options() {
        YM_CONTEXT_REGISTER(selectionMode)
        YM_CONTEXT_REGISTER(toolMode)
        YM_CONTEXT_REGISTER(opacity)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(scale)
        YM_CONTEXT_REGISTER(lowJitter)
        YM_CONTEXT_REGISTER(highJitter)
        YM_CONTEXT_REGISTER(effects)
        YM_CONTEXT_REGISTER(reflect)
        YM_CONTEXT_REGISTER(length)
        YM_CONTEXT_REGISTER(noiseMode)
        YM_CONTEXT_REGISTER(noiseScale)
        YM_CONTEXT_REGISTER(noiseOctaves)
        YM_CONTEXT_REGISTER(noisePersistence)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(help)
    }
};

}  // namespace YmMavoLengthContext_NS

class YmMavoLengthContext : public MPxContext {
public:
    /// What a stroke remembers of a strand from its first touch.
    struct PerStrandData {
        float startLength = 0.0f;
        float targetLength = 0.0f;
        float strength = 0.0f;
        bool applied = false;
        bool skipped = false;
    };
    /// The settings a length operation reads.
    struct Operation {
        int mode = 1;
        float length = 1.0f, scale = 1.2f, lowJitter = 0.9f, highJitter = 1.1f;
    };

    YmMavoLengthContext();
    ~YmMavoLengthContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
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

    /// The target of one strand of length len: `sample` for operation 2, `jitter` (in [0, 1]) for 3,
    /// `neighbours` (the mean of its nearest strands) for 4; never below 0.001.
    static float targetLength(const Operation& op, float len, float sample, float jitter, float neighbours);

    MStatus applyStrokeToStrands();
    MStatus setAllStrands();
    /// The mean length under the brush (all strands with `allStrands`); 1 when no strand counts.
    float sampleStrandLengthData(MPoint point, bool allStrands);
    /// Strands whose roots lie within `radius` world units of the point, weighed by that world distance.
    bool searchForStrands(const MPoint& worldPoint, float radius, int maxCount,
                          std::vector<YMavoStrand*>& strands, std::vector<float>* weights, bool allStrands);
    void setObjects(const MObjectArray& objects);
    bool hasTarget() const { return !m_targetObject.isNull(); }
    void updateBrushParameters();
    void updateBrushPositionAndVisibility(MEvent& event);
    void updateMayaWidgets();
    MStatus clearStoredStrandData();

    static constexpr const char* kCommandSource = "src/maya/tools/length/YmMavoLengthContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }
    static void brushSettingUpdated(MPxContext* context);
    static void floodAction(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoLengthContext_NS::Options& options() { return m_options; }
    YmMavoBrushManip* manipulator() const { return m_brushManip; }

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    MStatus ptrMovedImpl(MEvent& event);
    void drawNoiseOffset();
    void editBrushFromModifiers(MEvent& event);
    void resizeBrush();
    void sampleIntoLengthOption();
    Operation readOperation(float& effectsProbability) const;
    float jitterValue(const YMavoStrand& strand) const;
    float neighbourAverage(const YMavoStrand& strand);
    void toLocal(const MPoint& world, Yvec3<float>& local) const;
    Yvec3<float> rootInWorld(const YMavoStrand& strand) const;
    void applyLength(YMavoStrand& strand, float newLength, long long toolMode);

    YmMavoLengthContext_NS::Options m_options;
    unsigned int m_pressState = 0;
    YmMavoBrushManip* m_brushManip = nullptr;
    MObject m_manipObject;
    short m_pressX = 0, m_pressY = 0, m_cursorX = 0, m_cursorY = 0;
    bool m_brushOnFur = false;
    MPoint m_brushPoint;
    MVector m_brushNormal;
    MObject m_targetObject;
    YMavoFur* m_targetFur = nullptr;
    // The stroke's records in first-touch order with their strand indices (an index, not a strand, so that
    // a regrowth while the tool is active leaves nothing dangling), found through one slot per strand index
    // (the record's place plus one, 0 for none), and their places in index order.
    std::vector<PerStrandData> m_records;
    std::vector<std::uint64_t> m_recordIndex;
    std::vector<std::uint32_t> m_slots;
    std::vector<std::uint32_t> m_order;
    // Per strand index, whether the step's strands hold it (all clear between steps).
    std::vector<unsigned char> m_listed;
    std::vector<YMavoStrand*> m_stepStrands;
    std::vector<float> m_stepWeights;
    YmMavoLengthToolCommand* m_toolCommand = nullptr;
    float m_noiseOffset[3] = {0.0f, 0.0f, 0.0f};
};

class YmMavoLengthContextCommand : public YmMavoToolContextCommand<YmMavoLengthContext> {
public:
    static void* creator() { return new YmMavoLengthContextCommand; }
};
