#pragma once
// Curves, documented attribute rows and limit checks shared by the braid attribute tests.
#include <gtest/gtest.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <cfloat>

namespace braidattrstest {

/// No limit in a documented row.
constexpr double kNone = DBL_MAX;

/// One documented numeric attribute.
struct NumericExpectation {
    const char* name;
    bool isInt;
    double defaultValue;
    double min, max, softMax;
};

/// The hard limits and the soft maximum of the row, and no soft minimum.
inline void ExpectLimits(const MFnNumericAttribute& fn, const NumericExpectation& row) {
    double v = 0;
    EXPECT_EQ(fn.hasMin(), row.min != kNone);
    if (row.min != kNone && fn.hasMin()) {
        EXPECT_TRUE(fn.getMin(v));
        EXPECT_EQ(v, row.min);
    }
    EXPECT_EQ(fn.hasMax(), row.max != kNone);
    if (row.max != kNone && fn.hasMax()) {
        EXPECT_TRUE(fn.getMax(v));
        EXPECT_EQ(v, row.max);
    }
    EXPECT_FALSE(fn.hasSoftMin());
    EXPECT_EQ(fn.hasSoftMax(), row.softMax != kNone);
    if (row.softMax != kNone && fn.hasSoftMax()) {
        EXPECT_TRUE(fn.getSoftMax(v));
        EXPECT_EQ(v, row.softMax);
    }
}

/// A session with cubic NURBS curve shapes on demand.
class BraidCurveTest : public ::testing::Test {
protected:
    /// A cubic curve of `cvs` control points along x, bending in y, under its own transform.
    MObject makeCurve(unsigned cvs = 6, double lift = 0.0) {
        MPointArray points;
        for (unsigned k = 0; k < cvs; ++k) points.append(MPoint(k, 0.3 * (k % 2) + lift, 0.1 * k));
        MDoubleArray knots;
        const unsigned spans = cvs - 3;
        for (unsigned k = 0; k < cvs + 2; ++k) {
            const double at = k < 2 ? 0.0 : (k - 2 > spans ? spans : k - 2.0);
            knots.append(at);
        }
        MStatus status;
        MFnNurbsCurve fn;
        // The new transform comes back; the function set holds the shape.
        fn.create(points, knots, 3, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
        EXPECT_TRUE(status);
        return fn.object();
    }

    mayasim::Session session;
};

}  // namespace braidattrstest
