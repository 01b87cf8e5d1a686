// The interaction state the legacy draw hands the strand drawer: Alt with a mouse button is a camera move,
// read from X's key and button mask of the view's pointer.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <mayasim/Session.h>
#include <mayasim/VirtualDisplay.h>

#include <X11/Xlib.h>

#include <string>
#include <vector>

#include "YmMavoViewPointer.h"

namespace {

// Alt picks the move by the first of buttons 1, 2, 3 held; other modifiers do not matter, and a button
// without Alt (or Alt without a button) is no camera move.
TEST(ViewPointerTest, AltWithAButtonIsACameraMoveInButtonOrder) {
    struct Case {
        unsigned int mask;
        YGLMavoInteractionState state;
    };
    const Case cases[] = {
        {0u, YGLMavoInteractionIdle},
        {Mod1Mask, YGLMavoInteractionIdle},
        {Button1Mask, YGLMavoInteractionIdle},
        {Button2Mask | Button3Mask, YGLMavoInteractionIdle},
        {ControlMask | Button1Mask, YGLMavoInteractionIdle},
        {Mod1Mask | Button4Mask | Button5Mask, YGLMavoInteractionIdle},
        {Mod1Mask | Button1Mask, YGLMavoInteractionLeft},
        {Mod1Mask | Button2Mask, YGLMavoInteractionMiddle},
        {Mod1Mask | Button3Mask, YGLMavoInteractionRight},
        {Mod1Mask | Button1Mask | Button2Mask | Button3Mask, YGLMavoInteractionLeft},
        {Mod1Mask | Button2Mask | Button3Mask, YGLMavoInteractionMiddle},
        {Mod1Mask | ShiftMask | ControlMask | LockMask | Button3Mask, YGLMavoInteractionRight},
        {Mod1Mask | Mod2Mask | Button1Mask, YGLMavoInteractionLeft},
    };
    for (const Case& c : cases) EXPECT_EQ(ymMavoInteractionStateFromPointerMask(c.mask), c.state) << c.mask;
}

std::vector<std::string> pointerErrors() {
    std::vector<std::string> out;
    for (const std::string& text : mayasim::messageTexts(mayasim::MessageKind::ApiError))
        if (text.find("YmMavoViewPointer") != std::string::npos) out.push_back(text);
    return out;
}

// Without an X display the view gives neither display nor window: both failures are reported and the
// view counts as idle.
TEST(ViewPointerTest, AViewWithoutDisplayReportsBothFailuresAndIsIdle) {
    mayasim::Session session;
    ASSERT_FALSE(mayasim::virtualDisplayRunning());
    mayasim::clearMessages();
    M3dView view = M3dView::active3dView();
    EXPECT_EQ(ymMavoViewInteractionState(view), YGLMavoInteractionIdle);
    EXPECT_EQ(pointerErrors().size(), 2u);
}

// On a real X display, with the pointer placed in the view's window and no key or button down, the
// view's pointer is asked without error and is idle.
TEST(ViewPointerTest, APointerWithoutButtonsOverTheViewIsIdle) {
    mayasim::Session session;
    std::string error;
    ASSERT_TRUE(mayasim::startVirtualDisplay(&error)) << error;
    struct Stop {
        ~Stop() { mayasim::stopVirtualDisplay(); }
    } stop;
    mayasim::clearMessages();
    M3dView view = M3dView::active3dView();
    MStatus s;
    Display* display = view.display(&s);
    ASSERT_TRUE(s);
    const MNativeWindowHdl window = view.window(&s);
    ASSERT_TRUE(s);
    XWarpPointer(display, None, window, 0, 0, 0, 0, 20, 10);
    XSync(display, False);
    EXPECT_EQ(ymMavoViewInteractionState(view), YGLMavoInteractionIdle);
    EXPECT_TRUE(pointerErrors().empty());
    Window root = 0, child = 0;
    int rootX = 0, rootY = 0, x = -1, y = -1;
    unsigned int mask = ~0u;
    ASSERT_TRUE(XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask));
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 10);
    EXPECT_EQ(ymMavoInteractionStateFromPointerMask(mask), YGLMavoInteractionIdle);
}

}  // namespace
