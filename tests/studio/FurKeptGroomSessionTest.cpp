// Undo and redo across a change of the fur's density or of its vertices per strand: the fur alone, and with
// clump nodes on it, after a comb and a bend stroke through the viewport, undo gives the groom from before
// the change bit for bit and redo the changed one, with or without the groom pulled between the steps, and
// so do an edit made after the change and its undo with the change's. A scene saved after such a change and
// read back gives the same groom for the same next edit. Two such changes set or redone with nothing
// evaluated between them give the groom they give with the groom pulled between, and their undo and redo,
// together or one at a time, give the grooms before, between and after them bit for bit.
#include <maya/MFileIO.h>

#include "ClumpStackSession.h"

namespace studio {
namespace {

// A curve rooted on the head's left side, for the clump command's node of one clump of every strand.
const char* const kLeftSideCurve = "-p -0.8 0 0.6 -p -0.9 0.1 0.7 -p -1.0 0.2 0.8";

struct StrandChangeCase {
    const char* name;
    // Values set on the fur shape by `setAttr`, each one undo step, in order.
    std::vector<std::string> changes;
    // A value whose strands the process cannot hold: the fur keeps its strands, said in a warning.
    bool refused;
};

void PrintTo(const StrandChangeCase& row, std::ostream* os) {
    *os << row.name;
}

// Strands a density of this many times the session's would give need more memory than any machine
// running these tests has, and fit the strand indices all the same.
std::string densityPastTheProcess() {
    return std::to_string(150.0 * 1.0e5);
}

const std::vector<StrandChangeCase>& strandChangeCases() {
    static const std::vector<StrandChangeCase> table = {
        {"CvsPerStrand8", {".cvsPerStrand 8"}, false},
        {"CvsPerStrand16", {".cvsPerStrand 16"}, false},
        {"CvsPerStrand3", {".cvsPerStrand 3"}, false},
        {"MasterDensity100", {".masterDensity 100"}, false},
        {"CvsPerStrand8ThenMasterDensity100", {".cvsPerStrand 8", ".masterDensity 100"}, false},
        {"MasterDensity100ThenCvsPerStrand16", {".masterDensity 100", ".cvsPerStrand 16"}, false},
        {"CvsPerStrand16ThenADensityPastTheProcess",
         {".cvsPerStrand 16", ".masterDensity " + densityPastTheProcess()},
         true},
    };
    return table;
}

}  // namespace

// The shaping step of a name, and undo or redo steps with or without the groom pulled after each.
class StrandChangeSteps : public ClumpStack {
protected:
    const ShapingStep& step(const char* name) const {
        for (const ShapingStep& s : shapingSteps())
            if (std::strcmp(s.name, name) == 0) return s;
        throw std::logic_error(name);
    }
    void steps(std::size_t n, bool undo, bool pulled) {
        for (std::size_t i = 0; i < n; ++i) {
            ASSERT_TRUE(undo ? mayasim::undo() : mayasim::redo()) << i;
            if (pulled) groom();
        }
    }
};

class FurStrandChangeUndo : public StrandChangeSteps,
                            public ::testing::WithParamInterface<std::tuple<StrandChangeCase, bool>> {};

// The fur alone, or with A (one clump of every strand), the tool's clump B and C by `ymMavoClump -cfw` on it:
// a comb and a bend stroke, then the row's changes. Undo of the changes gives the groom from before them and
// redo the changed groom, bit for bit; an edit after them (a comb stroke, which the nodes on the fur follow)
// and its undo with theirs give the groom from before them, redo of all the edited one.
TEST_P(FurStrandChangeUndo, UndoGivesTheGroomFromBeforeTheChangeAndRedoTheChangedOneBitForBit) {
    const StrandChangeCase& row = std::get<0>(GetParam());
    const bool clumps = std::get<1>(GetParam());
    if (clumps) {
        const std::string a = clumpEveryStrand();
        const std::string b = toolCreateAt(0.5);
        const std::string c = clumpEveryStrand(nullptr, kLeftSideCurve);
        ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    }
    ASSERT_NO_FATAL_FAILURE(shape(step("comb stroke"), 0.5));
    ASSERT_NO_FATAL_FAILURE(shape(step("bend stroke"), -0.5));
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "the groom pulled after every step" : "nothing evaluated between the steps");
        const Groom before = groom();
        const std::size_t first = mayasim::undoQueuePosition();
        mayasim::clearMessages();
        for (const std::string& change : row.changes) {
            ASSERT_TRUE(mel("setAttr " + m_furShape + change))
                << change << messages(mayasim::MessageKind::Error);
            if (pulled) groom();
        }
        const Groom changed = groom();
        ASSERT_FALSE(changed == before);
        if (row.refused) {
            EXPECT_NE(messages(mayasim::MessageKind::Warning).find("No strands grown"), std::string::npos)
                << messages(mayasim::MessageKind::Warning);
        }
        const std::size_t changes = mayasim::undoQueuePosition() - first;
        ASSERT_EQ(changes, row.changes.size());
        ASSERT_NO_FATAL_FAILURE(steps(changes, true, pulled));
        EXPECT_TRUE(groom() == before) << "undo, by up to " << largestDifference(groom(), before);
        ASSERT_NO_FATAL_FAILURE(steps(changes, false, pulled));
        EXPECT_TRUE(groom() == changed) << "redo, by up to " << largestDifference(groom(), changed);

        ASSERT_NO_FATAL_FAILURE(shape(step("comb stroke"), 0.0));
        const Groom edited = groom();
        ASSERT_FALSE(edited == changed);
        const std::size_t all = mayasim::undoQueuePosition() - first;
        ASSERT_NO_FATAL_FAILURE(steps(all, true, pulled));
        EXPECT_TRUE(groom() == before)
            << "edit and change undone, by up to " << largestDifference(groom(), before);
        ASSERT_NO_FATAL_FAILURE(steps(all, false, pulled));
        EXPECT_TRUE(groom() == edited)
            << "edit and change redone, by up to " << largestDifference(groom(), edited);
        // The next round starts from the groom before the changes.
        ASSERT_NO_FATAL_FAILURE(steps(all, true, false));
        ASSERT_TRUE(groom() == before);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FurStrandChangeUndo,
                         ::testing::Combine(::testing::ValuesIn(strandChangeCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<StrandChangeCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithClumpNodes" : "FurAlone");
                         });

// A, B and C on the fur, a comb stroke, `cvsPerStrand 8` undone and redone, and the scene saved: the next
// edits give the same grooms after the scene is opened again as before saving (the kept grooms are not
// saved), and the vertex count typed back after opening resamples the strands without a word.
TEST_F(ClumpStack, ASceneSavedAfterAStrandChangeGivesTheSameGroomForTheSameNextEdits) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string c = clumpEveryStrand(nullptr, kLeftSideCurve);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    for (const ShapingStep& s : shapingSteps()) {
        if (std::strcmp(s.name, "comb stroke") == 0) {
            ASSERT_NO_FATAL_FAILURE(shape(s, 0.5));
        }
    }
    const Groom before = groom();
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".cvsPerStrand 8"));
    const Groom changed = groom();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == before) << "undo, by up to " << largestDifference(groom(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == changed) << "redo, by up to " << largestDifference(groom(), changed);
    const std::string scene = m_files.file("changed.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    const std::vector<std::string> edits = {"setAttr " + setOf(a) + ".twist 90",
                                            "setAttr " + setOf(b) + ".packingMagnitude 0.25"};
    std::vector<Groom> after;
    for (const std::string& e : edits) {
        ASSERT_TRUE(mel(e)) << e;
        after.push_back(groom());
    }
    mayasim::clearMessages();
    ASSERT_TRUE(mel("file -f -o \"" + scene + "\"", false)) << messages(mayasim::MessageKind::Error);
    ASSERT_NO_FATAL_FAILURE(makeWideView());
    EXPECT_TRUE(groom() == changed) << "opened, by up to " << largestDifference(groom(), changed);
    for (std::size_t i = 0; i < edits.size(); ++i) {
        ASSERT_TRUE(mel(edits[i])) << edits[i];
        EXPECT_TRUE(groom() == after[i])
            << edits[i] << " after opening, by up to " << largestDifference(groom(), after[i]);
    }
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".cvsPerStrand 12"));
    const Groom typedBack = groom();
    EXPECT_EQ(typedBack.size(), before.size());
    for (std::size_t s = 0; s < typedBack.size(); ++s) ASSERT_EQ(typedBack.strands[s].size(), 12u) << s;
    EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
}

// A, B and C on the fur, a clump of B's jittered, then edits of the sets on either side of a change of the
// fur's strands, the groom pulled after each: undo of all with nothing evaluated between the undos gives the
// start bit for bit, and redo of all the end. The edits made after the change are undone before it, and
// those made before it after it; each lands on the strands it was made on.
TEST_F(ClumpStack, SetEditsAroundAStrandChangeUndoneTogetherGiveTheStartBitForBit) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_FALSE(curves.empty());
    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -jtr 0.8 1.2", false))
        << messages(mayasim::MessageKind::Error);
    for (const char* change : {".masterDensity 100", ".cvsPerStrand 8"}) {
        SCOPED_TRACE(change);
        const Groom start = groom();
        const std::size_t first = mayasim::undoQueuePosition();
        for (const std::string& e : {"setAttr " + setOf(b) + ".clumpWeights1[2].clumpWeights1_Position 0.5",
                                     "setAttr " + m_furShape + change, "setAttr " + setOf(c) + ".twist 90",
                                     "setAttr " + setOf(c) + ".trimPercentage 0.3"}) {
            ASSERT_TRUE(mel(e)) << e << messages(mayasim::MessageKind::Error);
            groom();
        }
        const Groom end = groom();
        const std::size_t steps = mayasim::undoQueuePosition() - first;
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::undo());
        EXPECT_TRUE(groom() == start) << "undo of all, by up to " << largestDifference(groom(), start);
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::redo());
        EXPECT_TRUE(groom() == end) << "redo of all, by up to " << largestDifference(groom(), end);
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(groom() == start);
    }
}

namespace {

struct TwoChangesCase {
    const char* name;
    // Two values set on the fur shape, each one undo step, in order.
    const char* first;
    const char* second;
};

void PrintTo(const TwoChangesCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<TwoChangesCase>& twoChangesCases() {
    static const std::vector<TwoChangesCase> table = {
        {"MasterDensity100ThenCvsPerStrand8", ".masterDensity 100", ".cvsPerStrand 8"},
        {"CvsPerStrand16ThenMasterDensity100", ".cvsPerStrand 16", ".masterDensity 100"},
        {"CvsPerStrand8ThenMasterDensity200", ".cvsPerStrand 8", ".masterDensity 200"},
        {"MasterDensity100ThenGroomDensityScaleHalf", ".masterDensity 100", ".groomDensityScale 0.5"},
        {"MasterDensity200ThenMasterDensity100", ".masterDensity 200", ".masterDensity 100"},
    };
    return table;
}

}  // namespace

class FurTwoStrandChanges : public StrandChangeSteps,
                            public ::testing::WithParamInterface<std::tuple<TwoChangesCase, bool>> {};

// The fur alone, or with A, B and C on it, after a comb stroke: two changes of its strands set
// with nothing evaluated between them give the groom the same changes give with the groom pulled after each,
// and with clump nodes a twist of C's set afterwards moves the strands as it does after the changes made one
// at a time. Undo and redo of both, with nothing evaluated between the steps, give the groom from before
// them and the changed one bit for bit, and one of them undone or redone with the groom pulled the groom
// between the two.
TEST_P(FurTwoStrandChanges, GiveTheSameGroomWhetherOrNotTheFurEvaluatedBetweenThem) {
    const TwoChangesCase& row = std::get<0>(GetParam());
    const bool clumps = std::get<1>(GetParam());
    std::string c;
    if (clumps) {
        const std::string a = clumpEveryStrand();
        const std::string b = toolCreateAt(0.5);
        c = clumpEveryStrand(nullptr, kLeftSideCurve);
        ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    }
    ASSERT_NO_FATAL_FAILURE(shape(step("comb stroke"), 0.5));
    const Groom before = groom();
    const std::string first = "setAttr " + m_furShape + row.first;
    const std::string second = "setAttr " + m_furShape + row.second;
    const std::string twist = clumps ? "setAttr " + setOf(c) + ".twist 90" : "";

    // One at a time, the groom pulled after each.
    ASSERT_TRUE(mel(first)) << messages(mayasim::MessageKind::Error);
    const Groom between = groom();
    ASSERT_FALSE(between == before);
    ASSERT_TRUE(mel(second)) << messages(mayasim::MessageKind::Error);
    const Groom changed = groom();
    ASSERT_FALSE(changed == between);
    Groom twisted;
    if (clumps) {
        ASSERT_TRUE(mel(twist));
        twisted = groom();
        EXPECT_GT(largestDifference(twisted, changed), 0.01f) << "the twist after the changes one at a time";
        ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(groom() == changed);
    }
    ASSERT_NO_FATAL_FAILURE(steps(2, true, true));
    ASSERT_TRUE(groom() == before) << "undo, by up to " << largestDifference(groom(), before);

    // Both set with nothing evaluated between them.
    const std::size_t start = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel(first)) << messages(mayasim::MessageKind::Error);
    ASSERT_TRUE(mel(second)) << messages(mayasim::MessageKind::Error);
    ASSERT_EQ(mayasim::undoQueuePosition(), start + 2);
    EXPECT_TRUE(groom() == changed) << "set together, by up to " << largestDifference(groom(), changed);
    if (clumps) {
        ASSERT_TRUE(mel(twist));
        EXPECT_TRUE(groom() == twisted)
            << "the twist after the changes set together, by up to " << largestDifference(groom(), twisted);
        ASSERT_TRUE(mayasim::undo());
    }
    for (const bool pulled : {false, true}) {
        SCOPED_TRACE(pulled ? "the groom pulled after every step" : "nothing evaluated between the steps");
        ASSERT_NO_FATAL_FAILURE(steps(2, true, pulled));
        EXPECT_TRUE(groom() == before) << "undo of both, by up to " << largestDifference(groom(), before);
        ASSERT_NO_FATAL_FAILURE(steps(2, false, pulled));
        EXPECT_TRUE(groom() == changed) << "redo of both, by up to " << largestDifference(groom(), changed);
    }
    // Redone together, then one step at a time with the groom pulled.
    ASSERT_NO_FATAL_FAILURE(steps(2, true, true));
    ASSERT_NO_FATAL_FAILURE(steps(2, false, false));
    ASSERT_NO_FATAL_FAILURE(steps(1, true, true));
    EXPECT_TRUE(groom() == between) << "one undone after both redone together, by up to "
                                    << largestDifference(groom(), between);
    ASSERT_NO_FATAL_FAILURE(steps(1, true, true));
    EXPECT_TRUE(groom() == before) << "the other undone, by up to " << largestDifference(groom(), before);
    ASSERT_NO_FATAL_FAILURE(steps(1, false, true));
    EXPECT_TRUE(groom() == between) << "one redone, by up to " << largestDifference(groom(), between);
    ASSERT_NO_FATAL_FAILURE(steps(1, false, true));
    EXPECT_TRUE(groom() == changed) << "both redone, by up to " << largestDifference(groom(), changed);
    if (clumps) {
        ASSERT_TRUE(mel(twist));
        EXPECT_TRUE(groom() == twisted)
            << "the twist after undo and redo, by up to " << largestDifference(groom(), twisted);
    }
}

INSTANTIATE_TEST_SUITE_P(Changes, FurTwoStrandChanges,
                         ::testing::Combine(::testing::ValuesIn(twoChangesCases()), ::testing::Bool()),
                         [](const ::testing::TestParamInfo<std::tuple<TwoChangesCase, bool>>& info) {
                             return std::string(std::get<0>(info.param).name) +
                                    (std::get<1>(info.param) ? "WithClumpNodes" : "FurAlone");
                         });

// A, B and C on the fur, its density and vertex count driven by attributes of another node: both drivers set
// with nothing evaluated between them reach the fur in one update, and give the groom they give set one at a
// time with the groom pulled between, the clump nodes keeping their clumps (a twist of C's set afterwards
// moves the strands as it does after the changes made one at a time).
TEST_F(StrandChangeSteps, DriversOfDensityAndVertexCountSetTogetherGiveTheGroomTheyGiveOneAtATime) {
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string c = clumpEveryStrand(nullptr, kLeftSideCurve);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    ASSERT_NO_FATAL_FAILURE(shape(step("comb stroke"), 0.5));
    const double density =
        MFnDependencyNode(nodeNamed(m_furShape)).findPlug("masterDensity", true).asDouble();
    const int cvs = MFnDependencyNode(nodeNamed(m_furShape)).findPlug("cvsPerStrand", true).asInt();
    ASSERT_TRUE(
        mel("createNode transform -n furDriver; addAttr -ln md -at double furDriver; "
            "addAttr -ln cvs -at long furDriver; setAttr furDriver.md " +
                std::to_string(density) + "; setAttr furDriver.cvs " + std::to_string(cvs) +
                "; connectAttr furDriver.md " + m_furShape + ".masterDensity; connectAttr furDriver.cvs " +
                m_furShape + ".cvsPerStrand",
            false))
        << messages(mayasim::MessageKind::Error);
    const Groom before = groom();
    const std::string twist = "setAttr " + setOf(c) + ".twist 90";
    // The grooms after the changes and after the twist, one at a time and then together.
    std::vector<Groom> changed, twisted;
    for (const bool together : {false, true}) {
        SCOPED_TRACE(together ? "together" : "one at a time");
        ASSERT_TRUE(mel("setAttr furDriver.md 100"));
        if (!together) groom();
        ASSERT_TRUE(mel("setAttr furDriver.cvs 8"));
        changed.push_back(groom());
        ASSERT_FALSE(changed.back() == before);
        ASSERT_TRUE(mel(twist));
        twisted.push_back(groom());
        EXPECT_GT(largestDifference(twisted.back(), changed.back()), 0.01f) << "the twist moved nothing";
        ASSERT_NO_FATAL_FAILURE(steps(3, true, true));
        ASSERT_TRUE(groom() == before) << "undo, by up to " << largestDifference(groom(), before);
    }
    EXPECT_TRUE(changed[1] == changed[0]) << "by up to " << largestDifference(changed[1], changed[0]);
    EXPECT_TRUE(twisted[1] == twisted[0])
        << "the twist, by up to " << largestDifference(twisted[1], twisted[0]);
}

namespace {

struct UndoAllCase {
    const char* name;
    bool deleteFirst;  // the tool's third node deleted before the changes
    bool pulled;       // the groom pulled after each change
    bool density;      // `masterDensity 100` set after the vertex count
};

void PrintTo(const UndoAllCase& row, std::ostream* os) {
    *os << row.name;
}

const std::vector<UndoAllCase>& undoAllCases() {
    static const std::vector<UndoAllCase> table = {
        {"TwoChangesPulledBetween", false, true, true},
        {"ANodeDeletedThenTwoChanges", true, false, true},
        {"ANodeDeletedThenTwoChangesPulledBetween", true, true, true},
        {"ANodeDeletedThenAVertexCountChangeUndoneWithNothingBetween", true, false, false},
    };
    return table;
}

}  // namespace

class StrandChangesUndoneTogether : public StrandChangeSteps,
                                    public ::testing::WithParamInterface<UndoAllCase> {};

// A, B and C (the tool's) on the fur, now and then C deleted, then `cvsPerStrand 8` and now and then
// `masterDensity 100`, the groom pulled after each or not: undo of all with nothing evaluated between the
// undos gives the start bit for bit, and redo of all, with nothing evaluated between, the end, twice over. C
// comes back by the last undo, after the changes are undone, onto strands still waiting for the update that
// undoes them.
TEST_P(StrandChangesUndoneTogether, GiveTheStartAndRedoneTogetherTheEndBitForBit) {
    const UndoAllCase& row = GetParam();
    const std::string a = clumpEveryStrand();
    const std::string b = toolCreateAt(0.5);
    const std::string c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const Groom start = groom();
    const std::size_t first = mayasim::undoQueuePosition();
    if (row.deleteFirst) {
        ASSERT_TRUE(mel("delete " + transformOf(c)));
    }
    ASSERT_TRUE(mel("setAttr " + m_furShape + ".cvsPerStrand 8"));
    if (row.pulled) groom();
    if (row.density) {
        ASSERT_TRUE(mel("setAttr " + m_furShape + ".masterDensity 100"));
    }
    const Groom end = groom();
    ASSERT_FALSE(end == start);
    const std::size_t n = mayasim::undoQueuePosition() - first;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(steps(n, true, false));
        EXPECT_TRUE(groom() == start) << "undo of all, by up to " << largestDifference(groom(), start);
        ASSERT_NO_FATAL_FAILURE(steps(n, false, false));
        EXPECT_TRUE(groom() == end) << "redo of all, by up to " << largestDifference(groom(), end);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, StrandChangesUndoneTogether, ::testing::ValuesIn(undoAllCases()),
                         [](const ::testing::TestParamInfo<UndoAllCase>& info) { return info.param.name; });

}  // namespace studio
