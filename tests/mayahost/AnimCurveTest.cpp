// Animation curves: a curve made on a plug drives it from its keys as the scene's time moves, by
// straight lines between keys and held values after a stepped key; what the host does not model is
// refused rather than evaluated some other way.
#include <gtest/gtest.h>
#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPlug.h>
#include <maya/MTime.h>
#include <mayasim/Session.h>

#include <string>

namespace {

MTime frame(double f) { return MTime(f, MTime::kFilm); }

class AnimCurveTest : public ::testing::Test {
protected:
    // A transform named `name` with the dynamic attributes weight (double), seed (int) and clock (time).
    MObject makeNode(const char* name) {
        MFnDependencyNode fn;
        MStatus status;
        const MObject node = fn.create("transform", name, &status);
        EXPECT_TRUE(status);
        MFnNumericAttribute numeric;
        fn.addAttribute(numeric.create("weight", "wt", MFnNumericData::kDouble, 0.0));
        fn.addAttribute(numeric.create("seed", "sd", MFnNumericData::kInt, 0));
        MFnUnitAttribute unit;
        fn.addAttribute(unit.create("clock", "clk", MFnUnitAttribute::kTime, 0.0));
        return node;
    }
    static MPlug plug(const MObject& node, const char* name) { return MFnDependencyNode(node).findPlug(name, false); }
    mayasim::Session session;
};

TEST_F(AnimCurveTest, AKeyedPlugFollowsItsKeysAsTheSceneTimeMoves) {
    const MObject node = makeNode("probe");
    MFnAnimCurve curve;
    MStatus status;
    const MObject made = curve.create(plug(node, "weight"), nullptr, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(made.apiType(), MFn::kAnimCurveTimeToUnitless);
    EXPECT_EQ(MFnDependencyNode(made).typeName(), MString("animCurveTU"));
    EXPECT_EQ(MFnDependencyNode(made).name(), MString("probe_weight"));
    EXPECT_EQ(curve.animCurveType(), MFnAnimCurve::kAnimCurveTU);
    EXPECT_TRUE(plug(node, "weight").isDestination());
    // Keys given out of order: each answers its index among the keys ordered by time.
    EXPECT_EQ(curve.addKey(frame(5), 8.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentStep), 0u);
    EXPECT_EQ(curve.addKey(frame(1), 0.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear), 0u);
    EXPECT_EQ(curve.addKey(frame(9), 20.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear), 2u);
    EXPECT_EQ(curve.numKeys(), 3u);
    const struct {
        double frame, value;
    } rows[] = {{-3, 0.0}, {1, 0.0}, {2, 2.0}, {4, 6.0}, {5, 8.0}, {6, 8.0}, {8.5, 8.0}, {9, 20.0}, {40, 20.0}, {3, 4.0}};
    for (const auto& row : rows) {
        ASSERT_TRUE(MAnimControl::setCurrentTime(frame(row.frame)));
        EXPECT_DOUBLE_EQ(plug(node, "weight").asDouble(), row.value) << "frame " << row.frame;
    }
    // The function set attaches to the curve that drives a plug.
    MFnAnimCurve driving(plug(node, "weight"), &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(driving.numKeys(), 3u);
}

// An int plug takes the curve's value; a curve whose input is connected reads its input, not the
// scene's time.
TEST_F(AnimCurveTest, AnIntPlugStepsWithItsCurveAndAConnectedInputOverridesTheSceneTime) {
    const MObject node = makeNode("probe");
    MFnAnimCurve seed;
    ASSERT_FALSE(seed.create(plug(node, "seed")).isNull());
    ASSERT_EQ(seed.addKey(frame(0), 3.0, MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep), 0u);
    ASSERT_EQ(seed.addKey(frame(1), 4.0, MFnAnimCurve::kTangentStep, MFnAnimCurve::kTangentStep), 1u);
    for (const auto& [f, value] : {std::pair<double, int>{0, 3}, {0.5, 3}, {1, 4}, {3, 4}, {0, 3}}) {
        ASSERT_TRUE(MAnimControl::setCurrentTime(frame(f)));
        EXPECT_EQ(plug(node, "seed").asInt(), value) << "frame " << f;
    }

    const MObject clock = makeNode("clock");
    MDGModifier connect;
    ASSERT_TRUE(connect.connect(plug(clock, "clock"), plug(seed.object(), "input")));
    ASSERT_TRUE(connect.doIt());
    ASSERT_TRUE(plug(clock, "clock").setValue(frame(2)));
    ASSERT_TRUE(MAnimControl::setCurrentTime(frame(0)));
    EXPECT_EQ(plug(node, "seed").asInt(), 4);
    ASSERT_TRUE(plug(clock, "clock").setValue(frame(-1)));
    EXPECT_EQ(plug(node, "seed").asInt(), 3);
}

// Through a modifier the curve and its connection come with doIt and go with undoIt.
TEST_F(AnimCurveTest, ACurveMadeThroughAModifierComesAndGoesWithIt) {
    const MObject node = makeNode("probe");
    MDGModifier modifier;
    MFnAnimCurve curve;
    MStatus status;
    curve.create(plug(node, "weight"), &modifier, &status);
    ASSERT_TRUE(status);
    EXPECT_FALSE(plug(node, "weight").isDestination());
    ASSERT_TRUE(modifier.doIt());
    EXPECT_TRUE(plug(node, "weight").isDestination());
    ASSERT_EQ(curve.addKey(frame(1), 2.5, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear), 0u);
    ASSERT_TRUE(MAnimControl::setCurrentTime(frame(7)));
    EXPECT_DOUBLE_EQ(plug(node, "weight").asDouble(), 2.5);
    ASSERT_TRUE(modifier.undoIt());
    EXPECT_FALSE(plug(node, "weight").isDestination());
}

TEST_F(AnimCurveTest, WhatTheHostDoesNotModelIsRefused) {
    const MObject node = makeNode("probe");
    MStatus status;
    MFnAnimCurve curve;
    ASSERT_FALSE(curve.create(plug(node, "weight")).isNull());
    ASSERT_EQ(curve.addKey(frame(1), 1.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear), 0u);

    // A second key at the same time, and tangents other than linear and stepped.
    curve.addKey(frame(1), 9.0, MFnAnimCurve::kTangentLinear, MFnAnimCurve::kTangentLinear, nullptr, &status);
    EXPECT_FALSE(status);
    for (const MFnAnimCurve::TangentType t :
         {MFnAnimCurve::kTangentGlobal, MFnAnimCurve::kTangentAuto, MFnAnimCurve::kTangentClamped,
          MFnAnimCurve::kTangentSmooth, MFnAnimCurve::kTangentFlat}) {
        curve.addKey(frame(4), 9.0, t, MFnAnimCurve::kTangentLinear, nullptr, &status);
        EXPECT_EQ(status, MStatus::kNotImplemented) << int(t);
        curve.addKey(frame(4), 9.0, MFnAnimCurve::kTangentLinear, t, nullptr, &status);
        EXPECT_EQ(status, MStatus::kNotImplemented) << int(t);
    }
    EXPECT_EQ(curve.numKeys(), 1u);
    ASSERT_TRUE(MAnimControl::setCurrentTime(frame(4)));
    EXPECT_DOUBLE_EQ(plug(node, "weight").asDouble(), 1.0);

    // A plug that is already driven, and a time-to-distance curve, which the host does not model.
    MFnAnimCurve second;
    EXPECT_TRUE(second.create(plug(node, "weight"), nullptr, &status).isNull());
    EXPECT_FALSE(status);
    EXPECT_TRUE(second.create(plug(node, "translateX"), nullptr, &status).isNull());
    EXPECT_EQ(status, MStatus::kNotImplemented);
    EXPECT_FALSE(plug(node, "translateX").isDestination());
    // A plug that no curve drives has no curve to attach to.
    MFnAnimCurve none(plug(node, "seed"), &status);
    EXPECT_FALSE(status);
}

}  // namespace
