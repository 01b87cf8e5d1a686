// The number forms of MPlug::setValue: a float stores what the same double stores, on time, angle
// and distance attributes too (a time in the UI unit), and a 64-bit integer beyond 2^53 comes back
// exactly, also through a connection.
#include <gtest/gtest.h>
#include <maya/MAngle.h>
#include <maya/MDGModifier.h>
#include <maya/MDistance.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <mayasim/Session.h>

#include <cstdint>
#include <limits>

namespace {

class NumberNode : public MPxNode {
public:
    static void* creator() { return new NumberNode; }
    static MStatus initialize() {
        MFnUnitAttribute u;
        MFnNumericAttribute n;
        time = u.create("when", "wh", MFnUnitAttribute::kTime, 0.0);
        angle = u.create("turn", "tu", MFnUnitAttribute::kAngle, 0.0);
        distance = u.create("reach", "re", MFnUnitAttribute::kDistance, 0.0);
        scalar = n.create("scalar", "sc", MFnNumericData::kDouble, 0.0);
        big = n.create("big", "bg", MFnNumericData::kInt64, 0);
        for (MObject* a : {&time, &angle, &distance, &scalar, &big}) addAttribute(*a);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject time, angle, distance, scalar, big;
};

MTypeId NumberNode::id(0x7F5A2);
MObject NumberNode::time, NumberNode::angle, NumberNode::distance, NumberNode::scalar, NumberNode::big;

class PlugNumberForms : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simNumbers", NumberNode::id, NumberNode::creator, NumberNode::initialize));
        a = mayasim::createNode("simNumbers", "numbersA");
        b = mayasim::createNode("simNumbers", "numbersB");
    }
    mayasim::Session session;
    MObject a, b;
};

TEST_F(PlugNumberForms, AFloatStoresWhatTheSameDoubleStores) {
    struct Attr {
        const char* name;
        MObject* attr;
    } const attrs[] = {{"time", &NumberNode::time},
                       {"angle", &NumberNode::angle},
                       {"distance", &NumberNode::distance},
                       {"plain", &NumberNode::scalar}};
    for (const Attr& at : attrs) {
        for (float value : {48.0f, 1.5f, -2.25f, 0.1f, 1.0e6f}) {
            SCOPED_TRACE(::testing::Message() << at.name << " " << value);
            MPlug fromDouble(a, *at.attr), fromFloat(b, *at.attr);
            ASSERT_TRUE(fromDouble.setValue(static_cast<double>(value)));
            ASSERT_TRUE(fromFloat.setValue(value));
            EXPECT_EQ(fromDouble.asDouble(), fromFloat.asDouble());
            EXPECT_EQ(static_cast<double>(value), fromFloat.asDouble()) << "a number reads back as set";
            EXPECT_EQ(fromDouble.asMTime().as(MTime::kSeconds), fromFloat.asMTime().as(MTime::kSeconds));
            EXPECT_EQ(fromDouble.asMAngle().asRadians(), fromFloat.asMAngle().asRadians());
            EXPECT_EQ(fromDouble.asMDistance().asCentimeters(), fromFloat.asMDistance().asCentimeters());
        }
    }
    // On a time attribute the number is in the UI unit, film by default: 48 frames are 2 seconds.
    MPlug when(a, NumberNode::time);
    ASSERT_TRUE(when.setValue(48.0f));
    EXPECT_DOUBLE_EQ(when.asMTime().as(MTime::kSeconds), 2.0);
}

TEST_F(PlugNumberForms, Int64BeyondTheDoublesIntegersRoundTrips) {
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(MPlug(a, NumberNode::big), MPlug(b, NumberNode::big)));
    ASSERT_TRUE(mod.doIt());
    const MInt64 two53 = MInt64(1) << 53;
    for (MInt64 value : {two53 + 1, two53 + 3, (MInt64(1) << 62) + 12345, -two53 - 7,
                         std::numeric_limits<MInt64>::max(), std::numeric_limits<MInt64>::min() + 1}) {
        SCOPED_TRACE(value);
        MPlug source(a, NumberNode::big);
        ASSERT_TRUE(source.setValue(value));
        EXPECT_EQ(value, source.asInt64());
        EXPECT_EQ(value, MPlug(b, NumberNode::big).asInt64()) << "through the connection";
    }
}

}  // namespace
