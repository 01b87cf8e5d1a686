// MManipData: the simple values manipulator conversions hand back, and data objects as complex values.
#include <gtest/gtest.h>

#include <maya/MFnPointArrayData.h>
#include <maya/MManipData.h>
#include <maya/MPointArray.h>
#include <mayasim/Session.h>

#include <limits>

namespace {

TEST(ManipDataTest, SimpleValuesConvertBetweenTheSimpleTypes) {
    struct Case {
        const char* name;
        MManipData data;
        bool b;
        short s;
        int l;
        unsigned int u;
        double d;
    };
    const Case cases[] = {
        {"bool", MManipData(true), true, 1, 1, 1u, 1.0},
        {"short", MManipData(short(-7)), true, -7, -7, 0u, -7.0},
        {"int", MManipData(40000), true, std::numeric_limits<short>::max(), 40000, 40000u, 40000.0},
        {"unsigned", MManipData(4000000000u), true, std::numeric_limits<short>::max(),
         std::numeric_limits<int>::max(), 4000000000u, 4000000000.0},
        {"float", MManipData(2.75f), true, 2, 2, 2u, 2.75},
        {"double", MManipData(-0.5), true, 0, 0, 0u, -0.5},
        {"zero", MManipData(0.0), false, 0, 0, 0u, 0.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(c.data.isSimple());
        EXPECT_EQ(c.data.asBool(), c.b);
        EXPECT_EQ(c.data.asShort(), c.s);
        EXPECT_EQ(c.data.asLong(), c.l);
        EXPECT_EQ(c.data.asUnsigned(), c.u);
        EXPECT_DOUBLE_EQ(c.data.asDouble(), c.d);
        EXPECT_FLOAT_EQ(c.data.asFloat(), static_cast<float>(c.d));
        EXPECT_TRUE(c.data.asMObject().isNull());
    }
}

TEST(ManipDataTest, DataObjectsAreComplexAndAssignmentReplacesTheKind) {
    mayasim::Session session;
    MPointArray points;
    points.append(MPoint(1, 2, 3));
    MFnPointArrayData fn;
    const MObject obj = fn.create(points);
    ASSERT_FALSE(obj.isNull());
    MManipData data(obj);
    EXPECT_FALSE(data.isSimple());
    EXPECT_TRUE(data.asMObject() == obj);
    EXPECT_DOUBLE_EQ(data.asDouble(), 0.0);
    const MManipData copy(data);
    EXPECT_TRUE(copy.asMObject() == obj);
    data = 3.5;
    EXPECT_TRUE(data.isSimple());
    EXPECT_DOUBLE_EQ(data.asDouble(), 3.5);
    EXPECT_TRUE(data.asMObject().isNull());
    data = obj;
    EXPECT_FALSE(data.isSimple());
}

}  // namespace
