// The legacy viewport's brush drawing: exclusive-or rings into the GL context current, read back, and
// erased by drawing them again; the brush base's circle list is made at the first legacy draw.
#include "StrokeSupport.h"

#include <GL/gl.h>

#include "YmMavoContext.h"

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

}  // namespace
}  // namespace tooltest
