// The legacy viewport's brush drawing: exclusive-or rings into the GL context current, read back, and
// erased by drawing them again; the brush base's circle list is made at the first legacy draw.
#include "StrokeSupport.h"

#include <GL/gl.h>

#include <cmath>
#include <vector>

#include "YmMavoBrushManip.h"
#include "YmMavoCombManip.h"
#include "YmMavoContext.h"
#include "cloneStamp/YmMavoCloneStampManip.h"
#include "trim/YmMavoTrimManip.h"

#include <mayasim/GLCallRecorder.h>
#include <mayasim/Viewport.h>

#include <memory>
#include <string>

namespace tooltest {
namespace {

class LegacyDrawTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        mayasim::redrawOnForcedRefresh(false);
        M3dView view = M3dView::active3dView();
        furlifetest::startLegacyFrame(view);
        MMatrix modelView;
        ASSERT_TRUE(view.modelViewMatrix(modelView));
        glLoadMatrixd(modelView[0]);
    }
    // Whether any pixel of the 5 x 5 square about a port pixel is lit.
    static bool lit(int x, int y) {
        unsigned char rgba[25 * 4];
        glReadPixels(x - 2, y - 2, 5, 5, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
        for (int i = 0; i < 25; ++i)
            if (rgba[4 * i] || rgba[4 * i + 1] || rgba[4 * i + 2]) return true;
        return false;
    }
};

class BrushOnlyContext : public YmMavoContext, public MPxContext {};

// The port's pixels, bottom row first, as one brightness (the red channel) each.
std::vector<unsigned char> readPort() {
    std::vector<unsigned char> rgba(4 * 200 * 200);
    glReadPixels(0, 0, 200, 200, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
    std::vector<unsigned char> red(200 * 200);
    for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
    return red;
}

// Lit pixels at a distance from the centre within [lo, hi], leaving out the band |dy| <= 3 to the right
// of the centre (where the brush's fall-off graph runs).
int litInAnnulus(const std::vector<unsigned char>& port, double cx, double cy, double lo, double hi) {
    int count = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy, d = std::hypot(dx, dy);
            if (d < lo || d > hi || (dx > 0 && std::fabs(dy) <= 3)) continue;
            if (port[size_t(y) * 200 + size_t(x)]) ++count;
        }
    return count;
}

// The GL state a legacy draw must leave as it found it.
struct GLState {
    GLdouble projection[16], modelView[16];
    GLboolean depth, stipple, blend, vertexArray;
    GLfloat lineWidth;
    static GLState read() {
        GLState s;
        glGetDoublev(GL_PROJECTION_MATRIX, s.projection);
        glGetDoublev(GL_MODELVIEW_MATRIX, s.modelView);
        s.depth = glIsEnabled(GL_DEPTH_TEST);
        s.stipple = glIsEnabled(GL_LINE_STIPPLE);
        s.blend = glIsEnabled(GL_BLEND);
        s.vertexArray = glIsEnabled(GL_VERTEX_ARRAY);
        glGetFloatv(GL_LINE_WIDTH, &s.lineWidth);
        return s;
    }
    void expectSame(const GLState& o) const {
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(projection[i], o.projection[i]) << i;
            EXPECT_EQ(modelView[i], o.modelView[i]) << i;
        }
        EXPECT_EQ(depth, o.depth);
        EXPECT_EQ(stipple, o.stipple);
        EXPECT_EQ(blend, o.blend);
        EXPECT_EQ(vertexArray, o.vertexArray);
        EXPECT_EQ(lineWidth, o.lineWidth);
    }
};

// The brush manipulator in the legacy viewport: the ring, the dashed fall-off ring and the centre in the
// view's own frame, a mirrored copy when reflecting, nothing while hidden, and the GL state put back.
TEST_F(LegacyDrawTest, TheBrushManipulatorDrawsItsRingsAndMirrorInTheViewsFrame) {
    M3dView view = M3dView::active3dView();
    YmMavoBrushManip manip;
    manip.setPosition(MPoint(0.5, 0.5, 0.0));
    manip.setNormal(MVector(0.0, 0.0, 1.0));
    manip.setRadius(0.2f);
    manip.setFallOff(0.3f);
    manip.setLength(0.1f);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(readPort() == std::vector<unsigned char>(200 * 200, 0)) << "hidden, it draws nothing";

    manip.setVisible(true);
    const GLState before = GLState::read();
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    before.expectSame(GLState::read());
    const std::vector<unsigned char> port = readPort();
    // One pixel is 0.01 units: the ring at 20 pixels from the centre pixel (100, 100), the fall-off ring
    // at 50, dashed with eight pixels on and eight off.
    EXPECT_TRUE(lit(100, 100)) << "the centre point";
    const int ring = litInAnnulus(port, 100, 100, 17, 23);
    const int fallOff = litInAnnulus(port, 100, 100, 47, 53);
    EXPECT_GT(ring, int(0.8 * 2 * M_PI * 20)) << "a closed ring";
    const double density = (double(fallOff) / 50.0) / (double(ring) / 20.0);
    EXPECT_GT(density, 0.3) << fallOff << " against " << ring;
    EXPECT_LT(density, 0.7) << "the fall-off ring is dashed";
    EXPECT_EQ(litInAnnulus(port, 100, 100, 26, 44), 0) << "nothing between the rings but the graph";
    EXPECT_FALSE(lit(20, 100)) << "no mirror";

    // Mirrored across x = 0: the copy's ring reaches pixel 20 (x = -0.3).
    glClear(GL_COLOR_BUFFER_BIT);
    manip.setReflect(1);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(lit(20, 100)) << "the mirrored ring";
    EXPECT_TRUE(lit(120, 100)) << "and the brush's own";
}

// The trim manipulator in the legacy viewport: its dashed white line in port pixels whatever the view's
// matrices, straight or along the recorded path; nothing while hidden; the GL state and colour put back.
TEST_F(LegacyDrawTest, TheTrimManipulatorDrawsItsDashedLineInPortPixels) {
    M3dView view = M3dView::active3dView();
    YmMavoTrimManip manip;
    manip.setStrokeMode(YmMavoTrimManip::kStraightLine);
    manip.setStartPosition(40, 100);
    manip.setEndPosition(160, 100);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(readPort() == std::vector<unsigned char>(200 * 200, 0)) << "hidden, it draws nothing";

    manip.setVisible(true);
    glColor4f(0.25f, 0.5f, 0.75f, 1.0f);
    glPointSize(3.0f);
    const GLState before = GLState::read();
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    before.expectSame(GLState::read());
    GLfloat colour[4], pointSize = 0.0f;
    glGetFloatv(GL_CURRENT_COLOR, colour);
    glGetFloatv(GL_POINT_SIZE, &pointSize);
    EXPECT_EQ(colour[0], 0.25f);
    EXPECT_EQ(colour[2], 0.75f);
    EXPECT_EQ(pointSize, 3.0f);
    std::vector<unsigned char> port = readPort();
    int on = 0;
    // The line at y = 100 runs between two pixel rows; either may take it.
    for (int x = 40; x < 160; ++x)
        on += (port[size_t(99) * 200 + size_t(x)] == 255 || port[size_t(100) * 200 + size_t(x)] == 255) ? 1 : 0;
    EXPECT_GT(on, 40) << "white dashes along the line";
    EXPECT_LT(on, 80) << "four on, four off";
    EXPECT_FALSE(lit(100, 120)) << "nothing off the line";

    // The freehand path: an L through three recorded positions.
    glClear(GL_COLOR_BUFFER_BIT);
    manip.setStrokeMode(YmMavoTrimManip::kFreehand);
    for (auto [x, y] : {std::pair<short, short>{50, 50}, {150, 50}, {150, 150}}) manip.addStrokePosition(x, y);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(lit(100, 50));
    EXPECT_TRUE(lit(150, 100));
    EXPECT_FALSE(lit(100, 100)) << "not the straight line";
    // An empty path draws nothing.
    glClear(GL_COLOR_BUFFER_BIT);
    manip.clearStroke();
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(readPort() == std::vector<unsigned char>(200 * 200, 0));
}

// The clone-stamp source ring in the legacy viewport: dashed, about its position in the plane of its normal,
// in the view's own frame; a radius of 0 collapses it onto the position.
TEST_F(LegacyDrawTest, TheCloneStampManipulatorDrawsItsDashedRingAboutTheSource) {
    M3dView view = M3dView::active3dView();
    YmMavoCloneStampManip manip;
    manip.setPosition(MPoint(0.5, 0.5, 0.0));
    manip.setNormal(MVector(0.0, 0.0, 1.0));
    manip.setRadius(0.3f);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_TRUE(readPort() == std::vector<unsigned char>(200 * 200, 0)) << "hidden, it draws nothing";

    manip.setVisible(true);
    const GLState before = GLState::read();
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    before.expectSame(GLState::read());
    std::vector<unsigned char> port = readPort();
    // 0.3 units are 30 pixels: a dashed ring there (eight pixels on, eight off), nothing elsewhere.
    const int ring = litInAnnulus(port, 100, 100, 27, 33);
    EXPECT_GT(ring, int(0.3 * 2 * M_PI * 30));
    EXPECT_LT(ring, int(0.7 * 2 * M_PI * 30)) << "dashed";
    EXPECT_EQ(litInAnnulus(port, 100, 100, 0, 25) + litInAnnulus(port, 100, 100, 35, 300), 0);

    glClear(GL_COLOR_BUFFER_BIT);
    manip.setRadius(0.0f);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_EQ(litInAnnulus(readPort(), 100, 100, 3, 300), 0) << "collapsed onto the position";
}

// The comb manipulator in the legacy viewport draws in port pixels whatever the view's matrices: the comb
// widget's ring, its cross line and the dashed fall-off ring; the gel widget's rings blend, so the ring
// whose alpha is 0 leaves nothing; the matrices, colour and enables come back as they were.
TEST_F(LegacyDrawTest, TheCombManipulatorDrawsItsWidgetsInPortPixels) {
    M3dView view = M3dView::active3dView();
    YmMavoCombManip manip;
    manip.postConstructor();
    manip.setVisible(true);
    manip.setPosition(MPoint(100.0, 100.0, 0.0));
    manip.setRadius(20.0f);
    manip.setFallOff(30.0f);
    manip.setDirection(MVector(1.0, 0.0, 0.0));
    const GLState before = GLState::read();
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    before.expectSame(GLState::read());
    std::vector<unsigned char> port = readPort();
    EXPECT_TRUE(lit(120, 100)) << "the ring";
    EXPECT_TRUE(lit(100, 112)) << "the line across the drag direction";
    EXPECT_FALSE(lit(112, 100)) << "which does not run along it";
    const int ring = litInAnnulus(port, 100, 100, 17, 23);
    const int fallOff = litInAnnulus(port, 100, 100, 47, 53);
    EXPECT_GT(ring, int(0.8 * 2 * M_PI * 20));
    const double density = (double(fallOff) / 50.0) / (double(ring) / 20.0);
    EXPECT_GT(density, 0.3) << fallOff << " against " << ring;
    EXPECT_LT(density, 0.7) << "the fall-off ring is dashed";
    EXPECT_TRUE(lit(150, 100) || lit(100, 150) || lit(50, 100) || lit(100, 50));

    // Gel at phase 0: six dashed rings of radius k R / 6 in white with alpha 1 - k / 6.
    glClear(GL_COLOR_BUFFER_BIT);
    manip.setActionMode(YmMavoCombManip::Gel);
    ASSERT_EQ(manip.phase(), 0.0f);
    manip.draw(view, MDagPath(), M3dView::kWireFrame, M3dView::kActive);
    before.expectSame(GLState::read());
    port = readPort();
    const int half = litInAnnulus(port, 100, 100, 24, 26);
    const int outer = litInAnnulus(port, 100, 100, 48.5, 51.5);
    EXPECT_GT(half, 20) << "the ring at R / 2";
    EXPECT_EQ(outer, 0) << "the ring at R has alpha 0 and blends away";
    unsigned char brightest = 0;
    for (int y = 98; y <= 102; ++y)
        for (int x = 123; x <= 127; ++x) brightest = std::max(brightest, port[size_t(y) * 200 + size_t(x)]);
    EXPECT_GT(brightest, 100) << "half white over black";
    EXPECT_LT(brightest, 160);
}

TEST_F(LegacyDrawTest, SmoothRingsAreExclusiveOrLinesInPortPixels) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext smooth1; setToolTo smooth1; ymMavoSmoothContext -e -radius 20 -fallOff 30 smooth1"));
    ASSERT_TRUE(mayasim::movePointer({100, 100}));
    auto* context = static_cast<YmMavoSmoothContext*>(mayasim::findContext("smooth1"));
    context->drawSmoother(nullptr);
    EXPECT_TRUE(lit(120, 100)) << "the radius ring";
    EXPECT_TRUE(lit(100, 150)) << "the fall-off ring";
    EXPECT_FALSE(lit(100, 100)) << "nothing at the centre";
    context->drawSmoother(nullptr);
    EXPECT_FALSE(lit(120, 100)) << "drawn twice, the ring is gone";
}

TEST_F(LegacyDrawTest, TheBrushBaseDrawsItsRingsFromACircleListMadeAtTheFirstDraw) {
    BrushOnlyContext context;  // no GL call at construction
    context.brushVisible = true;
    context.brushPosition = MPoint(0.5, 0.5, 0.0);
    context.brushNormal = MVector(0.0, 0.0, 1.0);
    context.radius = 0.2f;
    context.fallOff = 0.3f;
    ASSERT_TRUE(context.drawRadiusAndFallOffCircles(nullptr));
    EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
    // One pixel is 0.01 units: the rings at 20 and 50 pixels from the brush at pixel (100, 100).
    EXPECT_TRUE(lit(120, 100));
    EXPECT_TRUE(lit(150, 100));
    EXPECT_FALSE(lit(125, 125)) << "between the rings, off the profile";
}

// The circle list belongs to the GL context that made it: a tool context reuses it there, makes its own
// in a GL context made anew (which may come back at the old handle), deletes it when it goes while that
// GL context is current, and makes no GL call when it goes without one.
TEST_F(LegacyDrawTest, TheBrushRingListLivesInTheGLContextThatMadeIt) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    auto made = [] {
        auto c = std::make_unique<BrushOnlyContext>();
        c->brushVisible = true;
        c->brushPosition = MPoint(0.5, 0.5, 0.0);
        c->brushNormal = MVector(0.0, 0.0, 1.0);
        c->radius = 0.2f;
        c->fallOff = 0.3f;
        return c;
    };
    auto count = [](const mayasim::GLCallRecording& r, const char* name) {
        const auto calls = r.calls().byName;
        const auto it = calls.find(name);
        return it == calls.end() ? 0 : it->second;
    };
    {
        mayasim::GLCallRecording recording;
        auto a = made();
        ASSERT_TRUE(a->drawRadiusAndFallOffCircles(nullptr));
        ASSERT_TRUE(a->drawRadiusAndFallOffCircles(nullptr));
        EXPECT_EQ(count(recording, "glGenLists"), 1) << "made once, then called";
        EXPECT_GT(count(recording, "glCallList"), 1);
        a.reset();
        EXPECT_EQ(count(recording, "glDeleteLists"), 1) << "deleted in its own context";
    }
    std::string error;
    auto b = made();
    ASSERT_TRUE(b->drawRadiusAndFallOffCircles(nullptr));
    mayasim::destroyGLContext();
    ASSERT_TRUE(mayasim::makeGLContextCurrent(200, 200, &error)) << error;
    M3dView view = M3dView::active3dView();
    furlifetest::startLegacyFrame(view);
    MMatrix modelView;
    ASSERT_TRUE(view.modelViewMatrix(modelView));
    glLoadMatrixd(modelView[0]);
    {
        mayasim::GLCallRecording recording;
        ASSERT_TRUE(b->drawRadiusAndFallOffCircles(nullptr));
        EXPECT_EQ(count(recording, "glGenLists"), 1) << "the new context gets its own list";
        EXPECT_EQ(glGetError(), GLenum(GL_NO_ERROR));
        EXPECT_TRUE(lit(120, 100));
        EXPECT_TRUE(lit(150, 100));
    }
    b->drawRadiusAndFallOffCircles(nullptr);  // erases the exclusive-or rings
    auto c = made();
    ASSERT_TRUE(c->drawRadiusAndFallOffCircles(nullptr));
    mayasim::destroyGLContext();
    {
        mayasim::GLCallRecording recording;
        c.reset();
        b.reset();
        EXPECT_TRUE(recording.calls().byName.empty()) << "no GL context, no GL call";
    }
    ASSERT_TRUE(mayasim::makeGLContextCurrent(200, 200, &error)) << error;
}

}  // namespace
}  // namespace tooltest
