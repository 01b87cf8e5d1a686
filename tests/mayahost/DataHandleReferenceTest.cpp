// Values a compute writes through the references MDataHandle's as* calls answer land in the data block.
#include <gtest/gtest.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnMatrixData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <string>
#include <type_traits>
#include <utility>

namespace {

// The as* calls answer references into the handle's data, as the SDK declares them.
using Handle = const MDataHandle&;
static_assert(std::is_same_v<decltype(std::declval<Handle>().asBool()), bool&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asChar()), char&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asUChar()), unsigned char&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asShort()), short&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asInt()), int&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asLong()), int&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asInt64()), MInt64&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asFloat()), float&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asDouble()), double&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asAddr()), void*&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asShort2()), short2&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asInt3()), int3&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asFloat3()), float3&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asDouble3()), double3&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asDouble4()), double4&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asVector()), MVector&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asFloatVector()), MFloatVector&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asMatrix()), MMatrix&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asFloatMatrix()), MFloatMatrix&>);
static_assert(std::is_same_v<decltype(std::declval<Handle>().asString()), MString&>);

// Every output is computed from `in` by writing through the as* reference, then setClean.
class RefNode : public MPxNode {
public:
    static void* creator() { return new RefNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        in = n.create("in", "i", MFnNumericData::kDouble, 0.0);
        outDouble = n.create("outDouble", "od", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        outFloat = n.create("outFloat", "of", MFnNumericData::kFloat, 0.0);
        n.setWritable(false);
        outInt = n.create("outInt", "oi", MFnNumericData::kInt, 0);
        n.setWritable(false);
        outVector = n.create("outVector", "ov", MFnNumericData::k3Double, 0.0);
        n.setWritable(false);
        MFnMatrixAttribute m;
        outMatrix = m.create("outMatrix", "om");
        m.setWritable(false);
        MFnTypedAttribute t;
        outString = t.create("outString", "os", MFnData::kString);
        t.setWritable(false);
        for (MObject* a : {&in, &outDouble, &outFloat, &outInt, &outVector, &outMatrix, &outString}) {
            addAttribute(*a);
            if (a != &in) attributeAffects(in, *a);
        }
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        const double x = block.inputValue(in).asDouble();
        MDataHandle h = block.outputValue(plug.attribute());
        if (plug == outDouble) {
            h.asDouble() = 2.0 * x;
        } else if (plug == outFloat) {
            h.asFloat() = static_cast<float>(x + 0.5);
        } else if (plug == outInt) {
            h.asInt() = static_cast<int>(x) * 3;
        } else if (plug == outVector) {
            double3& v = h.asDouble3();
            v[0] = x;
            v[1] = x + 1.0;
            v[2] = x + 2.0;
        } else if (plug == outMatrix) {
            h.asMatrix()[3][0] = x;
        } else if (plug == outString) {
            h.asString() = MString("v") + MString(std::to_string(static_cast<int>(x)).c_str());
        } else {
            return MStatus::kUnknownParameter;
        }
        h.setClean();
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject in, outDouble, outFloat, outInt, outVector, outMatrix, outString;
};

MTypeId RefNode::id(0x7F5A1);
MObject RefNode::in, RefNode::outDouble, RefNode::outFloat, RefNode::outInt, RefNode::outVector,
    RefNode::outMatrix, RefNode::outString;

class DataHandleReferenceTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simRef", RefNode::id, RefNode::creator, RefNode::initialize));
        node = mayasim::createNode("simRef");
    }
    MPlug plug(const MObject& attr) const { return MPlug(node, attr); }
    mayasim::Session session;
    MObject node;
};

TEST_F(DataHandleReferenceTest, WritesThroughTheReferencesReachThePlugs) {
    for (double x : {3.0, 7.0}) {
        SCOPED_TRACE(x);
        ASSERT_TRUE(plug(RefNode::in).setValue(x));
        EXPECT_DOUBLE_EQ(plug(RefNode::outDouble).asDouble(), 2.0 * x);
        EXPECT_FLOAT_EQ(plug(RefNode::outFloat).asFloat(), static_cast<float>(x + 0.5));
        EXPECT_EQ(plug(RefNode::outInt).asInt(), static_cast<int>(x) * 3);
        const MPlug v = plug(RefNode::outVector);
        for (unsigned int c = 0; c < 3; ++c) EXPECT_DOUBLE_EQ(v.child(c).asDouble(), x + c);
        MObject matrixData;
        ASSERT_TRUE(plug(RefNode::outMatrix).getValue(matrixData));
        MMatrix expected;
        expected[3][0] = x;
        EXPECT_TRUE(MFnMatrixData(matrixData).matrix() == expected);
        EXPECT_STREQ(plug(RefNode::outString).asString().asChar(),
                     (std::string("v") + std::to_string(static_cast<int>(x))).c_str());
    }
}

TEST_F(DataHandleReferenceTest, ReferenceOfAnInputReadsTheStoredValue) {
    ASSERT_TRUE(plug(RefNode::in).setValue(4.25));
    const MPlug in = plug(RefNode::in);
    MDataHandle h = in.asMDataHandle();
    const double& r = h.asDouble();
    EXPECT_DOUBLE_EQ(r, 4.25);
    in.destructHandle(h);
    // Two components of one value answer distinct storage.
    const MPlug vector = plug(RefNode::outVector);
    MDataHandle v = vector.asMDataHandle();
    EXPECT_NE(&v.asDouble3()[0], &v.asDouble3()[1]);
    vector.destructHandle(v);
}

}  // namespace
