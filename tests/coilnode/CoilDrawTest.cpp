// The coil node's Viewport 2.0 drawing in the host's real offscreen GL context, counted through the GL
// call recorder: the curve program is bound once per colour whatever the number of curves, polylines are
// uploaded only after an evaluation and only for the curves it re-solved, and the switches hide what
// they name.
#include <GL/gl.h>
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPlug.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <cstdlib>
#include <string>

#include "CoilCurves.h"
#include "YmMavoCurveGL.h"
#include "mavotest/CurveNodeTests.h"

namespace {

using coiltest::plugOf;

const char* const kRegistrant = "coilTest";

class CoilDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::glCallRecorderLinked());
        std::string error;
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        ASSERT_TRUE(coiltest::registerCoilNode());
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(
            YmMavoCoilNode::drawClassification, kRegistrant, ymCoilNodeDrawOverride::creator));
        coilObj = mayasim::createNode(YmMavoCoilNode::typeName, "coilShape");
        node = YmMavoCoilNode::coilNode(coilObj);
        ASSERT_NE(node, nullptr);
        M3dView::active3dView().getCamera(camera);
    }
    void TearDown() override {
        MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(YmMavoCoilNode::drawClassification,
                                                                kRegistrant);
        YmMavoCurveGL::releaseSharedGL();
    }

    // Three coils across the origin, where the default camera looks.
    void connectThree() {
        for (int k = 0; k < 3; ++k) {
            curves.push_back(coiltest::makeCubic(MPoint(-4, -1.0 + k, 0), MPoint(4, -1.0 + k, 0)));
            ASSERT_TRUE(coiltest::connect(curves.back(), coilObj, unsigned(k)));
        }
    }

    int frame(int r, int g, int b) { return mavotest::framePixelsOf(coilObj, camera, r, g, b); }

    static int count(const mayasim::GLCalls& calls, const char* name) {
        const auto found = calls.byName.find(name);
        return found == calls.byName.end() ? 0 : found->second;
    }

    MObject coilObj;
    YmMavoCoilNode* node = nullptr;
    MDagPath camera;
    std::vector<MObject> curves;
    mayasim::Session session;
};

TEST_F(CoilDrawTest, OneBindPerColourAndUploadsOnlyAfterAnEvaluation) {
    connectThree();
    {
        mayasim::GLCallRecording recording;
        EXPECT_GT(frame(0, 128, 255), 0);  // centre lines
        EXPECT_GT(frame(255, 0, 0), 0);    // coils in the program's default colour
        const mayasim::GLCalls calls = recording.calls();
        // Two frames, each binding and unbinding the program once per colour.
        EXPECT_EQ(count(calls, "glUseProgram"), 2 * 4);
        // The first frame evaluated and uploaded both polylines of the three coils; the second nothing.
        EXPECT_EQ(count(calls, "glBufferSubData"), 6);
        EXPECT_EQ(calls.draws, 2 * 6);
    }
    // A change of one curve uploads that curve's two polylines alone.
    ASSERT_TRUE(MFnDependencyNode(curves[1]).findPlug("NaturalRadius", true).setValue(0.3));
    {
        mayasim::GLCallRecording recording;
        frame(0, 0, 0);
        EXPECT_EQ(count(recording.calls(), "glBufferSubData"), 2);
    }
    // Without centre lines only the coils are drawn, under one bind, and nothing is solved again.
    const unsigned solves = node->totalSolves();
    ASSERT_TRUE(plugOf(coilObj, "displayCenterLines").setValue(false));
    {
        mayasim::GLCallRecording recording;
        EXPECT_EQ(frame(0, 128, 255), 0);
        const mayasim::GLCalls calls = recording.calls();
        EXPECT_EQ(count(calls, "glUseProgram"), 2);
        EXPECT_EQ(calls.draws, 3);
        EXPECT_EQ(count(calls, "glBufferSubData"), 0);
    }
    EXPECT_EQ(node->totalSolves(), solves);
    ASSERT_TRUE(plugOf(coilObj, "displayCoilCurves").setValue(false));
    EXPECT_EQ(frame(255, 0, 0), 0);
}

// The legacy viewport's draw, called as Maya's legacy viewport would (the host draws only Viewport 2.0
// frames): both polyline sets in a normal pass, nothing while OpenGL is in selection mode.
TEST_F(CoilDrawTest, TheLegacyDrawSkipsTheSelectionPass) {
    connectThree();
    M3dView view = M3dView::active3dView();
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(coilObj, path));
    {
        mayasim::GLCallRecording recording;
        node->draw(view, path, M3dView::kFlatShaded, M3dView::kDormant);
        const mayasim::GLCalls calls = recording.calls();
        EXPECT_EQ(calls.draws, 6);
        EXPECT_EQ(count(calls, "glUseProgram"), 4);
        EXPECT_EQ(count(calls, "glBufferSubData"), 6);
    }
    GLuint names[64];
    glSelectBuffer(64, names);
    glRenderMode(GL_SELECT);
    {
        mayasim::GLCallRecording recording;
        node->draw(view, path, M3dView::kFlatShaded, M3dView::kDormant);
        EXPECT_EQ(recording.calls().draws, 0);
        EXPECT_EQ(count(recording.calls(), "glUseProgram"), 0);
    }
    glRenderMode(GL_RENDER);
}

TEST_F(CoilDrawTest, ANodeWithoutInputsDrawsNothing) {
    mayasim::GLCallRecording recording;
    EXPECT_EQ(frame(0, 128, 255), 0);
    EXPECT_EQ(frame(255, 0, 0), 0);
    EXPECT_EQ(recording.calls().draws, 0);
}

}  // namespace
