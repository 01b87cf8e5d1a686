// Plugs: names, elements, children, locks, values of every kind, connections and the nodes' connection hooks.
#include <gtest/gtest.h>
#include <maya/MAngle.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDistance.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

namespace {

// A node with an array compound (groups[i].weight, groups[i].ids[j]), a point, a string, an internal
// value and connection hooks that record their arguments and can refuse a connection.
class PlugNode : public MPxNode {
public:
    static void* creator() { return new PlugNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        MFnCompoundAttribute c;
        MFnTypedAttribute t;
        MFnUnitAttribute u;
        MFnMatrixAttribute m;
        weight = n.create("weight", "w", MFnNumericData::kFloat, 1.0);
        ids = n.create("ids", "i", MFnNumericData::kInt, 0);
        n.setArray(true);
        groups = c.create("groups", "g");
        c.addChild(weight);
        c.addChild(ids);
        c.setArray(true);
        point = n.createPoint("position", "pos");
        text = t.create("label", "lb", MFnData::kString);
        values = t.create("values", "vals", MFnData::kDoubleArray);
        time = u.create("when", "wh", MFnUnitAttribute::kTime, 0.0);
        angle = u.create("turn", "tu", MFnUnitAttribute::kAngle, 0.0);
        distance = u.create("reach", "re", MFnUnitAttribute::kDistance, 0.0);
        matrix = m.create("xform", "xf");
        hidden = n.create("secret", "sec", MFnNumericData::kInt, 0);
        n.setInternal(true);
        scalar = n.create("scalar", "sc", MFnNumericData::kDouble, 0.0);
        big = n.create("big", "bg", MFnNumericData::kInt64, 0);
        for (MObject* a :
             {&groups, &point, &text, &values, &time, &angle, &distance, &matrix, &hidden, &scalar, &big})
            addAttribute(*a);
        return MStatus::kSuccess;
    }

    bool setInternalValue(const MPlug& plug, const MDataHandle& h) override {
        if (plug != hidden) return false;
        internalValue = h.asInt() * 10;
        return true;
    }
    bool getInternalValue(const MPlug& plug, MDataHandle& h) override {
        if (plug != hidden) return false;
        h.set(internalValue);
        return true;
    }
    MStatus legalConnection(const MPlug& plug, const MPlug&, bool asSrc, bool& isLegal) const override {
        if (plug == scalar && !asSrc && refuseScalar) {
            isLegal = false;
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }
    MStatus legalDisconnection(const MPlug& plug, const MPlug&, bool asSrc, bool& isLegal) const override {
        if (plug == big && !asSrc && keepBig) {
            isLegal = false;
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }
    MStatus connectionMade(const MPlug& plug, const MPlug& other, bool asSrc) override {
        made.push_back(plug.name().asChar() + std::string(asSrc ? " -> " : " <- ") + other.name().asChar());
        if (plug == big && refuseBig) return MStatus::kFailure;
        return MPxNode::connectionMade(plug, other, asSrc);
    }
    MStatus connectionBroken(const MPlug& plug, const MPlug& other, bool asSrc) override {
        broken.push_back(plug.name().asChar() + std::string(asSrc ? " -> " : " <- ") + other.name().asChar());
        if (plug == big && refuseBig) return MStatus::kFailure;
        return MPxNode::connectionBroken(plug, other, asSrc);
    }

    static MTypeId id;
    static MObject groups, weight, ids, point, text, values, time, angle, distance, matrix, hidden, scalar,
        big;
    int internalValue = 0;
    bool refuseScalar = false, refuseBig = false, keepBig = false;
    std::vector<std::string> made, broken;
};

MTypeId PlugNode::id(0x7F201);
MObject PlugNode::groups, PlugNode::weight, PlugNode::ids, PlugNode::point, PlugNode::text, PlugNode::values,
    PlugNode::time, PlugNode::angle, PlugNode::distance, PlugNode::matrix, PlugNode::hidden, PlugNode::scalar,
    PlugNode::big;

class PlugTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simPlugs", PlugNode::id, PlugNode::creator, PlugNode::initialize));
        a = mayasim::createNode("simPlugs", "alpha");
        b = mayasim::createNode("simPlugs", "beta");
    }
    PlugNode* user(const MObject& node) { return static_cast<PlugNode*>(MFnDependencyNode(node).userNode()); }
    mayasim::Session session;
    MObject a, b;
};

TEST_F(PlugTest, PartialNameSwitches) {
    MPlug id =
        MPlug(a, PlugNode::groups).elementByLogicalIndex(2).child(PlugNode::ids).elementByLogicalIndex(5);
    struct Case {
        bool node, nonMandatory, instanced, alias, fullPath, longNames;
        const char* expected;
    };
    const Case cases[] = {
        {false, false, false, false, false, false, "g[2].i[5]"},
        {true, false, false, false, false, false, "alpha.g[2].i[5]"},
        {false, false, false, false, false, true, "groups[2].ids[5]"},
        {true, true, true, true, true, true, "alpha.groups[2].ids[5]"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(id.partialName(c.node, c.nonMandatory, c.instanced, c.alias, c.fullPath, c.longNames),
                  MString(c.expected));
    MPlug px = MPlug(a, PlugNode::point).child(0);
    EXPECT_EQ(px.partialName(), MString("posx"));
    EXPECT_EQ(px.partialName(false, false, false, false, true, false), MString("pos.posx"));
    EXPECT_EQ(px.partialName(true, false, false, false, true, true), MString("alpha.position.positionX"));
    EXPECT_EQ(px.name(), MString("alpha.positionX"));
    EXPECT_EQ(id.name(), MString("alpha.groups[2].ids[5]"));
    EXPECT_EQ(px.info(), MString("alpha.position.positionX"));
}

TEST_F(PlugTest, ElementsByLogicalAndPhysicalIndex) {
    MPlug groups(a, PlugNode::groups);
    EXPECT_TRUE(groups.isArray());
    EXPECT_EQ(groups.numElements(), 0u);
    // Asking for an element by logical index creates it.
    MPlug g7 = groups.elementByLogicalIndex(7);
    MPlug g3 = groups.elementByLogicalIndex(3);
    EXPECT_EQ(groups.numElements(), 2u);
    MIntArray indices;
    EXPECT_EQ(groups.getExistingArrayAttributeIndices(indices), 2);
    EXPECT_EQ(indices[0], 3);
    EXPECT_EQ(indices[1], 7);
    EXPECT_EQ(groups.elementByPhysicalIndex(1).logicalIndex(), 7u);
    MStatus status;
    groups.elementByPhysicalIndex(2, &status);
    EXPECT_FALSE(status);
    EXPECT_TRUE(g7.isElement());
    EXPECT_TRUE(g7.array() == groups);
    EXPECT_TRUE(g7.isCompound());
    EXPECT_EQ(g7.numChildren(), 2u);
    MPlug w = g7.child(PlugNode::weight);
    EXPECT_TRUE(w.isChild());
    EXPECT_TRUE(w.parent() == g7);
    EXPECT_FLOAT_EQ(w.asFloat(), 1.0f);
    ASSERT_TRUE(w.setValue(0.25f));
    EXPECT_FLOAT_EQ(g7.child(0).asFloat(), 0.25f);
    EXPECT_FLOAT_EQ(g3.child(0).asFloat(), 1.0f) << "elements keep values of their own";
    // A child plug found through the attribute alone has no element index until one is chosen.
    MPlug loose(a, PlugNode::weight);
    ASSERT_TRUE(loose.selectAncestorLogicalIndex(7, PlugNode::groups));
    EXPECT_FLOAT_EQ(loose.asFloat(), 0.25f);
}

TEST_F(PlugTest, ValuesOfEveryKindRoundTrip) {
    MFnDependencyNode fn(a);
    MPlug scalar = fn.findPlug("scalar", true);
    ASSERT_TRUE(scalar.setValue(2.75));
    EXPECT_DOUBLE_EQ(scalar.asDouble(), 2.75);
    EXPECT_EQ(scalar.asInt(), 2);
    EXPECT_TRUE(scalar.asBool());
    MPlug big = fn.findPlug("big", true);
    const MInt64 large = (MInt64(1) << 40) + 3;
    ASSERT_TRUE(big.setValue(large));
    EXPECT_EQ(big.asInt64(), large);
    MPlug label = fn.findPlug("label", true);
    ASSERT_TRUE(label.setValue(MString("hello")));
    EXPECT_EQ(label.asString(), MString("hello"));
    EXPECT_FALSE(scalar.setValue(MString("text"))) << "a number plug takes no string";

    MFnDoubleArrayData arrayData;
    MObject arrayObj = arrayData.create(MDoubleArray(3, 1.5));
    MPlug values = fn.findPlug("values", true);
    ASSERT_TRUE(values.setValue(arrayObj));
    arrayData.set(MDoubleArray(1, 9.0));
    EXPECT_EQ(mayasim::values(MFnDoubleArrayData(values.asMObject()).array()), std::vector<double>(3, 1.5))
        << "the plug keeps a copy";
    MFnStringData stringData;
    EXPECT_FALSE(values.setValue(stringData.create("wrong type")));

    MMatrix m;
    m(3, 0) = 4.0;
    MFnMatrixData matrixData;
    MPlug xform = fn.findPlug("xform", true);
    EXPECT_TRUE(MFnMatrixData(xform.asMObject()).matrix() == MMatrix::identity);
    ASSERT_TRUE(xform.setValue(matrixData.create(m)));
    EXPECT_TRUE(MFnMatrixData(xform.asMObject()).matrix() == m);

    MPlug pos = fn.findPlug("position", true);
    MFnNumericData numeric;
    MObject triple = numeric.create(MFnNumericData::k3Float);
    numeric.setData(1.0f, 2.0f, 3.0f);
    ASSERT_TRUE(pos.setValue(triple));
    EXPECT_FLOAT_EQ(pos.child(1).asFloat(), 2.0f);
    float x = 0, y = 0, z = 0;
    ASSERT_TRUE(MFnNumericData(pos.asMObject()).getData(x, y, z));
    EXPECT_EQ(std::vector<float>({x, y, z}), std::vector<float>({1, 2, 3}));
}

TEST_F(PlugTest, UnitPlugsUseTheirUnits) {
    MFnDependencyNode fn(a);
    MPlug when = fn.findPlug("when", true);
    ASSERT_TRUE(when.setValue(MTime(2.0, MTime::kSeconds)));
    EXPECT_DOUBLE_EQ(when.asDouble(), 48.0) << "time reads in the UI unit, film by default";
    EXPECT_DOUBLE_EQ(when.asMTime().as(MTime::kNTSCFrame), 60.0);
    MPlug turn = fn.findPlug("turn", true);
    ASSERT_TRUE(turn.setValue(MAngle(90.0, MAngle::kDegrees)));
    EXPECT_NEAR(turn.asDouble(), 1.5707963267948966, 1e-15) << "angles read in radians";
    MPlug reach = fn.findPlug("reach", true);
    ASSERT_TRUE(reach.setValue(MDistance(2.0, MDistance::kMeters)));
    EXPECT_DOUBLE_EQ(reach.asDouble(), 200.0) << "distances read in centimetres";
}

TEST_F(PlugTest, InternalAttributesGoThroughTheNode) {
    MPlug secret = MFnDependencyNode(a).findPlug("secret", true);
    ASSERT_TRUE(secret.setValue(4));
    EXPECT_EQ(user(a)->internalValue, 40);
    EXPECT_EQ(secret.asInt(), 40);
}

TEST_F(PlugTest, LocksRefuseChangesAndAreSeenByIsFreeToChange) {
    MPlug groups(a, PlugNode::groups);
    MPlug w = groups.elementByLogicalIndex(0).child(PlugNode::weight);
    EXPECT_EQ(groups.isFreeToChange(), MPlug::kFreeToChange);
    ASSERT_TRUE(w.setLocked(true));
    EXPECT_TRUE(w.isLocked());
    EXPECT_EQ(w.setValue(3.0f), MStatus::kFailure);
    EXPECT_EQ(w.isFreeToChange(), MPlug::kNotFreeToChange);
    EXPECT_EQ(groups.isFreeToChange(), MPlug::kChildrenNotFreeToChange);
    ASSERT_TRUE(w.setLocked(false));
    EXPECT_TRUE(w.setValue(3.0f));
    MPlug scalar(b, PlugNode::scalar);
    MDGModifier mod;
    mod.connect(MPlug(a, PlugNode::scalar), scalar);
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(scalar.isFreeToChange(), MPlug::kNotFreeToChange) << "a connected destination";
}

TEST_F(PlugTest, ALockedNodesUnlockedAttributesStillTakeValues) {
    ASSERT_TRUE(MFnDependencyNode(a).setLocked(true));
    MPlug scalar(a, PlugNode::scalar);
    EXPECT_EQ(scalar.isFreeToChange(), MPlug::kFreeToChange);
    EXPECT_TRUE(scalar.setValue(5.0f));
    EXPECT_EQ(scalar.asFloat(), 5.0f);
    ASSERT_TRUE(MFnDependencyNode(a).setLocked(false));
}

TEST_F(PlugTest, ConnectionsAreSingleInputAndReportedToBothNodes) {
    MPlug src(a, PlugNode::scalar), dst(b, PlugNode::scalar);
    MDGModifier mod;
    mod.connect(src, dst);
    ASSERT_TRUE(mod.doIt());
    EXPECT_EQ(user(a)->made, std::vector<std::string>{"alpha.scalar -> beta.scalar"});
    EXPECT_EQ(user(b)->made, std::vector<std::string>{"beta.scalar <- alpha.scalar"});
    MPlugArray plugs;
    EXPECT_TRUE(dst.connectedTo(plugs, true, false));
    ASSERT_EQ(plugs.length(), 1u);
    EXPECT_TRUE(plugs[0] == src);
    EXPECT_TRUE(src.connectedTo(plugs, false, true));
    EXPECT_TRUE(plugs[0] == dst);
    EXPECT_FALSE(src.connectedTo(plugs, true, false));
    EXPECT_TRUE(src.isSource());
    EXPECT_TRUE(dst.isDestination());
    // A second input to the same plug is refused.
    MObject c = mayasim::createNode("simPlugs");
    MDGModifier second;
    second.connect(MPlug(c, PlugNode::scalar), dst);
    EXPECT_EQ(second.doIt(), MStatus::kFailure);
    ASSERT_TRUE(src.setValue(8.0));
    EXPECT_DOUBLE_EQ(dst.asDouble(), 8.0);
    ASSERT_TRUE(mod.undoIt());
    EXPECT_EQ(user(b)->broken, std::vector<std::string>{"beta.scalar <- alpha.scalar"});
    EXPECT_FALSE(dst.isConnected());
}

TEST_F(PlugTest, LegalConnectionCanRefuse) {
    user(b)->refuseScalar = true;
    MDGModifier mod;
    mod.connect(MPlug(a, PlugNode::scalar), MPlug(b, PlugNode::scalar));
    EXPECT_EQ(mod.doIt(), MStatus::kFailure);
    EXPECT_FALSE(MPlug(b, PlugNode::scalar).isConnected());
    EXPECT_TRUE(user(b)->made.empty());
}

// connectionMade and connectionBroken only hear of a change: in Maya a failure they answer takes nothing
// back. legalDisconnection is the veto on breaking a connection, except when a deletion forces it.
TEST_F(PlugTest, ConnectionHooksHearLegalDisconnectionRefuses) {
    user(b)->refuseBig = true;
    MDGModifier mod;
    mod.connect(MPlug(a, PlugNode::big), MPlug(b, PlugNode::big));
    ASSERT_TRUE(mod.doIt());
    EXPECT_TRUE(MPlug(b, PlugNode::big).isConnected()) << "a failing connectionMade is no veto";
    EXPECT_EQ(user(b)->made, std::vector<std::string>{"beta.big <- alpha.big"});
    user(b)->keepBig = true;
    MDGModifier cut;
    cut.disconnect(MPlug(a, PlugNode::big), MPlug(b, PlugNode::big));
    EXPECT_EQ(cut.doIt(), MStatus::kFailure);
    EXPECT_TRUE(MPlug(b, PlugNode::big).isConnected());
    EXPECT_TRUE(user(b)->broken.empty()) << "a refused disconnection is not reported as broken";
    user(b)->keepBig = false;
    MDGModifier cutAgain;
    cutAgain.disconnect(MPlug(a, PlugNode::big), MPlug(b, PlugNode::big));
    ASSERT_TRUE(cutAgain.doIt()) << "a failing connectionBroken is no veto either";
    EXPECT_FALSE(MPlug(b, PlugNode::big).isConnected());
    EXPECT_EQ(user(b)->broken, std::vector<std::string>{"beta.big <- alpha.big"});
    // A deletion breaks the connection whatever legalDisconnection says.
    MDGModifier again;
    again.connect(MPlug(a, PlugNode::big), MPlug(b, PlugNode::big));
    ASSERT_TRUE(again.doIt());
    user(b)->keepBig = true;
    MDGModifier remove;
    remove.deleteNode(a);
    ASSERT_TRUE(remove.doIt());
    EXPECT_FALSE(MPlug(b, PlugNode::big).isConnected());
}

TEST_F(PlugTest, DataHandleCopiesAreIndependentUntilSetBack) {
    MPlug scalar(a, PlugNode::scalar);
    ASSERT_TRUE(scalar.setValue(1.0));
    MDataHandle h = scalar.asMDataHandle();
    EXPECT_DOUBLE_EQ(h.asDouble(), 1.0);
    h.set(5.0);
    EXPECT_DOUBLE_EQ(scalar.asDouble(), 1.0);
    ASSERT_TRUE(scalar.setValue(h));
    EXPECT_DOUBLE_EQ(scalar.asDouble(), 5.0);
    scalar.destructHandle(h);
}

TEST_F(PlugTest, FindPlugByNameWithIndices) {
    MFnDependencyNode fn(a);
    MStatus status;
    MPlug p = fn.findPlug("groups[4].ids[2]", true, &status);
    ASSERT_TRUE(status);
    EXPECT_EQ(p.name(), MString("alpha.groups[4].ids[2]"));
    fn.findPlug("nothing", true, &status);
    EXPECT_FALSE(status);
    fn.findPlug("scalar[1]", true, &status);
    EXPECT_FALSE(status) << "no index on a non-array attribute";
}

}  // namespace
