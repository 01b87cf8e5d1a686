/*
 * Ties the bend tool's option flags to the pointer events that drive its command. Flag edits and
 * queries go to m_options, while strokes and floods send a separate set of plain fields, which
 * stepArguments packs into the list that YmMavoBendingToolCommand::redoIt reads back by position.
 * The order and number of arguments are therefore a contract between the two classes, and a list
 * of another length is refused. One command serves a whole stroke, because it carries its picked
 * strands, per-strand records and undo poses from step to step.
 */
#pragma once

// The bend tool's context: a surface brush on the fur's mesh. A press starts a bend command, every drag step
// over the mesh hands it one 30-argument list with the smoothed pointer movement, the release finalises it;
// in curve-creation mode a click lays a NURBS curve along the nearest strand instead.

#include <maya/MApiNamespace.h>
#include <maya/MDoubleArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "YmContextOptions.h"
#include "YmMavoContext.h"
#include "YmMavoToolContextCommand.h"

class YmMavoBendingToolCommand;
class YmMavoBrushManip;

namespace YmMavoBendingContext_NS {

inline constexpr const char* YmContextName = "YmMavoBendingContext";

// Declared ahead of the option macros, which name them as callbacks. They take the MPxContext base
// because the bend context itself is declared only further down, after the Options class it holds
// by value.
void updateParameters(MPxContext* context);
void floodAction(MPxContext* context);
void resetAction(MPxContext* context);

YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 0.5, updateParameters)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 2.0, updateParameters)
// "-e" is the host's edit flag.
YM_CONTEXT_OPTION(Double, effect, "-ef", "-effect", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, bendStart, "-bs", "-bendStart", 0.4, updateParameters)
YM_CONTEXT_OPTION(Double, bendEnd, "-be", "-bendEnd", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, bendAngleMin, "-bi", "-bendAngleMin", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, bendAngleMax, "-ba", "-bendAngleMax", 0.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, deform, "-d", "-deform", true, updateParameters)
YM_CONTEXT_OPTION(Double, tangentAngle, "-ta", "-tangentAngle", 0.0, updateParameters)
YM_CONTEXT_OPTION(Double, tangentBendStart, "-ts", "-tangentBendStart", 0.4, updateParameters)
YM_CONTEXT_OPTION(Double, tangentBendEnd, "-te", "-tangentBendEnd", 1.0, updateParameters)
YM_CONTEXT_OPTION(Double, tangentBendAngleMin, "-ti", "-tangentBendAngleMin", -2.0, updateParameters)
YM_CONTEXT_OPTION(Double, tangentBendAngleMax, "-tam", "-tangentBendAngleMax", 2.0, updateParameters)
YM_CONTEXT_OPTION(Boolean, alongBrush, "-ab", "-alongBrush", true, updateParameters)
YM_CONTEXT_OPTION(Boolean, curveBend, "-cb", "-curveBend", false, updateParameters)
YM_CONTEXT_OPTION(Boolean, createCurve, "-cc", "-createCurve", false, updateParameters)
YM_CONTEXT_OPTION(Boolean, absoluteArc, "-ac", "-absoluteArc", false, updateParameters)
YM_CONTEXT_OPTION(Boolean, globalAngle, "-ga", "-globalAngle", false, updateParameters)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-op", "-fallOffRamp", "1,0,2,0,1,2", updateParameters)
YM_CONTEXT_OPTION(Double, follicleAngleMin, "-fi", "-follicleAngleMin", 75.0, updateParameters)
YM_CONTEXT_OPTION(Double, follicleAngleMax, "-fa", "-follicleAngleMax", 85.0, updateParameters)
YM_CONTEXT_OPTION(Double, polarAngleMin, "-pi", "-polarAngleMin", -2.0, updateParameters)
YM_CONTEXT_OPTION(Double, polarAngleMax, "-pa", "-polarAngleMax", 2.0, updateParameters)
YM_CONTEXT_OPTION(Long, noiseMode, "-nm", "-noiseMode", 1, updateParameters)
YM_CONTEXT_OPTION(Double, noiseScale, "-ns", "-noiseScale", 1.0, updateParameters)
YM_CONTEXT_OPTION(Long, noiseOctaves, "-no", "-noiseOctaves", 8, updateParameters)
YM_CONTEXT_OPTION(Double, noisePersistence, "-np", "-noisePersistence", 0.5, updateParameters)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_fallOff,
                public Option_effect,
                public Option_bendStart,
                public Option_bendEnd,
                public Option_bendAngleMin,
                public Option_bendAngleMax,
                public Option_deform,
                public Option_tangentAngle,
                public Option_tangentBendStart,
                public Option_tangentBendEnd,
                public Option_tangentBendAngleMin,
                public Option_tangentBendAngleMax,
                public Option_alongBrush,
                public Option_curveBend,
                public Option_createCurve,
                public Option_absoluteArc,
                public Option_globalAngle,
                public Option_fallOffRamp,
                public Option_follicleAngleMin,
                public Option_follicleAngleMax,
                public Option_polarAngleMin,
                public Option_polarAngleMax,
                public Option_noiseMode,
                public Option_noiseScale,
                public Option_noiseOctaves,
                public Option_noisePersistence,
                public Option_flood,
                public Option_reset {
public:
    // A new option has to be added in three places: its macro, the base list and this constructor.
    // If it is to reach the strands it also needs a working-copy field and a position in the
    // argument list, changed in step with redoIt and kNumArgs.
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(effect)
        YM_CONTEXT_REGISTER(bendStart)
        YM_CONTEXT_REGISTER(bendEnd)
        YM_CONTEXT_REGISTER(bendAngleMin)
        YM_CONTEXT_REGISTER(bendAngleMax)
        YM_CONTEXT_REGISTER(deform)
        YM_CONTEXT_REGISTER(tangentAngle)
        YM_CONTEXT_REGISTER(tangentBendStart)
        YM_CONTEXT_REGISTER(tangentBendEnd)
        YM_CONTEXT_REGISTER(tangentBendAngleMin)
        YM_CONTEXT_REGISTER(tangentBendAngleMax)
        YM_CONTEXT_REGISTER(alongBrush)
        YM_CONTEXT_REGISTER(curveBend)
        YM_CONTEXT_REGISTER(createCurve)
        YM_CONTEXT_REGISTER(absoluteArc)
        YM_CONTEXT_REGISTER(globalAngle)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(follicleAngleMin)
        YM_CONTEXT_REGISTER(follicleAngleMax)
        YM_CONTEXT_REGISTER(polarAngleMin)
        YM_CONTEXT_REGISTER(polarAngleMax)
        YM_CONTEXT_REGISTER(noiseMode)
        YM_CONTEXT_REGISTER(noiseScale)
        YM_CONTEXT_REGISTER(noiseOctaves)
        YM_CONTEXT_REGISTER(noisePersistence)
        YM_CONTEXT_REGISTER(flood)
        YM_CONTEXT_REGISTER(reset)
    }
};

}  // namespace YmMavoBendingContext_NS

// MPxContext is the second base, so its address inside the object can differ from that of the
// whole. Callbacks that receive an MPxContext pointer must get back to this class through a real
// C++ cast, not a reinterpretation of the pointer.
class YmMavoBendingContext : public YmMavoContext, public MPxContext {
public:
    YmMavoBendingContext();
    ~YmMavoBendingContext() override;

    void getClassName(MString& name) const override;
    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    MStatus doPtrMoved(MEvent& event) override;
    MStatus doPress(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager& drawMgr,
                          const MHWRender::MFrameContext& context) override;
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
    /// A cubic NURBS curve through the strand nearest to the world-space point, selected with the fur.
    MStatus createCurveOnClick(const MPoint& point, const MVector& normal);
    void updateMayaWidgets(bool feedback, bool sliders);
    /// The knots of an open cubic through n points: 0 0 0, 1 .. n-4, then n-3 three times.
    static MDoubleArray curveKnots(std::size_t n);

    static constexpr const char* kCommandSource = "src/maya/tools/bend/YmMavoBendingContextCommand";
    // Static, so it describes the flags without any context's values; editing and querying below
    // work on one instance's m_options.
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    static void updateParameters(MPxContext* context);
    // The command recognises a flood by a negative radius. It then casts no rays, ignores the
    // pointer positions, turns alongBrush off, takes each strand's direction from noise at its
    // root and bends at full weight.
    static void floodAction(MPxContext* context);
    static void resetAction(MPxContext* context);

    YmMavoBendingContext_NS::Options& options() { return m_options; }
    /// The argument list of one step from the working copy: the given radius and pointer positions.
    MArgList stepArguments(double stepRadius, double x, double y, int previousX, int previousY,
                           bool sendAlongBrush) const;

    // The working copy of the options that strokes and floods send.
    int noiseMode = 0;
    // The fields are float while the options are double, so a value such as 0.4 arrives in the
    // command as about 0.400000006. Do not compare the two for exact equality.
    float noiseScale = 1.0f;
    int noiseOctaves = 8;
    float noisePersistence = 0.5f;
    // These initial values are not the option defaults (bendStart is 0 here, 0.4 there), so the
    // options must be copied in before a step is built from them.
    float bendStart = 0.0f, bendEnd = 1.0f, bendAngleMin = 0.0f, bendAngleMax = 0.0f;
    // Chooses the bender the command makes for each strand: the deform one when true, the
    // accumulating one when false.
    bool deform = true;
    float tangentAngle = 0.0f, tangentBendStart = 0.0f, tangentBendEnd = 1.0f;
    float tangentBendAngleMin = 0.0f, tangentBendAngleMax = 0.0f;
    // With curveBend on, the command bends along the first NURBS curve in the selection and bends
    // nothing if there is none.
    bool alongBrush = true, curveBend = false, createCurve = false, absoluteArc = false, globalAngle = false;
    float follicleAngleMin = 0.0f, follicleAngleMax = 0.0f, polarAngleMin = 0.0f, polarAngleMax = 0.0f;
    // Chance that an enabled strand takes part, drawn once per strand and then kept for the
    // stroke: 0.25 picks about a quarter, 1.0 picks all of them.
    float effect = 1.0f;

private:
    // The manager is a pointer because the event overloads without a draw manager have none to
    // pass, so code here must allow for null.
    MStatus doPressImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doDragImpl(MEvent& event, MHWRender::MUIDrawManager* manager);
    MStatus doReleaseImpl(MEvent& event);
    MStatus doPtrMovedImpl(MEvent& event);
    void copyOptions();
    // Both flags are needed: createCurve without curveBend leaves this false.
    bool curveCreation() const { return createCurve && curveBend; }

    YmMavoBendingContext_NS::Options m_options;
    // The same command must receive all steps of a stroke. It reshapes a strand again only when
    // the new weight exceeds the recorded one, and a fresh command would lose those records and
    // draw the affected strands anew. After finalize its redoIt replays stored poses instead of
    // reading arguments.
    YmMavoBendingToolCommand* m_toolCommand = nullptr;
    // Start pixel of the next step. The command truncates the current position to whole pixels, so
    // a move from 120 to 120.9 on the same row hits the same point twice, gives no direction and
    // bends nothing.
    short m_previousX = 0, m_previousY = 0;
    // Kept as float so that movement smaller than a pixel can be held between drag events.
    float m_smoothedDx = 0.0f, m_smoothedDy = 0.0f;
    bool m_firstDrag = false;
    YmMavoBrushManip* m_brushManip = nullptr;
    MObject m_brushManipObj;
};

class YmMavoBendingContextCommand : public YmMavoToolContextCommand<YmMavoBendingContext> {
public:
    // The host calls this through a plain function pointer and owns the object it returns.
    static void* creator() { return new YmMavoBendingContextCommand; }
};
