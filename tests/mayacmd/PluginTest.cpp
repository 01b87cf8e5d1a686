// Loading the test plug-in by name: registrations, commands from scripts, undo, unload refusals.
#include <mavotest/TempDir.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnPlugin.h>
#include <maya/MPxContext.h>
#include <maya/MSelectionList.h>

#include <algorithm>

#include "CommandTestSupport.h"

namespace {

using mayacmdtest::SessionTest;

// Drives one test plug-in through its life in a simulated host: found on the search path, loaded,
// used through what it registered, and unloaded. The fixture sets the search path before a test
// and load() then issues the script command, while direct mayasim calls inspect the same session.
// Unloading depends on that session: nodes in the scene and commands held in the undo queue both
// block it, so tests that used the plug-in's command or nodes delete the nodes and flush the queue
// first. Refused loads and unloads are followed by checks of what is still registered.
bool has(const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

class PluginTest : public SessionTest {
protected:
    // The first directory does not exist, so loading by name works only if the search carries on
    // to the second entry.
    void SetUp() override { mayasim::setPluginPath({"/nonexistent", MAYACMD_PLUGIN_DIR}); }
    void load() {
        ASSERT_EQ(runStrings("loadPlugin -qt mayaTestPlugin"), std::vector<std::string>{"mayaTestPlugin"});
    }
};

TEST_F(PluginTest, LoadsByNameAndRegistersEveryKind) {
    load();
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaTestPlugin"});
    const auto commands = mayasim::commandNames();
    for (const char* c :
         {"mayaTestCommand", "mayaTestRaw", "mayaTestContext", "mayaTestTool", "mayaTestPlainContext"})
        EXPECT_TRUE(has(commands, c)) << c;
    EXPECT_TRUE(MFnPlugin::isNodeRegistered("mayaTestNode"));
    for (const char* type : {"mayaTestLocator", "mayaTestManips", "mayaTestManip"})
        EXPECT_TRUE(MFnPlugin::isNodeRegistered(type)) << type;
    // The draw override is recorded with the plug-in that registered it, which lets the undo and
    // unload test expect an empty list once the plug-in is gone.
    const auto overrides = mayasim::drawOverrides();
    ASSERT_EQ(overrides.size(), 1u);
    EXPECT_EQ(overrides[0].classification, "drawdb/geometry/mayaTestLocator");
    EXPECT_EQ(overrides[0].registrant, "mayaTests");
    EXPECT_EQ(overrides[0].plugin, "mayaTestPlugin");
    MObject pluginObject = MFnPlugin::findPlugin("mayaTestPlugin");
    MFnPlugin fn(pluginObject);
    EXPECT_EQ(fn.vendor(), MString("Mavo tests"));
    EXPECT_EQ(fn.name(), MString("mayaTestPlugin"));
    EXPECT_EQ(fn.loadPath(), MString(MAYACMD_PLUGIN_DIR));
    EXPECT_EQ(runInt("pluginInfo -q -loaded mayaTestPlugin"), 1);
    EXPECT_EQ(
        runStrings("pluginInfo -q -dependNode mayaTestPlugin"),
        (std::vector<std::string>{"mayaTestNode", "mayaTestLocator", "mayaTestManips", "mayaTestManip"}))
        << "the node types it registered, in the order it registered them";
    // The second load must be answered without running the registrations again; the count of one
    // below shows that no duplicate entry was made.
    EXPECT_EQ(runStrings("loadPlugin mayaTestPlugin"), std::vector<std::string>{"mayaTestPlugin"})
        << "a loaded plug-in answers with its name";
    EXPECT_EQ(mayasim::loadedPlugins().size(), 1u);
}

TEST_F(PluginTest, MissingPluginIsAHostError) {
    EXPECT_EQ(runFailing("loadPlugin noSuchPlugin"),
              std::vector<std::string>{"Plug-in, \"noSuchPlugin\", was not found on MAYA_PLUG_IN_PATH."});
    // With an empty search path the bare name can no longer be found, while the full path on the
    // next load still works because it bypasses the search.
    mayasim::setPluginPath({});
    EXPECT_FALSE(mayasim::loadPlugin("mayaTestPlugin"));
    EXPECT_TRUE(mayasim::loadPlugin(std::string(MAYACMD_PLUGIN_DIR) + "/mayaTestPlugin.so"))
        << "a path needs no search";
}

TEST_F(PluginTest, CommandCreatesNodesUndoRedoAndUnloadWaitsForTheNodesToGo) {
    load();
    // Without object names the command creates a node and returns its name. The node's output is
    // twice its input, so 1.5 gives 3.0 here and 4 gives 8.0 further down.
    EXPECT_EQ(runStrings("mayaTestCommand -v 1.5 -n first"), std::vector<std::string>{"first"});
    EXPECT_DOUBLE_EQ(runDouble("getAttr first.output"), 3.0) << "the plug-in node computes";
    run("createNode mayaTestNode -n second");
    // Given existing names, the command sets the value on both nodes as one undo step. The single
    // undo below therefore returns second to 0 and first to 1.5 together.
    run("mayaTestCommand -value 4 first second");
    EXPECT_DOUBLE_EQ(runDouble("getAttr second.output"), 8.0);
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr second.input"), 0.0);
    EXPECT_DOUBLE_EQ(runDouble("getAttr first.input"), 1.5);
    mayasim::redo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr first.input"), 4.0);
    EXPECT_EQ(
        runFailing("unloadPlugin mayaTestPlugin"),
        std::vector<std::string>{"Plug-in, \"mayaTestPlugin\", is still in use (nodes of its types exist). "
                                 "It cannot be unloaded."});
    // Deleting takes the nodes out of the scene but not out of memory: the undo queue keeps them
    // so that the delete can be reversed, and the plug-in's code is still needed for that.
    run("delete first second");
    EXPECT_EQ(runFailing("unloadPlugin mayaTestPlugin").size(), 1u)
        << "the deleted nodes and the commands are still in the undo queue";
    // This undo reaches the delete, so the refused unload above added no step of its own to the
    // queue.
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr first.output"), 8.0) << "undo brings the deleted nodes back";
    run("delete first second");
    // Dropping the queue releases the deleted nodes and the queued commands, the last things that
    // held the plug-in; from here unloadOk answers 1.
    run("flushUndo");
    EXPECT_EQ(runInt("pluginInfo -q -unloadOk mayaTestPlugin"), 1);
    EXPECT_EQ(runStrings("unloadPlugin mayaTestPlugin"), std::vector<std::string>{"mayaTestPlugin"});
    EXPECT_TRUE(mayasim::loadedPlugins().empty());
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("mayaTestNode"));
    EXPECT_FALSE(has(mayasim::commandNames(), "mayaTestTool"))
        << "the two-name form removed the tool command";
    EXPECT_TRUE(mayasim::drawOverrides().empty());
    EXPECT_EQ(runFailing("mayaTestCommand"),
              std::vector<std::string>{"line 1: Cannot find procedure \"mayaTestCommand\"."});
    // A second load after a full unload shows that the names were released. The automatic name
    // starts at mayaTestNode1 because the scene has no other node of that type.
    load();
    EXPECT_EQ(runStrings("mayaTestCommand -v 2"), std::vector<std::string>{"mayaTestNode1"}) << "loads again";
}

TEST_F(PluginTest, ACommandQueuedForUndoKeepsThePluginLoaded) {
    load();
    run("mayaTestCommand");
    run("delete mayaTestNode1");
    // The first undo brings the deleted node back and the second reverses its creation. The scene
    // is then empty of plug-in nodes, yet the command is still queued for redo, and that alone
    // must block the unload.
    run("undo");
    run("undo");
    EXPECT_TRUE(runStrings("ls -type mayaTestNode").empty());
    const auto errors = runFailing("unloadPlugin mayaTestPlugin");
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_NE(errors[0].find("in use"), std::string::npos) << errors[0];
    mayasim::flushUndo();
    EXPECT_TRUE(mayasim::unloadPlugin("mayaTestPlugin"));
}

TEST_F(PluginTest, RegistrationRefusedByATakenNameFailsTheLoadAndLeavesNothing) {
    // Taking one of the plug-in's command names beforehand makes its own registration fail partway
    // through loading. The creator is never run here, so returning null is enough.
    ASSERT_TRUE(mayasim::registerCommand("mayaTestRaw", [] { return static_cast<void*>(nullptr); }));
    EXPECT_EQ(runFailing("loadPlugin mayaTestPlugin"),
              std::vector<std::string>{"initializePlugin function failed (mayaTestPlugin)"});
    // A failed load has to be undone as a whole: the node type and the other command must be gone
    // too, or the retry below would meet its own leftovers.
    EXPECT_TRUE(mayasim::loadedPlugins().empty());
    EXPECT_FALSE(MFnPlugin::isNodeRegistered("mayaTestNode"));
    EXPECT_FALSE(has(mayasim::commandNames(), "mayaTestCommand"));
    ASSERT_TRUE(mayasim::deregisterCommand("mayaTestRaw"));
    load();
}

// Maya ignores the API version a plug-in asks for, so one built for a newer release still loads.
TEST_F(PluginTest, APluginAskingForANewerApiStillLoads) {
    // The guard is declared before load() because the variable has to be set while the plug-in
    // initializes.
    mavotest::EnvGuard api("MAYA_TEST_PLUGIN_API", "20990000");
    load();
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaTestPlugin"});
    run("mayaTestCommand");
}

TEST_F(PluginTest, UninitializeFailureKeepsThePluginLoaded) {
    load();
    {
        // The inner block limits the forced failure to this one unload attempt.
        mavotest::EnvGuard fail("MAYA_TEST_PLUGIN_FAIL", "uninit");
        EXPECT_EQ(runFailing("unloadPlugin mayaTestPlugin"),
                  std::vector<std::string>{"uninitializePlugin function failed (mayaTestPlugin)"});
    }
    EXPECT_EQ(mayasim::loadedPlugins(), std::vector<std::string>{"mayaTestPlugin"});
    // Being listed as loaded is not enough: the command must still run after the failed unload.
    run("mayaTestCommand");
}

TEST_F(PluginTest, ContextCommandsCreateEditAndQueryAndStrokesEnterTheUndoQueueAtFinalize) {
    load();
    // Without a name the context command numbers one itself; with a name, as on the next call, it
    // uses that name and returns it.
    EXPECT_EQ(runString("mayaTestContext"), "mayaTestContext1");
    EXPECT_EQ(runString("mayaTestContext -radius 3 named"), "named");
    EXPECT_DOUBLE_EQ(runDouble("mayaTestContext -q -radius named"), 3.0) << "creation flags are edits";
    run("mayaTestContext -e -r 0.25 mayaTestContext1");
    EXPECT_DOUBLE_EQ(runDouble("mayaTestContext -q -r mayaTestContext1"), 0.25);
    EXPECT_EQ(runFailing("mayaTestContext -q -r missing"),
              std::vector<std::string>{"mayaTestContext: Object 'missing' not found."});
    EXPECT_EQ(runFailing("mayaTestPlainContext -q named"),
              std::vector<std::string>{"mayaTestPlainContext: Object 'named' not found."})
        << "a context answers only to the command that made it";
    ASSERT_NE(mayasim::findContext("named"), nullptr);
    MString title;
    mayasim::findContext("named")->getClassName(title);
    EXPECT_EQ(title, MString("mayaTestContext"));
    EXPECT_EQ(mayasim::contextTitle(*mayasim::findContext("named")), "Test tool");

    run("createNode mayaTestNode -n target; setAttr target.input 1");
    run("setToolTo named");
    EXPECT_EQ(runString("currentCtx"), "named");
    // The length is taken after the node, its value and the tool are set up, so the difference
    // below counts the stroke alone.
    const size_t steps = mayasim::undoQueueLength();
    // The stroke sets the attribute from 1 to 6 through the context's tool command. Undo must give
    // back 1 and redo 6, so the old value has to be captured before the change.
    ASSERT_TRUE(MGlobal::executeCommand("mayaTestContext -e -stroke target.input 6 named"));
    EXPECT_DOUBLE_EQ(runDouble("getAttr target.input"), 6.0);
    EXPECT_EQ(mayasim::undoQueueLength(), steps + 1) << "the finalized tool command is one step";
    mayasim::undo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr target.input"), 1.0);
    mayasim::redo();
    EXPECT_DOUBLE_EQ(runDouble("getAttr target.input"), 6.0);
    run("mayaTestTool target.input 9");
    EXPECT_DOUBLE_EQ(runDouble("getAttr target.input"), 9.0) << "the tool command also runs from scripts";
    run("undo");
    EXPECT_DOUBLE_EQ(runDouble("getAttr target.input"), 6.0);
    // Both the node and the strokes in the queue would block the unload, so the delete comes first
    // and the flush after it, which also drops the delete itself.
    run("delete target");
    mayasim::flushUndo();
    EXPECT_TRUE(mayasim::unloadPlugin("mayaTestPlugin"));
    EXPECT_EQ(mayasim::findContext("named"), nullptr);
    EXPECT_EQ(runString("currentCtx"), "selectSuperContext") << "the unloaded context is no longer current";
}

TEST_F(PluginTest, InterfaceProceduresRunInInteractiveSessionsOnly) {
    load();
    // This first round trip runs while the menu procedures do not exist anywhere, so it would fail
    // if a batch session called them.
    ASSERT_TRUE(mayasim::unloadPlugin("mayaTestPlugin")) << "batch sessions have no menus to build or remove";
    session.setMayaState(MGlobal::kInteractive);
    // The missing procedure is reported first and the failed initialization second; the order of
    // the two messages is part of the check.
    EXPECT_EQ(runFailing("loadPlugin mayaTestPlugin"),
              (std::vector<std::string>{"line 1: Cannot find procedure \"mayaTestAddMenu\".",
                                        "initializePlugin function failed (mayaTestPlugin)"}));
    EXPECT_TRUE(mayasim::loadedPlugins().empty());
    mavotest::TempDir scripts;
    mavotest::writeFile(scripts.file("mayaTestAddMenu.mel"),
                        "global proc mayaTestAddMenu() { optionVar -iv mayaTestMenu 1; }\n");
    mavotest::writeFile(scripts.file("mayaTestRemoveMenu.mel"),
                        "global proc mayaTestRemoveMenu() { optionVar -iv mayaTestMenu 0; }\n");
    // Each script file is named after the procedure it defines, which is how the host finds a
    // procedure on the script path when it is first called.
    mayasim::setScriptPath({scripts.path()});
    load();
    // The option variable stands in for a menu: 1 after loading shows that the add procedure ran,
    // and 0 after unloading that the remove procedure did.
    EXPECT_EQ(MGlobal::optionVarIntValue("mayaTestMenu"), 1);
    ASSERT_TRUE(mayasim::unloadPlugin("mayaTestPlugin"));
    EXPECT_EQ(MGlobal::optionVarIntValue("mayaTestMenu"), 0);
}

}  // namespace
