// Built-in scene commands: createNode, rename, delete, ls, objExists, nodeType, getClassification, sets,
// undo, redo, flushUndo.
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <map>

#include "HostLog.h"
#include "HostText.h"
#include "MelCommandArgs.h"
#include "detail/Graph.h"
#include "detail/NodeRegistry.h"
#include "detail/References.h"
#include "detail/UndoQueue.h"
#include "detail/UnknownNodes.h"

namespace MayaInternal {
namespace mel {

namespace {

// Shell-style matching of a node name against a pattern with "*" and "?".
bool matches(const char* pattern, const char* name) {
    if (*pattern == '\0') return *name == '\0';
    if (*pattern == '*') return matches(pattern + 1, name) || (*name && matches(pattern, name + 1));
    if (*name == '\0') return false;
    return (*pattern == '?' || *pattern == *name) && matches(pattern + 1, name + 1);
}

MObject nodeOrError(const std::string& name, Position pos) {
    const MObject node = findNodeByName(name);
    if (node.isNull()) throw MelError{pos, "No object matches name: " + name};
    return node;
}

// A node of an unknown type that a later line names as a parent was a transform: it becomes an
// "unknownTransform" in its place, keeping its name, its own parent and its kept lines.
void makeUnknownNodeAParent(const std::string& fileName, Position pos) {
    const MObject old = findNodeByName(fileName);
    const NodePtr oldNode = old.isNull() ? nullptr : nodeOf(old);
    UnknownNode* record = oldNode ? UnknownNodes::instance().find(oldNode.get()) : nullptr;
    if (!record || old.hasFn(MFn::kUnknownTransform)) return;
    const UnknownNode kept = *record;
    const std::string name = MFnDependencyNode(old).name().asChar();
    MObject parent;
    if (old.hasFn(MFn::kDagNode) && MFnDagNode(old).parentCount() > 0) parent = MFnDagNode(old).parent(0);
    if (!parent.isNull() && parent.hasFn(MFn::kWorld)) parent = MObject();
    auto remove = std::make_unique<MDagModifier>();
    remove->deleteNode(old);
    commitModifier(std::move(remove), pos, "createNode: " + name + " could not be made a parent");
    auto make = std::make_unique<MDagModifier>();
    MStatus s;
    const MObject node = make->createNode("unknownTransform", parent, &s);
    if (!s || node.isNull()) throw MelError{pos, "createNode: " + name + " could not be made a parent"};
    make->renameNode(node, MayaInternal::toMString(name));
    commitModifier(std::move(make), pos, "createNode: " + name + " could not be made a parent");
    UnknownNode& moved = UnknownNodes::instance().add(nodeOf(node).get(), kept.type);
    moved.parent = kept.parent;
    moved.plugin = kept.plugin;
    moved.lines = kept.lines;
    fileNodeNames()[fileName] = MFnDependencyNode(node).name().asChar();
}

// A scene's reference node was made by its `file -r` line already: its createNode line names that node.
bool adoptReferenceNode(const std::string& type, const CommandArgs& a, CallContext& call) {
    if (type != "reference" || !MFileIO::isReadingFile() || !a.has("name")) return false;
    const MObject node = findNodeByName(a.text("name"));
    Reference* reference = node.isNull() ? nullptr : References::instance().byNode(nodeOf(node).get());
    if (!reference || !reference->awaitingNode) return false;
    reference->awaitingNode = false;
    if (!a.has("skipSelect")) {
        MSelectionList before, now;
        MGlobal::getActiveSelectionList(before);
        now.add(node);
        MGlobal::setActiveSelectionList(now);
        recordSelectionChange(before);
    }
    call.result = ScriptValue::ofString(MFnDependencyNode(node).name().asChar());
    return true;
}

void createNode(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"n", "name", 1}, {"p", "parent", 1}, {"ss", "skipSelect", 0}, {"s", "shared", 0}});
    if (a.positional.size() != 1) throw MelError{call.pos, "createNode: give one node type"};
    const std::string type = a.positional[0].asString();
    if (adoptReferenceNode(type, a, call)) return;
    NodeTypePtr nodeType = NodeRegistry::instance().findType(type);
    // A scene file's node of a type nobody registered is kept as an "unknown" node with its lines; one
    // placed under a parent is kept in the DAG there.
    const bool unknown = !nodeType && MFileIO::isReadingFile() && a.has("name");
    if (unknown) nodeType = NodeRegistry::instance().findType(a.has("parent") ? "unknownDag" : "unknown");
    if (!nodeType || nodeType->abstractType) throw MelError{call.pos, "Unknown object type: " + type};
    if (MFileIO::isReadingFile() && a.has("parent")) makeUnknownNodeAParent(a.text("parent"), call.pos);
    MStatus s;
    MObject node;
    std::unique_ptr<MDGModifier> mod;
    if (nodeType->isA("dagNode")) {
        auto dag = std::make_unique<MDagModifier>();
        const MObject parent = a.has("parent") ? nodeOrError(a.text("parent"), call.pos) : MObject();
        node = dag->createNode(MayaInternal::toMString(nodeType->name), parent, &s);
        // A shape made without a parent comes with a transform; the command answers with the shape.
        if (s && !node.isNull() &&
            MFnDependencyNode(node).typeName() != MayaInternal::toMString(nodeType->name) &&
            MFnDagNode(node).childCount() > 0)
            node = MFnDagNode(node).child(0);
        mod = std::move(dag);
    } else {
        mod = std::make_unique<MDGModifier>();
        node = mod->createNode(MayaInternal::toMString(nodeType->name), &s);
    }
    if (!s || node.isNull()) throw MelError{call.pos, "createNode: could not create a " + type};
    // A referenced file's nodes take the reference's namespace.
    const std::string name = MFileIO::isReadingFile() && !fileNamespace().empty() && a.has("name")
                                 ? fileNamespace() + ":" + a.text("name")
                                 : a.text("name");
    if (a.has("name")) mod->renameNode(node, MayaInternal::toMString(name));
    commitModifier(std::move(mod), call.pos, "createNode: could not create a " + type);
    if (unknown) {
        UnknownNode& record = UnknownNodes::instance().add(nodeOf(node).get(), type);
        if (a.has("parent")) record.parent = a.text("parent");
        const auto required = requiredNodeTypes().find(type);
        if (required != requiredNodeTypes().end()) record.plugin = required->second;
        HostLog::instance().add(MessageKind::Warning,
                                "Unrecognized node type for node '" + a.text("name") +
                                    "'; preserving node information during this session.");
    }
    if (MFileIO::isReadingFile() && a.has("name"))
        fileNodeNames()[a.text("name")] = MFnDependencyNode(node).name().asChar();
    // The new node is selected unless told otherwise; a scene file's setAttr lines rely on it.
    if (!a.has("skipSelect")) {
        MSelectionList before, now;
        MGlobal::getActiveSelectionList(before);
        MDagPath path;
        if (node.hasFn(MFn::kDagNode) && MDagPath::getAPathTo(node, path))
            now.add(path);
        else
            now.add(node);
        MGlobal::setActiveSelectionList(now);
        recordSelectionChange(before);
    }
    call.result = ScriptValue::ofString(MFnDependencyNode(node).name().asChar());
}

void rename(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"is", "ignoreShape", 0}, {"uid", "uuid", 0}});
    std::string oldName, newName;
    if (a.positional.size() == 2) {
        oldName = a.positional[0].asString();
        newName = a.positional[1].asString();
    } else if (a.positional.size() == 1) {
        const std::vector<std::string> selected = selectionNames();
        if (selected.empty()) throw MelError{call.pos, "rename: nothing is selected"};
        oldName = selected.front();
        newName = a.positional[0].asString();
    } else {
        throw MelError{call.pos, "rename: give the new name, or the node and its new name"};
    }
    const MObject node = nodeOrError(oldName, call.pos);
    auto mod = std::make_unique<MDGModifier>();
    mod->renameNode(node, MayaInternal::toMString(newName));
    commitModifier(std::move(mod), call.pos, "Cannot rename " + oldName + " to " + newName);
    call.result = ScriptValue::ofString(MFnDependencyNode(node).name().asChar());
}

// The nodes upstream of a node (and of its shapes) that made its inputs: everything feeding it except DAG
// nodes and the default time node.
void collectHistory(const MObject& node, std::vector<MObject>& out) {
    MPlugArray connected;
    MFnDependencyNode(node).getConnections(connected);
    for (const MPlug& plug : connected) {
        if (!plug.isDestination()) continue;
        // Reading the input first keeps its current value once the history is gone.
        MDataHandle held = plug.asMDataHandle();
        plug.destructHandle(held);
        const MObject source = plug.source().node();
        if (source.isNull() || source.hasFn(MFn::kDagNode) || MFnDependencyNode(source).isDefaultNode())
            continue;
        if (std::find(out.begin(), out.end(), source) != out.end()) continue;
        out.push_back(source);
        collectHistory(source, out);
    }
}

void deleteNodes(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"ch", "constructionHistory", 0}, {"all", "all", 0}});
    const std::vector<std::string> names = namesOrSelection(a.positional);
    if (names.empty()) throw MelError{call.pos, "Not enough objects or values."};
    std::vector<MObject> doomed;
    for (const std::string& n : names) {
        const MObject node = nodeOrError(n, call.pos);
        if (!a.has("constructionHistory")) {
            doomed.push_back(node);
            continue;
        }
        collectHistory(node, doomed);
        if (node.hasFn(MFn::kDagNode))
            for (unsigned int k = 0; k < MFnDagNode(node).childCount(); ++k)
                collectHistory(MFnDagNode(node).child(k), doomed);
    }
    if (doomed.empty()) return;
    // A referenced file's nodes come back with every load: they are not the scene's to delete.
    for (const MObject& node : doomed)
        if (References::instance().owning(nodeOf(node).get()))
            throw MelError{call.pos, "Cannot delete node '" +
                                         std::string(MFnDependencyNode(node).name().asChar()) +
                                         "' because it is from a referenced file."};
    auto mod = std::make_unique<MDagModifier>();
    for (const MObject& node : doomed) mod->deleteNode(node);
    commitModifier(std::move(mod), call.pos, "delete: could not delete " + names.front());
}

void ls(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"typ", "type", 1},
                         {"sl", "selection", 0},
                         {"as", "assemblies", 0},
                         {"l", "long", 0},
                         {"dag", "dag", 0},
                         {"o", "objectsOnly", 0}});
    std::vector<std::string> types;
    for (const auto& use : a.uses("type")) types.push_back(use[0].asString());
    std::vector<std::string> out;
    auto accept = [&](const NodePtr& n) {
        if (types.empty()) return true;
        for (const std::string& t : types)
            if (n->type->isA(t)) return true;
        return false;
    };
    std::vector<std::string> patterns;
    for (const ScriptValue& v : a.positional) patterns.push_back(v.asString());
    if (a.has("selection")) patterns = selectionNames();
    // -o: a plug or component name stands for its node.
    if (a.has("objectsOnly"))
        for (std::string& p : patterns) p = p.substr(0, p.find_first_of(".["));
    const std::vector<NodePtr>& nodes = Graph::instance().nodes();
    if (a.has("assemblies")) {
        // Top-level DAG nodes: those whose path has one node.
        for (const NodePtr& n : nodes) {
            MDagPath path;
            if (n->object().hasFn(MFn::kDagNode) && MDagPath::getAPathTo(n->object(), path) &&
                path.length() == 1 && accept(n))
                out.push_back(n->name);
        }
        call.result = ScriptValue::ofStrings(out);
        return;
    }
    if (patterns.empty() && !a.has("selection")) {
        for (const NodePtr& n : nodes)
            if (accept(n)) out.push_back(n->name);
    }
    for (const std::string& p : patterns)
        for (const NodePtr& n : nodes)
            if (matches(p.c_str(), n->name.c_str()) && accept(n) &&
                std::find(out.begin(), out.end(), n->name) == out.end())
                out.push_back(n->name);
    call.result = ScriptValue::ofStrings(out);
}

void objExists(Interpreter&, CallContext& call) {
    if (call.args.size() != 1) throw MelError{call.pos, "objExists: give one name"};
    const std::string name = call.args[0].asString();
    bool found = !findNodeByName(name).isNull();
    if (!found && name.find('.') != std::string::npos) {
        try {
            findPlugByName(name, call.pos);
            found = true;
        } catch (const MelError&) {
        }
    }
    call.result = ScriptValue::ofInt(found ? 1 : 0);
}

// The classification a node type was registered with, as a one-element list ("" for none).
void getClassification(Interpreter&, CallContext& call) {
    CommandArgs a(call, {});
    if (a.positional.size() != 1) throw MelError{call.pos, "getClassification: give one node type"};
    const std::string name = a.positional[0].asString();
    const NodeTypePtr type = NodeRegistry::instance().findType(name);
    if (!type) throw MelError{call.pos, "getClassification: Unknown node type '" + name + "'."};
    call.result = ScriptValue::ofStrings({type->classification});
}

void nodeType(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"api", "apiType", 0}});
    if (a.positional.size() != 1) throw MelError{call.pos, "nodeType: give one node"};
    const MObject node = nodeOrError(a.positional[0].asString(), call.pos);
    call.result =
        ScriptValue::ofString(a.has("apiType") ? std::string(node.apiTypeStr())
                                               : std::string(MFnDependencyNode(node).typeName().asChar()));
}

// Set membership kept by the host for sets that scripts edit by name.
std::map<std::string, std::vector<std::string>>& setMembers() {
    static std::map<std::string, std::vector<std::string>> sets;
    return sets;
}

void sets(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"e", "edit", 0},
                         {"q", "query", 0},
                         {"fe", "forceElement", 1},
                         {"add", "addElement", 1},
                         {"rm", "remove", 1},
                         {"n", "name", 1},
                         {"em", "empty", 0}});
    auto& all = setMembers();
    if (a.query) {
        if (a.positional.empty()) throw MelError{call.pos, "sets: give the set to query"};
        call.result = ScriptValue::ofStrings(all[a.positional[0].asString()]);
        return;
    }
    if (!a.edit) {
        const std::string name = a.has("name") ? a.text("name") : "set1";
        std::vector<std::string> members;
        for (const ScriptValue& v : a.positional) members.push_back(v.asString());
        all[name] = members;
        call.result = ScriptValue::ofString(name);
        return;
    }
    const bool removing = a.has("remove");
    const std::string set = removing                ? a.text("remove")
                            : a.has("forceElement") ? a.text("forceElement")
                                                    : a.text("addElement");
    if (set.empty()) throw MelError{call.pos, "sets: give the set to edit"};
    std::vector<std::string> members;
    for (const ScriptValue& v : a.positional) members.push_back(v.asString());
    if (members.empty()) members = selectionNames();
    for (const std::string& m : members) nodeOrError(m, call.pos);
    const std::vector<std::string> before = all[set];
    std::vector<std::string> after = before;
    for (const std::string& m : members) {
        auto it = std::find(after.begin(), after.end(), m);
        if (removing && it != after.end()) after.erase(it);
        if (!removing && it == after.end()) after.push_back(m);
    }
    // A forced element leaves any other set it was in (a shape belongs to one shading group).
    std::map<std::string, std::vector<std::string>> othersBefore;
    if (a.has("forceElement")) {
        for (auto& entry : all) {
            if (entry.first == set) continue;
            for (const std::string& m : members) {
                auto it = std::find(entry.second.begin(), entry.second.end(), m);
                if (it == entry.second.end()) continue;
                othersBefore.emplace(entry.first, entry.second);
                entry.second.erase(std::find(entry.second.begin(), entry.second.end(), m));
            }
        }
    }
    all[set] = after;
    UndoQueue::instance().record(std::make_unique<FunctionEntry>(
        [set, before, othersBefore]() {
            setMembers()[set] = before;
            for (const auto& o : othersBefore) setMembers()[o.first] = o.second;
            return MStatus(MStatus::kSuccess);
        },
        [set, after, othersBefore, members]() {
            for (const auto& o : othersBefore) {
                auto& list = setMembers()[o.first];
                for (const std::string& m : members)
                    list.erase(std::remove(list.begin(), list.end(), m), list.end());
            }
            setMembers()[set] = after;
            return MStatus(MStatus::kSuccess);
        }));
}

void select(Interpreter&, CallContext& call) {
    CommandArgs a(call, {{"r", "replace", 0},
                         {"add", "add", 0},
                         {"af", "addFirst", 0},
                         {"d", "deselect", 0},
                         {"tgl", "toggle", 0},
                         {"cl", "clear", 0},
                         {"ne", "noExpand", 0},
                         {"all", "all", 0}});
    MSelectionList before;
    MGlobal::getActiveSelectionList(before);
    MSelectionList items;
    for (const ScriptValue& v : a.positional) {
        MSelectionList one;
        if (!MGlobal::getSelectionListByName(MayaInternal::toMString(v.asString()), one))
            throw MelError{call.pos, "No object matches name: " + v.asString()};
        items.merge(one);
    }
    MStatus s;
    if (a.has("clear")) {
        s = MGlobal::clearSelectionList();
    } else if (a.has("deselect")) {
        s = MGlobal::setActiveSelectionList(items, MGlobal::kRemoveFromList);
    } else if (a.has("toggle")) {
        s = MGlobal::setActiveSelectionList(items, MGlobal::kXORWithList);
    } else if (a.has("add") || a.has("addFirst")) {
        s = MGlobal::setActiveSelectionList(items, MGlobal::kAddToList);
    } else {
        s = MGlobal::setActiveSelectionList(items, MGlobal::kReplaceList);
    }
    if (!s) throw MelError{call.pos, "select: the selection could not be changed"};
    recordSelectionChange(before);
}

void undo(Interpreter&, CallContext& call) {
    if (!call.args.empty()) throw MelError{call.pos, "undo: takes no arguments"};
    if (!UndoQueue::instance().undo()) MGlobal::displayWarning("There are no more commands to undo.");
}

void redo(Interpreter&, CallContext& call) {
    if (!call.args.empty()) throw MelError{call.pos, "redo: takes no arguments"};
    if (!UndoQueue::instance().redo()) MGlobal::displayWarning("There are no more commands to redo.");
}

void flushUndo(Interpreter&, CallContext&) {
    UndoQueue::instance().flush();
}

}  // namespace

void resetSceneCommands() {
    setMembers().clear();
}

void addSceneCommands(Interpreter& interpreter) {
    interpreter.addBuiltin("createNode", createNode);
    interpreter.addBuiltin("rename", rename);
    interpreter.addBuiltin("delete", deleteNodes);
    interpreter.addBuiltin("ls", ls);
    interpreter.addBuiltin("objExists", objExists);
    interpreter.addBuiltin("nodeType", nodeType);
    interpreter.addBuiltin("getClassification", getClassification);
    interpreter.addBuiltin("sets", sets);
    interpreter.addBuiltin("select", select);
    interpreter.addBuiltin("undo", undo);
    interpreter.addBuiltin("redo", redo);
    interpreter.addBuiltin("flushUndo", flushUndo);
}

}  // namespace mel
}  // namespace MayaInternal
