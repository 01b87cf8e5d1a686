#include "detail/CommandRegistry.h"

#include "HostText.h"
#include "MelInterpreter.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {

void CommandAccess::prepare(MPxCommand& command, const CommandType& type) {
    command.fSyntax = type.syntax;
    if (command.fCommandString.length() == 0) command.fCommandString = MayaInternal::toMString(type.name);
}

CommandRegistry& CommandRegistry::instance() {
    // Never destroyed: objects torn down at exit (nodes, commands) still reach it.
    static CommandRegistry* registry = new CommandRegistry;
    return *registry;
}

MStatus CommandRegistry::add(CommandType type) {
    if (type.name.empty() || !type.creator) return MStatus::kInvalidParameter;
    // The interpreter reserves its built-in names when it is made: make it before checking.
    mel::Interpreter::instance();
    if (find(type.name) || isReserved(type.name)) return MStatus::kFailure;
    if (type.syntaxFunction) type.syntax = std::make_shared<const MSyntax>(type.syntaxFunction());
    fTypes.push_back(std::move(type));
    return MStatus::kSuccess;
}

MStatus CommandRegistry::remove(const std::string& name, CommandType::Kind kind) {
    for (auto it = fTypes.begin(); it != fTypes.end(); ++it) {
        if (it->name == name && it->kind == kind) {
            fTypes.erase(it);
            return MStatus::kSuccess;
        }
    }
    return MStatus::kFailure;
}

const CommandType* CommandRegistry::find(const std::string& name) const {
    for (const CommandType& t : fTypes)
        if (t.name == name) return &t;
    return nullptr;
}

std::vector<std::string> CommandRegistry::names() const {
    std::vector<std::string> out;
    for (const CommandType& t : fTypes) out.push_back(t.name);
    return out;
}

MStatus CommandRegistry::run(const CommandType& type, const MArgList& args, ScriptValue& result) {
    if (type.kind == CommandType::Kind::Context)
        return fContextRunner ? fContextRunner(type, args, result) : MStatus(MStatus::kFailure);
    void* raw = type.creator();
    if (!raw) return MStatus::kFailure;
    // Creators hand back the command as a plain pointer to an object whose first base is MPxCommand.
    auto* command = static_cast<MPxCommand*>(raw);
    CommandAccess::prepare(*command, type);
    pushResult();
    MStatus status;
    try {
        status = command->doIt(args);
    } catch (...) {
        popResult();
        delete command;
        throw;
    }
    result = popResult();
    if (status && command->isUndoable())
        UndoQueue::instance().record(std::make_unique<CommandEntry>(command, type.plugin));
    else
        delete command;
    return status;
}

ScriptValue& CommandRegistry::currentResult() {
    return fResults.empty() ? fOutside : fResults.back();
}

void CommandRegistry::pushResult() {
    fResults.emplace_back();
}

ScriptValue CommandRegistry::popResult() {
    if (fResults.empty()) return ScriptValue();
    ScriptValue r = std::move(fResults.back());
    fResults.pop_back();
    return r;
}

}  // namespace MayaInternal
