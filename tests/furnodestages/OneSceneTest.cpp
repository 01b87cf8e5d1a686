// A fur node driven by a guide-curve deformer, a skinning controller and wetness painted on a mesh (its
// growth mesh, or a paint mesh of its own) in one scene gives the strands that the core libraries give
// when called directly in the same order with the same inputs: painted values first, then the deformer,
// then the controller.
#include "DeformerScene.h"

#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubdPartition.h"
#include "YMavoDebris.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoFurSkinningNode.h"
#include "YmMavoGuideCurveDeformerNode.h"
#include "YmMavoSkinningNodeRecord.h"

#include <mavotest/MessageCapture.h>

#include <maya/MDGModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MRampAttribute.h>
#include <maya/MFnDoubleArrayData.h>

#include <algorithm>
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
        // The skinning scene makes its strands for the controller alone; the guide-curve deformer moves
        // only strands that may deform.
        for (std::size_t k = 0; k < viaNode.fur->numStrands(); ++k) viaNode.fur->strand(k)->canDeform(true);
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
        const auto beforeDeformer = skintest::positions(fur);
        ASSERT_TRUE(directDeformer.deform());
        float deformed = 0.0f;
        const auto afterDeformer = skintest::positions(fur);
        for (std::size_t i = 0; i < afterDeformer.size(); ++i)
            deformed = std::max(deformed, (afterDeformer[i] - beforeDeformer[i]).length());
        EXPECT_GT(deformed, 0.1f) << "the deformer bends the strands before the controller moves them";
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

// Everything a groomer attaches to fur nodes travels with the scene. One fur node is deformed by a bound
// GC deformer node, skinned by a bound skinning node and carries debris with manual edits; a second fur
// node on the same mesh is deformed by a bound older deformer node (the two deformer kinds are never used
// on one fur node). Saved as Maya ASCII and opened in a new session, the older node restores from its
// bind file, the skinning node from its stored bindings at its first evaluation, the debris node from its
// stored edits, and the strands and debris instances are those before saving.
TEST_F(OneSceneTest, EveryAttachedNodeComesBackWithTheScene) {
    // The second fur node holds the groom of the guide-curve deformer tests; it is made before the groom
    // is saved so that its groom goes into a file of its own.
    MObject other = mayasim::createNode(YmMavoFurNode::typeName, "furOlderShape");
    auto evaluateOther = [&] {
        MPlug changed = plugOf(other, "internalFurDataHasChanged");
        ASSERT_TRUE(changed.setValue(!changed.asBool()));
        YmMavoFurNode::furNode(other)->fur(true);
    };
    const std::unique_ptr<YMavoFur> otherGroom = gcdtest::makeGroom(3, 3, 2);
    ASSERT_TRUE(YmMavoFurNode::CopyFurObjectToMayaNode(other, *otherGroom));
    setIntArray(plugOf(other, "clumpIndex"), nearestCurveRecords(*otherGroom));

    playAndCompare([](YMavoFur&) {});

    // Debris on the first fur node, with additions and a removal.
    MObject debris = createDebrisNode();
    ASSERT_TRUE(plugOf(debris, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
    ASSERT_TRUE(plugOf(debris, "mode").setValue(static_cast<short>(2)));
    ASSERT_TRUE(plugOf(debris, "seed").setValue(5));
    connect(plugOf(debris, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
    plugOf(debris, "update").asBool();
    setIntArray(plugOf(debris, "addStrands"), [] { MIntArray a; for (int s : {3, 3, 11}) a.append(s); return a; }());
    setIntArray(plugOf(debris, "remStrands"), [] { MIntArray a; a.append(5); return a; }());
    plugOf(debris, "update").asBool();
    const MString debrisName = MFnDependencyNode(debris).name();
    auto instancesOf = [](const MObject& n) {
        std::vector<std::pair<int, std::vector<float>>> out;
        const auto* user = dynamic_cast<YmMavoDebrisNode*>(MFnDependencyNode(n).userNode());
        if (user == nullptr || user->debris() == nullptr) return out;
        for (const auto& [strand, instances] : user->debris()->debrisInstanceMap())
            for (const YMavoDebrisInstance& instance : instances) {
                const float* m = instance.transformMat().data();
                out.push_back({strand, std::vector<float>(m, m + 16)});
            }
        return out;
    };

    // The older deformer on the second fur node: fed the rest curves it binds at its first request, then
    // the bent ones it deforms with.
    YMavoGuideCurveDeformer curves;
    setCurves(curves, *YmMavoFurNode::furNode(other)->fur(false));
    MObject older = mayasim::createNode(YmMavoGuideCurveDeformerNode::typeName, "olderShape");
    setGCCurves(older, curves);
    {
        MFloatArray positions, values;
        MIntArray interpolations;
        positions.append(0.0f);
        values.append(1.0f);
        interpolations.append(MRampAttribute::kLinear);
        MRampAttribute(older, YmMavoGuideCurveDeformerNode::ia_clumpPreservation)
            .addEntries(positions, values, interpolations);
    }
    connect(plugOf(older, "update"), plugOf(other, "updateDeformers").elementByLogicalIndex(0));
    ASSERT_TRUE(plugOf(other, "phase").setValue(static_cast<short>(1)));
    evaluateOther();
    ASSERT_EQ(YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(older)->bindingState(),
              YmMavoGuideCurveDeformerNode::kBound);
    const auto otherRest = skintest::positions(*YmMavoFurNode::furNode(other)->fur(false));
    poseCurves(curves, gcdtest::rotationZ(0.35f), Yvec3<float>(0.2f, 0.1f, -0.3f));
    setGCCurves(older, curves);
    evaluateOther();

    const auto strandsBefore = skintest::positions(nodeFur());
    const auto otherBefore = skintest::positions(*YmMavoFurNode::furNode(other)->fur(false));
    const auto debrisBefore = instancesOf(debris);
    ASSERT_EQ(debrisBefore.size(), nodeFur().numStrands() + 2) << "one per strand, two added, one removed";
    float bent = 0.0f;
    for (std::size_t i = 0; i < otherBefore.size(); ++i) bent = std::max(bent, (otherBefore[i] - otherRest[i]).length());
    EXPECT_GT(bent, 0.1f) << "the older deformer moved the second groom";

    const MString path(m_sceneDir.file("attached.ma").c_str());
    ASSERT_TRUE(MFileIO::saveAs(path));
    ASSERT_TRUE(MFileIO::newFile(true));
    ASSERT_TRUE(mayasim::findNode("olderShape").isNull());
    ASSERT_TRUE(MFileIO::open(path, nullptr, true));

    node = mayasim::findNode("furShape");
    furNode = YmMavoFurNode::furNode(node);
    ASSERT_NE(furNode, nullptr);
    other = mayasim::findNode("furOlderShape");
    older = mayasim::findNode("olderShape");
    debris = mayasim::findNode(debrisName);
    const MObject skin = mayasim::findNode("skinShape");
    ASSERT_FALSE(other.isNull());
    ASSERT_FALSE(older.isNull());
    ASSERT_FALSE(debris.isNull());
    ASSERT_FALSE(skin.isNull());

    mavotest::MessageCapture capture;
    evaluate();
    plugOf(debris, "update").asBool();
    evaluateOther();
    EXPECT_EQ(capture.errors(), "");

    const YmMavoFurSkinningNode* skinning = YmMavoFurSkinningNode::furSkinningNode(skin);
    ASSERT_NE(skinning, nullptr);
    ASSERT_NE(skinning->controller(), nullptr);
    EXPECT_TRUE(skinning->controller()->isBound()) << "restored from the stored bindings";
    const YmMavoGuideCurveDeformerNode* reopened = YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(older);
    ASSERT_NE(reopened, nullptr);
    EXPECT_EQ(reopened->bindingState(), YmMavoGuideCurveDeformerNode::kBound);
    EXPECT_TRUE(reopened->guideCurveDeformer()->state(YMavoGuideCurveDeformer::kState_HaveBindPoseStrands))
        << "restored from its bind file";

    auto largestDifference = [](const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        EXPECT_EQ(a.size(), b.size());
        float worst = 0.0f;
        for (std::size_t i = 0; i < std::min(a.size(), b.size()); ++i) worst = std::max(worst, (a[i] - b[i]).length());
        return worst;
    };
    // The skinning bind pose travels quantised in the stored bindings.
    EXPECT_LT(largestDifference(skintest::positions(nodeFur()), strandsBefore), 1e-3f);
    EXPECT_LT(largestDifference(skintest::positions(*YmMavoFurNode::furNode(other)->fur(false)), otherBefore), 1e-5f);
    const auto debrisAfter = instancesOf(debris);
    ASSERT_EQ(debrisAfter.size(), debrisBefore.size());
    for (std::size_t i = 0; i < debrisBefore.size(); ++i) {
        EXPECT_EQ(debrisAfter[i].first, debrisBefore[i].first) << i;
        for (int k = 0; k < 16; ++k) EXPECT_NEAR(debrisAfter[i].second[k], debrisBefore[i].second[k], 1e-3f) << i << " " << k;
    }
}

}  // namespace
}  // namespace stagestest
