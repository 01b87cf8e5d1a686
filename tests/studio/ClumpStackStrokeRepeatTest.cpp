// A shaping tool's stroke is the user's action on the groom as it stands: the same stroke on the same groom
// gives the same strands, whatever the view drew last and whatever was evaluated before it.
#include "ClumpStackSession.h"

namespace studio {

class ClumpStackStrokeRepeat : public ClumpStack, public ::testing::WithParamInterface<std::size_t> {};

// A and B on the fur, A's set twisted by a script with nothing evaluated after it, then a stroke of a shaping
// tool: the stroke's own evaluation lands the twist, which moves strands the view has not drawn. The stroke
// undone (the view then draws the twisted groom) and made again gives the same strands bit for bit; so does
// the whole again from the start. The bend's per-strand random angles are turned off (`-noiseMode 2`): they
// are drawn afresh for every stroke.
TEST_P(ClumpStackStrokeRepeat, TheSameStrokeOnTheSameGroomGivesTheSameStrands) {
    ShapingStep step = shapingSteps()[GetParam()];
    SCOPED_TRACE(step.name);
    const std::string options = std::string(step.options) + (GetParam() == 3 ? " -noiseMode 2" : "");
    step.options = options.c_str();
    const std::string a = clumpEveryStrand();
    ASSERT_FALSE(a.empty() || toolCreateAt(0.5).empty());
    const Groom start = groom();
    const std::string twist = "setAttr " + setOf(a) + ".twist 90";

    ASSERT_TRUE(mel(twist)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(shape(step, 0.5));
    const Groom stroked = groom();
    ASSERT_TRUE(mayasim::undo());
    const Groom twisted = groom();
    EXPECT_GT(differing(start, twisted).size(), 100u) << "the twist clumps strands again";
    EXPECT_GT(differing(twisted, stroked).size(), 10u) << "the stroke shapes strands";

    ASSERT_NO_FATAL_FAILURE(shape(step, 0.5));
    EXPECT_TRUE(groom() == stroked) << "made again after its undo, by up to "
                                    << largestDifference(groom(), stroked) << " on "
                                    << differing(groom(), stroked).size() << " strands";
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == start) << "undo of both, by up to " << largestDifference(groom(), start);
    ASSERT_TRUE(mel(twist)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(shape(step, 0.5));
    EXPECT_TRUE(groom() == stroked) << "the twist and the stroke again, by up to "
                                    << largestDifference(groom(), stroked) << " on "
                                    << differing(groom(), stroked).size() << " strands";
}

INSTANTIATE_TEST_SUITE_P(Steps, ClumpStackStrokeRepeat, ::testing::Range(std::size_t(0), std::size_t(6)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return ClumpStack::testName(ClumpStack::shapingSteps()[info.param].name);
                         });

}  // namespace studio
