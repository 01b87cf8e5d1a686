#pragma once
// Test control of tool contexts: pointer events sent to the current tool in one of the host's views, as a
// user's press, drags and release would come.
#include <maya/MEvent.h>
#include <maya/MStatus.h>

#include <string>
#include <vector>

namespace mayasim {

struct PointerEvent {
    short x = 0;
    short y = 0;
    MEvent::MouseButtonType button = MEvent::kLeftMouse;
    int modifiers = 0;
};

// What the tool queued on the UI draw manager during the last event.
struct ToolFeedback {
    std::vector<std::string> uiCalls;
    int uiPrimitives = 0;
};

// Single events to the current context (set up first when it became current since the last event).
MStatus press(const PointerEvent& event, unsigned int view = 0, ToolFeedback* feedback = nullptr);
MStatus drag(const PointerEvent& event, unsigned int view = 0, ToolFeedback* feedback = nullptr);
MStatus release(const PointerEvent& event, unsigned int view = 0, ToolFeedback* feedback = nullptr);
MStatus hold(const PointerEvent& event, unsigned int view = 0, ToolFeedback* feedback = nullptr);
MStatus movePointer(const PointerEvent& event, unsigned int view = 0, ToolFeedback* feedback = nullptr);
// The pointer enters the view at the event's position (the Viewport 2.0 form of the enter-region event).
MStatus enterRegion(const PointerEvent& event, unsigned int view = 0);
// A stroke: press at the first point, a drag at each middle point, release at the last (at least two
// points). The first failing event ends it, and a release still goes to the tool after a failed drag.
MStatus stroke(const std::vector<PointerEvent>& points, unsigned int view = 0);
// The lines the finalized strokes of this session echoed to the script history, oldest first (each
// runs as MEL).
std::vector<std::string> toolJournal();
void clearToolJournal();
// Enter, Escape and Delete in a view.
MStatus completeAction();
MStatus abortAction();
MStatus deleteAction();

}  // namespace mayasim
