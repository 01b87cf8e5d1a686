// The smooth tool's strokes on the drawn groom: the brush of a step lags one event, a strand is recomputed
// only when its weight rises, per-strand relaxation keeps the strand's length, and a flood reaches every
// strand.
#include "StrokeSupport.h"

#include <algorithm>
#include <string>
#include <vector>

#include "YGLMavoFur.h"
#include "YMavoStrandSmoothing.h"

namespace tooltest {
namespace {

class SmoothStrokeTest : public StrokeTest {
protected:
    static MArgList step(int x, int y, int radius, int fallOff, bool individual, const char* ramp = "1,0,1,0,1,1") {
        MArgList args;
        for (int v : {x, y, 0, 0, radius, fallOff, 0}) args.addArg(v);
        args.addArg(1.0);
        args.addArg(4.0);
        args.addArg(individual);
        args.addArg(MString(ramp));
        return args;
    }
    // The strands whose vertices differ between two snapshots.
    std::vector<std::size_t> changed(const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
        const std::size_t n = groom().numVerticesPerStrand();
        std::vector<std::size_t> out;
        for (std::size_t s = 0; s < groom().numStrands(); ++s)
            if (std::memcmp(&a[s * n], &b[s * n], n * sizeof(Yvec3<float>)) != 0) out.push_back(s);
        return out;
    }
    // The strand whose root lies nearest a port pixel.
    std::size_t strandAt(int x, int y) {
        const std::vector<Yvec3<float>> p = positions();
        const std::size_t n = groom().numVerticesPerStrand();
        std::size_t best = 0;
        double bestD = 1e300;
        for (std::size_t s = 0; s < groom().numStrands(); ++s) {
            const double dx = (p[s * n].x + 0.5) * 100.0 - x, dy = (p[s * n].y + 0.5) * 100.0 - y;
            if (dx * dx + dy * dy < bestD) {
                bestD = dx * dx + dy * dy;
                best = s;
            }
        }
        return best;
    }
};

TEST_F(SmoothStrokeTest, TheBrushOfAStepIsCentredWhereThePreviousEventWas) {
    ASSERT_TRUE(mayasim::executeMel(
        "ymMavoSmoothContext smooth1; setToolTo smooth1; "
        "ymMavoSmoothContext -e -radius 4 -fallOff 0 -individualStrand false smooth1"));
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::stroke({{70, 70}, {130, 130}, {130, 130}}));
    const std::vector<std::size_t> moved = changed(before, positions());
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_FALSE(moved.empty()) << "the first step smooths at the press position";
    for (std::size_t s : moved) {
        const double x = (before[s * n].x + 0.5) * 100.0, y = (before[s * n].y + 0.5) * 100.0;
        EXPECT_LT(std::hypot(x - 70.0, y - 70.0), 12.0) << "strand " << s << " near the press, not the drag";
    }
}

TEST_F(SmoothStrokeTest, AStrandIsRecomputedOnlyWhenItsWeightRises) {
    const std::size_t target = strandAt(100, 100);
    const std::size_t n = groom().numVerticesPerStrand();
    const Yvec3<float> root = positions()[target * n];
    const int rx = int(std::floor((root.x + 0.5) * 100.0)), ry = int(std::floor((root.y + 0.5) * 100.0));
    YmMavoSmoothToolCommand command;
    // Far side of the band first, then at the root, then far again.
    ASSERT_TRUE(command.doIt(step(rx + 25, ry, 0, 40, false)));
    const float first = command.strandData().at(target).strength;
    ASSERT_TRUE(command.doIt(step(rx, ry, 0, 40, false)));
    EXPECT_GT(command.strandData().at(target).strength, first);
    EXPECT_EQ(command.strandData().at(target).strength, 1.0f);
    const std::vector<Yvec3<float>> full = positions();
    ASSERT_TRUE(command.doIt(step(rx + 25, ry, 0, 40, false)));
    EXPECT_TRUE(bitEqual(positions(), full)) << "a lower weight later changes nothing";
    command.undoIt();
}

// A step handed the strands its own screen search finds (the benchmark's way of timing the step apart from
// the search) smooths them exactly as the step that searches; handed none it smooths nothing.
TEST_F(SmoothStrokeTest, AStepOnTheStrandsItsSearchFindsEqualsTheStepThatSearches) {
    for (bool individual : {false, true}) {
        const std::vector<Yvec3<float>> before = positions();
        YmMavoSmoothToolCommand searching;
        ASSERT_TRUE(searching.doIt(step(100, 100, 10, 10, individual)));
        const std::vector<Yvec3<float>> after = positions();
        const std::size_t strands = searching.strandData().size();
        searching.undoIt();
        ASSERT_TRUE(bitEqual(positions(), before));
        ASSERT_FALSE(bitEqual(after, before));

        std::vector<YMavoStrand*> found;
        m_fur->furGpi()->searchForSelectedStrandsIn2DScreenRectangle(100.0f, 100.0f, 40.0f, 40.0f, found,
                                                                     YMavoSelectMode(2));
        YmMavoSmoothToolCommand handed;
        ASSERT_TRUE(handed.doItOn(step(100, 100, 10, 10, individual), found));
        EXPECT_TRUE(bitEqual(positions(), after)) << individual;
        EXPECT_EQ(handed.strandData().size(), strands);
        handed.undoIt();
        EXPECT_TRUE(bitEqual(positions(), before)) << individual;

        YmMavoSmoothToolCommand none;
        ASSERT_TRUE(none.doItOn(step(100, 100, 10, 10, individual), {}));
        EXPECT_TRUE(bitEqual(positions(), before)) << individual;
        EXPECT_TRUE(none.strandData().empty());
    }
}

// A list that names a strand twice (a caller's list; the screen search and the flood name each strand once)
// is worked candidate by candidate, each entry weighed on the strand as the entries before it left it. The
// strand here bows away from its chord, and the brush sits on the chord 5 pixels from the root. The
// per-strand relaxation rewrites the strand at once and puts its middle under the brush: the second entry is
// weighed higher and relaxes it again, as a second step would. The smoothing modes write the strands only at
// the end of the step, so the second entry weighs the strand as the first did and adds nothing.
TEST_F(SmoothStrokeTest, AListNamingAStrandTwiceWeighsTheSecondOnTheStrandTheFirstLeft) {
    const std::size_t target = strandAt(100, 100);
    const std::size_t n = groom().numVerticesPerStrand();
    ASSERT_GE(n, 5u);
    YMavoStrand* strand = groom().strand(target);
    const Yvec3<float> root = positions()[target * n];
    {
        YMavoFur& f = groom();
        f.startUpdatingStrands();
        Yvec3<float>* p = strand->vertices();
        for (std::size_t i = 1; i < n; ++i) {
            const float t = float(i) / float(n - 1);
            p[i] = root + Yvec3<float>(0.1f * t, 0.1f * std::sin(3.14159265f * t), 0.05f * float(i));
        }
        f.stopUpdatingStrands({strand}, YMavoFur::PositionsChanged);
    }
    const int rx = int(std::lround((root.x + 0.5) * 100.0)), ry = int(std::lround((root.y + 0.5) * 100.0));
    for (bool individual : {false, true}) {
        SCOPED_TRACE(individual ? "per-strand relaxation" : "smoothing mode 0");
        const MArgList args = step(rx + 5, ry, 0, 40, individual);
        const std::vector<Yvec3<float>> before = positions();
        YmMavoSmoothToolCommand twice;
        ASSERT_TRUE(twice.doItOn(args, {strand, strand}));
        const std::vector<Yvec3<float>> listed = positions();
        twice.undoIt();
        ASSERT_TRUE(bitEqual(positions(), before));
        YmMavoSmoothToolCommand steps;
        ASSERT_TRUE(steps.doItOn(args, {strand}));
        const std::vector<Yvec3<float>> once = positions();
        const float first = steps.strandData().at(target).strength;
        ASSERT_TRUE(steps.doItOn(args, {strand}));
        EXPECT_GT(steps.strandData().at(target).strength, first)
            << "the smoothed strand lies nearer the brush";
        const std::vector<Yvec3<float>> second = positions();
        // The second relaxation reads the strand's length as the step's edit batch left it, so two steps and
        // the list agree to float rounding; one step lies far from both.
        const auto farthest = [](const std::vector<Yvec3<float>>& a, const std::vector<Yvec3<float>>& b) {
            double d = 0.0;
            for (std::size_t k = 0; k < a.size(); ++k)
                d = std::max(d, (Yvec3<double>(a[k]) - Yvec3<double>(b[k])).length());
            return d;
        };
        EXPECT_GT(farthest(second, once), 1e-3);
        if (individual)
            EXPECT_LT(farthest(listed, second), 1e-5);
        else
            EXPECT_TRUE(bitEqual(listed, once));
        steps.undoIt();
        ASSERT_TRUE(bitEqual(positions(), before));
    }
}

TEST_F(SmoothStrokeTest, PerStrandRelaxationKeepsTheLengthInEqualSegments) {
    const std::vector<Yvec3<float>> before = positions();
    YmMavoSmoothToolCommand command;
    ASSERT_TRUE(command.doIt(step(100, 100, 30, 0, true)));
    const std::vector<Yvec3<float>> after = positions();
    const std::vector<std::size_t> moved = changed(before, after);
    ASSERT_FALSE(moved.empty());
    const std::size_t n = groom().numVerticesPerStrand();
    for (std::size_t s : moved) {
        const float length = YMavoStrandSmoothing::length(&before[s * n], n);
        EXPECT_NEAR(YMavoStrandSmoothing::length(&after[s * n], n), length, 1e-4f) << s;
        for (std::size_t i = 1; i < n; ++i)
            EXPECT_NEAR((after[s * n + i] - after[s * n + i - 1]).length(), length / float(n - 1), 1e-4f) << s;
        EXPECT_EQ(after[s * n], before[s * n]) << "the root stays";
    }
}

TEST_F(SmoothStrokeTest, AFloodReachesEveryStrandOfTheGroom) {
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext smooth1; setToolTo smooth1; ymMavoSmoothContext -e -flood smooth1"));
    const std::vector<Yvec3<float>> before = positions();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(changed(before, positions()).size(), groom().numStrands());
}

// A groom of 3,000 bent strands, so that a stroke reaches enough of them for every worker to have a share.
class DenseSmoothStrokeTest : public SmoothStrokeTest {
protected:
    void SetUp() override {
        SmoothStrokeTest::SetUp();
        regrowBent(3000.0, 0, 0.04f, 0.9f);
    }
};

// Strokes through the context's events in each smoothing mode, with and without the per-strand relaxation
// and with a fall-off band, and a flood, each by a fresh context: the groom after each, after undo and after
// redo is the same on one thread and on sixteen, and each changes the groom.
TEST_F(DenseSmoothStrokeTest, StrokesGiveTheSameGroomOnOneAndSixteenThreads) {
    std::vector<mayasim::PointerEvent> path;
    for (int k = 0; k <= 16; ++k) path.push_back({short(40 + 7 * k), short(60 + 5 * k)});
    expectStrokesAndFloodsAlikeOnOneAndSixteenThreads("ymMavoSmoothContext", "denseSmooth",
                                                      {"-radius 30 -fallOff 0 -smoothingMode 0 -power 0.8 "
                                                       "-individualStrand false",
                                                       "-radius 20 -fallOff 25 -smoothingMode 0 -power 1 "
                                                       "-individualStrand false",
                                                       "-radius 25 -fallOff 10 -smoothingMode 1 -power 0.7 "
                                                       "-voxelScale 3 -individualStrand false",
                                                       "-radius 25 -fallOff 15 -individualStrand true"},
                                                      path);
}

}  // namespace
}  // namespace tooltest
