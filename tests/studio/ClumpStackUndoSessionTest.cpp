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

// A, the tool's clump B, a tool step, then a jitter of a clump by `ymMavoClump -jtr` (no undo step): the
// step's undo takes back what the step did and keeps the jitter. The groom it gives is what the nodes on
// the fur give (each set's twist and its reverse give it back), the jittered strands keep lengths the
// groom before the step did not have, and redo gives the groom the jitter left, bit for bit.
struct JitterSinceAStep {
    const char* name;
    // The step, one undo step; the node whose clump the jitter takes after it.
    void (*step)(ClumpStack& session, const std::string& a, const std::string& b, std::string& made);
    bool jitterA;
};

void PrintTo(const JitterSinceAStep& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackJitterSinceAStep : public ClumpStack, public ::testing::WithParamInterface<JitterSinceAStep> {
public:
    static void toolEditOfB(ClumpStack& session, const std::string&, const std::string& b, std::string&) {
        static_cast<ClumpStackJitterSinceAStep&>(session).manipulate(
            clumpCurvesOf(b).at(0),
            "-manipulateMode 1 -majorRadius 0.2 -minorRadius 0.2 -clumpEffectRadius 0.2 -returnToOriginal "
            "false",
            0.5);
    }
    static void toolCreate(ClumpStack& session, const std::string&, const std::string&, std::string& made) {
        made = static_cast<ClumpStackJitterSinceAStep&>(session).toolCreateAt(-0.5);
    }
    static void paintOutOfA(ClumpStack& session, const std::string& a, const std::string&, std::string&) {
        static_cast<ClumpStackJitterSinceAStep&>(session).paintOut(setOf(a), 0.5);
    }
};

TEST_P(ClumpStackJitterSinceAStep, AToolUndoKeepsAJitterTheClumpCommandMadeSince) {
    const JitterSinceAStep& row = GetParam();
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    std::string made;
    const std::size_t steps = mayasim::undoQueuePosition();
    ASSERT_NO_FATAL_FAILURE(row.step(*this, a, b, made));
    ASSERT_EQ(mayasim::undoQueuePosition(), steps + 1);
    const std::vector<std::string> curves = clumpCurvesOf(row.jitterA ? a : b);
    ASSERT_EQ(curves.size(), 1u);
    const Groom stepped = groom();
    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 0.5 0.6", false))
        << messages(mayasim::MessageKind::Error);
    ASSERT_EQ(mayasim::undoQueuePosition(), steps + 1) << "the jitter is no undo step";
    const Groom jittered = groom();
    ASSERT_GT(differing(stepped, jittered).size(), 40u);

    ASSERT_TRUE(mayasim::undo());
    const Groom undone = groom();
    EXPECT_GT(largestDifference(undone, start), 0.01f) << "the jitter stays";
    for (const std::string& tool : {a, b}) {
        const std::string plug = setOf(tool) + ".twist";
        ASSERT_TRUE(mel("setAttr " + plug + " 60", false));
        ASSERT_TRUE(mel("setAttr " + plug + " 0", false));
        EXPECT_LT(largestDifference(groom(), undone), 1e-6f) << plug << " and back";
    }
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == jittered) << "redo, by up to " << largestDifference(groom(), jittered);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == undone) << "undone again, by up to " << largestDifference(groom(), undone);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClumpStackJitterSinceAStep,
    ::testing::Values(
        JitterSinceAStep{"ToolEditOfBThenJitterOfA", ClumpStackJitterSinceAStep::toolEditOfB, true},
        JitterSinceAStep{"ToolCreateThenJitterOfB", ClumpStackJitterSinceAStep::toolCreate, false},
        JitterSinceAStep{"PaintOutOfAThenJitterOfB", ClumpStackJitterSinceAStep::paintOutOfA, false}),
    [](const ::testing::TestParamInfo<JitterSinceAStep>& info) { return std::string(info.param.name); });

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

// A script's edit of a clump set or node, then at once a shaping tool's step, with nothing evaluated between
// them. The step shapes strands the edit clumps again: it takes them as the edit clumps them, and keeps what
// it made. Its undo gives the groom the edit alone gives (pulled before the step, in a first round undone)
// and its redo what the step made, bit for bit; the undo of both gives the start. A re-clump left pending
// from the edit and run after the step would overwrite the step's strands, and its undo and redo would put
// back poses taken from the groom before the edit.
struct EditThenShape {
    std::size_t step;
    const char* edit;  // a setAttr, the node's or set's name before the plug left out
    bool ofSet;        // of A's set, else of A's node
    friend void PrintTo(const EditThenShape& e, std::ostream* os) { *os << e.step << " after" << e.edit; }
};
class ClumpStackShapingAfterAnEdit : public ClumpStack,
                                     public ::testing::WithParamInterface<EditThenShape> {};

TEST_P(ClumpStackShapingAfterAnEdit, AStepRightAfterAScriptsEditShapesTheStrandsTheEditClumped) {
    const ShapingStep& step = shapingSteps()[GetParam().step];
    SCOPED_TRACE(std::string(step.name) + " after" + GetParam().edit);
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string edit = "setAttr " + (GetParam().ofSet ? setOf(a) : a) + GetParam().edit;
    const Groom start = groom();
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom edited = groom();
    EXPECT_GT(differing(start, edited).size(), 10u) << "the edit clumps strands again";
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == start);

    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(shape(step, 0.5));
    const Groom shaped = groom();
    EXPECT_GT(differing(edited, shaped).size(), 10u) << "the step's strands keep what it made";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == edited) << "undo of the step, by up to " << largestDifference(groom(), edited)
                                   << " on " << differing(groom(), edited).size() << " strands";
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == shaped) << "redo of the step, by up to " << largestDifference(groom(), shaped)
                                   << " on " << differing(groom(), shaped).size() << " strands";
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == start) << "undo of both, by up to " << largestDifference(groom(), start);
}

INSTANTIATE_TEST_SUITE_P(
    Steps, ClumpStackShapingAfterAnEdit,
    ::testing::Values(EditThenShape{0, ".twist 90", true}, EditThenShape{1, ".twist 90", true},
                      EditThenShape{2, ".twist 90", true}, EditThenShape{3, ".twist 90", true},
                      EditThenShape{4, ".twist 90", true}, EditThenShape{5, ".twist 90", true},
                      EditThenShape{0, ".clumpWeights1[1].clumpWeights1_FloatValue 0.25", true},
                      EditThenShape{4, ".clumpWeights1[1].clumpWeights1_FloatValue 0.25", true},
                      EditThenShape{0, ".freezeActiveSet 0", false},
                      EditThenShape{3, ".freezeActiveSet 0", false}, EditThenShape{5, ".fixLength 0", false}),
    [](const ::testing::TestParamInfo<EditThenShape>& info) {
        const std::string edit = info.param.edit;
        const std::string plug = edit.substr(edit.rfind('_') == std::string::npos ? 1 : edit.rfind('_') + 1);
        return ClumpStack::testName(ClumpStack::shapingSteps()[info.param.step].name) + "After" +
               ClumpStack::testName(plug.substr(0, plug.find(' ')));
    });

// A, B, a tool edit of B's clump, then the fur's vertices per strand or its density changed: the change and
// the edit undone, with or without the groom pulled between the undos, give the fur's strands back where
// they were, and a groom that is what the nodes on it give (each set's twist and its reverse give it back),
// not the groom from before the edit over records the change resampled or regrew.
class ClumpStackUndoAcrossAStrandChange : public ClumpStack,
                                          public ::testing::WithParamInterface<const char*> {};

TEST_P(ClumpStackUndoAcrossAStrandChange, AToolUndoGivesWhatTheNodesGive) {
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "pulled between the undos" : "nothing evaluated between the undos");
        const std::string a = clumpEveryStrand();
        const std::string b = toolCreateAt(0.5);
        ASSERT_FALSE(a.empty() || b.empty());
        const Groom start = groom();
        manipulate(
            clumpCurvesOf(b).at(0),
            "-manipulateMode 1 -majorRadius 0.2 -minorRadius 0.2 -clumpEffectRadius 0.2 -returnToOriginal "
            "true",
            0.5);
        ASSERT_TRUE(mel("setAttr " + m_furShape + GetParam())) << messages(mayasim::MessageKind::Error);
        ASSERT_FALSE(groom() == start);
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(mayasim::undo());
            if (pulled) groom();
        }
        const Groom undone = groom();
        ASSERT_EQ(undone.size(), start.size());
        for (std::size_t s = 0; s < start.size(); ++s) {
            ASSERT_EQ(undone.strands[s].size(), start.strands[s].size()) << s;
            ASSERT_EQ(std::memcmp(&undone.root(s), &start.root(s), sizeof(Yvec3<float>)), 0) << s;
        }
        for (const std::string& set : {setOf(a), setOf(b)}) {
            ASSERT_TRUE(mel("setAttr " + set + ".twist 60", false) &&
                        mel("setAttr " + set + ".twist 0", false));
            EXPECT_LT(largestDifference(groom(), undone), 1e-6f) << set << ".twist and back";
        }
        ASSERT_TRUE(mel("delete " + transformOf(b) + " " + transformOf(a), false));
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, ClumpStackUndoAcrossAStrandChange,
                         ::testing::Values(".cvsPerStrand 8", ".masterDensity 100"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(info.index == 0 ? "CvsPerStrand" : "MasterDensity");
                         });

}  // namespace studio
