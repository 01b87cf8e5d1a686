// Re-rooting and root-frame updates give, bit for bit, each strand's own surface frame and the
// vertices carried through it, whatever the thread count, fur size or order of calls, and the box of
// the strands they leave behind.

#include <gtest/gtest.h>
#include <omp.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurBBox.h"
#include "YMavoFurReroot.h"
#include "YMavoFurRootExtensions.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace {

struct Case {
    const char* name;
    std::size_t strands;  // 4096 and more run in parallel
    int threads;
    bool fromSnapshot;
    bool displayedOnly;
    float shapeScale;
};

const Case kCases[] = {
    {"SerialInPlace", 700, 1, false, false, 1.0f},
    {"SerialSnapshotScaled", 700, 1, true, false, 1.5f},
    {"ParallelInPlace", 9000, 7, false, false, 1.0f},
    {"ParallelSnapshot", 9000, 16, true, false, 0.5f},
    {"ParallelDisplayedOnly", 9000, 3, false, true, 1.0f},
};

class RerootExact : public ::testing::TestWithParam<Case> {
protected:
    struct ThreadCount {
        int old = omp_get_max_threads();
        explicit ThreadCount(int n) { omp_set_num_threads(n); }
        ~ThreadCount() { omp_set_num_threads(old); }
    };

    static std::unique_ptr<YMavoFur> makeFur(std::size_t strands) {
        auto fur = std::make_unique<YMavoFur>(nullptr, 12);
        growthtest::setSheet(*fur, 9, 7, 0.3f);
        growthtest::addStraight(*fur, strands);
        growthtest::groom(*fur);
        // Disabled strands here and there, the first and last among them.
        for (std::size_t i = 0; i < fur->numStrands(); i += 13) fur->strand(i)->isRootEnabled(false);
        fur->strand(fur->numStrands() - 1)->isRootEnabled(false);
        YMavoFurRootExtensions::updateRootExtensions(*fur, 0.2f, 30.0f, 4);
        return fur;
    }

    // The case's fur with `shown` of its strands displayed when only those move, its snapshot taken
    // when the case re-roots from one.
    static std::unique_ptr<YMavoFur> makeCaseFur(const Case& c, float shown) {
        std::unique_ptr<YMavoFur> fur = makeFur(c.strands);
        fur->displayDensityScale(c.displayedOnly ? shown : 1.0f);
        if (c.fromSnapshot) fur->captureStrandsToSnapshot();
        return fur;
    }

    static void moveSurface(YMavoFur& fur, float amplitude, float angle) {
        const std::vector<float> points =
            growthtest::sheetPoints(9, 7, amplitude, angle, Yvec3<float>(0.3f, 1.0f, -0.7f));
        fur.subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
        fur.subd().updateLimitVertices();
        fur.setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DontRebuildF1DataList);
    }

    // p in frame `from` carried into frame `to` (or q already in root space when from is null).
    static Yvec3<float> carry(const YMavoAffineMatrix<float>* from, const YMavoAffineMatrix<float>& to,
                              const Yvec3<float>& p, float scale) {
        Yvec3<float> q = p;
        if (from) {
            const Yvec3<float> d = p - from->translation;
            q = Yvec3<float>(y_dot(d, from->xAxis), y_dot(d, from->yAxis), y_dot(d, from->zAxis));
        }
        return to.translation + scale * (to.xAxis * q.x + to.yAxis * q.y + to.zAxis * q.z);
    }

    // Re-roots and checks every strand against its own surface frame, strand by strand.
    static void rerootAndCheck(YMavoFur& fur, const Case& c, float amplitude, float angle) {
        const std::size_t n = fur.numVerticesPerStrand(), m = fur.numRootExtensionVerticesPerStrand();
        const auto vertices = fur.vertexBuffer().positions;
        const auto extensions = fur.rootExtensionBuffer().positions;
        const std::vector<YMavoAffineMatrix<float>> frames = fur.attributes().rootSubdMatrixAttr()->values();
        const auto& saved = fur.strandsSnapshot().vertices;
        moveSurface(fur, amplitude, angle);
        YMavoFurReroot::rerootStrands(fur, nullptr, c.shapeScale, c.displayedOnly, c.fromSnapshot, false);

        const std::size_t count = c.displayedOnly ? fur.numStrands() / 2 : fur.numStrands();
        std::size_t moved = 0;
        for (std::size_t i = 0; i < fur.numStrands(); ++i) {
            const YMavoStrand& s = *fur.strand(i);
            const bool moves = !c.displayedOnly || (i < count && s.isRootEnabled());
            const YMavoAffineMatrix<float> expected = moves ? s.calculateSurfaceMatrix() : frames[i];
            ASSERT_TRUE(s.rootSubdMatrix() == expected) << "strand " << i;
            moved += moves;
            for (std::size_t k = 0; k < n + m; ++k) {
                const bool extension = k >= n;
                const std::size_t at = extension ? i * m + k - n : i * n + k;
                const Yvec3<float>& before = extension ? extensions[at] : vertices[at];
                Yvec3<float> want = before;
                if (moves && c.fromSnapshot)
                    want = carry(nullptr, expected, saved[extension ? fur.numStrands() * n + at : at],
                                 c.shapeScale);
                else if (moves)
                    want = carry(&frames[i], expected, before, c.shapeScale);
                const Yvec3<float>& got =
                    extension ? fur.rootExtensionBuffer().positions[at] : fur.vertexBuffer().positions[at];
                ASSERT_TRUE(got == want) << "strand " << i << " vertex " << k;
            }
        }
        EXPECT_GT(moved, count / 2);
    }

    // The deformers' copy holds every strand's vertices, bit for bit as the buffer now holds them.
    static void expectDeformersSeePositions(const YMavoFur& fur) {
        const std::size_t n = fur.numVerticesPerStrand();
        const auto& positions = fur.vertexBuffer().positions;
        ASSERT_EQ(fur.numStrands() * n, positions.size());
        for (std::size_t i = 0; i < fur.numStrands(); ++i) {
            const Yvec3<float>* cached = fur.getTransformedStrandCache(i);
            ASSERT_NE(nullptr, cached) << "strand " << i;
            for (std::size_t k = 0; k < n; ++k)
                ASSERT_TRUE(cached[k] == positions[i * n + k]) << "strand " << i << " vertex " << k;
        }
        EXPECT_EQ(nullptr, fur.getTransformedStrandCache(fur.numStrands()));
    }
};

TEST_P(RerootExact, EveryStrandFollowsItsOwnSurfaceFrame) {
    const Case& c = GetParam();
    ThreadCount threads(c.threads);
    std::unique_ptr<YMavoFur> fur = makeCaseFur(c, 0.5f);
    rerootAndCheck(*fur, c, 0.6f, 0.3f);
    // A smaller and a larger fur re-rooted in between must leave nothing behind for this one.
    for (std::size_t other : {c.strands / 3, c.strands * 2}) {
        std::unique_ptr<YMavoFur> between = makeFur(other);
        moveSurface(*between, 0.5f, -0.2f);
        YMavoFurReroot::rerootStrands(*between, nullptr, 1.0f, false, false, false);
        rerootAndCheck(*fur, c, 0.2f + 0.1f * float(other % 3), -0.1f);
    }
}

TEST_P(RerootExact, RootMatricesAreEachStrandsSurfaceFrame) {
    const Case& c = GetParam();
    ThreadCount threads(c.threads);
    std::unique_ptr<YMavoFur> fur = makeFur(c.strands);
    moveSurface(*fur, 0.9f, 0.4f);
    const std::vector<YMavoAffineMatrix<float>> frames = fur->attributes().rootSubdMatrixAttr()->values();
    for (bool enabledOnly : {true, false}) {
        YMavoFurReroot::updateAllRootSubdMatrices(*fur, enabledOnly);
        for (std::size_t i = 0; i < fur->numStrands(); ++i) {
            const YMavoStrand& s = *fur->strand(i);
            const bool updated = !enabledOnly || s.isRootEnabled();
            ASSERT_TRUE(s.rootSubdMatrix() == (updated ? s.calculateSurfaceMatrix() : frames[i]))
                << "strand " << i << (enabledOnly ? " (enabled only)" : "");
        }
    }
}

// The box by hand: every vertex of every strand whose root and mask are enabled, one after the other.
Ybbox3<float> bruteForceBox(const YMavoFur& fur) {
    Ybbox3<float> box;
    for (std::size_t i = 0; i < fur.numStrands(); ++i) {
        const YMavoStrand* strand = fur.strand(i);
        if (!strand->isRootEnabled() || !strand->isMaskEnabled()) continue;
        for (std::size_t k = 0; k < fur.numVerticesPerStrand(); ++k) {
            const Yvec3<float>& p = strand->vertices()[k];
            for (int a = 0; a < 3; ++a) {
                box.min[a] = std::min(box.min[a], p[a]);
                box.max[a] = std::max(box.max[a], p[a]);
            }
        }
    }
    return box;
}

// Equal coordinates, signs of zeros included.
void expectSameBox(const Ybbox3<float>& expected, const Ybbox3<float>& actual) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(expected.min[a], actual.min[a]) << "axis " << a;
        EXPECT_EQ(expected.max[a], actual.max[a]) << "axis " << a;
        EXPECT_EQ(std::signbit(expected.min[a]), std::signbit(actual.min[a])) << "axis " << a;
        EXPECT_EQ(std::signbit(expected.max[a]), std::signbit(actual.max[a])) << "axis " << a;
    }
}

// Re-rooting leaves the strand box of the vertices it just moved: a request walks nothing again.
TEST_P(RerootExact, LeavesTheBoxOfTheEnabledStrandsAsTheyNowStand) {
    const Case& c = GetParam();
    Ybbox3<float> first;
    // Each mask pattern on the case's thread count, then on one thread: the boxes must not differ.
    for (const std::size_t maskEvery : {std::size_t(7), std::size_t(0), std::size_t(1)}) {
        for (const int count : {c.threads, 1}) {
            ThreadCount threads(count);
            std::unique_ptr<YMavoFur> fur = makeFur(c.strands);
            for (std::size_t i = 0; maskEvery && i < fur->numStrands(); i += maskEvery)
                fur->strand(i)->isMaskEnabled(false);
            // A quarter shown: the strands past it keep their vertices and still count.
            fur->displayDensityScale(c.displayedOnly ? 0.25f : 1.0f);
            if (c.fromSnapshot) fur->captureStrandsToSnapshot();
            for (const float amplitude : {0.9f, 0.4f}) {
                moveSurface(*fur, amplitude, 0.3f);
                YMavoFurReroot::rerootStrands(*fur, nullptr, c.shapeScale, c.displayedOnly, c.fromSnapshot,
                                              false);
                EXPECT_FALSE(fur->strandBoundingBoxIsDirty());
                const Ybbox3<float> expected = bruteForceBox(*fur);
                expectSameBox(expected, fur->strandBoundingBox());
                EXPECT_EQ(maskEvery == 1, fur->strandBoundingBox().isempty());
                // The union with the surface box follows the handed-over box.
                Ybbox3<float> both = fur->surfaceBoundingBox();
                YMavoFurBBox::GrowByBox(both, expected);
                expectSameBox(both, fur->boundingBox());
            }
            if (count == c.threads) first = fur->strandBoundingBox();
            else expectSameBox(first, fur->strandBoundingBox());
        }
    }
}

// The deformers' copy of the positions taken by a re-root is every vertex as the re-root left it,
// shown or not, on any thread count, and stays so from one call to the next.
TEST_P(RerootExact, HandsTheDeformersEveryVertexAsItLeavesIt) {
    const Case& c = GetParam();
    ThreadCount threads(c.threads);
    std::unique_ptr<YMavoFur> fur = makeCaseFur(c, 0.25f);
    for (const float amplitude : {0.9f, 0.4f}) {
        moveSurface(*fur, amplitude, 0.3f);
        YMavoFurReroot::rerootStrands(*fur, nullptr, c.shapeScale, c.displayedOnly, c.fromSnapshot, true);
        expectDeformersSeePositions(*fur);
    }
}

// Wrapped strands move again after the pass: their box comes from the fur's own walk, after the blend.
class RerootExactWrapped : public RerootExact {};

// The deformers see wrapped strands where the blend left them, not where the pass put them.
TEST_F(RerootExactWrapped, DeformersSeeWrappedStrandsWhereTheBlendLeftThem) {
    ThreadCount threads(4);
    std::unique_ptr<YMavoFur> fur = makeFur(3000);
    fur->captureStrandsWrapData(false);
    moveSurface(*fur, 0.8f, 0.3f);
    fur->rerootStrands(1.0f, false, false, true);
    expectDeformersSeePositions(*fur);
}

TEST_F(RerootExactWrapped, WrappedStrandsAreBoxedWhereTheBlendLeftThem) {
    ThreadCount threads(4);
    std::unique_ptr<YMavoFur> fur = makeFur(3000);
    fur->captureStrandsWrapData(false);
    moveSurface(*fur, 0.8f, 0.3f);
    fur->rerootStrands(1.0f, false, false, false);
    EXPECT_TRUE(fur->strandBoundingBoxIsDirty());
    expectSameBox(bruteForceBox(*fur), fur->strandBoundingBox());
}

INSTANTIATE_TEST_SUITE_P(Cases, RerootExact, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

}  // namespace
