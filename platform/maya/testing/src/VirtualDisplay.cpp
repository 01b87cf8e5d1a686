#include "mayasim/VirtualDisplay.h"

// The host's headers come before Xlib's, whose macros (None, Status, Bool...) they must not meet.
#include "ViewRegistry.h"
#include "VirtualDisplayGL.h"

#include <GL/glx.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace mayasim {

namespace {

struct DisplayState {
    pid_t server = -1;
    std::string name;
    Display* display = nullptr;
    GLXFBConfig config = nullptr;
    GLXContext context = nullptr;
    GLXPbuffer pbuffer = 0;
    int width = 0, height = 0;
    bool xtest = false;
    // What the test holds down, so it can be let go: key codes and button numbers.
    std::vector<unsigned int> heldKeys, heldButtons;
};

DisplayState& state() {
    static DisplayState* s = new DisplayState;
    return *s;
}

MStatus fail(std::string* error, const std::string& what) {
    if (error) *error = "virtual display: " + what;
    return MStatus::kFailure;
}

// X errors are reported, not fatal: Xlib's default handler would end the whole test program.
int xErrors = 0;
int recordXError(Display*, XErrorEvent*) {
    ++xErrors;
    return 0;
}

// Starts Xvfb choosing a free display itself; it writes the display number to the pipe once it accepts
// connections. The server ends with the process that started it, even when that process is killed.
bool startServer(DisplayState& s, std::string* error) {
    int fds[2];
    if (pipe(fds) != 0) return fail(error, "pipe failed"), false;
    const std::string fd = std::to_string(fds[1]);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
        close(fds[0]);
        close(fds[1]);
        return fail(error, "fork failed"), false;
    }
    if (pid == 0) {
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (getppid() != parent) _exit(1);
        close(fds[0]);
        const int devnull = open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            dup2(devnull, STDIN_FILENO);
            dup2(devnull, STDOUT_FILENO);
            dup2(devnull, STDERR_FILENO);
        }
        execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x1024x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    close(fds[1]);
    s.server = pid;
    std::string number;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (number.find('\n') == std::string::npos && std::chrono::steady_clock::now() < deadline) {
        pollfd p{fds[0], POLLIN, 0};
        if (poll(&p, 1, 100) <= 0) continue;
        char buf[32];
        const ssize_t n = read(fds[0], buf, sizeof buf);
        if (n <= 0) break;
        number.append(buf, static_cast<size_t>(n));
    }
    close(fds[0]);
    if (number.find('\n') == std::string::npos)
        return fail(error, "Xvfb did not start within ten seconds (is the xvfb package installed?)"), false;
    s.name = ":" + number.substr(0, number.find('\n'));
    return true;
}

void stopServer(DisplayState& s) {
    if (s.server <= 0) return;
    kill(s.server, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    int status = 0;
    while (waitpid(s.server, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(s.server, SIGKILL);
            waitpid(s.server, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    s.server = -1;
    s.name.clear();
}

bool makeContext(DisplayState& s, std::string* error) {
    XSetErrorHandler(&recordXError);
    s.display = XOpenDisplay(s.name.c_str());
    if (!s.display) return fail(error, "cannot open display " + s.name), false;
    int major = 0, minor = 0;
    if (!glXQueryVersion(s.display, &major, &minor) || major < 1 || (major == 1 && minor < 3))
        return fail(error, "GLX 1.3 is not available on " + s.name), false;
    const int attrs[] = {GLX_DRAWABLE_TYPE, GLX_PBUFFER_BIT | GLX_WINDOW_BIT, GLX_RENDER_TYPE, GLX_RGBA_BIT,
                         GLX_RED_SIZE, 8, GLX_GREEN_SIZE, 8, GLX_BLUE_SIZE, 8, GLX_DEPTH_SIZE, 24,
                         GLX_X_VISUAL_TYPE, GLX_TRUE_COLOR, None};
    int count = 0;
    GLXFBConfig* configs = glXChooseFBConfig(s.display, DefaultScreen(s.display), attrs, &count);
    if (!configs || count < 1) return fail(error, "no GLX configuration with an RGB8 pbuffer and depth"), false;
    // The screen's own depth (24): a deeper visual cannot be shown on it.
    s.config = configs[0];
    for (int i = 0; i < count; ++i) {
        XVisualInfo* visual = glXGetVisualFromFBConfig(s.display, configs[i]);
        const bool screenDepth = visual && visual->depth == DefaultDepth(s.display, DefaultScreen(s.display));
        if (visual) XFree(visual);
        if (screenDepth) {
            s.config = configs[i];
            break;
        }
    }
    XFree(configs);
    int event = 0, errorBase = 0, xtMajor = 0, xtMinor = 0;
    s.xtest = XTestQueryExtension(s.display, &event, &errorBase, &xtMajor, &xtMinor) != 0;
    // A legacy (compatibility) context, as Maya's OpenGL viewport gives plug-in draw code.
    s.context = glXCreateNewContext(s.display, s.config, GLX_RGBA_TYPE, nullptr, True);
    if (!s.context) return fail(error, "glXCreateNewContext failed"), false;
    return true;
}

// Lets go of what the test holds, so no later query on the server sees it down.
void releaseHeld(DisplayState& s) {
    if (!s.display) return;
    for (unsigned int code : s.heldKeys) XTestFakeKeyEvent(s.display, code, False, CurrentTime);
    for (unsigned int button : s.heldButtons) XTestFakeButtonEvent(s.display, button, False, CurrentTime);
    s.heldKeys.clear();
    s.heldButtons.clear();
    XSync(s.display, False);
}

// Presses or releases on the server and waits until it has done so, keeping the held list in step.
MStatus fakeInput(std::vector<unsigned int>& held, unsigned int code, bool down, bool key) {
    DisplayState& s = state();
    const auto it = std::find(held.begin(), held.end(), code);
    if (down == (it != held.end())) return MStatus::kSuccess;
    const int before = xErrors;
    const int sent = key ? XTestFakeKeyEvent(s.display, code, down ? True : False, CurrentTime)
                         : XTestFakeButtonEvent(s.display, code, down ? True : False, CurrentTime);
    XSync(s.display, False);
    if (!sent || xErrors != before) return MStatus::kFailure;
    if (down)
        held.push_back(code);
    else
        held.erase(it);
    return MStatus::kSuccess;
}

void dropContext(DisplayState& s) {
    if (!s.display) return;
    releaseHeld(s);
    if (glXGetCurrentContext() == s.context) glXMakeContextCurrent(s.display, None, None, nullptr);
    if (s.pbuffer) glXDestroyPbuffer(s.display, s.pbuffer);
    if (s.context) glXDestroyContext(s.display, s.context);
    XCloseDisplay(s.display);
    s.display = nullptr;
    s.context = nullptr;
    s.pbuffer = 0;
    s.width = s.height = 0;
    s.xtest = false;
}

// Views get plain windows of their port size, mapped so the pointer can be queried over them.
unsigned long makeWindow(MayaInternal::ViewState& view) {
    DisplayState& s = state();
    if (!s.display) return 0;
    const Window w = XCreateSimpleWindow(s.display, DefaultRootWindow(s.display), 0, 0,
                                         static_cast<unsigned int>(std::max(view.width, 1)),
                                         static_cast<unsigned int>(std::max(view.height, 1)), 0, 0, 0);
    XMapWindow(s.display, w);
    XSync(s.display, False);
    return w;
}

}  // namespace

MStatus startVirtualDisplay(std::string* error) {
    DisplayState& s = state();
    if (s.display) return MStatus::kSuccess;
    if (!startServer(s, error)) {
        stopServer(s);
        return MStatus::kFailure;
    }
    if (!makeContext(s, error)) {
        dropContext(s);
        stopServer(s);
        return MStatus::kFailure;
    }
    auto& native = MayaInternal::ViewRegistry::instance().native;
    native.display = s.display;
    native.context = s.context;
    native.makeWindow = &makeWindow;
    return MStatus::kSuccess;
}

void stopVirtualDisplay() {
    DisplayState& s = state();
    auto& registry = MayaInternal::ViewRegistry::instance();
    registry.native = MayaInternal::NativeDisplay();
    for (MayaInternal::ViewState& v : registry.views()) v.nativeWindow = 0;
    dropContext(s);
    stopServer(s);
}

bool virtualDisplayRunning() {
    return state().display != nullptr;
}

std::string virtualDisplayName() {
    return state().name;
}

MStatus setVirtualKey(VirtualKey key, bool down) {
    DisplayState& s = state();
    if (!s.display || !s.xtest) return MStatus::kFailure;
    const KeySym sym = key == VirtualKey::kShift ? XK_Shift_L : key == VirtualKey::kControl ? XK_Control_L : XK_Alt_L;
    const KeyCode code = XKeysymToKeycode(s.display, sym);
    if (code == 0) return MStatus::kFailure;
    return fakeInput(s.heldKeys, code, down, true);
}

MStatus setVirtualButton(int button, bool down) {
    DisplayState& s = state();
    if (!s.display || !s.xtest || button < 1 || button > 5) return MStatus::kFailure;
    return fakeInput(s.heldButtons, static_cast<unsigned int>(button), down, false);
}

void releaseVirtualInput() {
    releaseHeld(state());
}

bool glxCurrent(int width, int height, std::string* error) {
    DisplayState& s = state();
    if (!s.display) return fail(error, "not running"), false;
    if (!s.pbuffer || width > s.width || height > s.height) {
        if (s.pbuffer) {
            glXMakeContextCurrent(s.display, None, None, nullptr);
            glXDestroyPbuffer(s.display, s.pbuffer);
        }
        s.width = std::max(width, s.width);
        s.height = std::max(height, s.height);
        const int attrs[] = {GLX_PBUFFER_WIDTH, s.width, GLX_PBUFFER_HEIGHT, s.height, None};
        s.pbuffer = glXCreatePbuffer(s.display, s.config, attrs);
        if (!s.pbuffer) return fail(error, "glXCreatePbuffer failed"), false;
    }
    if (!glXMakeContextCurrent(s.display, s.pbuffer, s.pbuffer, s.context))
        return fail(error, "glXMakeContextCurrent failed"), false;
    return true;
}

void releaseGLX() {
    DisplayState& s = state();
    if (s.display && glXGetCurrentContext() == s.context) glXMakeContextCurrent(s.display, None, None, nullptr);
}

}  // namespace mayasim
