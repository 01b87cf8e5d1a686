#pragma once
// Pointer events delivered to the current tool context, in one of the host's views, with the tool's
// setup and cleanup as the current tool changes. A left press on a handle of a manipulator the context
// holds goes to that manipulator instead, and so do the drags and the release that follow it.
#include <maya/MEvent.h>
#include <maya/MStatus.h>

#include <memory>
#include <string>
#include <vector>

namespace MayaInternal {

class ManipGesture;
struct FrameState;

struct ToolAccess {
    static void set(MEvent& e, short x, short y, int button, int modifiers) {
        e.fX = x;
        e.fY = y;
        e.fButton = button;
        e.fModifiers = modifiers;
    }
};

enum class PointerAction { Press, Drag, Release, Hold, Move, EnterRegion };

// What the tool drew as feedback during the last event.
struct ToolEventReport {
    std::vector<std::string> uiCalls;
    int uiPrimitives = 0;
};

class ToolEvents {
public:
    static ToolEvents& instance();
    MStatus deliver(PointerAction action, short x, short y, int button, int modifiers, unsigned int view,
                    ToolEventReport* report);
    // Enter, Escape and Delete/Backspace in a view.
    MStatus complete();
    MStatus abort();
    MStatus deleteAction();
    // The current context's object, set up (toolOnSetup) when it became current since the last event.
    MPxContext* current();
    void reset();

private:
    ToolEvents();
    // A press that picks a manipulator's handle, or an event of the gesture it began: true when the
    // manipulator took the event (its answer in `status`), false when the context is to have it.
    bool manipulatorEvent(PointerAction action, short x, short y, int button, unsigned int view,
                          MPxContext& context, const FrameState& frame, MStatus& status);
    ~ToolEvents();
    std::string fActiveName;
    // The manipulator handle a left press picked, which takes the drags and the release until the button
    // comes up; the context gets none of them.
    std::unique_ptr<ManipGesture> fGesture;
};

}  // namespace MayaInternal
