// The wire-pin tool's marquee in the legacy viewport: each drag redraws the view and inverts the
// rectangle's outline into it, and a rectangle too thin in either direction still selects nothing.
#include <GL/gl.h>
#include <maya/MItDependencyNodes.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "StrokeSupport.h"

namespace tooltest {
namespace {

class WirePinLegacyMarqueeTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        registerWireTools();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(
            mayasim::executeMel("ymMavoWirePinContext wirePin1; setToolTo wirePin1; "
                                "ymMavoWirePinContext -e -createMode 0 -wireMode 1 wirePin1"));
        ASSERT_TRUE(mayasim::setLegacyViewport(0, true));
    }
    // The view as the host draws it, one brightness (red) per pixel, bottom row first as port pixels run.
    static std::vector<unsigned char> rendered() {
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderView(0, image));
        std::vector<unsigned char> red(size_t(kSize) * kSize, 0);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                red[size_t(y) * kSize + size_t(x)] = image.pixel(x, kSize - 1 - y)[0];
        return red;
    }
    // What the view holds now, read back from the GL context the events drew into.
    static std::vector<unsigned char> shown() {
        std::vector<unsigned char> rgba(size_t(kSize) * kSize * 4);
        glPixelStorei(GL_PACK_ALIGNMENT, 1);
        glReadPixels(0, 0, kSize, kSize, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
        std::vector<unsigned char> red(size_t(kSize) * kSize);
        for (size_t i = 0; i < red.size(); ++i) red[i] = rgba[4 * i];
        return red;
    }
    static size_t wireDeformers() {
        size_t n = 0;
        for (MItDependencyNodes it; !it.isDone(); it.next())
            if (MFnDependencyNode(it.thisNode()).typeName() == "ymMavoWireDeformerNode") ++n;
        return n;
    }
};

struct Rect {
    int x0, y0, x1, y1;
    // Pixels whose centre lies within `band` of the outline.
    bool nearOutline(int x, int y, double band) const {
        const double px = x + 0.5, py = y + 0.5;
        const double lx = std::min(x0, x1), hx = std::max(x0, x1), ly = std::min(y0, y1),
                     hy = std::max(y0, y1);
        const bool inX = px >= lx - band && px <= hx + band, inY = py >= ly - band && py <= hy + band;
        return (inX && (std::abs(py - ly) <= band || std::abs(py - hy) <= band)) ||
               (inY && (std::abs(px - lx) <= band || std::abs(px - hx) <= band));
    }
};

// Checks that the view differs from the drawn scene on the outline of `r`, two pixels wide along each side,
// and nowhere else.
void expectOutline(const std::vector<unsigned char>& scene, const std::vector<unsigned char>& view,
                   const Rect& r) {
    const auto changed = [&](int x, int y) {
        return scene[size_t(y) * 200 + size_t(x)] != view[size_t(y) * 200 + size_t(x)];
    };
    int stray = 0;
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x)
            if (changed(x, y) && !r.nearOutline(x, y, 1.6)) ++stray;
    EXPECT_EQ(stray, 0) << "pixels changed off the outline";
    const int lx = std::min(r.x0, r.x1), hx = std::max(r.x0, r.x1), ly = std::min(r.y0, r.y1),
              hy = std::max(r.y0, r.y1);
    int missing = 0;
    // Each side straddles its pixel boundary: a line of width 2 covers one pixel on either side of it.
    for (int x = lx + 2; x < hx - 2; ++x)
        for (int y : {ly, hy}) missing += (changed(x, y - 1) && changed(x, y)) ? 0 : 1;
    for (int y = ly + 2; y < hy - 2; ++y)
        for (int x : {lx, hx}) missing += (changed(x - 1, y) && changed(x, y)) ? 0 : 1;
    EXPECT_EQ(missing, 0) << "the outline is closed and two pixels wide";
}

// Each legacy drag redraws the view and inverts the outline through the press corner and the cursor, white,
// two pixels wide, in port pixels; the next drag's redraw takes the last outline away. The release still
// makes the wire node for the strands under the rectangle.
TEST_F(WirePinLegacyMarqueeTest, EachDragDrawsTheOutlineOverTheRedrawnView) {
    const std::vector<unsigned char> scene = rendered();
    ASSERT_NE(std::count(scene.begin(), scene.end(), 0), long(scene.size())) << "the groom is drawn";
    const unsigned int refreshes = mayasim::refreshCount(0);
    ASSERT_TRUE(mayasim::press({40, 30}));
    ASSERT_TRUE(mayasim::drag({150, 170}));
    EXPECT_GT(mayasim::refreshCount(0), refreshes) << "the drag refreshes the view";
    expectOutline(scene, shown(), Rect{40, 30, 150, 170});
    // Dragged back across the press corner: only the new outline, the old one gone with the redraw.
    ASSERT_TRUE(mayasim::drag({20, 10}));
    const std::vector<unsigned char> now = shown();
    expectOutline(scene, now, Rect{40, 30, 20, 10});
    EXPECT_EQ(now[size_t(170) * 200 + 100], scene[size_t(170) * 200 + 100]);
    ASSERT_TRUE(mayasim::drag({150, 170}));
    ASSERT_TRUE(mayasim::release({150, 170}));
    EXPECT_EQ(wireDeformers(), 1u);
}

// A rectangle of 4 pixels or less in either direction selects nothing, though its outline is drawn; one 5
// pixels across over the same strands selects them.
TEST_F(WirePinLegacyMarqueeTest, AMarqueeOfFourPixelsOrLessSelectsNothing) {
    struct Case {
        short x0, y0, x1, y1;
        size_t made;
    };
    const Case cases[] = {{60, 40, 64, 160, 0},    {40, 100, 160, 104, 0}, {64, 160, 60, 40, 0},
                          {100, 100, 100, 100, 0}, {160, 104, 40, 100, 0}, {60, 40, 65, 160, 1},
                          {40, 100, 160, 105, 1}};
    const std::vector<unsigned char> scene = rendered();
    size_t made = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x0) + "," + std::to_string(c.y0) + " to " + std::to_string(c.x1) + "," +
                     std::to_string(c.y1));
        // A new wire node selects itself; the groom is selected again for the next rectangle.
        MSelectionList selection;
        selection.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
        ASSERT_TRUE(mayasim::press({c.x0, c.y0}));
        ASSERT_TRUE(mayasim::drag({c.x1, c.y1}));
        const std::vector<unsigned char> view = shown();
        if (std::abs(c.x1 - c.x0) > 4 || std::abs(c.y1 - c.y0) > 4) {
            int changed = 0;
            for (size_t i = 0; i < view.size(); ++i) changed += view[i] != scene[i] ? 1 : 0;
            EXPECT_GT(changed, 0) << "the outline is drawn";
        }
        mayasim::release({c.x1, c.y1});
        made += c.made;
        EXPECT_EQ(wireDeformers(), made);
    }
}

}  // namespace
}  // namespace tooltest
