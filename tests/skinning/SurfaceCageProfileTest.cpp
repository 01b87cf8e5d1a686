// Surface and cage specifics, and the deformation profile along the strands.

#include <gtest/gtest.h>

#include <cstring>

#include "SkinningScene.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "detail/YMavoSkinningWords.h"

using namespace skintest;

TEST(SurfaceController, SingleQuadBonesNeighboursAndBufferBlock) {
    YMavoSkinning::SurfaceController ctrl;
    ctrl.initializeNumSurfaces(1);
    const std::uint32_t size = 4, quad[4] = {0, 1, 2, 3};
    ASSERT_TRUE(ctrl.resetSurfaceTopo(0, &size, quad, 1));
    const float points[12] = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 0, 1};
    ctrl.updateAllControlCVs(points, 3, static_cast<const YMavoAffineMatrix<float>*>(nullptr));
    EXPECT_EQ(ctrl.numBonesForClump(0), 9u);
    ctrl.updateRestPoseFromCurrentPose(nullptr);
    const auto& s = ctrl.surface(0);
    ASSERT_EQ(s.boneNgbOffsets.size(), 10u);
    EXPECT_EQ(s.boneNgbs.size(), 24u) << "12 level-1 edges, each listed from both ends";
    auto degree = [&](std::uint32_t b) { return s.boneNgbOffsets[b + 1] - s.boneNgbOffsets[b]; };
    for (std::uint32_t v = 0; v < 4; ++v) EXPECT_EQ(degree(v), 2u) << "corner " << v;
    EXPECT_EQ(degree(4), 4u) << "the face point";
    for (std::uint32_t e = 5; e < 9; ++e) EXPECT_EQ(degree(e), 3u) << "edge point " << e;
    // Without a fur the rest pose is the surface's own limit points and vertices.
    EXPECT_EQ(0, std::memcmp(s.restPose.data(), s.subd.vl1(), 9 * sizeof(Yvec3<float>)));
    EXPECT_EQ(0, std::memcmp(s.restPose.data() + 9, points, sizeof(points)));
    // Tag, version, count, strand count and the empty strands information around one block.
    EXPECT_EQ(ctrl.serializedBindingsBufferSize(), 4u + 1u + 9u + (2u + 1u + 4u + 12u));
}

TEST(SurfaceController, PackedSurfacesTakeLocalIndices) {
    YMavoSkinning::SurfaceController ctrl;
    const std::size_t faces[2] = {1, 1};
    const std::uint32_t sizes[2] = {4, 4};
    std::uint32_t indices[8] = {0, 1, 2, 3, 4, 5, 6, 7};
    ASSERT_TRUE(ctrl.resetPackedSurfaces(faces, sizes, indices, 2));
    EXPECT_EQ(std::vector<std::uint32_t>(indices, indices + 8),
              (std::vector<std::uint32_t>{0, 1, 2, 3, 0, 1, 2, 3}));
    EXPECT_EQ(ctrl.getSurfaceNumVertices(1), 4u);
    std::vector<std::uint32_t> faceSizes;
    EXPECT_EQ(ctrl.getFaceIndices(2, &faceSizes), nullptr);
    EXPECT_TRUE(faceSizes.empty());
}

TEST(CageController, PackedCagesAndOutOfRangeQueries) {
    YMavoSkinning::CageController ctrl;
    const std::size_t tris[3] = {1, 0, 2};
    std::uint32_t t[9] = {0, 1, 2, 3, 4, 5, 5, 4, 6};
    ctrl.resetPackedCages(tris, t, 3);
    EXPECT_EQ(std::vector<std::uint32_t>(t, t + 9), (std::vector<std::uint32_t>{0, 1, 2, 0, 1, 2, 2, 1, 3}));
    EXPECT_EQ(ctrl.getCageNumVertices(0), 3u);
    EXPECT_EQ(ctrl.getCageNumVertices(1), 0u) << "a cage without triangles has no vertices";
    EXPECT_EQ(ctrl.getCageNumVertices(2), 4u);
    std::size_t count = 7;
    EXPECT_EQ(ctrl.getCurrentControlCVs(3, &count), nullptr);
    EXPECT_EQ(count, 0u);
    std::vector<std::uint32_t> counts{1};
    EXPECT_EQ(ctrl.getFaceIndices(3, &counts), nullptr);
    EXPECT_TRUE(counts.empty());
    EXPECT_NE(ctrl.getFaceIndices(2, &counts), nullptr);
    EXPECT_EQ(counts, (std::vector<std::uint32_t>{3, 3}));
}

TEST(CageController, SkeletonWeightsAndNeighboursFromAStoredSkeleton) {
    // A tetrahedron whose vertices project onto one skeleton edge at 0.25, 0.5, nowhere and 1.
    using YMavoSkinningDetail::FloatBits;
    std::vector<std::uint32_t> w = {YMavoSkinningDetail::TagWord("Cage"), 0, 1, 4, 4};
    w.insert(w.end(), {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
    const float verts[12] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1};
    for (float f : verts) w.push_back(FloatBits(f));
    w.insert(w.end(), {1, 2, 0, 1});
    for (float f : {0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f}) w.push_back(FloatBits(f));
    w.insert(w.end(), {0, FloatBits(0.25f), 0, FloatBits(0.5f), 0xFFFFFFFFu, FloatBits(3.4028235e38f), 0,
                       FloatBits(1.0f)});
    // No strands: the strands information of nothing, then one clump of 0 strands.
    w.insert(w.end(), {0, 0, 0});
    for (int i = 0; i < 3; ++i) w.push_back(FloatBits(3.4028235e38f));
    for (int i = 0; i < 3; ++i) w.push_back(FloatBits(-3.4028235e38f));
    w.insert(w.end(), {1, 0});
    YMavoSkinning::CageController ctrl;
    const std::uint32_t* cursor = w.data();
    ASSERT_TRUE(ctrl.deserializeBindings(cursor, w.size()));
    const auto& cage = ctrl.cage(0);
    EXPECT_EQ(cage.skeletonWeightOffsets, (std::vector<std::uint32_t>{0, 2, 5}));
    using NW = YMavoSkinning::CageController::NodeWeight;
    ASSERT_EQ(cage.skeletonWeights.size(), 5u);
    EXPECT_EQ(cage.skeletonWeights[0].first, 0u);
    EXPECT_NEAR(cage.skeletonWeights[0].second, 0.6f, 1e-6f);
    EXPECT_NEAR(cage.skeletonWeights[1].second, 0.4f, 1e-6f);
    const NW second[3] = {{0u, 0.25f / 1.75f}, {1u, 0.5f / 1.75f}, {3u, 1.0f / 1.75f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(cage.skeletonWeights[2 + i].first, second[i].first);
        EXPECT_NEAR(cage.skeletonWeights[2 + i].second, second[i].second, 1e-6f);
    }
    // Every tetrahedron vertex sees the other three.
    EXPECT_EQ(cage.vertexNgbOffsets, (std::vector<std::uint32_t>{0, 3, 6, 9, 12}));
    EXPECT_EQ(ctrl.numBonesForClump(0), 6u);
    // A projection onto an edge the skeleton lacks is refused.
    std::vector<std::uint32_t> bad(w);
    bad[5 + 12 + 12 + 2 + 2 + 6] = 5;
    YMavoSkinning::CageController other;
    ErrorCapture errors;
    const std::uint32_t* c2 = bad.data();
    EXPECT_FALSE(other.deserializeBindings(c2, bad.size()));
    EXPECT_NE(errors.text().find("edge the skeleton does not have"), std::string::npos);
}

TEST(Profile, EnvelopeAndProfileScaleTheMotion) {
    Scene scene(Kind::Cage);
    ASSERT_TRUE(scene.bind());
    const std::vector<Yvec3<float>> rest = positions(*scene.fur);
    const std::vector<float> bent = scene.bentPoints(0.8f);
    // Full profile: the skinned pose.
    ASSERT_TRUE(scene.evaluate(bent));
    const std::vector<Yvec3<float>> skinned = positions(*scene.fur);
    // An envelope of 0, or an empty profile, leaves every strand where it is.
    for (int variant = 0; variant < 2; ++variant) {
        setPositions(*scene.fur, rest);
        if (variant == 0) scene.ctrl->setEnvelope(0.0f);
        if (variant == 1) {
            scene.ctrl->setEnvelope(1.0f);
            scene.ctrl->setDeformationProfile(std::vector<MavoRamp::CV<float>>{});
        }
        ASSERT_TRUE(scene.evaluate(bent));
        EXPECT_EQ(0, std::memcmp(positions(*scene.fur).data(), rest.data(), rest.size() * sizeof(rest[0])));
    }
    // The default profile: 0 at the root, rising linearly to 1 at a tenth of the strand; with 12
    // vertices sample k lies at k / 11, so vertex 1 moves 0.9090909 of the way, later ones all of it.
    scene.ctrl->setDeformationProfile(
        std::vector<MavoRamp::CV<float>>{{0.0f, 0.0f, 1}, {1.0f, 0.1f, 1}, {1.0f, 1.0f, 0}});
    setPositions(*scene.fur, rest);
    ASSERT_TRUE(scene.evaluate(bent));
    const std::vector<Yvec3<float>> profiled = positions(*scene.fur);
    for (std::size_t s = 0; s < 50; ++s) {
        const std::size_t j = s * 12;
        EXPECT_EQ(profiled[j], rest[j]);
        const Yvec3<float> expected = rest[j + 1] + (skinned[j + 1] - rest[j + 1]) * (1.0f / 11.0f / 0.1f);
        EXPECT_LT((profiled[j + 1] - expected).length(), 1e-5f);
        for (std::size_t k = 2; k < 12; ++k) EXPECT_LT((profiled[j + k] - skinned[j + k]).length(), 1e-6f);
    }
}

TEST(CageController, VerticesWithoutAProjectionTriangleFollowTheNearestCageVertex) {
    // A tetrahedron whose vertices project onto no skeleton edge: no triangle can be swept, and
    // the search finds none; the strand vertices then follow their nearest cage vertex.
    using YMavoSkinningDetail::FloatBits;
    std::vector<std::uint32_t> w = {YMavoSkinningDetail::TagWord("Cage"), 0, 1, 4, 4};
    w.insert(w.end(), {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0});
    for (float f : {0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f, 0.f, 0.f, 0.f, 1.f}) w.push_back(FloatBits(f));
    w.insert(w.end(), {1, 2, 0, 1});
    for (float f : {0.2f, 0.2f, 0.2f, 0.4f, 0.4f, 0.4f}) w.push_back(FloatBits(f));
    for (int v = 0; v < 4; ++v) w.insert(w.end(), {0xFFFFFFFFu, FloatBits(3.4028235e38f)});
    // One strand of two vertices in the box (0,0,0)-(1,1,1): (0, 0, 0.9) and (1, 0, 0).
    w.insert(w.end(), {0, 1, 2, 0});
    for (float f : {0.f, 0.f, 0.f, 1.f, 1.f, 1.f}) w.push_back(FloatBits(f));
    w.insert(w.end(), {0u | 0u << 16, 58981u | 65535u << 16, 0u | 0u << 16});
    w.insert(w.end(), {1, 1});
    YMavoSkinning::CageController ctrl;
    const std::uint32_t* cursor = w.data();
    ASSERT_TRUE(ctrl.deserializeBindings(cursor, w.size()));
    EXPECT_EQ(ctrl.getInfluenceOffsets(), (std::vector<std::uint32_t>{0, 1, 2}));
    EXPECT_EQ(ctrl.getInfluences(), (std::vector<YMavoSkinning::Influence>{{3u, 1.0f}, {1u, 1.0f}}));
}
