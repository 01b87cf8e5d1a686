// setAttr against an attribute's hard limits and its writable flag: a refused value leaves the plug as it
// was, -clamp moves the value to the limit, soft limits do not refuse anything.
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

#include "CommandTestSupport.h"

#include <cmath>
#include <limits>

namespace {

using mayacmdtest::SessionTest;

// Checks which values setAttr and the numeric plug setters take, using two small node types made
// for the purpose. One type carries hard limits, soft limits and a read-only attribute; the other
// has unlimited integer widths, an enum and an integer array. The fixture registers both types and
// creates the nodes n and w, and the tests then set values by script or through plugs and read the
// plugs back. Refusals are checked twice, by the error text and by the plug keeping its earlier
// value, so the defaults given at creation matter to the expectations.
class LimitsNode : public MPxNode {
public:
    static void* creator() { return new LimitsNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        ratio = n.create("ratio", "ra", MFnNumericData::kDouble, 0.5);
        // The function set works on the attribute it created last, so the limits must follow their
        // own create call and come before the next one.
        n.setMin(0.0);
        n.setMax(1.0);
        level = n.create("level", "lv", MFnNumericData::kShort, 0);
        n.setMin(0);
        n.setMax(9);
        // This attribute has a minimum and no maximum, which covers a limit on one side only; the
        // default of 2.0 lies above it.
        floor = n.create("floor", "fl", MFnNumericData::kFloat, 2.0);
        n.setMin(1.5);
        soft = n.create("soft", "so", MFnNumericData::kDouble, 0.0);
        n.setSoftMin(0.0);
        n.setSoftMax(1.0);
        tint = n.createColor("tint", "ti");
        n.setDefault(0.5f, 0.5f, 0.5f);
        result = n.create("result", "r", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        // Attributes are added once they are fully set up, and the dependency below comes last
        // because both of its ends must already belong to the node type.
        for (MObject* a : {&ratio, &level, &floor, &soft, &tint, &result}) addAttribute(*a);
        attributeAffects(ratio, result);
        return MStatus::kSuccess;
    }
    // Static because the attributes belong to the node type: initialize() fills them once and all
    // nodes of the type share them.
    static MObject ratio, level, floor, soft, tint, result;
};
MObject LimitsNode::ratio, LimitsNode::level, LimitsNode::floor, LimitsNode::soft, LimitsNode::tint,
    LimitsNode::result;

// Integer attributes of each width without limits, an enum and an integer array.
class WholeNode : public MPxNode {
public:
    static void* creator() { return new WholeNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        // The defaults 3, 4 and 5, and 1 for the enum, differ from zero so that a refused value
        // which wrongly cleared the plug would show up in expectUnchanged.
        small = n.create("small", "sm", MFnNumericData::kShort, 3);
        whole = n.create("whole", "wh", MFnNumericData::kInt, 4);
        large = n.create("large", "lg", MFnNumericData::kInt64, 5);
        MFnEnumAttribute e;
        mode = e.create("mode", "md", 1);
        e.addField("off", 0);
        e.addField("on", 1);
        MFnTypedAttribute t;
        list = t.create("list", "li", MFnData::kIntArray);
        for (MObject* a : {&small, &whole, &large, &mode, &list}) addAttribute(*a);
        return MStatus::kSuccess;
    }
    static MObject small, whole, large, mode, list;
};
MObject WholeNode::small, WholeNode::whole, WholeNode::large, WholeNode::mode, WholeNode::list;

class SetAttrLimitsTest : public SessionTest {
protected:
    // The node types must be registered, each under its own id, before the script can create nodes
    // of them.
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("limitsNode", MTypeId(0x0007F1A0), LimitsNode::creator,
                                          LimitsNode::initialize));
        ASSERT_TRUE(mayasim::registerNode("wholeNode", MTypeId(0x0007F1A1), WholeNode::creator, WholeNode::initialize));
        // The first number after the array type is the element count, so this stores two elements,
        // 7 and 8.
        run("createNode limitsNode -n n; createNode wholeNode -n w; setAttr w.list -type Int32Array 2 7 8");
        // Clears the setup steps so that a test starts with an empty undo queue.
        mayasim::flushUndo();
    }
};

TEST_F(SetAttrLimitsTest, ValuesPastHardLimitsAreRefusedAndLeaveThePlugAlone) {
    struct Case {
        const char* text;
        const char* error;
    };
    // The cases cover both sides of a range and three numeric types. For the float, 1 is refused
    // because it lies under the minimum of 1.5.
    const Case cases[] = {
        {"setAttr n.ratio 1.5", "line 1: setAttr: Cannot set the attribute 'n.ratio' past its maximum value of 1."},
        {"setAttr n.ratio -0.25", "line 1: setAttr: Cannot set the attribute 'n.ratio' below its minimum value of 0."},
        {"setAttr n.level 10", "line 1: setAttr: Cannot set the attribute 'n.level' past its maximum value of 9."},
        {"setAttr n.floor 1", "line 1: setAttr: Cannot set the attribute 'n.floor' below its minimum value of 1.5."},
    };
    for (const Case& c : cases) EXPECT_EQ(runFailing(c.text), std::vector<std::string>{c.error}) << c.text;
    // The three plugs still hold their creation defaults, so none of the refused values was
    // written even in part.
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 0.5);
    EXPECT_EQ(plug("n.level").asShort(), 0);
    EXPECT_FLOAT_EQ(plug("n.floor").asFloat(), 2.0f);
    // The limits themselves and values between them are taken.
    run("setAttr n.ratio 1; setAttr n.level 9; setAttr n.floor 1.5");
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 1.0);
    EXPECT_EQ(plug("n.level").asShort(), 9);
    EXPECT_FLOAT_EQ(plug("n.floor").asFloat(), 1.5f);
}

TEST_F(SetAttrLimitsTest, ClampMovesTheValueToTheNearestLimit) {
    // 7 goes down to the maximum 1, -3 up to the minimum 0, and -100 up to 1.5 on the attribute
    // that has just a minimum. A clamped value is a success, so run() is used here and not
    // runFailing().
    run("setAttr -clamp n.ratio 7; setAttr -c n.level -3; setAttr -c n.floor -100");
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 1.0);
    EXPECT_EQ(plug("n.level").asShort(), 0);
    EXPECT_FLOAT_EQ(plug("n.floor").asFloat(), 1.5f);
    run("setAttr -clamp n.ratio 0.25");
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 0.25) << "a value inside the limits is kept as given";
}

TEST_F(SetAttrLimitsTest, SoftLimitsAndUnlimitedAttributesTakeAnyNumber) {
    // 25 is far past the soft maximum of 1 and is stored unchanged. The color has no limits at
    // all, so -1 and 30 are accepted; child 2 is its third component.
    run("setAttr n.soft 25; setAttr n.tint -type float3 -1 2 30");
    EXPECT_DOUBLE_EQ(plug("n.soft").asDouble(), 25.0);
    EXPECT_FLOAT_EQ(plug("n.tint").child(2).asFloat(), 30.0f);
}

TEST_F(SetAttrLimitsTest, NotWritableAttributesAreRefused) {
    EXPECT_EQ(runFailing("setAttr n.result 4"),
              std::vector<std::string>{"line 1: setAttr: The attribute 'n.result' is not writable."});
    EXPECT_DOUBLE_EQ(plug("n.result").asDouble(), 0.0) << "the plug keeps its value";
    // Locking needs no value and stays allowed.
    run("setAttr -lock true n.result");
    EXPECT_TRUE(plug("n.result").isLocked());
}

// Numbers an integer attribute cannot hold (past its type's range, or not numbers at all) are
// refused with an error and leave the plug as it was, from a script and from the API alike; so is
// an array count that is not a number. Converting them was undefined.
TEST_F(SetAttrLimitsTest, NumbersPastAnIntegersRangeAreRefusedAndLeaveThePlugAlone) {
    struct Case {
        const char* text;
        const char* error;
    };
    // Each case lies outside what the type can hold: a short ends at 32767, a long at 2147483647
    // and an int64 near 9.22e18. The quoted words arrive as strings and still turn into NaN and
    // infinity, which must be refused too.
    const Case cases[] = {
        {"setAttr w.small 40000", "line 1: setAttr: The value 40000 is out of range for the short attribute 'w.small'."},
        {"setAttr w.small -1e300", "line 1: setAttr: The value -1e+300 is out of range for the short attribute 'w.small'."},
        {"setAttr w.whole 3e9", "line 1: setAttr: The value 3e+09 is out of range for the long attribute 'w.whole'."},
        {"setAttr w.whole \"nan\"", "line 1: setAttr: The value nan is out of range for the long attribute 'w.whole'."},
        {"setAttr w.large 1e19", "line 1: setAttr: The value 1e+19 is out of range for the int64 attribute 'w.large'."},
        {"setAttr w.mode 1e6", "line 1: setAttr: The value 1e+06 is out of range for the enum attribute 'w.mode'."},
        {"setAttr w.mode \"inf\"", "line 1: setAttr: The value inf is out of range for the enum attribute 'w.mode'."},
        {"setAttr w.list -type Int32Array \"nan\" 1", "line 1: Invalid array size for w.list"},
    };
    for (const Case& c : cases) EXPECT_EQ(runFailing(c.text), std::vector<std::string>{c.error}) << c.text;
    // Compares the plugs with their starting values, including the array length from SetUp; it
    // runs after the scripts and again after the API calls, so the label tells which group changed
    // something.
    auto expectUnchanged = [](const char* when) {
        EXPECT_EQ(plug("w.small").asShort(), 3) << when;
        EXPECT_EQ(plug("w.whole").asInt(), 4) << when;
        EXPECT_EQ(plug("w.large").asInt64(), 5) << when;
        EXPECT_EQ(plug("w.mode").asShort(), 1) << when;
        MFnIntArrayData list(plug("w.list").asMObject());
        EXPECT_EQ(list.array().length(), 2u) << when;
    };
    expectUnchanged("after the scripts");
    // The API's numeric setters refuse them the same way.
    const double refused[] = {1e20, -1e20, std::numeric_limits<double>::quiet_NaN(),
                              std::numeric_limits<double>::infinity()};
    // 1e20 is past the int64 range as well, so one list serves all three widths. It also fits in a
    // float, so the cast keeps it finite and setFloat meets a large number, not infinity.
    for (double x : refused)
        for (const char* name : {"w.small", "w.whole", "w.large"}) {
            MPlug p = plug(name);
            EXPECT_FALSE(p.setDouble(x)) << name << " " << x;
            EXPECT_FALSE(p.setFloat(static_cast<float>(x))) << name << " " << x;
        }
    // 70000 fits the int parameter but not the short attribute, so the check has to use the
    // attribute's range, not the argument's.
    EXPECT_FALSE(plug("w.small").setInt(70000));
    // Casting before the shift makes it a 64-bit operation; 1 shifted by 40 is 1099511627776, well
    // past a 32-bit integer.
    EXPECT_FALSE(plug("w.whole").setInt64(MInt64(1) << 40));
    expectUnchanged("after the API");
    // The ends of each range are taken.
    run("setAttr w.small -32768; setAttr w.whole 2147483647; setAttr w.mode 0");
    EXPECT_EQ(plug("w.small").asShort(), -32768);
    EXPECT_EQ(plug("w.whole").asInt(), 2147483647);
    EXPECT_EQ(plug("w.mode").asShort(), 0);
    // The fraction is cut off, not rounded: 32767.9 becomes 32767 and fits, whereas rounding would
    // give 32768 and be out of range.
    EXPECT_TRUE(plug("w.small").setDouble(32767.9));
    EXPECT_EQ(plug("w.small").asShort(), 32767);
}

}  // namespace
