// Braid command lines a groomer types that the command cannot carry out: each is refused with a
// message saying why, and leaves the scene as it was.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "BraidSessionTest.h"

namespace braidmayatest {
namespace {

class BraidCommandRefusals : public BraidSessionTest {
protected:
    /// Three braid curves on a core node, a debris node on all of them, a deformer node on the
    /// second with a guide curve and a wind motion node on the first.
    void makeScene() {
        makeCore("braidShape");
        makeCurve("a");
        makeCurve("b");
        makeCurve("c");
        makeCurve("guide", 4, 1.0, 0.0);
        ASSERT_TRUE(mel("ymMavoConnectCurveToBraid braidShape a b c"));
        ASSERT_TRUE(mel("createNode transform -n debris; createNode ymBraidDebris -n debrisShape -p debris"));
        ASSERT_TRUE(mel("ymMavoConnectBraidDebrisToCurve debrisShape a b c"));
        ASSERT_TRUE(
            mel("createNode transform -n deformer; createNode ymBraidDeformer -n deformerShape -p deformer"));
        ASSERT_TRUE(mel("ymMavoConnectBraidDeformer -rb deformerShape b guide"));
        ASSERT_TRUE(mel("createNode transform -n wind; createNode ymBraidWindMotion -n windShape -p wind"));
        ASSERT_TRUE(mel("ymMavoConnectBraidWindMotionNode windShape a"));
        mayasim::flushUndo();
    }
};

// A braid curve takes one deformer node, and each guide input one curve: wiring either again is
// refused, the groomer is told why, and what the command had wired before the refusal is taken back.
TEST_F(BraidCommandRefusals, ADeformerConnectionTheSceneAlreadyHoldsIsRefusedAndLeavesNothing) {
    makeScene();
    const struct {
        const char* line;
        const char* error;
    } refusals[] = {
        {"ymMavoConnectBraidDeformer deformerShape b guide",
         "Could not connect braid deformer node 'deformerShape' to curve '|b|bShape': the curve may already "
         "be "
         "connected to a deformer."},
        {"ymMavoConnectBraidDeformer -rb deformerShape b",
         "Could not connect braid deformer node 'deformerShape' to curve '|b|bShape': the curve may already "
         "be "
         "connected to a deformer."},
        // The curve c is free: its connection is made first, then the guide's is refused.
        {"ymMavoConnectBraidDeformer deformerShape c guide",
         "Could not connect the guides to braid deformer node 'deformerShape': its guide inputs may already "
         "be "
         "connected."},
    };
    for (const auto& r : refusals) {
        const SceneState before = Capture(true);
        mayasim::clearMessages();
        EXPECT_FALSE(mel(r.line)) << r.line;
        EXPECT_EQ(errors(), std::vector<std::string>{r.error}) << r.line;
        EXPECT_EQ(Differences(before, Capture(true)), "") << r.line;
    }
}

// A braid curve takes one wind motion node: wiring it again is refused, the groomer is told why, and
// the curves the command had wired before the refusal are let go again.
TEST_F(BraidCommandRefusals, AWindConnectionTheSceneAlreadyHoldsIsRefusedAndLeavesNothing) {
    makeScene();
    const char* const lines[] = {"ymMavoConnectBraidWindMotionNode windShape a",
                                 "ymMavoConnectBraidWindMotionNode windShape b a"};
    for (const char* line : lines) {
        const SceneState before = Capture(true);
        mayasim::clearMessages();
        EXPECT_FALSE(mel(line)) << line;
        EXPECT_EQ(errors(),
                  std::vector<std::string>{"Could not connect wind motion node 'windShape' to curve "
                                           "'|a|aShape': the curve may already be connected to a wind "
                                           "motion node."})
            << line;
        EXPECT_EQ(Differences(before, Capture(true)), "") << line;
    }
}

}  // namespace
}  // namespace braidmayatest
