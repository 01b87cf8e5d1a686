// The ymMavo plug-in, loaded by name from its module, registers the tools: their context commands with
// their tool commands and the manipulator containers; a context of each is made and reset by MEL, its
// Values procedure sourced from the module; unloading takes them all down.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MFnPlugin.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayasim/Tools.h>

#include <algorithm>
#include <string>

namespace {

// The match is on the whole name and case sensitive, so "ymMavoDebris" is not found just because
// "ymMavoDebrisContext" is in the list.
bool has(const std::vector<std::string>& list, const std::string& item) {
    return std::find(list.begin(), list.end(), item) != list.end();
}

TEST(PluginTools, LoadingByNameRegistersTheToolsAndUnloadingTakesThemDown) {
    // Declared first, so it is destroyed last, after the lists and results taken from it,
    // including when an ASSERT returns from the test early.
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    // Both paths have to be set before they are used: the load below gives only a bare name, and
    // the reset further down sources its Values procedure from the scripts folder.
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    // This is a copy of the names as they stand after loading. It does not follow the unload,
    // which is why the check at the end asks for the list again.
    const std::vector<std::string> commands = mayasim::commandNames();
    for (const char* name : {"ymMavoCombContext", "ymMavoCombToolCommand", "ymMavoSmoothContext",
                             "ymMavoSmoothToolCommand"})
        EXPECT_TRUE(has(commands, name)) << name;
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoBrushManip"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoCombManip"));
    // Drops whatever the load reported, so that the error check further down covers only the tool
    // commands run from here on.
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext comb1; setToolTo comb1"));
    // The title is read after a pointer event because the first event is what sets the tool up.
    // With nothing selected, the setup leaves the request for a selection as the title.
    ASSERT_TRUE(mayasim::movePointer({10, 10}));
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("comb1")), "Make sure to select a furnode or curves");
    // The radius is first moved to 9 so that the reset has something to undo: reading 5 afterwards
    // shows that the reset restored the default, where a reset that did nothing would leave 9.
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -e -radius 9 comb1; ymMavoCombContext -e -reset comb1"));
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoCombContext -q -radius comb1", r));
    // Starts at a value other than the expected 5, so a result that fills in nothing fails the
    // check.
    double radius = 0.0;
    r.getResult(radius);
    EXPECT_EQ(radius, 5.0);
    ASSERT_TRUE(mayasim::executeMel("ymMavoSmoothContext smooth1; setToolTo smooth1; ymMavoSmoothContext -e -reset smooth1"));
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    // A press without a fur node selected is no stroke.
    ASSERT_TRUE(mayasim::executeMel("setToolTo comb1"));
    // The length is taken just before the stroke and compared with itself afterwards, so steps
    // left by the earlier commands do not matter.
    const std::size_t steps = mayasim::undoQueueLength();
    // The stroke is still handled and reports success; that it edited nothing shows only in the
    // undo queue keeping its length.
    EXPECT_TRUE(mayasim::stroke({{10, 10}, {20, 20}}));
    EXPECT_EQ(mayasim::undoQueueLength(), steps);
    // Makes a context from outside the plug-in current before the unload, so that comb1 is no
    // longer the active tool when its command is taken down.
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoCombContext"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoCombManip"));
}

// The strand-select node with its Viewport 2.0 override, and the strand-select, colour and bug tools.
TEST(PluginTools, TheSelectionColourAndBugToolsAndTheStrandSelectNodeAreRegistered) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> commands = mayasim::commandNames();
    for (const char* name : {"ymMavoStrandSelectContext", "ymMavoStrandSelectToolCommand", "ymMavoColorContext",
                             "ymMavoColorToolCommand", "ymMavoBugContext", "ymMavoBugToolCommand"})
        EXPECT_TRUE(has(commands, name)) << name;
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoStrandSelectNode"));
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("ymMavoSelectionManip"));
    // Set once one of the overrides matches and kept from then on, so the order of the list and
    // other overrides in it make no difference. The classification compared spells the node as
    // ymFurStrandSelectNode, unlike the registered type name ymMavoStrandSelectNode; the two
    // strings have to be changed separately.
    bool overridden = false;
    for (const mayasim::DrawOverride& d : mayasim::drawOverrides())
        overridden = overridden || d.classification == "drawdb/geometry/ymFurStrandSelectNode";
    EXPECT_TRUE(overridden);
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext col1; setToolTo col1; ymMavoColorContext -e -radius 30 col1; "
                                    "ymMavoColorContext -e -reset col1"));
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoColorContext -q -radius col1", r));
    // The colour tool's radius is read as an int, where the comb's is a double. It goes from 30
    // back to 10 on the reset.
    int radius = 0;
    r.getResult(radius);
    EXPECT_EQ(radius, 10);
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext bug1; setToolTo bug1; ymMavoBugContext -e -bugMode 1 bug1; "
                                    "ymMavoBugContext -e -reset bug1"));
    ASSERT_TRUE(mayasim::executeMel("ymMavoBugContext -q -bugMode bug1", r));
    // The expected mode is 0, so the variable starts at -1: with 0 here, a query that returned
    // nothing would pass unnoticed.
    int mode = -1;
    r.getResult(mode);
    EXPECT_EQ(mode, 0);
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrandSelectContext sel1; setToolTo sel1"));
    // This title is expected right after setToolTo, with no pointer event in between, unlike the
    // comb's request for a selection.
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("sel1")), "Mavo Strand Select Tool");
    // Covers all three tools at once, since the messages were last cleared before the first of
    // them was made.
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoStrandSelectNode"));
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("ymMavoSelectionManip"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoColorContext"));
}

// The debris tool: its context command with the tool command "ymMavoDebris", which also runs as a MEL command
// with flags; the context's options reach their preference variables and its reset refreshes the settings.
TEST(PluginTools, TheDebrisToolIsRegisteredWithItsCommandsSyntax) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> commands = mayasim::commandNames();
    EXPECT_TRUE(has(commands, "ymMavoDebrisContext"));
    EXPECT_TRUE(has(commands, "ymMavoDebris"));
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebris -help"));
    const std::vector<std::string> infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    // Has to stop the test when it fails, because back() on an empty vector is undefined.
    ASSERT_FALSE(infos.empty());
    // A search backwards from position 0 can match only at the start, so 0 means that the help
    // begins with this syntax line. The text after it may change without breaking the test.
    EXPECT_EQ(infos.back().rfind("ymMavoDebris [flags] (debrisnode|furnode) (mesh)\n", 0), 0u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext deb1; setToolTo deb1; ymMavoDebrisContext -e -radius 2 deb1"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("deb1")), "Make sure to select an object with a YmDebrisNode");
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -q -radius deb1", r));
    double radius = 0.0;
    r.getResult(radius);
    EXPECT_EQ(radius, 2.0) << "kept in its preference variable across the activation";
    // The result read is that of the last command in the string, the query. The variable still
    // holds 2 from the check above, so a reset without effect or an empty result fails against 1.
    ASSERT_TRUE(mayasim::executeMel("ymMavoDebrisContext -e -reset deb1; ymMavoDebrisContext -q -radius deb1", r));
    r.getResult(radius);
    EXPECT_EQ(radius, 1.0);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    // Every run of the command is an undo step (help included), which holds the plug-in until flushed.
    ASSERT_TRUE(mayasim::executeMel("flushUndo"));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoDebris"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoDebrisContext"));
}

// The shot-sculpt tool: its context command with the tool command "ymMavoShotSculpt", which also runs as a
// MEL command with flags; without a fur node selected the context says so in its title.
TEST(PluginTools, TheShotSculptToolIsRegisteredWithItsCommandsSyntax) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> commands = mayasim::commandNames();
    EXPECT_TRUE(has(commands, "ymMavoShotSculptContext"));
    EXPECT_TRUE(has(commands, "ymMavoShotSculpt"));
    mayasim::clearMessages();
    // The short form of the help flag; the debris test uses the long one.
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculpt -h"));
    const std::vector<std::string> infos = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(infos.empty());
    EXPECT_EQ(infos.back().rfind("ymMavoShotSculpt\n\n    Control shot-sculpt characteristics of strands.\n", 0), 0u);
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext shot1; setToolTo shot1; "
                                    "ymMavoShotSculptContext -e -radius 2 -shotSculptMode Separate shot1"));
    // The first event sets the tool up; the tool itself refuses the Viewport 2.0 view it comes from.
    EXPECT_FALSE(mayasim::movePointer({1, 1}));
    // The refused event has still run the setup, so the title already asks for a selection.
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("shot1")),
              "Make sure to select an object with a YmMavoFurNode");
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -q -shotSculptMode shot1", r));
    MString mode;
    r.getResult(mode);
    // Converted to std::string so that the texts are compared by content and printed readably on a
    // mismatch.
    EXPECT_EQ(std::string(mode.asChar()), "Separate");
    // Only the radius is checked after the reset, going from 2 back to 1; the mode was read
    // beforehand, while it still held the value set above.
    ASSERT_TRUE(mayasim::executeMel("ymMavoShotSculptContext -e -reset shot1; ymMavoShotSculptContext -q -radius shot1", r));
    double radius = 0.0;
    r.getResult(radius);
    EXPECT_EQ(radius, 1.0);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    // The help run above is an undo step of the plug-in's own command, so the queue is emptied
    // before unloading, as in the debris test.
    ASSERT_TRUE(mayasim::executeMel("flushUndo"));
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoShotSculpt"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoShotSculptContext"));
}

// The clump tool's context command and tool command come and go with the plug-in; the context carries its
// title and answers its option flags.
TEST(PluginTools, TheClumpToolComesAndGoesWithThePlugin) {
    mayasim::Session session;
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> commands = mayasim::commandNames();
    EXPECT_TRUE(has(commands, "ymMavoClumpToolContext"));
    EXPECT_TRUE(has(commands, "ymMavoClumpToolCommand"));
    mayasim::clearMessages();
    // The context is made, activated and edited in one string, and the commands run in that order:
    // the edit needs clumpTool1 to exist already.
    ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext clumpTool1; setToolTo clumpTool1; "
                                    "ymMavoClumpToolContext -e -majorRadius 2.5 clumpTool1"));
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("clumpTool1")), "Mavo Clump Tool");
    MCommandResult r;
    ASSERT_TRUE(mayasim::executeMel("ymMavoClumpToolContext -q -majorRadius clumpTool1", r));
    double radius = 0;
    r.getResult(radius);
    // Exact comparison is sound here because 2.5 has an exact binary form; a value such as 0.1
    // would need a tolerance if it passed through a float on the way.
    EXPECT_EQ(radius, 2.5);
    EXPECT_TRUE(mayasim::messageTexts(mayasim::MessageKind::Error).empty());
    ASSERT_TRUE(mayasim::executeMel("setToolTo selectSuperContext"));
    ASSERT_TRUE(mayasim::movePointer({1, 1}));
    // No flushUndo comes first here: the test runs only the context command and makes no stroke,
    // so ymMavoClumpToolCommand itself has not been run.
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoClumpToolContext"));
    EXPECT_FALSE(has(mayasim::commandNames(), "ymMavoClumpToolCommand"));
}

}  // namespace
