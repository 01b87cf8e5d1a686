// setAttr against an attribute's hard limits and its writable flag: a refused value leaves the plug as it
// was, -clamp moves the value to the limit, soft limits do not refuse anything.
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPxNode.h>
#include <maya/MSelectionList.h>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

class LimitsNode : public MPxNode {
public:
    static void* creator() { return new LimitsNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        ratio = n.create("ratio", "ra", MFnNumericData::kDouble, 0.5);
        n.setMin(0.0);
        n.setMax(1.0);
        level = n.create("level", "lv", MFnNumericData::kShort, 0);
        n.setMin(0);
        n.setMax(9);
        floor = n.create("floor", "fl", MFnNumericData::kFloat, 2.0);
        n.setMin(1.5);
        soft = n.create("soft", "so", MFnNumericData::kDouble, 0.0);
        n.setSoftMin(0.0);
        n.setSoftMax(1.0);
        tint = n.createColor("tint", "ti");
        n.setDefault(0.5f, 0.5f, 0.5f);
        result = n.create("result", "r", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        for (MObject* a : {&ratio, &level, &floor, &soft, &tint, &result}) addAttribute(*a);
        attributeAffects(ratio, result);
        return MStatus::kSuccess;
    }
    static MObject ratio, level, floor, soft, tint, result;
};
MObject LimitsNode::ratio, LimitsNode::level, LimitsNode::floor, LimitsNode::soft, LimitsNode::tint,
    LimitsNode::result;

class SetAttrLimitsTest : public SessionTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("limitsNode", MTypeId(0x0007F1A0), LimitsNode::creator,
                                          LimitsNode::initialize));
        run("createNode limitsNode -n n");
        mayasim::flushUndo();
    }
};

TEST_F(SetAttrLimitsTest, ValuesPastHardLimitsAreRefusedAndLeaveThePlugAlone) {
    struct Case {
        const char* text;
        const char* error;
    };
    const Case cases[] = {
        {"setAttr n.ratio 1.5", "line 1: setAttr: Cannot set the attribute 'n.ratio' past its maximum value of 1."},
        {"setAttr n.ratio -0.25", "line 1: setAttr: Cannot set the attribute 'n.ratio' below its minimum value of 0."},
        {"setAttr n.level 10", "line 1: setAttr: Cannot set the attribute 'n.level' past its maximum value of 9."},
        {"setAttr n.floor 1", "line 1: setAttr: Cannot set the attribute 'n.floor' below its minimum value of 1.5."},
    };
    for (const Case& c : cases) EXPECT_EQ(runFailing(c.text), std::vector<std::string>{c.error}) << c.text;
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
    run("setAttr -clamp n.ratio 7; setAttr -c n.level -3; setAttr -c n.floor -100");
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 1.0);
    EXPECT_EQ(plug("n.level").asShort(), 0);
    EXPECT_FLOAT_EQ(plug("n.floor").asFloat(), 1.5f);
    run("setAttr -clamp n.ratio 0.25");
    EXPECT_DOUBLE_EQ(plug("n.ratio").asDouble(), 0.25) << "a value inside the limits is kept as given";
}

TEST_F(SetAttrLimitsTest, SoftLimitsAndUnlimitedAttributesTakeAnyNumber) {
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

}  // namespace
