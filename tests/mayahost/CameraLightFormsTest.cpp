// The one-argument camera and light forms the reference declares beside the fuller ones.
#include <gtest/gtest.h>
#include <maya/MDagPath.h>
#include <maya/MFnCamera.h>
#include <maya/MFnSpotLight.h>
#include <maya/MVector.h>
#include <mayasim/Session.h>

namespace {

// Creates a camera and a spot light, reaching each shape by extending a path from the created
// node, and checks that the short calls agree with the fuller ones.
MObject shapeOf(const char* type) {
    MDagPath p;
    MDagPath::getAPathTo(MFnDagNode().create(type, ""), p);
    p.extendToShape();
    return p.node();
}

TEST(CameraLightFormsTest, OrthoSwitchKeepsTheWidthAndDirectionDefaultsToWorld) {
    mayasim::Session session;
    MFnCamera cam(shapeOf("camera"));
    ASSERT_TRUE(cam.setOrthoWidth(12.5));
    ASSERT_TRUE(cam.setIsOrtho(true));
    EXPECT_TRUE(cam.isOrtho());
    EXPECT_DOUBLE_EQ(cam.orthoWidth(), 12.5) << "the one-argument form leaves the width alone";
    // Passing a width replaces the stored one, 12.5 becoming 40.
    ASSERT_TRUE(cam.setIsOrtho(true, 40.0));
    EXPECT_DOUBLE_EQ(cam.orthoWidth(), 40.0);
    ASSERT_TRUE(cam.setIsOrtho(false));
    EXPECT_FALSE(cam.isOrtho());

    MFnSpotLight spot(shapeOf("spotLight"));
    MStatus status = MStatus::kFailure;
    const MFloatVector dir = spot.lightDirection(&status);
    EXPECT_TRUE(status);
    // The short form has to match instance 0 in world space. Both results are widened to MVector
    // so that the comparison runs in doubles.
    EXPECT_TRUE(MVector(dir).isEquivalent(MVector(spot.lightDirection(0, MSpace::kWorld)), 1e-12));
    ASSERT_TRUE(spot.setConeAngle(0.5));
    EXPECT_DOUBLE_EQ(spot.coneAngle(), 0.5);
}

}  // namespace
