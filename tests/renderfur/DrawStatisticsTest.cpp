// The statistics a drawing records under the fur's logger: the visibility pass once, and per motion
// sample the drawing scope with the strand construction and the curves call inside it, and the
// detail level the drawing was asked for.
#include <gtest/gtest.h>

#include <ai.h>

#include <string>
#include <vector>

#include "MavoArnold.h"
#include "RenderFurSupport.h"
#include "YStatLoggers.h"
#include "mavotest/TempDir.h"

namespace {

// How many of `records` have a name starting with `label` followed by "_" and a number alone.
template <typename T>
int scopesOf(const std::vector<YStat<T>>& records, const std::string& label) {
    int count = 0;
    for (const YStat<T>& r : records) {
        if (r.name.compare(0, label.size() + 1, label + "_") != 0) continue;
        const std::string rest = r.name.substr(label.size() + 1);
        if (!rest.empty() && rest.find_first_not_of("0123456789") == std::string::npos) ++count;
    }
    return count;
}

TEST(DrawStatistics, EverySampleRecordsItsConstructionCurvesCallAndDetail) {
    mavotest::TempDir dir;
    float density = 0.0f;
    const std::string path = dir.file("g.mv");
    renderfurtest::writeGroom(path, 12, 6, density);
    const std::string name = "drawStatsFur";
    AtUniverse* universe = AiUniverse();
    {
        MavoArnold fur(universe, "proc");
        ASSERT_TRUE(fur.construct(renderfurtest::archiveString(path, density, "RI_LINEAR", 1, name), ""));
        ASSERT_TRUE(fur.furFullStatsOn);
        ASSERT_EQ(fur.numMotionSamples, 1);
        AtNode* curves = AiNode(universe, AtString("curves"), AtString("proc/curves"));
        fur.drawStep1_strands(250000.0f, curves);
        ASSERT_NE(AiNodeGetArray(curves, AtString("points")), nullptr);
    }
    YStats& stats = YStatLoggers::logger(name).stats();
    EXPECT_EQ(scopesOf(stats.timeStats(), "strandVisibility"), 1);
    EXPECT_EQ(scopesOf(stats.timeStats(), "drawStrands"), 1);
    EXPECT_EQ(scopesOf(stats.timeStats(), "strandConstruction"), 1);
    EXPECT_EQ(scopesOf(stats.timeStats(), "riCurves"), 1);
    int details = 0;
    for (const YStat<float>& m : stats.measurementStats())
        if (scopesOf(std::vector<YStat<float>>{m}, "detail") == 1) {
            ++details;
            EXPECT_EQ(m.description, "Draw Strands detail level");
            EXPECT_EQ(m.value, 250000.0f);
            EXPECT_EQ(m.units, "pixels");
        }
    EXPECT_EQ(details, 1);
    AiUniverseDestroy(universe);
}

}  // namespace
