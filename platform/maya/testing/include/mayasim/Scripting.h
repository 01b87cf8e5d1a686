#pragma once
// Test control of the host's commands, plug-ins, scripts, undo queue and idle queue.
#include <maya/MApiNamespace.h>
#include <maya/MCommandResult.h>
#include <maya/MFnPlugin.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

namespace mayasim {

// Plug-ins: the directories searched for a plug-in given by name (a session starts from
// MAYA_PLUG_IN_PATH), and loading as the loadPlugin command does it.
void setPluginPath(const std::vector<std::string>& directories);
std::vector<std::string> pluginPath();
MStatus loadPlugin(const std::string& nameOrPath, std::string* loadedName = nullptr);
MStatus unloadPlugin(const std::string& name);
std::vector<std::string> loadedPlugins();

// Commands the test registers itself, as a plug-in would; they are gone at the end of the session.
MStatus registerCommand(const MString& name, MCreatorFunction creator,
                        MCreateSyntaxFunction syntax = nullptr);
MStatus deregisterCommand(const MString& name);
// A context command with its tool command, as MFnPlugin::registerContextCommand registers them; both names
// must be free. They are gone at the end of the session.
MStatus registerContextCommand(const MString& name, MCreatorFunction creator, const MString& toolName,
                               MCreatorFunction toolCreator, MCreateSyntaxFunction toolSyntax = nullptr);
// Every registered command name (plug-in and test commands, context and tool commands).
std::vector<std::string> commandNames();
// The flags the syntax a command was registered with takes, each by its short and long name with the "-" (the
// query and edit modes it enables among them) and the types of its arguments; none for a command registered
// without a syntax, or for no command of that name. A context command's are the flags its command object
// appends to its syntax, with the query and edit modes every context command takes.
struct CommandFlag {
    std::string shortName;
    std::string longName;
    std::vector<MSyntax::MArgType> arguments;
};
std::vector<CommandFlag> commandFlags(const std::string& name);
// Whether the name is a context command's (one that makes tool contexts).
bool isContextCommand(const std::string& name);

// Draw overrides registered by classification.
struct DrawOverride {
    std::string classification;
    std::string registrant;
    std::string plugin;
};
std::vector<DrawOverride> drawOverrides();

// Runs script text as the script editor does (undo on by default: undoable commands become one step).
MStatus executeMel(const std::string& text, bool undoable = true);
MStatus executeMel(const std::string& text, MCommandResult& result, bool undoable = true);
// Parses script text without running it; a malformed text gives its error position and message.
struct MelSyntaxError {
    int line = 0;
    int column = 0;
    std::string message;
};
bool checkMelSyntax(const std::string& text, MelSyntaxError* error = nullptr);
// Directories searched for script files (a session starts from MAYA_SCRIPT_PATH).
void setScriptPath(const std::vector<std::string>& directories);
std::vector<std::string> scriptPath();

// The undo queue.
MStatus undo();
MStatus redo();
void flushUndo();
size_t undoQueueLength();
// Steps that can be undone now (the length minus the steps undone).
size_t undoQueuePosition();

// Script text queued for idle time; running empties the queue (text queued meanwhile runs too).
std::vector<std::string> idleCommands();
size_t runIdleCommands();
// Python text the host was given (recorded, never run).
std::vector<std::string> pythonCommands();
// Script texts given to MGlobal::executeCommand (every overload) while recording is on, oldest
// first, with the display and undo flags of the call. Turning recording on forgets earlier ones.
struct ScriptRun {
    std::string text;
    bool display = false;
    bool undo = false;
};
void recordScripts(bool on);
std::vector<ScriptRun> recordedScripts();

// Tool contexts: the current one's name and a context by name (null when there is none).
std::string currentContext();
MPxContext* findContext(const std::string& name);
// The title a context gave itself (setTitleString is for the context's own use).
std::string contextTitle(const MPxContext& context);
// The help line a context set last (setHelpString).
std::string contextHelp(const MPxContext& context);

}  // namespace mayasim
