// Dependency graph behaviour on a two-node fixture: dirty propagation, pull evaluation, array-element
// dependencies, the setDependentsDirty hook and a nested pull of the same node.
#include <gtest/gtest.h>
#include <maya/MArrayDataBuilder.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MNodeMessage.h>
#include <maya/MObjectArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

namespace {

// Upstream node: out = 2 in; sum = the sum of the elements of elems; probe reads the sink's result plug.
class SourceNode : public MPxNode {
public:
    static void* creator() { return new SourceNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        in = n.create("input", "in", MFnNumericData::kDouble, 0.0);
        out = n.create("output", "out", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        n.setStorable(false);
        elems = n.create("elements", "el", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        sum = n.create("sum", "sum", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        probe = n.create("probe", "pr", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        unsettled = n.create("unsettled", "uns", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        for (MObject* a : {&in, &out, &elems, &sum, &probe, &unsettled}) addAttribute(*a);
        attributeAffects(in, out);
        attributeAffects(elems, sum);
        attributeAffects(elems, unsettled);
        attributeAffects(in, probe);
        return MStatus::kSuccess;
    }

    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        computed.push_back(plug.partialName(false, false, false, false, false, true).asChar());
        if (plug == out) {
            block.outputValue(out).set(2.0 * block.inputValue(in).asDouble());
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        if (plug == sum) {
            MArrayDataHandle elements = block.inputArrayValue(elems);
            double total = 0;
            for (unsigned int i = 0; i < elements.elementCount(); ++i, elements.next())
                total += elements.inputValue().asDouble();
            block.outputValue(sum).set(total);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        if (plug == probe) {
            // Reads the downstream node's output while that node is computing it.
            double seen = readBack.isNull() ? -1.0 : readBack.asDouble();
            observedDuringNestedPull = seen;
            block.outputValue(probe).set(block.inputValue(in).asDouble() + 100.0);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        if (plug == unsettled) {
            // Answers how often it ran and leaves the plug dirty.
            block.outputValue(unsettled).set(static_cast<double>(computed.size()));
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }

    static MTypeId id;
    static MObject in, out, elems, sum, probe, unsettled;
    std::vector<std::string> computed;
    MPlug readBack;
    double observedDuringNestedPull = 0;
};

MTypeId SourceNode::id(0x7F001);
MObject SourceNode::in, SourceNode::out, SourceNode::elems, SourceNode::sum, SourceNode::probe,
    SourceNode::unsettled;

// Downstream node: result = src + 1, guarded against a nested update; paint is dirtied only by the hook.
class SinkNode : public MPxNode {
public:
    // The test reads the node's block as the node's own code would.
    using MPxNode::forceCache;
    static void* creator() { return new SinkNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        src = n.create("source", "src", MFnNumericData::kDouble, 0.0);
        result = n.create("result", "res", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        paint = n.create("paint", "pa", MFnNumericData::kInt, 0);
        n.setWritable(false);
        unknown = n.create("unknown", "unk", MFnNumericData::kDouble, 7.5);
        n.setWritable(false);
        for (MObject* a : {&src, &result, &paint, &unknown}) addAttribute(*a);
        attributeAffects(src, result);
        attributeAffects(src, unknown);
        attributeAffects(state, result);
        return MStatus::kSuccess;
    }

    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override {
        hooked.push_back(plug.partialName().asChar());
        if (plug == src) affected.append(MPlug(thisMObject(), paint));
        return MStatus::kSuccess;
    }

    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug == result) {
            ++resultComputes;
            if (inUpdate) {
                ++nestedReturns;
                return MStatus::kSuccess;
            }
            inUpdate = true;
            const double s = block.inputValue(src).asDouble();
            inUpdate = false;
            block.outputValue(result).set(s + 1.0);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        if (plug == paint) {
            ++paintComputes;
            block.outputValue(paint).set(paintComputes);
            block.setClean(plug);
            return MStatus::kSuccess;
        }
        return MStatus::kUnknownParameter;
    }

    static MTypeId id;
    static MObject src, result, paint, unknown;
    std::vector<std::string> hooked;
    int resultComputes = 0, nestedReturns = 0, paintComputes = 0;
    bool inUpdate = false;
};

MTypeId SinkNode::id(0x7F002);
MObject SinkNode::src, SinkNode::result, SinkNode::paint, SinkNode::unknown;

std::vector<std::string>* gDirtied = nullptr;

void recordDirty(MObject& node, MPlug& plug, void*) {
    gDirtied->push_back(MFnDependencyNode(node).name().asChar() + std::string(".") +
                        plug.partialName().asChar());
}

class GraphTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(
            mayasim::registerNode("simSource", SourceNode::id, SourceNode::creator, SourceNode::initialize));
        ASSERT_TRUE(mayasim::registerNode("simSink", SinkNode::id, SinkNode::creator, SinkNode::initialize));
        sourceObj = mayasim::createNode("simSource");
        sinkObj = mayasim::createNode("simSink");
        source = static_cast<SourceNode*>(MFnDependencyNode(sourceObj).userNode());
        sink = static_cast<SinkNode*>(MFnDependencyNode(sinkObj).userNode());
        MDGModifier mod;
        ASSERT_TRUE(mod.connect(sourceObj, SourceNode::out, sinkObj, SinkNode::src));
        ASSERT_TRUE(mod.doIt());
        gDirtied = &dirtied;
    }
    void TearDown() override { gDirtied = nullptr; }

    MPlug sourcePlug(const MObject& attr) { return MPlug(sourceObj, attr); }
    MPlug sinkPlug(const MObject& attr) { return MPlug(sinkObj, attr); }
    void watchDirty() {
        for (MObject* node : {&sourceObj, &sinkObj})
            MNodeMessage::addNodeDirtyPlugCallback(*node, recordDirty);
    }

    mayasim::Session session;
    MObject sourceObj, sinkObj;
    SourceNode* source = nullptr;
    SinkNode* sink = nullptr;
    std::vector<std::string> dirtied;
};

TEST_F(GraphTest, PullEvaluatesUpstreamOnceAndCachesUntilAnInputChanges) {
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(3.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    EXPECT_EQ(source->computed, std::vector<std::string>{"output"});
    EXPECT_EQ(sink->resultComputes, 1);

    // Clean plugs are read without compute.
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    EXPECT_EQ(sink->resultComputes, 1);
    EXPECT_EQ(source->computed.size(), 1u);

    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(-1.5));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), -2.0);
    EXPECT_EQ(sink->resultComputes, 2);
    EXPECT_EQ(source->computed.size(), 2u);
}

TEST_F(GraphTest, SettingAnInputDirtiesItsDependentsAcrossTheConnection) {
    // Bring everything clean first.
    sinkPlug(SinkNode::result).asDouble();
    sinkPlug(SinkNode::paint).asInt();
    sinkPlug(SinkNode::unknown).asDouble();
    sourcePlug(SourceNode::probe).asDouble();
    watchDirty();
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(1.0));
    const std::vector<std::string> expected = {"simSource1.out", "simSink1.src", "simSink1.res",
                                               "simSink1.unk",   "simSink1.pa",  "simSource1.pr"};
    EXPECT_EQ(dirtied, expected);
    // The hook saw the plug being set and every plug being dirtied on its node.
    EXPECT_EQ(sink->hooked.back(), "pa");
}

TEST_F(GraphTest, AlreadyDirtyPlugsStopThePropagation) {
    sinkPlug(SinkNode::result).asDouble();
    watchDirty();
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(1.0));
    const size_t first = dirtied.size();
    ASSERT_GT(first, 0u);
    dirtied.clear();
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(2.0));
    EXPECT_TRUE(dirtied.empty());
}

TEST_F(GraphTest, HookIsTheOnlyRouteThatDirtiesPaint) {
    // The connection made in SetUp dirtied src, and through the hook paint.
    EXPECT_EQ(sinkPlug(SinkNode::paint).asInt(), 1);
    EXPECT_EQ(sinkPlug(SinkNode::paint).asInt(), 1);
    ASSERT_TRUE(sinkPlug(SinkNode::result).asDouble() == 1.0);
    EXPECT_EQ(sink->paintComputes, 1) << "reading result does not touch paint";
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(4.0));
    EXPECT_EQ(sinkPlug(SinkNode::paint).asInt(), 2);
    EXPECT_EQ(sink->paintComputes, 2);
}

TEST_F(GraphTest, PlugComputeDoesNotKnowKeepsItsValueAndIsClean) {
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(4.0));
    MStatus status;
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::unknown).asDouble(&status), 7.5);
    EXPECT_TRUE(status);
    MFnDependencyNode fn(sinkObj);
    MDataBlock block = sink->forceCache();
    EXPECT_TRUE(block.isClean(SinkNode::unknown));
}

TEST_F(GraphTest, AnOutputSetThroughItsPlugIsCleanUntilItsInputsChange) {
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 1.0);
    ASSERT_TRUE(sinkPlug(SinkNode::result).setValue(42.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 42.0);
    EXPECT_EQ(sink->resultComputes, 1);
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(1.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 3.0);
}

TEST_F(GraphTest, BlockingNodeStatesSkipComputeAndHasNoEffectLeavesItToTheNode) {
    struct Case {
        short state;
        bool computes;
    };
    // HasNoEffect, Blocking, Waiting-Normal, Waiting-HasNoEffect, Waiting-Blocking.
    const Case cases[] = {{1, true}, {2, false}, {3, true}, {4, true}, {5, false}};
    double in = 5.0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        const int before = sink->resultComputes;
        ASSERT_TRUE(sinkPlug(MPxNode::state).setValue(c.state));
        ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(in));
        const double result = sinkPlug(SinkNode::result).asDouble();
        EXPECT_EQ(sink->resultComputes - before, c.computes ? 1 : 0);
        if (c.computes) { EXPECT_DOUBLE_EQ(result, 2.0 * in + 1.0); }
        in += 1.0;
    }
    // nodeState affects result: back to normal dirties it and compute runs.
    ASSERT_TRUE(sinkPlug(MPxNode::state).setValue(short(0)));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 2.0 * (in - 1.0) + 1.0);
}

TEST_F(GraphTest, ChangingOneElementDirtiesTheWholeArrayDependent) {
    MPlug elems = sourcePlug(SourceNode::elems);
    ASSERT_TRUE(elems.elementByLogicalIndex(0).setValue(1.0));
    ASSERT_TRUE(elems.elementByLogicalIndex(7).setValue(2.5));
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 3.5);
    watchDirty();
    ASSERT_TRUE(elems.elementByLogicalIndex(7).setValue(10.0));
    EXPECT_EQ(dirtied, std::vector<std::string>{"simSource1.sum"});
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 11.0);
}

TEST_F(GraphTest, ConnectedElementIsPulledAndItsUpstreamChangeDirtiesTheArrayDependent) {
    MObject upstream = mayasim::createNode("simSource");
    MDGModifier mod;
    ASSERT_TRUE(mod.connect(MPlug(upstream, SourceNode::out),
                            sourcePlug(SourceNode::elems).elementByLogicalIndex(5)));
    ASSERT_TRUE(mod.doIt());
    ASSERT_TRUE(MPlug(upstream, SourceNode::in).setValue(2.0));
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 4.0);
    watchDirty();
    ASSERT_TRUE(MPlug(upstream, SourceNode::in).setValue(3.0));
    EXPECT_NE(std::find(dirtied.begin(), dirtied.end(), "simSource1.el[5]"), dirtied.end());
    EXPECT_NE(std::find(dirtied.begin(), dirtied.end(), "simSource1.sum"), dirtied.end());
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 6.0);
}

TEST_F(GraphTest, NestedPullOfTheSameNodeReturnsAtOnceWithoutDeadlock) {
    // source.probe feeds the sink's source, and its compute reads the sink's result again.
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(sourceObj, SourceNode::out, sinkObj, SinkNode::src));
    ASSERT_TRUE(mod.connect(sourceObj, SourceNode::probe, sinkObj, SinkNode::src));
    ASSERT_TRUE(mod.doIt());
    source->readBack = sinkPlug(SinkNode::result);
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(1.0));

    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 102.0);
    EXPECT_EQ(sink->resultComputes, 2) << "the nested read calls compute again";
    EXPECT_EQ(sink->nestedReturns, 1);
    EXPECT_DOUBLE_EQ(source->observedDuringNestedPull, 0.0)
        << "the nested read sees the value before the update";
}

TEST_F(GraphTest, IsCleanTellsWhetherAnInputChangedSinceItWasRead) {
    sinkPlug(SinkNode::result).asDouble();
    MDataBlock block = sink->forceCache();
    EXPECT_TRUE(block.isClean(SinkNode::src));
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(2.0));
    EXPECT_FALSE(block.isClean(SinkNode::src));
    EXPECT_FALSE(block.isClean(sinkPlug(SinkNode::result)));
    sinkPlug(SinkNode::result).asDouble();
    EXPECT_TRUE(block.isClean(SinkNode::src));
    EXPECT_TRUE(block.isClean(sinkPlug(SinkNode::result)));
}

TEST_F(GraphTest, ConnectionQueriesOnNodesAndArrays) {
    MPlugArray plugs;
    ASSERT_TRUE(MFnDependencyNode(sinkObj).getConnections(plugs));
    ASSERT_EQ(plugs.length(), 1u);
    EXPECT_TRUE(plugs[0] == sinkPlug(SinkNode::src));
    MObject a = mayasim::createNode("simSource");
    MObject b = mayasim::createNode("simSource");
    MDGModifier mod;
    mod.connect(MPlug(a, SourceNode::out), sourcePlug(SourceNode::elems).elementByLogicalIndex(9));
    mod.connect(MPlug(b, SourceNode::out), sourcePlug(SourceNode::elems).elementByLogicalIndex(2));
    ASSERT_TRUE(mod.doIt());
    sourcePlug(SourceNode::elems).elementByLogicalIndex(5).setValue(1.0);
    MPlug elems = sourcePlug(SourceNode::elems);
    EXPECT_EQ(elems.numElements(), 3u);
    EXPECT_EQ(elems.numConnectedElements(), 2u);
    EXPECT_EQ(elems.connectionByPhysicalIndex(1).logicalIndex(), 9u);
    MObjectArray affected;
    ASSERT_TRUE(MFnDependencyNode(sourceObj).getAffectedAttributes(SourceNode::in, affected));
    ASSERT_EQ(affected.length(), 2u);
    EXPECT_TRUE(affected[0] == SourceNode::out);
    EXPECT_TRUE(affected[1] == SourceNode::probe);
    // The other direction: what `out` depends on.
    MObjectArray affectedBy;
    ASSERT_TRUE(MFnDependencyNode(sourceObj).getAffectedByAttributes(SourceNode::out, affectedBy));
    ASSERT_EQ(affectedBy.length(), 1u);
    EXPECT_TRUE(affectedBy[0] == SourceNode::in);
}

TEST_F(GraphTest, DisconnectedInputKeepsItsLastValue) {
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(3.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(sourceObj, SourceNode::out, sinkObj, SinkNode::src));
    sink->hooked.clear();
    const int computes = sink->resultComputes;
    ASSERT_TRUE(mod.doIt());
    // The broken connection dirties what depends on the input, through the node's hook, and the next
    // read computes it again from the value the input kept.
    ASSERT_FALSE(sink->hooked.empty());
    EXPECT_EQ(sink->hooked[0], "src");
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    EXPECT_EQ(sink->resultComputes, computes + 1);
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::src).asDouble(), 6.0);
    ASSERT_TRUE(mod.undoIt());
    EXPECT_TRUE(sinkPlug(SinkNode::src).isDestination());
}

TEST_F(GraphTest, ACleanInputKeepsItsStoredValueUntilItsSourceChanges) {
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(3.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    ASSERT_EQ(source->computed.size(), 1u);
    // The node writes its own clean input, as a compute may: the value stands, since a clean input fed by
    // a clean source is not pulled again.
    MDataBlock block = sink->forceCache();
    block.outputValue(SinkNode::src).set(50.0);
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::src).asDouble(), 50.0);
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 7.0);
    EXPECT_EQ(source->computed.size(), 1u);
    EXPECT_EQ(sink->resultComputes, 1);
    // A change upstream dirties the input, and the next read copies the source's new value.
    ASSERT_TRUE(sourcePlug(SourceNode::in).setValue(4.0));
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::src).asDouble(), 8.0);
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 9.0);
    EXPECT_EQ(source->computed.size(), 2u);
    EXPECT_EQ(sink->resultComputes, 2);
}

TEST_F(GraphTest, ASourceItsComputeLeavesDirtyIsComputedAndCopiedOnEveryRead) {
    MDGModifier mod;
    ASSERT_TRUE(mod.disconnect(sourceObj, SourceNode::out, sinkObj, SinkNode::src));
    ASSERT_TRUE(mod.connect(sourceObj, SourceNode::unsettled, sinkObj, SinkNode::src));
    ASSERT_TRUE(mod.doIt());
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::result).asDouble(), 2.0);
    ASSERT_EQ(source->computed, std::vector<std::string>{"unsettled"});
    // The sink's input is clean after the pull, its source still dirty: each read computes the source again.
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::src).asDouble(), 2.0);
    EXPECT_DOUBLE_EQ(sinkPlug(SinkNode::src).asDouble(), 3.0);
    EXPECT_EQ(source->computed.size(), 3u);
    EXPECT_EQ(sink->resultComputes, 1);
}

TEST_F(GraphTest, ElementsFollowTheirConnectionsAsTheyAreMadeAndBroken) {
    std::vector<MObject> ups;
    MDGModifier mod;
    for (unsigned int i = 0; i < 4; ++i) {
        ups.push_back(mayasim::createNode("simSource"));
        ASSERT_TRUE(MPlug(ups.back(), SourceNode::in).setValue(static_cast<double>(i + 1)));
        ASSERT_TRUE(mod.connect(MPlug(ups.back(), SourceNode::out),
                                sourcePlug(SourceNode::elems).elementByLogicalIndex(10 * i)));
    }
    ASSERT_TRUE(mod.doIt());
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 2.0 + 4.0 + 6.0 + 8.0);
    // The first connection made goes: element 0 keeps its last value, the others still follow their
    // sources.
    MDGModifier cut;
    ASSERT_TRUE(cut.disconnect(MPlug(ups[0], SourceNode::out),
                               sourcePlug(SourceNode::elems).elementByLogicalIndex(0)));
    ASSERT_TRUE(cut.doIt());
    ASSERT_TRUE(MPlug(ups[0], SourceNode::in).setValue(100.0));
    ASSERT_TRUE(MPlug(ups[2], SourceNode::in).setValue(10.0));
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 2.0 + 4.0 + 20.0 + 8.0);
    // Element 0 fed again, by the fourth node, whose element 30 then reads as before.
    MDGModifier again;
    ASSERT_TRUE(again.connect(MPlug(ups[3], SourceNode::out),
                              sourcePlug(SourceNode::elems).elementByLogicalIndex(0)));
    ASSERT_TRUE(again.doIt());
    ASSERT_TRUE(MPlug(ups[3], SourceNode::in).setValue(5.0));
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 10.0 + 4.0 + 20.0 + 10.0);
    EXPECT_TRUE(again.undoIt());
    EXPECT_TRUE(cut.undoIt());
    EXPECT_DOUBLE_EQ(sourcePlug(SourceNode::sum).asDouble(), 200.0 + 4.0 + 20.0 + 10.0);
}

}  // namespace
