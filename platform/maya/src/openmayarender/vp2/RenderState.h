#pragma once
// The renderer's own state behind the frame and draw contexts and the UI draw manager, and the one way the
// host's code reaches behind those classes.
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MPoint.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MStateManager.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <maya/MTypes.h>
#include <maya/MUIDrawManager.h>

#include <memory>
#include <string>
#include <vector>

namespace MayaInternal {

struct FrameState {
    MMatrix world;
    MMatrix view;
    MMatrix projection;
    int originX = 0, originY = 0, width = 0, height = 0;
    MDagPath camera;
    bool orthographic = false;
    double nearClip = 0.1, farClip = 10000.0;
    unsigned int displayStyle = MHWRender::MFrameContext::kGouraudShaded;
    MHWRender::MFrameContext::LightingMode lighting = MHWRender::MFrameContext::kLightDefault;
    unsigned int lightLimit = 8;
    unsigned int activeLights = 0;
    MUint64 frameStamp = 0;
    float globalLineWidth = 1.0f;
    // Samples per pixel of the frame's colour target (1 when it is not multisampled), and the state manager
    // the frame's draw contexts hand out.
    int samples = 1;
    MHWRender::MStateManager* stateManager = nullptr;
    // The pass the frame's draws belong to.
    MString passIdentifier;
    MStringArray passSemantics;
};

// One primitive the UI draw manager queued, with the state it was queued under.
struct UIPrimitive {
    enum Kind { Points, Lines, LineStrip, ClosedLine, Triangles, TriStrip };
    Kind kind = Lines;
    bool twoD = false;
    std::vector<MPoint> points;
    // One colour per point, or empty for `color`.
    std::vector<MColor> colors;
    MColor color;
    float lineWidth = 1.0f;
    float pointSize = 1.0f;
    unsigned int depthPriority = 0;
    // The drawable's selection name and whether a pick may choose it by that name.
    unsigned int name = 0;
    bool selectable = false;
};

struct UIRecording {
    // Every call made on the manager, by name, in order (calls outside a drawable included).
    std::vector<std::string> calls;
    std::vector<UIPrimitive> primitives;
    int drawables = 0;
    // Drawing calls made outside beginDrawable/endDrawable; they draw nothing.
    int outsideDrawable = 0;
    bool open = false;
    MColor color{1.0f, 1.0f, 1.0f, 1.0f};
    float lineWidth = 1.0f;
    float pointSize = 1.0f;
    unsigned int depthPriority = 0;
    unsigned int name = 0;
    bool selectable = false;
};

struct RenderAccess {
    static MHWRender::MFrameContext* frameContext(FrameState* state);
    static MHWRender::MDrawContext* drawContext(FrameState* state);
    static void destroy(MHWRender::MFrameContext* context);
    static MHWRender::MUIDrawManager* drawManager(UIRecording* recording);
    static void destroy(MHWRender::MUIDrawManager* manager);

    // The frame's state manager, starting from the frame's own rasterizer state; reset puts that state back
    // (after each draw, whatever the draw left).
    static MHWRender::MStateManager* stateManager(FrameState* state);
    static void destroy(MHWRender::MStateManager* manager);
    static void reset(MHWRender::MStateManager& manager);

    static bool alwaysDirty(const MHWRender::MPxDrawOverride& o) { return o.fAlwaysDirty; }
    static void invoke(MHWRender::MPxDrawOverride& o, MHWRender::MDrawContext& context, MUserData* data) {
        o.invokeTheCallback(context, data);
    }
};

// Draws what a UI recording holds into the current OpenGL context, as seen through the frame's matrices.
void replayUI(const UIRecording& recording, const FrameState& frame);

}  // namespace MayaInternal
