// The clump command's edits of clump curve sets on stacked clump nodes: a new set made of a node's clump
// curve, a switch of the active set (by id, or by a curve of the set), a curve moved between sets, loose
// curves added to a set's clumps. None is an undo step, and only the added curves move the groom; after each,
// the groom is still what the nodes on the fur give: each node's set twisted and back gives it back, an undo
// and a redo of the tool step made before the command give it back, and the scene saved and read back
// (opened, or imported into a new scene) gives it, and the same next edit gives the same groom as before
// saving. A prune or a stroke of the clump tool right after a new set finds the node's clumps in it, and an
// edit of a set in the same script as a switch of its active set moves the groom.
#include <sstream>

#include "ClumpStackSession.h"

namespace studio {

// A row's script over A (a clump of every strand), the tool's clumps B at (0, 0.5) and C at (0, -0.5), made
// in that order. A step is one of: "new set X" (X's clump curve selected, `-ccm`); "switch X k" (X's set node
// selected, `-swc k`); "switch by curve X" (X's clump curve selected, `-sbc`); "move X to k" (X's clump curve
// and the group of X's set k selected, `-mcs`); "add X to k" (a loose curve made on the head's front near X's
// clump, it and the group of X's set k selected, `-acc k`); "twist X v" (a twist of X's set, as shown now,
// one undo step).
struct SetScript {
    const char* name;
    std::vector<std::string> steps;
    char node;           // the node whose curve and set the checks below read
    int curveSet;        // the set its clump curve belongs to after the script
    int activeSet;       // its set node's active set after the script
    bool moves = false;  // the script moves strands (a twist, a curve added), else it leaves the groom
};

void PrintTo(const SetScript& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackSetCommands : public ClumpStack, public ::testing::WithParamInterface<SetScript> {
protected:
    void SetUp() override {
        ClumpStack::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        for (const double y : {1.0, 0.5, -0.5}) {
            const Groom before = m_tools.empty() ? Groom() : groom();
            m_tools.push_back(y > 0.75 ? clumpEveryStrand() : toolCreateAt(y));
            ASSERT_FALSE(m_tools.back().empty());
            if (y < 0) m_strandsOfC = differing(before, groom());
        }
        ASSERT_FALSE(m_strandsOfC.empty());
    }
    const std::string& tool(char node) const { return m_tools.at(std::size_t(node - 'A')); }
    // The node's first clump curve: the one it was made with.
    std::string curve(char node) const {
        const std::vector<std::string> curves = clumpCurvesOf(tool(node));
        EXPECT_FALSE(curves.empty()) << node;
        return curves.empty() ? std::string() : curves[0];
    }
    std::string curveShape(char node) const {
        return MFnDagNode(MFnDagNode(nodeNamed(curve(node))).child(0)).name().asChar();
    }
    // The set group of set `id` of the node's set node: the child transform of the set's transform whose
    // set id is `id`.
    std::string groupOf(char node, int id) const {
        MFnDagNode transform(nodeNamed(transformOf(setOf(tool(node)))));
        for (unsigned i = 0; i < transform.childCount(); ++i) {
            MFnDependencyNode child(transform.child(i));
            const MPlug setId = child.findPlug("setID", true);
            if (child.typeName() == "transform" && !setId.isNull() && setId.asInt() == id)
                return child.name().asChar();
        }
        ADD_FAILURE() << "no group of set " << id << " under " << transform.name().asChar();
        return std::string();
    }
    static int intOf(const std::string& node, const char* attribute) {
        const MPlug plug = MFnDependencyNode(nodeNamed(node)).findPlug(attribute, true);
        EXPECT_FALSE(plug.isNull()) << node << "." << attribute;
        return plug.isNull() ? -1 : plug.asInt();
    }
    void step(const std::string& what) {
        std::istringstream words(what);
        std::string verb, second;
        words >> verb >> second;
        std::string command;
        if (verb == "new") {
            char x = 0;
            words >> x;
            command = "select -r " + curve(x) + "; ymMavoClump -ccm";
        } else if (verb == "switch" && second == "by") {
            std::string curveWord;
            char x = 0;
            words >> curveWord >> x;
            command = "select -r " + curve(x) + "; ymMavoClump -sbc";
        } else if (verb == "switch") {
            int k = -1;
            words >> k;
            command = "select -r " + setOf(tool(second[0])) + "; ymMavoClump -swc " + std::to_string(k);
        } else if (verb == "move") {
            std::string to;
            int k = -1;
            words >> to >> k;
            command = "select -r " + curve(second[0]) + " " + groupOf(second[0], k) + "; ymMavoClump -mcs";
        } else if (verb == "add") {
            // A loose curve rooted on the head's front between X's clump and the middle, and the group of X's
            // set k selected: `-acc k` makes it a clump of that set, which takes the set's strands nearer to
            // its root than to the set's other roots.
            std::string to;
            int k = -1;
            words >> to >> k;
            const double y = second[0] == 'B' ? 0.35 : -0.35, rise = y > 0 ? 0.03 : -0.03;
            std::string points;
            for (int i = 0; i < 4; ++i)
                points += " -p 0 " + std::to_string(y + rise * i) + " " + std::to_string(0.94 + 0.1 * i);
            MCommandResult made;
            ASSERT_TRUE(mayasim::executeMel("curve -d 3" + points + " -n loose" + second, made, false));
            MString name;
            made.getResult(name);
            command = "select -r " + std::string(name.asChar()) + " " + groupOf(second[0], k) +
                      "; ymMavoClump -acc " + std::to_string(k);
        } else if (verb == "twist") {
            std::string value;
            words >> value;
            command = "setAttr " + setOf(tool(second[0])) + ".twist " + value;
        }
        ASSERT_FALSE(command.empty()) << what;
        mayasim::clearMessages();
        ASSERT_TRUE(mel(command)) << what << ": " << command << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "") << what;
    }
    void runScript() {
        for (const std::string& what : GetParam().steps) ASSERT_NO_FATAL_FAILURE(step(what));
        const char node = GetParam().node;
        EXPECT_EQ(intOf(curveShape(node), "setID"), GetParam().curveSet);
        EXPECT_EQ(intOf(setOf(tool(node)), "activeIds"), GetParam().activeSet);
    }
    // The groom after the script is what the nodes on the fur give: each node's set twisted and back gives
    // it back. A twist of a set whose active set holds none of its clump curves moves nothing: the node's
    // clumps keep the parameters of the sets their curves are in.
    void expectEveryNodeGives(const Groom& groomed, const char* when) {
        for (char node = 'A'; node <= 'C'; ++node) {
            const std::string set = setOf(tool(node));
            SCOPED_TRACE(std::string(when) + ": the twist and back of " + set);
            if (intOf(curveShape(node), "setID") == intOf(set, "activeIds")) {
                ASSERT_NO_FATAL_FAILURE(twistAndBack(set, groomed));
                continue;
            }
            ASSERT_TRUE(mel("setAttr " + set + ".twist 90"));
            EXPECT_TRUE(groom() == groomed)
                << "a twist of a set without curves, by up to " << largestDifference(groom(), groomed);
            ASSERT_TRUE(mel("setAttr " + set + ".twist 0"));
            EXPECT_TRUE(groom() == groomed) << "by up to " << largestDifference(groom(), groomed);
        }
    }
    std::vector<std::string> m_tools;
    // The strands C's create moved.
    std::vector<std::size_t> m_strandsOfC;
};

// The script moves no strand unless it twists a set or adds a curve. Then, with the script's undo steps and
// the tool's create of C undone and redone (the groom pulled between or not), each node's set twisted and
// back, and the scene saved and opened, or imported into a new scene, the groom is the one the script left,
// and a twist of the earliest set that holds its node's clump, which every later node follows, gives the same
// groom after the reading as before the save.
TEST_P(ClumpStackSetCommands, TheGroomIsWhatTheNodesGiveAfterTheScript) {
    const Groom start = groom();
    const std::size_t queued = mayasim::undoQueuePosition();
    ASSERT_NO_FATAL_FAILURE(runScript());
    // The script's undo steps (its selections and twists; the clump command makes none), then the tool's
    // create of C.
    const std::size_t steps = mayasim::undoQueuePosition() - queued + 1;
    const auto& script = GetParam().steps;
    const bool twists = std::any_of(script.begin(), script.end(),
                                    [](const std::string& what) { return what.rfind("twist", 0) == 0; });
    const Groom after = groom();
    if (GetParam().moves) {
        EXPECT_GT(largestDifference(after, start), 0.01f) << "the script's twist";
    } else {
        EXPECT_TRUE(after == start) << "the script moved the groom by up to "
                                    << largestDifference(after, start);
    }

    for (const bool pulled : {true, false}) {
        SCOPED_TRACE(pulled ? "the groom pulled between the undo and the redo" : "nothing evaluated between");
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::undo()) << i;
        if (pulled) {
            // The undo takes C's clump off and leaves the others as the script left them, unless the
            // script's own twists are undone too.
            const Groom undone = groom();
            EXPECT_GT(largestDifference(undone, after), 0.01f) << "the undo takes C's clump off";
            std::size_t others = 0;
            for (const std::size_t s : differing(undone, after))
                others += std::binary_search(m_strandsOfC.begin(), m_strandsOfC.end(), s) ? 0 : 1;
            if (!twists) {
                EXPECT_EQ(others, 0u) << "strands of no clump of C moved by the undo, by up to "
                                      << largestDifference(undone, after);
            }
        }
        for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::redo()) << i;
        EXPECT_TRUE(groom() == after)
            << "the undo and redo of C's create, by up to " << largestDifference(groom(), after);
    }
    ASSERT_NO_FATAL_FAILURE(expectEveryNodeGives(after, "after the script"));

    // The earliest node whose active set holds its curve: a twist of it moves its clump, and the nodes after
    // it follow.
    char first = 'A';
    while (first < 'C' && intOf(curveShape(first), "setID") != intOf(setOf(tool(first)), "activeIds"))
        ++first;
    const std::string edit = "setAttr " + setOf(tool(first)) + ".twist 45";
    const std::string scene = m_files.file("setCommands.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
    const Groom edited = groom();
    ASSERT_GT(largestDifference(edited, after), 0.01f) << edit;
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == after) << "the edit undone, by up to " << largestDifference(groom(), after);

    for (const bool imported : {false, true}) {
        SCOPED_TRACE(imported ? "imported into a new scene" : "opened");
        const std::string read =
            imported ? "file -f -new; file -i \"" + scene + "\"" : "file -f -o \"" + scene + "\"";
        mayasim::clearMessages();
        ASSERT_TRUE(mel(read, false)) << messages(mayasim::MessageKind::Error);
        EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
        ASSERT_NO_FATAL_FAILURE(makeWideView());
        EXPECT_TRUE(groom() == after) << "read, by up to " << largestDifference(groom(), after);
        ASSERT_TRUE(mel(edit)) << messages(mayasim::MessageKind::Error);
        EXPECT_TRUE(groom() == edited)
            << edit << " after reading, by up to " << largestDifference(groom(), edited) << " on "
            << differing(groom(), edited).size() << " strands";
        ASSERT_TRUE(mayasim::undo());
        ASSERT_NO_FATAL_FAILURE(expectEveryNodeGives(after, "read"));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Scripts, ClumpStackSetCommands,
    ::testing::Values(
        SetScript{"ANewSetOfB", {"new set B"}, 'B', 1, 1}, SetScript{"ANewSetOfC", {"new set C"}, 'C', 1, 1},
        SetScript{"ANewSetOfAThenTheFirstSetActive", {"new set A", "switch A 0"}, 'A', 1, 0},
        SetScript{"ANewSetOfBThenTheFirstSetActive", {"new set B", "switch B 0"}, 'B', 1, 0},
        SetScript{"ANewSetOfCThenTheFirstSetActiveThenTheNewOne",
                  {"new set C", "switch C 0", "switch C 1"},
                  'C',
                  1,
                  1},
        SetScript{"ANewSetOfBTwistedThenTheFirstSetActive",
                  {"new set B", "twist B 40", "switch B 0"},
                  'B',
                  1,
                  0,
                  true},
        SetScript{"TheFirstSetActiveByTheCurveOfTheNewSet",
                  {"new set B", "switch B 0", "switch by curve B"},
                  'B',
                  1,
                  1},
        SetScript{
            "TheCurveOfTheNewSetMovedToASecondNewSet", {"new set C", "new set C", "move C to 1"}, 'C', 1, 2},
        SetScript{"TheCurveMovedBetweenTwoNewSetsThenTheFirstSetActive",
                  {"new set B", "new set B", "move B to 1", "switch B 0"},
                  'B',
                  1,
                  0},
        SetScript{"TheCurveMovedBackToTheFirstSetActiveThenToTheNewOne",
                  {"new set B", "switch B 0", "move B to 0", "move B to 1"},
                  'B',
                  1,
                  0},
        SetScript{"ACurveAddedToTheFirstSetOfB", {"add B to 0"}, 'B', 0, 0, true},
        SetScript{"ACurveAddedToTheFirstSetOfC", {"add C to 0"}, 'C', 0, 0, true},
        SetScript{"ACurveAddedToTheNewSetOfB", {"new set B", "add B to 1"}, 'B', 1, 1, true},
        SetScript{"ACurveAddedToTheSetOfTheCurveThenTheCurveMoved",
                  {"new set C", "move C to 0", "add C to 0", "move C to 1"},
                  'C',
                  1,
                  1,
                  true},
        SetScript{
            "ACurveAddedToTheFirstSetOfCThenANewSetOfIt", {"add C to 0", "new set C"}, 'C', 1, 1, true}),
    [](const ::testing::TestParamInfo<SetScript>& info) { return std::string(info.param.name); });

// A new set made of a node's clump curve, then in the same script, with nothing evaluated between, the
// prune of the node's clump curves that bind no strand: the curve still binds its clump's strands and stays,
// with its clump on the groom.
class ClumpStackNewSetThenPrune : public ClumpStack, public ::testing::WithParamInterface<int> {};

TEST_P(ClumpStackNewSetThenPrune, TheCurveOfTheNewSetStaysWithItsClump) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::string tool = GetParam() == 0 ? b : c;
    const std::vector<std::string> curves = clumpCurvesOf(tool);
    ASSERT_EQ(curves.size(), 1u);
    const Groom before = groom();
    mayasim::clearMessages();
    ASSERT_TRUE(
        mel("select -r " + curves[0] + "; ymMavoClump -ccm; select -r " + setOf(tool) + "; ymMavoClump -pcc",
            false))
        << messages(mayasim::MessageKind::Error);
    EXPECT_EQ(messages(mayasim::MessageKind::Warning).find("remove empty clump curve"), std::string::npos)
        << messages(mayasim::MessageKind::Warning);
    EXPECT_EQ(clumpCurvesOf(tool), curves);
    EXPECT_TRUE(groom() == before) << "by up to " << largestDifference(groom(), before);
    ASSERT_NO_FATAL_FAILURE(twistAndBack(setOf(a), before));
}

INSTANTIATE_TEST_SUITE_P(Nodes, ClumpStackNewSetThenPrune, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::string(info.param == 0 ? "B" : "C");
                         });

// A paint stroke of the clump tool into B's clumps, or out of them, at (0, 0.5), made after B's clump curve
// became a new set of B's set node (the groom pulled between or not), gives the groom the same stroke gave
// before: the new set has the parameters the first showed, and the stroke finds B's clumps in it.
struct StrokeAfterNewSet {
    const char* name;
    bool out;     // a stroke out of the clumps, else into them
    bool pulled;  // the groom pulled between the command and the stroke
};

void PrintTo(const StrokeAfterNewSet& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackStrokeAfterANewSet : public ClumpStack,
                                     public ::testing::WithParamInterface<StrokeAfterNewSet> {};

TEST_P(ClumpStackStrokeAfterANewSet, TheStrokeGivesWhatItGaveBeforeTheNewSet) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(b);
    ASSERT_EQ(curves.size(), 1u);
    const Groom start = groom();
    ASSERT_NO_FATAL_FAILURE(paint(setOf(b), 0.5, GetParam().out));
    const Groom painted = groom();
    ASSERT_GT(largestDifference(painted, start), 0.01f) << "the stroke";
    ASSERT_TRUE(mayasim::undo());
    ASSERT_TRUE(groom() == start) << "by up to " << largestDifference(groom(), start);

    ASSERT_TRUE(mel("select -r " + curves[0] + "; ymMavoClump -ccm"))
        << messages(mayasim::MessageKind::Error);
    if (GetParam().pulled) {
        EXPECT_TRUE(groom() == start) << "the new set, by up to " << largestDifference(groom(), start);
    }
    ASSERT_NO_FATAL_FAILURE(paint(setOf(b), 0.5, GetParam().out));
    EXPECT_TRUE(groom() == painted) << "by up to " << largestDifference(groom(), painted) << " on "
                                    << differing(groom(), painted).size() << " strands";
    ASSERT_TRUE(mayasim::undo());
    EXPECT_TRUE(groom() == start) << "the stroke undone, by up to " << largestDifference(groom(), start);
}

INSTANTIATE_TEST_SUITE_P(Strokes, ClumpStackStrokeAfterANewSet,
                         ::testing::Values(StrokeAfterNewSet{"Into", false, false},
                                           StrokeAfterNewSet{"OutOf", true, false},
                                           StrokeAfterNewSet{"IntoWithTheGroomPulled", false, true},
                                           StrokeAfterNewSet{"OutOfWithTheGroomPulled", true, true}),
                         [](const ::testing::TestParamInfo<StrokeAfterNewSet>& info) {
                             return std::string(info.param.name);
                         });

// A's clump curve made a new set, the first set made active again and then the new one by the curve, and in
// the same script, with nothing evaluated between, an edit of A's set (after a stroke out of A's clumps at
// (0, 0.5) or not; the fur's vertices per strand changed or B's set hidden before): the edit moves the groom,
// the attribute set back gives the groom back, and the undo of the edits (and of the stroke) and their redo
// give the groom before, after the edit and after its reverse bit for bit.
struct EditAfterASwitch {
    const char* name;
    const char* attribute;
    double value, rest;
    bool painted;         // a stroke out of A's clumps before the commands
    bool lines = false;   // the fur's vertices per strand changed before the commands
    bool hidden = false;  // B's set hidden before the commands
};

void PrintTo(const EditAfterASwitch& row, std::ostream* os) {
    *os << row.name;
}

class ClumpStackEditAfterASwitch : public ClumpStack,
                                   public ::testing::WithParamInterface<EditAfterASwitch> {};

TEST_P(ClumpStackEditAfterASwitch, TheEditAndBackGiveTheGroomBack) {
    const std::string a = clumpEveryStrand(), b = toolCreateAt(0.5), c = toolCreateAt(-0.5);
    ASSERT_FALSE(a.empty() || b.empty() || c.empty());
    const std::vector<std::string> curves = clumpCurvesOf(a);
    ASSERT_FALSE(curves.empty());
    if (GetParam().lines) {
        ASSERT_TRUE(mel("setAttr ymMavoFurNodeShape1.cvsPerStrand 8"));
    }
    if (GetParam().hidden) {
        ASSERT_TRUE(mel("setAttr " + transformOf(setOf(b)) + ".visibility 0"));
    }
    const Groom unpainted = groom();
    std::size_t queued = mayasim::undoQueuePosition();
    if (GetParam().painted) {
        ASSERT_NO_FATAL_FAILURE(paintOut(setOf(a), 0.5));
    }
    const Groom start = groom();
    const std::string commands = "select -r " + curves[0] + "; ymMavoClump -ccm; select -r " + setOf(a) +
                                 "; ymMavoClump -swc 0; select -r " + curves[0] + "; ymMavoClump -sbc";
    const std::string plug = setOf(a) + "." + GetParam().attribute,
                      edit = "setAttr " + plug + " " + std::to_string(GetParam().value);
    mayasim::clearMessages();
    // The edit in the commands' script, with nothing evaluated between.
    if (!GetParam().painted) queued = mayasim::undoQueuePosition();
    ASSERT_TRUE(mel(commands + "; " + edit)) << messages(mayasim::MessageKind::Error);
    EXPECT_EQ(messages(mayasim::MessageKind::Error), "");
    const Groom edited = groom();
    EXPECT_GT(largestDifference(edited, start), 0.01f) << plug;
    ASSERT_TRUE(mel("setAttr " + plug + " " + std::to_string(GetParam().rest)));
    const Groom back = groom();
    EXPECT_LT(largestDifference(back, start), 1e-6f) << plug << " set back";
    const std::size_t steps = mayasim::undoQueuePosition() - queued;
    for (std::size_t i = 0; i < steps; ++i) ASSERT_TRUE(mayasim::undo()) << i;
    const Groom& first = GetParam().painted ? unpainted : start;
    EXPECT_TRUE(groom() == first) << "the undo, by up to " << largestDifference(groom(), first);
    for (std::size_t i = 0; i + 1 < steps; ++i) ASSERT_TRUE(mayasim::redo()) << i;
    EXPECT_TRUE(groom() == edited) << "the redo of the edit, by up to " << largestDifference(groom(), edited);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_TRUE(groom() == back) << "the redo of all, by up to " << largestDifference(groom(), back);
}

INSTANTIATE_TEST_SUITE_P(
    Edits, ClumpStackEditAfterASwitch,
    ::testing::Values(EditAfterASwitch{"Twist", "twist", -45, 0, false},
                      EditAfterASwitch{"TwistAfterAStroke", "twist", -45, 0, true},
                      EditAfterASwitch{"WeightScaler", "clumpWeightScaler", 0.8, 1, false},
                      EditAfterASwitch{"WeightScalerAfterAStroke", "clumpWeightScaler", 0.8, 1, true},
                      EditAfterASwitch{"TwistAfterAStrokeWithMoreVertices", "twist", -45, 0, true, true},
                      EditAfterASwitch{"TwistAfterAStrokeWithBHidden", "twist", -45, 0, true, false, true},
                      EditAfterASwitch{"TwistAfterAStrokeWithBoth", "twist", -45, 0, true, true, true}),
    [](const ::testing::TestParamInfo<EditAfterASwitch>& info) { return std::string(info.param.name); });

}  // namespace studio
