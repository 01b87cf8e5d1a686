#pragma once
// The host's Viewport 2.0 frame: each visible DAG object whose classification has a registered draw override
// gets one override instance, prepared when dirty (or always) and drawn into the current OpenGL context.
#include <maya/MColor.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MStatus.h>
#include <maya/MUserData.h>

#include <functional>
#include <memory>
#include <string>
#include <list>
#include <vector>

#include "vp2/RenderState.h"

namespace MayaInternal {

class ObjectImpl;

struct FrameRequest {
    MDagPath camera;
    int width = 0;
    int height = 0;
    unsigned int displayStyle = MHWRender::MFrameContext::kGouraudShaded;
    MColor background{0.0f, 0.0f, 0.0f, 1.0f};
    // Samples per pixel of the colour target; above 1 the frame is drawn multisampled and resolved.
    int samples = 0;
    // A selection pass instead of the colour pass.
    bool selectionPass = false;
};

// What one frame did, for test control.
struct FrameReport {
    int overridesCreated = 0;
    int prepared = 0;
    int drawn = 0;
    // What the UI draw managers of the frame recorded, in draw order.
    std::vector<std::string> uiCalls;
    int uiPrimitives = 0;
    // Manipulators the current tool showed in the frame.
    int manipulatorsDrawn = 0;
    FrameState frame;
};

// Draws the current tool's manipulators into a frame's UI draw manager and answers how many drew; the tool
// tier installs it, since tools live above the renderer.
using ManipulatorDrawer =
    std::function<int(MHWRender::MUIDrawManager& drawManager, const MHWRender::MFrameContext& frameContext)>;

class Viewport2 {
public:
    static Viewport2& instance();

    // Draws a frame into the OpenGL context current on this thread.
    MStatus render(const FrameRequest& request, FrameReport* report);
    void markDirty(const MObject& node);
    // Deletes the overrides (and kept data) of a plug-in's classifications, or all of them for "".
    void drop(const std::string& plugin);
    // The number of live override instances.
    size_t overrideCount() const { return fEntries.size(); }
    void setManipulatorDrawer(ManipulatorDrawer drawer) { fManipulatorDrawer = std::move(drawer); }

private:
    struct Entry {
        std::weak_ptr<ObjectImpl> node;
        const ObjectImpl* key = nullptr;
        MHWRender::MPxDrawOverride* override = nullptr;
        MUserData* data = nullptr;
        bool dirty = true;
        std::string plugin;
    };
    Viewport2() = default;
    Entry* entryFor(const MObject& node, const std::string& classification, FrameReport* report);
    void release(Entry& e);
    // A list, so that the entries a frame holds stay where they are while the frame makes new ones.
    std::list<Entry> fEntries;
    MUint64 fFrameStamp = 0;
    ManipulatorDrawer fManipulatorDrawer;
};

}  // namespace MayaInternal
