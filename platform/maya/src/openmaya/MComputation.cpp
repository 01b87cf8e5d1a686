#include <maya/MComputation.h>

#include <algorithm>

#include "detail/ComputationState.h"

using MayaInternal::ComputationState;

MComputation::MComputation() = default;

MComputation::~MComputation() {
    if (fActive) endComputation();
}

void MComputation::beginComputation(bool showProgressBar, bool isInterruptable, bool useWaitCursor) {
    ComputationState& state = ComputationState::instance();
    state.record(std::string("begin ") + (showProgressBar ? "1" : "0") + " " + (isInterruptable ? "1" : "0") + " " +
                 (useWaitCursor ? "1" : "0"));
    if (!fActive) {
        std::lock_guard<std::mutex> guard(state.lock);
        ++state.running;
    }
    fActive = true;
    fProgressBar = showProgressBar;
    fInterruptable = isInterruptable;
    fMin = 0;
    fMax = 100;
    fProgress = 0;
}

bool MComputation::isInterruptRequested() {
    if (!fActive || !fInterruptable) return false;
    ComputationState& state = ComputationState::instance();
    std::lock_guard<std::mutex> guard(state.lock);
    return state.interruptRequested;
}

void MComputation::endComputation() {
    ComputationState& state = ComputationState::instance();
    state.record("end");
    if (fActive) {
        std::lock_guard<std::mutex> guard(state.lock);
        --state.running;
        // The interrupt belonged to the computation the user saw running; it ends with the last one.
        if (state.running <= 0) {
            state.running = 0;
            state.interruptRequested = false;
        }
    }
    fActive = false;
}

MStatus MComputation::setProgressRange(const int minValue, const int maxValue) {
    if (!fActive || !fProgressBar || maxValue < minValue) return MStatus::kFailure;
    fMin = minValue;
    fMax = maxValue;
    fProgress = std::min(std::max(fProgress, fMin), fMax);
    return MStatus::kSuccess;
}

MStatus MComputation::setProgress(const int amount) {
    if (!fActive || !fProgressBar) return MStatus::kFailure;
    fProgress = std::min(std::max(amount, fMin), fMax);
    return MStatus::kSuccess;
}

int MComputation::progress(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fActive && fProgressBar ? MStatus::kSuccess : MStatus::kFailure;
    return fProgress;
}

int MComputation::progressMin(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fActive && fProgressBar ? MStatus::kSuccess : MStatus::kFailure;
    return fMin;
}

int MComputation::progressMax(MStatus* ReturnStatus) const {
    if (ReturnStatus) *ReturnStatus = fActive && fProgressBar ? MStatus::kSuccess : MStatus::kFailure;
    return fMax;
}

MStatus MComputation::setProgressStatus(const MString& status) {
    if (!fActive || !fProgressBar) return MStatus::kFailure;
    ComputationState::instance().record(std::string("status ") + status.asChar());
    return MStatus::kSuccess;
}

const char* MComputation::className() { return "MComputation"; }
