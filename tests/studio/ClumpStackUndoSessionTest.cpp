// Undo and redo over stacked clump nodes, whatever came between the steps: a node the clump command made
// after the step undone (the command is no undo step), and runs of undos and redos with or without the fur
// evaluated between them.
#include "ClumpStackSession.h"

namespace studio {

// A curve rooted on the head's left side, for a clump of every strand over A's.
const char* const kLeftSide = "-p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8";

// A, the tool's clump B, then C by `ymMavoClump -cfw` (one clump of every strand, no undo step): the undo of
// B's create puts back the groom from before B, and C, made since, clumps again over it. C's members stay
// on C's curve, a twist of C and its reverse give that groom back, and redo gives the groom with B back.
TEST_F(ClumpStack, AToolUndoReappliesANodeTheClumpCommandMadeSince) {
    const std::string a = clumpEveryStrand();
    const Groom overA = groom();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::size_t steps = mayasim::undoQueuePosition();
    const std::string c = clumpEveryStrand(nullptr, kLeftSide);
    ASSERT_FALSE(c.empty());
    // The selection the command is given is undone first; the command itself is no undo step.
    const std::size_t selections = mayasim::undoQueuePosition() - steps;
    const Groom withC = groom();
    ASSERT_GT(largestDifference(withC, overA), 0.01f);
    const MPointArray curve = curveOf(c);
    std::vector<std::size_t> all(withC.size());
    for (std::size_t s = 0; s < all.size(); ++s) all[s] = s;
    const double tips = meanTipDistance(withC, all, curve);

    for (std::size_t i = 0; i <= selections; ++i) ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(nodeNamed(b).isNull()) << "B's create is undone";
    ASSERT_FALSE(nodeNamed(c).isNull());
    const Groom undone = groom();
    EXPECT_GT(largestDifference(undone, overA), 0.01f) << "C's clump is on the groom";
    EXPECT_LT(meanTipDistance(undone, all, curve), 1.1 * tips) << "C's members stay on C's curve";
    for (std::size_t i = 0; i <= selections; ++i) ASSERT_TRUE(mayasim::redo());
    EXPECT_FALSE(nodeNamed(b).isNull());
    EXPECT_TRUE(groom() == withC) << "by up to " << largestDifference(groom(), withC);
    for (std::size_t i = 0; i <= selections; ++i) ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == undone) << "undone again, by up to " << largestDifference(groom(), undone);
    ASSERT_NO_FATAL_FAILURE(twistAndBack(setOf(c), undone));
}

// A's twist by setAttr, a shaping tool's step, B's twist, all undone, then redone in one script with nothing
// evaluated between the redos: the groom the steps made, bit for bit, as when the groom is pulled after each
// redo; and the undos in one script give the start.
class ClumpStackShapingRedo : public ClumpStack, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(ClumpStackShapingRedo, RedoneWithoutAnEvaluationBetweenGivesWhatTheStepsMade) {
    const ShapingStep& step = shapingSteps()[GetParam()];
    SCOPED_TRACE(step.name);
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    ASSERT_TRUE(mel("setAttr " + setOf(a) + ".twist 90"));
    const Groom twisted = groom();
    ASSERT_NO_FATAL_FAILURE(shape(step, 0.5));
    const Groom shaped = groom();
    EXPECT_GT(differing(twisted, shaped).size(), 10u) << "the step shapes strands";
    ASSERT_TRUE(mel("setAttr " + setOf(b) + ".twist -45"));
    const Groom end = groom();
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "the groom pulled after each step" : "nothing evaluated between the steps");
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(mayasim::undo());
            if (pulled) groom();
        }
        EXPECT_TRUE(groom() == start) << "undo of all, by up to " << largestDifference(groom(), start);
        for (int i = 0; i < 3; ++i) {
            ASSERT_TRUE(mayasim::redo());
            if (pulled) groom();
        }
        EXPECT_TRUE(groom() == end) << "redo of all, by up to " << largestDifference(groom(), end) << " on "
                                    << differing(groom(), end).size() << " strands";
    }
}

INSTANTIATE_TEST_SUITE_P(Steps, ClumpStackShapingRedo, ::testing::Range(std::size_t(0), std::size_t(6)),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return ClumpStack::testName(ClumpStack::shapingSteps()[info.param].name);
                         });

}  // namespace studio
