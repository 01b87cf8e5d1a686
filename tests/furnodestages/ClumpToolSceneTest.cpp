// The clump network on a real fur node: the fur node's tools stage pulls the clump tool node, which
// binds to the groom, gathers the strands about the clump curves of the active set and pulls them
// towards the curves; only in the groom phase, and not while the clump curve set is hidden.
#include "StagesTestSupport.h"

#include <maya/MDGModifier.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MPlugArray.h>
#include <mavotest/MessageCapture.h>

#include <cmath>
#include <cstring>
#include <string>

#include "YMavoStrand.h"
#include "YmMavoClumpAttribute.h"
#include "YmMavoClumpCurveSet.h"
#include "YmMavoClumpDataManager.h"
#include "YmMavoClumpHelpers.h"
#include "YmMavoClumpToolNode.h"

namespace stagestest {
namespace {

class ClumpToolSceneTest : public StagesTest {
protected:
    void SetUp() override { build(true); }
    // The scene with six hand-made strands in two groups, or with the strands the fur node grows.
    void build(bool handMadeStrands) {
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
        if (handMadeStrands) setHandMadeStrands();
        before = positions();

        clumpNode = mayasim::createNode(YmMavoClumpToolNode::typeName, "clumpTool");
        setNode = mayasim::createNode(YmMavoClumpCurveSet::typeName, "clumpSetShape");
        connect(plugOf(setNode, "clumpAttributeChanged"), plugOf(clumpNode, "attrChanged"));
        connect(plugOf(clumpNode, "clumpChanged"), plug("furChanged").elementByLogicalIndex(0));
        // One curve per group of strands, bending towards +x at the top.
        curveA = addCurve(MPoint(0.6, 0, 1), 0, 0);
        curveB = addCurve(MPoint(2.9, 0, 1), 1, 0);
        // As the clump tool leaves a new set: its weight ramps given their first entry, its parameters
        // stored at its id, its id in its element.
        for (const MObject* ramp :
             {&YmMavoClumpCurveSet::ia_clumpWeight, &YmMavoClumpCurveSet::ia_clumpWeight2,
              &YmMavoClumpCurveSet::ia_splineWeight, &YmMavoClumpCurveSet::ia_opacity})
            ASSERT_TRUE(YmMavoClumpHelpers::initializeRampAttribute(setNode, *ramp));
        storeSetParameters(0, 1.0);
    }
    // Stores a copy of the parameters the set node shows as set `setId`'s, with its own weight scaler.
    void storeSetParameters(int setId, double weightScaler) {
        MStatus status;
        MFnPluginData fn;
        MObject copy = fn.create(YmMavoClumpAttribute::id, &status);
        ASSERT_TRUE(status);
        auto* value = dynamic_cast<YmMavoClumpAttribute*>(fn.data());
        ASSERT_NE(value, nullptr);
        const MObject shown = plugOf(setNode, "clumpAttributeChanged").asMObject();
        ASSERT_FALSE(shown.isNull());
        value->copy(*MFnPluginData(shown).data());
        value->data()->clumpWeightScaler = weightScaler;
        ASSERT_TRUE(
            plugOf(setNode, "clumpAttributes").elementByLogicalIndex(unsigned(setId)).setMObject(copy));
        ASSERT_TRUE(plugOf(setNode, "setIDs").elementByLogicalIndex(unsigned(setId)).setInt(setId));
    }
    // Feeds the curve's set id from another element of the set node's `setIDs`.
    void moveToSet(const MDagPath& curve, unsigned setId) {
        const MPlug id = plugOf(curve.node(), "setID");
        MPlugArray from;
        id.connectedTo(from, true, false);
        ASSERT_EQ(from.length(), 1u);
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(from[0], id));
        ASSERT_TRUE(modifier.doIt());
        connect(plugOf(setNode, "setIDs").elementByLogicalIndex(setId), id);
    }
    // Moves the top of a clump curve along +z.
    static void bend(const MDagPath& curve, double dz) {
        MFnNurbsCurve fn(curve);
        MPointArray cvs;
        ASSERT_TRUE(fn.getCVs(cvs));
        cvs[2] = cvs[2] + MVector(0, 0, dz);
        ASSERT_TRUE(fn.setCVs(cvs));
        ASSERT_TRUE(fn.updateCurve());
    }
    // Strands standing straight up along a row, rooted on the mesh, in two groups of three.
    void setHandMadeStrands() {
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

// Outside the groom phase the clump node clumps nothing and does not bind. A new node whose set is hidden is
// on the groom all the same: its first evaluation binds and makes its clumps, as it would have with its set
// shown, so that the groom does not depend on whether it evaluated before the set was hidden.
TEST_F(ClumpToolSceneTest, OutsideTheGroomPhaseNothingIsClumpedAndANewNodeWithItsSetHiddenClumps) {
    expectError(kNoGroomFileToLoad);
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    evaluate();
    EXPECT_EQ(tool()->dataManager, nullptr);
    // Back in the groom phase, with the set hidden, an edit makes the clump node evaluate again: it binds.
    ASSERT_TRUE(plug("phase").setValue(short(0)));
    ASSERT_TRUE(plugOf(setNode, "visibility").setValue(false));
    ASSERT_TRUE(plugOf(clumpNode, "clumpEdited").setValue(true));
    evaluate();
    EXPECT_NE(tool()->dataManager, nullptr);
    const std::vector<Yvec3<float>> hidden = positions();
    EXPECT_NE(std::memcmp(hidden.data(), before.data(), before.size() * sizeof(Yvec3<float>)), 0);
}

bool sameBits(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(Yvec3<float>)) == 0;
}

bool sameStrands(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b, std::size_t first,
                 std::size_t last) {
    return std::memcmp(a.data() + first * 12, b.data() + first * 12,
                       (last - first + 1) * 12 * sizeof(Yvec3<float>)) == 0;
}

// A curve of a set that is not active re-clumps only its own clump, with the parameters stored for its
// set, not with the active set's.
TEST_F(ClumpToolSceneTest, ACurveOfAnInactiveSetReclumpsItsClumpWithItsOwnSetsParameters) {
    moveToSet(curveB, 1);
    storeSetParameters(1, 0.3);
    evaluate();
    const std::vector<Yvec3<float>> first = positions();
    ASSERT_FALSE(sameStrands(first, before, 0, 2)) << "the active set's clump is clumped";
    ASSERT_TRUE(sameStrands(first, before, 3, 5)) << "the other set's clump waits for its curve";

    bend(curveB, 0.5);
    evaluate();
    const std::vector<Yvec3<float>> weak = positions();
    EXPECT_TRUE(sameStrands(weak, first, 0, 2)) << "the active set's clump is left alone";
    EXPECT_FALSE(sameStrands(weak, first, 3, 5));

    // The clump was clumped with the parameters stored for set 1: clumping it with them again gives the
    // same strands to the bit, clumping it with the active set's gives others.
    YmMavoClumpToolNode* t = tool();
    ASSERT_NE(t->dataManager, nullptr);
    const auto dataOf = [](const MObject& value) {
        auto* v = dynamic_cast<YmMavoClumpAttribute*>(MFnPluginData(value).data());
        return v ? v->data() : nullptr;
    };
    const auto own = dataOf(plugOf(setNode, "clumpAttributes").elementByLogicalIndex(1).asMObject());
    const auto active = dataOf(plugOf(setNode, "clumpAttributeChanged").asMObject());
    ASSERT_TRUE(own && active);
    ASSERT_EQ(own->clumpWeightScaler, 0.3);
    ASSERT_EQ(active->clumpWeightScaler, 1.0);
    t->dataManager->applyClumping({1}, own, t->applicationThreads);
    EXPECT_TRUE(sameBits(positions(), weak));
    t->dataManager->applyClumping({1}, active, t->applicationThreads);
    EXPECT_FALSE(sameStrands(positions(), weak, 3, 5));
    EXPECT_TRUE(sameStrands(positions(), weak, 0, 2));
}

// A curve whose set has no stored parameters leaves its clump as it was, and says so.
TEST_F(ClumpToolSceneTest, ACurveOfASetWithoutStoredParametersIsLeftAndAWarningNamesTheSet) {
    ASSERT_TRUE(plugOf(setNode, "setIDs").elementByLogicalIndex(2).setInt(2));
    moveToSet(curveB, 2);
    evaluate();
    const std::vector<Yvec3<float>> first = positions();
    {
        mavotest::MessageCapture messages;
        bend(curveB, 0.5);
        evaluate();
        EXPECT_NE(messages.warnings().find(
                      "clump set 2 has no stored clump parameters; its clumps were not re-clumped"),
                  std::string::npos)
            << messages.warnings();
        EXPECT_EQ(messages.errors(), "");
    }
    EXPECT_TRUE(sameBits(positions(), first));
    // Once the set's parameters are stored, the same kind of edit re-clumps the clump.
    storeSetParameters(2, 1.0);
    evaluate();
    {
        mavotest::MessageCapture messages;
        bend(curveB, -0.5);
        evaluate();
        EXPECT_EQ(messages.text(), "");
    }
    const std::vector<Yvec3<float>> after = positions();
    EXPECT_TRUE(sameStrands(after, first, 0, 2));
    EXPECT_FALSE(sameStrands(after, first, 3, 5));
}

float strandLength(const std::vector<Yvec3<float>>& p, std::size_t strand) {
    float sum = 0;
    for (std::size_t j = 1; j < 12; ++j) sum += (p[strand * 12 + j] - p[strand * 12 + j - 1]).length();
    return sum;
}

// An evaluation that toggles a freeze switch while the set's parameters changed gives what the change and
// the toggle give in two evaluations: the freezing is applied and the change is clumped, so the groom does
// not depend on whether the node evaluated between the two edits. Either way the toggle back shows the
// clumps made with the changed parameters.
TEST_F(ClumpToolSceneTest, TogglingAFreezeWithAParameterChangeInOneEvaluationGivesWhatTwoEvaluationsGive) {
    evaluate();
    const std::vector<Yvec3<float>> clumped = positions();
    ASSERT_FALSE(sameBits(clumped, before));

    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(0.5));
    evaluate();
    const std::vector<Yvec3<float>> changed = positions();
    ASSERT_FALSE(sameBits(changed, clumped)) << "a change without a toggle re-clumps";
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(false));
    evaluate();
    const std::vector<Yvec3<float>> thawed = positions();
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(true));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), changed));

    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(1.0));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), clumped));

    ASSERT_TRUE(plugOf(setNode, "clumpWeightScaler").setValue(0.5));
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(false));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), thawed));
    ASSERT_TRUE(plugOf(clumpNode, "freezeAllSets").setValue(true));
    evaluate();
    EXPECT_TRUE(sameBits(positions(), changed));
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

class ClumpToolGrownSceneTest : public ClumpToolSceneTest {
protected:
    void SetUp() override { build(false); }
};

// The clump node follows the fur's density at its next evaluation: lowering it drops the records of the
// strands that went, raising it gives the new strands records. Strands gathered afresh belong to the
// clump of the curve whose root is nearer their own; a new strand joins the clump of the nearest strand
// that was there before, which is the same clump unless it lies close to the line between the clumps.
TEST_F(ClumpToolGrownSceneTest, LoweringAndRaisingTheDensityKeepsARecordAndAClumpForEveryStrand) {
    evaluate();
    YmMavoClumpToolNode* t = tool();
    ASSERT_NE(t->dataManager, nullptr);
    const MPoint rootA(0.6, 0, 1);
    const MPoint rootB(2.9, 0, 1);
    const auto check = [&](double density, double margin) {
        const YMavoFur* f = furNode->fur(false);
        EXPECT_EQ(t->lastDensity, density);
        EXPECT_EQ(double(f->density()), density);
        const auto& records = t->dataManager->strandMap;
        ASSERT_EQ(records.size(), f->numStrands());
        ASSERT_EQ(t->dataManager->clumpMap.size(), 2u);
        EXPECT_EQ(
            t->dataManager->clumpMap.at(0)->members.size() + t->dataManager->clumpMap.at(1)->members.size(),
            f->numStrands());
        std::size_t k = 0;
        for (const auto& entry : records) {
            ASSERT_EQ(entry.first, k) << "a record per strand, in strand order";
            ASSERT_NE(entry.second, nullptr);
            const Yvec3<float> r = f->strand(k)->vertices()[0];
            const MPoint root(r.x, r.y, r.z);
            const double nearerA = root.distanceTo(rootB) - root.distanceTo(rootA);
            if (std::fabs(nearerA) >= margin) {
                EXPECT_EQ(entry.second->clumpId, nearerA > 0 ? 0u : 1u) << k;
            }
            ++k;
        }
    };
    const std::size_t grown = furNode->fur(false)->numStrands();
    ASSERT_GT(grown, 20u);
    check(10.0, 0.0);
    struct Step {
        double density;
        bool edited;
        double margin;
    };
    for (const Step step : {Step{5.0, true, 0.0}, Step{20.0, false, 1.0}}) {
        SCOPED_TRACE(step.density);
        ASSERT_TRUE(plug("masterDensity").setValue(step.density));
        evaluate();
        // The density alone does not make the clump node evaluate; the next clump edit does.
        ASSERT_TRUE(plugOf(clumpNode, "clumpEdited").setValue(step.edited));
        evaluate();
        check(step.density, step.margin);
    }
    EXPECT_GT(furNode->fur(false)->numStrands(), grown);
}

}  // namespace
}  // namespace stagestest
