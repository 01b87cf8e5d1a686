// The shot-sculpt tool: the MEL command "ymMavoShotSculpt" on the bent groom's fur node (lists, strand
// flags, undo), and the context in a legacy view through the host's event path: presses, brush resizing,
// the flood's draws against a model of drand48's 48-bit generator, and completions, each one undo step.
#include "StrokeSupport.h"

#include <maya/MFileIO.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MIntArray.h>
#include <mavotest/MessageCapture.h>
#include <mavotest/FurNodeErrors.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <set>
#include <sstream>

#include "FailingComputeContext.h"
#include "FurNodeStandInData.h"
#include "YColourText.h"
#include "shotSculpt/YmMavoSelectionManip.h"
#include "shotSculpt/YmMavoShotSculptContext.h"
#include "shotSculpt/YmMavoShotSculptToolCommand.h"

namespace tooltest {
namespace {

// drand48 as POSIX defines it: X <- (a X + c) mod 2^48 from the seed's high 32 bits and 0x330E, each draw X / 2^48.
class Drand48Model {
public:
    explicit Drand48Model(long seed) : m_x((std::uint64_t(std::uint32_t(seed)) << 16) | 0x330Eu) {}
    double next() {
        m_x = (0x5DEECE66Dull * m_x + 0xBull) & ((1ull << 48) - 1);
        return double(m_x) / double(1ull << 48);
    }

private:
    std::uint64_t m_x;
};

const char* const kHelpLines[] = {
    "ymMavoShotSculpt",
    "",
    "    Control shot-sculpt characteristics of strands.",
    "    This command is primarily used by the interactive shot-sculpt tool.",
    "",
    "Flags -",
    "",
    "    -help/-h",
    "    Shows this help.",
    "",
    "    -mode/-m <string>",
    "    Mode (what to do.)",
    "    String is one of -",
    "        zap           - zaps strands in -strands list",
    "        unzap         - unzaps strands in -strands list",
    "        clearZap      - clears zapped strings list (-strands list is not used)",
    "        separate      - allows strands in -strands list to separate from surface",
    "        attach        - attaches strands in -strands list to surface",
    "        nondeformable - marks strands in -strands list to be non-deforming",
    "        deformable    - marks strands in -strands list to be deforming",
    "",
    "    -strands/-s <strandIndexListString>",
    "    String list of strands, separated by spaces, used with the -mode flag.",
    "    Example: \"23 349 351 352 883 2882 2 3\"",
    "",
};

std::string helpText() {
    std::string text;
    for (const char* line : kHelpLines) text += std::string(line) + "\n";
    return text;
}

class ShotSculptTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(registerTypes());
        ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
        allowError(mavotest::kNoGroomFileToLoad);
        ASSERT_TRUE(plug("phase").setValue(short(1)));
        m_fur->fur(true);
        ASSERT_TRUE(mayasim::setLegacyViewport(0, true));
        ASSERT_TRUE(mayasim::renderView(0, m_image));
    }
    void TearDown() override {
        YmMavoFurNode::removePluginCallbacks();
        StrokeTest::TearDown();
    }
    static bool registerTypes() {
        return mayasim::registerNode(YmMavoSelectionManip::typeName, YmMavoSelectionManip::id,
                                     YmMavoSelectionManip::creator, YmMavoSelectionManip::initialize,
                                     MPxNode::kManipContainer) &&
               mayasim::registerContextCommand("ymMavoShotSculptContext", YmMavoShotSculptContextCommand::creator,
                                               "ymMavoShotSculpt", YmMavoShotSculptToolCommand::creator,
                                               YmMavoShotSculptToolCommand::syntaxCreator);
    }
    std::string furName() const { return MFnDependencyNode(MFnDagNode(m_node).parent(0)).name().asChar(); }
    MStatus run(const std::string& flags) { return mayasim::executeMel("ymMavoShotSculpt " + flags + " " + furName()); }
    // The list's values, and whether it holds data at all.
    std::vector<int> list(const char* name, bool* hasData = nullptr) {
        std::vector<int> out;
        MObject data = plug(name).asMObject();
        if (hasData) *hasData = !data.isNull();
        if (data.isNull()) return out;
        const MIntArray a = MFnIntArrayData(data).array();
        for (unsigned int i = 0; i < a.length(); ++i) out.push_back(a[i]);
        return out;
    }
    void setList(const char* name, const std::vector<int>& values) {
        MIntArray a;
        for (int v : values) a.append(v);
        MFnIntArrayData fn;
        ASSERT_TRUE(plug(name).setValue(fn.create(a)));
    }
    // The strands whose state `pred` answers true, after the fur node evaluated.
    std::vector<int> where(const std::function<bool(const YMavoStrand&)>& pred) {
        m_fur->fur(true);
        std::vector<int> out;
        for (YMavoStrand* s : groom().strands())
            if (pred(*s)) out.push_back(int(s->index()));
        return out;
    }
    std::vector<int> zapped() {
        return where([](const YMavoStrand& s) { return !s.isRootEnabled(); });
    }
    std::vector<unsigned char> flagBytes() {
        m_fur->fur(true);
        std::vector<unsigned char> out;
        for (YMavoStrand* s : groom().strands()) out.push_back(static_cast<unsigned char>(s->flags()));
        return out;
    }
    YmMavoShotSculptContext* startTool() {
        if (!mayasim::executeMel("ymMavoShotSculptContext shot1; setToolTo shot1")) return nullptr;
        if (!mayasim::movePointer({100, 100})) return nullptr;
        return dynamic_cast<YmMavoShotSculptContext*>(mayasim::findContext("shot1"));
    }
    std::vector<int> picked(const YmMavoShotSculptContext& c) {
        std::vector<int> out;
        for (std::size_t s : c.selectionManipulator()->selection()) out.push_back(int(s));
        return out;
    }
    mayasim::Image m_image;
};

TEST_F(ShotSculptTest, ZapListsMergeAndUndoKeepsEveryStrandAsTheRestoredListSays) {
    ASSERT_TRUE(run("-mode zap -strands \"5 3 5\""));
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{5, 3, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{3, 5}));
    ASSERT_TRUE(run("-m zap -s \"3 1\""));
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{1, 3, 5}));
    // Undoing the second zap switches on only what it zapped: 3 was zapped before it and stays so.
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{5, 3, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{3, 5}));
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(zapped(), (std::vector<int>{1, 3, 5}));

    // Unzap with an index beyond the groom: 3 leaves the list and its root comes back on; 2 was never
    // zapped, so undo leaves it on.
    const int beyond = int(groom().numStrands()) + 99999;
    ASSERT_TRUE(run("-mode unzap -strands \"3 2 " + std::to_string(beyond) + "\""));
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{1, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{1, 5}));
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{1, 3, 5}));

    // clearZap: no data left, every root on; undo switches them off again and restores the list.
    ASSERT_TRUE(run("-mode clearZap"));
    bool hasData = true;
    EXPECT_TRUE(list("zappedStrands", &hasData).empty());
    EXPECT_FALSE(hasData);
    EXPECT_TRUE(zapped().empty());
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{1, 3, 5}));
    EXPECT_EQ(zapped(), (std::vector<int>{1, 3, 5}));
}

TEST_F(ShotSculptTest, SeparateAndNonDeformableListsAddRemoveAndUndoAlike) {
    const struct {
        const char* add;
        const char* remove;
        const char* attribute;
        std::function<bool(const YMavoStrand&)> listed;
    } cases[] = {
        {"separate", "attach", "separatedStrands", [](const YMavoStrand& s) { return s.isSeparated(); }},
        {"nondeformable", "deformable", "nonDeformableStrands", [](const YMavoStrand& s) { return !s.canDeform(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.add);
        ASSERT_TRUE(run(std::string("-mode ") + c.add + " -strands \"4 2\""));
        EXPECT_EQ(list(c.attribute), (std::vector<int>{4, 2}));
        EXPECT_EQ(where(c.listed), (std::vector<int>{2, 4}));
        ASSERT_TRUE(run(std::string("-mode ") + c.add + " -strands \"7\""));
        EXPECT_EQ(list(c.attribute), (std::vector<int>{2, 4, 7}));
        // Taking 4 and 9 (never listed) out: only 4 changes; undo puts back 4 and leaves 9 alone.
        ASSERT_TRUE(run(std::string("-mode ") + c.remove + " -strands \"4 9\""));
        EXPECT_EQ(list(c.attribute), (std::vector<int>{2, 7}));
        EXPECT_EQ(where(c.listed), (std::vector<int>{2, 7}));
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(list(c.attribute), (std::vector<int>{2, 4, 7}));
        EXPECT_EQ(where(c.listed), (std::vector<int>{2, 4, 7}));
        // Undoing the addition of 7 unlists 7 only.
        ASSERT_TRUE(mayasim::undo());
        EXPECT_EQ(list(c.attribute), (std::vector<int>{4, 2}));
        EXPECT_EQ(where(c.listed), (std::vector<int>{2, 4}));
    }
}

TEST_F(ShotSculptTest, HelpUnknownModesWordsThatAreNotIntegersAndAMissingFurNode) {
    // -help needs no fur node; the text is shown verbatim.
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculpt -help"));
    std::vector<std::string> infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), helpText());

    // "Zap" is no mode word: message and help, success, nothing changes.
    mayasim::clearMessages();
    ASSERT_TRUE(run("-mode Zap -strands \"1 2\""));
    infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_GE(infos.size(), 2u);
    EXPECT_EQ(infos[infos.size() - 2], "Unknown mode entered. Please see help for command.");
    EXPECT_EQ(infos.back(), helpText());
    bool hasData = true;
    list("zappedStrands", &hasData);
    EXPECT_FALSE(hasData);

    // Pieces that are not integers name no strand: "abc" is never strand 0.
    ASSERT_TRUE(run("-mode zap -strands \"abc 4 x7 2.5 -\""));
    EXPECT_EQ(list("zappedStrands"), (std::vector<int>{4}));
    EXPECT_EQ(zapped(), (std::vector<int>{4}));

    // Without a fur node among the objects or the selection: the error, the help and failure.
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("select -cl"));
    const std::size_t steps = mayasim::undoQueueLength();
    EXPECT_FALSE(mayasim::executeMel("ymMavoShotSculpt -mode zap -strands \"1\""));
    const std::vector<std::string> errors = mayasim::messageTexts(mayasim::MessageKind::Error);
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.back(), "No proper furnode provided as input");
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Info).back(), helpText());
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
}

TEST_F(ShotSculptTest, PressesChooseStrokeOrMarqueeAndTheSelectAdjustFromTheModifiers) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    const struct {
        int modifiers;
        int selectMode;
        short x, y;
        int state;
        int adjust;
    } cases[] = {
        {0, 0, 100, 100, YmMavoShotSculptContext::kStroke, 0},
        {MEvent::shiftKey, 0, 100, 100, YmMavoShotSculptContext::kStroke, 1},
        {MEvent::controlKey, 0, 100, 100, YmMavoShotSculptContext::kStroke, 2},
        {MEvent::shiftKey | MEvent::controlKey, 0, 100, 100, YmMavoShotSculptContext::kStroke, 1},
        {0, 1, 100, 100, YmMavoShotSculptContext::kMarquee, 0},
        // Beside the fur a press always starts a marquee.
        {0, 0, 10, 10, YmMavoShotSculptContext::kMarquee, 0},
        {MEvent::controlKey, 1, 10, 10, YmMavoShotSculptContext::kMarquee, 2},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::to_string(k.modifiers) + " " + std::to_string(k.selectMode) + " " + std::to_string(k.x));
        ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -selectMode " + std::to_string(k.selectMode) +
                                        " shot1"));
        ASSERT_TRUE(mayasim::press({k.x, k.y, MEvent::kLeftMouse, k.modifiers}));
        EXPECT_EQ(c->state(), k.state);
        EXPECT_EQ(int(c->selectAdjust()), k.adjust);
        ASSERT_TRUE(mayasim::release({k.x, k.y, MEvent::kLeftMouse, k.modifiers}));
    }
    // A left stroke over the fur picks strands; a marquee around all of it with Control takes them out.
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -selectMode 0 -radius 0.3 shot1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {105, 100}, {110, 100}}));
    EXPECT_FALSE(picked(*c).empty());
    ASSERT_TRUE(mayasim::press({5, 5, MEvent::kLeftMouse, MEvent::controlKey}));
    ASSERT_TRUE(mayasim::drag({100, 100, MEvent::kLeftMouse, MEvent::controlKey}));
    ASSERT_TRUE(mayasim::release({195, 195, MEvent::kLeftMouse, MEvent::controlKey}));
    EXPECT_TRUE(picked(*c).empty());
    // A plain marquee over the whole groom picks every enabled strand.
    ASSERT_TRUE(mayasim::press({5, 5}));
    ASSERT_TRUE(mayasim::release({195, 195}));
    EXPECT_EQ(picked(*c).size(), groom().numStrands());
}

// A marquee whose screen search fails says so and leaves the strands picked before it, where a marquee over
// nothing would have replaced them by none; with the search working, the same marquee picks every strand.
TEST_F(ShotSculptTest, AMarqueeWhoseSearchFailsKeepsThePickedStrands) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -selectMode 0 -radius 0.3 shot1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {105, 100}, {110, 100}}));
    const std::vector<int> before = picked(*c);
    ASSERT_FALSE(before.empty());
    ASSERT_LT(before.size(), groom().numStrands());
    for (const tooltest::ComputeFailure failure :
         {tooltest::ComputeFailure::RefusedDispatch, tooltest::ComputeFailure::TinyLimits}) {
        SCOPED_TRACE(tooltest::nameOf(failure));
        expectError("Shot Sculpt Tool: the strands under the cursor could not be found");
        allowError("YGLMavoFur::searchForSelectedStrandsIn2DScreenRectangle() - the strand search of");
        const tooltest::FailingComputeContext failing(failure);
        ASSERT_TRUE(mayasim::press({5, 5}));
        mayasim::release({195, 195});
        EXPECT_GT(failing.refusals(), 0);
        EXPECT_EQ(picked(*c), before);
    }
    ASSERT_TRUE(mayasim::press({5, 5}));
    ASSERT_TRUE(mayasim::release({195, 195}));
    EXPECT_EQ(picked(*c).size(), groom().numStrands());
}

TEST_F(ShotSculptTest, Viewport2AndPhasesOtherThanPlayRefuseTheTool) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mayasim::setLegacyViewport(0, false));
    mayasim::clearMessages();
    EXPECT_FALSE(mayasim::press({100, 100}));
    EXPECT_FALSE(mayasim::movePointer({100, 100}));
    const std::vector<std::string> warnings = mayasim::messageTexts(mayasim::MessageKind::Warning);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], "Viewport 2.0 not supported yet shot sculpt");
    ASSERT_TRUE(mayasim::setLegacyViewport(0, true));

    ASSERT_TRUE(plug("phase").setValue(short(0)));
    m_fur->fur(true);
    mavotest::MessageCapture capture;
    EXPECT_FALSE(mayasim::press({100, 100}));
    EXPECT_NE(capture.errors().find("ymMavoShotSculptCommand::ymMavoShotSculptCommand() - this tool can only be "
                                    "used in play phase for now."),
              std::string::npos)
        << capture.errors();
    EXPECT_FALSE(c->selectionManipulator()->visible());
}

TEST_F(ShotSculptTest, AMiddleShiftDragResizesTheBrushAndTheReleaseStoresIt) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    const struct {
        short dx;
        double stored;
    } cases[] = {{50, 1.5}, {-200, 0.0}};
    for (const auto& k : cases) {
        ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -radius 1 shot1"));
        ASSERT_TRUE(mayasim::press({100, 100, MEvent::kMiddleMouse, MEvent::shiftKey}));
        EXPECT_EQ(c->state(), YmMavoShotSculptContext::kBrushEdit);
        const short x = short(100 + k.dx);
        ASSERT_TRUE(mayasim::drag({x, 100, MEvent::kMiddleMouse, MEvent::shiftKey}));
        EXPECT_FLOAT_EQ(c->brushManipulator()->radius(), float(k.stored));
        EXPECT_EQ(c->options().getradius(), 1.0) << "unchanged while dragging";
        ASSERT_TRUE(mayasim::release({x, 100, MEvent::kMiddleMouse, MEvent::shiftKey}));
        EXPECT_NEAR(c->options().getradius(), k.stored, 1e-6);
    }
    // Edited from MEL while the tool is not active, the option only lands in its preference variable.
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -radius 2.5 shot1"));
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("optionVar -q YmMavoShotSculptContextradiusOptionVar", r));
    double stored = 0.0;
    r.getResult(stored);
    EXPECT_EQ(stored, 2.5);
}

TEST_F(ShotSculptTest, TheFloodPicksAsTheDrand48SequenceDecides) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -opacity 0.4 shot1"));
    srand48(51);
    Drand48Model model(51);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -flood shot1"));
    std::vector<int> expected;
    for (std::size_t s = 0; s < groom().numStrands(); ++s)
        if (0.4f > float(model.next())) expected.push_back(int(s));
    ASSERT_FALSE(expected.empty());
    ASSERT_LT(expected.size(), groom().numStrands());
    EXPECT_EQ(picked(*c), expected);
}

TEST_F(ShotSculptTest, SelectionColourTextsAreReadWithTheirSeparators) {
    const struct {
        const char* text;
        bool ok;
        float rgb[3];
    } cases[] = {
        {"0,1,0", true, {0, 1, 0}},       {"0.26 1 0.64,", true, {0.26f, 1, 0.64f}},
        {"1,0", false, {}},                {"1,,0,0", false, {}},
        {"a,b,c", false, {}},              {"1,nan,0", false, {}},
        {"-0.5;2;1e2", true, {-0.5f, 2, 100}}, {"", false, {}},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.text);
        float rgb[3] = {7, 7, 7};
        EXPECT_EQ(YColourText::parseRgb(k.text, std::strlen(k.text), rgb), k.ok);
        for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(rgb[i], k.ok ? k.rgb[i] : 7.0f);
    }
}

TEST_F(ShotSculptTest, ACompletionIsOneStepWhoseJournalLineReplaysIt) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -shotSculptMode Separate -radius 0.08 shot1"));
    ASSERT_TRUE(mayasim::stroke({{100, 100}, {100, 100}}));
    std::vector<int> ids = picked(*c);
    ASSERT_FALSE(ids.empty());
    const std::vector<unsigned char> before = flagBytes();
    const std::size_t steps = mayasim::undoQueueLength();
    mayasim::clearToolJournal();
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_TRUE(picked(*c).empty());
    std::string words;
    for (int id : ids) words += (words.empty() ? "" : " ") + std::to_string(id);
    const std::vector<std::string> journal = mayasim::toolJournal();
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0], "ymMavoShotSculpt -mode \"separate\" -strands \"" + words + "\"");
    EXPECT_EQ(list("separatedStrands"), ids);
    EXPECT_EQ(where([](const YMavoStrand& s) { return s.isSeparated(); }), ids);
    const std::vector<unsigned char> after = flagBytes();
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(flagBytes(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(flagBytes(), after);
    ASSERT_TRUE(mayasim::undo());
    // Replayed as MEL with the fur node selected, the line gives the same list.
    ASSERT_TRUE(mayasim::executeMel("select -r " + furName()));
    ASSERT_TRUE(mayasim::executeMel(journal[0]));
    EXPECT_EQ(list("separatedStrands"), ids);
    EXPECT_EQ(flagBytes(), after);
}

TEST_F(ShotSculptTest, CompletionsWithAnUnknownModeOrNoSelection) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    // "zap" in lower case is no mode word of the context: the command shows its help and the picks go.
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -shotSculptMode zap shot1"));
    ASSERT_TRUE(mayasim::press({5, 5}));
    ASSERT_TRUE(mayasim::release({195, 195}));
    ASSERT_FALSE(picked(*c).empty());
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::completeAction());
    const std::vector<std::string> infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back(), helpText());
    EXPECT_TRUE(picked(*c).empty());
    bool hasData = true;
    list("zappedStrands", &hasData);
    EXPECT_FALSE(hasData);
    // An empty selection runs the mode with no strands: the first list is empty.
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -shotSculptMode Zap shot1"));
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_TRUE(list("zappedStrands", &hasData).empty());
    EXPECT_TRUE(hasData);
    EXPECT_TRUE(zapped().empty());
}

// The end-to-end row: a stroke and completion zap strands, one undo step, undone bit for bit and redone;
// saved with the scene, the list comes back in a new session and keeps those strands switched off.
TEST_F(ShotSculptTest, AZapComesBackInANewSession) {
    YmMavoShotSculptContext* c = startTool();
    ASSERT_NE(c, nullptr);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -shotSculptMode Zap -radius 0.1 shot1"));
    ASSERT_TRUE(mayasim::stroke({{90, 90}, {95, 95}, {100, 100}}));
    const std::vector<int> ids = picked(*c);
    ASSERT_FALSE(ids.empty());
    const std::vector<unsigned char> before = flagBytes();
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::completeAction());
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1);
    EXPECT_EQ(zapped(), ids);
    ASSERT_TRUE(mayasim::undo());
    EXPECT_EQ(flagBytes(), before);
    ASSERT_TRUE(mayasim::redo());
    EXPECT_EQ(zapped(), ids);
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));

    // Saved while grooming, so that the groom is written with the scene.
    ASSERT_TRUE(plug("phase").setValue(short(0)));
    m_fur->fur(true);
    const std::string scene = sceneFile("zapped.ma");
    ASSERT_TRUE(MFileIO::saveAs(MString(scene.c_str())));
    YmMavoFurNode::removePluginCallbacks();
    mayasim::redrawOnForcedRefresh(false);
    m_session.reset();
    m_session = std::make_unique<mayasim::Session>();
    ASSERT_TRUE(furnodetest::registerFurNodeType());
    ASSERT_TRUE(registerTypes());
    ASSERT_TRUE(YmMavoFurNode::addPluginCallbacks());
    ASSERT_TRUE(MFileIO::open(MString(scene.c_str()), nullptr, true));
    m_node = mayasim::findNode("furShape");
    m_fur = userNode(m_node);
    ASSERT_NE(m_fur, nullptr);
    EXPECT_EQ(list("zappedStrands"), ids);
    // The groom comes back from the groom file the save wrote, and plays with the list applied.
    ASSERT_TRUE(plug("phase").setValue(short(1)));
    EXPECT_EQ(zapped(), ids);
}

}  // namespace
}  // namespace tooltest
