// Viewport 2.0 drawing decisions of the fur node, through the host's frames: what is drawn, when nothing
// is, and the model-view matrix the strands are drawn with.
#include <maya/M3dView.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <mayasim/Scripting.h>
#include <mayasim/Viewport.h>

#include "FurLifeSupport.h"
#include "YmMavoFurNodeDraw.h"
#include "YmMinimalFurDrawer.h"

namespace furlifetest {
namespace {

class DrawTest : public FurOnMeshTest {
protected:
    void SetUp() override {
        FurOnMeshTest::SetUp();
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            "drawdb/geometry/ymFurNode", "ymFurNodeDrawOverride", ymFurNodeDrawOverride::creator));
        ASSERT_TRUE(plug("masterDensity").setValue(20.0));
        M3dView::active3dView().getCamera(m_camera);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator("drawdb/geometry/ymFurNode",
                                                                "ymFurNodeDrawOverride");
        FurOnMeshTest::TearDown();
    }
    // Renders one frame; answers whether the strands were drawn in it.
    bool drawn(unsigned int displayStyle = MHWRender::MFrameContext::kGouraudShaded) {
        const std::size_t before = m_fur->minimalDrawer().strandDraws;
        mayasim::FrameOptions options;
        options.displayStyle = displayStyle;
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderFrame(m_camera, options, image, &m_stats));
        return m_fur->minimalDrawer().strandDraws > before;
    }
    MDagPath m_camera;
    mayasim::FrameStats m_stats;
};

TEST_F(DrawTest, StrandsAreDrawnWithTheGroomsTransformTheViewAndAPullTowardsTheEye) {
    ASSERT_TRUE(drawn());
    EXPECT_GT(m_fur->fur(false)->numStrands(), 0u) << "the draw brought the node up to date";
    const YmMinimalFurDrawer::DrawCall& call = m_fur->minimalDrawer().lastDraw;
    EXPECT_EQ(call.drawMode, 2);
    EXPECT_EQ(call.interactionState, 4);
    EXPECT_FALSE(call.highlighted);
    const Yhmat3<double>& f = m_fur->fur(false)->surfaceMatrix();
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            double expected = 0.0;
            for (int k = 0; k < 4; ++k) expected += f(r, k) * m_stats.view(k, c);
            if (c < 3) expected *= 0.999;
            EXPECT_NEAR(call.modelView[4 * r + c], expected, 1e-5 * std::max(1.0, std::abs(expected)))
                << r << c;
        }
    EXPECT_FALSE(m_fur->fur(false)->strandsChangedSinceDraw());
}

TEST_F(DrawTest, HiddenStrandsBoundingBoxesAndInvisibleOverridesDrawNothing) {
    ASSERT_TRUE(drawn());
    for (const char* attribute : {"visibility", "drawingEnabled", "showStrandsInMaya"}) {
        ASSERT_TRUE(plug(attribute).setValue(false));
        EXPECT_FALSE(drawn()) << attribute;
        ASSERT_TRUE(plug(attribute).setValue(true));
    }
    EXPECT_FALSE(drawn(MHWRender::MFrameContext::kBoundingBox));
    const MObject transform = MFnDagNode(m_node).parent(0);
    MFnDependencyNode xf(transform);
    ASSERT_TRUE(xf.findPlug(MString("overrideEnabled"), true).setValue(true));
    ASSERT_TRUE(xf.findPlug(MString("overrideLevelOfDetail"), true).setValue(short(1)));
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(xf.findPlug(MString("overrideLevelOfDetail"), true).setValue(short(0)));
    ASSERT_TRUE(xf.findPlug(MString("overrideVisibility"), true).setValue(false));
    EXPECT_FALSE(drawn());
    ASSERT_TRUE(xf.findPlug(MString("overrideVisibility"), true).setValue(true));
    EXPECT_TRUE(drawn());
}

TEST_F(DrawTest, PlayingWithoutTransformationWaitsForTheStrandsOfThePlayStage) {
    ASSERT_TRUE(drawn());
    ASSERT_TRUE(MFileIO::saveAs(MString(sceneFile("scene.ma").c_str())));
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    ASSERT_TRUE(plug("transformStrands").setValue(false));
    EXPECT_FALSE(drawn()) << "no update file: the play stage has no strands to show";
    EXPECT_FALSE(m_fur->mStrandsAreValid);
    ASSERT_TRUE(plug("transformStrands").setValue(true));
    EXPECT_TRUE(drawn());
}

TEST_F(DrawTest, SelectedGroomsShowTheirStrandSelectionWhenAskedTo) {
    ASSERT_TRUE(plug("drawSelection").setValue(true));
    ASSERT_TRUE(mayasim::executeMel("select -r fur;"));
    ASSERT_TRUE(drawn());
    const YmMinimalFurDrawer::DrawCall& call = m_fur->minimalDrawer().lastDraw;
    EXPECT_TRUE(call.highlighted);
    ASSERT_TRUE(mayasim::executeMel("select -cl;"));
    ASSERT_TRUE(drawn());
    EXPECT_FALSE(m_fur->minimalDrawer().lastDraw.highlighted);
}

}  // namespace
}  // namespace furlifetest
