// Frames drawn on the test's own Xvfb display draw with a GLX context current, as Maya's viewport draws on
// Linux: draw code finds the GLX display and context current, the views answer the same handles, and each
// view has a real X window on that display.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnTransform.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <mayasim/Session.h>
#include <mayasim/VirtualDisplay.h>
#include <mayasim/Viewport.h>

#include <GL/glx.h>
#include <X11/Xlib.h>

#include <string>

namespace {

// What the draw callback found current.
struct Seen {
    Display* display = nullptr;
    GLXContext context = nullptr;
    // Tells a null context recorded by a callback that ran from one left null because nothing was
    // drawn.
    int draws = 0;
} seen;

// Adds no attributes and no drawing of its own; its classification string leads to the override
// that draws it.
class MarkLocator : public MPxLocatorNode {
public:
    static void* creator() { return new MarkLocator; }
    static MStatus initialize() { return MStatus::kSuccess; }
};

// Fills the whole viewport yellow, and notes the GLX state it drew under.
class MarkOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj) { return new MarkOverride(obj); }
    explicit MarkOverride(const MObject& obj) : MPxDrawOverride(obj, &MarkOverride::draw) {}
    MUserData* prepareForDraw(const MDagPath&, const MDagPath&, const MHWRender::MFrameContext&,
                              MUserData* oldData) override {
        return oldData;
    }
    // Being static, it has no fixture or override to write to, so what it finds goes out through
    // the file-level seen.
    static void draw(const MHWRender::MDrawContext&, const MUserData*) {
        ++seen.draws;
        seen.display = glXGetCurrentDisplay();
        seen.context = glXGetCurrentContext();
        // With both matrices at identity, the rectangle from -1 to 1 spans clip space and covers
        // the viewport wherever the camera is.
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Without this, depth already in the buffer could hide the rectangle.
        glDisable(GL_DEPTH_TEST);
        glColor3f(1.0f, 1.0f, 0.0f);
        glRectf(-1.0f, -1.0f, 1.0f, 1.0f);
    }
};

// The node and the override are registered under this same string; if the two differed, the
// override would not be found for the node.
const MString kClassification("drawdb/geometry/testMarkLocator");
const MString kRegistrant("testMarkLocatorOverride");

class VirtualDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The record is global and outlives a test, so draws left from an earlier one would break
        // the count of 1.
        seen = Seen();
        std::string error;
        ASSERT_TRUE(mayasim::startVirtualDisplay(&error)) << error;
        MString classification = kClassification;
        ASSERT_TRUE(mayasim::registerNode("testMarkLocator", MTypeId(0x0013a0f7), MarkLocator::creator,
                                          MarkLocator::initialize, MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, kRegistrant,
                                                                          MarkOverride::creator));
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, kRegistrant);
        // Also runs after the test that has already stopped the display, so a second stop has to
        // be harmless.
        mayasim::stopVirtualDisplay();
    }
    // As a member it is built before SetUp and destroyed after TearDown, so both run while the
    // session exists.
    mayasim::Session session;
};

TEST_F(VirtualDisplayTest, FramesDrawWithTheViewsGLXContextCurrent) {
    EXPECT_TRUE(mayasim::virtualDisplayRunning());
    // Searching from position 0 matches only a leading colon: ":5" gives 0, "host:5" gives npos.
    EXPECT_EQ(mayasim::virtualDisplayName().rfind(':', 0), 0u);
    M3dView view = M3dView::active3dView();
    MStatus s;
    Display* display = view.display(&s);
    ASSERT_TRUE(s);
    ASSERT_NE(display, nullptr);
    GLXContext context = view.glxContext(&s);
    ASSERT_TRUE(s);
    ASSERT_NE(context, nullptr);

    mayasim::createNode("testMarkLocator");
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    // One locator and one rendered view make one callback.
    EXPECT_EQ(seen.draws, 1);
    EXPECT_EQ(seen.display, display);
    EXPECT_EQ(seen.context, context);
    const auto centre = image.pixel(image.width / 2, image.height / 2);
    EXPECT_EQ(centre[0], 255);
    EXPECT_EQ(centre[1], 255);
    EXPECT_EQ(centre[2], 0);
    EXPECT_NE(mayasim::glRendererName().find("llvmpipe"), std::string::npos) << mayasim::glRendererName();

    // The view's window is a real X window of the display: the pointer can be placed in it and queried there.
    const MNativeWindowHdl window = view.window(&s);
    ASSERT_TRUE(s);
    ASSERT_NE(window, 0u);
    EXPECT_EQ(view.window(), window) << "one window per view";
    // With no source window the move is unconditional, and 40, 30 count from the window's top left
    // corner. XSync then waits until the server has handled it.
    XWarpPointer(display, None, window, 0, 0, 0, 0, 40, 30);
    XSync(display, False);
    Window root = 0, child = 0;
    // Starting at -1 keeps unfilled results from passing for a position.
    int rootX = 0, rootY = 0, x = -1, y = -1;
    unsigned int mask = 0;
    ASSERT_TRUE(XQueryPointer(display, window, &root, &child, &rootX, &rootY, &x, &y, &mask));
    EXPECT_EQ(x, 40);
    EXPECT_EQ(y, 30);
    EXPECT_EQ(mask & (Mod1Mask | Button1Mask), 0u) << "no key or button is down";
}

TEST_F(VirtualDisplayTest, StoppingGoesBackToTheOffscreenContextAndTheViewsLoseTheirHandles) {
    mayasim::stopVirtualDisplay();
    EXPECT_FALSE(mayasim::virtualDisplayRunning());
    M3dView view = M3dView::active3dView();
    MStatus s;
    EXPECT_EQ(view.display(&s), nullptr);
    EXPECT_FALSE(s);
    EXPECT_EQ(view.window(&s), 0u);
    EXPECT_FALSE(s);
    mayasim::createNode("testMarkLocator");
    mayasim::Image image;
    ASSERT_TRUE(mayasim::renderView(0, image));
    EXPECT_EQ(seen.draws, 1);
    // The GLX query knows nothing of an EGL context, so it answers null although the callback ran
    // with one current.
    EXPECT_EQ(seen.context, nullptr) << "frames draw through EGL again";
    EXPECT_EQ(image.pixel(image.width / 2, image.height / 2)[0], 255);
}

}  // namespace
