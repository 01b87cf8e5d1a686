// The braid node's Viewport 2.0 drawing in the host's real offscreen GL context: the proxy strands in
// the proxy colour, the reference frames in red, green and blue, and nothing (no evaluation either)
// with both switches off.
#include <gtest/gtest.h>
#include <maya/M3dView.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MDrawRegistry.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MViewport2Renderer.h>
#include <mayasim/GLCallRecorder.h>
#include <mayasim/Session.h>
#include <mayasim/Viewport.h>

#include <cstdlib>
#include <string>

#include "BraidCurves.h"
#include "mavotest/CurveNodeTests.h"
#include "YmMavoBraidNode.h"

namespace {

// Viewport 2.0 pairs a node with its draw override through this string, so the node's
// registration, the override's registration and the deregistration in TearDown must all pass the
// same one.
const char* const kClassification = "drawdb/geometry/ymFurBraidNode";

class BraidDrawTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        // The context has to be current before anything draws. GTEST_FAIL returns from SetUp, so
        // without a context nothing below is registered and the test body does not run.
        if (!mayasim::makeGLContextCurrent(16, 16, &error)) GTEST_FAIL() << error;
        const MString classification(kClassification);
        ASSERT_TRUE(mayasim::registerNode(YmMavoBraidNode::typeName, YmMavoBraidNode::id, YmMavoBraidNode::creator,
                                          YmMavoBraidNode::initialize, MPxNode::kLocatorNode, &classification));
        ASSERT_TRUE(MHWRender::MDrawRegistry::registerDrawOverrideCreator(kClassification, "braidTest",
                                                                          ymBraidNodeDrawOverride::creator));
        braidObj = mayasim::createNode(YmMavoBraidNode::typeName, "braidShape");
        node = YmMavoBraidNode::braidNode(braidObj);
        ASSERT_NE(node, nullptr);
        // A braid across the origin, where the default camera looks.
        braidtest::feedCubic(MPoint(-4, 0, 0), MPoint(4, 0, 0), plug("inCurve"));
        M3dView::active3dView().getCamera(camera);
    }
    // Runs before the members are destroyed, so the override is deregistered while the session
    // still exists.
    void TearDown() override { MHWRender::MDrawRegistry::deregisterDrawOverrideCreator(kClassification, "braidTest"); }

    MPlug plug(const char* name) { return MFnDependencyNode(braidObj).findPlug(name, true); }
    int pixelsOf(int r, int g, int b) { return mavotest::framePixelsOf(braidObj, camera, r, g, b); }

    // Declared first, so it is constructed before the handles below and destroyed after them.
    mayasim::Session session;
    MObject braidObj;
    YmMavoBraidNode* node = nullptr;
    MDagPath camera;
};

TEST_F(BraidDrawTest, SwitchesOffDrawAndEvaluateNothing) {
    ASSERT_TRUE(mayasim::glCallRecorderLinked());
    EXPECT_EQ(pixelsOf(0, 0, 255), 0);
    EXPECT_EQ(pixelsOf(255, 0, 0), 0);
    // The count covers SetUp as well as both draws: connecting the curve must not evaluate the
    // braid either.
    EXPECT_EQ(node->braidEvaluations(), 0u) << "drawing with both switches off reads no braid";
}

TEST_F(BraidDrawTest, ProxyInItsColourAndFramesInTheirAxisColours) {
    ASSERT_TRUE(plug("displayProxy").setBool(true));
    EXPECT_GT(pixelsOf(0, 0, 255), 20) << "the proxy strands in the default proxy colour";
    // The fixture is new for each test, so the count starts at 0 and the one draw above accounts
    // for the single evaluation.
    EXPECT_EQ(node->braidEvaluations(), 1u);
    // Both children must change: from blue (0, 0, 1), setting red alone would give (1, 0, 1),
    // which matches neither of the pure colours counted below.
    ASSERT_TRUE(plug("proxyColor").child(0).setFloat(1.0f));
    ASSERT_TRUE(plug("proxyColor").child(2).setFloat(0.0f));
    EXPECT_EQ(pixelsOf(0, 0, 255), 0);
    EXPECT_GT(pixelsOf(255, 0, 0), 20) << "a new proxy colour";
    // The proxy is red by now, so leaving it on would let its strands pass for the tangents.
    ASSERT_TRUE(plug("displayProxy").setBool(false));
    ASSERT_TRUE(plug("displayReferenceFrames").setBool(true));
    ASSERT_TRUE(plug("frameAxisScale").setDouble(0.5));
    EXPECT_GT(pixelsOf(0, 255, 0), 5) << "the normals";
    EXPECT_GT(pixelsOf(0, 0, 255), 5) << "the binormals";
    // The tangents lie along the curve, mostly under the next sample's normal and binormal.
    EXPECT_GT(pixelsOf(255, 0, 0), 0) << "the tangents";
    // The frames stay switched on, so the missing green comes from the axis length and not from
    // the switch.
    ASSERT_TRUE(plug("frameAxisScale").setDouble(0.0));
    EXPECT_EQ(pixelsOf(0, 255, 0), 0) << "zero-length axes";
}

}  // namespace
