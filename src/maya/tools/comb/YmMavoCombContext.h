/*
 * Declares the Maya context behind the comb tool together with the option set it offers as command
 * flags. The context command passes flag edits and queries to the context, which hands them to its
 * own Options object; options declared with a callback name the function to notify. The context
 * also holds the stroke's targets, as fur nodes or as curve paths with matching components, and
 * the last press and brush positions. Mouse events reach one set of handlers whichever viewport
 * interface delivers them.
 */
#pragma once

// The comb tool's context: screen-space strokes over the fur node in groom phase and the selected NURBS
// curves. Buttons and modifier keys choose a comb stroke or an interactive change of radius, fall-off,
// root/tip weight or strength; the comb manipulator shows the brush and its action.

#include <maya/MDagPathArray.h>
#include <maya/MMessage.h>
#include <maya/MObjectArray.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>

#include "YmContextOptions.h"
#include "YmMavoToolContextCommand.h"
#include "YmMavoCombManip.h"

class YmMavoCombToolCommand;

namespace YmMavoCombContext_NS {

inline constexpr const char* YmContextName = "YmMavoCombContext";

// These free functions are declared ahead of YmMavoCombContext because the option declarations
// below name them before that class exists. They take the base MPxContext pointer for the same
// reason.
void groomModeUpdated(MPxContext* context);
void pullModeUpdated(MPxContext* context);
void strengthUpdated(MPxContext* context);
void radiusUpdated(MPxContext* context);
void fallOffUpdated(MPxContext* context);
void fallOffRampUpdated(MPxContext* context);
void curveFalloffUpdated(MPxContext* context);
void resetAction(MPxContext* context);
void floodAction(MPxContext* context);

// Each entry gives the option's name, short flag, long flag, default and callback. Where the
// callback is nullptr, no function is named to react to a change, so code that needs the value has
// to read it from the options.
YM_CONTEXT_STRING_OPTION(groomMode, "-gm", "-groomMode", "Comb", groomModeUpdated)
YM_CONTEXT_STRING_OPTION(pullMode, "-pm", "-pullMode", "both", pullModeUpdated)
YM_CONTEXT_OPTION(Double, strength, "-st", "-strength", 1.0, strengthUpdated)
YM_CONTEXT_OPTION(Double, radius, "-r", "-radius", 5.0, radiusUpdated)
YM_CONTEXT_OPTION(Double, fallOff, "-f", "-fallOff", 50.0, fallOffUpdated)
YM_CONTEXT_STRING_OPTION(fallOffRamp, "-fm", "-fallOffRamp", "1,0,1,0,1,1", fallOffRampUpdated)
YM_CONTEXT_OPTION(Long, reflect, "-re", "-reflect", 0, nullptr)
YM_CONTEXT_OPTION(Long, elementMode, "-em", "-elementMode", 0, nullptr)
YM_CONTEXT_OPTION(Boolean, preserveLength, "-pl", "-preserveLength", true, nullptr)
YM_CONTEXT_OPTION(Boolean, lockRoot, "-lr", "-lockRoot", true, nullptr)
YM_CONTEXT_OPTION(Boolean, backFaceCull, "-bf", "-backFaceCull", false, nullptr)
YM_CONTEXT_OPTION(Boolean, collideWithGeo, "-cg", "-collideWithGeo", false, nullptr)
YM_CONTEXT_OPTION(Double, floatRoot, "-fr", "-floatRoot", 0.001, nullptr)
YM_CONTEXT_OPTION(Double, alongCurveStrength, "-acs", "-alongCurveStrength", 0.05, curveFalloffUpdated)
YM_CONTEXT_OPTION(Double, reactivity, "-rct", "-reactivity", 0.05, nullptr)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", resetAction)
YM_CONTEXT_ACTION(flood, "-fl", "-flood", floodAction)

class Options : public YmContextOptionsManager,
                public Option_groomMode,
                public Option_pullMode,
                public Option_strength,
                public Option_radius,
                public Option_fallOff,
                public Option_fallOffRamp,
                public Option_reflect,
                public Option_elementMode,
                public Option_preserveLength,
                public Option_lockRoot,
                public Option_backFaceCull,
                public Option_collideWithGeo,
                public Option_floatRoot,
                public Option_alongCurveStrength,
                public Option_reactivity,
                public Option_reset,
                public Option_flood {
public:
    // A new option needs three matching entries: its declaration above, its Option_ base class and
    // its registration here.
    Options() {
        YM_CONTEXT_REGISTER(groomMode)
        YM_CONTEXT_REGISTER(pullMode)
        YM_CONTEXT_REGISTER(strength)
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(fallOff)
        YM_CONTEXT_REGISTER(fallOffRamp)
        YM_CONTEXT_REGISTER(reflect)
        YM_CONTEXT_REGISTER(elementMode)
        YM_CONTEXT_REGISTER(preserveLength)
        YM_CONTEXT_REGISTER(lockRoot)
        YM_CONTEXT_REGISTER(backFaceCull)
        YM_CONTEXT_REGISTER(collideWithGeo)
        YM_CONTEXT_REGISTER(floatRoot)
        YM_CONTEXT_REGISTER(alongCurveStrength)
        YM_CONTEXT_REGISTER(reactivity)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(flood)
    }
};

}  // namespace YmMavoCombContext_NS

/// The selected NURBS curves with their selected components (null for a whole curve or one below a group).
MStatus findSelectedCurves(MDagPathArray& paths, MObjectArray& components);

// Each context owns its options and targets, so two contexts created from the tool can hold
// different settings.
class YmMavoCombContext : public MPxContext {
public:
    YmMavoCombContext();
    ~YmMavoCombContext() override;

    void toolOnSetup(MEvent& event) override;
    void toolOffCleanup() override;
    // The overloads with a draw manager are the ones Viewport 2.0 calls. They ignore the drawing
    // arguments and forward to the plain overloads, so a change to stroke handling belongs in the
    // plain ones only.
    MStatus doPress(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doPress(event);
    }
    MStatus doRelease(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doRelease(event);
    }
    MStatus doDrag(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doDrag(event);
    }
    MStatus doPtrMoved(MEvent& event, MHWRender::MUIDrawManager&, const MHWRender::MFrameContext&) override {
        return doPtrMoved(event);
    }
    MStatus doPress(MEvent& event) override;
    MStatus doRelease(MEvent& event) override;
    MStatus doDrag(MEvent& event) override;
    MStatus doPtrMoved(MEvent& event) override;
    // Reports success without doing anything when the pointer enters a view.
    MStatus doEnterRegion(MEvent&) override { return MS::kSuccess; }
    void getClassName(MString& name) const override;

    void updateCombParameters();
    void updateMayaWidgets();
    void updateBrushPositionAndVisibility(MEvent& event);
    // The two arrays run in parallel: components[i] belongs to paths[i], and a null component
    // stands for the whole curve.
    void setCurveObjects(MDagPathArray& paths, MObjectArray& components);
    void setFurObjects(MObjectArray& objects);
    void clearSelection();
    // Both kinds of target can be present at once. The tool command then combs the curves and
    // leaves the fur nodes alone.
    bool hasNurbsTarget() const { return m_curvePaths.length() > 0; }
    bool hasFurTarget() const { return m_furTargets.length() > 0; }
    // Static with an untyped argument because Maya's message callbacks are plain functions that
    // receive client data as a void pointer.
    static void activeListChanged(void* context);

    static constexpr const char* kCommandSource = "src/maya/tools/comb/YmMavoCombContext";
    static MStatus _appendSyntax(MSyntax& syntax);
    MStatus _doEditFlags(MArgParser& parser) { return m_options.doEditFlags(parser); }
    MStatus _doQueryFlags(MArgParser& parser, MPxContextCommand& command) {
        return m_options.doQueryFlags(parser, command);
    }

    // Static members with the same names as the namespace functions above; being members, they can
    // reach the private state of a context.
    static void groomModeUpdated(MPxContext* context);
    static void pullModeUpdated(MPxContext* context);
    static void strengthUpdated(MPxContext* context);
    static void radiusUpdated(MPxContext* context);
    static void fallOffUpdated(MPxContext* context);
    static void fallOffRampUpdated(MPxContext* context);
    static void curveFalloffUpdated(MPxContext* context);
    static void resetAction(MPxContext* context);
    static void floodAction(MPxContext* context);

    // Returns the live options, not a copy, so a write through this reference changes the context
    // itself.
    YmMavoCombContext_NS::Options& options() { return m_options; }
    YmMavoCombManip* manipulator() const;
    int state() const { return m_state; }
    // These three return references to the context's own arrays. A caller that must keep the
    // targets across a selection change needs its own copy.
    const MObjectArray& furTargets() const { return m_furTargets; }
    const MDagPathArray& curvePaths() const { return m_curvePaths; }
    const MObjectArray& curveComponents() const { return m_curveComponents; }

private:
    YmMavoCombContext_NS::Options m_options;
    int m_state = 0;
    // Positions are shorts because Maya's MEvent reports view pixels in that type.
    short m_pressX = 0;
    short m_pressY = 0;
    short m_brushX = 0;
    short m_brushY = 0;
    float m_direction[2] = {0.0f, 0.0f};
    MObjectArray m_furTargets;
    MObjectArray m_curveComponents;
    MDagPathArray m_curvePaths;
    MObject m_manipNode = MObject::kNullObj;
    YmMavoCombManip* m_manip = nullptr;
    YmMavoCombToolCommand* m_toolCommand = nullptr;
    // Maya keeps calling a registered callback until it is removed by this id, so it must not
    // outlive the context it was registered for.
    MCallbackId m_selectionCallback = 0;
    bool m_hasSelectionCallback = false;
};

// The shared template is given the context type; this class adds only the creator, whose new
// object Maya takes over.
class YmMavoCombContextCommand : public YmMavoToolContextCommand<YmMavoCombContext> {
public:
    static void* creator() { return new YmMavoCombContextCommand; }
};
