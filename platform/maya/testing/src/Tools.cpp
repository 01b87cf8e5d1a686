#include "mayasim/Tools.h"

#include "ContextRegistry.h"
#include "ToolEvents.h"

namespace mayasim {

namespace {

using MayaInternal::PointerAction;

MStatus send(PointerAction action, const PointerEvent& e, unsigned int view, ToolFeedback* feedback) {
    MayaInternal::ToolEventReport report;
    MStatus s = MayaInternal::ToolEvents::instance().deliver(action, e.x, e.y, e.button, e.modifiers, view, &report);
    if (feedback) {
        feedback->uiCalls = report.uiCalls;
        feedback->uiPrimitives = report.uiPrimitives;
    }
    return s;
}

}  // namespace

MStatus press(const PointerEvent& event, unsigned int view, ToolFeedback* feedback) {
    return send(PointerAction::Press, event, view, feedback);
}

MStatus drag(const PointerEvent& event, unsigned int view, ToolFeedback* feedback) {
    return send(PointerAction::Drag, event, view, feedback);
}

MStatus release(const PointerEvent& event, unsigned int view, ToolFeedback* feedback) {
    return send(PointerAction::Release, event, view, feedback);
}

MStatus hold(const PointerEvent& event, unsigned int view, ToolFeedback* feedback) {
    return send(PointerAction::Hold, event, view, feedback);
}

MStatus movePointer(const PointerEvent& event, unsigned int view, ToolFeedback* feedback) {
    return send(PointerAction::Move, event, view, feedback);
}

MStatus enterRegion(const PointerEvent& event, unsigned int view) {
    return send(PointerAction::EnterRegion, event, view, nullptr);
}

MStatus stroke(const std::vector<PointerEvent>& points, unsigned int view) {
    if (points.size() < 2) return MStatus::kInvalidParameter;
    MStatus s = press(points.front(), view);
    if (!s) return s;
    for (size_t i = 1; i + 1 < points.size() && s; ++i) s = drag(points[i], view);
    // The button comes up whatever the drags answered.
    const MStatus r = release(points.back(), view);
    return s ? r : s;
}

MStatus completeAction() {
    return MayaInternal::ToolEvents::instance().complete();
}

MStatus abortAction() {
    return MayaInternal::ToolEvents::instance().abort();
}

MStatus deleteAction() {
    return MayaInternal::ToolEvents::instance().deleteAction();
}

std::vector<std::string> toolJournal() {
    return MayaInternal::ContextRegistry::instance().journal();
}

void clearToolJournal() {
    MayaInternal::ContextRegistry::instance().clearJournal();
}

}  // namespace mayasim
