#include "mayasim/Interface.h"

#include <maya/MPxContext.h>

#include "ContextRegistry.h"
#include "InterfaceState.h"
#include "ToolEvents.h"

namespace mayasim {

FeedbackLine feedbackLine() {
    const MayaInternal::FeedbackState& f = MayaInternal::InterfaceState::instance().feedback;
    return FeedbackLine{f.title, f.format, f.values, f.show};
}

ProgressWindow progressWindow() {
    const MayaInternal::ProgressState& p = MayaInternal::InterfaceState::instance().progress;
    return ProgressWindow{p.reserved, p.started, p.minValue, p.maxValue, p.progress,
                          p.title,    p.status,  p.interruptable, p.cancelled};
}

bool cancelProgress() {
    MayaInternal::ProgressState& p = MayaInternal::InterfaceState::instance().progress;
    if (!p.reserved || !p.started || !p.interruptable) return false;
    p.cancelled = true;
    return true;
}

MCursor currentCursor() {
    MPxContext* context = MayaInternal::ToolEvents::instance().current();
    return context ? MayaInternal::ContextAccess::cursor(*context) : MCursor::defaultCursor;
}

}  // namespace mayasim
