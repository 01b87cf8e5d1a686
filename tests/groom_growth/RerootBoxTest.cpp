// The strand box that re-rooting leaves behind: the box of the enabled strands' vertices as they now
// stand, exactly, on any thread count, without the fur walking them again.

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
#include "YMavoFurWrap.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"

namespace {

struct Case {
    const char* name;
    std::size_t strands;  // 4096 and more run in parallel
    int threads;
    bool fromSnapshot;
    bool displayedOnly;
    std::size_t maskEvery;  // every k-th strand masked out (0: none)
};

const Case kCases[] = {
    {"Serial", 700, 1, false, false, 7},
    {"SerialSnapshot", 700, 1, true, false, 5},
    {"ParallelInPlace", 9000, 7, false, false, 7},
    {"ParallelSnapshot", 9000, 16, true, false, 3},
    // A quarter of the strands shown: the rest keep their vertices and still count.
    {"ParallelDisplayedOnly", 9000, 3, true, true, 11},
    {"NothingMaskedManyThreads", 9000, 16, false, false, 0},
    {"EverythingMasked", 2000, 4, false, false, 1},
};

struct ThreadCount {
    int old = omp_get_max_threads();
    explicit ThreadCount(int n) { omp_set_num_threads(n); }
    ~ThreadCount() { omp_set_num_threads(old); }
};

std::unique_ptr<YMavoFur> makeFur(const Case& c) {
    auto fur = std::make_unique<YMavoFur>(nullptr, 12);
    growthtest::setSheet(*fur, 9, 7, 0.3f);
    growthtest::addStraight(*fur, c.strands);
    growthtest::groom(*fur);
    // Root-disabled strands still move when every strand is re-rooted, but never count in the box.
    for (std::size_t i = 0; i < fur->numStrands(); i += 13) fur->strand(i)->isRootEnabled(false);
    if (c.maskEvery)
        for (std::size_t i = 0; i < fur->numStrands(); i += c.maskEvery) fur->strand(i)->isMaskEnabled(false);
    if (c.displayedOnly) fur->displayDensityScale(0.25f);
    return fur;
}

void moveSurface(YMavoFur& fur, float amplitude, float angle) {
    const std::vector<float> points =
        growthtest::sheetPoints(9, 7, amplitude, angle, Yvec3<float>(0.3f, 1.0f, -0.7f));
    fur.subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
    fur.subd().updateLimitVertices();
    fur.setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DontRebuildF1DataList);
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

void expectSameBox(const Ybbox3<float>& expected, const Ybbox3<float>& actual) {
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(expected.min[a], actual.min[a]) << "axis " << a;
        EXPECT_EQ(expected.max[a], actual.max[a]) << "axis " << a;
    }
}

class RerootBox : public ::testing::TestWithParam<Case> {};

TEST_P(RerootBox, TheBoxLeftByReRootingIsTheBoxOfTheEnabledStrandsAsTheyNowStand) {
    const Case& c = GetParam();
    const ThreadCount threads(c.threads);
    std::unique_ptr<YMavoFur> fur = makeFur(c);
    if (c.fromSnapshot) fur->captureStrandsToSnapshot();
    const std::vector<Yvec3<float>> before(fur->vertexBuffer().positions.begin(),
                                           fur->vertexBuffer().positions.end());
    const float frames[][2] = {{0.9f, 0.4f}, {0.5f, -0.3f}};
    for (const auto& frame : frames) {
        moveSurface(*fur, frame[0], frame[1]);
        YMavoFurReroot::rerootStrands(*fur, nullptr, 1.0f, c.displayedOnly, c.fromSnapshot, false);
        // The pass handed its box over: nothing is left for a request to walk.
        EXPECT_FALSE(fur->strandBoundingBoxIsDirty());
        const Ybbox3<float> expected = bruteForceBox(*fur);
        expectSameBox(expected, fur->strandBoundingBox());
        // The same box as the fur's own walk over the vertices.
        Ybbox3<float> walked;
        const bool any = YMavoFurBBox::ComputeStrandBox(*fur, walked);
        EXPECT_TRUE(any);
        expectSameBox(walked, fur->strandBoundingBox());
        // The union with the surface box follows the handed-over box.
        Ybbox3<float> both = fur->surfaceBoundingBox();
        YMavoFurBBox::GrowByBox(both, expected);
        expectSameBox(both, fur->boundingBox());
        if (c.maskEvery == 1) {
            EXPECT_TRUE(fur->strandBoundingBox().isempty());
        }
    }
    const std::vector<Yvec3<float>> after(fur->vertexBuffer().positions.begin(),
                                          fur->vertexBuffer().positions.end());
    EXPECT_GT(growthtest::maxDistance(before, after), 0.5f) << "the surface did not move the strands";
}

TEST_P(RerootBox, TheBoxIsTheSameOnOneThreadAndOnMany) {
    const Case& c = GetParam();
    Ybbox3<float> boxes[2];
    const int counts[2] = {1, c.threads == 1 ? 8 : c.threads};
    for (int k = 0; k < 2; ++k) {
        const ThreadCount threads(counts[k]);
        std::unique_ptr<YMavoFur> fur = makeFur(c);
        if (c.fromSnapshot) fur->captureStrandsToSnapshot();
        moveSurface(*fur, 0.7f, 0.2f);
        YMavoFurReroot::rerootStrands(*fur, nullptr, 1.5f, c.displayedOnly, c.fromSnapshot, false);
        boxes[k] = fur->strandBoundingBox();
    }
    for (int a = 0; a < 3; ++a) {
        EXPECT_EQ(std::signbit(boxes[0].min[a]), std::signbit(boxes[1].min[a]));
        EXPECT_EQ(std::signbit(boxes[0].max[a]), std::signbit(boxes[1].max[a]));
    }
    expectSameBox(boxes[0], boxes[1]);
}

INSTANTIATE_TEST_SUITE_P(Cases, RerootBox, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& info) { return info.param.name; });

// Wrapped strands move again after the pass: the box then comes from the fur's own walk, after the blend.
TEST(RerootBoxWrapped, WrappedStrandsAreBoxedWhereTheBlendLeftThem) {
    const Case c{"Wrapped", 3000, 4, false, false, 7};
    const ThreadCount threads(c.threads);
    std::unique_ptr<YMavoFur> fur = makeFur(c);
    fur->captureStrandsWrapData(false);
    moveSurface(*fur, 0.8f, 0.3f);
    fur->rerootStrands(1.0f, false, false, false);
    EXPECT_TRUE(fur->strandBoundingBoxIsDirty());
    expectSameBox(bruteForceBox(*fur), fur->strandBoundingBox());
}

}  // namespace
