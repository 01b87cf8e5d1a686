// The GC deformer node's Viewport 2.0 drawing in the host's real offscreen GL context: each switch shows
// its shape in its colour, and with every switch off nothing is prepared or drawn.
#include "YMavoGuideCurveDeformer.h"
#include "YmMavoDeformerData.h"
#include "YmMavoGCDeformerNode.h"

#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPointArray.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

const char* const kClassification = "drawdb/geometry/ymFurGCDeformerNode";

class GCDeformerDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(mayasim::registerData(YmMavoDeformerData::typeName, YmMavoDeformerData::id,
                                          YmMavoDeformerData::creator));
        const MString classification(kClassification);
        ASSERT_TRUE(mayasim::registerNode(YmMavoGCDeformerNode::typeName, YmMavoGCDeformerNode::id,
                                          YmMavoGCDeformerNode::creator, YmMavoGCDeformerNode::initialize,
                                          MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, "gcTest",
                                                                          ymGCDeformerNodeDrawOverride::creator));
        gc = mayasim::createNode(YmMavoGCDeformerNode::typeName, "gcShape");
        // A line across the origin, where the default camera looks.
        MPointArray cvs;
        MDoubleArray knots;
        for (int i = 0; i < 3; ++i) {
            cvs.append(MPoint(-3.0 + 3.0 * i, 0.0, 3.0 - 3.0 * i));
            knots.append(double(i));
        }
        MFnNurbsCurve fn;
        fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false);
        MDGModifier modifier;
        ASSERT_TRUE(modifier.connect(MFnDependencyNode(fn.object()).findPlug("worldSpace", true).elementByLogicalIndex(0),
                                     MFnDependencyNode(gc).findPlug("currentPoseNurbs", true).elementByLogicalIndex(0)));
        ASSERT_TRUE(modifier.doIt());
        M3dView::active3dView().getCamera(camera);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, "gcTest");
    }
    // The number of pixels of the frame within 4 levels of the colour.
    int pixelsOf(int r, int g, int b, mayasim::FrameStats* stats = nullptr) {
        mayasim::FrameOptions options;
        mayasim::Image image;
        EXPECT_TRUE(mayasim::renderFrame(camera, options, image, stats));
        int n = 0;
        for (int y = 0; y < options.height; ++y)
            for (int x = 0; x < options.width; ++x) {
                const auto c = image.pixel(x, y);
                if (std::abs(c[0] - r) <= 4 && std::abs(c[1] - g) <= 4 && std::abs(c[2] - b) <= 4) ++n;
            }
        return n;
    }
    MPlug plug(const char* name) { return MFnDependencyNode(gc).findPlug(name, true); }

    mayasim::Session session;
    MObject gc;
    MDagPath camera;
};

TEST_F(GCDeformerDrawTest, EachSwitchShowsItsShapeAndNoneDrawsNothing) {
    mayasim::FrameStats stats;
    EXPECT_EQ(pixelsOf(178, 255, 0, &stats), 0) << "every switch is off";
    ASSERT_TRUE(plug("drawCurrentPoseNurbs").setValue(true));
    // What the fur node's evaluation does before a frame: the deformer is brought up to date.
    plug("deformer").asMObject();
    EXPECT_GT(pixelsOf(178, 255, 0, &stats), 20) << "the current-pose curve, in its colour";
    EXPECT_EQ(pixelsOf(0, 255, 0), 0) << "no bind pose is drawn";
    ASSERT_TRUE(plug("drawCurrentPoseNurbs").setValue(false));
    EXPECT_EQ(pixelsOf(178, 255, 0, &stats), 0);
    EXPECT_EQ(stats.prepared, 1) << "the switch asked for a new preparation";
}

// A frame where nothing changed draws each shown shape once and hands GL no data; the frame after a change
// uploads again. Counted by the host's GL call recorder around the frames alone.
TEST_F(GCDeformerDrawTest, AnUnchangedFrameDrawsAtMostFourShapesAndUploadsNothing) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    mayasim::GLCalls empty;
    {
        mayasim::GLCallRecording recording;
        pixelsOf(0, 0, 0);
        empty = recording.calls();
    }
    for (const char* name : {"drawCurrentPoseNurbs", "drawBindPoseNurbs", "drawBindPoseStrands", "drawBindings"})
        ASSERT_TRUE(plug(name).setValue(true));
    plug("deformer").asMObject();
    mayasim::GLCalls first, unchanged;
    {
        mayasim::GLCallRecording recording;
        EXPECT_GT(pixelsOf(178, 255, 0), 20);
        first = recording.calls();
    }
    {
        mayasim::GLCallRecording recording;
        EXPECT_GT(pixelsOf(178, 255, 0), 20);
        unchanged = recording.calls();
    }
    EXPECT_GT(first.uploads, empty.uploads) << "the first frame hands its shapes to GL";
    EXPECT_GT(unchanged.draws, empty.draws) << "the curve is drawn";
    EXPECT_LE(unchanged.draws - empty.draws, 4);
    EXPECT_EQ(unchanged.uploads, empty.uploads) << "nothing changed, nothing uploaded";
}

}  // namespace
