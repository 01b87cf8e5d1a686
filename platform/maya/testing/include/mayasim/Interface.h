#pragma once
// Test control of the interface pieces tools use: the feedback line, the progress window and the cursor.
#include <maya/MCursor.h>
#include <maya/MStatus.h>

#include <map>
#include <string>

namespace mayasim {

struct FeedbackLine {
    std::string title;
    std::string format;
    std::map<int, double> values;
    bool shown = true;
};
FeedbackLine feedbackLine();

struct ProgressWindow {
    bool reserved = false;
    bool started = false;
    int minValue = 0;
    int maxValue = 0;
    int progress = 0;
    std::string title;
    std::string status;
    bool interruptable = false;
    bool cancelled = false;
};
ProgressWindow progressWindow();
// The user presses Escape: only a started, interruptable window is cancelled.
bool cancelProgress();

// The cursor of the current tool (the default cursor for built-in tools).
MCursor currentCursor();

}  // namespace mayasim
