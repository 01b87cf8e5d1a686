/*
 * Declares the tool's options and the context that acts on them. Flags given to the context
 * command go through _doEditFlags and _doQueryFlags into one Options object, and most options name
 * a callback that receives the context as a plain MPxContext. Mouse events arrive through two sets
 * of overloads, and m_state holds the gesture in progress between press, drag and release. The
 * target fur node, the two manipulators and the last surface hit are kept as members, so they
 * outlast a single event.
 */
#pragma once
// The shot-sculpt tool's context: in the legacy viewport the artist picks strands of the selected fur node
// by painting with the surface brush over the fur or by a marquee beside it; the picks gather in the
// selection manipulator, and completing the tool (Enter) hands them with the chosen mode to one
// shot-sculpt command, one undo step. The middle button resizes or moves the brush. The tool works only
// while the fur node plays, and not in Viewport 2.0.
#include <maya/MApiNamespace.h>
#include <maya/MObject.h>
#include <maya/MObjectArray.h>
#include <maya/MPoint.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MVector.h>

#include "YmContextOptions.h"
#include "YmMavoSelectionManip.h"
#include "YmMavoToolContextCommand.h"

// Forward declarations are enough here because the header only holds pointers to these types. The
// selection manipulator is included in full because its nested SelectAdjust enum is used by value.
class YMavoFur;
class YmMavoBrushManip;
class YmMavoFurNode;
class YmMavoShotSculptToolCommand;

namespace YmMavoShotSculptContext_NS {

inline constexpr const char* YmContextName = "YmMavoShotSculptContext";

// These are declared ahead of the option lines that name them. They take the MPxContext base
// because the context class is not declared yet at this point.
void opacityUpdated(MPxContext* context);
void radiusUpdated(MPxContext* context);
void fallOffUpdated(MPxContext* context);
void fallOffRampUpdated(MPxContext* context);
void reflectUpdated(MPxContext* context);
void selectionColorUpdated(MPxContext* context);
void resetAction(MPxContext* context);
void floodAction(MPxContext* context);

// Each option line gives the name, short flag, long flag, default and change callback. The two
// mode options pass nullptr, so changing them notifies nobody; a new radius, by contrast, goes to
// radiusUpdated. The two action lines have a callback but no default.
YM_CONTEXT_OPTION(Long, selectMode, "-sm", "-selectMode", 0, nullptr)
YM_CONTEXT_STRING_OPTION(shotSculptMode, "-scm", "-shotSculptMode", "Zap", nullptr)
YM_CONTEXT_OPTION(Double, opacity, "-o", "-opacity", 1.0, opacityUpdated)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 1.0, radiusUpdated)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 0.0, fallOffUpdated)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fr", "-fallOffRamp", "1,0,2,0,1,2", fallOffRampUpdated)
YM_CONTEXT_OPTION(Long, reflect, "-re", "-reflect", 0, reflectUpdated)
YM_CONTEXT_STRING_OPTION(selectionColor, "-sc", "-selectionColor", "0,1,0", selectionColorUpdated)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)

class Options : public YmContextOptionsManager,
                public Option_selectMode,
                public Option_shotSculptMode,
                public Option_opacity,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_reflect,
                public Option_selectionColor,
                public Option_reset,
                public Option_flood {
public:
    // An option appears in three places: its macro line above, the base class list and this
    // constructor. Keep the three in step when adding or removing one.
    Options() {
        YM_CONTEXT_REGISTER(selectMode)
        YM_CONTEXT_REGISTER(shotSculptMode)
        YM_CONTEXT_REGISTER(opacity)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(reflect)
        YM_CONTEXT_REGISTER(selectionColor)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(flood)
    }
};

}  // namespace YmMavoShotSculptContext_NS

class YmMavoShotSculptContext : public MPxContext {
public:
    // The numbers are not contiguous: 4 has no name here. state() hands the value out as a plain
    // int, so renumbering affects callers that compare numbers.
    enum State { kIdle = 0, kStroke = 1, kMarquee = 2, kBrushEdit = 3, kBrushMove = 5 };

    YmMavoShotSculptContext();
    ~YmMavoShotSculptContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    // Maya calls the overloads with a draw manager in Viewport 2.0 and those taking only the event
    // in the legacy viewport.
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override;
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override;
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override;
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override;
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doPtrMoved(MEvent& event) override;
    MStatus doEnterRegion(MEvent& event) override;
    void completeAction() override;
    void getClassName(MString& name) const override;
    MStatus doEnterRegion(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override;

    static constexpr const char* kCommandSource = "src/maya/tools/shotSculpt/YmMavoShotSculptContextCommand";
    // Static, so the syntax can be extended without a context instance.
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    // The query also takes the command, because Maya returns a context query's result through the
    // context command.
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    /// Targets the first listed node when it is a fur node; hides both manipulators.
    void setObjects(MObjectArray& objects);
    // Tests only the node handle. It says nothing about m_furNode or m_fur, which are separate
    // pointers and can be null on their own.
    bool hasTarget() const { return !m_furNodeObject.isNull(); }
    void updateBrushPositionAndVisibility(MEvent& event);
    void updateBrushParameters();
    void updateMayaWidgets();
    MStatus applyStrokeToStrands();
    // Has the form of a Maya message callback with client data, so the context has to travel as
    // the untyped pointer.
    static void activeListChanged(void* context);

    // Static members match the option callback signature and, unlike the free functions above, can
    // reach private members such as floodStrands.
    static void brushSettingUpdated(MPxContext* context);
    static void selectionColorUpdated(MPxContext* context);
    static void resetAction(MPxContext* context);
    static void floodAction(MPxContext* context);

    YmMavoShotSculptContext_NS::Options& options() { return m_options; }
    YmMavoBrushManip* brushManipulator() const { return m_brush; }
    YmMavoSelectionManip* selectionManipulator() const { return m_selection; }
    int state() const { return m_state; }
    YmMavoSelectionManip::SelectAdjust selectAdjust() const { return m_adjust; }
    YmMavoShotSculptToolCommand* lastToolCommand() const { return m_lastCommand; }

private:
    MStatus pressImpl(MEvent& event);
    MStatus dragImpl(MEvent& event);
    MStatus releaseImpl(MEvent& event);
    // The edit mode a middle-button event asks for: Control+Shift both, Control fall-off, Shift radius;
    // without modifiers the brush moves instead (state 5).
    void chooseBrushEdit(MEvent& event);
    void applySelectionColour();
    void floodStrands();
    void hideManipulators();

    YmMavoShotSculptContext_NS::Options m_options;
    // An int rather than State, so assigning a State works directly but turning the number back
    // into a State needs a cast.
    int m_state = kIdle;
    YmMavoBrushManip* m_brush = nullptr;
    MObject m_brushObject;
    YmMavoSelectionManip* m_selection = nullptr;
    MObject m_selectionObject;
    YmMavoSelectionManip::SelectAdjust m_adjust = YmMavoSelectionManip::SelectAdjust::kReplace;
    // Pointer positions are shorts because MEvent::getPosition delivers them in that type.
    short m_pressX = 0, m_pressY = 0;
    short m_pointerX = 0, m_pointerY = 0;
    // Until a hit is recorded the point is the origin and the normal has zero length, which gives
    // no direction, so check this flag before using either.
    bool m_hit = false;
    MPoint m_hitPoint = MPoint(0.0, 0.0, 0.0, 1.0);
    MVector m_hitNormal = MVector(0.0, 0.0, 0.0);
    // The node handle, the node pointer and the fur pointer describe one target, so they must be
    // changed together.
    MObject m_furNodeObject;
    YmMavoFurNode* m_furNode = nullptr;
    YMavoFur* m_fur = nullptr;
    YmMavoShotSculptToolCommand* m_lastCommand = nullptr;
};

// The base template is given the context class and does the flag handling; only the creator has to
// be supplied here.
class YmMavoShotSculptContextCommand : public YmMavoToolContextCommand<YmMavoShotSculptContext> {
public:
    static void* creator() { return new YmMavoShotSculptContextCommand; }
};
