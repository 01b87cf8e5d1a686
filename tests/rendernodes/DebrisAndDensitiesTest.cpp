// Debris data and local densities of the render fur. Neither reaches the curves node (it holds
// points, counts, radii and the basis only); the debris strands are rendered like any other and
// their per-sample vertices, root frames and frame X vectors are kept in the render fur's samples,
// and the local densities are captured at the groom pose and given for the current pose. The
// motions used are rigid, so what is kept follows from the groom and the motion alone.
#include <gtest/gtest.h>

#include <cmath>

#include "FurTestSupport.h"
#include "RenderNodesSupport.h"
#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YxMavoArchive.h"
#include "mavotest/TempDir.h"

namespace {

using namespace rendernodes;

float length(const V3& p) { return std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z); }

// The linear part of a row-vector matrix applied to a direction.
V3 turn(const Yhmat3<double>& m, const V3& d) {
    return V3(float(d.x * m(0, 0) + d.y * m(1, 0) + d.z * m(2, 0)), float(d.x * m(0, 1) + d.y * m(1, 1) + d.z * m(2, 1)),
              float(d.x * m(0, 2) + d.y * m(1, 2) + d.z * m(2, 2)));
}

// A play-phase archive whose samples move the surface, and the strands on it, by `motions`.
struct MovingGroom {
    mavotest::TempDir dir;
    std::string path;
    float density = 0.0f;
    std::vector<V3> groom;
    std::size_t n = 0;
    std::vector<Yhmat3<double>> motions;
    YxMavoArchive archive;

    explicit MovingGroom(const std::vector<Yhmat3<double>>& m) : path(dir.file("g.mv")), motions(m) {
        groom = writeGroom(path, density);
        n = groom.size() / kVertices;
        playArchive(archive, path, density, static_cast<int>(motions.size()));
        YMavoFur surface(nullptr, kVertices);
        furtest::setGrid(surface, 4, 3);
        for (std::size_t j = 0; j < motions.size(); ++j) archive.furVH0List[j] = verticesText(surface.subd(), motions[j]);
    }

    std::vector<V3> moved(std::size_t sample) const {
        std::vector<V3> out;
        for (const V3& p : groom) out.push_back(transform(motions[sample], p));
        return out;
    }
};

Yhmat3<double> shift(float x, float y, float z) { return rigidMatrix(V3(0, 1, 0), 0.0, V3(x, y, z)); }

TEST(Debris, EachDebrisStrandKeepsItsVerticesAndRootFrameOfEverySample) {
    MovingGroom g({shift(0, 0, 0), shift(0.1f, 0.05f, -0.2f), shift(0.3f, -0.1f, 0.25f)});
    YxMavoArchive& a = g.archive;
    a.numDebrisNodes = 2;
    a.debrisNameList = {"debris1", "debris2"};
    a.debrisDagPathList = {"|debris1", "|debris2"};
    a.debrisData.resize(2);
    // Indices past the strand count or negative name no strand; a repeat counts once.
    a.debrisData[0].strandIndices = {3, 9, 99, -2, 3};
    a.debrisData[1].strandIndices = {20};
    const std::string args = flatString(a);

    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(args, ""));
    // Built out of order: each sample fills its own entry and leaves the others.
    std::vector<std::vector<V3>> poses(3);
    for (int j : {2, 0, 1}) {
        ASSERT_TRUE(fur.buildMotionPoseAtSample(j, false));
        poses[static_cast<std::size_t>(j)] = positions(fur.fur());
    }
    EXPECT_EQ(fur.debrisStrandIndices(), (std::set<std::uint64_t>{3, 9, 20}));
    const YxMavoFurSamples& c = fur.samples();
    ASSERT_EQ(c.m_debrisStrandVertices.size(), 3u);
    ASSERT_EQ(c.m_debrisRootMatrices.size(), 3u);
    ASSERT_EQ(c.m_debrisRootFrameXVectors.size(), 3u);
    for (unsigned long s : {3ul, 9ul, 20ul}) {
        SCOPED_TRACE("strand " + std::to_string(s));
        ASSERT_EQ(c.m_debrisStrandVertices.at(s).size(), 3u);
        ASSERT_EQ(c.m_debrisRootMatrices.at(s).size(), 3u);
        ASSERT_EQ(c.m_debrisRootFrameXVectors.at(s).size(), 3u);
        for (std::size_t j = 0; j < 3; ++j) {
            const std::vector<V3> moved = g.moved(j);
            const std::vector<V3> expected(moved.begin() + static_cast<std::ptrdiff_t>(s * kVertices),
                                           moved.begin() + static_cast<std::ptrdiff_t>((s + 1) * kVertices));
            const std::vector<V3> posed(poses[j].begin() + static_cast<std::ptrdiff_t>(s * kVertices),
                                        poses[j].begin() + static_cast<std::ptrdiff_t>((s + 1) * kVertices));
            EXPECT_LT(largestDistance(c.m_debrisStrandVertices.at(s)[j], expected), 2e-5f) << "sample " << j;
            EXPECT_EQ(largestDistance(c.m_debrisStrandVertices.at(s)[j], posed), 0.0f) << "sample " << j;
            // The root frame sits on the moved root, with the flat surface's normal as its Y axis.
            const YMavoAffineMatrix<float>& frame = c.m_debrisRootMatrices.at(s)[j];
            EXPECT_LT(length(frame.translation - expected[0]), 2e-5f) << "sample " << j;
            EXPECT_LT(length(frame.yAxis - V3(0, 1, 0)), 1e-5f) << "sample " << j;
            // The frame X vector is a unit vector along growing u (+x here), unchanged by a shift.
            const V3 x = c.m_debrisRootFrameXVectors.at(s)[j];
            EXPECT_NEAR(length(x), 1.0f, 1e-5f);
            EXPECT_GT(x.x, 0.9f);
            EXPECT_LT(length(x - c.m_debrisRootFrameXVectors.at(s)[0]), 1e-5f);
        }
    }

    // Through the procedural the debris strands are curves like the others, moved with the
    // surface; nothing else is set on the curves node.
    const Rendered out = render(args);
    ASSERT_TRUE(out.ok);
    ASSERT_EQ(out.keys.size(), 3u);
    EXPECT_EQ(out.numPoints.size(), g.n);
    for (std::size_t j = 0; j < 3; ++j) EXPECT_LT(largestDistance(out.keys[j], g.moved(j)), 2e-5f) << "sample " << j;
    EXPECT_EQ(out.setParameters,
              (std::vector<std::string>{"motion_start", "motion_end", "points", "num_points", "radius", "basis", "wrap_mode"}));
}

TEST(Debris, NothingIsKeptWhenDebrisIsNotShown) {
    MovingGroom g({shift(0, 0, 0), shift(0.1f, 0.0f, 0.0f)});
    g.archive.furShowDebrisInPRMan = false;
    g.archive.numDebrisNodes = 1;
    g.archive.debrisNameList = {"debris1"};
    g.archive.debrisDagPathList = {"|debris1"};
    g.archive.debrisData.resize(1);
    g.archive.debrisData[0].strandIndices = {1, 2};
    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(flatString(g.archive), ""));
    for (int j = 0; j < 2; ++j) ASSERT_TRUE(fur.buildMotionPoseAtSample(j, false));
    EXPECT_TRUE(fur.debrisStrandIndices().empty());
    EXPECT_TRUE(fur.samples().m_debrisStrandVertices.empty());
    EXPECT_TRUE(fur.samples().m_debrisRootMatrices.empty());
}

// The groom pose's capture: root positions, every vertex, lengths and face-area ratios of the
// strands as the groom file holds them.
TEST(GroomCapture, ReferenceArraysHoldTheGroomPose) {
    MovingGroom g({shift(0, 0, 0)});
    g.archive.furOutputCrefBaseToken = true;
    g.archive.furOutputCrefToken = true;
    g.archive.furOutputGroomHairLengthsToken = true;
    g.archive.furOutputFaceAreaRatiosToken = true;
    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(flatString(g.archive), ""));
    const YxMavoFurSamples& c = fur.samples();
    ASSERT_EQ(c.m_crefBase.size(), g.n);
    ASSERT_EQ(c.m_cref.size(), g.groom.size());
    ASSERT_EQ(c.m_groomHairLengths.size(), g.n);
    ASSERT_EQ(c.m_faceAreaRatios.size(), g.n);
    EXPECT_EQ(largestDistance(std::vector<V3>(c.m_cref.begin(), c.m_cref.end()), g.groom), 0.0f);
    for (std::size_t s = 0; s < g.n; ++s) {
        EXPECT_EQ(c.m_crefBase[s], g.groom[s * kVertices]);
        float polyline = 0.0f;
        for (std::size_t i = 1; i < kVertices; ++i)
            polyline += length(g.groom[s * kVertices + i] - g.groom[s * kVertices + i - 1]);
        EXPECT_NEAR(c.m_groomHairLengths[s], polyline, 1e-5f);
        EXPECT_GT(c.m_faceAreaRatios[s], 0.0f);
    }
}

class LocalDensities : public ::testing::TestWithParam<bool> {};

// A rigid motion changes no density and turns every gradient with it, whether the densities are
// computed anew at the current pose or taken from the groom pose and turned by the local
// rotations; both ways agree at the groom pose. Disabled strands take no part and get zeros.
TEST_P(LocalDensities, FollowARigidMotionOfTheGroom) {
    const bool groomPoseOnly = GetParam();
    const Yhmat3<double> motion = rigidMatrix(V3(0, 1, 0), 0.6, V3(0.4f, 0.1f, -0.3f));
    MovingGroom g({shift(0, 0, 0), motion});
    g.archive.furOutputLocalDensitiesToken = true;
    g.archive.furLocalDensityCRefOnly = groomPoseOnly;
    g.archive.furLocalDensityRadius = 1.0f;
    g.archive.furZappedStrandIndices = {5};
    PlainRenderFur fur;
    ASSERT_TRUE(fur.construct(flatString(g.archive), ""));
    const std::size_t n = g.n, v = kVertices;
    const YMavoStrand* const* strands = fur.fur().strands().data();
    std::vector<float> d0, d1;
    std::vector<V3> g0, g1;
    fur.buildLocalDensitiesAtCurrentPose(d0, g0, strands, n);
    ASSERT_EQ(d0.size(), n * v);
    ASSERT_EQ(g0.size(), n * v);
    const YxMavoFurSamples& c = fur.samples();
    if (groomPoseOnly) {
        ASSERT_EQ(c.m_crefLocalDensities.size(), n * v);
        ASSERT_EQ(c.m_crefLocalDensityGradients.size(), n * v);
        ASSERT_EQ(c.m_cref.size(), n * v) << "turning the densities needs every groom-pose vertex";
        // At the groom pose the local rotations are estimated from neighbouring segments of
        // nearly parallel strands: close to the identity, not exactly it.
        for (std::size_t k = 0; k < n * v; ++k) {
            EXPECT_FLOAT_EQ(d0[k], c.m_crefLocalDensities[k]);
            EXPECT_LT(length(g0[k] - c.m_crefLocalDensityGradients[k]), 0.02f);
        }
    } else {
        EXPECT_TRUE(c.m_crefLocalDensities.empty());
    }
    EXPECT_NE(c.m_localDensityNormalisation.y, 1.0f) << "the capture estimated its normalisation";
    float largest = 0.0f;
    for (std::size_t k = 0; k < n * v; ++k) largest = std::max(largest, d0[k]);
    EXPECT_GT(largest, 0.1f);
    for (std::size_t i = 0; i < v; ++i) {
        EXPECT_EQ(d0[5 * v + i], 0.0f) << "the zapped strand takes no part";
        EXPECT_EQ(g0[5 * v + i], V3(0, 0, 0));
    }

    ASSERT_TRUE(fur.buildMotionPoseAtSample(1, false));
    // The strands did follow the surface rigidly.
    ASSERT_LT(largestDistance(positions(fur.fur()), g.moved(1)), 1e-4f);
    fur.buildLocalDensitiesAtCurrentPose(d1, g1, strands, n);
    ASSERT_EQ(d1.size(), n * v);
    for (std::size_t k = 0; k < n * v; ++k) {
        EXPECT_NEAR(d1[k], d0[k], 1e-4f + 1e-3f * d0[k]) << "vertex " << k;
        EXPECT_LT(length(g1[k] - turn(motion, g0[k])), 2e-3f) << "vertex " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, LocalDensities, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "FromTheGroomPose" : "AtTheCurrentPose"; });

// Both ways give the same densities at the groom pose.
TEST(LocalDensitiesAgree, AtTheGroomPose) {
    std::vector<std::vector<float>> densities;
    for (bool groomPoseOnly : {false, true}) {
        MovingGroom g({shift(0, 0, 0)});
        g.archive.furOutputLocalDensitiesToken = true;
        g.archive.furLocalDensityCRefOnly = groomPoseOnly;
        g.archive.furLocalDensityRadius = 0.8f;
        PlainRenderFur fur;
        ASSERT_TRUE(fur.construct(flatString(g.archive), ""));
        std::vector<float> d;
        std::vector<V3> gradients;
        fur.buildLocalDensitiesAtCurrentPose(d, gradients, fur.fur().strands().data(), g.n);
        densities.push_back(d);
    }
    ASSERT_EQ(densities[0].size(), densities[1].size());
    for (std::size_t k = 0; k < densities[0].size(); ++k) EXPECT_NEAR(densities[0][k], densities[1][k], 1e-6f);
}

}  // namespace
