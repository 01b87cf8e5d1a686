// M3dView::viewport: the port rectangle of each view.
#include <gtest/gtest.h>

#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

namespace {

TEST(ViewportRectTest, EachViewAnswersItsOwnPortFromTheOrigin) {
    mayasim::Session session;
    M3dView active = M3dView::active3dView();
    unsigned int x = 7, y = 7, w = 0, h = 0;
    ASSERT_TRUE(active.viewport(x, y, w, h));
    EXPECT_EQ(x, 0u);
    EXPECT_EQ(y, 0u);
    EXPECT_EQ(w, unsigned(active.portWidth()));
    EXPECT_EQ(h, unsigned(active.portHeight()));
    MDagPath camera;
    ASSERT_TRUE(active.getCamera(camera));
    const unsigned int second = mayasim::addView(camera, 200, 150);
    ASSERT_TRUE(mayasim::setActiveView(second));
    ASSERT_TRUE(M3dView::active3dView().viewport(x, y, w, h));
    EXPECT_EQ(w, 200u);
    EXPECT_EQ(h, 150u);
}

}  // namespace
