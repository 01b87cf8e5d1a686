#include "mayasim/Interface.h"

#include <maya/MPxContext.h>

#include "ContextRegistry.h"
#include "InterfaceState.h"
#include "MelInterpreter.h"
#include "ToolEvents.h"
#include "detail/ComputationState.h"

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

std::vector<std::string> progressWindowCalls() { return MayaInternal::InterfaceState::instance().progressCalls; }

bool cancelProgress() {
    MayaInternal::ProgressState& p = MayaInternal::InterfaceState::instance().progress;
    if (!p.reserved || !p.started || !p.interruptable) return false;
    p.cancelled = true;
    return true;
}

void cancelProgressAtStatus(const std::string& status) {
    MayaInternal::InterfaceState::instance().cancelAtProgressStatus = status;
}

std::vector<std::string> computationCalls() {
    MayaInternal::ComputationState& s = MayaInternal::ComputationState::instance();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.calls;
}

void requestComputationInterrupt() {
    MayaInternal::ComputationState& s = MayaInternal::ComputationState::instance();
    std::lock_guard<std::mutex> guard(s.lock);
    s.interruptRequested = true;
}

MCursor currentCursor() {
    MPxContext* context = MayaInternal::ToolEvents::instance().current();
    return context ? MayaInternal::ContextAccess::cursor(*context) : MCursor::defaultCursor;
}

}  // namespace mayasim

namespace mayasim {

void makeControl(const std::string& command, const std::string& name) {
    MayaInternal::mel::Interpreter::instance().uiControls[name].command = command;
}

std::map<std::string, std::string> controlValues(const std::string& name) {
    const auto& controls = MayaInternal::mel::Interpreter::instance().uiControls;
    auto found = controls.find(name);
    return found == controls.end() ? std::map<std::string, std::string>() : found->second.values;
}

}  // namespace mayasim
