// Re-creating attributes on another node, and moving a plug's connections and flags.
#include <gtest/gtest.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MTime.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoMsgRouting.h"
#include "PlugConnections.h"
#include "YmMavoHelpers.h"

#include <string>
#include <vector>

namespace {

using namespace YmMavoHelpers;

class AttributeCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        yMavoAttachMessageRouting();
        m_source = mayasim::createNode("transform", "src");
        m_target = mayasim::createNode("transform", "dst");
        mayasim::clearMessages();
    }
    void TearDown() override { yMavoDetachMessageRouting(); }

    void add(MObject attribute) { ASSERT_TRUE(MFnDependencyNode(m_source).addAttribute(attribute)); }
    MPlug plug(const MObject& node, const char* name) {
        MStatus status;
        MPlug p = MFnDependencyNode(node).findPlug(name, true, &status);
        EXPECT_TRUE(status) << name;
        return p;
    }
    mayasim::Session m_session;
    MObject m_source, m_target;
};

TEST_F(AttributeCopyTest, OnlyDynamicAttributesOfAPlainNodeIsNothing) {
    const unsigned before = MFnDependencyNode(m_target).attributeCount();
    EXPECT_TRUE(copyAttributes(m_source, m_target, true));
    EXPECT_EQ(MFnDependencyNode(m_target).attributeCount(), before);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Warning).empty());
}

TEST_F(AttributeCopyTest, ValuesAndFlagsOfEveryHandledKind) {
    MFnNumericAttribute numeric;
    add(numeric.create("gain", "gn", MFnNumericData::kFloat, 0.0));
    numeric.setKeyable(false);
    numeric.setHidden(true);
    numeric.setStorable(false);
    numeric.setUsedAsColor(true);
    add(numeric.create("flag", "fl", MFnNumericData::kBoolean, 0.0));
    add(numeric.create("count", "ct", MFnNumericData::kShort, 0.0));
    add(numeric.create("tint", "tn", MFnNumericData::k3Double, 0.0));
    add(numeric.create("pair", "pr", MFnNumericData::k2Int, 0.0));
    MFnTypedAttribute typed;
    add(typed.create("label", "lb", MFnData::kString));
    add(typed.create("weights", "wts", MFnData::kDoubleArray));
    add(typed.create("frame", "frm", MFnData::kMatrix));

    plug(m_source, "gain").setFloat(2.5f);
    plug(m_source, "flag").setBool(true);
    plug(m_source, "count").setShort(-12);
    MFnNumericData triple;
    MObject tripleValue = triple.create(MFnNumericData::k3Double);
    triple.setData(0.25, -1.5, 9.0);
    plug(m_source, "tint").setValue(tripleValue);
    MFnNumericData two;
    MObject twoValue = two.create(MFnNumericData::k2Int);
    two.setData(7, -8);
    plug(m_source, "pair").setValue(twoValue);
    plug(m_source, "label").setString("a \"quoted\" label");
    MDoubleArray weights;
    for (double w : {0.5, 1.5, -2.0}) weights.append(w);
    plug(m_source, "weights").setValue(MFnDoubleArrayData().create(weights));
    MMatrix matrix;
    matrix(3, 0) = 4.0;
    matrix(1, 2) = -0.5;
    plug(m_source, "frame").setValue(MFnMatrixData().create(matrix));

    EXPECT_TRUE(copyAttributes(m_source, m_target, true));
    // Multi-component numerics are compound plugs, whose connections are not moved (and say so).
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              (std::vector<std::string>{
                  "YmMavoHelpers::transferPlugState() - Old plug src.tint is a compound plug, and not yet handled.",
                  "YmMavoHelpers::transferPlugState() - Old plug src.pair is a compound plug, and not yet handled."}));

    EXPECT_FLOAT_EQ(plug(m_target, "gain").asFloat(), 2.5f);
    MFnAttribute gain(plug(m_target, "gn").attribute());
    EXPECT_TRUE(gain.isDynamic());
    EXPECT_FALSE(gain.isKeyable());
    EXPECT_TRUE(gain.isHidden());
    EXPECT_FALSE(gain.isStorable());
    EXPECT_TRUE(gain.isUsedAsColor());
    EXPECT_TRUE(plug(m_target, "flag").asBool());
    EXPECT_EQ(plug(m_target, "count").asShort(), -12);
    double x = 0, y = 0, z = 0;
    MFnNumericData(plug(m_target, "tint").asMObject()).getData(x, y, z);
    EXPECT_EQ(std::vector<double>({x, y, z}), std::vector<double>({0.25, -1.5, 9.0}));
    int a = 0, b = 0;
    MFnNumericData(plug(m_target, "pair").asMObject()).getData(a, b);
    EXPECT_EQ(std::vector<int>({a, b}), std::vector<int>({7, -8}));
    EXPECT_STREQ(plug(m_target, "label").asString().asChar(), "a \"quoted\" label");
    MDoubleArray copied = MFnDoubleArrayData(plug(m_target, "weights").asMObject()).array();
    EXPECT_EQ(std::vector<double>(copied.begin(), copied.end()), (std::vector<double>{0.5, 1.5, -2.0}));
    EXPECT_TRUE(MFnMatrixData(plug(m_target, "frame").asMObject()).matrix() == matrix);
}

TEST_F(AttributeCopyTest, UnhandledNumericTypesWarnAndTheRestIsStillCopied) {
    MFnNumericAttribute numeric;
    add(numeric.create("big", "bg", MFnNumericData::kInt64, 0.0));
    add(numeric.create("after", "af", MFnNumericData::kDouble, 0.0));
    plug(m_source, "after").setDouble(3.25);
    EXPECT_FALSE(copyAttributes(m_source, m_target, true));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              (std::vector<std::string>{
                  "YmMavoHelpers::copyAttributes() - numeric attribute type not yet handled for src.big (typeId:10 )",
                  "YmMavoHelpers::copyAttributes() - attribute could not be handled for src.big"}));
    EXPECT_DOUBLE_EQ(plug(m_target, "after").asDouble(), 3.25);
}

TEST_F(AttributeCopyTest, EnumFieldsUpToTheFirstGapAndTheDefault) {
    MFnEnumAttribute fn;
    add(fn.create("mode", "md", 1));
    fn.addField("A", 0);
    fn.addField("B", 1);
    fn.addField("C", 2);
    add(fn.create("gappy", "gp", 0));
    fn.addField("X", 0);
    fn.addField("Y", 1);
    fn.addField("Z", 5);
    plug(m_source, "mode").setShort(2);
    EXPECT_TRUE(copyAttributes(m_source, m_target, true));

    MFnEnumAttribute mode(plug(m_target, "mode").attribute());
    for (short i = 0; i < 3; ++i) EXPECT_STREQ(mode.fieldName(i).asChar(), std::string(1, char('A' + i)).c_str());
    short defaultIndex = -1;
    mode.getDefault(defaultIndex);
    EXPECT_EQ(defaultIndex, 1);
    EXPECT_EQ(plug(m_target, "mode").asShort(), 2);
    MFnEnumAttribute gappy(plug(m_target, "gappy").attribute());
    MStatus found;
    gappy.fieldName(1, &found);
    EXPECT_TRUE(found);
    gappy.fieldName(5, &found);
    EXPECT_FALSE(found) << "fields after a gap are not copied";
}

TEST_F(AttributeCopyTest, TimeKeepsItsValueAndRange) {
    MFnUnitAttribute fn;
    add(fn.create("delay", "dl", MFnUnitAttribute::kTime, 0.0));
    fn.setSoftMin(2.0);
    fn.setSoftMax(48.0);
    fn.setMin(-10.0);
    plug(m_source, "delay").setMTime(MTime(12.0, MTime::kFilm));
    EXPECT_TRUE(copyAttributes(m_source, m_target, true));
    MFnUnitAttribute copied(plug(m_target, "delay").attribute());
    EXPECT_EQ(copied.unitType(), MFnUnitAttribute::kTime);
    double v = 0;
    ASSERT_TRUE(copied.getSoftMin(v));
    EXPECT_EQ(v, 2.0);
    ASSERT_TRUE(copied.getSoftMax(v));
    EXPECT_EQ(v, 48.0);
    ASSERT_TRUE(copied.getMin(v));
    EXPECT_EQ(v, -10.0);
    EXPECT_FALSE(copied.getMax(v)) << "no maximum on the source, none on the copy";
    EXPECT_DOUBLE_EQ(plug(m_target, "delay").asMTime().as(MTime::kFilm), 12.0);
}

TEST_F(AttributeCopyTest, MessageConnectionsMoveToTheCopy) {
    add(MFnMessageAttribute().create("link", "lk"));
    const MObject listener = mayasim::createNode("transform", "listener");
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln owner -at message listener; connectAttr src.link listener.owner",
                                    false));
    EXPECT_TRUE(copyAttributes(m_source, m_target, true));
    EXPECT_EQ(mavotest::sourcesOf(plug(listener, "owner")), std::vector<std::string>{"dst.link"});
    EXPECT_TRUE(mavotest::destinationsOf(plug(m_source, "link")).empty());
}

TEST_F(AttributeCopyTest, AnExistingAttributeOfTheSameNameIsLeftAlone) {
    MFnNumericAttribute numeric;
    add(numeric.create("gain", "gn", MFnNumericData::kFloat, 0.0));
    plug(m_source, "gain").setFloat(2.5f);
    ASSERT_TRUE(MFnDependencyNode(m_target).addAttribute(numeric.create("gain", "gn", MFnNumericData::kFloat, 0.0)));
    plug(m_target, "gain").setFloat(-1.0f);
    EXPECT_FALSE(copyAttributes(m_source, m_target, true));
    EXPECT_FLOAT_EQ(plug(m_target, "gain").asFloat(), -1.0f);
}

TEST_F(AttributeCopyTest, PlugStateMovesOutgoingConnectionsAndSharesTheSource) {
    ASSERT_TRUE(mayasim::executeMel(
        "createNode transform -n third; createNode transform -n fourth; "
        "addAttr -ln drive -at double third; addAttr -ln old -at double src; addAttr -ln new -at double dst; "
        "addAttr -ln taken -at double fourth; "
        "connectAttr third.drive src.old; connectAttr src.old fourth.taken;",
        false));
    MPlug oldPlug = plug(m_source, "old"), newPlug = plug(m_target, "new");
    oldPlug.setKeyable(true);
    oldPlug.setChannelBox(true);
    oldPlug.setCaching(true);
    EXPECT_TRUE(transferPlugState(oldPlug, newPlug));
    EXPECT_EQ(mavotest::sourcesOf(oldPlug), std::vector<std::string>{"third.drive"});
    EXPECT_EQ(mavotest::sourcesOf(newPlug), std::vector<std::string>{"third.drive"});
    EXPECT_EQ(mavotest::sourcesOf(plug(mayasim::findNode("fourth"), "taken")), std::vector<std::string>{"dst.new"});
    EXPECT_TRUE(newPlug.isKeyable());
    EXPECT_TRUE(newPlug.isChannelBoxFlagSet());
    EXPECT_TRUE(newPlug.isCachingFlagSet());
}

TEST_F(AttributeCopyTest, PlugStateRefusesPlugsItCannotMap) {
    MFnNumericAttribute numeric;
    MObject many = numeric.create("many", "mn", MFnNumericData::kDouble, 0.0);
    numeric.setArray(true);
    add(many);
    MObject more = numeric.create("more", "mr", MFnNumericData::kDouble, 0.0);
    numeric.setArray(true);
    ASSERT_TRUE(MFnDependencyNode(m_target).addAttribute(more));
    add(numeric.create("single", "sg", MFnNumericData::kDouble, 0.0));
    MPlug oldArray = plug(m_source, "many"), newArray = plug(m_target, "more");
    for (unsigned i = 0; i < 3; ++i) oldArray.elementByLogicalIndex(i).setDouble(i);
    for (unsigned i = 0; i < 4; ++i) newArray.elementByLogicalIndex(i).setDouble(i);
    ASSERT_TRUE(mayasim::executeMel("addAttr -ln out -at double dst; connectAttr src.many[1] dst.out", false));

    EXPECT_FALSE(transferPlugState(oldArray, newArray));
    EXPECT_FALSE(transferPlugState(plug(m_source, "single"), newArray));
    EXPECT_FALSE(transferPlugState(plug(m_source, "translate"), plug(m_target, "translate")));
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              (std::vector<std::string>{
                  "YmMavoHelpers::transferPlugState() - New array plug dst.more has 4elements, while  old array "
                  "plug src.many has 3elements.",
                  "YmMavoHelpers::transferPlugState() - Old plug src.single is not an array, but new plug dst.more "
                  "is an array",
                  "YmMavoHelpers::transferPlugState() - Old plug src.translate is a compound plug, and not yet "
                  "handled."}));
    EXPECT_EQ(mavotest::sourcesOf(plug(m_target, "out")), std::vector<std::string>{"src.many[1]"}) << "nothing moved";
}

}  // namespace
