// The current tool's manipulators draw over the frame: a plug-in manipulator held by the tool's context gets
// preDrawUI and drawUI each frame, its handles coloured from the active colour table, and the pixels show them
// where the view's matrices put them.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MColor.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MPointArray.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>
#include <mayasim/Viewport.h>

#include "ManipTestView.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class ManipulatorDrawingTest : public ::testing::Test {
protected:
    void SetUp() override {
        mayasim::setPluginPath({MAYAUI_PLUGIN_DIR});
        ASSERT_TRUE(mayasim::loadPlugin("mayaUiTestPlugin"));
        lookDownTheZAxis();
    }
    // The pixel of the image (top row first) at a world point's port position (lower-left origin).
    static std::array<std::uint8_t, 4> pixelAt(const mayasim::Image& image, const MPoint& world, int dx = 0) {
        short x = 0, y = 0;
        EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
        return image.pixel(x + dx, image.height - 1 - y);
    }
    mayasim::Session session;
};

TEST_F(ManipulatorDrawingTest, TheCurrentToolsManipulatorDrawsItsHandlesInTheirColours) {
    mayasim::Image image;
    mayasim::FrameStats stats;
    // No tool with manipulators: nothing over the frame.
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 0);
    const auto before = pixelAt(image, MPoint(0.0, 0.0, 0.0));
    EXPECT_EQ(before[0], 0);

    ASSERT_TRUE(mayasim::executeMel("mayaUiMarkerCtx markerCtx1; setToolTo markerCtx1"));
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 1);
    EXPECT_EQ(stats.uiPrimitives, 2);
    // The square around the origin in the x colour (red), the line along x in the z colour (blue).
    const auto square = pixelAt(image, MPoint(0.0, 0.0, 0.0));
    EXPECT_EQ(square[0], 255);
    EXPECT_EQ(square[1], 0);
    EXPECT_EQ(square[2], 0);
    const auto besideSquare = pixelAt(image, MPoint(0.0, 0.0, 0.0), 10);
    EXPECT_EQ(besideSquare[0], 0);
    EXPECT_EQ(besideSquare[2], 0);
    const auto line = pixelAt(image, MPoint(2.0, 0.0, 0.0));
    EXPECT_EQ(line[0], 0);
    EXPECT_EQ(line[2], 255);
    const auto pastLine = pixelAt(image, MPoint(3.5, 0.0, 0.0));
    EXPECT_EQ(pastLine[2], 0);

    // Another tool: the marker's context cleans up and its manipulator no longer draws.
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 0);
    EXPECT_EQ(pixelAt(image, MPoint(0.0, 0.0, 0.0))[0], 0);
}

// Whether any pixel within a pixel of the world point's port position (offset by dx, dy pixels) has the colour.
bool drawnNear(const mayasim::Image& image, const MPoint& world, const MColor& color, int dx = 0, int dy = 0) {
    short x = 0, y = 0;
    EXPECT_TRUE(M3dView::active3dView().worldToView(world, x, y));
    for (int j = -1; j <= 1; ++j) {
        for (int i = -1; i <= 1; ++i) {
            const auto p = image.pixel(x + dx + i, image.height - 1 - (y + dy + j));
            if (std::abs(p[0] - std::lround(color.r * 255.0f)) <= 1 &&
                std::abs(p[1] - std::lround(color.g * 255.0f)) <= 1 &&
                std::abs(p[2] - std::lround(color.b * 255.0f)) <= 1)
                return true;
        }
    }
    return false;
}

TEST_F(ManipulatorDrawingTest, ContainersShowTheirBaseManipulatorsWhereTheirPlugsPutThem) {
    const MObject node = mayasim::createNode("transform");
    MFnDependencyNode fn(node);
    // The gauge's distance is half translateX, through its conversion callbacks.
    fn.findPlug("translateX", true).setDouble(6.0);
    ASSERT_TRUE(mayasim::executeMel("select -r " + std::string(fn.name().asChar()) + "; mayaUiGaugeCtx gaugeCtx1; setToolTo gaugeCtx1"));
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 1);
    // Manipulators take the main colour of the active table (light blue).
    const MColor main = M3dView::active3dView().colorAtIndex(18);
    const MColor black(0.0f, 0.0f, 0.0f);

    // Distance: the line from the start to the handle at 3 along x, nothing past it.
    EXPECT_TRUE(drawnNear(image, MPoint(1.5, 0.0, 0.0), main));
    EXPECT_TRUE(drawnNear(image, MPoint(3.0, 0.0, 0.0), main, 0, 3)) << "the handle is wider than the line";
    EXPECT_FALSE(drawnNear(image, MPoint(1.5, 0.0, 0.0), main, 0, 3));
    EXPECT_TRUE(drawnNear(image, MPoint(3.6, 0.0, 0.0), black));
    EXPECT_FALSE(drawnNear(image, MPoint(3.6, 0.0, 0.0), main));
    // Toggle: its line up from (0, 2, 0), length 1, and its handle at the start.
    EXPECT_TRUE(drawnNear(image, MPoint(0.0, 2.5, 0.0), main));
    EXPECT_TRUE(drawnNear(image, MPoint(0.0, 2.0, 0.0), main, 3, 0));
    EXPECT_FALSE(drawnNear(image, MPoint(0.0, 3.4, 0.0), main));
    // Circle sweep: the circle of radius 1 about (-2, -2, 0), empty inside, the handle at angle 0.
    const double c = std::sqrt(0.5);
    EXPECT_TRUE(drawnNear(image, MPoint(-2.0 + c, -2.0 + c, 0.0), main));
    EXPECT_FALSE(drawnNear(image, MPoint(-2.0, -2.0, 0.0), main));
    EXPECT_TRUE(drawnNear(image, MPoint(-1.0, -2.0, 0.0), main, 3, 0));
    EXPECT_FALSE(drawnNear(image, MPoint(-2.0, -1.0, 0.0), main, 0, 3));

    // New plug values move the handles in the next frame.
    fn.findPlug("translateX", true).setDouble(2.0);
    fn.findPlug("rotateZ", true).setDouble(M_PI / 2.0);
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_FALSE(drawnNear(image, MPoint(2.0, 0.0, 0.0), main));
    EXPECT_TRUE(drawnNear(image, MPoint(1.0, 0.0, 0.0), main, 0, 3));
    EXPECT_TRUE(drawnNear(image, MPoint(-2.0, -1.0, 0.0), main, 0, 3)) << "the sweep's handle turned a quarter";
    EXPECT_FALSE(drawnNear(image, MPoint(-1.0, -2.0, 0.0), main, 3, 0));

    // Another tool: the gauge goes.
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 0);
    EXPECT_FALSE(drawnNear(image, MPoint(1.0, 0.0, 0.0), main, 0, 3));
}

// A left press on a handle the current tool's manipulator draws goes to that handle, and the drags and the
// release after it too: a stroke from the gauge's distance handle one unit along its line writes translateX
// through the conversion, a click on the toggle's line flips visibility, and each gesture is one undo step
// whose undo and redo give the values back exactly. A press that meets no handle changes nothing.
TEST_F(ManipulatorDrawingTest, AStrokeOnAHandleDragsItAsOneUndoStep) {
    const MObject node = mayasim::createNode("transform");
    MFnDependencyNode fn(node);
    MPlug tx = fn.findPlug("translateX", true), visibility = fn.findPlug("visibility", true);
    tx.setDouble(6.0);
    ASSERT_TRUE(mayasim::executeMel("select -r " + std::string(fn.name().asChar()) +
                                    "; mayaUiGaugeCtx gaugeCtx1; setToolTo gaugeCtx1"));
    mayasim::flushUndo();

    // The distance handle sits at 3 along x (half translateX).
    ASSERT_TRUE(mayasim::stroke({pointerAt(MPoint(3.0, 0.0, 0.0)), pointerAt(MPoint(3.5, 0.0, 0.0)),
                                 pointerAt(MPoint(4.0, 0.0, 0.0))}));
    const double dragged = tx.asDouble();
    EXPECT_NEAR(dragged, 8.0, 0.05);
    EXPECT_EQ(mayasim::undoQueueLength(), 1u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(tx.asDouble(), 6.0);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(tx.asDouble(), dragged);

    // The toggle's line runs up from (0, 2, 0).
    const mayasim::PointerEvent toggle = pointerAt(MPoint(0.0, 2.5, 0.0));
    ASSERT_TRUE(mayasim::stroke({toggle, toggle}));
    EXPECT_FALSE(visibility.asBool());
    EXPECT_EQ(tx.asDouble(), dragged);
    EXPECT_EQ(mayasim::undoQueueLength(), 2u);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(visibility.asBool());
    ASSERT_TRUE(mayasim::redo());

    // Away from every handle the press is the tool's own.
    const mayasim::PointerEvent empty = pointerAt(MPoint(2.0, 3.0, 0.0));
    ASSERT_TRUE(mayasim::stroke({empty, pointerAt(MPoint(4.0, 3.0, 0.0))}));
    EXPECT_EQ(tx.asDouble(), dragged);
    EXPECT_FALSE(visibility.asBool());
    EXPECT_EQ(mayasim::undoQueueLength(), 2u);
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
}

TEST_F(ManipulatorDrawingTest, PointOnSurfaceHandleSitsOnTheSurfaceInTheManipulatorsSpace) {
    // A flat square from (-1, -1) to (1, 1) facing the camera; the gauge moves its manipulator one unit along x.
    MPointArray cvs;
    for (double x : {-1.0, 1.0})
        for (double y : {-1.0, 1.0}) cvs.append(MPoint(x, y, 0.0));
    MDoubleArray knots;
    knots.append(0.0);
    knots.append(1.0);
    MObject data = MFnNurbsSurfaceData().create();
    MStatus s;
    MFnNurbsSurface().create(cvs, knots, knots, 1, 1, MFnNurbsSurface::kOpen, MFnNurbsSurface::kOpen, false, data,
                             &s);
    ASSERT_TRUE(s);
    const MObject holder = mayasim::createNode("mayaUiSurfaceHolder");
    MFnDependencyNode fn(holder);
    ASSERT_TRUE(fn.findPlug("inSurface", true).setMObject(data));
    MPlug uv = fn.findPlug("uv", true);
    ASSERT_TRUE(uv.child(0).setDouble(0.25));
    ASSERT_TRUE(uv.child(1).setDouble(0.75));
    ASSERT_TRUE(mayasim::executeMel("select -r " + std::string(fn.name().asChar()) +
                                    "; mayaUiSurfaceGaugeCtx surfaceGaugeCtx1; setToolTo surfaceGaugeCtx1"));
    mayasim::Image image;
    mayasim::FrameStats stats;
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_EQ(stats.manipulatorsDrawn, 1);
    const MColor main = M3dView::active3dView().colorAtIndex(18);
    // (0.25, 0.75) is (-0.5, 0.5) on the surface, (0.5, 0.5) once moved with the manipulator.
    EXPECT_TRUE(drawnNear(image, MPoint(0.5, 0.5, 0.0), main));
    EXPECT_FALSE(drawnNear(image, MPoint(-0.5, 0.5, 0.0), main));

    ASSERT_TRUE(uv.child(0).setDouble(0.75));
    ASSERT_TRUE(uv.child(1).setDouble(0.25));
    ASSERT_TRUE(mayasim::renderView(0, image, &stats));
    EXPECT_TRUE(drawnNear(image, MPoint(1.5, -0.5, 0.0), main));
    EXPECT_FALSE(drawnNear(image, MPoint(0.5, 0.5, 0.0), main));
}

}  // namespace
