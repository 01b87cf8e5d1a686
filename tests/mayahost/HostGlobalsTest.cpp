// Status codes and reports, host messages, the host's mode, preference variables and strings.
#include <gtest/gtest.h>
#include <maya/MGlobal.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MStringArray.h>
#include <mayasim/Session.h>

#include <string>
#include <vector>

namespace {

using mayasim::MessageKind;

// Each test opens its own simulated session, calls the Maya API inside it, and checks return
// values or the message log the session collects. Status codes come first, because later tests
// rely on a status converting to true only on success. Messages are read back in call order,
// either all together or by kind. Preference variables and the host's mode are reached through
// static MGlobal calls, so the live session is what those calls act on. The plain value checks on
// strings and status codes need no session.
TEST(HostGlobalsTest, StatusCodesHaveMayasValues) {
    EXPECT_EQ(MStatus::kSuccess, 0);
    EXPECT_EQ(MStatus::kFailure, 1);
    EXPECT_EQ(MStatus::kInvalidParameter, 3);
    EXPECT_EQ(MStatus::kUnknownParameter, 5);
    EXPECT_EQ(MS::kNotFound, 7);
    MStatus s(MS::kInvalidParameter);
    EXPECT_FALSE(s);
    EXPECT_TRUE(s.error());
    EXPECT_TRUE(s == MStatus::kInvalidParameter);
    s.clear();
    EXPECT_TRUE(s);
}

TEST(HostGlobalsTest, ReportsAreOneLinePerCall) {
    mayasim::Session session;
    MStatus(MStatus::kFailure).pAPIerror("src/maya/nodes/YmMavoFurNode_initialize", 120);
    MStatus(MStatus::kInvalidParameter).perror("setting up");
    // A null prefix also drops the separator: the text starts directly at "(kNotFound)", where
    // "setting up" gave "setting up: (kInvalidParameter)".
    MStatus(MStatus::kNotFound).perror(nullptr);
    MGlobal::displayInfo("first");
    MGlobal::displayWarning("second");
    MGlobal::displayError("third");
    // An empty text is still logged as a message of its own, which makes the total 3 status
    // reports + 3 texts + 1 empty = 7.
    MGlobal::displayInfo("");
    const std::vector<mayasim::Message> all = mayasim::messages();
    ASSERT_EQ(all.size(), 7u);
    EXPECT_EQ(all[0].kind, MessageKind::ApiError);
    EXPECT_EQ(
        all[0].text,
        "API error detected in src/maya/nodes/YmMavoFurNode_initialize at line 120: (kFailure): Unexpected "
        "Internal Failure");
    EXPECT_EQ(all[1].text, "setting up: (kInvalidParameter): Invalid Parameter");
    EXPECT_EQ(all[2].text, "(kNotFound): Not Found");
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Info), (std::vector<std::string>{"first", ""}));
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Warning), std::vector<std::string>{"second"});
    EXPECT_EQ(mayasim::messageTexts(MessageKind::Error), std::vector<std::string>{"third"});
    EXPECT_EQ(MStatus(MStatus::kUnknownParameter).errorString(),
              MString("(kUnknownParameter): Unknown Parameter"));
}

TEST(HostGlobalsTest, SessionsAreBatchByDefault) {
    {
        // The block destroys this session before the interactive one is built, so the two modes
        // are never live together.
        mayasim::Session session;
        EXPECT_EQ(MGlobal::mayaState(), MGlobal::kBatch);
        session.setMayaState(MGlobal::kLibraryApp);
        EXPECT_EQ(MGlobal::mayaState(), MGlobal::kLibraryApp);
    }
    mayasim::Session interactive(MGlobal::kInteractive);
    EXPECT_EQ(MGlobal::mayaState(), MGlobal::kInteractive);
    EXPECT_EQ(MGlobal::apiVersion(), 20220000);
}

TEST(HostGlobalsTest, PreferenceVariablesKeepTheirKindAndTellWhetherTheyExist) {
    mayasim::Session session;
    // Starts as true so that the false below proves the call wrote to it.
    bool exists = true;
    EXPECT_EQ(MGlobal::optionVarIntValue("ymMavoDeleteGroomWithNode", &exists), 0);
    EXPECT_FALSE(exists);
    ASSERT_TRUE(MGlobal::setOptionVarValue("ymMavoDeleteGroomWithNode", 7));
    EXPECT_EQ(MGlobal::optionVarIntValue("ymMavoDeleteGroomWithNode", &exists), 7);
    EXPECT_TRUE(exists);
    ASSERT_TRUE(MGlobal::setOptionVarValue("ymMavoBrushRingOpacity", 0.35));
    EXPECT_DOUBLE_EQ(MGlobal::optionVarDoubleValue("ymMavoBrushRingOpacity"), 0.35);
    ASSERT_TRUE(MGlobal::setOptionVarValue("ymMavoGroomFileLocation", MString("/tmp/grooms")));
    EXPECT_EQ(MGlobal::optionVarStringValue("ymMavoGroomFileLocation", &exists), MString("/tmp/grooms"));
    EXPECT_TRUE(MGlobal::optionVarExists("ymMavoGroomFileLocation"));
    MGlobal::removeOptionVar("ymMavoGroomFileLocation");
    EXPECT_FALSE(MGlobal::optionVarExists("ymMavoGroomFileLocation"));
    // A removed variable reads as an empty string; exists was true from the read before the
    // removal and has to flip.
    EXPECT_EQ(MGlobal::optionVarStringValue("ymMavoGroomFileLocation", &exists), MString());
    EXPECT_FALSE(exists);
}

TEST(HostGlobalsTest, StringOperations) {
    MStringArray parts;
    // Cutting at each space gives "", "4", "17", "", "2"; dropping the two empty pieces leaves
    // three.
    ASSERT_TRUE(MString(" 4 17  2").split(' ', parts));
    ASSERT_EQ(parts.length(), 3u) << "empty pieces are dropped";
    EXPECT_EQ(parts[1], MString("17"));
    // The second argument is the last index, inclusive, and not a length: 1 to 3 gives three
    // characters. An end past the text, as in the next check, is cut to the last character.
    EXPECT_EQ(MString("abcdef").substring(1, 3), MString("bcd"));
    EXPECT_EQ(MString("abc").substring(2, 10), MString("c"));
    EXPECT_TRUE(MString("42").isInt());
    EXPECT_FALSE(MString("4x").isInt());
    EXPECT_EQ(MString("-12").asInt(), -12);
    EXPECT_TRUE(MString("2.5e3").isDouble());
    EXPECT_DOUBLE_EQ(MString("2.5e3").asDouble(), 2500.0);
    MString s("a.b.c");
    ASSERT_TRUE(s.substitute(".", "::"));
    EXPECT_EQ(s, MString("a::b::c"));
    EXPECT_EQ(MString("abc").rindex('c'), 2);
    EXPECT_EQ(MString("abc").index('z'), -1);
    // numChars counts characters and length counts UTF-8 bytes: each accented letter takes two, so
    // 2 + 1 + 2 = 5.
    EXPECT_EQ(MString(L"\u00e9t\u00e9").numChars(), 3u);
    EXPECT_EQ(MString(L"\u00e9t\u00e9").length(), 5u);
    EXPECT_EQ(MString("x") + 3 + "y", MString("x3y"));
}

}  // namespace
