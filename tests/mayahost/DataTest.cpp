// Data objects on attributes: plug-in data, the array data function sets and array output building.
#include <gtest/gtest.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringArrayData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPxNode.h>
#include <mayasim/Arrays.h>
#include <mayasim/Session.h>

#include <sstream>
#include <vector>

#include "TestData.h"

namespace {

using mayahosttest::TestData;

// Input: plug-in data with a default object and an index list; output: an array built from them.
class DataNode : public MPxNode {
public:
    // The test reads the node's block as the node's own code would.
    using MPxNode::forceCache;
    static void* creator() { return new DataNode; }
    static MStatus initialize() {
        MFnPluginData pluginData;
        MObject def = pluginData.create(TestData::id);
        static_cast<TestData*>(pluginData.data())->values = {1, 2};
        MFnTypedAttribute t;
        data = t.create("payload", "pl", TestData::id, def);
        MFnNumericAttribute n;
        items = n.create("items", "it", MFnNumericData::kInt, 0);
        n.setArray(true);
        n.setWritable(false);
        n.setUsesArrayDataBuilder(true);
        addAttribute(data);
        addAttribute(items);
        attributeAffects(data, items);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != items && !(plug.isElement() && plug.array() == items)) return MStatus::kUnknownParameter;
        auto* payload = static_cast<TestData*>(block.inputValue(data).asPluginData());
        MArrayDataHandle out = block.outputArrayValue(items);
        MArrayDataBuilder builder = out.builder();
        for (size_t i = 0; payload && i < payload->values.size(); ++i)
            builder.addElement(static_cast<unsigned int>(10 * i)).set(payload->values[i]);
        out.set(builder);
        out.setAllClean();
        ++computes;
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject data, items;
    int computes = 0;
};

MTypeId DataNode::id(0x7F401);
MObject DataNode::data, DataNode::items;

class DataTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerData(TestData::typeName, TestData::id, TestData::creator));
        ASSERT_TRUE(mayasim::registerNode("simData", DataNode::id, DataNode::creator, DataNode::initialize));
        node = mayasim::createNode("simData");
    }
    mayasim::Session session;
    MObject node;
};

TEST_F(DataTest, EachNodeStartsWithACopyOfTheDefaultPluginData) {
    MObject other = mayasim::createNode("simData");
    MPlug a(node, DataNode::data), b(other, DataNode::data);
    MFnPluginData fa(a.asMObject());
    ASSERT_EQ(fa.typeId(), TestData::id);
    EXPECT_EQ(static_cast<const TestData*>(fa.constData())->values, (std::vector<int>{1, 2}));
    // Changing one node's data leaves the other's alone.
    MFnPluginData fresh;
    MObject obj = fresh.create(TestData::id);
    static_cast<TestData*>(fresh.data())->values = {7, 8, 9};
    ASSERT_TRUE(a.setValue(obj));
    static_cast<TestData*>(fresh.data())->values.clear();
    EXPECT_EQ(static_cast<const TestData*>(MFnPluginData(a.asMObject()).constData())->values,
              (std::vector<int>{7, 8, 9}));
    EXPECT_EQ(static_cast<const TestData*>(MFnPluginData(b.asMObject()).constData())->values,
              (std::vector<int>{1, 2}));
}

TEST_F(DataTest, OutputArrayBuiltInComputeIsReadByElement) {
    MPlug items(node, DataNode::items);
    EXPECT_EQ(items.evaluateNumElements(), 2u);
    EXPECT_EQ(items.elementByLogicalIndex(10).asInt(), 2);
    MFnPluginData fresh;
    MObject obj = fresh.create(TestData::id);
    static_cast<TestData*>(fresh.data())->values = {5, 6, 7};
    ASSERT_TRUE(MPlug(node, DataNode::data).setValue(obj));
    EXPECT_EQ(items.elementByLogicalIndex(20).asInt(), 7);
    EXPECT_EQ(items.numElements(), 3u);
    auto* user = static_cast<DataNode*>(MFnDependencyNode(node).userNode());
    EXPECT_EQ(user->computes, 2);
    MDataBlock block = user->forceCache();
    MArrayDataHandle h = block.outputArrayValue(DataNode::items);
    ASSERT_TRUE(h.jumpToElement(20));
    EXPECT_EQ(h.outputValue().asInt(), 7);
    EXPECT_EQ(h.elementIndex(), 20u);
    EXPECT_FALSE(h.jumpToElement(5));
}

// A handle walked by position, in any order, names the element at that position, also after the
// array gained and lost elements under the same handle (the handle then must not answer from the
// element it reached last).
TEST_F(DataTest, ArrayHandlesReachEachElementByPositionAsTheArrayChanges) {
    MFnPluginData fresh;
    MObject obj = fresh.create(TestData::id);
    std::vector<int>& values = static_cast<TestData*>(fresh.data())->values;
    for (int i = 0; i < 100; ++i) values.push_back(i);
    ASSERT_TRUE(MPlug(node, DataNode::data).setValue(obj));
    MPlug items(node, DataNode::items);
    ASSERT_EQ(items.evaluateNumElements(), 100u);
    auto* user = static_cast<DataNode*>(MFnDependencyNode(node).userNode());
    MDataBlock block = user->forceCache();
    MArrayDataHandle h = block.outputArrayValue(DataNode::items);
    ASSERT_EQ(h.elementCount(), 100u);
    std::vector<unsigned int> order;
    for (unsigned int p = 0; p < 100; ++p) order.push_back(p);
    for (unsigned int p = 100; p-- > 0;) order.push_back(p);
    for (unsigned int p : {0u, 50u, 51u, 3u, 99u, 98u, 97u, 1u, 1u, 60u}) order.push_back(p);
    for (unsigned int p : order) {
        ASSERT_TRUE(h.jumpToArrayElement(p));
        EXPECT_EQ(h.elementIndex(), 10 * p) << "position " << p;
        EXPECT_EQ(h.outputValue().asInt(), int(p)) << "position " << p;
    }
    EXPECT_FALSE(h.jumpToArrayElement(100));

    // The same count of elements, each shifted one place: the first gone, one added past the last.
    ASSERT_TRUE(h.jumpToArrayElement(1));
    ASSERT_EQ(h.elementIndex(), 10u);
    MArrayDataBuilder builder = h.builder();
    ASSERT_TRUE(builder.removeElement(0));
    builder.addElement(995).set(-5);
    ASSERT_EQ(h.elementCount(), 100u);
    for (unsigned int p : {1u, 2u, 0u, 99u, 98u, 1u}) {
        ASSERT_TRUE(h.jumpToArrayElement(p));
        const unsigned int key = p == 99 ? 995u : 10 * (p + 1);
        EXPECT_EQ(h.elementIndex(), key) << "position " << p;
        EXPECT_EQ(h.outputValue().asInt(), p == 99 ? -5 : int(p + 1)) << "position " << p;
    }
}

TEST_F(DataTest, UnknownPluginDataIdIsRefused) {
    MFnPluginData fn;
    MStatus status;
    EXPECT_TRUE(fn.create(MTypeId(0x7F4FF), &status).isNull());
    EXPECT_FALSE(status);
    MFnTypedAttribute t;
    t.create("bad", "bad", MTypeId(0x7F4FF), MObject::kNullObj, &status);
    EXPECT_FALSE(status);
}

TEST_F(DataTest, PluginDataWritesAndReadsItsOwnForms) {
    MFnPluginData fn;
    fn.create(TestData::id);
    auto* data = static_cast<TestData*>(fn.data());
    data->values = {3, -4, 5};
    std::ostringstream ascii, binary;
    ASSERT_TRUE(data->writeASCII(ascii));
    ASSERT_TRUE(data->writeBinary(binary));
    MArgList args;
    for (int v : data->values) args.addArg(v);
    TestData back;
    unsigned int end = 0;
    ASSERT_TRUE(back.readASCII(args, end));
    EXPECT_EQ(end, 3u);
    EXPECT_EQ(back.values, data->values);
    EXPECT_EQ(ascii.str(), "3 -4 5");
    std::istringstream in(binary.str());
    ASSERT_TRUE(back.readBinary(in, static_cast<unsigned int>(binary.str().size())));
    EXPECT_EQ(back.values, data->values);
}

TEST(DataSetsTest, ArrayDataObjectsHoldTheirElements) {
    MFnStringArrayData strings;
    MStringArray words;
    words.append("a");
    words.append("bc");
    MObject so = strings.create(words);
    EXPECT_EQ(MFnStringArrayData(so).length(), 2u);
    EXPECT_EQ(MFnStringArrayData(so)[1], MString("bc"));
    EXPECT_EQ(so.apiType(), MFn::kStringArrayData);
    MFnIntArrayData ints;
    MObject io = ints.create(MIntArray(4, 9));
    EXPECT_EQ(mayasim::values(MFnIntArrayData(io).array()), std::vector<int>(4, 9));
    EXPECT_FALSE(MFnIntArrayData(so).object().hasFn(MFn::kIntArrayData)) << "wrong kind does not attach";
    MFnPointArrayData points;
    MPointArray pts;
    pts.append(MPoint(1, 2, 3));
    MObject po = points.create(pts);
    EXPECT_TRUE(MFnPointArrayData(po)[0] == MPoint(1, 2, 3));
    MFnVectorArrayData vectors;
    MObject vo = vectors.create(MVectorArray(2, MVector(0, 0, 1)));
    EXPECT_EQ(MFnVectorArrayData(vo).length(), 2u);
    MFnNumericData numeric;
    MObject no = numeric.create(MFnNumericData::k2Int);
    ASSERT_TRUE(numeric.setData(3, 4));
    int x = 0, y = 0;
    ASSERT_TRUE(MFnNumericData(no).getData(x, y));
    EXPECT_EQ(x * 10 + y, 34);
    EXPECT_TRUE(no.hasFn(MFn::kNumericData));
}

}  // namespace
