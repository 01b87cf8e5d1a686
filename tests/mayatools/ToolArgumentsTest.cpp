// Every tool command that takes positional arguments, run from MEL with too few, too many and wrongly typed
// ones: each call fails with a message, and none changes the groom or reads past its list.
#include "StrokeSupport.h"

#include <mavotest/MessageCapture.h>
#include <mayasim/Scripting.h>

#include "bug/YmMavoBugContext.h"
#include "bug/YmMavoBugToolCommand.h"

#include <algorithm>
#include <string>
#include <vector>

namespace tooltest {
namespace {

struct CommandRow {
    const char* command;
    unsigned count;                // the arguments a step takes
    std::vector<unsigned> texts;   // the positions that take text (ramps); every other one a number
    const char* countMessage;      // what a list of another length says
};

const CommandRow kCommands[] = {
    {"ymMavoBendingToolCommand", 30, {20}, "wrong number of args"},
    {"ymMavoBrushToolCommand", 16, {2, 8, 10}, "wrong number of args"},
    {"ymMavoLengthToolCommand", 8, {}, "wrong number of args"},
    {"ymMavoEccentricityToolCommand", 14, {6, 12}, "wrong number of args"},
    {"ymMavoSmoothToolCommand", 11, {10}, "wrong number of args"},
    {"ymMavoClumpToolCommand", 6, {}, "wrong number of args"},
    {"ymMavoBugToolCommand", 4, {}, "wrong number of args"},
};

// A list of `count` words: "0.5" at the numeric positions, a ramp text at the others, and `odd` at `at`.
std::string arguments(const CommandRow& row, unsigned count, unsigned at = ~0u, const char* odd = "") {
    std::string out;
    for (unsigned i = 0; i < count; ++i) {
        const bool text = std::find(row.texts.begin(), row.texts.end(), i) != row.texts.end();
        out += " ";
        out += i == at ? odd : text ? "\"1,0,2,0,1,2\"" : "0.5";
    }
    return out;
}

class ToolArgumentsTest : public StrokeTest {
protected:
    void SetUp() override {
        StrokeTest::SetUp();
        ASSERT_FALSE(HasFatalFailure());
        registerWireTools();
        ASSERT_FALSE(HasFatalFailure());
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoBugContext", YmMavoBugContextCommand::creator,
                                                    "ymMavoBugToolCommand", YmMavoBugToolCommand::creator));
    }
    // Runs the call and expects it to fail with an error naming `message`, the groom untouched.
    void expectRefused(const std::string& call, const std::string& message) {
        SCOPED_TRACE(call);
        const std::vector<Yvec3<float>> before = positions();
        mavotest::MessageCapture capture;
        EXPECT_FALSE(mayasim::executeMel(call));
        const std::string said = capture.errors();
        EXPECT_NE(said.find(message), std::string::npos) << said;
        EXPECT_TRUE(bitEqual(positions(), before));
    }
};

TEST_F(ToolArgumentsTest, EveryToolCommandRefusesListsOfAnotherLengthOrWithWordsForNumbers) {
    for (const CommandRow& row : kCommands) {
        SCOPED_TRACE(row.command);
        const std::string name = row.command;
        for (unsigned count : {0u, row.count - 1, row.count + 1, row.count + 5})
            expectRefused(name + arguments(row, count), row.countMessage);
        // Each numeric position given a word, and a number MEL passes as text that is not finite.
        for (unsigned at = 0; at < row.count; ++at) {
            if (std::find(row.texts.begin(), row.texts.end(), at) != row.texts.end()) continue;
            expectRefused(name + arguments(row, row.count, at, "\"abc\""),
                          name == "ymMavoClumpToolCommand" ? "is not an integer" : "is not a number");
        }
        if (name != "ymMavoClumpToolCommand")
            expectRefused(name + arguments(row, row.count, 0, "\"inf\""), "is not a number");
    }
}

// The eccentricity command seeds its waves from its last argument, the context's draw in [0, 1]: a value
// outside is refused rather than converted out of range.
TEST_F(ToolArgumentsTest, TheEccentricityDrawMustLieBetweenZeroAndOne) {
    const CommandRow& row = kCommands[3];
    for (const char* draw : {"-0.5", "3e12", "1.5"})
        expectRefused(std::string(row.command) + arguments(row, row.count, 13, draw), "is not between 0 and 1");
}

// The bending and brush commands take their pointer position in whole pixels: a number past an int's
// range is refused rather than converted out of range.
TEST_F(ToolArgumentsTest, PixelPositionsPastAnIntsRangeAreRefused) {
    const struct {
        const CommandRow& row;
        std::vector<unsigned> positions;
    } cases[] = {{kCommands[0], {6, 7}}, {kCommands[1], {3, 4}}};
    for (const auto& c : cases)
        for (const unsigned at : c.positions)
            for (const char* far : {"1e300", "-1.7976931348623157e308", "2147483648", "-2147483649"})
                expectRefused(std::string(c.row.command) + arguments(c.row, c.row.count, at, far),
                              "is not a pixel position");
}

// A stroke command run from a script with nothing it could work on selected says what to select.
TEST_F(ToolArgumentsTest, AToolCommandWithNothingSelectedSaysWhatToSelect) {
    expectRefused("select -cl; ymMavoClumpToolCommand 0 0 0 0 0 0", "select a fur node");
}

// The wire-pin command takes its options from the tool that runs it; run from a script it says so.
TEST_F(ToolArgumentsTest, TheWirePinCommandWithoutItsToolSaysSo) {
    expectRefused("ymMavoWirePinToolCommand 100 100 0.2 0.1 0 0 0", "without the tool it has no options");
    expectRefused("ymMavoWirePinToolCommand", "without the tool it has no options");
}

}  // namespace
}  // namespace tooltest
