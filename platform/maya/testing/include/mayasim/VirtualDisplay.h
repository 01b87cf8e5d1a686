#pragma once
// Test control of the interface's X display: an Xvfb server of the test's own with GLX, so frames draw with a
// GLX context current (as Maya's viewport does on Linux) and views have an X display, GLX context and windows.
#include <maya/MStatus.h>

#include <string>

namespace mayasim {

// Starts Xvfb (waiting at most ten seconds for it) and draws frames through a GLX context on it from now on;
// running already is success. Fails with a message when Xvfb or GLX cannot be had.
MStatus startVirtualDisplay(std::string* error = nullptr);
// Frames go back to the offscreen EGL context; the server is stopped and the views lose their X handles.
void stopVirtualDisplay();
bool virtualDisplayRunning();
// The display name, such as ":93", while running.
std::string virtualDisplayName();

// Keys and pointer buttons of the virtual display, pressed and released on the server itself (the X test
// extension) as a user at its keyboard and mouse would: every client's pointer query (XQueryPointer on a view's
// display and window) reports them in its modifier and button mask. Alt is the display's Mod1.
enum class VirtualKey { kShift, kControl, kAlt };
// Fails when the display is not running or lacks the test extension, or for a button other than 1 to 5.
MStatus setVirtualKey(VirtualKey key, bool down);
MStatus setVirtualButton(int button, bool down);
// Releases every key and button still held through the calls above; stopping the display does it too.
void releaseVirtualInput();

}  // namespace mayasim
