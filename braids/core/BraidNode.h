#pragma once
// The braid layout tree: a control node that owns the root strand, layout nodes that split one
// strand of their parent into sub-strands, the flattening of the tree into one strand list, the
// registry of layout types and the topology string that describes a tree in text.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "core/BraidLayoutParameters.h"
#include "core/Strand.h"

namespace orvo::trelix {

class BraidNode;
class BraidLayoutNode;

/// One word per strand of the flat list: bits 0-30 the strand it was made from, bit 31 set when no
/// layout node split it (a final strand).
struct StrandTreeData {
    std::uint32_t parentIndex : 31;
    std::uint32_t isFinal : 1;
};

/// A node of the tree. Nodes never delete their children: the braid deletes the whole tree.
class BraidNode {
public:
    /// (parent strand index within this node's subtree, child); the child may be null.
    std::vector<std::pair<std::uint64_t, BraidNode*>> children;

    virtual ~BraidNode() = default;
    virtual std::uint32_t getNumStrands() const = 0;
    /// Own strands plus those of each non-null child whose index is below the running total.
    std::uint32_t getTotalNumStrands() const;
};

/// The root: one strand, laid along the braid curve.
class BraidControlNode : public BraidNode {
public:
    std::uint32_t getNumStrands() const override { return 1; }
    virtual void initializeRootStrand(Strand& strand) = 0;
    /// Flattens the tree into `strands` (root first, each subtree contiguous) and `tree`. Strands
    /// already at a position keep their buffers.
    void computeAllStrands(std::vector<Strand>& strands, std::vector<StrandTreeData>& tree);
};

class BraidLayoutNode : public BraidNode {
public:
    virtual const char* getNodeTypeName() const = 0;
    /// Writes `count` sub-strands of `parent` into out[0 .. count).
    virtual void updateStrands(Strand* out, const Strand& parent, unsigned long count) = 0;
    virtual bool setParameters(const BraidLayoutParameters*) { return true; }
    /// A new copy of the node's parameters, owned by the caller, or null.
    virtual BraidLayoutParameters* copyCurrentParameters() const { return nullptr; }
};

using BraidNodeFactory = BraidLayoutNode* (*)();

template <class T>
BraidLayoutNode* GenericBraidNodeFactory() {
    return new T;
}

/// Registers (or replaces) a layout type; null arguments are ignored. Types register before
/// braids are built: the registry takes no lock.
void RegisterBraidNodeFactory(const char* name, BraidNodeFactory factory);

// Tree operations of a braid's root. The braid object forwards its layout calls here.

/// Replaces the tree under `root` by the one `text` describes. False on an empty token (the nodes
/// built so far stay), on an unknown token, a type with no pending index, more than 32 pending
/// entries, a number beyond 32 bits or nesting deeper than kMaxLayoutDepth (the tree is deleted).
bool CreateLayoutTopology(BraidControlNode& root, const std::string& text);
/// Writes the root's first child subtree as text, e.g. "Standard;2;1;Standard;Standard;".
void GetLayoutTopology(const BraidControlNode& root, std::string& text);
/// Deletes every node under the root and empties its children.
void DeleteLayoutTopology(BraidControlNode& root);
std::uint32_t GetNumBraidLayoutNodes(const BraidControlNode& root);
/// The layout node with preorder number `index` (all bits set names the root, which has none).
BraidLayoutNode* GetNthLayoutNode(const BraidControlNode& root, std::uint32_t index);

/// Trees deeper than this are refused by the parser: counting, writing and deleting recurse.
constexpr std::size_t kMaxLayoutDepth = 256;

}  // namespace orvo::trelix
