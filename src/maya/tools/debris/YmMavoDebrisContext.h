#pragma once
// The debris tool's context: a surface brush over the growth mesh of the fur node that the selected debris
// node feeds. Strands under a left-button stroke get one more debris instance each, or lose one; the middle
// button resizes or moves the brush. The flood, the trim to a maximum per strand and the clearing of manual
// edits are actions of the tool settings. Each stroke and each action is one debris tool command.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MVector.h>

#include <orvo/Yvec3.h>

#include <set>
#include <vector>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"

class YMavoFur;
class YMavoStrand;
class YmMavoBrushManip;
class YmMavoDebrisNode;
class YmMavoDebrisToolCommand;
class YmMavoFurNode;

namespace YmMavoDebrisContext_NS {

inline constexpr const char* YmContextName = "YmMavoDebrisContext";

void opacityUpdated(MPxContext* context);
void radiusUpdated(MPxContext* context);
void fallOffUpdated(MPxContext* context);
void fallOffRampUpdated(MPxContext* context);
void reflectUpdated(MPxContext* context);
void clearManualEditsAction(MPxContext* context);
void resetAction(MPxContext* context);
void floodAction(MPxContext* context);
void applyMaxInstancesPerStrandAction(MPxContext* context);

YM_CONTEXT_OPTION(Long, mode, "-md", "-mode", 0, nullptr)
YM_CONTEXT_OPTION(Long, maxInstancesPerStrand, "-mis", "-maxInstancesPerStrand", 1, nullptr)
YM_CONTEXT_OPTION(Double, opacity, "-o", "-opacity", 1.0, opacityUpdated)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 1.0, radiusUpdated)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 0.0, fallOffUpdated)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fr", "-fallOffRamp", "1,0,2,0,1,2", fallOffRampUpdated)
YM_CONTEXT_OPTION(Long, reflect, "-re", "-reflect", 0, reflectUpdated)
YM_CONTEXT_ACTION(clearManualEdits, "-cme", "-clearManualEdits", clearManualEditsAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)
YM_CONTEXT_ACTION(applyMaxInstancesPerStrand, "-amis", "-applyMaxInstancesPerStrand", applyMaxInstancesPerStrandAction)

class Options : public YmContextOptionsManager,
                public Option_mode,
                public Option_maxInstancesPerStrand,
                public Option_opacity,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_reflect,
                public Option_clearManualEdits,
                public Option_reset,
                public Option_flood,
                public Option_applyMaxInstancesPerStrand {
public:
    Options() {
        YM_CONTEXT_REGISTER(mode)
        YM_CONTEXT_REGISTER(maxInstancesPerStrand)
        YM_CONTEXT_REGISTER(opacity)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(reflect)
        YM_CONTEXT_REGISTER(clearManualEdits)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(applyMaxInstancesPerStrand)
    }
};

}  // namespace YmMavoDebrisContext_NS

class YmMavoDebrisContext : public MPxContext {
public:
    enum State { kIdle = 0, kBrushEdit, kStroke, kBrushMove };

    static const MString typeName;  ///< "ymMavoDebrisContext"
    static const MString TitleString;
    static const MString HelpString;
    static const MString XPMFileName;

    YmMavoDebrisContext();
    ~YmMavoDebrisContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return pressImpl(event);
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return releaseImpl(event);
    }
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return dragImpl(event);
    }
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return ptrMovedImpl(event);
    }
    MStatus doPress(MEvent& event) override { return pressImpl(event); }
    MStatus doRelease(MEvent& event) override { return releaseImpl(event); }
    MStatus doDrag(MEvent& event) override { return dragImpl(event); }
    MStatus doPtrMoved(MEvent& event) override { return ptrMovedImpl(event); }
    MStatus doEnterRegion(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doEnterRegion(event);
    }
    void getClassName(MString& name) const override;

    static constexpr const char* kCommandSource = "src/maya/tools/debris/YmMavoDebrisContextCommand";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    /// Targets the first listed node when it is a debris node whose toFurNode feeds a fur node.
    void setObjects(MObjectArray& debrisNodes);
    bool hasTarget() const { return !m_furNodeObject.isNull() && !m_debrisNodeObject.isNull(); }
    void updateBrushPositionAndVisibility(MEvent& event);
    MStatus applyStrokeToStrands();
    /// Appends the enabled strands whose roots lie within `radius` of the world-space point, and those
    /// about its mirror image when the brush mirrors.
    void searchForStrands(const Yvec3<float>& centre, float radius, std::vector<YMavoStrand*>& list);
    void updateBrushParameters();
    void updateMayaWidgets();
    MStatus clearStoredStrandStrokeData();
    static void activeListChanged(void* context);

    static void brushSettingUpdated(MPxContext* context);
    static void floodAction(MPxContext* context);
    static void applyMaxInstancesPerStrandAction(MPxContext* context);
    static void clearManualEditsAction(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoDebrisContext_NS::Options& options() { return m_options; }
    YmMavoBrushManip* manipulator() const { return m_brush; }
    int state() const { return m_state; }
    const std::set<int>& strokeSet() const { return m_strokeSet; }

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    MStatus ptrMovedImpl(MEvent& event);
    // The state and brush edit mode a middle press (or a middle drag) takes from the modifiers.
    void chooseBrushEdit(MEvent& event);
    // d: a hundredth of a world unit per pixel moved right since the press.
    float brushEditDelta() const;
    void floodStrands();
    void trimStrands();
    // A new command for the target node, given the strands as one edit, redone and finalised.
    void runCommand(bool additions, MIntArray& strands, bool applyToNode);
    int numInstancesOnStrand(int strand) const;

    YmMavoDebrisContext_NS::Options m_options;
    int m_state = kIdle;
    YmMavoBrushManip* m_brush = nullptr;
    MObject m_brushObject;
    short m_pressX = 0, m_pressY = 0;
    short m_pointerX = 0, m_pointerY = 0;
    bool m_overSurface = false;
    MPoint m_surfacePoint = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_surfaceNormal = MVector(0.0, 0.0, 0.0);
    MObject m_furNodeObject;
    MObject m_debrisNodeObject;
    YmMavoDebrisNode* m_debrisNode = nullptr;
    YmMavoFurNode* m_furNode = nullptr;
    YMavoFur* m_fur = nullptr;
    std::set<int> m_strokeSet;
    YmMavoDebrisToolCommand* m_currentCommand = nullptr;
};

class YmMavoDebrisContextCommand : public YmMavoToolContextCommand<YmMavoDebrisContext> {
public:
    static void* creator() { return new YmMavoDebrisContextCommand; }
};
