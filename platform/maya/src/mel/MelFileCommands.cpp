// Built-in commands a scene file opens with: requires, fileInfo, currentUnit.
#include <maya/MAngle.h>
#include <maya/MDistance.h>
#include <maya/MFileIO.h>
#include <maya/MTime.h>

#include <map>

#include "HostLog.h"
#include "HostText.h"
#include "MelCommandArgs.h"
#include "detail/FileState.h"
#include "detail/NodeImpl.h"
#include "detail/PluginRegistry.h"
#include "detail/References.h"
#include "detail/SceneWriter.h"
#include "detail/UnknownNodes.h"

namespace MayaInternal {
namespace mel {

std::map<std::string, std::string>& requiredNodeTypes() {
    static std::map<std::string, std::string> types;
    return types;
}

std::map<std::string, std::string>& fileInfoValues() {
    static std::map<std::string, std::string> values;
    return values;
}

namespace {

// requires [-nodeType T]... [-dataType T]... PRODUCT VERSION: "maya" is this host; anything else is a
// plug-in, loaded now so the types the file uses exist.
void requiresCommand(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"nt", "nodeType", 1}, {"dt", "dataType", 1}});
    if (a.positional.size() != 2) throw MelError{call.pos, "requires: give the product and its version"};
    const std::string product = a.positional[0].asString();
    if (product == "maya") return;
    for (const auto& use : a.uses("nodeType"))
        if (!use.empty()) requiredNodeTypes()[use[0].asString()] = product;
    // A file names plug-ins, found on the plug-in path; it never points at a library of its own choosing.
    std::string loaded;
    if (product.find('/') != std::string::npos || !PluginRegistry::instance().load(product, loaded))
        HostLog::instance().add(MessageKind::Warning, "The scene requires the plug-in \"" + product +
                                                          "\", which could not be loaded.");
}

void fileInfo(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"rm", "remove", 1}, {"q", "query", 0}});
    if (a.has("remove")) {
        fileInfoValues().erase(a.text("remove"));
        return;
    }
    if (a.query || a.has("query")) {
        std::vector<std::string> out;
        for (const auto& [key, value] : fileInfoValues())
            if (a.positional.empty() || a.positional[0].asString() == key) {
                if (a.positional.empty()) out.push_back(key);
                out.push_back(value);
            }
        call.result = ScriptValue::ofStrings(out);
        return;
    }
    if (a.positional.size() != 2) throw MelError{call.pos, "fileInfo: give a keyword and its value"};
    fileInfoValues()[a.positional[0].asString()] = a.positional[1].asString();
}

template <class Unit>
Unit unitNamed(const std::map<std::string, Unit>& units, const CommandArgs& a, const char* flag,
               Position pos) {
    const auto it = units.find(a.text(flag));
    if (it == units.end())
        throw MelError{pos, "currentUnit: unknown " + std::string(flag) + " unit " + a.text(flag)};
    return it->second;
}

void currentUnit(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"l", "linear", 1}, {"a", "angle", 1}, {"t", "time", 1}, {"f", "fullName", 0}});
    static const std::map<std::string, MDistance::Unit> linear = {
        {"mm", MDistance::kMillimeters}, {"millimeter", MDistance::kMillimeters},
        {"cm", MDistance::kCentimeters}, {"centimeter", MDistance::kCentimeters},
        {"m", MDistance::kMeters},       {"meter", MDistance::kMeters},
        {"in", MDistance::kInches},      {"inch", MDistance::kInches},
        {"ft", MDistance::kFeet},        {"foot", MDistance::kFeet},
        {"yd", MDistance::kYards},       {"yard", MDistance::kYards}};
    static const std::map<std::string, MAngle::Unit> angle = {{"deg", MAngle::kDegrees},
                                                              {"degree", MAngle::kDegrees},
                                                              {"rad", MAngle::kRadians},
                                                              {"radian", MAngle::kRadians}};
    static const std::map<std::string, MTime::Unit> time(sceneTimeUnits().begin(), sceneTimeUnits().end());
    // Every unit is checked before any is changed.
    const MDistance::Unit l =
        a.has("linear") ? unitNamed(linear, a, "linear", call.pos) : MDistance::uiUnit();
    const MAngle::Unit g = a.has("angle") ? unitNamed(angle, a, "angle", call.pos) : MAngle::uiUnit();
    const MTime::Unit t = a.has("time") ? unitNamed(time, a, "time", call.pos) : MTime::uiUnit();
    MDistance::setUIUnit(l);
    MAngle::setUIUnit(g);
    MTime::setUIUnit(t);
}

bool flagIsOn(const CommandArgs& a, const char* flag) {
    const std::string v = a.text(flag);
    return v == "1" || v == "true" || v == "on" || v == "yes";
}

// file -new / -o / -i / -r (with -ns, -f, -typ, and for references -dr, -lck, -rfn), -lr / -ur NODE: the
// scene file operations, answering the file's name (the reference node's for -lr and -ur).
void fileCommand(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"new", "newFile", 0},
                         {"o", "open", 0},
                         {"i", "import", 0},
                         {"r", "reference", 0},
                         {"lr", "loadReference", 1},
                         {"ur", "unloadReference", 1},
                         {"rdi", "referenceDepthInfo", 1},
                         {"dr", "deferReference", 1},
                         {"lck", "lockReference", 0},
                         {"rfn", "referenceNode", 1},
                         {"op", "options", 1},
                         {"f", "force", 0},
                         {"ns", "namespace", 1},
                         {"typ", "type", 1}});
    // A scene's preload lines say which of its references are loaded (those without -dr 1); its `file -r`
    // lines, which Maya writes with -dr 1 throughout, follow them.
    static std::map<std::string, bool> preload;
    if (a.has("referenceDepthInfo")) {
        if (a.has("referenceNode")) preload[a.text("referenceNode")] = !flagIsOn(a, "deferReference");
        return;
    }
    const int operations = int(a.has("newFile")) + int(a.has("open")) + int(a.has("import")) +
                           int(a.has("reference")) + int(a.has("loadReference")) +
                           int(a.has("unloadReference"));
    if (operations != 1) throw MelError{call.pos, "file: give one of -new, -o, -i, -r, -lr and -ur"};
    if (a.has("type") && a.text("type") != "mayaAscii")
        throw MelError{call.pos, "file: only mayaAscii files are read here, not " + a.text("type")};
    // A scene's own lines may reference other files (read there and then), but not open, import or empty
    // the scene in the middle of it; a referenced file's own references are not read here.
    if (MFileIO::isReadingFile() && !a.has("reference"))
        throw MelError{call.pos, "file: a file is being read already"};
    if (MFileIO::isReadingFile() && MFileIO::isReferencingFile())
        throw MelError{call.pos, "file: references inside a referenced file are not read"};
    if (a.has("newFile")) {
        if (!MFileIO::newFile(a.has("force"))) throw MelError{call.pos, "file: the scene could not be emptied"};
        call.result = ScriptValue::ofString(MFileIO::currentFile().asChar());
        return;
    }
    if (a.has("loadReference") || a.has("unloadReference")) {
        const std::string node = a.text(a.has("loadReference") ? "loadReference" : "unloadReference");
        const MStatus s = a.has("loadReference") ? loadReferenceNode(node) : unloadReferenceNode(node);
        if (!s) throw MelError{call.pos, "file: the reference " + node + " could not be changed"};
        call.result = ScriptValue::ofString(node);
        return;
    }
    if (a.positional.size() != 1) throw MelError{call.pos, "file: name one file"};
    const std::string name = a.positional[0].asString();
    const MString file = MayaInternal::toMString(name);
    MStatus s;
    if (a.has("open"))
        s = MFileIO::open(file, nullptr, a.has("force"));
    else if (a.has("import"))
        s = MFileIO::importFile(file, nullptr, false, a.has("namespace") ? a.text("namespace").c_str() : nullptr);
    else {
        bool defer = flagIsOn(a, "deferReference");
        const auto preloaded = preload.find(a.text("referenceNode"));
        if (preloaded != preload.end()) {
            defer = !preloaded->second;
            preload.erase(preloaded);
        }
        s = createReference(name, defer, a.has("lockReference"), a.text("namespace"), a.text("referenceNode"),
                            MFileIO::isReadingFile());
    }
    if (!s) throw MelError{call.pos, "file: could not read " + name};
    call.result = ScriptValue::ofString(name);
}

// unknownNode -q -realClassName / -plugin / -realClassTag NODE: what an unknown node was in its file.
void unknownNodeCommand(Interpreter&, CallContext& call) {
    CommandArgs a(
        call,
        {{"p", "plugin", 0}, {"rcn", "realClassName", 0}, {"rct", "realClassTag", 0}, {"q", "query", 0}});
    if (!a.query) throw MelError{call.pos, "unknownNode: only queries are answered"};
    if (a.positional.size() != 1) throw MelError{call.pos, "unknownNode: name one node"};
    const std::string name = a.positional[0].asString();
    const MObject node = findNodeByName(name);
    const UnknownNode* record = node.isNull() ? nullptr : UnknownNodes::instance().find(nodeOf(node).get());
    if (!record) throw MelError{call.pos, "unknownNode: " + name + " is not an unknown node"};
    if (a.has("realClassName")) {
        call.result = ScriptValue::ofString(record->type);
    } else if (a.has("plugin")) {
        call.result = ScriptValue::ofString(record->plugin);
    } else if (a.has("realClassTag")) {
        // Text files name types; only binary ones carry their tags.
        HostLog::instance().add(MessageKind::Warning, "No class tag available for node '" + name + "'.");
        call.result = ScriptValue::ofInt(0);
    } else {
        throw MelError{call.pos, "unknownNode: ask for -realClassName, -plugin or -realClassTag"};
    }
}

}  // namespace

// setAttr NODE.ed -type "dataReferenceEdits" ...: the edits a scene keeps for a reference's nodes, applied
// now when the reference is loaded (those that cannot be are kept), kept for its load otherwise.
void setReferenceEdits(const std::string& plugName, const std::vector<ScriptValue>& words, Position pos) {
    std::string nodeName, attribute;
    if (!plugName.empty() && plugName[0] == '.') {
        const std::vector<std::string> selected = selectionNames();
        if (selected.empty()) throw MelError{pos, "setAttr: no node is selected for " + plugName};
        nodeName = selected.front();
        attribute = plugName.substr(1);
    } else {
        nodeName = plugName.substr(0, plugName.find('.'));
        attribute = plugName.find('.') == std::string::npos ? "" : plugName.substr(plugName.find('.') + 1);
    }
    const MObject node = findNodeByName(nodeName);
    Reference* reference = node.isNull() ? nullptr : References::instance().byNode(nodeOf(node).get());
    if (!reference || (attribute != "ed" && attribute != "edits"))
        throw MelError{pos, "setAttr: reference edits belong to a reference node's edits, not " + plugName};
    std::vector<std::string> texts;
    for (size_t k = 1; k < words.size(); ++k) texts.push_back(words[k].asString());
    std::vector<ReferenceEdit> edits;
    std::string error;
    if (!parseReferenceEdits(texts, edits, error)) throw MelError{pos, "setAttr: " + error};
    if (reference->loaded) {
        ReferenceLocksSuspended unlocked;
        reference->kept = References::instance().apply(edits);
    } else {
        reference->kept = edits;
    }
}

void addFileCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("file", fileCommand);
    interpreter.addBuiltin("requires", requiresCommand);
    interpreter.addBuiltin("unknownNode", unknownNodeCommand);
    interpreter.addBuiltin("fileInfo", fileInfo);
    interpreter.addBuiltin("currentUnit", currentUnit);
}

}  // namespace mel
}  // namespace MayaInternal
