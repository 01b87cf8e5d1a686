#include "MelCommandArgs.h"

#include <maya/MDGModifier.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MSelectionList.h>
#include <maya/MStringArray.h>

#include <cctype>

#include "HostText.h"
#include "detail/NodeImpl.h"
#include "detail/SceneWriter.h"
#include "detail/UndoQueue.h"
#include "detail/UnknownNodes.h"

namespace MayaInternal {
namespace mel {

bool isFlagValue(const ScriptValue& v) {
    return v.type == ScriptValue::Type::String && v.s.size() > 1 && v.s[0] == '-' &&
           std::isalpha(static_cast<unsigned char>(v.s[1]));
}

bool boolOf(const ScriptValue& v, Position pos) {
    if (v.type != ScriptValue::Type::String) return v.truth();
    const std::string& w = v.s;
    if (w == "true" || w == "on" || w == "yes" || w == "1") return true;
    if (w == "false" || w == "off" || w == "no" || w == "0") return false;
    throw MelError{pos, "Invalid boolean value: " + w};
}

CommandArgs::CommandArgs(const CallContext& call, std::initializer_list<FlagDef> defs) : fPos(call.pos) {
    auto find = [&](const std::string& name) -> const FlagDef* {
        for (const FlagDef& d : defs)
            if (name == d.shortName || name == d.longName) return &d;
        return nullptr;
    };
    for (const ScriptValue& a : call.args) {
        if (!isFlagValue(a)) continue;
        const FlagDef* d = find(a.s.substr(1));
        if (d && std::string(d->longName) == "query") query = true;
    }
    const std::vector<ScriptValue>& args = call.args;
    for (size_t i = 0; i < args.size();) {
        if (!isFlagValue(args[i])) {
            positional.push_back(args[i++]);
            continue;
        }
        const FlagDef* d = find(args[i].s.substr(1));
        if (!d) throw MelError{call.pos, "Invalid flag '" + args[i].s + "'"};
        ++i;
        Use use{d->longName, {}};
        const std::string name = d->longName;
        if (name == "query") {
            query = true;
        } else if (name == "edit") {
            edit = true;
        } else if (!query) {
            for (int k = 0; k < d->args; ++k) {
                if (i >= args.size())
                    throw MelError{call.pos, "Flag '-" + name + "' must be passed an argument"};
                use.values.push_back(args[i++]);
            }
        }
        fUses.push_back(std::move(use));
    }
}

bool CommandArgs::has(const char* longName) const {
    for (const Use& u : fUses)
        if (u.flag == longName) return true;
    return false;
}

const ScriptValue& CommandArgs::value(const char* longName, size_t index) const {
    static const ScriptValue none;
    for (auto it = fUses.rbegin(); it != fUses.rend(); ++it)
        if (it->flag == longName) return index < it->values.size() ? it->values[index] : none;
    return none;
}

std::vector<std::vector<ScriptValue>> CommandArgs::uses(const char* longName) const {
    std::vector<std::vector<ScriptValue>> out;
    for (const Use& u : fUses)
        if (u.flag == longName) out.push_back(u.values);
    return out;
}

bool keepForUnknownNode(const CallContext& call, const std::string& plugName) {
    // A line naming a node without an attribute is no value of it (and fails as it would for any node).
    if (call.name != "connectAttr" && plugName.find('.') == std::string::npos) return false;
    std::string nodeName;
    if (!plugName.empty() && plugName[0] == '.') {
        const std::vector<std::string> selected = selectionNames();
        if (selected.empty()) return false;
        nodeName = selected.front();
    } else {
        nodeName = plugName.substr(0, plugName.find('.'));
    }
    const MObject node = findNodeByName(nodeName);
    UnknownNode* record = node.isNull() ? nullptr : UnknownNodes::instance().find(nodeOf(node).get());
    if (!record && call.name != "connectAttr") return false;
    std::string line = call.name;
    bool anyUnknown = record != nullptr;
    for (const ScriptValue& v : call.args) {
        std::string word = v.asString();
        if (v.type == ScriptValue::Type::String && !isFlagValue(v)) {
            if (call.name == "connectAttr") {
                const MObject other = findNodeByName(word.substr(0, word.find('.')));
                anyUnknown |= !other.isNull() && UnknownNodes::instance().find(nodeOf(other).get());
            } else if (word == plugName && word[0] != '.') {
                word = word.substr(word.find('.'));
            }
            word = quoteScriptString(word);
        }
        line += " " + word;
    }
    if (!anyUnknown) return false;
    if (call.name == "connectAttr")
        UnknownNodes::instance().connections().push_back(line);
    else
        record->lines.push_back(line);
    return true;
}

std::map<std::string, std::string>& fileNodeNames() {
    static std::map<std::string, std::string> names;
    return names;
}

std::string& fileNamespace() {
    static std::string name;
    return name;
}

MObject findNodeByName(const std::string& given) {
    const auto renamed = fileNodeNames().find(given);
    const std::string& name = renamed == fileNodeNames().end() ? given : renamed->second;
    if (name.empty() || name.find_first_of("*?.") != std::string::npos) return MObject();
    MSelectionList list;
    MObject node;
    if (!list.add(MayaInternal::toMString(name)) || list.length() != 1 || !list.getDependNode(0, node))
        return MObject();
    return node;
}

MPlug findPlugByName(const std::string& text, Position pos) {
    // ".attr" names a plug of the first selected node, as the lines of a scene file do.
    if (!text.empty() && text[0] == '.') {
        MSelectionList list;
        MGlobal::getActiveSelectionList(list);
        MDagPath path;
        MObject node;
        std::string owner;
        if (list.length() > 0 && list.getDagPath(0, path))
            owner = path.partialPathName().asChar();
        else if (list.length() > 0 && list.getDependNode(0, node))
            owner = MFnDependencyNode(node).name().asChar();
        // A node whose name holds a dot cannot be named in front of an attribute (and one named
        // "." would name itself again and again).
        if (owner.empty() || owner.find('.') != std::string::npos)
            throw MelError{pos, "No object matches name: " + text};
        return findPlugByName(owner + text, pos);
    }
    const MelError missing{pos, "No object matches name: " + text};
    const size_t dot = text.find('.');
    if (dot == std::string::npos || dot == 0) throw missing;
    const MObject node = findNodeByName(text.substr(0, dot));
    if (node.isNull()) throw missing;
    MFnDependencyNode fn(node);
    MPlug plug;
    size_t start = dot + 1;
    while (start <= text.size()) {
        size_t end = text.find('.', start);
        if (end == std::string::npos) end = text.size();
        std::string part = text.substr(start, end - start);
        long long index = -1;
        const size_t bracket = part.find('[');
        if (bracket != std::string::npos) {
            if (part.back() != ']' || bracket + 2 > part.size() - 1) throw missing;
            const std::string digits = part.substr(bracket + 1, part.size() - bracket - 2);
            for (char c : digits)
                if (!std::isdigit(static_cast<unsigned char>(c))) throw missing;
            if (digits.size() > 9) throw missing;
            index = std::stoll(digits);
            part = part.substr(0, bracket);
        }
        MStatus s;
        MObject attr = fn.attribute(MayaInternal::toMString(part), &s);
        if (!s || attr.isNull()) throw missing;
        plug = plug.isNull() ? MPlug(node, attr) : plug.child(attr, &s);
        if (plug.isNull()) throw missing;
        if (index >= 0) {
            if (!plug.isArray()) throw missing;
            plug = plug.elementByLogicalIndex(static_cast<unsigned int>(index), &s);
            if (!s) throw missing;
        }
        start = end + 1;
    }
    return plug;
}

MDagPath findPathByName(const std::string& name, Position pos) {
    MSelectionList list;
    MDagPath path;
    if (name.empty() || !list.add(MayaInternal::toMString(name)) || list.length() != 1 ||
        !list.getDagPath(0, path))
        throw MelError{pos, "No object matches name: " + name};
    return path;
}

void recordSelectionChange(const MSelectionList& before) {
    MSelectionList after;
    MGlobal::getActiveSelectionList(after);
    UndoQueue::instance().record(
        std::make_unique<FunctionEntry>([before]() { return MGlobal::setActiveSelectionList(before); },
                                        [after]() { return MGlobal::setActiveSelectionList(after); }));
}

std::vector<std::string> namesOrSelection(const std::vector<ScriptValue>& positional) {
    std::vector<std::string> names;
    for (const ScriptValue& v : positional) names.push_back(v.asString());
    return names.empty() ? selectionNames() : names;
}

std::vector<std::string> selectionNames() {
    MSelectionList list;
    MStringArray strings;
    MGlobal::getActiveSelectionList(list);
    list.getSelectionStrings(strings);
    std::vector<std::string> out;
    for (const MString& s : strings) out.push_back(s.asChar());
    return out;
}

void commitModifier(std::unique_ptr<MDGModifier> modifier, Position pos, const std::string& failure) {
    MStatus s = modifier->doIt();
    if (!s) {
        modifier->undoIt();
        throw MelError{pos, failure};
    }
    UndoQueue::instance().record(std::make_unique<ModifierEntry>(std::move(modifier)));
}

}  // namespace mel
}  // namespace MayaInternal
