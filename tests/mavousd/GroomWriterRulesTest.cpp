// The rules of the groom writers and readers that need no scene: clump records into per-strand
// clump ids, region names from attribute names, the half values of fraction and colour bytes, the
// debris scale profile, the deformation profile and extent of the skinning writers, and which
// names the import chaser lets into the MEL it runs.
#include <pxr/base/gf/half.h>
#include <pxr/base/gf/vec3f.h>

#include <gtest/gtest.h>
#include <mavotest/Process.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>
#include <vector>

#include "MavoDebrisPrimWriter.h"
#include "MavoExportChaser.h"
#include "MavoFurNodePrimWriter.h"
#include "MavoImportChaser.h"
#include "MavoPrimWriterSupport.h"
#include "MavoSkinningPrimWriters.h"
#include "MavoStrandAttrExport.h"
#include "YMavoSkinningSurfaceCtrl.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

std::vector<int> ids(const VtArray<int>& a) { return std::vector<int>(a.begin(), a.end()); }

TEST(ClumpIdsTest, RecordsGiveEachStrandItsClump) {
    struct Case {
        std::vector<int> records;
        std::size_t strands;
        std::vector<int> expected;
        std::size_t outside;
    };
    const Case cases[] = {
        // The record of count 0 is clump 1 and covers nothing.
        {{2, 0, 3, 0, 1, 4}, 5, {0, -1, -1, 0, 2}, 0},
        // A count running past the data is cut at its end.
        {{5, 1, 2}, 4, {-1, 0, 0, -1}, 0},
        // Indices outside the strands are left out and counted, never written.
        {{3, -1, 9, 2}, 3, {-1, -1, 0}, 2},
        // A damaged index does not size the array: the groom does.
        {{1, 2147483647, 1, 1}, 2, {-1, 1}, 1},
        {{1, 7}, 0, {}, 1},
        {{}, 3, {-1, -1, -1}, 0},
        {{}, 0, {}, 0},
    };
    for (const Case& c : cases) {
        std::size_t outside = 99;
        EXPECT_EQ(ids(MavoUsd::ClumpIdsFromRecords(c.records, c.strands, &outside)), c.expected) << c.records.size();
        EXPECT_EQ(outside, c.outside) << c.records.size();
    }
}

TEST(ClumpIdsTest, RegionNamesSkipTheEleventhCharacter) {
    EXPECT_EQ(MavoUsd::ClumpRegionName("clumpIndex"), "default");
    EXPECT_EQ(MavoUsd::ClumpRegionName("clumpIndex_back"), "back");
    EXPECT_EQ(MavoUsd::ClumpRegionName("clumpIndexes"), "s");
    EXPECT_EQ(MavoUsd::ClumpRegionName("clumpIndex_"), "");
}

TEST(ClumpIdsTest, EqualArraysHashEquallyAndOrderMatters) {
    VtArray<int> a{0, -1, 2}, b{0, -1, 2}, c{2, -1, 0}, d{0, -1};
    EXPECT_EQ(MavoUsd::ClumpIdsHash(a), MavoUsd::ClumpIdsHash(b));
    EXPECT_NE(MavoUsd::ClumpIdsHash(a), MavoUsd::ClumpIdsHash(c));
    EXPECT_NE(MavoUsd::ClumpIdsHash(a), MavoUsd::ClumpIdsHash(d));
}

// numpy.float16(b * numpy.float32(1/255)) and numpy.float16(numpy.float32(b) / 255).
TEST(StrandAttrExportTest, FractionAndColourBytesBecomeTheNearestHalves) {
    EXPECT_EQ(MavoUsd::fractionByteAsHalf(0), 0.0f);
    EXPECT_EQ(MavoUsd::fractionByteAsHalf(128), 0.501953125f);
    EXPECT_EQ(MavoUsd::fractionByteAsHalf(255), 1.0f);
    EXPECT_EQ(MavoUsd::colourByteAsHalf(255), 1.0f);
    EXPECT_EQ(MavoUsd::colourByteAsHalf(0), 0.0f);
    EXPECT_EQ(MavoUsd::colourByteAsHalf(51), 0.199951171875f);
    // Every byte: the half nearest the single-precision value.
    for (int b = 0; b < 256; ++b) {
        const float f = float(b) / 255.0f;
        const float h = MavoUsd::colourByteAsHalf(std::uint8_t(b));
        EXPECT_EQ(h, float(GfHalf(f)));
        EXPECT_LE(std::fabs(h - f), 1.0f / 2048.0f) << b;
    }
}

// The same for every byte against numpy's float16 of the two single-precision quotients.
TEST(StrandAttrExportTest, EveryByteMatchesNumpysHalf) {
    ASSERT_TRUE(mavotest::haveProgram(mavotest::systemPython()));
    const char* script = R"PY(
import numpy as np
for b in range(256):
    f = np.float16(np.float32(b) * np.float32(1.0 / 255.0))
    c = np.float16(np.float32(b) / np.float32(255.0))
    print(repr(float(f)), repr(float(c)))
)PY";
    const auto rows = mavotest::pythonRows(script);
    ASSERT_EQ(rows.size(), 256u);
    for (int b = 0; b < 256; ++b) {
        EXPECT_EQ(MavoUsd::fractionByteAsHalf(std::uint8_t(b)), float(rows[std::size_t(b)][0])) << b;
        EXPECT_EQ(MavoUsd::colourByteAsHalf(std::uint8_t(b)), float(rows[std::size_t(b)][1])) << b;
    }
}

TEST(DebrisWriterTest, TheScaleProfileSwapsPositionAndValue) {
    const auto elements = [](const std::string& text) {
        std::vector<std::vector<float>> out;
        for (const GfVec3f& v : MavoUsd::ParseScaleProfile(text)) out.push_back({v[0], v[1], v[2]});
        return out;
    };
    using V = std::vector<std::vector<float>>;
    EXPECT_EQ(elements("0 1 1 1 1 1"), (V{{1, 0, 1}, {1, 1, 1}}));
    EXPECT_EQ(elements("0.25 0.5 2 0.75"), (V{{0.5f, 0.25f, 2}}));
    EXPECT_EQ(elements("0.25 0.5 2 0.75 1"), (V{{0.5f, 0.25f, 2}}));
    EXPECT_EQ(elements(""), V{});
    EXPECT_EQ(elements("x 1 2 3"), V{});
    // Commas stop the parsing at the first one.
    EXPECT_EQ(elements("0, 1, 1"), V{});
    EXPECT_EQ(elements("1 2 3,4 5 6"), (V{{2, 1, 3}}));
}

TEST(SkinningWriterTest, ProfilesDropTrailingFloatsAndEmptyExtentsStayInverted) {
    const float seven[] = {1, 2, 3, 4, 5, 6, 7};
    const VtArray<GfVec3f> profile = MavoUsd::ProfileTriples(seven, 7);
    ASSERT_EQ(profile.size(), 2u);
    EXPECT_EQ(profile[1], GfVec3f(4, 5, 6));
    const VtArray<GfVec3f> empty = MavoUsd::PointsExtent(VtArray<GfVec3f>());
    const float big = std::numeric_limits<float>::max();
    ASSERT_EQ(empty.size(), 2u);
    EXPECT_EQ(empty[0], GfVec3f(big));
    EXPECT_EQ(empty[1], GfVec3f(-big));
    const VtArray<GfVec3f> some = MavoUsd::PointsExtent(VtArray<GfVec3f>{GfVec3f(1, -2, 3), GfVec3f(-1, 2, 0)});
    EXPECT_EQ(some[0], GfVec3f(-1, -2, 0));
    EXPECT_EQ(some[1], GfVec3f(1, 2, 3));
}

// Pairs come from pieces split at commas and trimmed; only Maya node names and DAG paths may
// reach the MEL text.
// Surfaces 0 and 2 have points, surface 1 has faces but no bind pose: its faces (and surface 2's)
// follow the four points of surface 0, the only ones written before them.
TEST(SkinningWriterTest, FaceIndicesFollowThePointsWrittenBeforeTheirSurface) {
    YMavoSkinning::SurfaceController controller;
    controller.initializeNumSurfaces(3);
    const std::uint32_t quadSizes[] = {4}, quad[] = {0, 1, 2, 3};
    const std::uint32_t pairSizes[] = {3, 3}, pair[] = {0, 1, 2, 0, 2, 3};
    ASSERT_TRUE(controller.resetSurfaceTopo(0, quadSizes, quad, 1));
    ASSERT_TRUE(controller.resetSurfaceTopo(1, pairSizes, pair, 2));
    ASSERT_TRUE(controller.resetSurfaceTopo(2, quadSizes, quad, 1));
    const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
    controller.updateSurfaceVertices(0, points, 3, nullptr);
    controller.updateSurfaceVertices(2, points, 3, nullptr);
    controller.updateRestPoseFromCurrentPose(nullptr);
    std::size_t count = 0;
    ASSERT_TRUE(controller.getBindPoseControlCVs(0, &count));
    ASSERT_EQ(count, 4u);
    controller.getBindPoseControlCVs(1, &count);
    ASSERT_EQ(count, 0u) << "the surface without points has no bind pose";
    ASSERT_TRUE(controller.getBindPoseControlCVs(2, &count));
    ASSERT_EQ(count, 4u);

    const MavoUsd::SkinningMeshTopology t = MavoUsd::SkinningMeshTopologyOf(controller);
    EXPECT_EQ(ids(t.faceCounts), (std::vector<int>{1, 2, 1}));
    EXPECT_EQ(ids(t.faceVertexCounts), (std::vector<int>{4, 3, 3, 4}));
    EXPECT_EQ(ids(t.faceVertexIndices), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 4, 6, 7, 4, 5, 6, 7}));
}

// The faces make a mesh only with the current control points they reach: three surfaces of four
// corners each, with points read for all three (the faces reach point 11 of 12), for surfaces 0 and
// 2 (the faces reach point 7 of 8, but surface 1's quad would index surface 2's points), for
// surface 0 only (surface 2's quad then reaches point 7 of 4), or for none.
TEST(SkinningWriterTest, FacesPastTheCurrentControlPointsAreNamed) {
    struct Case {
        std::vector<int> withPoints;
        std::string why;
    };
    const Case cases[] = {
        {{0, 1, 2}, ""},
        {{0, 2},
         "[MavoSkinningPrimWriter] the faces of its primitive 1 reach its point 3 but it holds 0 current "
         "control "
         "points"},
        {{0},
         "[MavoSkinningPrimWriter] its faces reach point 7 but the controller holds 4 current control "
         "points"},
        {{},
         "[MavoSkinningPrimWriter] its faces reach point 3 but the controller holds 0 current control "
         "points"},
    };
    for (const Case& c : cases) {
        YMavoSkinning::SurfaceController controller;
        controller.initializeNumSurfaces(3);
        const std::uint32_t quadSizes[] = {4}, quad[] = {0, 1, 2, 3};
        for (std::size_t s = 0; s < 3; ++s) ASSERT_TRUE(controller.resetSurfaceTopo(s, quadSizes, quad, 1));
        const float points[] = {0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0};
        for (const int s : c.withPoints) controller.updateSurfaceVertices(std::size_t(s), points, 3, nullptr);
        controller.updateRestPoseFromCurrentPose(nullptr);
        EXPECT_EQ(std::string(MavoUsd::SkinningFacesBeyondPoints(controller).asChar()), c.why) << c.withPoints.size();
    }
}

TEST(ImportChaserTest, OnlyNodeNamePairsAreKept) {
    using M = std::map<std::string, std::string>;
    EXPECT_EQ(MavoUsd::ParseCurves2MavoInput("c1=m1, c2=m2"), (M{{"c1", "m1"}, {"c2", "m2"}}));
    EXPECT_EQ(MavoUsd::ParseCurves2MavoInput("c1=m1,c1=m2"), (M{{"c1", "m2"}}));
    EXPECT_EQ(MavoUsd::ParseCurves2MavoInput("c1=m1=x,c2,=,"), (M{{"", ""}}));
    EXPECT_EQ(MavoUsd::ParseCurves2MavoInput(""), M{});
    EXPECT_EQ(MavoUsd::ParseCurves2MavoInput(" c1 = m1 "), (M{{"c1 ", " m1"}}));
    for (const char* good : {"curve1", "|group1|curve1", "ns:curve1", "|ns:grp|ns:curve_2", "_c"})
        EXPECT_TRUE(MavoUsd::IsMayaNodeName(good)) << good;
    for (const char* bad : {"", "c1;delete all", "c1\"", "c 1", "1curve", "c1|", "c1||c2", "$x", "`ls`", "c1 ",
                            "a'b", "c1\n"})
        EXPECT_FALSE(MavoUsd::IsMayaNodeName(bad)) << bad;
}

}  // namespace
