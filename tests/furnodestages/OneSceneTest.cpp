// A fur node driven by a guide-curve deformer, a skinning controller and wetness painted on its growth
// mesh in one scene gives the strands that the core libraries give when called directly in the same
// order with the same inputs: painted values first, then the deformer, then the controller.
#include "StagesTestSupport.h"

#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YmMavoSkinningNodeRecord.h"

#include <mavotest/MessageCapture.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>

namespace stagestest {
namespace {

constexpr unsigned kGrid = skintest::Scene::kGrid;  // the growth grid of the skinning scene
constexpr unsigned kMeshVertices = (kGrid + 1) * (kGrid + 1);

bool bindDeformer(YMavoGuideCurveDeformer& deformer, YMavoFur& fur, const std::vector<std::uint32_t>& clumpIds) {
    deformer.name() = "oneScene";
    deformer.fur(fur);
    deformer.smoothingRadius() = 0.0f;
    setSkinningSceneCurves(deformer, 0.0f);
    if (!deformer.snapshot()) return false;
    const std::vector<int> perStrand(clumpIds.begin(), clumpIds.end());
    if (!deformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_ClumpPerStrand, perStrand)) return false;
    deformer.discardUnboundGCDStrands();
    setSkinningSceneCurves(deformer, 0.6f);
    return true;
}

double wetnessAt(unsigned vertex) { return double(vertex % 7) / 8.0; }

class OneSceneTest : public StagesTest {};

TEST_F(OneSceneTest, NodeGivesTheStrandsOfTheCoreLibraries) {
    skintest::Scene viaNode(skintest::Kind::Surface), direct(skintest::Kind::Surface);

    // A fur node on a growth mesh that matches the groom's surface, with wetness painted on the mesh.
    const MObject mesh = makeSkinningSceneGrowthMesh();
    ASSERT_FALSE(mesh.isNull());
    connect(plugOf(mesh, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
    // The node takes the mesh as its growth surface; a groom tool then hands it the scene's groom.
    evaluate();
    MObject target = node;
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *viaNode.fur));
    YMavoFur& nodeFur = *furNode->fur(false);
    MDoubleArray wetness;
    for (unsigned v = 0; v < kMeshVertices; ++v) wetness.append(wetnessAt(v));
    MFnDoubleArrayData wetnessData;
    ASSERT_TRUE(plug("meshStrandWetness").setValue(wetnessData.create(wetness)));
    mavotest::MessageCapture capture;
    saveGroomWithScene();
    // The core libraries start from the groom as the node's groom load reads it back.
    direct.fur = groomFromFile();

    // The deformer, bound on the node's groom; the same deformer built on the reference groom.
    auto deformer = std::make_shared<YMavoGuideCurveDeformer>();
    ASSERT_TRUE(bindDeformer(*deformer, nodeFur, viaNode.clumpIds));
    MObject gc = createGCDeformerNode(deformer, true, true);
    connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
    YMavoGuideCurveDeformer directDeformer;
    ASSERT_TRUE(bindDeformer(directDeformer, *direct.fur, direct.clumpIds));

    // The controller, bound through the node from its clump records; the reference bound directly.
    const MIntArray records = skinningSceneClumpRecords(viaNode.clumpIds);
    setIntArray(plug("clumpIndex"), records);
    YmMavoSkinningNodeSettings settings;
    settings.envelope = 0.9f;
    settings.clingPower = 0.8f;  // the painted wetness draws the clumps together
    settings.wetnessBias = 0.1f;
    settings.deformationProfile = {{0.0f, 0.0f, 1}, {1.0f, 1.0f, 1}};
    YmMavoSkinningNodeRecord record;
    record.controller = viaNode.ctrl.get();
    record.settings = &settings;
    MObject skin = createSkinningNode(&record);
    connect(plugOf(skin, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    ASSERT_TRUE(plug("deformerIndex").setValue(0));
    ASSERT_EQ(plug("bindSkinCtrl").asInt(), 1);
    ASSERT_TRUE(direct.bind());
    const std::vector<float> bent = direct.bentPoints(0.5f);
    viaNode.ctrl->updateAllControlCVs(bent.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    direct.ctrl->updateAllControlCVs(bent.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));

    const auto rest = skintest::positions(nodeFur);
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    evaluate();
    EXPECT_EQ(capture.errors(), "") << "saved, loaded back, played, deformed and skinned without a complaint";

    // The core libraries in the stages' order.
    YMavoFur& fur = *direct.fur;
    auto* wet = fur.attributes().wetnessAttr();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        const Yvec3<float> r = fur.strand(k)->calculateSurfacePosition();
        unsigned best = 0;
        float bestDistance = 1e30f;
        for (unsigned v = 0; v < kMeshVertices; ++v) {
            const float d = (r - Yvec3<float>(float(v % (kGrid + 1)), 0.0f, float(v / (kGrid + 1)))).length();
            if (d < bestDistance) bestDistance = d, best = v;
        }
        wet->value(k) = YFraction1::fromFloat(float(wetnessAt(best)));
    }
    // Playback re-roots the strands and captures them for the deformers before the deformer stage runs.
    fur.rerootStrands(1.0f, false, false, true);
    fur.startUpdatingStrands();
    ASSERT_TRUE(directDeformer.deform());
    auto& ctrl = *direct.ctrl;
    ctrl.setEnvelope(settings.envelope);
    ctrl.setDeformationProfile(settings.deformationProfile);
    ctrl.setRadialCompressionParams(settings.clingPower, settings.wetnessBias);
    ctrl.setGuidesRerootRatio(settings.guidesRerootRatio);
    ASSERT_TRUE(ctrl.updateBones(fur, 1.0f));
    ASSERT_TRUE(ctrl.applySkinning(fur));
    fur.stopUpdatingStrands(0x2);

    for (std::size_t k = 0; k < fur.numStrands(); ++k)
        ASSERT_EQ(nodeFur.attributes().wetnessAttr()->value(k).value, wet->value(k).value) << k;
    const auto moved = skintest::positions(nodeFur);
    const auto expected = skintest::positions(fur);
    ASSERT_EQ(moved.size(), expected.size());
    float change = 0.0f, worst = 0.0f;
    for (std::size_t i = 0; i < moved.size(); ++i) {
        change = std::max(change, (moved[i] - rest[i]).length());
        worst = std::max(worst, (moved[i] - expected[i]).length());
    }
    EXPECT_GT(change, 0.1f);
    EXPECT_EQ(worst, 0.0f);
}

}  // namespace
}  // namespace stagestest
