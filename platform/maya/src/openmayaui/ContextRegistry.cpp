#include "ContextRegistry.h"

#include <maya/MGlobal.h>
#include <maya/MPxContext.h>
#include <maya/MPxContextCommand.h>
#include <maya/MPxToolCommand.h>
#include <maya/MStringArray.h>

#include <algorithm>

#include "HostText.h"
#include "MelInterpreter.h"
#include "detail/CommandRegistry.h"
#include "detail/PluginRegistry.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {

namespace {

// Installs the context runner and the unload hook when the library is loaded.
struct Install {
    Install() {
        CommandRegistry::instance().setContextRunner(
            [](const CommandType& type, const MArgList& args, ScriptValue& result) {
                return ContextRegistry::instance().run(type, args, result);
            });
        PluginRegistry::instance().addUnloadHook(
            [](const std::string& plugin) { ContextRegistry::instance().drop(plugin); });
    }
} install;

std::vector<std::string>& contextNames() {
    return mel::Interpreter::instance().contexts;
}

}  // namespace

void ContextAccess::name(MPxContext& context, const std::string& className, const std::string& toolName) {
    context.fClassName = MayaInternal::toMString(className);
    context.fToolName = MayaInternal::toMString(toolName);
}

std::string ContextAccess::toolName(const MPxContext& context) {
    return context.fToolName.asChar();
}

MSyntax& ContextAccess::syntax(MPxContextCommand& command) {
    return command.fSyntax;
}

void ContextAccess::setParser(MPxContextCommand& command, const MArgParser& parser) {
    command.fParser = parser;
}

const std::vector<MObject>& ContextAccess::manipulators(const MPxContext& context) {
    return context.fManipulators;
}

const MCursor& ContextAccess::cursor(const MPxContext& context) {
    return context.fCursor;
}

const MString& ContextAccess::title(const MPxContext& context) {
    return context.fTitle;
}

const MString& ContextAccess::help(const MPxContext& context) {
    return context.fHelp;
}

ContextRegistry& ContextRegistry::instance() {
    // Never destroyed: it holds plug-in objects that only their plug-in's unload may delete.
    static ContextRegistry* registry = new ContextRegistry;
    return *registry;
}

MPxContext* ContextRegistry::find(const std::string& name) const {
    for (const Entry& e : fContexts)
        if (e.name == name) return e.context;
    return nullptr;
}

MStatus ContextRegistry::run(const CommandType& type, const MArgList& args, ScriptValue& result) {
    auto* command = static_cast<MPxContextCommand*>(type.creator());
    if (!command) return MStatus::kFailure;
    MSyntax& syntax = ContextAccess::syntax(*command);
    syntax.enableQuery(true);
    syntax.enableEdit(true);
    syntax.setObjectType(MSyntax::kStringObjects, 0, 1);
    command->appendSyntax();
    MStatus s;
    MArgParser parser(syntax, args, &s);
    if (!s) {
        delete command;
        return s;
    }
    MStringArray objects;
    parser.getObjects(objects);
    CommandRegistry& commands = CommandRegistry::instance();
    if (parser.isEdit() || parser.isQuery()) {
        // Edits and queries go to the command object that made the context.
        delete command;
        const std::string name = objects.length() ? objects[0].asChar() : std::string();
        auto it =
            std::find_if(fContexts.begin(), fContexts.end(), [&](const Entry& e) { return e.name == name; });
        MString className;
        if (it != fContexts.end()) it->context->getClassName(className);
        if (it == fContexts.end() || className != MayaInternal::toMString(type.name)) {
            MGlobal::displayError(MayaInternal::toMString(type.name + ": Object '" + name + "' not found."));
            return MStatus::kFailure;
        }
        ContextAccess::setParser(*it->command, parser);
        commands.pushResult();
        s = parser.isEdit() ? it->command->doEditFlags() : it->command->doQueryFlags();
        result = commands.popResult();
        return s;
    }
    std::string name = objects.length() ? objects[0].asChar() : std::string();
    auto taken = [&](const std::string& n) {
        return std::find(contextNames().begin(), contextNames().end(), n) != contextNames().end();
    };
    if (name.empty()) {
        for (int k = 1; name.empty() || taken(name); ++k) name = type.name + std::to_string(k);
    } else if (taken(name)) {
        delete command;
        MGlobal::displayError(
            MayaInternal::toMString(type.name + ": Object's name '" + name + "' is not unique."));
        return MStatus::kFailure;
    }
    ContextAccess::setParser(*command, parser);
    MPxContext* context = command->makeObj();
    if (!context) {
        delete command;
        return MStatus::kFailure;
    }
    ContextAccess::name(*context, type.name, type.toolName);
    fContexts.push_back(Entry{name, type.plugin, command, context});
    contextNames().push_back(name);
    // Flags given at creation are applied as edits of the new context.
    if (parser.numberOfFlagsUsed() > 0) {
        commands.pushResult();
        s = command->doEditFlags();
        commands.popResult();
        if (!s) return s;
    }
    result = ScriptValue::ofString(name);
    return MStatus::kSuccess;
}

MPxToolCommand* ContextRegistry::newToolCommand(const MPxContext& context) {
    const CommandType* type = CommandRegistry::instance().find(ContextAccess::toolName(context));
    if (!type || type->kind != CommandType::Kind::Tool) return nullptr;
    void* raw = type->creator();
    if (!raw) return nullptr;
    // Tool commands have MPxToolCommand as their first base, as the host's creators assume.
    auto* command = static_cast<MPxToolCommand*>(static_cast<MPxCommand*>(raw));
    CommandAccess::prepare(*command, *type);
    fPending.push_back(Pending{type->plugin, command});
    return command;
}

MStatus ContextRegistry::finalize(MPxToolCommand* command) {
    auto it = std::find_if(fPending.begin(), fPending.end(),
                           [&](const Pending& p) { return p.command == command; });
    if (it == fPending.end()) return MStatus::kFailure;
    const std::string plugin = it->plugin;
    fPending.erase(it);
    if (command->isUndoable())
        UndoQueue::instance().recordStep(std::make_unique<CommandEntry>(command, plugin));
    else
        delete command;
    return MStatus::kSuccess;
}

void ContextRegistry::drop(const std::string& plugin) {
    for (auto it = fPending.begin(); it != fPending.end();) {
        if (plugin.empty() || it->plugin == plugin) {
            delete it->command;
            it = fPending.erase(it);
        } else {
            ++it;
        }
    }
    mel::Interpreter& in = mel::Interpreter::instance();
    for (auto it = fContexts.begin(); it != fContexts.end();) {
        if (plugin.empty() || it->plugin == plugin) {
            auto& names = contextNames();
            names.erase(std::remove(names.begin(), names.end(), it->name), names.end());
            if (in.currentContext == it->name) in.currentContext = "selectSuperContext";
            delete it->context;
            delete it->command;
            it = fContexts.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace MayaInternal
