// The clump network on a real fur node: the fur node's tools stage pulls the clump tool node, which
// binds to the groom, gathers the strands about the clump curves of the active set and pulls them
// towards the curves; only in the groom phase, and not while the clump curve set is hidden.
#include "StagesTestSupport.h"

#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>

#include <cmath>
#include <cstring>

#include "YMavoStrand.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"

namespace stagestest {
namespace {

class ClumpToolSceneTest : public StagesTest {
protected:
    void SetUp() override {
        StagesTest::SetUp();
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpToolNode::typeName, YmMavoClumpToolNode::id,
                                          YmMavoClumpToolNode::creator, YmMavoClumpToolNode::initialize,
                                          MPxNode::kLocatorNode));
        ASSERT_TRUE(mayasim::registerNode(YmMavoClumpCurveSet::typeName, YmMavoClumpCurveSet::id,
                                          YmMavoClumpCurveSet::creator, YmMavoClumpCurveSet::initialize,
                                          MPxNode::kLocatorNode));
        const MObject mesh = makeGridMesh(4, 4.0, 0.0, 0.0);
        connect(plugOf(mesh, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
        evaluate();
        // Strands standing straight up along a row, rooted on the mesh.
        YMavoFur groom(nullptr, 12);
        groom.startUpdatingStrands();
        for (int k = 0; k < 6; ++k) {
            std::vector<YMavoVertex> v(12);
            for (int j = 0; j < 12; ++j) {
                v[j].position = Yvec3<float>(0.5f + 0.1f * float(k) + (k >= 3 ? 2.0f : 0.0f), float(j) / 11.0f, 1.0f);
                v[j].packedDirection = YMavoVertex::ZeroDirection;
            }
            groom.addStrand(v, YSubdF1Index(0, 0), Yvec2<double>(0.5, 0.5), Yvec2<float>(0, 0), 0x3, 1.0f, 1.0f);
        }
        groom.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
        MObject target = node;
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, groom));
        before = positions();

        clumpNode = mayasim::createNode(YmMavoClumpToolNode::typeName, "clumpTool");
        setNode = mayasim::createNode(YmMavoClumpCurveSet::typeName, "clumpSetShape");
        connect(plugOf(setNode, "clumpAttributeChanged"), plugOf(clumpNode, "attrChanged"));
        connect(plugOf(clumpNode, "clumpChanged"), plug("furChanged").elementByLogicalIndex(0));
        // One curve per group of strands, bending towards +x at the top.
        curveA = addCurve(MPoint(0.6, 0, 1), 0, 0);
        curveB = addCurve(MPoint(2.9, 0, 1), 1, 0);
    }
    MDagPath addCurve(const MPoint& start, unsigned index, int setId) {
        MPointArray cvs;
        cvs.append(start);
        cvs.append(start + MVector(0, 0.5, 0));
        cvs.append(start + MVector(0.6, 1.0, 0));
        MDoubleArray knots;
        knots.append(0), knots.append(1), knots.append(2);
        MFnNurbsCurve fn;
        fn.create(cvs, knots, 1, MFnNurbsCurve::kOpen, false, false, MObject::kNullObj);
        const MObject shape = fn.object();
        connect(plugOf(shape, "worldSpace").elementByLogicalIndex(0),
                plugOf(clumpNode, "inputClumpCurve").elementByLogicalIndex(index));
        MFnNumericAttribute n;
        MObject attr = n.create("setID", "setID", MFnNumericData::kInt, 0);
        MFnDependencyNode(shape).addAttribute(attr);
        connect(plugOf(setNode, "setIDs").elementByLogicalIndex(unsigned(setId)), plugOf(shape, "setID"));
        return MDagPath::getAPathTo(shape);
    }
    std::vector<Yvec3<float>> positions() const {
        const auto& p = furNode->fur(false)->vertexBuffer().positions;
        return std::vector<Yvec3<float>>(p.begin(), p.end());
    }
    YmMavoClumpToolNode* tool() const {
        return dynamic_cast<YmMavoClumpToolNode*>(MFnDependencyNode(clumpNode).userNode());
    }

    MObject clumpNode, setNode;
    MDagPath curveA, curveB;
    std::vector<Yvec3<float>> before;
};

TEST_F(ClumpToolSceneTest, TheFurNodePullsTheClumpNodeWhichGathersAndPullsTheStrands) {
    evaluate();
    YmMavoClumpToolNode* t = tool();
    ASSERT_NE(t->dataManager, nullptr) << "the clump node bound to the groom";
    EXPECT_EQ(t->fur, furNode->fur(false));
    auto& clumps = t->dataManager->clumpMap;
    ASSERT_EQ(clumps.size(), 2u);
    std::vector<std::uint64_t> a, b;
    for (auto* m : clumps.at(0)->members) a.push_back(m->first);
    for (auto* m : clumps.at(1)->members) b.push_back(m->first);
    EXPECT_EQ(a, (std::vector<std::uint64_t>{0, 1, 2}));
    EXPECT_EQ(b, (std::vector<std::uint64_t>{3, 4, 5}));
    const std::vector<Yvec3<float>> after = positions();
    for (std::size_t s = 0; s < 6; ++s) {
        EXPECT_EQ(after[s * 12], before[s * 12]) << "root of strand " << s;
        EXPECT_GT(after[s * 12 + 11].x, before[s * 12 + 11].x + 0.2f) << "tip of strand " << s << " follows its curve";
    }
    const int* ids = t->dataManager->getClumpIdAttrValues();
    ASSERT_NE(ids, nullptr);
    EXPECT_EQ(std::vector<int>(ids, ids + 6), (std::vector<int>{0, 0, 0, 1, 1, 1}));
}

TEST_F(ClumpToolSceneTest, OutsideTheGroomPhaseAndWithTheSetHiddenNothingIsClumped) {
    ASSERT_TRUE(plugOf(setNode, "visibility").setValue(false));
    evaluate();
    EXPECT_EQ(tool()->dataManager, nullptr);
    const std::vector<Yvec3<float>> after = positions();
    EXPECT_EQ(std::memcmp(after.data(), before.data(), before.size() * sizeof(Yvec3<float>)), 0);
    ASSERT_TRUE(plugOf(setNode, "visibility").setValue(true));
    expectError(kNoGroomFileToLoad);
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    evaluate();
    EXPECT_EQ(tool()->dataManager, nullptr);
    // Back in the groom phase an edit makes the clump node evaluate again, and it binds.
    ASSERT_TRUE(plug("phase").setValue(short(0)));
    ASSERT_TRUE(plugOf(clumpNode, "clumpEdited").setValue(true));
    evaluate();
    EXPECT_NE(tool()->dataManager, nullptr);
}

bool sameBits(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
}

float strandLength(const std::vector<Yvec3<float>>& p, std::size_t strand) {
    float sum = 0;
    for (std::size_t j = 1; j < 12; ++j) sum += (p[strand * 12 + j] - p[strand * 12 + j - 1]).length();
    return sum;
}

// An evaluation that toggles a freeze switch applies the freezing and re-clumps nothing, though the set's
// parameters changed at the same time; the next change of them re-clumps the strands.
TEST_F(ClumpToolSceneTest, TogglingAFreezeReclumpsNothingEvenWhenTheParametersChanged) {
    evaluate();
    const std::vector<Yvec3<float>> clumped = positions();
    ASSERT_FALSE(sameBits(clumped, before));
    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(0.5));
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(false));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), clumped));
    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(0.25));
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(true));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), clumped));
    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(0.0));
    evaluate();
    EXPECT_FALSE(sameBits(positions(), clumped)) << "a change without a toggle re-clumps";
}

// Turning length fixing off re-clumps the strands of every clump without bringing them back to their
// length; turning it on again restores the lengths they had.
TEST_F(ClumpToolSceneTest, ChangingFixLengthReclumpsEveryClump) {
    evaluate();
    const std::vector<Yvec3<float>> fixed = positions();
    ASSERT_TRUE(plugOf(clumpNode, "fixLength").setValue(false));
    evaluate();
    const std::vector<Yvec3<float>> loose = positions();
    for (std::size_t s = 0; s < 6; ++s) {
        SCOPED_TRACE(s);
        EXPECT_NEAR(strandLength(fixed, s), strandLength(before, s), 1e-3f);
        EXPECT_GT(std::fabs(strandLength(loose, s) - strandLength(before, s)), 1e-2f);
        EXPECT_EQ(loose[s * 12], before[s * 12]) << "the root stays";
    }
    ASSERT_TRUE(plugOf(clumpNode, "fixLength").setValue(true));
    evaluate();
    for (std::size_t s = 0; s < 6; ++s) EXPECT_NEAR(strandLength(positions(), s), strandLength(before, s), 1e-3f);
}

}  // namespace
}  // namespace stagestest
