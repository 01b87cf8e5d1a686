// The interaction state the legacy draw hands the strand drawer: Alt with a mouse button is a camera move,
// read from X's key and button mask of the view's pointer.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <mayasim/Session.h>
#include <mayasim/VirtualDisplay.h>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <mayasim/Viewport.h>

#include <GL/gl.h>
#include <X11/Xlib.h>

#include <cstddef>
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
    // The view's GL context made current at the view's size, with the pointer in the middle of its window.
    void pointAtTheView(M3dView& view) {
        std::string error;
        ASSERT_TRUE(mayasim::makeGLContextCurrent(view.portWidth(), view.portHeight(), &error)) << error;
        MStatus s;
        Display* display = view.display(&s);
        ASSERT_TRUE(s);
        const MNativeWindowHdl window = view.window(&s);
        ASSERT_TRUE(s);
        XWarpPointer(display, None, window, 0, 0, 0, 0, view.portWidth() / 2, view.portHeight() / 2);
        XSync(display, False);
    }
    // A legacy draw of `node` into a cleared frame; answers how many pixels it covered.
    std::size_t drawLegacy(M3dView& view, const MObject& node, YmMavoFurNode& fur) {
        furlifetest::startLegacyFrame(view);
        glLoadIdentity();
        MDagPath path;
        EXPECT_TRUE(MDagPath::getAPathTo(node, path));
        fur.draw(view, path, M3dView::kGouraudShaded, M3dView::kDormant);

        const int width = view.portWidth(), height = view.portHeight();
        std::vector<std::uint8_t> rgba(std::size_t(width * height * 4));
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::size_t covered = 0;
        for (std::size_t i = 0; i < rgba.size(); i += 4) covered += rgba[i] || rgba[i + 1] || rgba[i + 2];
        return covered;
    }
    // Another fur node grown on the fixture's mesh as densely as the fixture's own; its drawer is new.
    MObject growAnotherGroom(const std::string& name) {
        const MObject node = createFurNode(name.c_str());
        MDGModifier mod;
        const MPlug world = MFnDependencyNode(m_meshShape.node()).findPlug(MString("worldMesh"), true);
        EXPECT_TRUE(mod.connect(world.elementByLogicalIndex(0),
                                MFnDependencyNode(node).findPlug(MString("inputMesh"), true)));
        EXPECT_TRUE(mod.doIt());
        EXPECT_TRUE(MFnDependencyNode(node).findPlug(MString("masterDensity"), true).setValue(20.0));
        return node;
    }
};

// With the pointer over the view and nothing held, the legacy draw asks the view's display without error
// and draws its strands as when idle: the drawer builds its idle program only.
TEST_F(PointerDrawTest, TheLegacyDrawAsksTheViewsPointerAndDrawsIdleStrands) {
    M3dView view = M3dView::active3dView();
    pointAtTheView(view);
    if (HasFatalFailure()) return;
    mayasim::clearMessages();
    EXPECT_GT(drawLegacy(view, m_node, *m_fur), 50u);
    EXPECT_TRUE(pointerErrors().empty());
    EXPECT_NE(m_fur->glFur().idleProgram(), nullptr);
    EXPECT_EQ(m_fur->glFur().interactiveProgram(), nullptr);
}

// Keys and buttons held on the display as a user holds them: only Alt with button 1, 2 or 3 is a camera
// move, and a groom drawn meanwhile is drawn with the program of that state only (each case draws a groom
// whose drawer has not drawn before, so a program left by an earlier case cannot pass for this one).
TEST_F(PointerDrawTest, HeldKeysAndButtonsPickTheStateAndTheProgramOfTheLegacyDraw) {
    using mayasim::VirtualKey;
    struct Case {
        const char* name;
        std::vector<VirtualKey> keys;
        std::vector<int> buttons;
        YGLMavoInteractionState state;
    };
    const std::vector<Case> cases = {
        {"nothing held", {}, {}, YGLMavoInteractionIdle},
        {"Alt alone", {VirtualKey::kAlt}, {}, YGLMavoInteractionIdle},
        {"button 1 alone", {}, {1}, YGLMavoInteractionIdle},
        {"button 2 alone", {}, {2}, YGLMavoInteractionIdle},
        {"button 3 alone", {}, {3}, YGLMavoInteractionIdle},
        {"Alt and button 1", {VirtualKey::kAlt}, {1}, YGLMavoInteractionLeft},
        {"Alt and button 2", {VirtualKey::kAlt}, {2}, YGLMavoInteractionMiddle},
        {"Alt and button 3", {VirtualKey::kAlt}, {3}, YGLMavoInteractionRight},
        {"Shift and button 1", {VirtualKey::kShift}, {1}, YGLMavoInteractionIdle},
    };
    M3dView view = M3dView::active3dView();
    pointAtTheView(view);
    if (HasFatalFailure()) return;
    struct Release {
        ~Release() { mayasim::releaseVirtualInput(); }
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const Release release;
        for (VirtualKey key : c.keys) ASSERT_TRUE(mayasim::setVirtualKey(key, true));
        for (int button : c.buttons) ASSERT_TRUE(mayasim::setVirtualButton(button, true));
        mayasim::clearMessages();
        EXPECT_EQ(ymMavoViewInteractionState(view), c.state);

        const MObject node = growAnotherGroom("furCase" + std::to_string(i));
        YmMavoFurNode* fur = userNode(node);
        ASSERT_NE(fur, nullptr);
        EXPECT_GT(drawLegacy(view, node, *fur), 50u);
        EXPECT_TRUE(pointerErrors().empty());
        const bool idle = c.state == YGLMavoInteractionIdle;
        EXPECT_EQ(fur->glFur().idleProgram() != nullptr, idle);
        EXPECT_EQ(fur->glFur().interactiveProgram() != nullptr, !idle);
    }
    // Nothing is left held for whatever draws next.
    EXPECT_EQ(ymMavoViewInteractionState(view), YGLMavoInteractionIdle);
}

}  // namespace
