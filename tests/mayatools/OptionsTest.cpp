// Tool options through the option manager and through a tool's context command: defaults, preference
// variables, edit and query order, reset, and a flag the host refuses.
#include <gtest/gtest.h>

#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MCommandResult.h>
#include <maya/MGlobal.h>
#include <maya/MPxContext.h>
#include <maya/MSyntax.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include "mavotest/FdCapture.h"

#include "YmContextOptions.h"
#include "YmMavoToolIdentities.h"
#include "comb/YmMavoCombContext.h"
#include "bend/YmMavoBendingContext.h"
#include "brush/YmMavoBrushContext.h"
#include "cloneStamp/YmMavoCloneStampContext.h"
#include "eccentricity/YmMavoEccentricityContext.h"
#include "length/YmMavoLengthContext.h"
#include "smooth/YmMavoSmoothContext.h"
#include "trim/YmMavoTrimContext.h"
#include "smooth/YmMavoSmoothToolCommand.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

// What the callbacks saw, in order: which option called back and the value it held then.
std::vector<std::string>& calls() {
    static std::vector<std::string> c;
    return c;
}

namespace TestContext_NS {
inline constexpr const char* YmContextName = "YmMavoTestContext";
void onChange(MPxContext*) { calls().push_back("change"); }
void onAction(MPxContext*) { calls().push_back("action"); }
YM_CONTEXT_OPTION(Long, radius, "-r", "-radius", 5, onChange)
YM_CONTEXT_OPTION(Long, mode, "-m", "-mode", 0, onChange)
YM_CONTEXT_OPTION(Boolean, locked, "-lk", "-locked", false, onChange)
YM_CONTEXT_OPTION(Double, power, "-p", "-power", 1.5, onChange)
YM_CONTEXT_STRING_OPTION(ramp, "-rp", "-ramp", "1,0,2,0,1,2", onChange)
YM_CONTEXT_ACTION(reset, "-rs", "-reset", onAction)
// Shares the short flag of "radius": the host refuses it.
YM_CONTEXT_OPTION(Long, rival, "-r", "-rival", 9, onChange)

class Options : public YmContextOptionsManager,
                public Option_radius,
                public Option_mode,
                public Option_locked,
                public Option_power,
                public Option_ramp,
                public Option_reset,
                public Option_rival {
public:
    Options() {
        YM_CONTEXT_REGISTER(radius)
        YM_CONTEXT_REGISTER(mode)
        YM_CONTEXT_REGISTER(locked)
        YM_CONTEXT_REGISTER(power)
        YM_CONTEXT_REGISTER(ramp)
        YM_CONTEXT_REGISTER(reset)
        YM_CONTEXT_REGISTER(rival)
    }
};
}  // namespace TestContext_NS

class OptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        calls().clear();
        mavotest::FdCapture err(2);
        m_options.appendSyntax(m_syntax);
        m_stderr = err.finish();
        m_options.init(&m_context);
    }
    // Parses the flags as the host hands them to doEditFlags and doQueryFlags.
    MArgParser parse(const std::vector<std::string>& words) {
        MArgList args;
        for (const std::string& w : words) args.addArg(MString(w.c_str()));
        MStatus status;
        MArgParser parser(m_syntax, args, &status);
        EXPECT_TRUE(status) << words.front();
        return parser;
    }
    static MString var(const char* option) { return MString("YmMavoTestContext") + option + "OptionVar"; }

    mayasim::Session m_session;
    MPxContext m_context;
    TestContext_NS::Options m_options;
    MSyntax m_syntax;
    std::string m_stderr;
};

TEST_F(OptionsTest, FreshPreferencesLeaveDefaultsAndCallNothing) {
    m_options.resetOptions();
    m_options.loadFromPreferences();
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(m_options.getradius(), 5);
    EXPECT_DOUBLE_EQ(m_options.getpower(), 1.5);
    EXPECT_STREQ(m_options.getramp().asChar(), "1,0,2,0,1,2");
    EXPECT_FALSE(MGlobal::optionVarExists(var("radius"))) << "loading writes nothing for a missing variable";
}

TEST_F(OptionsTest, PreferencesLoadInCanonicalFormAndCallBackOnlyForVariablesThatExist) {
    MGlobal::setOptionVarValue(var("locked"), 7);
    MGlobal::setOptionVarValue(var("power"), 2.25);
    m_options.loadFromPreferences();
    EXPECT_TRUE(m_options.getlocked());
    EXPECT_EQ(MGlobal::optionVarIntValue(var("locked")), 1) << "written back as 0 or 1";
    EXPECT_DOUBLE_EQ(m_options.getpower(), 2.25);
    EXPECT_EQ(calls().size(), 2u);
}

TEST_F(OptionsTest, ALongBeyond32BitsKeepsItsLowBitsInItsVariableAndQuery) {
    const std::int64_t big = (std::int64_t(3) << 32) + 17;
    m_options.setradius(big, false);
    EXPECT_EQ(m_options.getradius(), big) << "memory keeps 64 bits";
    EXPECT_EQ(MGlobal::optionVarIntValue(var("radius")), 17);
    EXPECT_TRUE(calls().empty()) << "no notification asked for";
}

TEST_F(OptionsTest, EditAppliesInRegistrationOrderWithOneCallbackEachAndQueryAnswersTheLastRegistered) {
    // Command-line order mode first; the manager applies radius (registered first) first.
    MArgParser edit = parse({"-mode", "1", "-radius", "8", "-power", "0.5", "-reset"});
    ASSERT_TRUE(m_options.doEditFlags(edit));
    EXPECT_EQ(m_options.getradius(), 8);
    EXPECT_EQ(m_options.getmode(), 1);
    EXPECT_DOUBLE_EQ(m_options.getpower(), 0.5);
    const std::vector<std::string> expected = {"change", "change", "change", "action"};
    EXPECT_EQ(calls(), expected);
    EXPECT_EQ(MGlobal::optionVarIntValue(var("mode")), 1);
    EXPECT_DOUBLE_EQ(MGlobal::optionVarDoubleValue(var("power")), 0.5);
}

TEST_F(OptionsTest, ResetWritesEveryVariableWithItsDefault) {
    m_options.setradius(12, false);
    m_options.setramp("0,0,1", false);
    m_options.resetOptions();
    EXPECT_EQ(MGlobal::optionVarIntValue(var("radius")), 12) << "reset itself writes nothing";
    m_options.saveToPreferences();
    EXPECT_EQ(MGlobal::optionVarIntValue(var("radius")), 5);
    EXPECT_STREQ(MGlobal::optionVarStringValue(var("ramp")).asChar(), "1,0,2,0,1,2");
    EXPECT_FALSE(MGlobal::optionVarExists(var("reset"))) << "actions keep no variable";
    EXPECT_TRUE(calls().empty());
}

TEST_F(OptionsTest, ARepeatedShortFlagIsReportedAndTheFirstOptionStillWorks) {
    EXPECT_EQ(m_stderr,
              "ERROR: YmContextOptionsManager::appendSyntax() options[6]->shortName:[-r] options[6]->longName:[-rival]\n");
    MArgParser edit = parse({"-r", "3"});
    ASSERT_TRUE(m_options.doEditFlags(edit));
    EXPECT_EQ(m_options.getradius(), 3);
    EXPECT_EQ(m_options.getrival(), 9);
}

// The smooth tool's options through its context command, as MEL edits and queries them.
class SmoothOptionsTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(mayasim::registerContextCommand("ymMavoSmoothContext", YmMavoSmoothContextCommand::creator,
                                                    "ymMavoSmoothToolCommand", YmMavoSmoothToolCommand::creator));
    }
    MCommandResult mel(const std::string& text) {
        MCommandResult result;
        EXPECT_TRUE(mayasim::executeMel(text, result)) << text;
        return result;
    }
    mayasim::Session m_session;
};

TEST_F(SmoothOptionsTest, EditAndQueryGoThroughTheContextCommandAndItsVariables) {
    EXPECT_FALSE(mayasim::executeMel("ymMavoSmoothContext -e -radius 3 nothingYet")) << "no context made";
    mel("ymMavoSmoothContext smooth1; setToolTo smooth1");
    MCommandResult r = mel("ymMavoSmoothContext -q -radius smooth1");
    int radius = 0;
    r.getResult(radius);
    EXPECT_EQ(radius, 5);
    mel("ymMavoSmoothContext -e -radius 12 -fallOff 4 -opacityRamp \"0,0,2,1,1,2\" smooth1");
    EXPECT_EQ(MGlobal::optionVarIntValue("YmMavoSmoothContextradiusOptionVar"), 12);
    EXPECT_STREQ(MGlobal::optionVarStringValue("YmMavoSmoothContextopacityRampOptionVar").asChar(), "0,0,2,1,1,2");
    auto* context = static_cast<YmMavoSmoothContext*>(mayasim::findContext("smooth1"));
    ASSERT_NE(context, nullptr);
    EXPECT_EQ(context->workingRadius(), 12) << "the callback copied the options in";
    EXPECT_EQ(context->workingFallOff(), 4);
    r = mel("ymMavoSmoothContext -q -radius -fallOff smooth1");
    r.getResult(radius);
    EXPECT_EQ(radius, 4) << "several queried flags answer the last registered";
    MString name;
    context->getClassName(name);
    EXPECT_STREQ(name.asChar(), "ymMavoSmoothContext");
    EXPECT_EQ(mayasim::contextTitle(*context), "Mavo Smooth Tool");
}

// Every context of this build builds its syntax with no flag refused, and two tools never share a
// preference prefix.
TEST(ToolIdentities, SyntaxBuildsWithoutRefusalsAndPrefixesAreDistinct) {
    mayasim::Session session;
    // As the host prepares a context command's syntax: edit and query on, so their flags are taken.
    for (auto append : {&YmMavoSmoothContext::_appendSyntax, &YmMavoCombContext::_appendSyntax,
                        &YmMavoBendingContext::_appendSyntax, &YmMavoTrimContext::_appendSyntax,
                        &YmMavoLengthContext::_appendSyntax, &YmMavoEccentricityContext::_appendSyntax,
                        &YmMavoBrushContext::_appendSyntax, &YmMavoCloneStampContext::_appendSyntax}) {
        MSyntax syntax;
        syntax.enableEdit(true);
        syntax.enableQuery(true);
        mavotest::FdCapture err(2);
        ASSERT_TRUE(append(syntax));
        EXPECT_EQ(err.finish(), "");
    }
    std::set<std::string> prefixes, commands;
    for (const YmMavoToolIdentity& tool : YmMavoToolIdentities::kTools) {
        if (tool.preferencePrefix) {
            EXPECT_TRUE(prefixes.insert(tool.preferencePrefix).second) << tool.preferencePrefix;
            // The prefix is the context command with a capital first letter.
            std::string capital = tool.contextCommand;
            capital[0] = char(std::toupper(capital[0]));
            EXPECT_EQ(capital, tool.preferencePrefix);
        }
        EXPECT_TRUE(commands.insert(tool.contextCommand).second);
    }
}

}  // namespace
