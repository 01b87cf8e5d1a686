#pragma once
// Flag parsing for built-in commands, and name lookups they share.
#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

#include "MelInterpreter.h"

namespace MayaInternal {
namespace mel {

struct FlagDef {
    const char* shortName;  // without "-"
    const char* longName;
    int args;
};

// A built-in command's arguments split into flags (by long name) and positional arguments. In query mode
// flags name what is queried and take no values.
class CommandArgs {
public:
    CommandArgs(const CallContext& call, std::initializer_list<FlagDef> defs);

    bool has(const char* longName) const;
    // The value `index` of the last use of a flag.
    const ScriptValue& value(const char* longName, size_t index = 0) const;
    std::string text(const char* longName, size_t index = 0) const {
        return value(longName, index).asString();
    }
    std::vector<std::vector<ScriptValue>> uses(const char* longName) const;

    bool query = false;
    bool edit = false;
    std::vector<ScriptValue> positional;

private:
    struct Use {
        std::string flag;
        std::vector<ScriptValue> values;
    };
    std::vector<Use> fUses;
    Position fPos;
};

bool isFlagValue(const ScriptValue& v);
// A script boolean: numbers by their truth, and the words true/false, on/off, yes/no.
bool boolOf(const ScriptValue& v, Position pos);

// The scene's fileInfo keywords and values (written into the file and read back from it).
std::map<std::string, std::string>& fileInfoValues();
// The plug-in each node type was required from by the `requires -nodeType` lines read so far.
std::map<std::string, std::string>& requiredNodeTypes();

// While a file is read: the names its createNode lines asked for that the scene gave otherwise (a clash on
// import), so its later lines reach the nodes it made.
std::map<std::string, std::string>& fileNodeNames();
// The namespace the nodes of the file being read go into (a reference's), or empty.
std::string& fileNamespace();

// setAttr of a reference node's edits ("dataReferenceEdits" words after the plug's name).
void setReferenceEdits(const std::string& plugName, const std::vector<ScriptValue>& words, Position pos);

// A command line aimed at an unknown node (read from a file with a type nobody registered): kept with the
// node, or with the scene's kept connections for connectAttr, in place of running it. True when it was kept.
bool keepForUnknownNode(const CallContext& call, const std::string& plugName);

// The node of a name (a dependency node, or a DAG node by name or path), or the null object.
MObject findNodeByName(const std::string& name);
// The plug of "node.attr[i].child"; throws the host's "No object matches name" error when missing.
MPlug findPlugByName(const std::string& text, Position pos);
// The DAG path of a name; throws the host's "No object matches name" error when there is none.
MDagPath findPathByName(const std::string& name, Position pos);
// The names of the active selection's items, in order.
std::vector<std::string> selectionNames();

// Runs a modifier for a built-in command (what is still queued on it) and keeps it on the undo queue; a
// failure undoes all of it and ends the script with `failure`.
void commitModifier(std::unique_ptr<MDGModifier> modifier, Position pos, const std::string& failure);
// Keeps a change of the active selection (from `before` to the present one) for undo.
void recordSelectionChange(const MSelectionList& before);
// Names given as arguments, or the active selection's when there are none.
std::vector<std::string> namesOrSelection(const std::vector<ScriptValue>& positional);

}  // namespace mel
}  // namespace MayaInternal
