// A compute that writes one of its node's inputs through MPlug::setValue: the input's other
// dependents are dirtied and see the new value, and the running compute is not entered again.
#include <gtest/gtest.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

namespace {

// outA = length, and writes angle := 2 × length; outC = angle + 1.
class WritingNode : public MPxNode {
public:
    static void* creator() { return new WritingNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        length = n.create("length", "len", MFnNumericData::kDouble, 1.0);
        angle = n.create("angle", "ang", MFnNumericData::kDouble, 0.0);
        outA = n.create("outA", "oa", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        outC = n.create("outC", "oc", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        for (MObject* a : {&length, &angle, &outA, &outC}) addAttribute(*a);
        attributeAffects(length, outA);
        attributeAffects(angle, outA);
        attributeAffects(angle, outC);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == outA) {
            ++computesA;
            ++depth;
            if (depth > deepest) deepest = depth;
            const double len = block.inputValue(length).asDouble();
            MPlug(thisMObject(), angle).setValue(2.0 * len);
            block.outputValue(outA).set(len);
            block.setClean(plug);
            --depth;
            return MStatus::kSuccess;
        }
        if (plug == outC) {
            block.outputValue(outC).set(block.inputValue(angle).asDouble() + 1.0);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }
    static MObject length, angle, outA, outC;
    int computesA = 0, depth = 0, deepest = 0;
};
MObject WritingNode::length, WritingNode::angle, WritingNode::outA, WritingNode::outC;

TEST(SetValueInCompute, DependentsOfTheWrittenInputAreDirtiedWithoutReentry) {
    mayasim::Session session;
    ASSERT_TRUE(mayasim::registerNode("simWritingNode", MTypeId(0x0007F1E0), WritingNode::creator,
                                      WritingNode::initialize));
    const MObject obj = mayasim::createNode("simWritingNode", "writer");
    MFnDependencyNode fn(obj);
    auto* node = dynamic_cast<WritingNode*>(fn.userNode());
    ASSERT_NE(node, nullptr);
    EXPECT_DOUBLE_EQ(fn.findPlug("outC", true).asDouble(), 1.0);
    ASSERT_TRUE(fn.findPlug("length", true).setDouble(3.0));
    EXPECT_DOUBLE_EQ(fn.findPlug("outA", true).asDouble(), 3.0);
    EXPECT_EQ(node->computesA, 1);
    EXPECT_EQ(node->deepest, 1) << "the write did not run the compute again inside itself";
    EXPECT_DOUBLE_EQ(fn.findPlug("angle", true).asDouble(), 6.0);
    EXPECT_DOUBLE_EQ(fn.findPlug("outC", true).asDouble(), 7.0) << "outC was dirtied by the write";
    // Writing the value it already holds settles: a second read needs at most one more compute.
    fn.findPlug("outA", true).asDouble();
    fn.findPlug("outA", true).asDouble();
    EXPECT_LE(node->computesA, 2);
    EXPECT_EQ(node->deepest, 1);
}

}  // namespace
