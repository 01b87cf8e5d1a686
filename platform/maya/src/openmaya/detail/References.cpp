#include "detail/References.h"

#include <maya/MFnDagNode.h>
#include <maya/MPlug.h>
#include <maya/MSelectionList.h>

#include <algorithm>
#include <cstdlib>

#include "MelInterpreter.h"
#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"
#include "detail/SceneWriter.h"
#include "detail/UndoQueue.h"

namespace MayaInternal {

namespace {

NodePtr alive(const std::weak_ptr<NodeImpl>& weak) {
    NodePtr node = weak.lock();
    return node && node->state == NodeImpl::State::Alive ? node : nullptr;
}

// A DAG node by its shortest unique path (as parents are written), any other node by its name.
std::string nodeLabel(NodeImpl& node) {
    if (node.type->isA("dagNode")) return MFnDagNode(node.object()).partialPathName().asChar();
    return node.name;
}

std::string plugLabel(NodeImpl& node, const PlugPath& path) {
    return makePlug(node.shared_from_this(), path).partialName(true, true).asChar();
}

// The statements of a node's text, each without its leading blanks and its ";".
std::vector<std::string> splitStatements(const std::string& text) {
    std::vector<std::string> out;
    size_t at = 0;
    while (at < text.size()) {
        size_t end = text.find(";\n", at);
        if (end == std::string::npos) end = text.size();
        std::string statement = text.substr(at, end - at);
        statement.erase(0, statement.find_first_not_of(" \t\n"));
        if (!statement.empty()) out.push_back(statement);
        at = end + 2;
    }
    return out;
}

// A setAttr statement's parts: the flags before the quoted attribute path, the path (without its leading
// "."), and what follows it.
bool splitSetAttr(const std::string& statement, std::string& flags, std::string& path, std::string& rest) {
    static const std::string command = "setAttr";
    if (statement.compare(0, command.size(), command) != 0) return false;
    const size_t open = statement.find('"', command.size());
    if (open == std::string::npos || open + 1 >= statement.size() || statement[open + 1] != '.') return false;
    const size_t close = statement.find('"', open + 1);
    if (close == std::string::npos) return false;
    flags = statement.substr(command.size(), open - command.size());
    path = statement.substr(open + 2, close - open - 2);
    rest = statement.substr(close + 1);
    return true;
}

// A statement's words, quoted strings whole.
std::vector<std::string> statementWords(const std::string& text) {
    std::vector<std::string> out;
    std::string word;
    bool quoted = false;
    for (size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (quoted) {
            word += c;
            if (c == '\\' && k + 1 < text.size())
                word += text[++k];
            else if (c == '"')
                quoted = false;
        } else if (c == ' ' || c == '\t' || c == '\n') {
            if (!word.empty()) out.push_back(word);
            word.clear();
        } else {
            quoted = c == '"';
            word += c;
        }
    }
    if (!word.empty()) out.push_back(word);
    return out;
}

std::string unquoted(const std::string& word) {
    return word.size() >= 2 && word.front() == '"' ? word.substr(1, word.size() - 2) : word;
}

ReferenceEdit editOf(const std::string& node, const std::string& statement) {
    std::string flags, path, rest;
    if (splitSetAttr(statement, flags, path, rest)) {
        flags.erase(flags.find_last_not_of(' ') + 1);
        return ReferenceEdit{2, node, path, std::string(), flags + rest, 0};
    }
    // addAttr: the names apart, the other flags as they are.
    const std::vector<std::string> words = statementWords(statement);
    if (words.empty() || words[0] != "addAttr") return ReferenceEdit{};
    ReferenceEdit edit{1, node, std::string(), std::string(), std::string(), 0};
    for (size_t k = 1; k < words.size(); ++k) {
        if ((words[k] == "-ln" || words[k] == "-sn") && k + 1 < words.size()) {
            (words[k] == "-ln" ? edit.second : edit.third) = unquoted(words[k + 1]);
            ++k;
        } else {
            edit.words += " " + words[k];
        }
    }
    return edit;
}

// Words of an edit are command flags and values only: nothing that ends the command or runs another.
bool plainWords(const std::string& words) {
    bool quoted = false;
    for (size_t k = 0; k < words.size(); ++k) {
        const char c = words[k];
        if (quoted) {
            if (c == '\\')
                ++k;
            else if (c == '"')
                quoted = false;
        } else if (c == '"') {
            quoted = true;
        } else if (std::string(";`{}$()").find(c) != std::string::npos) {
            return false;
        }
    }
    return !quoted;
}

// The attributes a mesh's own geometry is written in: UV sets, points, edges, faces and creases.
bool isMeshGeometryPath(const std::string& path) {
    for (const char* prefix : {"uvst[", "cuvs", "vt[", "ed[", "fc[", "cd", "cvd"})
        if (path.compare(0, std::char_traits<char>::length(prefix), prefix) == 0) return true;
    return false;
}

bool nodeExists(const std::string& name) {
    MSelectionList list;
    return list.add(MString(name.c_str())) == MStatus::kSuccess && list.length() == 1;
}

// The plug a statement's attribute path names on a node, or a null plug.
MPlug plugAt(const std::string& label, const std::string& path) {
    MSelectionList list;
    MPlug plug;
    if (!list.add(MString((label + "." + path).c_str())) || !list.getPlug(0, plug)) return MPlug();
    return plug;
}

// A statement as edits. A compound whose children the file connects partly is set child by child: the
// whole could not be set while those connections stand, as they do when the edits are applied.
void addValueEdits(std::vector<ReferenceEdit>& out, NodeImpl& member, const std::string& label,
                   const std::string& statement) {
    std::string flags, path, rest;
    const MPlug plug = splitSetAttr(statement, flags, path, rest) ? plugAt(label, path) : MPlug();
    bool partlyFed = false;
    if (!plug.isNull() && plug.isCompound())
        for (unsigned int k = 0; k < plug.numChildren(); ++k)
            partlyFed = partlyFed || plug.child(k).isDestination();
    if (!partlyFed) {
        out.push_back(editOf(label, statement));
        return;
    }
    for (unsigned int k = 0; k < plug.numChildren(); ++k) {
        const MPlug childPlug = plug.child(k);
        const PlugRef* child = plugRef(childPlug);
        if (!child || childPlug.isDestination()) continue;
        for (const std::string& one : splitStatements(plugStatement(member, child->path)))
            out.push_back(editOf(label, one));
    }
}

}  // namespace

References& References::instance() {
    static References references;
    return references;
}

Reference& References::add(Reference reference) {
    fReferences.push_back(std::make_unique<Reference>(std::move(reference)));
    return *fReferences.back();
}

Reference* References::byNode(const NodeImpl* node) {
    for (const auto& r : fReferences)
        if (r->node.lock().get() == node) return r.get();
    return nullptr;
}

Reference* References::byNodeName(const std::string& name) {
    for (const auto& r : fReferences)
        if (const NodePtr node = alive(r->node))
            if (node->name == name) return r.get();
    return nullptr;
}

Reference* References::owning(const NodeImpl* node) {
    const auto it = node ? fMembers.find(node) : fMembers.end();
    if (it == fMembers.end() || it->second.second.lock().get() != node || !it->second.first->loaded)
        return nullptr;
    return it->second.first;
}

bool References::lockedMember(const NodeImpl* node) {
    if (fLocksSuspended || !fAnyLocked) return false;
    const Reference* reference = owning(node);
    return reference && reference->locked;
}

void References::prune() {
    const size_t before = fReferences.size();
    fReferences.erase(std::remove_if(fReferences.begin(), fReferences.end(),
                                     [](const std::unique_ptr<Reference>& r) { return !alive(r->node); }),
                      fReferences.end());
    if (fReferences.size() != before) reindex();
}

void References::clear() {
    fReferences.clear();
    reindex();
}

void References::reindex() {
    fMembers.clear();
    fAnyLocked = false;
    for (const auto& r : fReferences) {
        if (!r->loaded) continue;
        fAnyLocked = fAnyLocked || r->locked;
        for (const auto& m : r->members)
            if (const NodePtr node = m.lock()) fMembers[node.get()] = {r.get(), m};
    }
}

ReferenceLocksSuspended::ReferenceLocksSuspended() : fBefore(References::instance().fLocksSuspended) {
    References::instance().fLocksSuspended = true;
}

ReferenceLocksSuspended::~ReferenceLocksSuspended() {
    References::instance().fLocksSuspended = fBefore;
}

void References::takeBaseline(Reference& reference) {
    ReferenceLocksSuspended unlocked;
    reference.baseline.clear();
    reference.baseConnections.clear();
    reference.baseline = statements(reference);
    for (const auto& weak : reference.members) {
        const NodePtr member = alive(weak);
        if (!member) continue;
        for (const Connection& c : member->outputs)
            if (owning(c.other) == &reference)
                reference.baseConnections.emplace(plugLabel(*member, c.local), plugLabel(*c.other, c.remote));
    }
}

References::Statements References::statements(Reference& reference) {
    ReferenceLocksSuspended unlocked;
    Statements out;
    for (const auto& weak : reference.members)
        if (const NodePtr member = alive(weak))
            out.emplace_back(member.get(), splitStatements(nodeStatements(*member)));
    return out;
}

void References::foldIntoBaseline(Reference& reference, const Statements& before) {
    if (!reference.loaded) return;
    const Statements after = statements(reference);
    for (const auto& [node, now] : after) {
        std::vector<std::string> was;
        for (const auto& b : before)
            if (b.first == node) was = b.second;
        std::vector<std::string>* base = nullptr;
        for (auto& b : reference.baseline)
            if (b.first == node) base = &b.second;
        if (!base) continue;
        // What the callbacks removed leaves the baseline; what they wrote joins it.
        for (const std::string& statement : was)
            if (std::find(now.begin(), now.end(), statement) == now.end()) {
                const auto at = std::find(base->begin(), base->end(), statement);
                if (at != base->end()) base->erase(at);
            }
        for (const std::string& statement : now)
            if (std::find(was.begin(), was.end(), statement) == was.end()) base->push_back(statement);
    }
}

std::vector<ReferenceEdit> References::edits(Reference& reference) {
    std::vector<ReferenceEdit> out;
    if (!reference.loaded) return reference.kept;
    ReferenceLocksSuspended unlocked;
    std::set<std::pair<std::string, std::string>> connections;
    for (const auto& weak : reference.members) {
        const NodePtr member = alive(weak);
        if (!member) continue;
        const std::string label = nodeLabel(*member);
        std::vector<std::string> base;
        for (const auto& b : reference.baseline)
            if (b.first == member.get()) base = b.second;
        const std::vector<std::string> now = splitStatements(nodeStatements(*member));
        std::set<std::string> nowPaths;
        // A mesh's geometry is rebuilt from its points, edges and faces together: when any of them changed,
        // all of them are edits.
        const bool mesh = member->type->isA("mesh");
        bool geometryChanged = false;
        std::vector<std::string> geometry;
        for (const std::string& statement : now) {
            std::string flags, path, rest;
            const bool value = splitSetAttr(statement, flags, path, rest);
            if (value) nowPaths.insert(path);
            const bool isGeometry = mesh && value && isMeshGeometryPath(path);
            if (isGeometry) geometry.push_back(statement);
            const auto same = std::find(base.begin(), base.end(), statement);
            if (same != base.end())
                base.erase(same);
            else if (isGeometry)
                geometryChanged = true;
            else
                addValueEdits(out, *member, label, statement);
        }
        for (const std::string& statement : base) {
            std::string flags, path, rest;
            if (mesh && splitSetAttr(statement, flags, path, rest) && isMeshGeometryPath(path))
                geometryChanged = true;
        }
        if (geometryChanged)
            for (const std::string& statement : geometry) out.push_back(editOf(label, statement));
        // A value the file set that is back at its default has no statement now: it is written out.
        for (const std::string& statement : base) {
            std::string flags, path, rest;
            if (!splitSetAttr(statement, flags, path, rest) || nowPaths.count(path)) continue;
            const MPlug plug = plugAt(label, path);
            const PlugRef* ref = plugRef(plug);
            if (!ref) continue;
            for (const std::string& forced : splitStatements(plugStatement(*member, ref->path)))
                addValueEdits(out, *member, label, forced);
        }
        for (const Connection& c : member->outputs)
            if (owning(c.other) == &reference)
                connections.emplace(plugLabel(*member, c.local), plugLabel(*c.other, c.remote));
    }
    for (const auto& c : reference.baseConnections)
        if (!connections.count(c)) out.push_back(ReferenceEdit{4, c.first, c.second, {}, {}, 0});
    for (const auto& c : connections)
        if (!reference.baseConnections.count(c))
            out.push_back(ReferenceEdit{3, c.first, c.second, {}, {}, 0});
    // New attributes first, then broken connections (a value may only be set once its input is gone),
    // then values, then new connections.
    static const int rank[] = {4, 0, 2, 3, 1};
    std::stable_sort(out.begin(), out.end(), [](const ReferenceEdit& a, const ReferenceEdit& b) {
        return rank[std::clamp(a.kind, 0, 4)] < rank[std::clamp(b.kind, 0, 4)];
    });
    out.erase(std::remove_if(out.begin(), out.end(), [](const ReferenceEdit& e) { return e.kind < 0; }),
              out.end());
    // Kept edits the scene's state already says again are not repeated.
    for (const ReferenceEdit& e : reference.kept)
        if (std::find(out.begin(), out.end(), e) == out.end()) out.push_back(e);
    return out;
}

std::vector<ReferenceEdit> References::apply(const std::vector<ReferenceEdit>& edits) {
    std::vector<ReferenceEdit> failed;
    for (const ReferenceEdit& e : edits) {
        const auto nodeOfPlug = [](const std::string& plug) { return plug.substr(0, plug.find('.')); };
        const bool present = (e.kind == 1 || e.kind == 2)
                                 ? nodeExists(e.first)
                                 : nodeExists(nodeOfPlug(e.first)) && nodeExists(nodeOfPlug(e.second));
        std::string text;
        switch (e.kind) {
            case 1:
                text = "addAttr -ln " + quoteScriptString(e.second) + " -sn " + quoteScriptString(e.third) +
                       " " + e.words + " " + quoteScriptString(e.first);
                break;
            case 2:
                text = "setAttr " + quoteScriptString(e.first + "." + e.second) + " " + e.words;
                break;
            case 3:
                text = "connectAttr " + quoteScriptString(e.first) + " " + quoteScriptString(e.second) + " " +
                       e.words;
                break;
            case 4:
                text = "disconnectAttr " + quoteScriptString(e.first) + " " + quoteScriptString(e.second);
                break;
            default:
                // Parenting and placeholder edits are kept as the file had them.
                break;
        }
        // An edit whose nodes are not there (yet) is kept for the next load, as the file had it.
        if (!present || text.empty() || !plainWords(e.words)) {
            failed.push_back(e);
            continue;
        }
        ScriptValue ignored;
        UndoQueue::instance().beginDiscarding();
        const MStatus s = mel::Interpreter::instance().run(text + ";", ignored);
        UndoQueue::instance().end();
        if (!s) failed.push_back(e);
    }
    return failed;
}

namespace {

// The texts an edit of each kind holds after its kind (kind 5 starts with a number); 0 for no kind.
size_t textsOf(long kind) {
    static const size_t counts[] = {3, 4, 3, 3, 3, 5};
    return kind >= 0 && kind <= 5 ? counts[kind] : 0;
}

}  // namespace

std::string referenceEditsWords(const std::string& referenceNode, const std::vector<ReferenceEdit>& edits) {
    std::string out = " \n\t\t" + quoteScriptString(referenceNode) + "\n\t\t" +
                      quoteScriptString(referenceNode) + " " + std::to_string(edits.size());
    for (const ReferenceEdit& e : edits) {
        out += "\n\t\t" + std::to_string(e.kind);
        if (e.kind == 5) out += " " + std::to_string(e.number);
        out += " " + quoteScriptString(e.first) + " " + quoteScriptString(e.second);
        if (e.kind == 1 || e.kind == 5) out += " " + quoteScriptString(e.third);
        out += " " + quoteScriptString(e.words);
    }
    return out;
}

bool parseReferenceEdits(const std::vector<std::string>& words, std::vector<ReferenceEdit>& edits,
                         std::string& error) {
    edits.clear();
    if (words.size() < 3) {
        error = "reference edits need the reference node's name, then a node's name and a count";
        return false;
    }
    const auto whole = [](const std::string& text, long& value) {
        char* end = nullptr;
        value = std::strtol(text.c_str(), &end, 10);
        return !text.empty() && *end == '\0';
    };
    size_t at = 1;
    while (at < words.size()) {
        long count = 0;
        if (at + 1 >= words.size() || !whole(words[at + 1], count) || count < 0 ||
            static_cast<size_t>(count) > words.size()) {
            error = "reference edits of " + words[at] + " give no count of edits";
            return false;
        }
        at += 2;
        for (long n = 0; n < count; ++n) {
            if (at >= words.size()) {
                error = "reference edits give " + std::to_string(count) + " edits but hold fewer";
                return false;
            }
            long kind = -1;
            const size_t texts = whole(words[at], kind) ? textsOf(kind) : 0;
            if (texts == 0) {
                error = "reference edit " + std::to_string(edits.size()) + " is not an edit this host knows";
                return false;
            }
            if (at + texts >= words.size()) {
                error = "reference edits give " + std::to_string(count) + " edits but hold fewer";
                return false;
            }
            const std::string* t = &words[at + 1];
            ReferenceEdit e;
            e.kind = static_cast<int>(kind);
            if (kind == 5 && !whole(*t++, e.number)) {
                error = "reference edit " + std::to_string(edits.size()) + " lacks its number";
                return false;
            }
            e.first = t[0];
            e.second = t[1];
            if (kind == 1 || kind == 5) e.third = t[2];
            e.words = t[texts - (kind == 5 ? 2 : 1)];
            if (e.first.empty() || !plainWords(e.words)) {
                error =
                    "reference edit " + std::to_string(edits.size()) + " holds more than flags and values";
                return false;
            }
            edits.push_back(std::move(e));
            at += 1 + texts;
        }
    }
    return true;
}

}  // namespace MayaInternal
