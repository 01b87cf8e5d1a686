#include "InterfaceState.h"

#include <maya/MFeedbackLine.h>
#include <maya/MGlobal.h>
#include <maya/MProgressWindow.h>

#include <algorithm>

namespace MayaInternal {

InterfaceState& InterfaceState::instance() {
    static InterfaceState* state = new InterfaceState;
    return *state;
}

namespace {

ProgressState& pw() {
    return InterfaceState::instance().progress;
}

// Progress calls need the window reserved; reads answer with a status as well.
MStatus held() {
    return pw().reserved ? MStatus::kSuccess : MStatus::kFailure;
}

void clampProgress() {
    pw().progress = std::clamp(pw().progress, pw().minValue, std::max(pw().minValue, pw().maxValue));
}

}  // namespace

}  // namespace MayaInternal

using MayaInternal::InterfaceState;

MStatus MFeedbackLine::setFormat(const MString& format) {
    InterfaceState::instance().feedback.format = format.asChar();
    return MStatus::kSuccess;
}

MStatus MFeedbackLine::setTitle(const MString& title) {
    InterfaceState::instance().feedback.title = title.asChar();
    return MStatus::kSuccess;
}

MStatus MFeedbackLine::setValue(short index, double value) {
    if (index < 0) return MStatus::kInvalidParameter;
    InterfaceState::instance().feedback.values[index] = value;
    return MStatus::kSuccess;
}

void MFeedbackLine::clear() {
    auto& f = InterfaceState::instance().feedback;
    f.title.clear();
    f.format.clear();
    f.values.clear();
}

bool MFeedbackLine::showFeedback() {
    return InterfaceState::instance().feedback.show;
}

void MFeedbackLine::setShowFeedback(bool showFeedback) {
    InterfaceState::instance().feedback.show = showFeedback;
}

const char* MFeedbackLine::className() {
    return "MFeedbackLine";
}

bool MProgressWindow::reserve() {
    using MayaInternal::pw;
    if (MGlobal::mayaState() == MGlobal::kBatch || pw().reserved) return false;
    pw() = MayaInternal::ProgressState();
    pw().reserved = true;
    return true;
}

MStatus MProgressWindow::startProgress() {
    using MayaInternal::pw;
    if (!pw().reserved) return MStatus::kFailure;
    pw().started = true;
    pw().cancelled = false;
    return MStatus::kSuccess;
}

MStatus MProgressWindow::endProgress() {
    using MayaInternal::pw;
    if (!pw().reserved) return MStatus::kFailure;
    // Ending gives the window back.
    pw() = MayaInternal::ProgressState();
    return MStatus::kSuccess;
}

MStatus MProgressWindow::setProgressRange(const int minValue, const int maxValue) {
    using MayaInternal::pw;
    if (MStatus s = MayaInternal::held(); !s) return s;
    if (maxValue < minValue) return MStatus::kInvalidParameter;
    pw().minValue = minValue;
    pw().maxValue = maxValue;
    MayaInternal::clampProgress();
    return MStatus::kSuccess;
}

MStatus MProgressWindow::setProgressMin(const int minValue) {
    return setProgressRange(minValue, std::max(minValue, MayaInternal::pw().maxValue));
}

MStatus MProgressWindow::setProgressMax(const int maxValue) {
    return setProgressRange(std::min(maxValue, MayaInternal::pw().minValue), maxValue);
}

int MProgressWindow::progressMin(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MayaInternal::pw().minValue;
}

int MProgressWindow::progressMax(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MayaInternal::pw().maxValue;
}

MStatus MProgressWindow::setProgress(const int progress) {
    if (MStatus s = MayaInternal::held(); !s) return s;
    MayaInternal::pw().progress = progress;
    MayaInternal::clampProgress();
    MayaInternal::InterfaceState::instance().progressCalls.push_back("progress " +
                                                                     std::to_string(MayaInternal::pw().progress));
    return MStatus::kSuccess;
}

MStatus MProgressWindow::advanceProgress(const int amount) {
    if (MStatus s = MayaInternal::held(); !s) return s;
    const long long next = static_cast<long long>(MayaInternal::pw().progress) + amount;
    MayaInternal::pw().progress = static_cast<int>(std::clamp<long long>(next, INT32_MIN, INT32_MAX));
    MayaInternal::clampProgress();
    return MStatus::kSuccess;
}

int MProgressWindow::progress(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MayaInternal::pw().progress;
}

MStatus MProgressWindow::setTitle(const MString& title) {
    if (MStatus s = MayaInternal::held(); !s) return s;
    MayaInternal::pw().title = title.asChar();
    return MStatus::kSuccess;
}

MString MProgressWindow::title(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MString(MayaInternal::pw().title.c_str());
}

MStatus MProgressWindow::setProgressStatus(const MString& progressStatus) {
    if (MStatus s = MayaInternal::held(); !s) return s;
    MayaInternal::pw().status = progressStatus.asChar();
    MayaInternal::InterfaceState::instance().progressCalls.push_back("status " + MayaInternal::pw().status);
    // The test control's Escape: only a started, interruptable window is cancelled.
    std::string& cancelAt = MayaInternal::InterfaceState::instance().cancelAtProgressStatus;
    if (!cancelAt.empty() && cancelAt == MayaInternal::pw().status && MayaInternal::pw().started &&
        MayaInternal::pw().interruptable) {
        MayaInternal::pw().cancelled = true;
        cancelAt.clear();
    }
    return MStatus::kSuccess;
}

MString MProgressWindow::progressStatus(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MString(MayaInternal::pw().status.c_str());
}

MStatus MProgressWindow::setInterruptable(const bool value) {
    if (MStatus s = MayaInternal::held(); !s) return s;
    MayaInternal::pw().interruptable = value;
    return MStatus::kSuccess;
}

bool MProgressWindow::isInterruptable(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MayaInternal::pw().interruptable;
}

bool MProgressWindow::isCancelled(MStatus* ReturnStatus) {
    if (ReturnStatus) *ReturnStatus = MayaInternal::held();
    return MayaInternal::pw().cancelled;
}

const char* MProgressWindow::className() {
    return "MProgressWindow";
}
