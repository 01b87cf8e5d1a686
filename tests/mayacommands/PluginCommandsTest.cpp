// The ymMavo plug-in, loaded by name from its module, registers the strand data commands under their
// names; they run from MEL and leave with the plug-in.
#include <gtest/gtest.h>

#include <maya/MCommandResult.h>
#include <maya/MStringArray.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>

#include <algorithm>
#include <string>
#include <utility>
#include <sstream>
#include <vector>
#include <cstring>
#include <cctype>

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

// The flags a help text names, each with the command it belongs to: a word that starts with "-" and a letter,
// after a blank, a slash, a bracket or a quote, up to the first character that is no letter or digit, belongs
// to the command named last before it in its statement or sentence (an example of another command), else to
// the help's own.
std::vector<std::pair<std::string, std::string>> namedFlags(const std::string& command,
                                                            const std::string& text,
                                                            const std::vector<std::string>& commands) {
    std::vector<std::pair<std::string, std::string>> flags;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        std::string owner = command;
        for (std::size_t i = 0; i < line.size();) {
            const bool start = i == 0 || std::strchr(" \t/([\"'`", line[i - 1]);
            const bool wordStart = line[i] == '-' || std::isalnum(static_cast<unsigned char>(line[i]));
            std::size_t end = i + 1;
            while (wordStart && end < line.size() && std::isalnum(static_cast<unsigned char>(line[end])))
                ++end;
            const std::string word = line.substr(i, end - i);
            if (start && line[i] == '-' && word.size() > 1 &&
                std::isalpha(static_cast<unsigned char>(word[1])))
                flags.emplace_back(owner, word);
            else if (start && std::find(commands.begin(), commands.end(), word) != commands.end())
                owner = word;
            else if (word == ";" || word == ")" || (word == "." && (end == line.size() || line[end] == ' ')))
                owner = command;
            i = end;
        }
    }
    return flags;
}

// The text `name -help` shows (an info message) or returns (one string, or one per line); empty when the
// command refuses -help.
std::string helpText(const std::string& name) {
    mayasim::clearMessages();
    MCommandResult result;
    if (!mayasim::executeMel(name + " -help", result, false)) return "";
    MString one;
    MStringArray lines;
    if (result.getResult(one) && one.length() > 0) return one.asChar();
    if (result.getResult(lines) && lines.length() > 0) {
        std::string text;
        for (unsigned int i = 0; i < lines.length(); ++i) text += std::string(lines[i].asChar()) + "\n";
        return text;
    }
    const std::vector<std::string> info = mayasim::messageTexts(mayasim::MessageKind::Info);
    return info.empty() ? "" : info.back();
}

// Every flag a command's help text names is one the command takes, short or long (or, in an example of
// another command, one that command takes): a help that sends a user to "Invalid flag" is wrong. The table is
// every command the plug-in registers whose -help gives a text. A command with a syntax (a context command's
// is the one its command object appends) takes the flags of its syntax; a command the host holds no syntax
// of (the vertex-copy command, which reads its own arguments) takes a flag that it does not answer with
// "Unrecognized option" or "Invalid flag" when given it alone in the session's empty scene.
TEST(PluginCommands, EveryFlagAHelpTextNamesIsOneItsCommandTakes) {
    mayasim::Session session;
    useTheModule();
    const std::vector<std::string> host = mayasim::commandNames();
    ASSERT_TRUE(mayasim::loadPlugin("ymMavo"));
    std::vector<std::string> commands;
    for (const std::string& name : mayasim::commandNames())
        if (std::find(host.begin(), host.end(), name) == host.end()) commands.push_back(name);
    const auto takes = [](const std::string& command, const std::string& flag) {
        const std::vector<mayasim::CommandFlag> flags = mayasim::commandFlags(command);
        if (!flags.empty())
            return std::any_of(flags.begin(), flags.end(), [&](const mayasim::CommandFlag& f) {
                return f.shortName == flag || f.longName == flag;
            });
        mayasim::clearMessages();
        mayasim::executeMel(command + " " + flag, false);
        for (const std::string& error : mayasim::messageTexts(mayasim::MessageKind::Error))
            if (error.find("Unrecognized option: " + flag) != std::string::npos ||
                error.find("Invalid flag '" + flag + "'") != std::string::npos)
                return false;
        return true;
    };
    std::vector<std::string> checked;
    std::size_t named = 0;
    std::string refused;
    for (const std::string& name : commands) {
        const std::string text = helpText(name);
        if (text.size() < 20) continue;
        checked.push_back(name);
        for (const auto& [owner, flag] : namedFlags(name, text, commands)) {
            ++named;
            if (!takes(owner, flag)) refused += name + ": " + owner + " " + flag + "\n";
        }
    }
    for (const char* name : {"ymMavoClump", "ymMavoCreate", "ymMavoCurves", "ymMavoDebris", "ymMavoDeformer",
                             "ymMavoHelp", "ymMavoPelt", "ymMavoShotSculpt", "ymMavoStrands", "ymVertCopy"})
        EXPECT_NE(std::find(checked.begin(), checked.end(), name), checked.end()) << name;
    EXPECT_GT(checked.size(), 25u);
    EXPECT_GT(named, 300u);
    EXPECT_EQ(refused, "");
    // Each kind of command refuses a flag none has.
    for (const char* name : {"ymMavoStrands", "ymMavoLengthContext", "ymVertCopy"})
        EXPECT_FALSE(takes(name, "-noSuchFlag")) << name;
}

}  // namespace
