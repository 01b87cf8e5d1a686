// The levelled message stream reaching Maya's displays line by line, from the main thread and workers.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "YMavoMsg.h"
#include "YMavoMsgRouting.h"
#include "YMavoMsgStream.h"
#include "mavotest/FdCapture.h"

#include <string>
#include <thread>
#include <vector>

namespace {

using mayasim::MessageKind;

// The message stream and its threshold are shared by the whole program, so the fixture saves the
// threshold before a test changes it and puts it back afterwards.
class MessageRoutingTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_oldLevel = yMavoMsg.level();
        yMavoAttachMessageRouting();
        mayasim::clearMessages();
    }
    void TearDown() override {
        yMavoDetachMessageRouting();
        yMavoMsg.level(m_oldLevel);
    }

    mayasim::Session m_session;
    YMavoMsgLevel m_oldLevel = YMavoMsgWarn;
};

std::vector<std::string> texts(MessageKind kind) { return mayasim::messageTexts(kind); }

TEST_F(MessageRoutingTest, EveryNewlineEndsOneLineAndPiecesBeforeItJoin) {
    // Two lines are complete and shown at once; "c" has no newline yet and waits until "d" and the
    // line end arrive, which gives "cd".
    yMavoMsg << yMavoWarn << "a\nb\nc";
    EXPECT_EQ(texts(MessageKind::Warning), (std::vector<std::string>{"a", "b"}));
    yMavoMsg << yMavoWarn << std::flush;
    EXPECT_EQ(texts(MessageKind::Warning).size(), 2u) << "flushing shows nothing by itself";
    yMavoMsg << yMavoWarn << "d" << std::endl;
    EXPECT_EQ(texts(MessageKind::Warning), (std::vector<std::string>{"a", "b", "cd"}));
    EXPECT_TRUE(texts(MessageKind::Info).empty());
    EXPECT_TRUE(texts(MessageKind::Error).empty());
}

// A message level given by its stream marker, the threshold set on the stream, the text written
// and the lines expected on one display.
struct LevelCase {
    const char* name;
    YMavoMsg* marker;
    int threshold;
    const char* written;
    MessageKind kind;
    std::vector<std::string> shown;
};

TEST_F(MessageRoutingTest, EachLevelGoesToItsDisplayWithItsPrefix) {
    // A level is shown when it does not exceed the threshold: warnings appear at 2 but not at 1,
    // debug lines at 3 but not at 2. Info and debug share the info display and are told apart by
    // their prefix, while warnings and errors carry none.
    const std::vector<LevelCase> cases = {
        {"info", &yMavoInfo, 2, "loaded\n", MessageKind::Info, {"Info: loaded"}},
        {"empty info", &yMavoInfo, 2, "\n", MessageKind::Info, {"Info: "}},
        {"empty warning", &yMavoWarn, 2, "\n", MessageKind::Warning, {""}},
        {"error keeps its carriage return", &yMavoError, 2, "bad\r\n", MessageKind::Error, {"bad\r"}},
        {"only one newline goes", &yMavoError, 2, "two\n\n", MessageKind::Error, {"two", ""}},
        {"debug at threshold 3", &yMavoDebug, 3, "detail\n", MessageKind::Info, {"Debug: detail"}},
        {"debug below threshold 3", &yMavoDebug, 2, "detail\n", MessageKind::Info, {}},
        {"warning above threshold", &yMavoWarn, 1, "quiet\n", MessageKind::Warning, {}},
    };
    for (const LevelCase& c : cases) {
        SCOPED_TRACE(c.name);
        mayasim::clearMessages();
        yMavoMsg.level(YMavoMsgLevel(c.threshold));
        // Every text in the table ends in a newline, so no partial line is left over to run into
        // the next case.
        yMavoMsg << *c.marker << c.written << std::flush;
        EXPECT_EQ(texts(c.kind), c.shown);
        // The total over all displays catches a line that was sent to a second or a wrong one.
        EXPECT_EQ(mayasim::messages().size(), c.shown.size()) << "nothing else is shown";
    }
}

TEST_F(MessageRoutingTest, LevelsCollectTheirPartialLinesApart) {
    // The warning's first half is still pending when the error line is written. With one buffer
    // for all levels the error would read "half error line".
    yMavoMsg << yMavoWarn << "half " << std::flush;
    yMavoMsg << yMavoError << "error line" << std::endl;
    yMavoMsg << yMavoWarn << "whole" << std::endl;
    EXPECT_EQ(texts(MessageKind::Error), std::vector<std::string>{"error line"});
    EXPECT_EQ(texts(MessageKind::Warning), std::vector<std::string>{"half whole"});
}

TEST_F(MessageRoutingTest, CriticalLinesOutsideInteractiveModeGoToStandardErrorWithAnEmptyLineAfter) {
    // The capture of descriptor 2 has to be in place before the line is written, and finish()
    // hands back what arrived.
    mavotest::FdCapture err(2);
    yMavoMsg << yMavoCritical << "disk full" << std::endl;
    EXPECT_EQ(err.finish(), "CRITICAL ERROR: disk full\n\n");
    EXPECT_TRUE(mayasim::messages().empty());
}

TEST_F(MessageRoutingTest, APartialLineIsDroppedWhenTheRoutingIsTakenDown) {
    yMavoMsg << yMavoWarn << "never shown" << std::flush;
    // Detaching throws away the pending text, and what is written while detached goes nowhere.
    // After attaching again the next line is therefore "shown" alone, with nothing in front of it.
    yMavoDetachMessageRouting();
    yMavoMsg << yMavoWarn << "nowhere" << std::endl;
    yMavoAttachMessageRouting();
    yMavoMsg << yMavoWarn << "shown" << std::endl;
    EXPECT_EQ(texts(MessageKind::Warning), std::vector<std::string>{"shown"});
}

// Lines written at once by several threads arrive whole, each thread's in its own order.
TEST_F(MessageRoutingTest, WorkerThreadLinesArriveWholeAndInOrder) {
    const int threads = 8, lines = 300;
    std::vector<std::thread> workers;
    for (int t = 0; t < threads; ++t) {
        workers.emplace_back([t] {
            // Each line is put together from several insertions, so pieces written by other
            // threads at the same moment must not get in between.
            for (int n = 0; n < lines; ++n)
                yMavoMsg << yMavoWarn << "worker " << t << " line " << n << " of " << lines << std::endl;
        });
    }
    // All workers must have finished before the messages are read, or the count of 8 * 300 = 2400
    // lines could come up short.
    for (std::thread& w : workers) w.join();
    const std::vector<std::string> shown = texts(MessageKind::Warning);
    ASSERT_EQ(shown.size(), size_t(threads * lines));
    // Holds the line number expected next from each worker. Lines of different workers may
    // interleave freely, but each worker's own must count up from 0 without gaps or repeats.
    std::vector<int> next(threads, 0);
    for (const std::string& line : shown) {
        int t = -1, n = -1, total = -1;
        char tail = 0;
        // The closing %c matches only if something follows the last number, so exactly three
        // conversions mean that the line ends there and no other text was joined to it.
        ASSERT_EQ(std::sscanf(line.c_str(), "worker %d line %d of %d%c", &t, &n, &total, &tail), 3) << line;
        ASSERT_TRUE(t >= 0 && t < threads) << line;
        EXPECT_EQ(total, lines) << line;
        EXPECT_EQ(n, next[t]) << line;
        next[t] = n + 1;
    }
}

// The critical dialog's text goes into a MEL string literal: whatever it holds, the literal reads
// back as the same text and nothing after it runs.
TEST_F(MessageRoutingTest, CriticalTextInAMelStringCannotEndTheLiteral) {
    const std::vector<std::string> texts = {
        "plain", "quote \" inside", "backslash \\ inside", "ends in backslash \\",
        "two lines\nsecond", "\"; delete -all; \"", "\\\"; evil; //",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        // MEL's size() returns the length of the string it is given, so the script measures what
        // the literal reads back as. The text with the quote in the middle must give 14; left
        // unescaped, the quote would end the literal after six characters.
        const std::string script = "size(\"" + yMavoMelStringBody(text) + "\");";
        ASSERT_TRUE(mayasim::checkMelSyntax(script));
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel(script, result, false));
        int length = -1;
        ASSERT_TRUE(result.getResult(length));
        EXPECT_EQ(length, int(text.size()));
    }
}

}  // namespace
