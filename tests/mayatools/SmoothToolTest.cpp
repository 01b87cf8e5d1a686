// The smooth tool: its strand maths, its tool command on a bent groom (flood steps, which need no screen
// search), and a flood through the context command as one undo step.
#include <gtest/gtest.h>

#include <maya/MArgList.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <mayasim/Scripting.h>

#include "ToolSupport.h"
#include "YMavoMath.h"
#include "YMavoStrandSmoothing.h"
#include "smooth/YmMavoSmoothContext.h"
#include "smooth/YmMavoSmoothToolCommand.h"

#include <cmath>

namespace tooltest {
namespace {

TEST(SmoothMath, VertexWeightsWithAndWithoutFallOff) {
    struct Case {
        long long d2;
        int radius, fallOff;
        float power, weight;
    };
    // d2 is a squared distance: with radius 5 and fallOff 10 the band runs from 25 to 225, and the
    // weight in it is power x (15 - sqrt(d2)) / 10. For 144 and power 0.5 that is 0.5 x 0.3 =
    // 0.15. The outer edge still answers 0; past it -1 marks a vertex out of reach.
    const Case cases[] = {
        {0, 5, 0, 1.0f, 1.0f},     {25, 5, 0, 1.0f, 1.0f},    {26, 5, 0, 1.0f, -1.0f},  // no band: 1 inside
        {25, 5, 10, 1.0f, 1.0f},   {100, 5, 10, 1.0f, 0.5f},  {225, 5, 10, 1.0f, 0.0f},  // linear in the band
        {226, 5, 10, 1.0f, -1.0f}, {100, 5, 10, 2.0f, 1.0f},  {144, 5, 10, 0.5f, 0.15f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(YMavoStrandSmoothing::vertexWeight(c.d2, c.radius, c.fallOff, c.power), c.weight, 1e-6f)
            << c.d2 << " " << c.radius << " " << c.fallOff << " " << c.power;
}

TEST(SmoothMath, RelaxationKeepsEndsAndRespacingRestoresTheLength) {
    std::vector<Yvec3<float>> p = {{0, 0, 0}, {1, 1, 0}, {2, -1, 0}, {3, 2, 0}, {4, 0, 0}};
    // Has to be taken before relax, which shortens this zigzag; respace then gets it as its
    // target. The four segments add up to 1.414 + 2.236 + 3.162 + 2.236 = 9.049.
    const float before = YMavoStrandSmoothing::length(p.data(), p.size());
    YMavoStrandSmoothing::relax(p.data(), p.size());
    EXPECT_EQ(p.front(), Yvec3<float>(0, 0, 0));
    EXPECT_EQ(p.back(), Yvec3<float>(4, 0, 0));
    // Vertex 1 from the original neighbours, vertex 2 from the relaxed vertex 1.
    EXPECT_NEAR(p[1].y, 0.25f, 1e-6f);
    // This is 0.25 x 0.25 - 0.5 + 0.5 = 0.0625. A pass over the original neighbours alone would
    // give 0.25 here, so the value pins the in-place order from root to tip.
    EXPECT_NEAR(p[2].y, (0.25f * 0.5f + (-1.0f) + 2.0f * 0.5f) * 0.5f, 1e-6f);
    YMavoStrandSmoothing::respace(p.data(), p.size(), before);
    EXPECT_NEAR(YMavoStrandSmoothing::length(p.data(), p.size()), before, 1e-4f);
    // Respacing also evens the segments out: the four end up 9.049 / 4 = 2.262 long.
    for (std::size_t i = 1; i < p.size(); ++i) EXPECT_NEAR((p[i] - p[i - 1]).length(), before / 4.0f, 1e-5f);
}

class SmoothCommandTest : public BentFurTest {
protected:
    void SetUp() override {
        BentFurTest::SetUp();
        MSelectionList selection;
        // The command finds its fur node through the active selection, so the transform above the
        // fur shape has to be selected before a step runs.
        selection.add(MFnDagNode(m_node).parent(0));
        ASSERT_TRUE(MGlobal::setActiveSelectionList(selection));
    }
    static MArgList floodArgs(int mode, double power) {
        MArgList args;
        // The arguments carry no names, so order and type both count: seven integers ending in the
        // mode, then two doubles and two booleans. Writing 4 for 4.0 below would pick the integer
        // overload of addArg.
        for (int v : {0, 0, 0, 0, -1, -1, mode}) args.addArg(v);
        args.addArg(power);
        args.addArg(4.0);
        args.addArg(false);
        args.addArg(true);
        return args;
    }
};

TEST_F(SmoothCommandTest, ModeZeroPutsInteriorVerticesOnTheRootTipLineAndPowerTwoOvershoots) {
    const std::vector<Yvec3<float>> start = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    for (double power : {1.0, 2.0}) {
        YmMavoSmoothToolCommand command;
        ASSERT_TRUE(command.doIt(floodArgs(0, power)));
        const std::vector<Yvec3<float>> now = positions();
        for (std::size_t s = 0; s < groom().numStrands(); s += 7) {
            // positions() is one flat array with n vertices per strand, so s * n is a root and s *
            // n + n - 1 its tip.
            const Yvec3<float>* a = &start[s * n];
            EXPECT_EQ(now[s * n], a[0]) << "roots stay";
            EXPECT_EQ(now[s * n + n - 1], a[n - 1]) << "tips stay";
            for (std::size_t i = 1; i + 1 < n; ++i) {
                const Yvec3<float> target = YMavoMath::closestPointOnLine(a[i], a[0], a[n - 1], false, nullptr);
                // Power scales the step towards the line: a vertex 0.1 away lands on it with power
                // 1, and 0.1 away on the other side with power 2.
                const Yvec3<float> expected = a[i] + (target - a[i]) * float(power);
                EXPECT_NEAR((now[s * n + i] - expected).length(), 0.0f, 1e-5f) << s << " " << i << " " << power;
            }
        }
        // The second power is also measured against start, so the undo must bring the strands back
        // exactly before the next round.
        ASSERT_TRUE(command.undoIt());
        EXPECT_TRUE(bitEqual(positions(), start));
    }
}

TEST_F(SmoothCommandTest, ModeOneFollowsTheVoxelDirectionsWithEachSegmentsOwnLength) {
    const std::vector<Yvec3<float>> start = positions();
    const std::size_t n = groom().numVerticesPerStrand();
    YmMavoSmoothToolCommand command;
    ASSERT_TRUE(command.doIt(floodArgs(1, 1.0)));
    const std::vector<Yvec3<float>> now = positions();
    for (std::size_t s = 0; s < groom().numStrands(); s += 5)
        for (std::size_t i = 1; i + 1 < n; ++i) {
            // Built from the previous vertex's start position, not chained to the new one.
            const float length = (start[s * n + i] - start[s * n + i - 1]).length();
            EXPECT_NEAR((now[s * n + i] - start[s * n + i - 1]).length(), length, 1e-4f) << s << " " << i;
        }
    // Untouched strands would pass the length check above as well, so this is what shows that the
    // flood moved something.
    EXPECT_FALSE(bitEqual(now, start));
}

TEST_F(SmoothCommandTest, AnUnknownModeIsRefusedAndLeavesTheStrands) {
    const std::vector<Yvec3<float>> start = positions();
    YmMavoSmoothToolCommand command;
    // The message names redoIt although the test calls doIt, because doIt carries out its step
    // through redoIt.
    expectError("YmMavoSmoothToolCommand::redoIt() - smoothing mode 4 is not known (0 or 1)");
    EXPECT_FALSE(command.doIt(floodArgs(4, 1.0)));
    EXPECT_TRUE(bitEqual(positions(), start));
}

TEST_F(SmoothCommandTest, WithoutASelectedFurNodeEveryStepSaysSo) {
    ASSERT_TRUE(MGlobal::clearSelectionList());
    YmMavoSmoothToolCommand command;
    expectError("No Fur node selected");
    EXPECT_FALSE(command.doIt(floodArgs(0, 1.0)));
    EXPECT_EQ(command.state(), 0) << "the next step tries again";
}

TEST_F(SmoothCommandTest, FloodThroughTheContextCommandIsOneUndoStepAndRedoesBitForBit) {
    ASSERT_TRUE(mayasim::registerContextCommand("ymMavoSmoothContext", YmMavoSmoothContextCommand::creator,
                                                "ymMavoSmoothToolCommand", YmMavoSmoothToolCommand::creator));
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext smooth1; setToolTo smooth1;"));
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext -e -smoothingMode 0 smooth1"));
    const std::vector<Yvec3<float>> before = positions();
    // Counted after the context is created and its mode set, so that whatever those commands add
    // to the queue is not taken for part of the flood.
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext -e -flood smooth1"));
    const std::vector<Yvec3<float>> after = positions();
    // Without a visible change the comparisons after undo and redo would prove nothing.
    EXPECT_FALSE(bitEqual(after, before));
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(bitEqual(positions(), before));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(bitEqual(positions(), after));
}

}  // namespace
}  // namespace tooltest
