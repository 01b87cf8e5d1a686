#pragma once
// The scene's dependency graph: nodes, names, connections, dirty propagation and pull evaluation.
#include <atomic>
#include <cstdint>
#include <maya/MApiNamespace.h>
#include <maya/MGlobal.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "detail/NodeImpl.h"
#include "detail/NodeRegistry.h"

namespace MayaInternal {

// A connection between two plugs, as kept for undo.
struct ConnectionRecord {
    NodePtr src;
    PlugPath srcPath;
    NodePtr dst;
    PlugPath dstPath;
};

// Writes a new value into the leaf a plug names: (value, attribute, component or -1).
using LeafWriter = std::function<MStatus(LeafValue&, const Attribute&, int)>;

class Graph {
public:
    static Graph& instance();

    const std::vector<NodePtr>& nodes() const { return fNodes; }
    // Counts the changes the scene has seen (values, connections, nodes, names, the DAG): what is
    // derived from the scene, such as a view's camera matrices, may be kept while it stays the same.
    uint64_t generation() const { return fGeneration.load(std::memory_order_acquire); }
    void changed() { fGeneration.fetch_add(1, std::memory_order_acq_rel); }
    NodePtr findNode(const std::string& name) const;
    // `wanted` when free; otherwise its trailing number raised (or 1 appended) until free.
    std::string uniqueName(const std::string& wanted, const NodeImpl* self) const;

    // Makes a node of a creatable type: user object, default values, postConstructor, node-added callbacks.
    NodePtr createNode(const NodeTypePtr& type, const std::string& name, MStatus* status);
    // The two halves of createNode, for modifiers: the node object (and its user object), then its entry
    // into the scene under a unique name, with postConstructor the first time.
    NodePtr instantiate(const NodeTypePtr& type, MStatus* status);
    MStatus insert(const NodePtr& node, const std::string& name);
    // Takes a node out of the scene: about-to-delete and pre-removal callbacks, connections broken
    // (returned for undo), node-removed callbacks. The node stays alive while something holds it.
    MStatus removeNode(const NodePtr& node, MDGModifier* modifier, std::vector<ConnectionRecord>* broken);
    // Puts a removed node back, with its connections.
    MStatus restoreNode(const NodePtr& node, const std::vector<ConnectionRecord>& connections);
    MStatus renameNode(NodeImpl& node, const std::string& wanted);
    void retain(const NodePtr& node) { ++node->holders; }
    // Deletes a manipulator container a context drops: its plug-in object first, while the node can
    // still be reached through its plugs, then whatever connections it still has.
    void destroyManipulator(const NodePtr& node);
    void release(const NodePtr& node);

    // Sets the leaf (or every leaf of an array level) a plug names, then dirties its dependents.
    MStatus setValue(const PlugRef& plug, const LeafWriter& write);
    // Replaces the whole value level a plug names (data handles, array builders).
    MStatus setData(const PlugRef& plug, const PlugData& data);
    // Brings the plug up to date: pulls connected inputs, calls compute for dirty plugs.
    MStatus evaluate(NodeImpl& node, const PlugPath& path);
    // Reads after evaluation; `internal` attributes ask the node first.
    MStatus read(const PlugRef& plug, PlugData& out);

    // Removes one element of an array plug, with its connections, and dirties the array's dependents.
    MStatus removeElement(const PlugRef& arrayPlug, unsigned int index);

    // Connects two plugs; legalConnection answering false, or connectionMade answering a failure, refuses.
    MStatus connect(const PlugRef& src, const PlugRef& dst);
    // Breaks a connection; connectionBroken answering a failure keeps it unless `mayRefuse` is off
    // (deletions and removals break connections regardless).
    MStatus disconnect(const PlugRef& src, const PlugRef& dst, bool mayRefuse = true);
    // The plug feeding `path` (or one of its ancestors), if any.
    bool source(const NodeImpl& node, const PlugPath& path, NodeImpl*& srcNode, PlugPath& srcPath) const;

    // Marks a plug dirty and, when it was clean, everything that depends on it.
    void markDirty(NodeImpl& node, const PlugPath& path);
    // Marks the value level (and everything below it) clean.
    void markClean(NodeImpl& node, const PlugPath& path);
    bool isDirty(NodeImpl& node, const PlugPath& path);
    // The dependents of a changed plug: declared dependencies, the node's hook, connections out.
    void propagate(NodeImpl& node, const PlugPath& path);
    // While set, the host is building its evaluation graph (MEvaluationManager::graphConstructionActive).
    bool graphConstruction = false;
    // Asks every plug-in node's setDependentsDirty about each of its plugs, as the evaluation manager
    // does when it builds its graph; nothing is marked dirty.
    void constructEvaluationGraph();
    // Remembers a plug dirtied on a plug-in node for its next preEvaluation.
    void noteEvaluationDirty(NodeImpl& node, const PlugPath& path);

    // Removes every node except the default ones and brings those back to their defaults.
    /// Empties the scene; locked nodes stay unless `evenLocked` (a file new or open, a session that ends).
    void reset(bool evenLocked = false);
    NodePtr time1() const { return fTime1; }
    // Makes a node one of the scene's default nodes under its present name.
    void addDefault(const NodePtr& node);
    // A value of `path` changed in place (a function set edited its data): callbacks and dependents.
    void changedInPlace(NodeImpl& node, const PlugPath& path);

    MGlobal::MMayaState mayaState = MGlobal::kBatch;
    // The host documents no order in which the two nodes of a connection hear that it was made or
    // broken; the source hears first unless a test asks for the destination first.
    bool destinationHearsFirst = false;
    // The host documents which plugs a deleted array element dirties, not in which order: the array
    // alone unless a test asks for the element first and then its array.
    bool elementDirtiedBeforeItsArray = false;

private:
    Graph();
    void addToScene(const NodePtr& node);
    void breakConnections(NodeImpl& node, std::vector<ConnectionRecord>* broken);
    MStatus callCompute(NodeImpl& node, const PlugPath& path);
    // Pulls the connected inputs of a plug; true when the plug is connected and up to date (nothing to pull).
    bool pullConnected(NodeImpl& node, const PlugPath& path);
    bool upToDate(NodeImpl& node, const PlugPath& path, int depth);
    // Plugs an evaluation found nothing to do for, kept while the level changes and the scene's generation
    // stay what they were then.
    bool knownUpToDate(const NodeImpl& node, const PlugPath& path);
    void rememberUpToDate(const NodeImpl& node, const PlugPath& path);
    static constexpr size_t kMaxUpToDatePlugs = 4096;
    struct UpToDateHash {
        size_t operator()(const std::pair<const NodeImpl*, PlugPath>& key) const;
    };
    std::unordered_set<std::pair<const NodeImpl*, PlugPath>, UpToDateHash> fUpToDate;
    std::uint64_t fUpToDateChanges = ~std::uint64_t(0);
    std::uint64_t fUpToDateGeneration = ~std::uint64_t(0);

    void giveRampsTheirDefaultEntry(const NodePtr& node);
    std::vector<NodePtr> fNodes;
    std::atomic<uint64_t> fGeneration{0};
    std::vector<std::pair<NodePtr, std::string>> fDefaults;
    NodePtr fTime1;
    bool fDefaultsMade = false;
    std::uint64_t fSerial = 0;
};

}  // namespace MayaInternal
