// The clump command's edits of the shapes and members of a stacked node's clumps, which are no undo steps:
// a reset of the members' lengths to their clump curve's, a re-recording of their shapes at the lengths they
// have, a fit of the clump curve's length to the strands about its root (scaled, or grown or trimmed and
// kept as the curve's own length), a re-selection of the members within a radius, and a rebuild of the
// membership of the selected clumps or of all of a set's. What one of them changed in a node's records stays
// under what follows it, as a jitter's change does: the earlier nodes' re-applying, the undo and redo of the
// clump tool's step before it and of the one after it, and the scene saved and read back.
#include "ClumpStackSession.h"

namespace studio {

// One command run on one node of the stack: A (a clump of every strand made by `ymMavoClump -cfw`), and the
// tool's clumps B at (0, 0.5) and C at (0, -0.5), made in that order.
struct ShapeCommandRow {
    const char* name;
    const char* command;  // the flags after `ymMavoClump`; a jitter first where `jitterFirst`
    // "curve": the node's (first) clump curve; "curves": all of them; "fur curve": the fur and the curve;
    // "set": the node's set
    const char* selected;
    int node;          // 0 A, 1 B, 2 C
    bool jitterFirst;  // the clump jittered first (no undo step either): the reset brings the lengths back
    bool strokeIn = false;      // the tool's stroke after the command paints into the set's clumps, else out
    bool twoClumpsInB = false;  // B given a second clump by the tool at (0, 0.3) before C is made
};

void PrintTo(const ShapeCommandRow& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackShapeCommands : public ClumpStack, public ::testing::WithParamInterface<ShapeCommandRow> {
protected:
    void SetUp() override {
        ClumpStack::SetUp();
        for (const double y : {0.0, 0.5, -0.5}) {
            if (y < 0 && GetParam().twoClumpsInB) {
                ASSERT_NO_FATAL_FAILURE(
                    manipulate(m_sets[1], "-manipulateMode 0 -majorRadius 0.35 -minorRadius 0.35", 0.3));
                ASSERT_EQ(clumpCurvesOf(m_tools[1]).size(), 2u);
            }
            const std::string tool = y == 0.0 ? clumpEveryStrand() : toolCreateAt(y);
            ASSERT_FALSE(tool.empty());
            m_tools.push_back(tool);
            m_sets.push_back(setOf(tool));
        }
    }
    double yOf(int node) const { return node == 2 ? -0.5 : 0.5; }
    // The row's command on its node, as a script runs it: not undoable, no undo step.
    void runCommand() {
        const ShapeCommandRow& row = GetParam();
        const std::vector<std::string> curves = clumpCurvesOf(m_tools[std::size_t(row.node)]);
        ASSERT_FALSE(curves.empty());
        std::string all;
        for (const std::string& curve : curves) all += " " + curve;
        const std::string sel = std::string(row.selected) == "set"         ? m_sets[std::size_t(row.node)]
                                : std::string(row.selected) == "fur curve" ? m_furTransform + " " + curves[0]
                                : std::string(row.selected) == "curves"    ? all
                                                                           : curves[0];
        const std::size_t steps = mayasim::undoQueuePosition();
        if (row.jitterFirst) {
            ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 0.5 0.6", false))
                << messages(mayasim::MessageKind::Error);
        }
        ASSERT_TRUE(mel("select -r " + sel + "; ymMavoClump " + row.command, false))
            << messages(mayasim::MessageKind::Error);
        ASSERT_EQ(mayasim::undoQueuePosition(), steps) << "the command is no undo step";
        ASSERT_TRUE(mel("select -cl", false));
    }
    // Each node's twist and its reverse (neither an undo step) give the groom back: it is what the nodes on
    // the fur give, the ones before each node re-applied.
    void expectTheStackGives(const Groom& groomed, const std::string& when) {
        for (const std::string& set : m_sets) {
            if (nodeNamed(set).isNull()) continue;
            const std::string plug = set + ".twist";
            EXPECT_TRUE(mel("setAttr " + plug + " 60", false));
            EXPECT_GT(largestDifference(groom(), groomed), 0.01f) << when << ": " << plug;
            EXPECT_TRUE(mel("setAttr " + plug + " 0", false));
            EXPECT_LT(largestDifference(groom(), groomed), 1e-6f) << when << ": " << plug << " and back";
        }
    }
    std::vector<std::string> m_tools, m_sets;
};

// The command moves the groom, and the groom is what the nodes give; C's making undone and redone (the
// groom pulled between, or nothing evaluated between) gives the groom without C that the nodes then give, and
// the command's groom again bit for bit; a paint stroke out of or into the node's set after the command,
// undone, gives the command's groom bit for bit, and redone the stroke's; the scene saved, opened again and
// imported into a new scene, gives the command's groom and the same grooms for the same next edits.
TEST_P(ClumpStackShapeCommands, WhatTheCommandChangedStaysUnderWhatFollows) {
    const ShapeCommandRow& row = GetParam();
    const Groom start = groom();
    ASSERT_NO_FATAL_FAILURE(runCommand());
    const Groom after = groom();
    SCOPED_TRACE("the command moved " + std::to_string(differing(start, after).size()) +
                 " strands by up to " + std::to_string(largestDifference(start, after)));
    EXPECT_GT(differing(start, after).size(), 0u) << "the command moves the groom";
    ASSERT_NO_FATAL_FAILURE(expectTheStackGives(after, "after the command"));

    // The clump tool's step before the command: C's making.
    for (const bool pulled : {true, false}) {
        SCOPED_TRACE(pulled ? "pulled after the undo" : "nothing evaluated between");
        ASSERT_TRUE(mayasim::undo());
        if (pulled) {
            const Groom withoutC = groom();
            const std::string c = m_sets.back();
            m_sets.pop_back();
            expectTheStackGives(withoutC, "C's making undone");
            m_sets.push_back(c);
        }
        ASSERT_TRUE(mayasim::redo());
        ASSERT_EQ(setOf(m_tools[2]), m_sets[2]);
        EXPECT_TRUE(groom() == after) << "C's making redone, by up to " << largestDifference(groom(), after)
                                      << " on " << differing(groom(), after).size() << " strands";
    }

    // The clump tool's step after the command: a stroke out of the node's clumps, the strands returned, or
    // into them where the command left the strands there out of its clumps.
    ASSERT_NO_FATAL_FAILURE(paint(m_sets[std::size_t(row.node)], yOf(row.node), !row.strokeIn));
    const Groom stroked = groom();
    EXPECT_GT(differing(after, stroked).size(), 0u) << "the stroke";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == after) << "the stroke undone, by up to " << largestDifference(groom(), after);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == stroked) << "the stroke redone, by up to " << largestDifference(groom(), stroked);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == after);

    // Saved, then read back: opened, and imported into a new scene.
    const std::string scene = m_files.file("shapeCommand.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    EXPECT_TRUE(groom() == after) << "saved";
    const std::vector<std::string> edits = {"setAttr " + m_sets[0] + ".trimPercentage 0.6",
                                            "setAttr " + m_sets[1] + ".clumpWeightScaler 0.5",
                                            "setAttr " + m_sets[2] + ".packingMagnitude 0.25"};
    std::vector<Groom> edited;
    for (const std::string& e : edits) {
        ASSERT_TRUE(mel(e)) << e << messages(mayasim::MessageKind::Error);
        edited.push_back(groom());
    }
    for (const bool import : {false, true}) {
        SCOPED_TRACE(import ? "imported" : "opened");
        const std::string read =
            import ? "file -f -new; file -i \"" + scene + "\"" : "file -f -o \"" + scene + "\"";
        ASSERT_TRUE(mel(read, false)) << messages(mayasim::MessageKind::Error);
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        EXPECT_TRUE(groom() == after) << "read, by up to " << largestDifference(groom(), after);
        for (std::size_t i = 0; i < edits.size(); ++i) {
            ASSERT_TRUE(mel(edits[i])) << edits[i] << messages(mayasim::MessageKind::Error);
            EXPECT_TRUE(groom() == edited[i])
                << edits[i] << " after reading, by up to " << largestDifference(groom(), edited[i]) << " on "
                << differing(groom(), edited[i]).size() << " strands";
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rows, ClumpStackShapeCommands,
    ::testing::Values(
        ShapeCommandRow{"ResetLengthsOfA", "-rst", "curve", 0, false},
        ShapeCommandRow{"ResetLengthsOfB", "-rst", "curve", 1, false},
        ShapeCommandRow{"ResetLengthsOfC", "-rst", "curve", 2, false},
        ShapeCommandRow{"JitterThenResetLengthsOfA", "-rst", "curve", 0, true},
        ShapeCommandRow{"JitterThenResetLengthsOfB", "-rst", "curve", 1, true},
        ShapeCommandRow{"JitterThenResetLengthsOfC", "-rst", "curve", 2, true},
        ShapeCommandRow{"UpdateOriginalShapesOfA", "-uos", "curve", 0, false},
        ShapeCommandRow{"UpdateOriginalShapesOfB", "-uos", "curve", 1, false},
        ShapeCommandRow{"JitterThenUpdateOriginalShapesOfC", "-uos", "curve", 2, true},
        ShapeCommandRow{"ResizeCurveOfA", "-rcs 0.3", "fur curve", 0, false},
        ShapeCommandRow{"ResizeCurveOfB", "-rcs 0.3", "fur curve", 1, false},
        ShapeCommandRow{"ResizeCurveOfC", "-rcs 0.3", "fur curve", 2, false},
        ShapeCommandRow{"GrowOrTrimCurveOfAUnscaled", "-rcs 0.3 -ns -grw", "fur curve", 0, false},
        ShapeCommandRow{"GrowOrTrimCurveOfBUnscaled", "-rcs 0.3 -ns -grw", "fur curve", 1, false},
        ShapeCommandRow{"GrowOrTrimCurveOfCUnscaled", "-rcs 0.3 -ns -grw", "fur curve", 2, false},
        ShapeCommandRow{"JitterThenResizeCurveOfBBoundStrands", "-rcs 0.3 -b", "fur curve", 1, true},
        ShapeCommandRow{"EditClumpsWithinRadiusOfA", "-edc 0.3 -cer 0.2", "curve", 0, false, true},
        ShapeCommandRow{"EditClumpsWithinRadiusOfB", "-edc 0.3 -cer 0.2", "curve", 1, false},
        ShapeCommandRow{"RebindMembershipOfBsTwoClumps", "-ram", "curves", 1, false, false, true},
        ShapeCommandRow{"RecalculateMembershipOfBsTwoClumps", "-rcm", "set", 1, false, false, true},
        ShapeCommandRow{"EditClumpsWithinRadiusOfBsTwoClumps", "-edc 0.5 -cer 1", "curve", 1, false, false,
                        true}),
    [](const ::testing::TestParamInfo<ShapeCommandRow>& info) { return std::string(info.param.name); });

// A, the tool's clump B at (0, 0.5), and a second clump added to B's node by the tool at (0, 0.3), which
// takes members from B's first clump, then C at (0, -0.5): the groom is what the nodes give, and the add
// undone and redone gives the groom before it and after it bit for bit. The first clump, left with fewer
// members, clumped them as it had clumped all of them until a later edit clumped it again.
TEST_F(ClumpStack, AClumpAddedToANodeTakingMembersOfItsOtherClumpLeavesTheGroomWhatTheNodesGive) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom before = groom();
    ASSERT_NO_FATAL_FAILURE(
        manipulate(setOf(b), "-manipulateMode 0 -majorRadius 0.35 -minorRadius 0.35", 0.3));
    ASSERT_EQ(clumpCurvesOf(b).size(), 2u);
    const Groom added = groom();
    ASSERT_GT(differing(before, added).size(), 10u) << "the new clump";
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(c.empty());
    const Groom made = groom();
    for (const std::string& set : {setOf(a), setOf(b), setOf(c)}) {
        ASSERT_TRUE(mel("setAttr " + set + ".twist 60", false));
        EXPECT_GT(largestDifference(groom(), made), 0.01f) << set;
        ASSERT_TRUE(mel("setAttr " + set + ".twist 0", false));
        EXPECT_LT(largestDifference(groom(), made), 1e-6f)
            << set << ".twist and back, on " << differing(groom(), made).size() << " strands";
    }
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    EXPECT_TRUE(groom() == before) << "the add undone, by up to " << largestDifference(groom(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == added) << "the add redone, by up to " << largestDifference(groom(), added);
}

// A's lengths reset to its curve's (which shortens every strand), then B's to B's curve: B's members are B's
// curve's length, and stay so when A is deleted, whose shorter strands B's reset was found over, with the
// scene as it is and with the scene saved and opened again before the delete. Over them, with B's trim on,
// a new node made by the tool over B's clump keeps its members on its curve under B's twist, and the
// create and the trim undone give the grooms before them bit for bit.
TEST_F(ClumpStack, AResetToTheClumpCurvesLengthHoldsWhenAnEarlierNodeGoes) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string set = setOf(b), curveB = clumpCurvesOf(b).at(0);
    for (const std::string& curve : {clumpCurvesOf(a).at(0), curveB}) {
        ASSERT_TRUE(mel("select -r " + curve + "; ymMavoClump -rst", false))
            << messages(mayasim::MessageKind::Error);
        groom();
    }
    ASSERT_TRUE(mel("select -cl", false));
    const Groom reset = groom();
    // B's members: the strands its twist moves.
    ASSERT_TRUE(mel("setAttr " + set + ".twist 60", false));
    const std::vector<std::size_t> members = differing(reset, groom());
    ASSERT_TRUE(mel("setAttr " + set + ".twist 0", false));
    ASSERT_GT(members.size(), 10u);
    MDagPath path;
    ASSERT_TRUE(MDagPath::getAPathTo(nodeNamed(curveB), path));
    ASSERT_TRUE(path.extendToShape());
    const double length = MFnNurbsCurve(path).length();
    const auto furthestFromCurveLength = [&](const Groom& g) {
        double furthest = 0.0;
        for (const std::size_t m : members) furthest = std::max(furthest, std::fabs(g.length(m) - length));
        return furthest;
    };
    ASSERT_LT(furthestFromCurveLength(reset), 1e-3 * length) << "B's members reset to its curve's length";
    const std::string scene = m_files.file("resetLengths.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    for (const bool opened : {false, true}) {
        SCOPED_TRACE(opened ? "saved and opened" : "as it is");
        if (opened) {
            ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
            ASSERT_NO_FATAL_FAILURE(makeWideView());
            ASSERT_TRUE(groom() == reset) << "read, by up to " << largestDifference(groom(), reset);
        }
        ASSERT_TRUE(mel("delete " + transformOf(a))) << messages(mayasim::MessageKind::Error);
        const Groom deleted = groom();
        EXPECT_LT(furthestFromCurveLength(deleted), 1e-3 * length) << "A deleted";
        ASSERT_NO_FATAL_FAILURE(twistAndBack(set, deleted));

        ASSERT_TRUE(mel("setAttr " + set + ".trim 1"));
        const Groom trimmed = groom();
        const std::string made = toolCreateAt(0.6);
        ASSERT_FALSE(made.empty());
        const Groom withIt = groom();
        const std::vector<std::size_t> newMembers = differing(trimmed, withIt);
        ASSERT_GT(newMembers.size(), 10u);
        const MPointArray curve = curveOf(made);
        const double tips = meanTipDistance(withIt, newMembers, curve);
        ASSERT_TRUE(mel("setAttr " + set + ".twist 90", false));
        EXPECT_LT(meanTipDistance(groom(), newMembers, curve), 1.1 * tips)
            << "the new node's members stay on its curve under B's twist";
        ASSERT_TRUE(mel("setAttr " + set + ".twist 0", false));
        EXPECT_LT(largestDifference(groom(), withIt), 1e-6f) << "the twist and back";

        // The tool create and the trim undone give the grooms before them bit for bit.
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(groom() == trimmed)
            << "the create undone, by up to " << largestDifference(groom(), trimmed);
        ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(groom() == deleted)
            << "the trim undone, by up to " << largestDifference(groom(), deleted);
    }
}

}  // namespace studio
