// Every tool command that takes positional arguments, run from MEL with too few, too many and wrongly typed
// ones: each call fails with a message, and none changes the groom or reads past its list.
#include "StrokeSupport.h"

#include <mavotest/MessageCapture.h>
#include <mayasim/Scripting.h>

#include "bug/YmMavoBugContext.h"
#include "bug/YmMavoBugToolCommand.h"
#include "color/YmMavoColorContext.h"
#include "color/YmMavoColorToolCommand.h"

#include <algorithm>
#include <cmath>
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
    {"ymMavoColorToolCommand", 16, {}, "Wrong number of args"},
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
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoColorContext", YmMavoColorContextCommand::creator,
                                                    "ymMavoColorToolCommand",
                                                    YmMavoColorToolCommand::creator));
    }
    // The groom's colour records, byte for byte.
    std::vector<unsigned char> colourBytes() {
        const auto& c = groom().vertexBuffer().colours;
        const unsigned char* bytes = reinterpret_cast<const unsigned char*>(c.data());
        return std::vector<unsigned char>(bytes, bytes + c.size() * sizeof(c[0]));
    }
    // The groom's vertices with a coordinate that is NaN or infinite.
    std::size_t notFiniteVertices() {
        const YMavoVertexBuffer& b = groom().vertexBuffer();
        return std::size_t(std::count_if(b.positions.begin(), b.positions.end(), [](const Yvec3<float>& p) {
            return !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z);
        }));
    }
    // Runs the call and expects it to fail with an error naming `message`, the groom's shapes and colours
    // untouched.
    void expectRefused(const std::string& call, const std::string& message) {
        SCOPED_TRACE(call);
        const std::vector<Yvec3<float>> before = positions();
        const std::vector<unsigned char> colours = colourBytes();
        mavotest::MessageCapture capture;
        EXPECT_FALSE(mayasim::executeMel(call));
        const std::string said = capture.errors();
        EXPECT_NE(said.find(message), std::string::npos) << said;
        EXPECT_TRUE(bitEqual(positions(), before));
        EXPECT_TRUE(colourBytes() == colours) << "the colours changed";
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
    EXPECT_FALSE(MPlug(m_node, YmMavoFurNode::ia_isColoured).asBool())
        << "no refused colour dab marks the fur";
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
    } cases[] = {{kCommands[0], {6, 7}}, {kCommands[1], {3, 4}}, {kCommands[7], {0, 1, 2}}};
    for (const auto& c : cases)
        for (const unsigned at : c.positions)
            for (const char* far : {"1e300", "-1.7976931348623157e308", "2147483648", "-2147483649"})
                expectRefused(std::string(c.row.command) + arguments(c.row, c.row.count, at, far),
                              "is not a pixel position");
}

// The clump command hands its press position on in the view's short coordinates: a position past a short's
// range is refused rather than wrapped (70000 would press at 4464).
TEST_F(ToolArgumentsTest, TheClumpPressPositionMustBeAShort) {
    const CommandRow& row = kCommands[5];
    for (const unsigned at : {0u, 1u})
        for (const char* far : {"70000", "32768", "-32769", "2147483647"})
            expectRefused(std::string(row.command) + arguments(row, row.count, at, far),
                          "is not a pixel position");
}

// A context flag given a number that is not finite, or that no single-precision float holds, is refused
// with a message and changes no option, also the valid flags beside it; the strokes and floods that follow
// leave every vertex finite.
TEST_F(ToolArgumentsTest, ContextFlagsNoFloatHoldsAreRefusedAndChangeNoOption) {
    const struct {
        const char* command;
        const char* bad;
        const char* kept;  // a valid flag given beside it, 0.25 before and 0.5 in the refused edit
    } cases[] = {{"ymMavoCloneStampContext", "-opacity nan", "-radius"},
                 {"ymMavoCombContext", "-strength inf", "-radius"},
                 {"ymMavoCombContext", "-radius 1e300", "-fallOff"},
                 {"ymMavoCombContext", "-radius nan", "-fallOff"},
                 {"ymMavoCombContext", "-fallOff inf", "-radius"},
                 {"ymMavoEccentricityContext", "-amplitudeMax -1e300", "-radius"},
                 {"ymMavoEccentricityContext", "-offsetMin -1e300", "-radius"},
                 {"ymMavoLengthContext", "-opacity 1e39", "-radius"},
                 {"ymMavoLengthContext", "-scale inf", "-radius"},
                 {"ymMavoSmoothContext", "-power -1e300", "-voxelScale"}};
    int contexts = 0;
    for (const auto& c : cases) {
        const std::string command = c.command, context = "odd" + std::to_string(++contexts), kept = c.kept;
        SCOPED_TRACE(command + " " + c.bad);
        ASSERT_TRUE(mayasim::executeMel(command + " " + context + "; setToolTo " + context + "; " + command +
                                        " -e " + kept + " 0.25 " + context));
        ASSERT_TRUE(mayasim::movePointer({1, 1}));
        expectRefused(command + " -e " + kept + " 0.5 " + c.bad + " " + context,
                      "takes a finite number within single precision");
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel(command + " -q " + kept + " " + context, result));
        double value = 0.0;
        result.getResult(value);
        EXPECT_EQ(value, 0.25) << "the valid flag beside the refused one is not applied either";
        const std::size_t position = mayasim::undoQueuePosition();
        ASSERT_TRUE(mayasim::stroke({{60, 60}, {80, 70}, {100, 80}, {110, 90}, {120, 100}}));
        ASSERT_TRUE(mayasim::executeMel(command + " -e -flood " + context));
        EXPECT_EQ(notFiniteVertices(), 0u);
        while (mayasim::undoQueuePosition() > position) ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    }
}

// A preference variable holding such a number (written by a script or kept from an older session) is
// passed over with a warning when the tool is activated: the option takes its default, and the strokes and
// floods that follow leave every vertex finite.
TEST_F(ToolArgumentsTest, PreferencesNoFloatHoldsLeaveTheirOptionsAtTheDefault) {
    const struct {
        const char* command;
        const char* variable;
        const char* value;
        const char* flag;
        double byDefault;
    } cases[] = {
        {"ymMavoLengthContext", "YmMavoLengthContextscaleOptionVar", "inf", "-scale", 1.2},
        {"ymMavoLengthContext", "YmMavoLengthContextscaleOptionVar", "nan", "-scale", 1.2},
        {"ymMavoCombContext", "YmMavoCombContextradiusOptionVar", "1e300", "-radius", 5.0},
        {"ymMavoCloneStampContext", "YmMavoCloneStampContextopacityOptionVar", "-1e39", "-opacity", 1.0}};
    int contexts = 0;
    for (const auto& c : cases) {
        const std::string command = c.command, context = "kept" + std::to_string(++contexts);
        SCOPED_TRACE(std::string(c.variable) + " " + c.value);
        ASSERT_TRUE(mayasim::executeMel(std::string("optionVar -fv ") + c.variable + " " + c.value));
        ASSERT_TRUE(mayasim::executeMel(command + " " + context + "; setToolTo " + context));
        {
            mavotest::MessageCapture capture;
            ASSERT_TRUE(mayasim::movePointer({1, 1}));  // the tool is set up at its first event
            EXPECT_NE(capture.warnings().find(std::string("preference ") + c.variable), std::string::npos)
                << capture.warnings();
        }
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel(command + " -q " + c.flag + " " + context, result));
        double value = 0.0;
        result.getResult(value);
        EXPECT_EQ(value, c.byDefault);
        const std::size_t position = mayasim::undoQueuePosition();
        ASSERT_TRUE(mayasim::stroke({{60, 60}, {80, 70}, {100, 80}, {110, 90}, {120, 100}}));
        ASSERT_TRUE(mayasim::executeMel(command + " -e -flood " + context));
        EXPECT_EQ(notFiniteVertices(), 0u);
        while (mayasim::undoQueuePosition() > position) ASSERT_TRUE(mayasim::undo());
        ASSERT_TRUE(mayasim::executeMel(std::string("setToolTo selectSuperContext; optionVar -remove ") +
                                        c.variable));
    }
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
