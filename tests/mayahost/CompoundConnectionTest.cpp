// A compound connected as a whole to another node's compound: a change of one child upstream is a
// change of the downstream compound, so the downstream node's dependents turn dirty, its dirty
// callback hears of them, and their next read computes again.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MNodeMessage.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// offset (offsetX, offsetY) is a compound as translate is; length = offsetX + 10 offsetY.
class OffsetNode : public MPxNode {
public:
    static void* creator() { return new OffsetNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        MFnCompoundAttribute c;
        x = n.create("offsetX", "ofx", MFnNumericData::kDouble, 0.0);
        y = n.create("offsetY", "ofy", MFnNumericData::kDouble, 0.0);
        offset = c.create("offset", "of");
        c.addChild(x);
        c.addChild(y);
        length = n.create("length", "len", MFnNumericData::kDouble, 0.0);
        // n still refers to length here, so this makes the output read-only and leaves offsetX and
        // offsetY writable.
        n.setWritable(false);
        addAttribute(offset);
        addAttribute(length);
        // The dependency is declared on the parent alone. A change to offsetX or offsetY therefore
        // has to count as a change of offset before length turns dirty.
        attributeAffects(offset, length);
        return MStatus::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != length) return MStatus::kUnknownParameter;
        // Counts real evaluations, which lets the test tell a cached read from a new computation.
        ++computes;
        // Reads the compound as one input, so with a connection on the parent both children arrive
        // from upstream together.
        MDataHandle h = block.inputValue(offset);
        block.outputValue(length).set(h.child(x).asDouble() + 10.0 * h.child(y).asDouble());
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    static MTypeId id;
    static MObject x, y, offset, length;
    int computes = 0;
};

MTypeId OffsetNode::id(0x7F5A1);
MObject OffsetNode::x, OffsetNode::y, OffsetNode::offset, OffsetNode::length;

// The dirty callback is a lambda without captures, so it reaches the fixture's list through this
// pointer. SetUp sets it and TearDown clears it, because the list dies with the fixture.
std::vector<std::string>* gDirtyOfB = nullptr;

class CompoundConnection : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerNode("simOffset", OffsetNode::id, OffsetNode::creator, OffsetNode::initialize));
        a = mayasim::createNode("simOffset", "nodeA");
        b = mayasim::createNode("simOffset", "nodeB");
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(MPlug(a, OffsetNode::offset), MPlug(b, OffsetNode::offset)));
        ASSERT_TRUE(mod.doIt());
        gDirtyOfB = &dirtyOfB;
    }
    void TearDown() override { gDirtyOfB = nullptr; }
    // The cast is unchecked, so pass just nodes of type simOffset.
    OffsetNode* user(const MObject& node) { return static_cast<OffsetNode*>(MFnDependencyNode(node).userNode()); }

    mayasim::Session session;
    MObject a, b;
    std::vector<std::string> dirtyOfB;
};

TEST_F(CompoundConnection, OneChildChangedUpstreamDirtiesTheDownstreamDependents) {
    MPlug upstream(a, OffsetNode::offset);
    MPlug length(b, OffsetNode::length);
    ASSERT_TRUE(upstream.child(0).setValue(1.0));
    ASSERT_TRUE(upstream.child(1).setValue(2.0));
    // 1 + 10 * 2 = 21, read through the connection from node A.
    EXPECT_DOUBLE_EQ(length.asDouble(), 21.0);
    const int computed = user(b)->computes;
    EXPECT_DOUBLE_EQ(length.asDouble(), 21.0);
    EXPECT_EQ(computed, user(b)->computes) << "a clean output is read from the cache";

    MStatus status;
    // Added after the first reads, so the list records just what the steps below cause.
    // partialName yields short names, hence the search for "len".
    const MCallbackId id = MNodeMessage::addNodeDirtyPlugCallback(
        b, [](MObject&, MPlug& p, void*) { gDirtyOfB->push_back(p.partialName().asChar()); }, nullptr, &status);
    ASSERT_TRUE(status);

    struct Step {
        int child;
        // The steps build on each other from (1, 2): x = 4 gives 4 + 20 = 24, y = -1 gives 4 - 10
        // = -6, and x = 0.5 gives 0.5 - 10 = -9.5. Reordering them changes the expected lengths.
        double value, length;
    } const steps[] = {{0, 4.0, 24.0}, {1, -1.0, -6.0}, {0, 0.5, -9.5}};
    for (const Step& s : steps) {
        SCOPED_TRACE(s.child);
        // Emptied before the change, so an entry left from an earlier step cannot satisfy the
        // search.
        dirtyOfB.clear();
        ASSERT_TRUE(upstream.child(static_cast<unsigned>(s.child)).setValue(s.value));
        EXPECT_NE(std::find(dirtyOfB.begin(), dirtyOfB.end(), "len"), dirtyOfB.end())
            << "B's dirty callback did not hear of its dependent";
        // Taken after the change but before the read, so the difference of one is the work done by
        // that read.
        const int before = user(b)->computes;
        EXPECT_DOUBLE_EQ(length.asDouble(), s.length);
        EXPECT_EQ(before + 1, user(b)->computes) << "the dependent computes again";
        EXPECT_DOUBLE_EQ(MPlug(b, OffsetNode::offset).child(static_cast<unsigned>(s.child)).asDouble(), s.value);
    }
    // The callback writes through gDirtyOfB, so it is removed before TearDown sets that pointer to
    // null.
    MMessage::removeCallback(id);
}

}  // namespace
