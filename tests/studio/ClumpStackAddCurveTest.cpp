// A curve added to a set of a node stacked on others (`ymMavoClump -acc`, no undo step) becomes a clump of
// that set: the groom is what the nodes on the fur then give, whatever follows: another node's edit, the undo
// and redo of the tool's step before it, or the scene saved and read again.
#include "ClumpStackSession.h"

namespace studio {

// On A (a clump of every strand, made by `ymMavoClump -cfw`), then the tool's clumps B at (0, 0.5) and C at
// (0, -0.5): a tool step, a curve rooted at (-0.3, -0.3) on the head's front added to a node's first set, and
// what follows the add: edits of B's and C's sets, which share no strand, undone and made in the other
// order; the tool step undone and redone, then the tool's edit of the added curve's clump; or the scene
// saved and opened, or imported into a new scene, and an edit of each set.
enum class After { Twists, UndoRedo, Opened, Imported };

struct AddCurveRow {
    const char* name;
    int before;  // the tool's step before the add: 0 a paint out of A's set at y = -0.25, 1 an edit of B's
                 // clump
    int node;    // the node whose set the curve joins: 0 A, 1 B, 2 C
    After after;
};

void PrintTo(const AddCurveRow& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackAddCurve : public ClumpStack, public ::testing::WithParamInterface<AddCurveRow> {
protected:
    void SetUp() override {
        ClumpStack::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const std::string& tool : {clumpEveryStrand(), toolCreateAt(0.5), toolCreateAt(-0.5)}) {
            ASSERT_FALSE(tool.empty());
            m_tools.push_back(tool);
        }
    }
    std::string set(int node) const { return setOf(m_tools[std::size_t(node)]); }

    // The tool's step of the row, one undo step.
    void toolStep(int before) {
        if (before == 0) {
            ASSERT_NO_FATAL_FAILURE(paintOut(set(0), -0.25));
        } else {
            ASSERT_NO_FATAL_FAILURE(manipulate(clumpCurvesOf(m_tools[1]).at(0),
                                               "-manipulateMode 1 -majorRadius 0.1 -minorRadius 0.1 "
                                               "-clumpEffectRadius 0.2 -returnToOriginal false",
                                               0.5));
        }
    }
    // A new curve rooted on the head's front where no clump curve is, added to the node's first set.
    void addCurve(int node) {
        MCommandResult made;
        ASSERT_TRUE(
            mayasim::executeMel("curve -d 1 -p -0.3 -0.3 0.85 -p -0.33 -0.33 0.95 -p -0.36 -0.36 1.05 "
                                "-p -0.39 -0.39 1.15 -n addedCurve",
                                made, false));
        MString curve;
        made.getResult(curve);
        m_added = curve.asChar();
        const std::size_t steps = mayasim::undoQueuePosition();
        mayasim::clearMessages();
        const std::string add = "select -r " + std::string(curve.asChar()) + " " + transformOf(set(node)) +
                                "_clumpSet0; ymMavoClump -acc 0";
        ASSERT_TRUE(mel(add, false)) << add << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "") << add;
        EXPECT_EQ(mayasim::undoQueuePosition(), steps) << "the add is no undo step";
        EXPECT_EQ(clumpCurvesOf(m_tools[std::size_t(node)]).size(), 2u)
            << "the curve is a clump of the node's";
    }
    // Each node's twist and its exact reverse, neither an undo step, give the groom back: it is what the
    // nodes on the fur give.
    void expectTheStackGives(const std::string& when) {
        const Groom groomed = groom();
        for (int node = 0; node < 3; ++node) {
            const std::string plug = set(node) + ".twist";
            ASSERT_TRUE(mel("setAttr " + plug + " 60", false))
                << plug << messages(mayasim::MessageKind::Error);
            ASSERT_TRUE(mel("setAttr " + plug + " 0", false))
                << plug << messages(mayasim::MessageKind::Error);
            EXPECT_LT(largestDifference(groom(), groomed), 1e-6f) << when << ": " << plug << " and back";
        }
    }

    std::vector<std::string> m_tools;
    std::string m_added;  // the added curve's transform
};

TEST_P(ClumpStackAddCurve, TheGroomIsWhatTheNodesGive) {
    const AddCurveRow& row = GetParam();
    ASSERT_NO_FATAL_FAILURE(toolStep(row.before));
    const Groom stepped = groom();
    ASSERT_NO_FATAL_FAILURE(addCurve(row.node));
    const Groom added = groom();
    if (row.node != 1) {
        EXPECT_GT(largestDifference(added, stepped), 0.01f) << "the new clump takes strands of the set's";
    }
    ASSERT_NO_FATAL_FAILURE(expectTheStackGives("after the add"));
    switch (row.after) {
        case After::Twists: {
            // Edits of B's and C's sets, which share no strand, in either order.
            const std::string eb = "setAttr " + set(1) + ".twist 45", ec = "setAttr " + set(2) + ".twist -30";
            ASSERT_TRUE(mel(eb) && mel(ec));
            const Groom bc = groom();
            ASSERT_TRUE(mayasim::undo() && mayasim::undo());
            EXPECT_TRUE(groom() == added) << "undo of both, by up to " << largestDifference(groom(), added);
            ASSERT_TRUE(mel(ec) && mel(eb));
            EXPECT_LT(largestDifference(groom(), bc), 1e-6f) << "the edits commute";
            ASSERT_TRUE(mayasim::undo() && mayasim::undo());
            EXPECT_TRUE(groom() == added)
                << "undo of both again, by up to " << largestDifference(groom(), added);
            break;
        }
        case After::UndoRedo: {
            ASSERT_TRUE(mayasim::undo());
            const Groom undone = groom();
            ASSERT_NO_FATAL_FAILURE(expectTheStackGives("the step undone"));
            ASSERT_TRUE(mayasim::redo());
            EXPECT_TRUE(groom() == added) << "redone, by up to " << largestDifference(groom(), added);
            ASSERT_NO_FATAL_FAILURE(expectTheStackGives("the step redone"));
            ASSERT_TRUE(mayasim::undo());
            EXPECT_TRUE(groom() == undone) << "undone again, by up to " << largestDifference(groom(), undone);
            // The curve is still a clump of the set's: the tool edits it.
            const std::size_t steps = mayasim::undoQueuePosition();
            ASSERT_NO_FATAL_FAILURE(manipulate(m_added,
                                               "-manipulateMode 1 -majorRadius 0.2 -minorRadius 0.2 "
                                               "-clumpEffectRadius 0.2 -returnToOriginal false",
                                               -0.3));
            EXPECT_EQ(mayasim::undoQueuePosition(), steps + 1)
                << "the tool's edit of the added curve's clump";
            EXPECT_GT(largestDifference(groom(), undone), 0.01f)
                << "the tool's edit of the added curve's clump";
            break;
        }
        case After::Opened:
        case After::Imported: {
            std::vector<std::string> edits;
            for (int node = 0; node < 3; ++node) edits.push_back("setAttr " + set(node) + ".twist 45");
            const std::string scene = m_files.file("added.ma");
            ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
            EXPECT_TRUE(groom() == added);
            std::vector<Groom> after;
            for (const std::string& e : edits) {
                ASSERT_TRUE(mel(e)) << e;
                after.push_back(groom());
            }
            ASSERT_TRUE(mel(row.after == After::Imported ? "file -f -new; file -i \"" + scene + "\""
                                                         : "file -f -o \"" + scene + "\"",
                            false))
                << messages(mayasim::MessageKind::Error);
            ASSERT_NO_FATAL_FAILURE(makeWideView());
            EXPECT_TRUE(groom() == added) << "read, by up to " << largestDifference(groom(), added);
            for (std::size_t i = 0; i < edits.size(); ++i) {
                ASSERT_TRUE(mel(edits[i])) << edits[i];
                EXPECT_TRUE(groom() == after[i])
                    << edits[i] << " after reading, by up to " << largestDifference(groom(), after[i]);
            }
            break;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Rows, ClumpStackAddCurve,
                         ::testing::Values(AddCurveRow{"ToCAfterPaintThenTwists", 0, 2, After::Twists},
                                           AddCurveRow{"ToAAfterEditThenUndoRedo", 1, 0, After::UndoRedo},
                                           AddCurveRow{"ToBAfterEditThenUndoRedo", 1, 1, After::UndoRedo},
                                           AddCurveRow{"ToCAfterEditThenUndoRedo", 1, 2, After::UndoRedo},
                                           AddCurveRow{"ToAAfterPaintThenUndoRedo", 0, 0, After::UndoRedo},
                                           AddCurveRow{"ToCAfterPaintThenUndoRedo", 0, 2, After::UndoRedo},
                                           AddCurveRow{"ToAThenOpened", 1, 0, After::Opened},
                                           AddCurveRow{"ToCThenOpened", 1, 2, After::Opened},
                                           AddCurveRow{"ToCThenImported", 0, 2, After::Imported}),
                         [](const ::testing::TestParamInfo<AddCurveRow>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace studio
