// The current tool's manipulators draw over the frame: a plug-in manipulator held by the tool's context gets
// preDrawUI and drawUI each frame, its handles coloured from the active colour table, and the pixels show them
// where the view's matrices put them.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MPoint.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include "ManipTestView.h"

#include <array>
#include <cstdint>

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

}  // namespace
