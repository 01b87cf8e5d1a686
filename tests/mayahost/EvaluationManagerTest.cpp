// The evaluation manager's side of node evaluation: preEvaluation with the plugs a change dirtied,
// graph construction seen from setDependentsDirty, and attribute categories.
#include <gtest/gtest.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MEvaluationManager.h>
#include <maya/MEvaluationNode.h>
#include <maya/MEvaluationNodeIterator.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MStringArray.h>
#include <mayasim/Evaluation.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

namespace {

// Records what the host tells it before each compute and while it builds its graph.
class PreEvalNode : public MPxNode {
public:
    static void* creator() { return new PreEvalNode; }
    static MStatus initialize() {
        MFnNumericAttribute n;
        a = n.create("a", "a", MFnNumericData::kDouble, 0.0);
        b = n.create("b", "b", MFnNumericData::kDouble, 0.0);
        n.setArray(true);
        out = n.create("out", "o", MFnNumericData::kDouble, 0.0);
        n.setWritable(false);
        n.addToCategory("Results");
        for (MObject* x : {&a, &b, &out}) addAttribute(*x);
        attributeAffects(a, out);
        attributeAffects(b, out);
        return MS::kSuccess;
    }
    MStatus preEvaluation(const MDGContext&, const MEvaluationNode& node) override {
        std::vector<std::string> names;
        MStatus status;
        MEvaluationNodeIterator it = node.iterator(&status);
        EXPECT_TRUE(status);
        for (; !it.isDone(); it.next()) names.push_back(it.plug().partialName().asChar());
        // A second walk after reset sees the same plugs.
        it.reset();
        size_t again = 0;
        for (; !it.isDone(); it.next()) ++again;
        EXPECT_EQ(again, names.size());
        EXPECT_TRUE(node.dependencyNode() == thisMObject());
        aDirty = node.dirtyPlugExists(a);
        bDirty = node.dirtyPlugExists(b);
        MStatus found;
        MPlug p = node.dirtyPlug(b, &found);
        bPlug = found ? std::string(p.partialName().asChar()) : std::string();
        calls.push_back(names);
        return MS::kSuccess;
    }
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray&) override {
        (MEvaluationManager::graphConstructionActive() ? constructionAsks : dirtyAsks)
            .push_back(plug.partialName().asChar());
        return MS::kSuccess;
    }
    MStatus compute(const MPlug& plug, MDataBlock& block) override {
        if (plug != out) return MS::kUnknownParameter;
        ++computes;
        double sum = block.inputValue(a).asDouble();
        MArrayDataHandle bs = block.inputArrayValue(b);
        for (unsigned k = 0; k < bs.elementCount(); ++k, bs.next()) sum += bs.inputValue().asDouble();
        block.outputValue(out).set(sum);
        block.setClean(plug);
        return MS::kSuccess;
    }

    static MObject a, b, out;
    static std::vector<std::vector<std::string>> calls;
    static std::vector<std::string> constructionAsks, dirtyAsks;
    static bool aDirty, bDirty;
    static std::string bPlug;
    static int computes;
};

MObject PreEvalNode::a, PreEvalNode::b, PreEvalNode::out;
std::vector<std::vector<std::string>> PreEvalNode::calls;
std::vector<std::string> PreEvalNode::constructionAsks, PreEvalNode::dirtyAsks;
bool PreEvalNode::aDirty = false, PreEvalNode::bDirty = false;
std::string PreEvalNode::bPlug;
int PreEvalNode::computes = 0;

class EvaluationManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        PreEvalNode::calls.clear();
        PreEvalNode::constructionAsks.clear();
        PreEvalNode::dirtyAsks.clear();
        PreEvalNode::computes = 0;
        ASSERT_TRUE(mayasim::registerNode("simPreEval", MTypeId(0x7F2F7), PreEvalNode::creator,
                                          PreEvalNode::initialize));
        node = mayasim::createNode("simPreEval", "pre");
        ASSERT_FALSE(node.isNull());
    }
    MPlug plug(const MObject& attr) { return MPlug(node, attr); }
    mayasim::Session session;
    MObject node;
};

TEST_F(EvaluationManagerTest, PreEvaluationListsThePlugsDirtiedSinceTheLastEvaluation) {
    plug(PreEvalNode::a).setDouble(1.5);
    plug(PreEvalNode::b).elementByLogicalIndex(3).setDouble(2.0);
    EXPECT_EQ(plug(PreEvalNode::out).asDouble(), 3.5);
    ASSERT_EQ(PreEvalNode::calls.size(), 1u);
    EXPECT_EQ(PreEvalNode::calls[0], (std::vector<std::string>{"a", "o", "b[3]"}));
    EXPECT_TRUE(PreEvalNode::aDirty);
    EXPECT_TRUE(PreEvalNode::bDirty);
    EXPECT_EQ(PreEvalNode::bPlug, "b[3]");

    // Reading again computes nothing and tells nothing; a new change is told alone.
    EXPECT_EQ(plug(PreEvalNode::out).asDouble(), 3.5);
    EXPECT_EQ(PreEvalNode::calls.size(), 1u);
    plug(PreEvalNode::b).elementByLogicalIndex(3).setDouble(4.0);
    EXPECT_EQ(plug(PreEvalNode::out).asDouble(), 5.5);
    ASSERT_EQ(PreEvalNode::calls.size(), 2u);
    EXPECT_EQ(PreEvalNode::calls[1], (std::vector<std::string>{"b[3]", "o"}));
    EXPECT_FALSE(PreEvalNode::aDirty);
    EXPECT_EQ(PreEvalNode::computes, 2);
}

TEST_F(EvaluationManagerTest, GraphConstructionIsActiveOnlyWhileTheHostBuildsItsGraph) {
    EXPECT_FALSE(MEvaluationManager::graphConstructionActive());
    mayasim::constructEvaluationGraph();
    EXPECT_FALSE(MEvaluationManager::graphConstructionActive());
    // Every attribute of the node was asked about, the inherited ones too.
    for (const char* name : {"a", "b", "o"})
        EXPECT_NE(std::find(PreEvalNode::constructionAsks.begin(), PreEvalNode::constructionAsks.end(), name),
                  PreEvalNode::constructionAsks.end())
            << name;
    EXPECT_TRUE(PreEvalNode::dirtyAsks.empty());
    // Construction dirtied nothing: the output is clean after one read and stays so.
    plug(PreEvalNode::out).asDouble();
    const int computes = PreEvalNode::computes;
    mayasim::constructEvaluationGraph();
    plug(PreEvalNode::out).asDouble();
    EXPECT_EQ(PreEvalNode::computes, computes);
    // An ordinary change asks outside construction, for the input and what it dirties.
    plug(PreEvalNode::a).setDouble(2.0);
    EXPECT_EQ(PreEvalNode::dirtyAsks, (std::vector<std::string>{"a", "o"}));
}

TEST_F(EvaluationManagerTest, AttributesKeepTheirCategoriesInTheOrderAdded) {
    MFnAttribute fn(PreEvalNode::out);
    EXPECT_TRUE(fn.hasCategory("Results"));
    EXPECT_FALSE(fn.hasCategory("Other"));
    ASSERT_TRUE(fn.addToCategory("Fibers Material"));
    ASSERT_TRUE(fn.addToCategory("Results"));  // already there: kept once
    MStringArray categories;
    ASSERT_TRUE(fn.getCategories(categories));
    ASSERT_EQ(categories.length(), 2u);
    EXPECT_EQ(std::string(categories[0].asChar()), "Results");
    EXPECT_EQ(std::string(categories[1].asChar()), "Fibers Material");
    EXPECT_FALSE(MFnAttribute(PreEvalNode::a).hasCategory("Results"));
    EXPECT_FALSE(fn.addToCategory(""));
    MFnAttribute none;
    EXPECT_FALSE(none.addToCategory("x"));
    EXPECT_FALSE(none.getCategories(categories));
}

}  // namespace
