// The clumped strand's length control: measuring, extending, shrinking and resampling its shapes.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "YMavoClumpedStrand.h"
#include "nurbs/Ynunbsc.h"

namespace {

using Points = std::vector<Yvec3<float>>;

Points straight(std::size_t n, float spacing) {
    Points p;
    for (std::size_t i = 0; i < n; ++i) p.emplace_back(1.0f + spacing * float(i), 2.0f, 3.0f);
    return p;
}

// Points on a quarter circle of radius r in the XY plane.
Points arc(std::size_t n, float r) {
    Points p;
    for (std::size_t i = 0; i < n; ++i) {
        const double a = M_PI / 2 * double(i) / double(n - 1);
        p.emplace_back(float(r * std::cos(a)), float(r * std::sin(a)), 0.0f);
    }
    return p;
}

YMavoClumpedStrand recordOf(const Points& shape) {
    YMavoClumpedStrand s(7);
    s.originalShape = shape;
    s.currentShape = shape;
    s.originalLength = yClumpPolylineLength(shape);
    return s;
}

TEST(ClumpedStrand, DefaultsMarkNoStrandAndNoClump) {
    const YMavoClumpedStrand s;
    EXPECT_EQ(s.strandIndex, ~std::uint64_t(0));
    EXPECT_EQ(s.clumpId, ~std::uint64_t(0));
    EXPECT_EQ(s.mapValue, 1.0f);
    EXPECT_EQ(s.rootNormal, Yvec3<double>(0, 1, 0));
    EXPECT_EQ(YMavoClumpedStrand(3).strandIndex, 3u);
}

TEST(ClumpedStrand, LengthIsTheSumOfSegmentsAndZeroBelowTwoPoints) {
    EXPECT_EQ(recordOf({}).length(), 0.0f);
    EXPECT_EQ(recordOf(straight(1, 1)).length(), 0.0f);
    EXPECT_FLOAT_EQ(recordOf(straight(5, 0.5f)).length(), 2.0f);
}

// Operations that must leave the shape exactly as it was.
TEST(ClumpedStrand, OperationsThatChangeNothing) {
    struct Case {
        const char* what;
        Points shape;
        void (*op)(YMavoClumpedStrand&);
    } cases[] = {
        {"fixLength within 1e-6 of the length", straight(6, 1), [](YMavoClumpedStrand& s) { s.fixLength(1.0f); }},
        {"shrink below 0.001", straight(6, 1), [](YMavoClumpedStrand& s) { s.shrinkStrand(0.0005f); }},
        {"extend a two-point strand already long enough", straight(2, 1),
         [](YMavoClumpedStrand& s) { s.extendStrand(0.5f); }},
        {"numCVsChanged to the current count", arc(8, 2), [](YMavoClumpedStrand& s) { s.numCVsChanged(8); }},
        {"one-vertex strand fixed to twice its length", straight(1, 1),
         [](YMavoClumpedStrand& s) { s.fixLength(2.0f); }},
        {"one-vertex strand extended", straight(1, 1), [](YMavoClumpedStrand& s) { s.extendStrand(3.0f); }},
        {"coincident points extended", Points(5, Yvec3<float>(1, 1, 1)),
         [](YMavoClumpedStrand& s) { s.extendStrand(3.0f); }},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        YMavoClumpedStrand s = recordOf(c.shape);
        c.op(s);
        EXPECT_EQ(s.currentShape, c.shape);
        EXPECT_EQ(s.originalShape, c.shape);
    }
}

// Extending and shrinking reach the target length with the root where it was.
TEST(ClumpedStrand, TargetLengthsAreReachedWithTheRootKept) {
    struct Case {
        const char* what;
        Points shape;
        float ratio;
    } cases[] = {{"straight, longer", straight(6, 1), 1.5f},  {"straight, shorter", straight(6, 1), 0.6f},
                 {"arc, longer", arc(12, 3), 2.0f},           {"arc, shorter", arc(12, 3), 0.3f},
                 {"three points, longer", straight(3, 2), 1.25f}, {"two points, shorter", straight(2, 2), 0.5f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        YMavoClumpedStrand s = recordOf(c.shape);
        s.fixLength(c.ratio);
        ASSERT_EQ(s.currentShape.size(), c.shape.size());
        EXPECT_EQ(s.currentShape[0], c.shape[0]);
        EXPECT_NEAR(s.length(), c.ratio * s.originalLength, 1e-4 * s.originalLength);
        EXPECT_EQ(s.originalShape, c.shape);
    }
}

TEST(ClumpedStrand, ExtendingAStraightStrandContinuesItStraight) {
    YMavoClumpedStrand s = recordOf(straight(6, 1));
    s.extendStrand(7.5f);
    for (std::size_t i = 0; i < s.currentShape.size(); ++i) {
        EXPECT_NEAR(s.currentShape[i].y, 2.0f, 1e-5);
        EXPECT_NEAR(s.currentShape[i].z, 3.0f, 1e-5);
        if (i > 0) {
            EXPECT_GT(s.currentShape[i].x, s.currentShape[i - 1].x);
        }
    }
    EXPECT_NEAR(s.currentShape.back().x, 8.5f, 1e-4);
    EXPECT_NEAR(s.length(), 7.5f, 1e-4);
}

TEST(ClumpedStrand, ExtendingAPlanarArcStaysInItsPlaneAndBendsOn) {
    YMavoClumpedStrand s = recordOf(arc(10, 2));
    s.extendStrand(2 * s.length());
    for (const Yvec3<float>& p : s.currentShape) EXPECT_NEAR(p.z, 0.0f, 1e-5);
    // The arc bends on past its quarter turn: its end comes back towards negative x.
    EXPECT_LT(s.currentShape.back().x, 0.0f);
    EXPECT_NEAR(s.length(), 2 * yClumpPolylineLength(arc(10, 2)), 1e-3);
}

TEST(ClumpedStrand, ResamplingToAnotherCountKeepsRootLengthAndCurve) {
    YMavoClumpedStrand s = recordOf(arc(8, 2));
    s.currentShape = straight(8, 0.5f);
    const float currentLength = s.length();
    s.numCVsChanged(15);
    ASSERT_EQ(s.originalShape.size(), 15u);
    ASSERT_EQ(s.currentShape.size(), 15u);
    EXPECT_EQ(s.originalShape[0], arc(8, 2)[0]);
    EXPECT_NEAR(yClumpPolylineLength(s.originalShape), s.originalLength, 1e-4);
    EXPECT_NEAR(s.length(), currentLength, 1e-4);
    // The added points lie on the circle the old ones came from.
    for (const Yvec3<float>& p : s.originalShape) EXPECT_NEAR(p.length(), 2.0f, 0.01f);
    for (const Yvec3<float>& p : s.currentShape) EXPECT_NEAR(p.y, 2.0f, 1e-5);
    s.numCVsChanged(4);
    EXPECT_EQ(s.originalShape.size(), 4u);
    EXPECT_NEAR(yClumpPolylineLength(s.originalShape), s.originalLength, 1e-4);
}

TEST(ClumpedStrand, SamplingFromACurveNeverMovesTheFirstPoint) {
    const Points through = arc(6, 1);
    std::vector<Yvec3<double>> q(through.begin(), through.end());
    Ynunbsc curve;
    curve.centripetalbesselcubicinterp(q.data(), int(q.size()));
    Points one{Yvec3<float>(9, 9, 9)};
    YMavoClumpedStrand::samplePtsFromNurbs(curve, 5.0f, one);
    EXPECT_EQ(one, Points{Yvec3<float>(9, 9, 9)});
    Points elsewhere(9, Yvec3<float>(4, 5, 6));
    YMavoClumpedStrand::samplePtsFromNurbs(curve, 3.0f, elsewhere);
    EXPECT_EQ(elsewhere[0], Yvec3<float>(4, 5, 6));
    // From the curve's own start the samples are respaced to the wanted length.
    Points points(9, through[0]);
    YMavoClumpedStrand::samplePtsFromNurbs(curve, 3.0f, points);
    EXPECT_EQ(points[0], through[0]);
    EXPECT_NEAR(yClumpPolylineLength(points), 3.0f, 1e-5);
}

}  // namespace
