// Two things a context relies on: the marquee follows the pointer from the press and the release gives
// its edges in port pixels; a finalized stroke's argument list is the line echoed to the script history,
// and that line run as MEL gives the command the same arguments.
#include <gtest/gtest.h>

#include <maya/MArgList.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>

#include <string>
#include <vector>

namespace {

struct Rectangle {
    MStatus status;
    short top = 0, left = 0, bottom = 0, right = 0;
};
std::vector<Rectangle> g_released;
std::vector<std::string> g_ran;

// The arguments as text, one word each, with their kinds.
std::string describe(const MArgList& args) {
    std::string out;
    for (unsigned int i = 0; i < args.length(); ++i) {
        MStatus isInt;
        const int v = args.asInt(i, &isInt);
        out += (i ? "|" : "") + (isInt ? std::to_string(v) : std::string(args.asString(i).asChar()));
    }
    return out;
}

class EchoCommand : public MPxToolCommand {
public:
    EchoCommand() { setCommandString("journalTestCommand"); }
    static void* creator() { return new EchoCommand; }
    MStatus doIt(const MArgList& args) override {
        g_ran.push_back(describe(args));
        return MS::kSuccess;
    }
    MStatus undoIt() override { return MS::kSuccess; }
    MStatus redoIt() override { return MS::kSuccess; }
    bool isUndoable() const override { return undoable; }
    MStatus finalize() override {
        MArgList line;
        line.addArg(commandString());
        line.addArg(MString("-name"));
        line.addArg(MString("two words; print \"x\""));
        line.addArg(MString("-count"));
        line.addArg(3);
        line.addArg(-2);
        line.addArg(MString("plain"));
        return doFinalize(line);
    }
    static bool undoable;
};
bool EchoCommand::undoable = true;

class MarqueeContext : public MPxContext {
public:
    MStatus doPress(MEvent& event) override {
        m_command = newToolCommand();
        return beginMarquee(event);
    }
    MStatus doDrag(MEvent& event) override { return dragMarquee(event); }
    MStatus doRelease(MEvent& event) override {
        Rectangle r;
        r.status = releaseMarquee(event, r.top, r.left, r.bottom, r.right);
        g_released.push_back(r);
        Rectangle again;
        // The marquee ends with its release.
        again.status = releaseMarquee(event, again.top, again.left, again.bottom, again.right);
        g_released.push_back(again);
        if (m_command) m_command->finalize();
        m_command = nullptr;
        return MS::kSuccess;
    }

private:
    MPxToolCommand* m_command = nullptr;
};

class MarqueeContextCommand : public MPxContextCommand {
public:
    static void* creator() { return new MarqueeContextCommand; }
    MPxContext* makeObj() override { return new MarqueeContext; }
};

class MarqueeJournalTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_released.clear();
        g_ran.clear();
        EchoCommand::undoable = true;
        ASSERT_TRUE(mayasim::registerContextCommand("journalTestContext", MarqueeContextCommand::creator,
                                                    "journalTestCommand", EchoCommand::creator));
        ASSERT_TRUE(mayasim::executeMel("journalTestContext ctx1; setToolTo ctx1"));
    }
    mayasim::Session session;
};

TEST_F(MarqueeJournalTest, TheReleaseGivesTheMarqueesEdgesWithTopAboveBottom) {
    ASSERT_TRUE(mayasim::stroke({{30, 80}, {200, 5}, {10, 20}}));
    ASSERT_EQ(g_released.size(), 2u);
    EXPECT_TRUE(g_released[0].status);
    EXPECT_EQ(g_released[0].top, 80);
    EXPECT_EQ(g_released[0].left, 10);
    EXPECT_EQ(g_released[0].bottom, 20);
    EXPECT_EQ(g_released[0].right, 30);
    EXPECT_FALSE(g_released[1].status) << "no marquee after the release";
    // A click: a rectangle of no size at the press.
    ASSERT_TRUE(mayasim::stroke({{40, 50}, {40, 50}}));
    ASSERT_EQ(g_released.size(), 4u);
    EXPECT_EQ(g_released[2].top, 50);
    EXPECT_EQ(g_released[2].bottom, 50);
    EXPECT_EQ(g_released[2].left, 40);
    EXPECT_EQ(g_released[2].right, 40);
}

TEST_F(MarqueeJournalTest, TheFinalizedArgumentsAreTheEchoedLineAndRunAsTheSameArguments) {
    mayasim::clearToolJournal();
    ASSERT_TRUE(mayasim::stroke({{30, 80}, {10, 20}}));
    const std::vector<std::string> journal = mayasim::toolJournal();
    ASSERT_EQ(journal.size(), 1u);
    // Strings other than flags are quoted, so the line runs nothing but the command.
    EXPECT_EQ(journal[0], "journalTestCommand -name \"two words; print \\\"x\\\"\" -count 3 -2 \"plain\"");
    ASSERT_TRUE(mayasim::executeMel(journal[0]));
    ASSERT_EQ(g_ran.size(), 1u);
    EXPECT_EQ(g_ran[0], "-name|two words; print \"x\"|-count|3|-2|plain");
    // A command that is not undoable is echoed too (and deleted, not queued).
    EchoCommand::undoable = false;
    const std::size_t steps = mayasim::undoQueueLength();
    ASSERT_TRUE(mayasim::stroke({{30, 80}, {10, 20}}));
    EXPECT_EQ(mayasim::toolJournal().size(), 2u);
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
}

}  // namespace
