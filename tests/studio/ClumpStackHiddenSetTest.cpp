// Edits around a hidden clump curve set: what was edited while the set was shown is clumped before the hide
// takes effect, what is edited while it is hidden waits until it is shown, so that the groom after any order
// of hides, shows, edits and strokes, their undos and their redos, is the same whether or not the fur was
// evaluated between the steps.
#include "ClumpStackSession.h"

namespace studio {

// One order of steps over A (a clump of every strand) and the tool's clump B at (0, 0.5). A step is one of:
// "hide set A", "hide transform A", "show set A", "show transform A" (the visibility of A's set shape or of
// its transform); "twist A 90", "twist B -45" (a set's twist); "ramp A" (a key of A's clump weight ramp);
// "move A" (A's clump curve moved up); "comb", "length" (a comb stroke at (0, 0.5), a length flood); "pull"
// (the groom pulled, no undo step, in both runs).
struct HiddenOrder {
    const char* name;
    std::vector<std::string> steps;
};

void PrintTo(const HiddenOrder& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackHiddenSet : public ClumpStack, public ::testing::WithParamInterface<HiddenOrder> {
protected:
    // The step on A's or B's node, one undo step.
    void step(const std::string& what, const std::string& a, const std::string& b) {
        if (what == "pull") {
            groom();
            return;
        }
        const std::string tool = what.back() == 'B' || what.find(" B ") != std::string::npos ? b : a;
        const std::string set = setOf(tool);
        std::string command;
        if (what.rfind("hide ", 0) == 0 || what.rfind("show ", 0) == 0) {
            command = "setAttr " + (what.find("transform") != std::string::npos ? transformOf(set) : set) +
                      ".visibility " + (what[0] == 'h' ? "0" : "1");
        } else if (what.rfind("twist ", 0) == 0) {
            command = "setAttr " + set + ".twist " + what.substr(what.rfind(' ') + 1);
        } else if (what == "ramp A") {
            command = "setAttr " + set + ".clumpWeights1[1].clumpWeights1_FloatValue 0.25";
        } else if (what == "move A") {
            command = "setAttr " + clumpCurvesOf(tool).at(0) + ".translateY 0.05";
        } else {
            const std::size_t k = what == "comb" ? 1 : 0;
            ASSERT_EQ(shapingSteps()[k].name, what == "comb" ? std::string("comb stroke") : "length flood");
            ASSERT_NO_FATAL_FAILURE(shape(shapingSteps()[k], 0.5));
            return;
        }
        ASSERT_TRUE(mel(command)) << what << ": " << command << messages(mayasim::MessageKind::Error);
    }
    // The row's steps, the groom pulled after each when `pulled`; how many undo steps they made.
    std::size_t steps(const std::string& a, const std::string& b, bool pulled) {
        const std::size_t first = mayasim::undoQueuePosition();
        for (const std::string& what : GetParam().steps) {
            step(what, a, b);
            if (pulled) groom();
        }
        return mayasim::undoQueuePosition() - first;
    }
};

// The steps made with the groom pulled after each, then made again from the start with nothing evaluated
// between them, give the same groom bit for bit; undo of all with nothing evaluated between the undos gives
// the start and redo of all the end, both times.
TEST_P(ClumpStackHiddenSet, TheGroomIsTheSameWhetherOrNotItWasPulledBetweenTheSteps) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const Groom start = groom();
    std::size_t n = 0;
    ASSERT_NO_FATAL_FAILURE(n = steps(a, b, true));
    const auto& all = GetParam().steps;
    ASSERT_EQ(n, all.size() - std::size_t(std::count(all.begin(), all.end(), std::string("pull"))));
    const Groom end = groom();
    ASSERT_GT(largestDifference(end, start), 0.01f) << "the steps move the groom";
    for (const bool again : {false, true}) {
        SCOPED_TRACE(again ? "made again with nothing evaluated between the steps" : "the groom pulled");
        if (again) {
            ASSERT_NO_FATAL_FAILURE(steps(a, b, false));
            EXPECT_TRUE(groom() == end) << "by up to " << largestDifference(groom(), end) << " on "
                                        << differing(groom(), end).size() << " strands";
        }
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(mayasim::undo()) << i;
        EXPECT_TRUE(groom() == start) << "undo of all, by up to " << largestDifference(groom(), start);
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(mayasim::redo()) << i;
        EXPECT_TRUE(groom() == end) << "redo of all, by up to " << largestDifference(groom(), end) << " on "
                                    << differing(groom(), end).size() << " strands";
        for (std::size_t i = 0; i < n; ++i) ASSERT_TRUE(mayasim::undo()) << i;
        ASSERT_TRUE(groom() == start) << "undo of all again, by up to " << largestDifference(groom(), start);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Orders, ClumpStackHiddenSet,
    ::testing::Values(
        HiddenOrder{"EditThenHideTheSet", {"twist A 90", "hide set A"}},
        HiddenOrder{"RampKeyThenHideTheTransform", {"ramp A", "hide transform A"}},
        HiddenOrder{"EditThenHideThenStrokeThenShow",
                    {"twist A 90", "hide transform A", "length", "show transform A"}},
        HiddenOrder{"HideEditShow", {"hide transform A", "twist A 90", "show transform A"}},
        HiddenOrder{"HideEditShowHide", {"hide set A", "twist A 90", "show set A", "hide set A"}},
        HiddenOrder{"HideEditStrokeEditOfAnotherSetShow",
                    {"hide set A", "twist A 90", "comb", "twist B -45", "show set A"}},
        HiddenOrder{
            "HideEditHideTheTransformTooStrokeShowBoth",
            {"hide set A", "twist A 90", "hide transform A", "length", "show transform A", "show set A"}},
        HiddenOrder{"HideMoveTheCurveShow", {"hide set A", "move A", "show set A"}},
        HiddenOrder{"MoveTheCurveThenHideThenStroke", {"move A", "hide set A", "length", "show set A"}},
        HiddenOrder{"MoveTheCurveHideEditPullShow",
                    {"move A", "hide transform A", "ramp A", "pull", "show transform A"}}),
    [](const ::testing::TestParamInfo<HiddenOrder>& info) { return std::string(info.param.name); });

// B's twist, then B's set hidden with nothing evaluated between, and the scene saved: the twist lands before
// the hide as it does with the groom pulled between them, the scene keeps it, and read back (opened, or
// imported into a new scene) the groom is the same, shown again too; an edit of A after reading gives what
// it gave before saving. The read itself settles nothing: the nodes bind at their first evaluation.
class ClumpStackHiddenSetRead : public ClumpStack, public ::testing::WithParamInterface<bool> {};

TEST_P(ClumpStackHiddenSetRead, AnEditBeforeTheHideIsSavedWithTheSetHidden) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5);
    ASSERT_FALSE(a.empty() || b.empty());
    const std::string twist = "setAttr " + setOf(b) + ".twist 90", edit = "setAttr " + setOf(a) + ".twist 45";
    const std::string hide = "setAttr " + transformOf(setOf(b)) + ".visibility 0";
    const std::string show = "setAttr " + transformOf(setOf(b)) + ".visibility 1";
    const Groom start = groom();
    ASSERT_TRUE(mel(twist) && mel(hide)) << messages(mayasim::MessageKind::Error);
    const Groom hidden = groom();
    ASSERT_GT(largestDifference(hidden, start), 0.01f) << "B's twist";
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom edited = groom();
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mel(show)) << messages(mayasim::MessageKind::Error);
    const Groom shown = groom();
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == start) << "by up to " << largestDifference(groom(), start);

    // With the groom pulled between the twist and the hide.
    ASSERT_TRUE(mel(twist)) << messages(mayasim::MessageKind::Error);
    groom();
    ASSERT_TRUE(mel(hide)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == hidden) << "pulled between, by up to " << largestDifference(groom(), hidden);
    ASSERT_TRUE(mayasim::undo() && mayasim::undo());
    ASSERT_TRUE(groom() == start);

    ASSERT_TRUE(mel(twist) && mel(hide)) << messages(mayasim::MessageKind::Error);
    const std::string scene = m_files.file("hiddenAfterAnEdit.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    EXPECT_TRUE(groom() == hidden) << "saved, by up to " << largestDifference(groom(), hidden);
    if (GetParam()) {
        ASSERT_TRUE(mel("file -f -new; file -i \"" + scene + "\"", false))
            << messages(mayasim::MessageKind::Error);
    } else {
        ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    }
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == hidden) << "read, by up to " << largestDifference(groom(), hidden);
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == edited) << edit << " after reading, by up to "
                                   << largestDifference(groom(), edited);
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(mel(show)) << messages(mayasim::MessageKind::Error);
    EXPECT_TRUE(groom() == shown) << "shown after reading, by up to " << largestDifference(groom(), shown);
}

INSTANTIATE_TEST_SUITE_P(Scenes, ClumpStackHiddenSetRead, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return std::string(info.param ? "Imported" : "Opened");
                         });

}  // namespace studio
