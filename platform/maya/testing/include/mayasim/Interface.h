#pragma once
// Test control of the interface pieces tools use: the feedback line, the progress window and the cursor.
#include <maya/MCursor.h>
#include <maya/MStatus.h>

#include <map>
#include <string>
#include <vector>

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
// Every status text and progress value the progress window took, in order ("status <text>", "progress <n>"),
// since the session began.
std::vector<std::string> progressWindowCalls();

// MComputation as the interface sees it: every begin ("begin <progress bar> <interruptable> <wait cursor>",
// each 0 or 1), status text ("status <text>") and end ("end"), in order, since the session began.
std::vector<std::string> computationCalls();
// The user presses Escape: interruptable computations see an interrupt from then until the last running
// computation ends (one asked for while none runs waits for the next).
void requestComputationInterrupt();
// The user presses Escape: only a started, interruptable window is cancelled.
bool cancelProgress();
// The user presses Escape as soon as the progress window shows this status text (once; empty: never), so
// that a test stops a long command between its stages.
void cancelProgressAtStatus(const std::string& status);

// Interface controls, as an open tool-settings window holds them: a control of a command ("intSliderGrp",
// "radioButtonGrp" ...) made to exist by name, and the values scripts set on it by flag ("-value", "-sl").
// Controls never exist unless a test makes them; they are gone at the end of the session.
void makeControl(const std::string& command, const std::string& name);
std::map<std::string, std::string> controlValues(const std::string& name);

// The cursor of the current tool (the default cursor for built-in tools).
MCursor currentCursor();

}  // namespace mayasim
