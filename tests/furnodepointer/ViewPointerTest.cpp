// The interaction state the legacy draw hands the strand drawer: Alt with a mouse button is a camera move,
// read from X's key and button mask of the view's pointer.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <mayasim/Session.h>
#include <mayasim/VirtualDisplay.h>

#include <maya/MDagPath.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "FurLifeSupport.h"
#include "YGLMavoFur.h"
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

// A fur node drawn by the legacy viewport on the X display: every GL object of its drawer lives in the
// display's GLX context, so the display runs before the node is made and until it is gone.
class PointerDrawTest : public furlifetest::FurOnMeshTest {
protected:
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(mayasim::startVirtualDisplay(&error)) << error;
        FurOnMeshTest::SetUp();
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
    }
    void TearDown() override {
        FurOnMeshTest::TearDown();
        mayasim::stopVirtualDisplay();
    }
};

// With the pointer over the view and nothing held, the legacy draw asks the view's display without error
// and draws its strands as when idle: the drawer builds its idle program only.
TEST_F(PointerDrawTest, TheLegacyDrawAsksTheViewsPointerAndDrawsIdleStrands) {
    M3dView view = M3dView::active3dView();
    const int width = view.portWidth(), height = view.portHeight();
    std::string error;
    ASSERT_TRUE(mayasim::makeGLContextCurrent(width, height, &error)) << error;
    MStatus s;
    Display* display = view.display(&s);
    ASSERT_TRUE(s);
    const MNativeWindowHdl window = view.window(&s);
    ASSERT_TRUE(s);
    XWarpPointer(display, None, window, 0, 0, 0, 0, width / 2, height / 2);
    XSync(display, False);

    glViewport(0, 0, width, height);
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    MMatrix projection;
    ASSERT_TRUE(view.projectionMatrix(projection));
    glMatrixMode(GL_PROJECTION);
    glLoadMatrixd(projection[0]);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(m_node, path));
    mayasim::clearMessages();
    m_fur->draw(view, path, M3dView::kGouraudShaded, M3dView::kDormant);

    std::vector<std::uint8_t> rgba(std::size_t(width * height * 4));
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::size_t covered = 0;
    for (std::size_t i = 0; i < rgba.size(); i += 4) covered += rgba[i] || rgba[i + 1] || rgba[i + 2];
    EXPECT_GT(covered, 50u);
    EXPECT_TRUE(pointerErrors().empty());
    EXPECT_NE(m_fur->glFur().idleProgram(), nullptr);
    EXPECT_EQ(m_fur->glFur().interactiveProgram(), nullptr);
}

}  // namespace
