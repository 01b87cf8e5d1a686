// Level of detail, the strand snapshot and the deformers' position cache.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "FurTestSupport.h"
#include "YMavoFur.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace {

using V3 = Yvec3<float>;

TEST(YMavoFurLod, LevelFromArea) {
    YMavoFur fur(nullptr, 3);
    EXPECT_EQ(1.0f, fur.calculateLOD(1.0f)) << "off";
    fur.lodOn() = true;
    EXPECT_NEAR(1.0f, fur.calculateLOD(15000.0f), 1e-6f);
    EXPECT_NEAR(0.5f, fur.calculateLOD(7500.0f), 1e-6f);
    EXPECT_EQ(1.0f, fur.calculateLOD(1e9f)) << "clamped";
    EXPECT_EQ(0.0f, fur.calculateLOD(0.0f));
    // At aggressiveness 1.5 the exponent is -0.30103 / log10(0.75), about 2.41.
    fur.lodAggressiveness() = 1.5f;
    EXPECT_NEAR(std::pow(0.5, -0.30103 / std::log10(0.75)), fur.calculateLOD(7500.0f), 1e-5);
}

TEST(YMavoFurLod, AggressivenessOutsideTheOpenRangeIsRefused) {
    YMavoFur fur(nullptr, 3);
    fur.lodOn() = true;
    for (float a : {2.0f, 3.0f, -1.0f, std::numeric_limits<float>::quiet_NaN()}) {
        fur.lodAggressiveness() = a;
        furtest::MessageCapture messages;
        EXPECT_EQ(1.0f, fur.calculateLOD(100.0f)) << a;
        EXPECT_NE(std::string::npos,
                  messages.warnings().find("YMavoFur::calculateLOD() - level-of-detail aggressiveness"))
            << a;
    }
    // Aggressiveness 0 gives exponent 0: everything at full detail, nothing to refuse.
    fur.lodAggressiveness() = 0.0f;
    furtest::MessageCapture messages;
    EXPECT_EQ(1.0f, fur.calculateLOD(100.0f));
    EXPECT_EQ("", messages.warnings());
}

TEST(YMavoFurLod, WidthScaleKeepsWidensAndFades) {
    YMavoFur fur(nullptr, 3);
    EXPECT_EQ(1.0f, fur.calculateLODStrandWidthScale(0, 0.5f)) << "no strands";
    furtest::setGrid(fur, 2, 2);
    furtest::grow(fur, 100);
    for (std::size_t k = 0; k < 100; ++k) EXPECT_EQ(1.0f, fur.calculateLODStrandWidthScale(k, 1.0f));
    for (std::size_t k = 0; k < 100; ++k) {
        const float f = k / 100.0f;
        const float got = fur.calculateLODStrandWidthScale(k, 0.5f);
        if (f < 0.4f)
            EXPECT_EQ(2.0f, got) << k;
        else if (f > 0.6f)
            EXPECT_EQ(0.0f, got) << k;
        else
            EXPECT_NEAR(2.0f * (1.0f - (f - 0.4f) / 0.2f), got, 1e-5f) << k;
    }
    // Widening is capped by the maximum scaling; an empty fade band keeps the strand on the cut.
    EXPECT_FLOAT_EQ(1.0f / 0.05f, fur.calculateLODStrandWidthScale(0, 0.0f));
    fur.lodMaxTransition() = 0.0f;
    EXPECT_EQ(2.0f, fur.calculateLODStrandWidthScale(50, 0.5f));
    EXPECT_EQ(0.0f, fur.calculateLODStrandWidthScale(51, 0.5f));
}

class Snapshot : public ::testing::Test {
protected:
    void SetUp() override {
        furtest::makeTorus(fur.subd(), 8, 6);
        fur.setSurface(YMavoFur::DoRebuildSubd, YMavoFur::DoRebuildF1DataList);
        furtest::grow(fur, 60);
        // Bend the strands so that their shapes are not along the normal.
        for (YMavoStrand* s : fur.strands())
            for (int i = 1; i < 4; ++i) s->vertices()[i] += V3(0.1f * i * i, 0.05f * i, -0.02f * i);
    }
    YMavoFur fur{nullptr, 4};
};

TEST_F(Snapshot, CaptureAndRestoreWithUnchangedFramesGivesTheStrandsBack) {
    const std::vector<V3> before(fur.vertexBuffer().positions.begin(), fur.vertexBuffer().positions.end());
    fur.captureStrandsToSnapshot();
    EXPECT_EQ(240u, fur.strandsSnapshotSize());
    for (V3& p : fur.vertexBuffer().positions) p = V3(0, 0, 0);
    fur.restoreStrandsFromSnapshot();
    for (std::size_t i = 0; i < before.size(); ++i)
        EXPECT_NEAR(0.0f, (before[i] - fur.vertexBuffer().positions[i]).length(), 2e-5f);
}

TEST_F(Snapshot, RestoreCarriesEveryStrandWithItsRootFrame) {
    fur.captureStrandsToSnapshot();
    // Move and turn the surface, then refresh the root frames.
    YMavoSubd& s = fur.subd();
    for (std::uint32_t v = 0; v < s.numHullVertices(); ++v) {
        V3& p = s.vertices[v];
        p = V3(-p.y, p.x, 1.5f * p.z + 2.0f);
    }
    s.updateLimitVertices();
    for (YMavoStrand* strand : fur.strands()) strand->updateRootSubdMatrix(nullptr);
    fur.restoreStrandsFromSnapshot();
    const auto& snapshot = fur.strandsSnapshot().vertices;
    for (const YMavoStrand* strand : fur.strands()) {
        const YMavoAffineMatrix<float>& m = strand->rootSubdMatrix();
        EXPECT_NEAR(0.0f, (strand->vertices()[0] - strand->calculateSurfacePosition()).length(), 1e-4f);
        for (std::size_t i = 0; i < 4; ++i) {
            const V3 local = snapshot[strand->index() * 4 + i];
            const V3 want = m.translation + local.x * m.xAxis + local.y * m.yAxis + local.z * m.zAxis;
            EXPECT_NEAR(0.0f, (want - strand->vertices()[i]).length(), 1e-5f);
        }
    }
}

TEST_F(Snapshot, RestoreAfterAddingStrandsIsRefused) {
    fur.captureStrandsToSnapshot();
    fur.startUpdatingStrands();
    fur.addRandomStraightStrands(1, nullptr);
    EXPECT_EQ(0u, fur.strandsSnapshotSize()) << "a change of the strand count clears it";
    fur.captureStrandsToSnapshot();
    fur.resetNumStrands(fur.numStrands());
    fur.captureStrandsToSnapshot();
    fur.vertexBuffer().resize(fur.vertexBuffer().size() + 4);
    const V3 kept = fur.vertexBuffer().positions[7];
    furtest::MessageCapture messages;
    fur.restoreStrandsFromSnapshot();
    EXPECT_EQ("YMavoFur::restoreStrandsFromSnapshot() -- Failed to restore strands from snapshot. \n",
              messages.errors());
    EXPECT_EQ(kept, fur.vertexBuffer().positions[7]);
}

TEST_F(Snapshot, RootExtensionsFollowTheStrands) {
    fur.numRootExtensionVerticesPerStrand() = 2;
    fur.rootExtensionBuffer().resize(120);
    for (std::size_t i = 0; i < 120; ++i)
        fur.rootExtensionBuffer().positions[i] = fur.vertexBuffer().positions[2 * i];
    fur.captureStrandsToSnapshot();
    EXPECT_EQ(240u, fur.strandsSnapshotSize());
    EXPECT_EQ(360u, fur.strandsSnapshot().vertices.size());
    for (V3& p : fur.rootExtensionBuffer().positions) p = V3(0, 0, 0);
    fur.restoreStrandsFromSnapshot();
    for (std::size_t i = 0; i < 120; ++i)
        EXPECT_NEAR(0.0f,
                    (fur.rootExtensionBuffer().positions[i] - fur.vertexBuffer().positions[2 * i]).length(),
                    2e-5f);
}

TEST_F(Snapshot, RootExtensionsNotYetBuiltAreHeldAsZeros) {
    // A snapshot taken over a larger one reuses its storage; the extension slots the short
    // buffer cannot fill hold zeros, not what the earlier snapshot left there.
    fur.numRootExtensionVerticesPerStrand() = 2;
    fur.rootExtensionBuffer().resize(120);
    for (V3& p : fur.rootExtensionBuffer().positions) p = V3(3.0f, 4.0f, 5.0f);
    fur.captureStrandsToSnapshot();
    fur.rootExtensionBuffer().resize(10);
    fur.captureStrandsToSnapshot();
    const auto& vertices = fur.strandsSnapshot().vertices;
    ASSERT_EQ(360u, vertices.size());
    for (std::size_t i = 240; i < 360; ++i) EXPECT_EQ(V3(0, 0, 0), vertices[i]) << i;
}

TEST_F(Snapshot, DeformerCacheHoldsWholeStrands) {
    EXPECT_EQ(nullptr, fur.getTransformedStrandCache(0));
    fur.captureTransformedStrandsForDeformers();
    ASSERT_NE(nullptr, fur.getTransformedStrandCache(59));
    EXPECT_EQ(fur.strand(59)->vertices()[0], *fur.getTransformedStrandCache(59));
    EXPECT_EQ(nullptr, fur.getTransformedStrandCache(60));
}

}  // namespace
