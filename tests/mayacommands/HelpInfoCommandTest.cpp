// ymMavoHelp and ymMavoInfo from MEL: the documentation URL with and without the browser, and the
// answers about selected fur nodes and the build. Neither becomes an undo step.
#include <gtest/gtest.h>

#include <maya/MDoubleArray.h>
#include <maya/MFnDagNode.h>

#include <cstdlib>
#include <optional>

#include "CommandTestSupport.h"
#include "ymMavoBuildInfo.h"

namespace {

// Sets or clears one environment variable for the test's lifetime.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const char* value) : m_name(name) {
        if (const char* old = std::getenv(name)) m_old = old;
        if (value)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    }
    ~ScopedEnv() {
        if (m_old)
            ::setenv(m_name, m_old->c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::optional<std::string> m_old;
};

class HelpInfoCommandTest : public commandtest::CommandTest {
protected:
    std::string stringResult(const std::string& text, MStatus* status = nullptr) {
        MCommandResult r;
        const MStatus s = mel(text, r);
        if (status) *status = s;
        MString out;
        r.getResult(out);
        return out.asChar();
    }
};

TEST_F(HelpInfoCommandTest, HelpAnswersTheTopicsURLAndOpensItOnlyWhenNotQueried) {
    ScopedEnv docs("MAVO_DOCS", "http://docs.example.com/mavo");
    mayasim::runIdleCommands();
    const std::size_t steps = mayasim::undoQueuePosition();
    EXPECT_EQ(stringResult("ymMavoHelp -q braids"), "http://docs.example.com/mavo/braids");
    EXPECT_EQ(stringResult("ymMavoHelp -q \"/braids\""), "http://docs.example.com/mavo/braids");
    EXPECT_TRUE(mayasim::idleCommands().empty()) << "a query opens nothing";
    EXPECT_EQ(stringResult("ymMavoHelp braids"), "http://docs.example.com/mavo/braids");
    EXPECT_EQ(mayasim::idleCommands(), std::vector<std::string>{"showHelp -a \"http://docs.example.com/mavo/braids\";"});
    EXPECT_EQ(mayasim::runIdleCommands(), 1u);
    EXPECT_EQ(stringResult("ymMavoHelp"), "http://docs.example.com/mavo/");
    mayasim::runIdleCommands();
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
}

// A location or topic holding quotes, semicolons or line feeds reaches showHelp as one string literal.
TEST_F(HelpInfoCommandTest, NoURLTextCanEndTheShowHelpLiteral) {
    ScopedEnv docs("MAVO_DOCS", "http://h/a\";sphere -n \"evil\\");
    mayasim::runIdleCommands();
    const std::string url = stringResult("ymMavoHelp \"x;y\"");
    EXPECT_EQ(url, "http://h/asphere -n evil\\/xy");
    const std::vector<std::string> queued = mayasim::idleCommands();
    ASSERT_EQ(queued.size(), 1u);
    EXPECT_EQ(queued[0], "showHelp -a \"http://h/asphere -n evil\\\\/xy\";");
    EXPECT_EQ(mayasim::runIdleCommands(), 1u);
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("objExists evil", r));
    int exists = 1;
    ASSERT_TRUE(r.getResult(exists));
    EXPECT_EQ(exists, 0);
}

TEST_F(HelpInfoCommandTest, WithoutALocationHelpWarnsAndAnswersNothing) {
    ScopedEnv docs("MAVO_DOCS", nullptr);
    ScopedEnv dir("MAVO_DIR", nullptr);
    mayasim::runIdleCommands();
    mayasim::clearMessages();
    MStatus status;
    EXPECT_EQ(stringResult("ymMavoHelp braids", &status), "");
    EXPECT_TRUE(status);
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{
                  "ymMavoHelp documentation is not installed and MAVO_DOCS environment variable not set"});
    EXPECT_TRUE(mayasim::idleCommands().empty());
    ScopedEnv bad("MAVO_DOCS", "docs");
    mayasim::clearMessages();
    EXPECT_EQ(stringResult("ymMavoHelp -q"), "");
    EXPECT_EQ(mayasim::messageTexts(mayasim::MessageKind::Warning),
              std::vector<std::string>{"ymMavoHelp malformatted url, check MAVO_DOCS environment variable is valid"});
}

// Byte for byte as users have always read them, "it's" included.
TEST_F(HelpInfoCommandTest, HelpTextsAreTheCommandsOwn) {
    const std::string help =
        "ymMavoHelp\n\n    Show the Mavo documentation.\n    if the -q/-query flag is passed, this will not open the "
        "browser.\n    The base url can be overridden by setting the MAVO_DOCS environment variable.\n\nFlags -\n\n"
        "    -help/-h\n    Shows this help.\nReturns \n    <string url> The url if the query flag is specified\n"
        "Example \n    // Open the documentation url\n    ymMavoHelp;\n    // open the braids documentation\n"
        "    ymMavoHelp braids;\n    // Get the absolute url to the braids documentation page without showing "
        "the browser\n    string $url = `ymMavoHelp braids -q`;\n";
    const std::string info =
        "ymMavoInfo\n\n    Get information from Mavo and it's nodes.\n\n    Use with selected Fur node(s).\n\n"
        "Flags -\n\n    -help/-h\n    Shows this help.\n\n    -numTotalStrands/-nts\n    Shows the number of "
        "strands.\n\n    -numVisibleStrands/-nvs\n    Shows the number of visible strands.\n\n"
        "    -numTotalVertices/-ntv\n    Shows the number of vertices.\n\n    -numVisibleVertices/-nvv\n"
        "    Shows the number of visible vertices.\n\n    -numClumps/-nc\n    Shows the number of clumps.\n\n"
        "        -clumpRegionName/-crn <string name>\n        Which clump named region to use.  If none is given, "
        "then the default\n        region will be used.\n\n    -numClumpCurves/-ncc\n    Shows the number of clump "
        "curves.\n\n        -clumpRegionName/-crn <string name>\n        Which clump named region to use.  If none "
        "is given, then the default\n        region will be used.\n\n    -realDensity/-rd\n    Shows the real "
        "density of the fur.\n\n    -area/-a\n    Shows the current total area of the surface (cm squared).\n\n"
        "    -lengthStatistics/-lns\n    Returns statistics about strand lengths: min, max, average\n\n"
        "    -build/-b\n    Shows the Mavo build version string.\n\n    -version/-v\n    Shows a simple Mavo build "
        "version string.\n\nExamples -\n\n    // Gives the number of visible strands on the Fur node "
        "ymMavoFurNode1\n    ymMavoInfo -nvs ymMavoFurNode1;\n";
    const std::pair<const char*, const std::string*> rows[] = {
        {"ymMavoHelp -h", &help}, {"ymMavoHelp -h -q braids", &help}, {"ymMavoInfo", &info},
        {"ymMavoInfo -h -nts", &info}};
    for (const auto& row : rows) {
        SCOPED_TRACE(row.first);
        mayasim::clearMessages();
        ASSERT_TRUE(mel(row.first));
        EXPECT_EQ(hostInfos(), std::vector<std::string>{*row.second});
    }
}

TEST_F(HelpInfoCommandTest, InfoCountsEachSelectedFurNodeOnceAndSkipsOtherObjects) {
    const std::size_t n = groom().numStrands();
    const std::size_t v = groom().numVerticesPerStrand();
    groom().strand(0)->isMaskEnabled(false);
    groom().strand(3)->isRootEnabled(false);
    groom().stopUpdatingStrands(YMavoFur::StrandSetChanged);
    const std::string select = "select -r " + transformName() + " " + shapeName() + " " +
                               MFnDagNode(m_meshShape.node()).name().asChar() + "; ";
    const std::size_t steps = mayasim::undoQueuePosition();
    struct Row {
        const char* flags;
        int expected;
    };
    const Row rows[] = {
        {"-nts", int(n)}, {"-nvs", int(n - 2)}, {"-ntv", int(n * v)}, {"-nvv", int((n - 2) * v)},
        {"-nts -area", int(n)},  // the first operation of the table wins
        {"-nc", 0}, {"-ncc -crn noSuchRegion", 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.flags);
        MCommandResult r;
        ASSERT_TRUE(mel(select + "ymMavoInfo " + row.flags, r));
        MIntArray got;
        ASSERT_TRUE(r.getResult(got));
        EXPECT_EQ(ints(got), std::vector<int>{row.expected});
    }
    // The grid is the unit square: area 1, so the density is the strand count.
    for (const char* flags : {"-a", "-rd"}) {
        SCOPED_TRACE(flags);
        MCommandResult r;
        ASSERT_TRUE(mel(select + "ymMavoInfo " + flags, r));
        MDoubleArray got;
        ASSERT_TRUE(r.getResult(got));
        ASSERT_EQ(got.length(), 1u);
        EXPECT_NEAR(got[0], std::string(flags) == "-a" ? 1.0 : double(n), 1e-4 * double(n));
    }
    EXPECT_EQ(mayasim::undoQueuePosition(), steps);
}

TEST_F(HelpInfoCommandTest, LengthStatisticsCountEnabledStrandsOnly) {
    YMavoFur& fur = groom();
    for (std::size_t i = 0; i < fur.numStrands(); ++i) fur.strand(i)->isMaskEnabled(i == 2);
    ASSERT_TRUE(fur.strand(2)->length(2.5f));
    // A disabled strand longer and shorter than the enabled one changes nothing.
    ASSERT_TRUE(fur.strand(4)->length(7.0f));
    ASSERT_TRUE(fur.strand(5)->length(0.5f));
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged | YMavoFur::PositionsChanged);
    MCommandResult r;
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoInfo -lns", r));
    MDoubleArray got;
    ASSERT_TRUE(r.getResult(got));
    ASSERT_EQ(got.length(), 3u);
    for (unsigned i = 0; i < 3; ++i) EXPECT_NEAR(got[i], 2.5, 1e-5) << i;
    // No enabled strand: no answer, no message, and the call still succeeds.
    fur.strand(2)->isMaskEnabled(false);
    fur.stopUpdatingStrands(YMavoFur::StrandSetChanged);
    mayasim::clearMessages();
    MCommandResult none;
    ASSERT_TRUE(mel("select -r " + transformName() + "; ymMavoInfo -lns", none));
    MDoubleArray empty;
    EXPECT_FALSE(none.getResult(empty) && empty.length() > 0);
    EXPECT_EQ(errors(), "");
}

TEST_F(HelpInfoCommandTest, InfoAnswersTheBuildWithoutASelectionAndRefusesNoFurNode) {
    ASSERT_TRUE(mel("select -cl"));
    EXPECT_EQ(stringResult("ymMavoInfo -build"), kYmMavoBuildInfo);
    EXPECT_EQ(stringResult("ymMavoInfo -v"), kYmMavoBuildId);
    EXPECT_EQ(std::string(kYmMavoBuildInfo).substr(0, 11), "BuildInfo: ");
    EXPECT_EQ(std::string(kYmMavoBuildId).substr(0, 24), "jentra_dev_1.0.0-beta.1+");
    MCommandResult r;
    EXPECT_TRUE(mel("select -r " + std::string(MFnDagNode(m_meshShape.node()).name().asChar()) + "; ymMavoInfo -nts", r));
    EXPECT_EQ(errors(), "ymMavoInfo -- Please select at least one Fur node.\n");
}

}  // namespace
