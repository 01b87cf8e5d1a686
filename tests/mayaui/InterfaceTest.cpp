// The interface pieces tools use: the progress window's reservation and ranges, the feedback line and the
// current tool's cursor.
#include <gtest/gtest.h>

#include <maya/MComputation.h>
#include <maya/MCursor.h>
#include <maya/MFeedbackLine.h>
#include <maya/MProgressWindow.h>
#include <mayasim/Interface.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>

namespace {

TEST(InterfaceTest, ProgressWindowIsReservedOnceAndOnlyWithAnInterface) {
    {
        mayasim::Session batch;
        EXPECT_FALSE(MProgressWindow::reserve()) << "no window in batch";
        EXPECT_FALSE(MProgressWindow::setProgress(3));
    }
    mayasim::Session session(MGlobal::kInteractive);
    ASSERT_TRUE(MProgressWindow::reserve());
    EXPECT_FALSE(MProgressWindow::reserve()) << "already held";
    ASSERT_TRUE(MProgressWindow::setProgressRange(10, 20));
    EXPECT_EQ(MProgressWindow::setProgressRange(5, 1).statusCode(), MStatus::kInvalidParameter);
    ASSERT_TRUE(MProgressWindow::setTitle("Growing"));
    ASSERT_TRUE(MProgressWindow::startProgress());
    struct Step {
        bool advance;
        int amount;
        int expected;
    };
    const Step steps[] = {{false, 15, 15}, {true, 3, 18}, {true, 10, 20}, {false, -4, 10}, {true, -2147483647, 10}};
    for (const Step& s : steps) {
        ASSERT_TRUE(s.advance ? MProgressWindow::advanceProgress(s.amount) : MProgressWindow::setProgress(s.amount));
        EXPECT_EQ(MProgressWindow::progress(), s.expected) << s.amount;
    }
    EXPECT_FALSE(mayasim::cancelProgress()) << "not interruptable";
    ASSERT_TRUE(MProgressWindow::setInterruptable(true));
    EXPECT_TRUE(mayasim::cancelProgress());
    EXPECT_TRUE(MProgressWindow::isCancelled());
    EXPECT_EQ(mayasim::progressWindow().title, "Growing");
    ASSERT_TRUE(MProgressWindow::endProgress());
    EXPECT_FALSE(mayasim::progressWindow().reserved);
    EXPECT_TRUE(MProgressWindow::reserve()) << "free again after the end";
}

// A computation shows its begin and end to the interface; only an interruptable one sees the user's
// interrupt, which lasts until the last running computation ends; its progress moves only with a progress
// bar, inside its range.
TEST(InterfaceTest, ComputationsSeeInterruptsOnlyWhenInterruptableAndKeepTheirProgressInRange) {
    mayasim::Session session;
    MComputation quiet, open;
    quiet.beginComputation(false, false, true);
    open.beginComputation(true, true, false);
    EXPECT_FALSE(open.isInterruptRequested());
    mayasim::requestComputationInterrupt();
    EXPECT_TRUE(open.isInterruptRequested());
    EXPECT_FALSE(quiet.isInterruptRequested()) << "not interruptable";

    EXPECT_FALSE(quiet.setProgress(5)) << "no progress bar";
    EXPECT_TRUE(open.setProgressRange(10, 20));
    EXPECT_TRUE(open.setProgress(25));
    EXPECT_EQ(open.progress(), 20);
    EXPECT_TRUE(open.setProgress(3));
    EXPECT_EQ(open.progress(), 10);
    EXPECT_FALSE(open.setProgressRange(5, 4));
    EXPECT_EQ(open.progressMin(), 10);
    EXPECT_EQ(open.progressMax(), 20);
    EXPECT_TRUE(open.setProgressStatus("Merging"));

    open.endComputation();
    EXPECT_FALSE(open.isInterruptRequested()) << "ended";
    MComputation next;
    next.beginComputation();
    EXPECT_TRUE(next.isInterruptRequested()) << "the first computation still runs";
    quiet.endComputation();
    next.endComputation();
    MComputation later;
    later.beginComputation();
    EXPECT_FALSE(later.isInterruptRequested()) << "the interrupt ended with the last computation";
    later.endComputation();
    {
        MComputation dropped;
        dropped.beginComputation(false, true, false);
    }
    EXPECT_EQ(mayasim::computationCalls(),
              (std::vector<std::string>{"begin 0 0 1", "begin 1 1 0", "status Merging", "end", "begin 0 1 1", "end",
                                        "end", "begin 0 1 1", "end", "begin 0 1 0", "end"}));
}

TEST(InterfaceTest, ToolsFillTheFeedbackLineAndSetTheirCursor) {
    mayasim::Session session;
    mayasim::setPluginPath({MAYAUI_PLUGIN_DIR});
    ASSERT_TRUE(mayasim::loadPlugin("mayaUiTestPlugin"));
    ASSERT_TRUE(mayasim::executeMel("createNode transform -n target; mayaUiStrokeCtx -node target strokeCtx1;"));
    EXPECT_TRUE(mayasim::currentCursor() == MCursor::defaultCursor) << "the select tool";
    ASSERT_TRUE(mayasim::executeMel("setToolTo strokeCtx1"));
    EXPECT_TRUE(mayasim::currentCursor() == MCursor::pencilCursor);
    EXPECT_TRUE(mayasim::currentCursor() != MCursor::handCursor);
    ASSERT_TRUE(mayasim::stroke({{0, 0}, {3, 3}, {4, 4}, {9, 9}}));
    const mayasim::FeedbackLine line = mayasim::feedbackLine();
    EXPECT_EQ(line.title, "Stroke");
    EXPECT_EQ(line.format, "^6.3f points");
    ASSERT_EQ(line.values.count(0), 1u);
    EXPECT_DOUBLE_EQ(line.values.at(0), 3.0) << "press, then two drags";
    EXPECT_EQ(MFeedbackLine::setValue(-1, 2.0).statusCode(), MStatus::kInvalidParameter);
    MFeedbackLine::clear();
    EXPECT_TRUE(mayasim::feedbackLine().values.empty());
}

TEST(InterfaceTest, BitmapCursorsCompareByTheirBits) {
    unsigned char bits[2] = {0xF0, 0x0F}, mask[2] = {0xFF, 0xFF};
    const MCursor a(8, 2, 1, 1, bits, mask);
    const MCursor b(8, 2, 1, 1, bits, mask);
    unsigned char other[2] = {0xF0, 0x0E};
    const MCursor c(8, 2, 1, 1, other, mask);
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a != c);
    EXPECT_TRUE(a != MCursor::defaultCursor);
    const MCursor empty(0, 0, 0, 0, nullptr, nullptr);
    EXPECT_TRUE(empty != a);
}

}  // namespace
