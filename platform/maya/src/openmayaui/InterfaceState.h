#pragma once
// What the interface's feedback line and progress window hold, for the host and test control.
#include <map>
#include <string>
#include <vector>

namespace MayaInternal {

struct FeedbackState {
    std::string title;
    std::string format;
    std::map<int, double> values;
    bool show = true;
};

struct ProgressState {
    bool reserved = false;
    bool started = false;
    int minValue = 0;
    int maxValue = 100;
    int progress = 0;
    std::string title;
    std::string status;
    bool interruptable = false;
    bool cancelled = false;
};

struct InterfaceState {
    static InterfaceState& instance();
    FeedbackState feedback;
    ProgressState progress;
    // A user who presses Escape once the progress window shows this status (empty: never).
    std::string cancelAtProgressStatus;
    // Every status text and progress value the progress window took, in order ("status <text>",
    // "progress <n>"), since the session began.
    std::vector<std::string> progressCalls;
    void reset() {
        feedback = FeedbackState();
        progress = ProgressState();
        progressCalls.clear();
    }
};

}  // namespace MayaInternal
