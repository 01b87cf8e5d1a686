// The ymMavo plug-in, loaded by name from its module, registers the strand data commands under their
// names; they run from MEL and leave with the plug-in.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>

namespace {

// Points the session at the module the build lays out, as Maya's module file does.
void useTheModule() {
    const std::string module = MAVO_MODULE_DIR;
    mayasim::setPluginPath({module + "/ymMavo/plug-ins"});
    mayasim::setScriptPath({module + "/ymMavo/scripts"});
}

TEST(PluginCommands, LoadingRegistersTheStrandDataCommandsAndUnloadingRemovesThem) {
    mayasim::Session session;
    useTheModule();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const std::vector<std::string> names = mayasim::commandNames();
    for (const char* name : {"ymMavoSelect", "ymMavoMerge", "ymMavoStrands", "ymMavoStrandAttr", "ymMavoVertexUVs", "ymMavoStochasticDeform", "ymMavoHelp", "ymMavoInfo", "ymMavoConflictingStrands", "ymMavoDisplayProperty", "ymMavoElasticRod", "ymMavoDeformer", "ymMavoCreate", "ymMavoExport", "ymMavoCurves", "ymMavoDetectClumps", "ymMavoClump", "ymMavoCollide", "ymMavoColours", "ymMavoCoil", "ymMavoBraid", "ymMavoSkinning", "ymMavoPaint"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
    mayasim::clearMessages();
    ASSERT_TRUE(mayasim::executeMel("ymMavoStrands -h"));
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    ASSERT_FALSE(info.empty());
    EXPECT_EQ(info.back().substr(0, 15), "ymMavoStrands\n\n");
    // Built with the others, not registered.
    EXPECT_EQ(std::find(names.begin(), names.end(), "ymMavoIO"), names.end());
    ASSERT_TRUE(mayasim::unloadPlugin("ymMavo"));
    const std::vector<std::string> after = mayasim::commandNames();
    for (const char* name : {"ymMavoSelect", "ymMavoMerge", "ymMavoStrands", "ymMavoStrandAttr", "ymMavoVertexUVs", "ymMavoStochasticDeform", "ymMavoHelp", "ymMavoInfo", "ymMavoConflictingStrands", "ymMavoDisplayProperty", "ymMavoElasticRod", "ymMavoDeformer", "ymMavoCreate", "ymMavoExport", "ymMavoCurves", "ymMavoDetectClumps", "ymMavoClump", "ymMavoCollide", "ymMavoColours", "ymMavoCoil", "ymMavoBraid", "ymMavoSkinning", "ymMavoPaint"})
        EXPECT_EQ(std::find(after.begin(), after.end(), name), after.end()) << name;
}

// Every command the plug-in registers shows its help on -h and on -help as an info message, but for the
// tools' context commands and the tool commands their contexts run, which carry no help text, the display
// property command, which has no help flag, and the helper library's pelt and vertex-copy commands, which
// give their help text as the command's result.
TEST(PluginCommands, EveryCommandWithAHelpTextShowsItOnHAndHelp) {
    mayasim::Session session;
    useTheModule();
    const std::vector<std::string> host = mayasim::commandNames();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    const auto endsWith = [](const std::string& name, const std::string& end) {
        return name.size() >= end.size() && name.compare(name.size() - end.size(), end.size(), end) == 0;
    };
    std::vector<std::string> shown;
    for (const std::string& name : mayasim::commandNames()) {
        if (std::find(host.begin(), host.end(), name) != host.end()) continue;
        if (endsWith(name, "Context") || endsWith(name, "ToolCommand")) continue;
        if (name == "ymMavoDisplayProperty" || name == "ymMavoPelt" || name == "ymVertCopy" || name == "ymvertcopy")
            continue;
        shown.push_back(name);
    }
    ASSERT_GT(shown.size(), 25u);
    std::string silent;
    for (const std::string& name : shown)
        for (const char* flag : {" -h", " -help"}) {
            mayasim::clearMessages();
            const MStatus status = mayasim::executeMel(name + flag, false);
            const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
            if (!status || info.empty() || info.back().size() < 20) silent += name + flag + "\n";
        }
    EXPECT_EQ(silent, "");
    // The helper library's two commands return their help texts.
    for (const char* command : {"ymMavoPelt -help", "ymMavoPelt -h", "ymVertCopy -help", "ymvertcopy -help"}) {
        MCommandResult result;
        ASSERT_TRUE(mayasim::executeMel(command, result, false)) << command;
        // One string, or one string per line.
        std::string text;
        MString one;
        MStringArray lines;
        if (result.getResult(one)) text = one.asChar();
        else if (result.getResult(lines))
            for (unsigned int i = 0; i < lines.length(); ++i) text += lines[i].asChar();
        EXPECT_NE(text.find("help"), std::string::npos) << command << ": " << text;
    }
    mayasim::clearMessages();
    EXPECT_FALSE(mayasim::executeMel("ymMavoDisplayProperty -h", false)) << "no help flag";
}

}  // namespace
