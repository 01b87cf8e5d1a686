#pragma once
// Pointer events delivered to the current tool context, in one of the host's views, with the tool's
// setup and cleanup as the current tool changes.
#include <maya/MEvent.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

namespace MayaInternal {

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
    ToolEvents() = default;
    std::string fActiveName;
};

}  // namespace MayaInternal
