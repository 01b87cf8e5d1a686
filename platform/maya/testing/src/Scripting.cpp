#include <maya/MGlobal.h>
#include <maya/MPxContextCommand.h>
#include <mayasim/Scripting.h>

#include <algorithm>
#include <set>

#include "ContextRegistry.h"
#include "HostText.h"
#include "MelInterpreter.h"
#include "MelParser.h"
#include "SessionHooks.h"
#include "detail/Access.h"
#include "detail/CommandRegistry.h"
#include "detail/DrawOverrides.h"
#include "detail/FileState.h"
#include "detail/PluginRegistry.h"
#include "detail/SyntaxData.h"
#include "detail/UndoQueue.h"

using namespace MayaInternal;

namespace mayasim {

namespace {

std::set<std::string>& sessionCommands() {
    static std::set<std::string> names;
    return names;
}

// The paths a session starts from.
const std::vector<std::string>& defaultPluginPath() {
    static const std::vector<std::string> path = PluginRegistry::instance().searchPath();
    return path;
}

const std::vector<std::string>& defaultScriptPath() {
    static const std::vector<std::string> path = mel::Interpreter::instance().scriptPath();
    return path;
}

}  // namespace

namespace internal {

void beforeSceneReset() {
    defaultPluginPath();
    defaultScriptPath();
    UndoQueue::instance().flush();
    mel::Interpreter::instance().idleQueue.clear();
    resetFileState();
}

void afterSceneReset() {
    PluginRegistry::instance().unloadAll();
    for (const std::string& n : sessionCommands()) {
        const CommandType* t = CommandRegistry::instance().find(n);
        if (t) CommandRegistry::instance().remove(n, t->kind);
    }
    sessionCommands().clear();
    // Draw overrides registered outside any plug-in belong to the session.
    DrawOverrides::instance().removePlugin(std::string());
    mel::Interpreter::instance().reset();
    PluginRegistry::instance().searchPath() = defaultPluginPath();
    mel::Interpreter::instance().scriptPath() = defaultScriptPath();
}

}  // namespace internal

void setPluginPath(const std::vector<std::string>& directories) {
    defaultPluginPath();
    PluginRegistry::instance().searchPath() = directories;
}

std::vector<std::string> pluginPath() {
    return PluginRegistry::instance().searchPath();
}

MStatus loadPlugin(const std::string& nameOrPath, std::string* loadedName) {
    std::string name;
    MStatus s = PluginRegistry::instance().load(nameOrPath, name);
    if (s && loadedName) *loadedName = name;
    return s;
}

MStatus unloadPlugin(const std::string& name) {
    return PluginRegistry::instance().unload(name);
}

std::vector<std::string> loadedPlugins() {
    return PluginRegistry::instance().loadedNames();
}

MStatus registerCommand(const MString& name, MCreatorFunction creator, MCreateSyntaxFunction syntax) {
    CommandType t;
    t.name = name.asChar();
    t.creator = creator;
    t.syntaxFunction = syntax;
    MStatus s = CommandRegistry::instance().add(t);
    if (s) sessionCommands().insert(t.name);
    return s;
}

MStatus registerContextCommand(const MString& name, MCreatorFunction creator, const MString& toolName,
                               MCreatorFunction toolCreator, MCreateSyntaxFunction toolSyntax) {
    CommandRegistry& registry = CommandRegistry::instance();
    if (registry.find(name.asChar()) || registry.find(toolName.asChar()) || name == toolName)
        return MStatus::kFailure;
    CommandType context;
    context.name = name.asChar();
    context.kind = CommandType::Kind::Context;
    context.creator = creator;
    context.toolName = toolName.asChar();
    MStatus s = registry.add(context);
    if (!s) return s;
    CommandType tool;
    tool.name = toolName.asChar();
    tool.kind = CommandType::Kind::Tool;
    tool.creator = toolCreator;
    tool.syntaxFunction = toolSyntax;
    s = registry.add(tool);
    if (!s) {
        registry.remove(context.name, CommandType::Kind::Context);
        return s;
    }
    sessionCommands().insert(context.name);
    sessionCommands().insert(tool.name);
    return MStatus::kSuccess;
}

MStatus deregisterCommand(const MString& name) {
    MStatus s = CommandRegistry::instance().remove(name.asChar(), CommandType::Kind::Command);
    if (s) sessionCommands().erase(name.asChar());
    return s;
}

std::vector<std::string> commandNames() {
    return CommandRegistry::instance().names();
}

bool isContextCommand(const std::string& name) {
    const CommandType* type = CommandRegistry::instance().find(name);
    return type && type->kind == CommandType::Kind::Context;
}

std::vector<CommandFlag> commandFlags(const std::string& name) {
    std::vector<CommandFlag> out;
    const CommandType* type = CommandRegistry::instance().find(name);
    if (!type) return out;
    if (type->kind == CommandType::Kind::Context) {
        // A context command's flags are those its command object appends, as each run of it builds them.
        auto* command = type->creator ? static_cast<MPxContextCommand*>(type->creator()) : nullptr;
        if (!command) return out;
        MSyntax& built = ContextAccess::syntax(*command);
        built.enableQuery(true);
        built.enableEdit(true);
        command->appendSyntax();
        const SyntaxData& syntax = ApiAccess::syntax(built);
        for (const FlagSyntax& flag : syntax.flags) out.push_back({flag.shortName, flag.longName, flag.args});
        out.push_back({"-q", "-query", {}});
        out.push_back({"-e", "-edit", {}});
        delete command;
        return out;
    }
    if (!type->syntax) return out;
    const SyntaxData& syntax = ApiAccess::syntax(*type->syntax);
    for (const FlagSyntax& flag : syntax.flags) out.push_back({flag.shortName, flag.longName, flag.args});
    // The modes a syntax enables are flags it takes too.
    if (syntax.query) out.push_back({"-q", "-query", {}});
    if (syntax.edit) out.push_back({"-e", "-edit", {}});
    return out;
}

std::vector<DrawOverride> drawOverrides() {
    std::vector<DrawOverride> out;
    for (const DrawOverrideRecord& r : DrawOverrides::instance().records())
        out.push_back(DrawOverride{r.classification, r.registrant, r.plugin});
    return out;
}

MStatus executeMel(const std::string& text, bool undoable) {
    return MGlobal::executeCommand(MayaInternal::toMString(text), false, undoable);
}

MStatus executeMel(const std::string& text, MCommandResult& result, bool undoable) {
    return MGlobal::executeCommand(MayaInternal::toMString(text), result, false, undoable);
}

bool checkMelSyntax(const std::string& text, MelSyntaxError* error) {
    mel::Script script;
    mel::ParseError e;
    if (mel::parseScript(text, script, e)) return true;
    if (error) *error = MelSyntaxError{e.pos.line, e.pos.column, e.message};
    return false;
}

void setScriptPath(const std::vector<std::string>& directories) {
    defaultScriptPath();
    mel::Interpreter::instance().scriptPath() = directories;
}

std::vector<std::string> scriptPath() {
    return mel::Interpreter::instance().scriptPath();
}

MStatus undo() {
    return UndoQueue::instance().undo();
}

MStatus redo() {
    return UndoQueue::instance().redo();
}

void flushUndo() {
    UndoQueue::instance().flush();
}

size_t undoQueueLength() {
    return UndoQueue::instance().length();
}

size_t undoQueuePosition() {
    return UndoQueue::instance().position();
}

std::vector<std::string> idleCommands() {
    return mel::Interpreter::instance().idleQueue;
}

size_t runIdleCommands() {
    size_t ran = 0;
    auto& queue = mel::Interpreter::instance().idleQueue;
    // Text queued while the queue runs runs in the same pass, up to a bound against endless requeueing.
    while (!queue.empty() && ran < 10000) {
        const std::string text = queue.front();
        queue.erase(queue.begin());
        MGlobal::executeCommand(MayaInternal::toMString(text));
        ++ran;
    }
    return ran;
}

std::vector<std::string> pythonCommands() {
    return mel::Interpreter::instance().pythonLog;
}

void recordScripts(bool on) {
    mel::Interpreter& in = mel::Interpreter::instance();
    if (on) in.scriptLog.clear();
    in.recordScripts = on;
}

std::vector<ScriptRun> recordedScripts() {
    std::vector<ScriptRun> out;
    for (const auto& r : mel::Interpreter::instance().scriptLog) out.push_back({r.text, r.display, r.undo});
    return out;
}

std::string currentContext() {
    return mel::Interpreter::instance().currentContext;
}

MPxContext* findContext(const std::string& name) {
    return ContextRegistry::instance().find(name);
}

std::string contextTitle(const MPxContext& context) {
    return MayaInternal::ContextAccess::title(context).asChar();
}

std::string contextHelp(const MPxContext& context) {
    return MayaInternal::ContextAccess::help(context).asChar();
}

}  // namespace mayasim
