// Angle and distance conversions report a unit they can't convert to through their status.
#include <gtest/gtest.h>
#include <maya/MAngle.h>
#include <maya/MDistance.h>

#include <cmath>

namespace {

TEST(UnitStatusTest, ConversionsReportAnUnknownUnit) {
    MStatus s = MStatus::kFailure;
    EXPECT_DOUBLE_EQ(MAngle(std::acos(-1.0)).as(MAngle::kDegrees, &s), 180.0);
    EXPECT_TRUE(s);
    MAngle(1.0).as(MAngle::kInvalid, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
    MAngle(1.0).asUnits(MAngle::kLast, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);

    s = MStatus::kFailure;
    EXPECT_DOUBLE_EQ(MDistance(1.0, MDistance::kFeet).as(MDistance::kInches, &s), 12.0);
    EXPECT_TRUE(s);
    MDistance(1.0).as(MDistance::kInvalid, &s);
    EXPECT_EQ(s, MStatus::kInvalidParameter);
}

}  // namespace
