// Floods from MEL on contexts that no pointer event has set up yet: each works on the selected groom as a
// set-up context does, and is one undo step that undo and redo take back and give again.
#include "StrokeSupport.h"

namespace tooltest {
namespace {

using FreshContextFloodTest = StrokeTest;

TEST_F(FreshContextFloodTest, AFloodBeforeAnyEventIsOneStepThatUndoAndRedoTakeBackAndGiveAgain) {
    struct Row {
        const char* command;
        const char* setting;
    };
    const Row rows[] = {
        {"ymMavoLengthContext", "-selectionMode 1 -scale 0.7"},
        {"ymMavoLengthContext", "-selectionMode 0 -length 0.3 -toolMode 1 -opacity 0.6"},
        {"ymMavoCloneStampContext", "-mirror 0"},
        {"ymMavoCloneStampContext", "-mirror 1 -opacity 0.5"},
        {"ymMavoSmoothContext", "-power 1"},
        {"ymMavoBendingContext", "-bendAngleMin 20"},
        {"ymMavoEccentricityContext", ""},
    };
    const std::uint64_t start = groomHash();
    int contexts = 0;
    for (const Row& row : rows) {
        const std::string name = std::string(row.command) + " " + row.setting;
        const std::string context = "freshFlood" + std::to_string(++contexts);
        // Made current, but never under the pointer: the host sets a context up at its first event.
        ASSERT_TRUE(mayasim::executeMel(std::string(row.command) + " " + context + "; setToolTo " + context +
                                        "; " + row.command + " -e " + row.setting + " " + context))
            << name;
        const std::size_t steps = mayasim::undoQueuePosition();
        std::size_t flooded = 0;
        ActionHashes hashes;
        ASSERT_TRUE(hashesOf(
            16,
            [&] {
                const bool done = mayasim::executeMel(std::string(row.command) + " -e -flood " + context);
                flooded = mayasim::undoQueuePosition();
                return done;
            },
            hashes))
            << name;
        EXPECT_EQ(flooded, steps + 1) << name;
        EXPECT_NE(hashes.done, start) << name;
        EXPECT_EQ(hashes.undone, start) << name;
        EXPECT_EQ(hashes.redone, hashes.done) << name;
        EXPECT_EQ(groomHash(), start) << name;
    }
}

}  // namespace
}  // namespace tooltest
