// Attribute kinds, their default flags, type registration and attribute order.
#include <gtest/gtest.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnGenericAttribute.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMessageAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MRampAttribute.h>
#include <mayasim/Session.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "TestData.h"

namespace {

using mayahosttest::TestData;

// One attribute of every kind the fur node declares, each freshly created and left at Maya's defaults.
class KindsNode : public MPxLocatorNode {
public:
    static void* creator() { return new KindsNode; }
    // Each create call moves the function set on to the new attribute, so setDefault, addField and
    // addChild must follow the create they belong to, before the same function set creates
    // another.
    static MStatus initialize() {
        // attrs is static and outlives the session of one test, while every test registers the
        // type anew. Without the clear, a second run would leave 44 entries, half of them from a
        // session that is gone.
        attrs.clear();
        MFnNumericAttribute n;
        const std::pair<const char*, MFnNumericData::Type> numerics[] = {
            {"aBool", MFnNumericData::kBoolean},  {"aShort", MFnNumericData::kShort},
            {"aInt", MFnNumericData::kInt},       {"aFloat", MFnNumericData::kFloat},
            {"aDouble", MFnNumericData::kDouble}, {"aDouble3", MFnNumericData::k3Double}};
        // The one default of 1.0 is converted to each type: true for aBool, 1 for aShort, and 1.0
        // in each component of aDouble3.
        for (const auto& [name, type] : numerics) add(n.create(name, name, type, 1.0));
        MObject colour = n.createColor("aColour", "aColour");
        // This sets the default of aColour, so it has to stay ahead of createAddr, which reuses n.
        n.setDefault(0.25f, 0.5f, 0.75f);
        add(colour);
        // The address is a plain marker that is compared later and not dereferenced.
        add(n.createAddr("aAddress", "aAddress", reinterpret_cast<void*>(std::intptr_t(0x1234))));
        MFnEnumAttribute e;
        MObject en = e.create("aEnum", "aEnum", 0);
        e.addField("groom", 0);
        e.addField("play", 1);
        e.addField("record", 2);
        add(en);
        MFnTypedAttribute t;
        const std::pair<const char*, MFnData::Type> typed[] = {
            {"aString", MFnData::kString},           {"aStringArray", MFnData::kStringArray},
            {"aDoubleArray", MFnData::kDoubleArray}, {"aIntArray", MFnData::kIntArray},
            {"aVectorArray", MFnData::kVectorArray}, {"aMesh", MFnData::kMesh},
            {"aCurve", MFnData::kNurbsCurve}};
        for (const auto& [name, type] : typed) add(t.create(name, name, type));
        add(t.create("aPluginData", "aPluginData", TestData::id));
        MFnUnitAttribute u;
        add(u.create("aTime", "aTime", MFnUnitAttribute::kTime, 0.0));
        MFnMatrixAttribute m;
        add(m.create("aMatrix", "aMatrix", MFnMatrixAttribute::kDouble));
        MFnMessageAttribute msg;
        add(msg.create("aMessage", "aMessage"));
        MFnCompoundAttribute c;
        MObject c1 = n.create("aChildA", "aChildA", MFnNumericData::kDouble, 0.0);
        MObject c2 = n.create("aChildB", "aChildB", MFnNumericData::kInt, 0);
        MObject compound = c.create("aCompound", "aCompound");
        // The children are attached before the compound is added and are not passed to add
        // themselves. attrs therefore holds just the parent, and a test that wants the children
        // has to walk down from it.
        c.addChild(c1);
        c.addChild(c2);
        add(compound);
        add(MRampAttribute::createCurveRamp("aRamp", "aRamp"));
        return MStatus::kSuccess;
    }
    // Keeps the attribute in attrs as well as adding it to the type, so that tests can inspect the
    // very objects initialize made, in declaration order.
    static void add(const MObject& attr) {
        attrs.push_back(attr);
        addAttribute(attr);
    }
    static MTypeId id;
    static std::vector<MObject> attrs;
};

MTypeId KindsNode::id(0x7F101);
std::vector<MObject> KindsNode::attrs;

// GoogleTest builds a new fixture for each test, so the session member gives each one its own
// session before SetUp registers the types again. The static members of KindsNode are shared
// between tests and are refilled by that registration.
class AttributeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The data type is registered ahead of the node type because initialize creates an
        // attribute that names its id.
        ASSERT_TRUE(mayasim::registerData(TestData::typeName, TestData::id, TestData::creator));
        ASSERT_TRUE(mayasim::registerNode("simKinds", KindsNode::id, KindsNode::creator,
                                          KindsNode::initialize, MPxNode::kLocatorNode));
    }
    mayasim::Session session;
};

TEST_F(AttributeTest, FreshAttributesOfEveryKindHaveMayasDefaultFlags) {
    // Six numerics, the colour, the address and the enum make 9; seven typed ones make 16; plug-in
    // data, time, matrix, message, compound and ramp make 22. Adding a kind to initialize means
    // changing this number.
    ASSERT_EQ(KindsNode::attrs.size(), 22u);
    // The children are appended to a copy, since growing attrs while looping over it would
    // invalidate the iteration.
    std::vector<MObject> all = KindsNode::attrs;
    for (const MObject& attr : KindsNode::attrs) {
        MFnCompoundAttribute compound(attr);
        // On an attribute that is not a compound the function set holds a null object, so the loop
        // stops before numChildren is asked. The walk goes one level down.
        for (unsigned int i = 0; !compound.object().isNull() && i < compound.numChildren(); ++i)
            all.push_back(compound.child(i));
    }
    for (const MObject& attr : all) {
        MFnAttribute fn(attr);
        SCOPED_TRACE(fn.name().asChar());
        EXPECT_TRUE(fn.isReadable());
        EXPECT_TRUE(fn.isWritable());
        EXPECT_TRUE(fn.isConnectable());
        EXPECT_TRUE(fn.isStorable());
        EXPECT_TRUE(fn.isCached());
        EXPECT_FALSE(fn.isKeyable());
        EXPECT_FALSE(fn.isHidden());
        EXPECT_TRUE(fn.indexMatters());
        EXPECT_FALSE(fn.isChannelBoxFlagSet());
        EXPECT_EQ(fn.disconnectBehavior(), MFnAttribute::kNothing);
        // A ramp is an array of position, value and interpolation entries, so it alone is excused
        // from the array check. Its children are not.
        if (fn.name() != "aRamp") {
            EXPECT_FALSE(fn.isArray());
        }
    }
}

TEST_F(AttributeTest, KindsReportTheirApiTypes) {
    struct Case {
        const char* name;
        MFn::Type type;
    };
    // A numeric with three components reports a type of its own, by component type, rather than
    // kNumericAttribute. A colour is thus three floats, and a ramp shows up as a plain compound.
    const Case cases[] = {{"aBool", MFn::kNumericAttribute},      {"aDouble3", MFn::kAttribute3Double},
                          {"aColour", MFn::kAttribute3Float},     {"aAddress", MFn::kNumericAttribute},
                          {"aEnum", MFn::kEnumAttribute},         {"aString", MFn::kTypedAttribute},
                          {"aPluginData", MFn::kTypedAttribute},  {"aTime", MFn::kTimeAttribute},
                          {"aMatrix", MFn::kMatrixAttribute},     {"aMessage", MFn::kMessageAttribute},
                          {"aCompound", MFn::kCompoundAttribute}, {"aRamp", MFn::kCompoundAttribute}};
    MObject node = mayasim::createNode("simKinds");
    MFnDependencyNode fn(node);
    for (const Case& c : cases) {
        MObject attr = fn.attribute(c.name);
        EXPECT_EQ(attr.apiType(), c.type) << c.name;
    }
    // apiType gives the most specific code, whereas hasFn also accepts the wider kinds an object
    // belongs to. Code that handles compounds or units in general should ask hasFn.
    EXPECT_TRUE(fn.attribute("aColour").hasFn(MFn::kCompoundAttribute));
    EXPECT_TRUE(fn.attribute("aTime").hasFn(MFn::kUnitAttribute));
    EXPECT_EQ(MFnNumericAttribute(fn.attribute("aAddress")).unitType(), MFnNumericData::kAddr);
    EXPECT_EQ(MFnTypedAttribute(fn.attribute("aMesh")).attrType(), MFnData::kMesh);
    EXPECT_EQ(MFnUnitAttribute(fn.attribute("aTime")).unitType(), MFnUnitAttribute::kTime);
}

TEST_F(AttributeTest, DefaultsReadBackThroughPlugs) {
    MObject node = mayasim::createNode("simKinds");
    MFnDependencyNode fn(node);
    EXPECT_TRUE(fn.findPlug("aBool", true).asBool());
    EXPECT_EQ(fn.findPlug("aShort", true).asShort(), 1);
    // The name is aDouble3 followed by child number 0, not a thirtieth attribute.
    EXPECT_DOUBLE_EQ(fn.findPlug("aDouble30", true).asDouble(), 1.0);
    // Children of a colour take the suffixes R, G and B, so G holds the second default, 0.5.
    EXPECT_FLOAT_EQ(fn.findPlug("aColourG", true).asFloat(), 0.5f);
    // A handle obtained from a plug has to be given back through destructHandle on that plug,
    // after the last read from it.
    MDataHandle h = fn.findPlug("aAddress", true).asMDataHandle();
    EXPECT_EQ(h.asAddr(), reinterpret_cast<void*>(std::intptr_t(0x1234)));
    fn.findPlug("aAddress", true).destructHandle(h);
    EXPECT_TRUE(fn.findPlug("aString", true).asMObject().isNull()) << "no default data object";
    EXPECT_EQ(MFnEnumAttribute(fn.attribute("aEnum")).fieldName(2), MString("record"));
}

TEST_F(AttributeTest, PluginTypeListsInheritedAttributesFirstThenItsOwnInOrder) {
    MObject node = mayasim::createNode("simKinds");
    MFnDependencyNode fn(node);
    const char* firstSix[] = {"message",   "caching",      "frozen", "isHistoricallyInteresting",
                              "nodeState", "binMembership"};
    for (unsigned int i = 0; i < 6; ++i)
        EXPECT_EQ(MFnAttribute(fn.attribute(i)).name(), MString(firstSix[i]));
    // The locator's own attributes come right before the plug-in's.
    unsigned int firstOwn = 0;
    // The search ends at attributeCount if aBool is missing, and the assertion after it then stops
    // the test before firstOwn is used as an index.
    while (firstOwn < fn.attributeCount() && MFnAttribute(fn.attribute(firstOwn)).name() != "aBool")
        ++firstOwn;
    ASSERT_LT(firstOwn, fn.attributeCount());
    EXPECT_EQ(MFnAttribute(fn.attribute(firstOwn - 1)).name(), MString("localScaleZ"));
    // Compares the attribute objects as well as the names, so a second attribute that merely had
    // the same name would not pass.
    EXPECT_TRUE(fn.attribute(firstOwn - 1) == MPxLocatorNode::localScaleZ);
    // Own attributes in declaration order, children right after their parent.
    std::vector<std::string> names;
    for (unsigned int i = firstOwn; i < fn.attributeCount(); ++i)
        names.push_back(MFnAttribute(fn.attribute(i)).name().asChar());
    const std::vector<std::string> expectedStart = {
        "aBool",     "aShort",  "aInt",     "aFloat",   "aDouble",  "aDouble3", "aDouble30", "aDouble31",
        "aDouble32", "aColour", "aColourR", "aColourG", "aColourB", "aAddress", "aEnum"};
    // Just the first fifteen and the last seven names are compared. An attribute inserted in the
    // middle of initialize does not upset this test, while one added after the ramp does.
    EXPECT_EQ(std::vector<std::string>(names.begin(), names.begin() + expectedStart.size()), expectedStart);
    const std::vector<std::string> expectedEnd = {
        "aCompound", "aChildA", "aChildB", "aRamp", "aRamp_Position", "aRamp_FloatValue", "aRamp_Interp"};
    EXPECT_EQ(std::vector<std::string>(names.end() - expectedEnd.size(), names.end()), expectedEnd);
}

TEST_F(AttributeTest, DynamicAttributesComeAfterStaticOnesAndCanBeRemoved) {
    MObject node = mayasim::createNode("simKinds");
    MFnDependencyNode fn(node);
    // The old count is also the index the new attribute must get: with N attributes at 0 to N - 1,
    // the added one lands at N.
    const unsigned int before = fn.attributeCount();
    MFnNumericAttribute n;
    MObject extra = n.create("DisplayedProperty", "dp", MFnNumericData::kDouble, 2.0);
    ASSERT_TRUE(fn.addAttribute(extra));
    EXPECT_EQ(fn.attributeCount(), before + 1);
    EXPECT_TRUE(fn.attribute(before) == extra);
    // Past the last one, dynamic or not: no attribute, and the index named as bad.
    MStatus past;
    EXPECT_TRUE(fn.attribute(before + 1, &past).isNull());
    EXPECT_EQ(past, MStatus::kInvalidParameter);
    EXPECT_EQ(fn.attributeClass(extra), MFnDependencyNode::kLocalDynamicAttr);
    EXPECT_TRUE(MFnAttribute(extra).isDynamic());
    // The lookup uses the short name, and the value is the default given to create, as nothing has
    // been set on the plug.
    EXPECT_DOUBLE_EQ(fn.findPlug("dp", true).asDouble(), 2.0);
    // A second attribute of the same name is refused.
    EXPECT_FALSE(fn.addAttribute(n.create("DisplayedProperty", "dp2", MFnNumericData::kDouble, 0.0)));
    // Static attributes cannot be removed; dynamic ones can.
    EXPECT_FALSE(fn.removeAttribute(fn.attribute("aBool")));
    ASSERT_TRUE(fn.removeAttribute(extra));
    EXPECT_EQ(fn.attributeCount(), before);
    EXPECT_FALSE(fn.hasAttribute("DisplayedProperty"));
}

TEST_F(AttributeTest, RegistrationRefusesTakenNamesAndIds) {
    // Each of these calls reuses either the name or the id and leaves the other one free, so a
    // refusal can be put down to that single clash.
    EXPECT_EQ(mayasim::registerNode("simKinds", MTypeId(0x7F1F0), KindsNode::creator, nullptr),
              MStatus::kFailure);
    EXPECT_EQ(mayasim::registerNode("simOther", KindsNode::id, KindsNode::creator, nullptr),
              MStatus::kFailure);
    EXPECT_EQ(mayasim::registerData(TestData::typeName, MTypeId(0x7F1F1), TestData::creator),
              MStatus::kFailure);
    // An existing node blocks deregistration of its type, so the node has to be deleted before the
    // same call succeeds. The last call fails because the id is no longer registered.
    MObject inUse = mayasim::createNode("simKinds");
    EXPECT_FALSE(mayasim::deregisterNode(KindsNode::id)) << "a node of the type exists";
    MGlobal::deleteNode(inUse);
    ASSERT_TRUE(mayasim::deregisterNode(KindsNode::id));
    EXPECT_TRUE(mayasim::createNode("simKinds").isNull());
    EXPECT_FALSE(mayasim::deregisterNode(KindsNode::id));
}

// registerNode takes a plain function, which cannot carry state from the test, so the runs are
// counted at namespace scope and reset by the test.
int gInitializeRuns = 0;

MStatus throwingInitialize() {
    // Counted before the throw, or the run would leave no trace.
    ++gInitializeRuns;
    throw std::runtime_error("initialize failed");
}

TEST_F(AttributeTest, InitializeRunsOnceAndItsExceptionReachesTheRegistrant) {
    gInitializeRuns = 0;
    EXPECT_THROW(mayasim::registerNode("simThrows", MTypeId(0x7F1F2), KindsNode::creator, throwingInitialize),
                 std::runtime_error);
    EXPECT_EQ(gInitializeRuns, 1);
    MStatus status;
    EXPECT_TRUE(mayasim::createNode("simThrows", "", &status).isNull());
    // Nothing was registered: the name is free again.
    EXPECT_TRUE(mayasim::registerNode("simThrows", MTypeId(0x7F1F2), KindsNode::creator, nullptr));
}

TEST_F(AttributeTest, AddAttributeOutsideInitializeFails) {
    MFnNumericAttribute n;
    // No type is being initialized here, so there is none for the attribute or the dependency to
    // be added to.
    EXPECT_FALSE(MPxNode::addAttribute(n.create("late", "late", MFnNumericData::kDouble)));
    EXPECT_FALSE(MPxNode::attributeAffects(MPxNode::state, MPxNode::message));
}

TEST_F(AttributeTest, FlagSettersReadBack) {
    MFnNumericAttribute n;
    MObject a = n.create("flags", "fl", MFnNumericData::kFloat, 0.0);
    using Setter = MStatus (MFnAttribute::*)(bool);
    using Getter = bool (MFnAttribute::*)(MStatus*) const;
    // Pairs each setter with its getter as member pointers, so one loop serves them all. A new
    // flag needs just one more row.
    const std::pair<Setter, Getter> flags[] = {
        {&MFnAttribute::setKeyable, &MFnAttribute::isKeyable},
        {&MFnAttribute::setHidden, &MFnAttribute::isHidden},
        {&MFnAttribute::setStorable, &MFnAttribute::isStorable},
        {&MFnAttribute::setReadable, &MFnAttribute::isReadable},
        {&MFnAttribute::setWritable, &MFnAttribute::isWritable},
        {&MFnAttribute::setConnectable, &MFnAttribute::isConnectable},
        {&MFnAttribute::setArray, &MFnAttribute::isArray},
        {&MFnAttribute::setIndexMatters, &MFnAttribute::indexMatters},
        {&MFnAttribute::setChannelBox, &MFnAttribute::isChannelBoxFlagSet},
        {&MFnAttribute::setIndeterminant, &MFnAttribute::isIndeterminant},
        {&MFnAttribute::setInternal, &MFnAttribute::internal},
        {&MFnAttribute::setUsesArrayDataBuilder, &MFnAttribute::usesArrayDataBuilder},
        {&MFnAttribute::setAffectsWorldSpace, &MFnAttribute::isAffectsWorldSpace},
        {&MFnAttribute::setUsedAsColor, &MFnAttribute::isUsedAsColor},
        {&MFnAttribute::setRenderSource, &MFnAttribute::isRenderSource},
        {&MFnAttribute::setCached, &MFnAttribute::isCached}};
    for (const auto& [set, get] : flags) {
        // Starting from the current value and flipping it makes the check independent of the
        // flag's default. The null status must be spelled out, because a call through a member
        // pointer does not supply default arguments.
        const bool before = (n.*get)(nullptr);
        ASSERT_TRUE((n.*set)(!before));
        EXPECT_EQ((n.*get)(nullptr), !before);
    }
    ASSERT_TRUE(n.setDisconnectBehavior(MFnAttribute::kDelete));
    EXPECT_EQ(n.disconnectBehavior(), MFnAttribute::kDelete);
    ASSERT_TRUE(n.setMin(-1.0));
    ASSERT_TRUE(n.setMax(4.0));
    ASSERT_TRUE(n.setSoftMin(0.0));
    ASSERT_TRUE(n.setSoftMax(2.0));
    // slo starts at 9 because the value expected from getSoftMin is 0. Starting it at 0 would hide
    // a getter that writes nothing.
    double lo = 0, hi = 0, slo = 9, shi = 0;
    EXPECT_TRUE(n.getMin(lo) && n.getMax(hi) && n.getSoftMin(slo) && n.getSoftMax(shi));
    EXPECT_EQ(std::vector<double>({lo, hi, slo, shi}), std::vector<double>({-1.0, 4.0, 0.0, 2.0}));
    (void)a;
}

TEST_F(AttributeTest, EnumFieldsAndDefaults) {
    MFnEnumAttribute e;
    e.create("mode", "mo", 0);
    // The field names are the digits of their values, "3" to "24". Values 1 and 2 stay unused, so
    // a field's position and its value differ.
    for (short v = 3; v <= 24; ++v) ASSERT_TRUE(e.addField(MString() + int(v), v));
    ASSERT_TRUE(e.addField("most current", 0));
    EXPECT_FALSE(e.addField("most current", 25)) << "field names are unique";
    EXPECT_FALSE(e.addField("again", 3)) << "field values are unique";
    // The string is looked up as a field name, and the default becomes the value of that field,
    // 24.
    ASSERT_TRUE(e.setDefault("24"));
    short def = 0, lo = 0, hi = 0;
    ASSERT_TRUE(e.getDefault(def));
    EXPECT_EQ(def, 24);
    ASSERT_TRUE(e.getMin(lo));
    ASSERT_TRUE(e.getMax(hi));
    // The range follows the fields accepted: the low end is 0 although that field was added last,
    // and the high end stays 24 because the field with value 25 was refused.
    EXPECT_EQ(lo, 0);
    EXPECT_EQ(hi, 24);
    // Despite its name, fieldIndex gives the field's value. By order of adding, the position would
    // be 22.
    EXPECT_EQ(e.fieldIndex("most current"), 0);
}

}  // namespace

// accepts() takes a data type or a plug-in data id; a typed attribute takes its own type, a generic one what
// it was told to accept.
TEST_F(AttributeTest, AcceptsDataTypesAndPluginIds) {
    MFnTypedAttribute typed;
    const MObject mesh = typed.create("inMesh", "im", MFnData::kMesh);
    ASSERT_FALSE(mesh.isNull());
    EXPECT_TRUE(typed.accepts(MFnData::kMesh));
    EXPECT_FALSE(typed.accepts(MFnData::kNurbsCurve));
    // Being typed as a mesh rules out plug-in ids as well as other built-in types.
    EXPECT_FALSE(typed.accepts(MTypeId(0x7f001)));

    MFnGenericAttribute generic;
    const MObject any = generic.create("anything", "an");
    ASSERT_FALSE(any.isNull());
    // Built-in types and plug-in ids are accepted through separate calls, and each call admits
    // just what it names: a curve but not a mesh, 0x7f001 but not 0x7f002.
    ASSERT_TRUE(generic.addDataAccept(MFnData::kNurbsCurve));
    ASSERT_TRUE(generic.addAccept(MTypeId(0x7f001)));
    EXPECT_TRUE(generic.accepts(MFnData::kNurbsCurve));
    EXPECT_FALSE(generic.accepts(MFnData::kMesh));
    EXPECT_TRUE(generic.accepts(MTypeId(0x7f001)));
    EXPECT_FALSE(generic.accepts(MTypeId(0x7f002)));
}
