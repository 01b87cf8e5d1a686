#pragma once
// Contexts made by context commands, and tool commands made by contexts before they are finalized.
#include <maya/MApiNamespace.h>
#include <maya/MArgList.h>
#include <maya/MArgParser.h>
#include <maya/MStatus.h>
#include <maya/MSyntax.h>

#include <string>
#include <vector>

#include "detail/ScriptValue.h"

namespace MayaInternal {

struct CommandType;

class ContextRegistry {
public:
    static ContextRegistry& instance();

    // Runs a context command: create (makeObj, then the flags given), edit or query a context by name.
    MStatus run(const CommandType& type, const MArgList& args, ScriptValue& result);
    MPxToolCommand* newToolCommand(const MPxContext& context);
    // The finished command leaves the pending list for the undo queue (or is deleted).
    MStatus finalize(MPxToolCommand* command);
    // Deletes the contexts and pending commands of a plug-in (or all, for an empty name).
    void drop(const std::string& plugin);
    MPxContext* find(const std::string& name) const;
    // The line each finalized stroke echoes to the script history, oldest first.
    void journal(std::string line) { fJournal.push_back(std::move(line)); }
    const std::vector<std::string>& journal() const { return fJournal; }
    void clearJournal() { fJournal.clear(); }

private:
    ContextRegistry() = default;
    struct Entry {
        std::string name;
        std::string plugin;
        MPxContextCommand* command = nullptr;
        MPxContext* context = nullptr;
    };
    struct Pending {
        std::string plugin;
        MPxToolCommand* command = nullptr;
    };
    std::vector<Entry> fContexts;
    std::vector<Pending> fPending;
    std::vector<std::string> fJournal;
};

// The host's access to the private parts of contexts and context commands.
class ContextAccess {
public:
    static void name(MPxContext& context, const std::string& className, const std::string& toolName);
    static std::string toolName(const MPxContext& context);
    static MSyntax& syntax(MPxContextCommand& command);
    static void setParser(MPxContextCommand& command, const MArgParser& parser);
    static const MCursor& cursor(const MPxContext& context);
    static const MString& title(const MPxContext& context);
    static const MString& help(const MPxContext& context);
    // The manipulators the context holds, in the order they were added.
    static const std::vector<MObject>& manipulators(const MPxContext& context);
};

}  // namespace MayaInternal
