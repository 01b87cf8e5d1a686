// A clump curve read from the scene before clump application: the samples the workers use.
#include <gtest/gtest.h>

#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTransform.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cmath>

#include "YMavoClumpCurveSampling.h"

namespace {

TEST(ClumpCurveSampling, SamplesAreWorldPointsAtEvenLengthsOfTheCurveItself) {
    mayasim::Session session;
    MPointArray cvs;
    cvs.append(MPoint(0, 0, 0));
    cvs.append(MPoint(0, 2, 0));
    cvs.append(MPoint(0, 2, 2));
    MDoubleArray knots;
    knots.append(0);
    knots.append(1);
    knots.append(2);
    MFnNurbsCurve fn;
    MStatus s;
    const MObject transform = fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &s);
    ASSERT_TRUE(s);
    ASSERT_TRUE(MFnTransform(transform).setTranslation(MVector(1, 0, 0), MSpace::kTransform));
    ASSERT_TRUE(MFnDependencyNode(transform).findPlug("scaleY", true).setDouble(2.0));
    const MDagPath path = MDagPath::getAPathTo(fn.object());
    const YMavoClumpCurveSamples c = yClumpGatherCurve(path, 5, true);
    ASSERT_TRUE(c.valid);
    EXPECT_EQ(c.scaleY, 2.0);
    // Lengths are the curve's own (2 up, then 2 across); the points are placed in the world, where the
    // transform doubles y.
    EXPECT_NEAR(c.length, 4.0, 1e-6);
    ASSERT_EQ(c.points.size(), 5u);
    const double want[5][3] = {{1, 0, 0}, {1, 2, 0}, {1, 4, 0}, {1, 4, 1}, {1, 4, 2}};
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(c.points[i][k], want[i][k], 1e-6) << i;
    EXPECT_NEAR(c.tangents[0].y / c.tangents[0].length(), 1.0, 1e-9);
    EXPECT_NEAR(c.tangents[4].z / c.tangents[4].length(), 1.0, 1e-9);
    EXPECT_EQ(c.startPoint, Yvec3<double>(1, 0, 0));
    EXPECT_FALSE(yClumpGatherCurve(MDagPath(), 5, false).valid);
}

}  // namespace
