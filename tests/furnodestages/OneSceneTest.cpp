// A fur node driven by a guide-curve deformer, a skinning controller and wetness painted on a mesh (its
// growth mesh, or a paint mesh of its own) in one scene gives the strands that the core libraries give
// when called directly in the same order with the same inputs: painted values first, then the deformer,
// then the controller.
#include "StagesTestSupport.h"

#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubdPartition.h"
#include "YmMavoSkinningNodeRecord.h"

#include <mavotest/MessageCapture.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>

#include <functional>
#include <set>

namespace stagestest {
namespace {

constexpr unsigned kGrid = skintest::Scene::kGrid;  // the growth grid of the skinning scene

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


// Wetness on the growth mesh's vertex v. Roots at x = 2.5 and 5.5 lie halfway between two columns of
// vertices, so those columns share their values and no tie between them can tell.
double growthWetness(unsigned v) {
    static const unsigned column[kGrid + 1] = {0, 1, 2, 2, 3, 4, 4, 5, 6};
    return double((column[v % (kGrid + 1)] + 3 * (v / (kGrid + 1))) % 7) / 8.0;
}

// The scene's strands name no place on the surface; each is rooted where its first vertex lies, as
// growth would root it, and keeps its frame there so that playback does not move it.
void rootOnSurface(YMavoFur& fur) {
    fur.subdPartition().update();
    auto& attributes = fur.attributes();
    for (std::size_t k = 0; k < fur.numStrands(); ++k) {
        Yvec3<float> point;
        YSubdF1Index face;
        Yvec2<float> uv;
        ASSERT_TRUE(fur.subdPartition().nearestPoint(point, face, uv, fur.strand(k)->vertices()[0]));
        attributes.rootSubdF1IndexAttr()->value(k) = face;
        attributes.rootSubdF1ParamsAttr()->value(k) = uv;
        fur.strand(k)->updateRootSubdMatrix(nullptr);
    }
}

// The world positions of a mesh's vertices, in single precision as the groom keeps its points.
std::vector<Yvec3<float>> worldPoints(const MObject& shape) {
    std::vector<Yvec3<float>> out;
    for (const Yvec3<double>& p : worldPointsOf(shape)) out.emplace_back(float(p.x), float(p.y), float(p.z));
    return out;
}

// Index of the point nearest p, by plain search.
unsigned nearestOf(const std::vector<Yvec3<float>>& points, const Yvec3<float>& p) {
    unsigned best = 0;
    float bestDistance = 1e30f;
    for (unsigned v = 0; v < points.size(); ++v) {
        const float d = (p - points[v]).length();
        if (d < bestDistance) bestDistance = d, best = v;
    }
    return best;
}

class OneSceneTest : public StagesTest {
protected:
    // A fur node on a growth mesh that matches the groom's surface, handed the scene's groom as a groom
    // tool would.
    void SetUp() override {
        StagesTest::SetUp();
        growthMesh = makeSkinningSceneGrowthMesh();
        connect(plugOf(growthMesh, "worldMesh").elementByLogicalIndex(0), plug("inputMesh"));
        evaluate();
        rootOnSurface(*viaNode.fur);
        MObject target = node;
        ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(target, *viaNode.fur));
    }
    YMavoFur& nodeFur() { return *furNode->fur(false); }

    // Saves the groom with the scene, binds a deformer and a controller on the node and on the groom read
    // back, plays one frame, and compares the node's strands with the core libraries run directly;
    // `asPlayed` first gives the reference groom what playback brings in besides the groom file.
    void playAndCompare(const std::function<void(YMavoFur&)>& asPlayed) {
        mavotest::MessageCapture capture;
        saveGroomWithScene();
        // The core libraries start from the groom as the node's groom load reads it back.
        direct.fur = groomFromFile();

        // The deformer, bound by the fur node from its clump records on a GC deformer node fed the rest
        // curves, which then bend; the same deformer bound on the reference groom.
        const MIntArray records = skinningSceneClumpRecords(viaNode.clumpIds);
        setIntArray(plug("clumpIndex"), records);
        YMavoGuideCurveDeformer inputs;
        inputs.name() = "oneScene";
        inputs.smoothingRadius() = 0.0f;
        inputs.bindFileName(m_sceneDir.file("oneScene.gcd"));
        setSkinningSceneCurves(inputs, 0.0f);
        MObject gc = createGCDeformerNode(inputs, false, true);
        connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));
        ASSERT_TRUE(plug("deformerIndex").setValue(0));
        ASSERT_EQ(plug("bindDeformer").asInt(), 1);
        ASSERT_TRUE(plugOf(gc, "isBound").setValue(true));
        setSkinningSceneCurves(inputs, 0.6f);
        setGCCurves(gc, inputs);
        YMavoGuideCurveDeformer directDeformer;
        ASSERT_TRUE(bindDeformer(directDeformer, *direct.fur, direct.clumpIds));

        // The controller, bound through the node from the same clump records; the reference bound directly.
        YmMavoSkinningNodeSettings settings;
        settings.envelope = 0.9f;
        settings.clingPower = 0.8f;  // the painted wetness draws the clumps together
        settings.wetnessBias = 0.1f;
        settings.deformationProfile = {{0.0f, 0.0f, 1}, {1.0f, 1.0f, 1}};
        settings.skinningMode = 1;
        const MObject skin = makeSkinningNodeForScene(viaNode);
        setSkinningNodeSettings(skin, settings);
        connect(plugOf(skin, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
        ASSERT_TRUE(plug("deformerIndex").setValue(0));
        ASSERT_EQ(plug("bindSkinCtrl").asInt(), 1);
        ASSERT_TRUE(direct.bind());
        const std::vector<float> bent = direct.bentPoints(0.5f);
        moveSkinningNodeShapes(skin, bent);
        direct.ctrl->updateAllControlCVs(bent.data(), 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));

        const auto rest = skintest::positions(nodeFur());
        ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
        evaluate();
        EXPECT_EQ(capture.errors(), "") << "saved, loaded back, played, deformed and skinned without a complaint";

        // The core libraries in the stages' order.
        YMavoFur& fur = *direct.fur;
        asPlayed(fur);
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

        ASSERT_EQ(nodeFur().numStrands(), fur.numStrands());
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            ASSERT_EQ(nodeFur().strand(k)->flags(), fur.strand(k)->flags()) << k;
            for (auto attribute : {&YMavoStrandAttributes::wetnessAttr, &YMavoStrandAttributes::densityScaleAttr,
                                   &YMavoStrandAttributes::widthScaleAttr})
                ASSERT_EQ((nodeFur().attributes().*attribute)()->value(k).value, (fur.attributes().*attribute)()->value(k).value)
                    << k;
        }
        const auto moved = skintest::positions(nodeFur());
        const auto expected = skintest::positions(fur);
        ASSERT_EQ(moved.size(), expected.size());
        float change = 0.0f, worst = 0.0f;
        for (std::size_t i = 0; i < moved.size(); ++i) {
            change = std::max(change, (moved[i] - rest[i]).length());
            worst = std::max(worst, (moved[i] - expected[i]).length());
        }
        EXPECT_GT(change, 0.1f);
        // The skinning node hands its controller the surfaces' points in a frame of their own and the
        // frame apart: the same motion, up to single-precision rounding.
        EXPECT_LT(worst, 1e-4f);
    }

    skintest::Scene viaNode{skintest::Kind::Surface}, direct{skintest::Kind::Surface};
    MObject growthMesh;
};

// Wetness painted on the growth mesh reaches the strands in playback, by the vertex nearest each root.
TEST_F(OneSceneTest, NodeGivesTheStrandsOfTheCoreLibraries) {
    const std::vector<Yvec3<float>> vertices = worldPoints(growthMesh);
    MDoubleArray wetness;
    for (unsigned v = 0; v < vertices.size(); ++v) wetness.append(growthWetness(v));
    MFnDoubleArrayData wetnessData;
    ASSERT_TRUE(plug("meshStrandWetness").setValue(wetnessData.create(wetness)));
    playAndCompare([&](YMavoFur& fur) {
        auto* wet = fur.attributes().wetnessAttr();
        std::set<std::uint8_t> seen;
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            const unsigned v = nearestOf(vertices, fur.strand(k)->calculateSurfacePosition());
            wet->value(k) = YFraction1::fromFloat(float(growthWetness(v)));
            seen.insert(wet->value(k).value);
        }
        EXPECT_GT(seen.size(), 3u) << "the strands take different wetness";
    });
}

// Density and width scales painted on a paint mesh of its own, placed by its transform, reach the strands
// through the paint update in the groom phase and travel with the groom file into playback, where the
// deformer and the controller move those strands.
TEST_F(OneSceneTest, PaintMeshValuesTravelWithTheGroomIntoPlayback) {
    // Finer than the growth mesh and wider, so that no root lies halfway between two vertices.
    const MObject paintMesh = makeGridMesh(12, 8.5, 0.05, 0.3);
    MDGModifier modifier;
    ASSERT_TRUE(furNode->setupPaintMeshConnections(paintMesh, modifier, {"DensityScale", "WidthScale"}));
    const std::vector<Yvec3<float>> vertices = worldPoints(paintMesh);
    auto densityAt = [](unsigned v) { return 0.3 + 0.1 * double(v % 8); };
    auto widthAt = [](unsigned v) { return 0.2 + 0.15 * double(v % 5); };
    MDoubleArray density, width;
    for (unsigned v = 0; v < vertices.size(); ++v) density.append(densityAt(v)), width.append(widthAt(v));
    MFnDoubleArrayData densityData, widthData;
    ASSERT_TRUE(plugOf(paintMesh, "DensityScale").setValue(densityData.create(density)));
    ASSERT_TRUE(plugOf(paintMesh, "WidthScale").setValue(widthData.create(width)));
    plug("paint").asBool();  // the paint update brings the painted values into the strands
    playAndCompare([&](YMavoFur& fur) {
        std::size_t off = 0;
        for (std::size_t k = 0; k < fur.numStrands(); ++k) {
            const unsigned v = nearestOf(vertices, fur.strand(k)->vertices()[0]);
            EXPECT_EQ(fur.attributes().densityScaleAttr()->value(k).value,
                      YFraction1::fromFloat(float(densityAt(v))).value) << k;
            EXPECT_EQ(fur.attributes().widthScaleAttr()->value(k).value, YFraction1::fromFloat(float(widthAt(v))).value)
                << k;
            off += !fur.strand(k)->isRootEnabled();
        }
        EXPECT_GT(off, 0u) << "painted density switched strands off";
        EXPECT_LT(off, fur.numStrands());
    });
}

}  // namespace
}  // namespace stagestest
