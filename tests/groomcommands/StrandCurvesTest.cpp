// Which strands become curves and the knots of those curves: the share of a ratio, density or count,
// the per-strand test with and without a density map weight, and the knot vector, whose curve scipy's
// BSpline (Maya's knots padded by one at each end) takes through the first and last control points.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>

#include "YMavoStrandCurves.h"

namespace {

TEST(StrandCurves, AQuarterRatioOfAThousandStrandsTakesIndicesZeroTo249) {
    bool exceeds = true;
    const double share = yMavoCurveShare(YMavoCurveRequest::kRatio, 0.25, 10.0f, 1000, exceeds);
    EXPECT_FALSE(exceeds);
    std::size_t taken = 0, last = 0;
    for (std::uint64_t i = 0; i < 1000; ++i)
        if (yMavoStrandInCurveShare(i, 1000, share, 1.0f, nullptr)) ++taken, last = i;
    EXPECT_EQ(taken, 250u);
    EXPECT_EQ(last, 249u);
}

TEST(StrandCurves, DensitiesAndCountsBecomeSharesAndNothingOverNothingChoosesNone) {
    bool exceeds = false;
    EXPECT_DOUBLE_EQ(yMavoCurveShare(YMavoCurveRequest::kDensity, 5.0, 20.0f, 100, exceeds), 0.25);
    EXPECT_FALSE(exceeds);
    EXPECT_DOUBLE_EQ(yMavoCurveShare(YMavoCurveRequest::kDensity, 40.0, 20.0f, 100, exceeds), 2.0);
    EXPECT_TRUE(exceeds);
    EXPECT_DOUBLE_EQ(yMavoCurveShare(YMavoCurveRequest::kCount, 50.0, 20.0f, 200, exceeds), 0.25);
    EXPECT_DOUBLE_EQ(yMavoCurveShare(YMavoCurveRequest::kRatio, 1.5, 20.0f, 200, exceeds), 1.5);
    EXPECT_TRUE(exceeds);
    // A density of 0 on a groom of density 0: no strand, not a NaN truncated to some count.
    const double none = yMavoCurveShare(YMavoCurveRequest::kDensity, 0.0, 0.0f, 100, exceeds);
    EXPECT_EQ(none, 0.0);
    for (std::uint64_t i = 0; i < 100; ++i) EXPECT_FALSE(yMavoStrandInCurveShare(i, 100, none, 1.0f, nullptr));
    // Something over nothing exceeds every share, and is then held to all strands by the caller.
    EXPECT_TRUE(std::isinf(yMavoCurveShare(YMavoCurveRequest::kDensity, 3.0, 0.0f, 100, exceeds)));
    EXPECT_TRUE(exceeds);
    for (std::uint64_t i = 0; i < 100; ++i) EXPECT_FALSE(yMavoStrandInCurveShare(i, 100, std::nan(""), 1.0f, nullptr));
}

TEST(StrandCurves, AMapWeightScalesTheShare) {
    const double zero = 0.0, one = 1.0, half = 0.5;
    EXPECT_FALSE(yMavoStrandInCurveShare(0, 100, 0.5, 1.0f, &zero));
    for (std::uint64_t i = 0; i < 100; ++i)
        EXPECT_EQ(yMavoStrandInCurveShare(i, 100, 0.5, 1.0f, &one), yMavoStrandInCurveShare(i, 100, 0.5, 1.0f, nullptr)) << i;
    EXPECT_TRUE(yMavoStrandInCurveShare(24, 100, 0.5, 1.0f, &half));
    EXPECT_FALSE(yMavoStrandInCurveShare(25, 100, 0.5, 1.0f, &half));
    EXPECT_FALSE(yMavoStrandInCurveShare(24, 100, 0.5, 0.5f, &half)) << "the strand's density scale counts too";
}

TEST(StrandCurves, KnotsAreMayasClampedCubicFormAndTheCurveMeetsItsEnds) {
    EXPECT_EQ(yMavoClampedCubicKnots(6), (std::vector<double>{0, 0, 0, 1, 2, 3, 3, 3}));
    EXPECT_EQ(yMavoClampedCubicKnots(4), (std::vector<double>{0, 0, 0, 1, 1, 1}));
    EXPECT_TRUE(yMavoClampedCubicKnots(3).empty());
    for (const std::size_t m : {4u, 6u, 12u}) {
        SCOPED_TRACE(m);
        const std::vector<double> knots = yMavoClampedCubicKnots(m);
        std::ostringstream k, c;
        for (double v : knots) k << v << ",";
        for (std::size_t i = 0; i < m; ++i) c << "[" << i << "," << (i * i % 7) << "," << 0.5 * double(i) << "],";
        const std::string code =
            "import numpy as np; from scipy.interpolate import BSpline; k=[" + k.str() + "]; t=[k[0]]+k+[k[-1]]; "
            "c=np.array([" + c.str() + "]); s=BSpline(np.array(t), c, 3); "
            "print(float(np.abs(s(t[0])-c[0]).max()), float(np.abs(s(t[-1])-c[-1]).max()))";
        FILE* p = ::popen(("/usr/bin/python3 -c '" + code + "'").c_str(), "r");
        ASSERT_NE(p, nullptr);
        double root = -1, tip = -1;
        ASSERT_EQ(std::fscanf(p, "%lf %lf", &root, &tip), 2);
        EXPECT_EQ(::pclose(p), 0);
        EXPECT_LT(root, 1e-12);
        EXPECT_LT(tip, 1e-12);
    }
}

}  // namespace
