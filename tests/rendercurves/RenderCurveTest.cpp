// Render curves: the CV count table, the control points of linear and cubic curves, and the
// cubic curves' end points as an independent uniform B-spline evaluator (scipy) sees them.
#include <gtest/gtest.h>

#include <sstream>

#include "FurTestSupport.h"
#include "YMavoStrand.h"
#include "YxMavoCurve.h"
#include "mavotest/Process.h"

namespace {

using V3 = Yvec3<float>;

class RenderCurve : public ::testing::Test {
protected:
    void SetUp() override { furtest::setGrid(fur, 4, 3); }
    // A strand of `fur`'s vertex count rooted at (x, 0, z), bending in x as it rises.
    const YMavoStrand& strand(float x, float z) {
        std::vector<YMavoVertex> v = furtest::line(10, V3(x, 0.0f, z), V3(0.0f, 0.3f, 0.0f));
        for (std::size_t i = 0; i < v.size(); ++i) v[i].position.x += 0.02f * float(i * i);
        return *fur.addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0, 0), Yvec2<float>(0, 0), 0x1B, 1.0f, 1.0f);
    }
    YMavoFur fur{nullptr, 10};
};

TEST(RenderCurveCounts, TableOfTenVerticesAndOtherShapes) {
    struct Row {
        unsigned long degree;
        bool rootExtension;
        unsigned long first, last, step;
        unsigned long cvs, segments, varying;
    };
    const Row rows[] = {
        {1, false, 0, 9, 2, 6, 5, 6},   {3, false, 0, 9, 2, 10, 7, 8},  // 10 vertices, step 2
        {1, false, 0, 9, 1, 10, 9, 10}, {3, false, 0, 9, 1, 14, 11, 12},
        {1, true, 0, 9, 2, 7, 6, 7},    {3, true, 0, 9, 2, 11, 8, 9},   // root extension adds one
        {1, true, 1, 9, 2, 5, 4, 5},                                    // but not from vertex 1
        {1, false, 0, 9, 0, 10, 9, 10},                                 // step 0 counts as 1
        {1, false, 5, 5, 1, 2, 1, 2},   {3, false, 7, 3, 1, 6, 3, 4},   // first at or past last
        {1, false, 0, 9, 50, 2, 1, 2},  {3, false, 0, 9, 50, 6, 3, 4},  // step past the strand
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(testing::Message() << r.degree << " " << r.rootExtension << " " << r.first << ".." << r.last
                                        << " step " << r.step);
        EXPECT_EQ(YxMavoCurve::NumCVs(r.degree, r.rootExtension, r.first, r.last, r.step), r.cvs);
        EXPECT_EQ(YxMavoCurve::NumSegments(r.degree, r.rootExtension, r.first, r.last, r.step), r.segments);
        EXPECT_EQ(YxMavoCurve::NumVaryingValues(r.degree, r.rootExtension, r.first, r.last, r.step), r.varying);
    }
    furtest::MessageCapture messages;
    EXPECT_EQ(YxMavoCurve::NumCVs(2, false, 0, 9, 1), 0u);
    EXPECT_EQ(YxMavoCurve::NumSegments(2, false, 0, 9, 1), 0u);
    EXPECT_EQ(YxMavoCurve::NumVaryingValues(2, false, 0, 9, 1), 1u);
    EXPECT_NE(messages.errors().find("YxMavoCurve::NumCVs() -- Curve of degree 2 is not supported."),
              std::string::npos);
}

TEST_F(RenderCurve, ControlPointsFollowTheSampledVertices) {
    const YMavoStrand& s = strand(1.0f, 1.0f);
    const unsigned long none = static_cast<unsigned long>(-1);
    YxMavoCurve linear(s, 1, false, none, none, 2, nullptr);
    const unsigned long expectedLinear[] = {0, 2, 4, 6, 8, 9};
    ASSERT_EQ(linear.cvPositions().size(), 6u);
    ASSERT_EQ(linear.numCVs(), 6u);
    for (unsigned long k = 0; k < 6; ++k) {
        EXPECT_EQ(linear.curveCVIndexToStrandVertexIndex(k), expectedLinear[k]);
        EXPECT_EQ(linear.cvPositions()[k], s.vertices()[expectedLinear[k]]);
    }
    EXPECT_EQ(linear.curveCVIndexToStrandVertexIndex(6), none);
    YxMavoCurve cubic(s, 3, true, none, none, 2, nullptr);  // no root-extension vertices in this fur
    const unsigned long expectedCubic[] = {0, 0, 0, 2, 4, 6, 8, 9, 9, 9};
    ASSERT_EQ(cubic.cvPositions().size(), cubic.numCVs());
    for (unsigned long k = 0; k < 10; ++k) EXPECT_EQ(cubic.curveCVIndexToStrandVertexIndex(k), expectedCubic[k]);
    // Vertices beyond a short strand are brought to its last one.
    YxMavoCurve clipped(s, 1, false, 3, 40, 4, nullptr);
    EXPECT_EQ(clipped.cvPositions().back(), s.vertices()[9]);
    EXPECT_EQ(clipped.cvPositions().size(), clipped.numCVs());
}

TEST_F(RenderCurve, WidthsFollowTheStrandsTaperAndTheGivenScale) {
    const YMavoStrand& s = strand(2.0f, 1.0f);
    fur.width(0.2f);
    const float half = 0.5f;
    YxMavoCurve c(s, 1, false, 0, 9, 3, &half);
    const std::vector<float>& w = c.cvWidths();
    ASSERT_EQ(w.size(), c.numCVs());
    for (unsigned long k = 0; k < w.size(); ++k)
        EXPECT_FLOAT_EQ(w[k], s.widthAtVertex(c.curveCVIndexToStrandVertexIndex(k), nullptr, &half));
    EXPECT_EQ(c.cvColours().size(), c.numCVs());
    EXPECT_EQ(c.cvFrameXVectors().size(), c.numCVs());
}

// scipy's BSpline on uniform knots evaluates the cubic CVs; the curve must start on the strand's
// first vertex and end on its last, whatever the step.
TEST_F(RenderCurve, CubicCurvesPassThroughTheStrandsEndsForScipy) {
    std::ostringstream in;
    std::vector<V3> expected;
    for (unsigned long step : {1ul, 2ul, 3ul, 7ul}) {
        const YMavoStrand& s = strand(0.5f + 0.5f * float(step), 2.0f);
        YxMavoCurve c(s, 3, false, 0, 9, step, nullptr);
        in << c.cvPositions().size();
        for (const V3& p : c.cvPositions()) in << " " << p.x << " " << p.y << " " << p.z;
        in << "\n";
        expected.push_back(s.vertices()[0]);
        expected.push_back(s.vertices()[9]);
    }
    const auto rows = mavotest::pythonRows(
        "import sys, numpy as np\n"
        "from scipy.interpolate import BSpline\n"
        "for line in sys.stdin:\n"
        "    v = [float(x) for x in line.split()]\n"
        "    m = int(v[0]); c = np.array(v[1:]).reshape(m, 3)\n"
        "    b = BSpline(np.arange(m + 4, dtype=float), c, 3, extrapolate=False)\n"
        "    for t in (3.0, float(m)): print(*b(t))\n",
        {}, in.str());
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (int a = 0; a < 3; ++a) EXPECT_NEAR(rows[i][a], expected[i][a], 1e-5) << "row " << i << " axis " << a;
}

}  // namespace
