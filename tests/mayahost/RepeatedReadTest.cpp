// A compute that reads the same connected input array more than once: a read that finds everything up to
// date returns at once, yet a change in between (an element removed through a builder, a source set
// through its plug) is seen by the next read exactly as it would be on a first read.
#include <gtest/gtest.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// out = in + 1, counting its computes.
class FeedNode : public MPxNode {
public:
    static void* creator() { return new FeedNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        in = n.create("input", "in", MFnNumericData::kDouble, 0.0);
        out = n.create("output", "out", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        addAttribute(in);
        addAttribute(out);
        attributeAffects(in, out);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != out) return MStatus::kUnknownParameter;
        ++computes;
        block.outputValue(out).set(block.inputValue(in).asDouble() + 1.0);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject in, out;
    int computes = 0;
};
MTypeId FeedNode::id(0x7F6A1);
MObject FeedNode::in, FeedNode::out;

// `total` reads `elements` (a sum and a count), lets the test change something, and reads again.
class RereadNode : public MPxNode {
public:
    static void* creator() { return new RereadNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        elements = n.create("elements", "el", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        trigger = n.create("trigger", "tr", MFnNumericData::kDouble, 0.0);
        total = n.create("total", "tot", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        for (MObject* a : {&elements, &trigger, &total}) addAttribute(*a);
        attributeAffects(elements, total);
        attributeAffects(trigger, total);
        return MStatus::kSuccess;
    }
    struct Read {
        unsigned int count = 0;
        double sum = 0;
    };
    Read read(MDataBlock& block) {
        MArrayDataHandle handle = block.inputArrayValue(elements);
        Read r;
        r.count = handle.elementCount();
        for (unsigned int i = 0; i < r.count; ++i, handle.next()) r.sum += handle.inputValue().asDouble();
        return r;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != total) return MStatus::kUnknownParameter;
        reads.push_back(read(block));
        reads.push_back(read(block));
        if (between) between(block);
        reads.push_back(read(block));
        block.outputValue(total).set(reads.back().sum);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject elements, trigger, total;
    std::vector<Read> reads;
    std::function<void(MDataBlock&)> between;
};
MTypeId RereadNode::id(0x7F6A2);
MObject RereadNode::elements, RereadNode::trigger, RereadNode::total;

TEST(RepeatedRead, AReadAfterAChangeInTheSameComputeSeesWhatAFirstReadWould) {
    struct Case {
        std::string name;
        // What the compute changes between its second and third read.
        std::function<void(MDataBlock&, const MObject& feed)> change;
        unsigned int count;
        double sum;
        int feedComputes;
    };
    const std::vector<Case> cases = {
        {"nothing", [](MDataBlock&, const MObject&) {}, 2, 3.0 + 10.0, 0},
        // The connected element goes from the block: the next read pulls it from its source again.
        {"connected element removed through a builder",
         [](MDataBlock& block, const MObject&) {
             MArrayDataHandle handle = block.outputArrayValue(RereadNode::elements);
             MArrayDataBuilder builder = handle.builder();
             ASSERT_TRUE(builder.removeElement(5));
             ASSERT_TRUE(handle.set(builder));
         },
         2, 3.0 + 10.0, 0},
        // An unconnected element goes: nothing brings it back.
        {"set element removed through a builder",
         [](MDataBlock& block, const MObject&) {
             MArrayDataHandle handle = block.outputArrayValue(RereadNode::elements);
             MArrayDataBuilder builder = handle.builder();
             ASSERT_TRUE(builder.removeElement(1));
             ASSERT_TRUE(handle.set(builder));
         },
         1, 3.0, 0},
        // The source's input changes: the element is dirtied and the next read computes the source.
        {"source set through its plug",
         [](MDataBlock&, const MObject& feed) { ASSERT_TRUE(MPlug(feed, FeedNode::in).setValue(6.0)); }, 2,
         7.0 + 10.0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mayasim::Session session;
        ASSERT_TRUE(mayasim::registerNode("simFeed", FeedNode::id, FeedNode::creator, FeedNode::initialize));
        ASSERT_TRUE(
            mayasim::registerNode("simReread", RereadNode::id, RereadNode::creator, RereadNode::initialize));
        MObject feed = mayasim::createNode("simFeed");
        MObject reread = mayasim::createNode("simReread");
        auto* feedNode = static_cast<FeedNode*>(MFnDependencyNode(feed).userNode());
        auto* node = static_cast<RereadNode*>(MFnDependencyNode(reread).userNode());
        ASSERT_TRUE(MPlug(feed, FeedNode::in).setValue(2.0));
        MPlug elements(reread, RereadNode::elements);
        ASSERT_TRUE(elements.elementByLogicalIndex(1).setValue(10.0));
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MPlug(feed, FeedNode::out), elements.elementByLogicalIndex(5)));
        ASSERT_TRUE(mod.doIt());
        // A first pull brings the inputs up to date; the trigger then runs the compute on clean inputs, so
        // its first two reads find nothing to do.
        EXPECT_DOUBLE_EQ(MPlug(reread, RereadNode::total).asDouble(), 13.0);
        const int feedComputes = feedNode->computes;
        node->reads.clear();
        node->between = [&](MDataBlock& block) { c.change(block, feed); };
        ASSERT_TRUE(MPlug(reread, RereadNode::trigger).setValue(1.0));
        EXPECT_DOUBLE_EQ(MPlug(reread, RereadNode::total).asDouble(), c.sum);
        ASSERT_EQ(node->reads.size(), 3u);
        for (unsigned int k = 0; k < 2; ++k) {
            EXPECT_EQ(node->reads[k].count, 2u);
            EXPECT_DOUBLE_EQ(node->reads[k].sum, 13.0);
        }
        EXPECT_EQ(node->reads[2].count, c.count);
        EXPECT_DOUBLE_EQ(node->reads[2].sum, c.sum);
        EXPECT_EQ(feedNode->computes - feedComputes, c.feedComputes);
        node->between = nullptr;
    }
}

}  // namespace
