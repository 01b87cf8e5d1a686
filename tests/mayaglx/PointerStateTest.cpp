// Keys and pointer buttons held on the test's own X display: draw code that asks X for the pointer state over a
// view's window (as a legacy draw does to tell a camera tumble from a still view) sees what the test holds down,
// through the view's own connection and through any other client of the display.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <mayasim/Session.h>
#include <mayasim/VirtualDisplay.h>

#include <X11/Xlib.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace {

unsigned int pointerMask(Display* display, Window window) {
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = 0, y = 0;
    unsigned int mask = 0;
    EXPECT_TRUE(XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask));
    return mask;
}

constexpr unsigned int kWatched = ShiftMask | ControlMask | Mod1Mask | Button1Mask | Button2Mask | Button3Mask;

class PointerStateTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::startVirtualDisplay(&error)) << error;
        M3dView view = M3dView::active3dView();
        MStatus s;
        display = view.display(&s);
        ASSERT_TRUE(s);
        window = view.window(&s);
        ASSERT_TRUE(s);
        // A second client, as the draw code of another library would open it.
        other = XOpenDisplay(mayasim::virtualDisplayName().c_str());
        ASSERT_NE(other, nullptr);
    }
    void TearDown() override {
        if (other) XCloseDisplay(other);
        mayasim::stopVirtualDisplay();
    }
    mayasim::Session session;
    Display* display = nullptr;
    Window window = 0;
    Display* other = nullptr;
};

TEST_F(PointerStateTest, HeldKeysAndButtonsShowInEveryClientsPointerQuery) {
    ASSERT_EQ(pointerMask(display, window) & kWatched, 0u);
    struct Case {
        std::vector<mayasim::VirtualKey> keys;
        std::vector<int> buttons;
        unsigned int mask;
    };
    const std::vector<Case> cases = {
        {{mayasim::VirtualKey::kAlt}, {1}, Mod1Mask | Button1Mask},
        {{mayasim::VirtualKey::kAlt}, {2}, Mod1Mask | Button2Mask},
        {{mayasim::VirtualKey::kAlt}, {3}, Mod1Mask | Button3Mask},
        {{}, {1}, Button1Mask},
        {{mayasim::VirtualKey::kAlt}, {}, Mod1Mask},
        {{mayasim::VirtualKey::kShift}, {}, ShiftMask},
        {{mayasim::VirtualKey::kControl, mayasim::VirtualKey::kShift}, {2}, ControlMask | ShiftMask | Button2Mask},
        {{}, {1, 3}, Button1Mask | Button3Mask},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        const Case& c = cases[i];
        for (mayasim::VirtualKey k : c.keys) ASSERT_TRUE(mayasim::setVirtualKey(k, true));
        for (int b : c.buttons) ASSERT_TRUE(mayasim::setVirtualButton(b, true));
        EXPECT_EQ(pointerMask(display, window) & kWatched, c.mask);
        EXPECT_EQ(pointerMask(other, DefaultRootWindow(other)) & kWatched, c.mask);
        // Letting go one by one, in the opposite order, leaves nothing down.
        for (auto b = c.buttons.rbegin(); b != c.buttons.rend(); ++b) ASSERT_TRUE(mayasim::setVirtualButton(*b, false));
        for (auto k = c.keys.rbegin(); k != c.keys.rend(); ++k) ASSERT_TRUE(mayasim::setVirtualKey(*k, false));
        EXPECT_EQ(pointerMask(display, window) & kWatched, 0u);
    }
}

TEST_F(PointerStateTest, PressingTwiceHoldsOnceAndReleasingLetsGoOfEverything) {
    ASSERT_TRUE(mayasim::setVirtualKey(mayasim::VirtualKey::kAlt, true));
    ASSERT_TRUE(mayasim::setVirtualKey(mayasim::VirtualKey::kAlt, true));
    ASSERT_TRUE(mayasim::setVirtualButton(3, true));
    // Releasing what is not held changes nothing.
    ASSERT_TRUE(mayasim::setVirtualButton(1, false));
    EXPECT_EQ(pointerMask(display, window) & kWatched, Mod1Mask | Button3Mask);
    ASSERT_TRUE(mayasim::setVirtualKey(mayasim::VirtualKey::kAlt, false));
    EXPECT_EQ(pointerMask(display, window) & kWatched, Button3Mask) << "one release lets go of a key pressed twice";
    ASSERT_TRUE(mayasim::setVirtualKey(mayasim::VirtualKey::kControl, true));
    mayasim::releaseVirtualInput();
    EXPECT_EQ(pointerMask(display, window) & kWatched, 0u);
    EXPECT_EQ(pointerMask(other, DefaultRootWindow(other)) & kWatched, 0u);
}

TEST_F(PointerStateTest, StoppingTheDisplayLetsGoAndLaterPressesFail) {
    ASSERT_TRUE(mayasim::setVirtualButton(1, true));
    for (int bad : {0, 6, -1}) EXPECT_FALSE(mayasim::setVirtualButton(bad, true)) << bad;
    XCloseDisplay(other);
    other = nullptr;
    mayasim::stopVirtualDisplay();
    EXPECT_FALSE(mayasim::setVirtualButton(1, true));
    EXPECT_FALSE(mayasim::setVirtualKey(mayasim::VirtualKey::kAlt, true));
    // A new server starts with nothing down, and the old hold is not carried over to it.
    std::string error;
    ASSERT_TRUE(mayasim::startVirtualDisplay(&error)) << error;
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(pointerMask(view.display(), view.window()) & kWatched, 0u);
    mayasim::releaseVirtualInput();
    ASSERT_TRUE(mayasim::setVirtualButton(1, true)) << "pressing again after the restart";
    EXPECT_EQ(pointerMask(view.display(), view.window()) & kWatched, Button1Mask);
}

}  // namespace
