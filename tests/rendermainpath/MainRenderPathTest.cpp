// The main render path with every kind of node a fur node gathers: a guide-curve deformer bound
// through the node, a surface skinning controller bound through the node, a debris node and an
// intersector mesh. The node is posed differently at each of three motion samples, the archive is
// gathered over them, flattened into its string and rendered by MavoArnoldProcedural in the Arnold
// host. Each motion key of the emitted curves is the node's own strands at that sample: deformed,
// skinned and cut as the node does it.
#include "RenderPathTest.h"

#include "RenderNodesSupport.h"
#include "SkinningScene.h"
#include "SkinningSceneOnNode.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YNameValueMap.h"
#include "YmMavoArchive.h"
#include "YmMavoAttachedNodes.h"
#include "YmMavoSkinningNodeRecord.h"

#include <mavotest/MessageCapture.h>

#include <maya/MAnimControl.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MFloatArray.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnMatrixData.h>
#include <maya/MMatrix.h>

#include <cfloat>
#include <cmath>

namespace stagestest {
namespace {

using V3 = Yvec3<float>;
constexpr std::size_t kSamples = 3;

// A flat quad grid at `height` over [x0, x0 + nx] x [z0, z0 + nz], under a transform of its own.
MObject makePlane(float height, float x0, float z0, unsigned nx, unsigned nz) {
    std::vector<std::array<double, 3>> points;
    for (unsigned z = 0; z <= nz; ++z)
        for (unsigned x = 0; x <= nx; ++x) points.push_back({x0 + double(x), double(height), z0 + double(z)});
    std::vector<std::array<int, 4>> faces;
    for (unsigned z = 0; z < nz; ++z)
        for (unsigned x = 0; x < nx; ++x) {
            const int a = int(z * (nx + 1) + x);
            faces.push_back({a, a + int(nx) + 1, a + int(nx) + 2, a + 1});
        }
    return makeMesh(points, faces);
}

using MainRenderPathTest = RenderPathTest;

TEST_F(MainRenderPathTest, EveryMotionKeyIsTheNodesStrandsWithEveryAttachedNode) {
    skintest::Scene scene(skintest::Kind::Surface);
    mavotest::TempDir files;

    // The node grows on a mesh matching the scene's surface; a groom tool hands it the scene's groom,
    // and the groom is saved with the scene at the density the render grows it at.
    YMavoFur& nodeFur = takeSceneGroom(scene, makeSkinningSceneGrowthMesh());
    const MIntArray records = skinningSceneClumpRecords(scene.clumpIds);
    setIntArray(plug("clumpIndex"), records);
    saveGroomWithScene();
    mavotest::MessageCapture capture;

    // The deformer is bound through a GC deformer node fed the rest curves, which writes its bind file;
    // the next session's node has only the curves and that file, as the render side has.
    const std::string bindFile = files.file("bind.gcd");
    auto deformer = std::make_shared<YMavoGuideCurveDeformer>();
    deformer->smoothingRadius() = 0.0f;
    setSkinningSceneCurves(*deformer, 0.0f);
    deformer->bindFileName(bindFile);
    MObject binder = createGCDeformerNode(*deformer, false, true);
    setGCInputs(binder, *deformer, false, true, true, MString());
    connect(plugOf(binder, "deformer"), plug("deformers").elementByLogicalIndex(0));
    ASSERT_TRUE(plug("deformerIndex").setValue(0));
    ASSERT_EQ(plug("bindDeformer").asInt(), 1);
    {
        MDGModifier modifier;
        ASSERT_TRUE(modifier.disconnect(plugOf(binder, "deformer"), plug("deformers").elementByLogicalIndex(0)));
        ASSERT_TRUE(modifier.doIt());
    }
    MObject gc = createGCDeformerNode(*deformer, true, true);
    setGCInputs(gc, *deformer, true, true, true, MString());
    connect(plugOf(gc, "deformer"), plug("deformers").elementByLogicalIndex(0));

    // A fur skinning node on the scene's surfaces, bound through the fur node from the clump records; the
    // archive reads what it publishes: mode, bindings, and per sample envelope, pose and profile.
    YmMavoSkinningNodeSettings settings;
    settings.skinningMode = 1;
    settings.deformationProfile = {{0.0f, 0.2f, 1}, {1.0f, 1.0f, 1}};
    // Settings away from the controller's defaults travel with the archive too.
    settings.clingPower = 0.6f;
    settings.wetnessBias = 0.2f;
    settings.guidesRerootRatio = 0.3f;
    const MObject skin = makeSkinningNodeForScene(scene);
    setSkinningNodeSettings(skin, settings);
    connect(plugOf(skin, "skinningNode"), plug("skinningNodes").elementByLogicalIndex(0));
    ASSERT_TRUE(plug("deformerIndex").setValue(1000));
    ASSERT_TRUE(plug("deformerIndex").setValue(0));
    ASSERT_EQ(plug("bindSkinCtrl").asInt(), 1);

    // A debris node, and an intersector mesh over the first clump just above the roots. The render
    // keeps the cuts it finds at the first sample while the node cuts again at every evaluation: they
    // agree where the strands cross the mesh in their first segment, which barely moves.
    const MObject debris = createDebrisNode();
    ASSERT_TRUE(plugOf(debris, "objDirectoryPath").setValue(MString(debrisPrototypeFolder().c_str())));
    ASSERT_TRUE(plugOf(debris, "mode").setValue(static_cast<short>(2)));
    connect(plugOf(debris, "toFurNode"), plug("fromDebrisNodes").elementByLogicalIndex(0));
    ASSERT_TRUE(plug("phase").setValue(static_cast<short>(1)));
    evaluate();
    float top = 0.0f;
    for (const V3& p : skintest::positions(nodeFur)) top = std::max(top, p.y);
    ASSERT_GT(top, 0.5f);
    const float cutHeight = 0.6f / 11.0f * top;
    const MObject plane = makePlane(cutHeight, -1.0f, -1.0f, 4, 10);
    connect(plugOf(plane, "worldMesh").elementByLogicalIndex(0), plug("intersectorMeshes").elementByLogicalIndex(0));
    ASSERT_TRUE(plug("intersectorDoCut").setValue(true));

    YmMavoArchive archive(furPath());
    ASSERT_TRUE(archive.init());
    archive.setMotionModeToUseSamples();
    std::vector<std::vector<V3>> shown(kSamples);
    for (std::size_t k = 0; k < kSamples; ++k) {
        // Each sample at a time of its own, as a render's shutter has them.
        MAnimControl::setCurrentTime(MTime(1.0 + 0.25 * double(k), MTime::kFilm));
        setSkinningSceneCurves(*deformer, 0.3f * float(k + 1));
        setGCCurves(gc, *deformer);
        const float envelope = 1.0f - 0.1f * float(k);
        ASSERT_TRUE(plugOf(skin, "envelope").setValue(envelope));
        moveSkinningNodeShapes(skin, scene.bentPoints(0.2f + 0.15f * float(k)));
        evaluate();
        shown[k] = skintest::positions(nodeFur);
        Ybbox3<float> box(V3(FLT_MAX, FLT_MAX, FLT_MAX), V3(-FLT_MAX, -FLT_MAX, -FLT_MAX));
        ASSERT_TRUE(archive.sample(k, kSamples, 0.0f, 0.5f, box));
    }
    ASSERT_EQ(archive.state(), 0);
    EXPECT_EQ(capture.errors(), "") << "bound, played, deformed, skinned and gathered without a complaint";
    ASSERT_EQ(archive.numGuideCurveDeformerNodes, 1);
    ASSERT_EQ(archive.numSkinningNodes, 1);
    ASSERT_EQ(archive.numDebrisNodes, 1);
    // One instance on every enabled strand, as the mode All Strands places them.
    EXPECT_EQ(archive.debrisData[0].strandIndices.size(), nodeFur.numStrands());
    ASSERT_EQ(archive.numIntersectorMeshes, 1);

    // The strands differ from sample to sample, so each key must come from its own sample.
    const std::size_t nv = nodeFur.numVerticesPerStrand(), n = nodeFur.numStrands();
    ASSERT_GT(rendernodes::largestDistance(shown[0], shown[2]), 0.1f);
    // A cut strand ends in vertices 0.001 apart: some strands are cut, not all.
    std::size_t numCut = 0;
    for (std::size_t s = 0; s < n; ++s) {
        const V3 tip = shown[0][s * nv + nv - 1], before = shown[0][s * nv + nv - 2];
        if ((tip - before).length() < 0.002f) ++numCut;
    }
    EXPECT_GT(numCut, 0u);
    EXPECT_LT(numCut, n);

    YNameValueMap map;
    ASSERT_TRUE(archive.serialize(map));
    const rendernodes::Rendered out = rendernodes::render(map.flatString());
    ASSERT_TRUE(out.ok) << out.standardError;
    EXPECT_TRUE(out.loggedErrors.empty()) << out.loggedErrors.front();
    ASSERT_EQ(out.keys.size(), kSamples);
    ASSERT_EQ(out.numPoints.size(), n);
    for (std::size_t k = 0; k < kSamples; ++k)
        EXPECT_LT(rendernodes::largestDistance(out.keys[k], shown[k]), 5e-4f) << "sample " << k;
}

}  // namespace
}  // namespace stagestest
