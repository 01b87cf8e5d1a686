#pragma once
// Files referenced into the scene: each reference's node, file, namespace, load and lock state, the nodes
// its file brought in, and the edits the scene made to them since (what a save keeps in the reference
// node instead of the nodes themselves).
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace MayaInternal {

class NodeImpl;

// One edit to a referenced node: kind 0 parent (child, parent, flags; kept, not applied here), 1 addAttr
// (node, long name, short name, flags), 2 setAttr (node, attribute, flags and values), 3 connectAttr
// (source, destination, flags), 4 disconnectAttr (source, destination, flags), 5 a placeholder connection
// (a number and four texts; kept, not applied here).
struct ReferenceEdit {
    int kind = -1;  // none
    std::string first, second, third, words;
    long number = 0;
    bool operator==(const ReferenceEdit& o) const {
        return kind == o.kind && first == o.first && second == o.second && third == o.third &&
               words == o.words && number == o.number;
    }
};

struct Reference {
    std::weak_ptr<NodeImpl> node;
    std::string file, ns;
    bool loaded = false, locked = false;
    // Made by a scene's `file -r` line in the read going on, and not yet matched by its createNode line.
    bool awaitingNode = false;
    std::vector<std::weak_ptr<NodeImpl>> members;
    // What the file gave each member (its addAttr and setAttr statements) and the connections among them.
    std::vector<std::pair<const NodeImpl*, std::vector<std::string>>> baseline;
    std::set<std::pair<std::string, std::string>> baseConnections;
    // Edits kept for an unloaded reference, or that could not be applied to the loaded one.
    std::vector<ReferenceEdit> kept;
};

class References {
public:
    static References& instance();

    Reference& add(Reference reference);
    // The reference whose node this is, or null.
    Reference* byNode(const NodeImpl* node);
    // The reference whose node has this name, or null.
    Reference* byNodeName(const std::string& name);
    // The loaded reference a node came from, or null.
    Reference* owning(const NodeImpl* node);
    // Whether a node belongs to a locked reference (its plugs then refuse changes).
    bool lockedMember(const NodeImpl* node);
    std::vector<std::unique_ptr<Reference>>& all() { return fReferences; }
    // Drops the records of references whose node has left the scene.
    void prune();
    void clear();
    // Refreshes the lookup of nodes to their references after members change.
    void reindex();

    // Records what the file gave the members, so later changes can be told apart as edits.
    void takeBaseline(Reference& reference);
    // The edits the scene made to a loaded reference's members since it was read, then the kept ones.
    std::vector<ReferenceEdit> edits(Reference& reference);
    // What the members' statements are now; then, after callbacks ran, takes what they changed as the
    // file's own (changes made in the reference's plain after-messages are not recorded as edits).
    using Statements = std::vector<std::pair<const NodeImpl*, std::vector<std::string>>>;
    Statements statements(Reference& reference);
    void foldIntoBaseline(Reference& reference, const Statements& before);
    // Applies edits to the scene; answers those that could not be applied.
    std::vector<ReferenceEdit> apply(const std::vector<ReferenceEdit>& edits);

private:
    std::vector<std::unique_ptr<Reference>> fReferences;
    // Each loaded reference's member by its node (checked against the member, whose node may be gone).
    std::unordered_map<const NodeImpl*, std::pair<Reference*, std::weak_ptr<NodeImpl>>> fMembers;
    bool fAnyLocked = false;
    friend class ReferenceLocksSuspended;
    bool fLocksSuspended = false;
};

// While one lives, reference locks do not count (the writer compares values, not what may change them).
class ReferenceLocksSuspended {
public:
    ReferenceLocksSuspended();
    ~ReferenceLocksSuspended();
    ReferenceLocksSuspended(const ReferenceLocksSuspended&) = delete;
    ReferenceLocksSuspended& operator=(const ReferenceLocksSuspended&) = delete;

private:
    bool fBefore;
};

// The words of a "dataReferenceEdits" value: the reference node's name, then the node's name with the
// number of edits, then per edit its kind and its texts.
std::string referenceEditsWords(const std::string& referenceNode, const std::vector<ReferenceEdit>& edits);
// Reads those words back (as the script gives them: one text per word, quotes removed): the name, then
// groups of a reference node's name, a count and that many edits; false with a message when they do not
// add up.
bool parseReferenceEdits(const std::vector<std::string>& words, std::vector<ReferenceEdit>& edits,
                         std::string& error);

}  // namespace MayaInternal
