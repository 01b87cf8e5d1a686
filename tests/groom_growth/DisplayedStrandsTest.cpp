// The strands a fur shows at its display density scale: the root search in displayed-strands mode
// finds exactly the strands that re-rooting of the displayed strands moves, down to a scale of 0,
// which shows none.

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "GrowthSupport.h"
#include "YMavoFur.h"
#include "YMavoFurReroot.h"
#include "YMavoSelectMode.h"
#include "YMavoStrand.h"
#include "YMavoSubd.h"

namespace {

constexpr unsigned kNx = 8, kNz = 6;
constexpr std::size_t kStrands = 400;

class DisplayedStrands : public ::testing::TestWithParam<float> {
protected:
    YMavoFur fur{nullptr, 12};

    void SetUp() override {
        growthtest::setSheet(fur, kNx, kNz, 0.3f);
        growthtest::addStraight(fur, kStrands);
        growthtest::groom(fur);
        // Strands whose roots are disabled are never shown, whatever the scale. (A strand masked
        // out is left out of searches but still follows the surface, so none is masked here.)
        fur.strand(3)->isRootEnabled(false);
        fur.strand(7)->isRootEnabled(false);
        fur.displayDensityScale(GetParam());
    }

    // The strands the displayed-strands searches find: without limits, and the nearest one.
    std::set<const YMavoStrand*> searched(bool& nearestFound) {
        std::vector<YMavoStrand*> local, world;
        const Yvec3<float> q(4.0f, 0.0f, 3.0f);
        fur.nearestStrandsLocal(q, 0.0f, -1, local, YMavoSelectDisplayedStrands, false);
        fur.nearestStrandsWorld(q, 0.0f, -1, world, YMavoSelectDisplayedStrands, false);
        EXPECT_EQ(std::set<const YMavoStrand*>(local.begin(), local.end()),
                  std::set<const YMavoStrand*>(world.begin(), world.end()));
        YMavoStrand* nearest = nullptr;
        nearestFound = fur.nearestStrandLocal(q, nearest, YMavoSelectDisplayedStrands);
        EXPECT_EQ(nearestFound, nearest != nullptr);
        return std::set<const YMavoStrand*>(local.begin(), local.end());
    }

    // The strands that re-rooting of the displayed strands moves after the surface moved.
    std::set<const YMavoStrand*> rerooted() {
        const std::vector<Yvec3<float>> before(fur.vertexBuffer().positions.begin(),
                                               fur.vertexBuffer().positions.end());
        const std::vector<float> points =
            growthtest::sheetPoints(kNx, kNz, 0.6f, 0.3f, Yvec3<float>(0.5f, 2.0f, -1.0f));
        fur.subd().updateVertices(points.data(), 3, static_cast<const float*>(nullptr));
        fur.subd().updateLimitVertices();
        fur.setSurface(YMavoFur::DontRebuildSubd, YMavoFur::DontRebuildF1DataList);
        YMavoFurReroot::rerootStrands(fur, nullptr, 1.0f, true, false, false);
        std::set<const YMavoStrand*> moved;
        for (std::size_t i = 0; i < fur.numStrands(); ++i)
            if (!(fur.strand(i)->vertices()[5] == before[i * 12 + 5])) moved.insert(fur.strand(i));
        return moved;
    }
};

TEST_P(DisplayedStrands, RootSearchFindsWhatReRootingMoves) {
    const float scale = GetParam();
    // The leading whole strands of the share, none below one strand (or for a scale that is not a
    // number).
    const float share = scale * float(kStrands);
    const std::size_t shown = share >= 1.0f ? std::size_t(share) : 0;
    std::set<const YMavoStrand*> expected;
    for (std::size_t i = 0; i < shown; ++i)
        if (i != 3 && i != 7) expected.insert(fur.strand(i));

    bool nearestFound = false;
    const std::set<const YMavoStrand*> found = searched(nearestFound);
    EXPECT_EQ(expected, found) << "searched at scale " << scale;
    EXPECT_EQ(!expected.empty(), nearestFound);
    EXPECT_EQ(expected, rerooted()) << "re-rooted at scale " << scale;
}

// 0, a scale whose share is below one strand and a scale that is not a number show nothing; the
// others the leading share.
INSTANTIATE_TEST_SUITE_P(Scales, DisplayedStrands,
                         ::testing::Values(0.0f, 0.001f, 0.25f, 0.5f, 1.0f, std::nanf("")));

}  // namespace
