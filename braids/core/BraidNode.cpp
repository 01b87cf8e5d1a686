/*
 * Handles the tree of layout nodes that says which strands of a braid are divided again: its text
 * form, its node numbering and its flattening into strand arrays. Factories registered by name
 * create the nodes while the text is read; afterwards the tree is walked to count, find, write or
 * delete nodes and to compute strands. Strands lie parent before child in one array, and a child's
 * index counts from the first strand of the node it hangs on.
 */
#include "core/BraidNode.h"

#include <cctype>
#include <cstdint>
#include <map>
#include <sstream>

#include "core/StandardBraidLayout.h"

namespace orvo::trelix {

namespace {

// A local static is built on first use, so a registration made during another file's static
// initialisation finds a live map.
std::map<std::string, BraidNodeFactory>& GetBraidNodeFactoryMap() {
    static std::map<std::string, BraidNodeFactory> map;
    return map;
}

void ensureDefaultEntry() {
    auto& map = GetBraidNodeFactoryMap();
    // Has to run before the first registration: once the map holds another entry, the standard
    // layout would no longer be added here.
    if (!map.empty()) return;
    StandardBraidLayoutNode probe;
    map[probe.getNodeTypeName()] = &GenericBraidNodeFactory<StandardBraidLayoutNode>;
}

// Writes the node's strands from first on, then the blocks of its layout children behind them, and
// returns how many were written. With three strands at 1 to 3 and a three-strand child on index 1,
// strand 2 becomes the parent, the child fills 4 to 6 and the result is 6.
std::uint32_t ComputeStrandsIter(std::vector<Strand>& strands, std::vector<StrandTreeData>& tree,
                                 BraidLayoutNode* node, std::size_t parent, std::size_t first) {
    std::size_t c = node->getNumStrands();
    if (first + c > strands.size()) c = first < strands.size() ? strands.size() - first : 0;
    if (c == 0) return 0;
    node->updateStrands(&strands[first], strands[parent], c);
    tree[parent].isFinal = 0;
    for (std::size_t k = first; k < first + c; ++k) {
        tree[k].parentIndex = static_cast<std::uint32_t>(parent) & 0x7FFFFFFFu;
        tree[k].isFinal = 1;
    }
    // Grows with each child, so a later index can also name a strand of an earlier child's block.
    // getTotalNumStrands, which sizes the arrays, counts by the same growing limit; keep the two
    // in step.
    std::uint64_t result = c;
    for (const auto& [index, child] : node->children) {
        auto* layout = dynamic_cast<BraidLayoutNode*>(child);
        if (layout && index < result) result += ComputeStrandsIter(strands, tree, layout, first + index, first + result);
    }
    return static_cast<std::uint32_t>(result);
}

void SerializeTopology(std::ostream& out, const BraidLayoutNode* node) {
    const char* name = node->getNodeTypeName();
    if (!name) {
        out.setstate(std::ios::badbit);
        return;
    }
    out << name << ';';
    // Indexes go out in reverse and subtrees in order, because the reader stacks indexes and gives
    // the next node to the one on top.
    for (auto it = node->children.rbegin(); it != node->children.rend(); ++it)
        if (dynamic_cast<const BraidLayoutNode*>(it->second)) out << it->first << ';';
    for (const auto& [index, child] : node->children)
        if (auto* layout = dynamic_cast<const BraidLayoutNode*>(child)) SerializeTopology(out, layout);
}

void DeleteChildNodes(BraidNode* node) {
    for (auto& [index, child] : node->children)
        if (child) {
            DeleteChildNodes(child);
            delete child;
        }
    node->children.clear();
}

std::uint32_t GetTreeSize(const BraidLayoutNode* node) {
    std::uint32_t n = 1;
    for (const auto& [index, child] : node->children)
        if (auto* layout = dynamic_cast<const BraidLayoutNode*>(child)) n += GetTreeSize(layout);
    return n;
}

BraidLayoutNode* getNthLayoutNode(BraidLayoutNode* node, std::uint32_t& n) {
    // n is shared by the whole walk and drops by one per node passed, which gives preorder
    // numbers.
    if (n == 0) return node;
    --n;
    for (const auto& [index, child] : node->children)
        if (auto* layout = dynamic_cast<BraidLayoutNode*>(child))
            if (BraidLayoutNode* found = getNthLayoutNode(layout, n)) return found;
    return nullptr;
}

/// " %u" without its undefined overflow: blanks, an optional '+', then decimal digits that must
/// fit 32 bits; text after the digits is ignored. A '-' is refused, not wrapped.
bool readIndex(const std::string& token, std::uint64_t& value) {
    std::size_t i = 0;
    while (i < token.size() && std::isspace(static_cast<unsigned char>(token[i]))) ++i;
    if (i < token.size() && token[i] == '+') ++i;
    if (i >= token.size() || !std::isdigit(static_cast<unsigned char>(token[i]))) return false;
    std::uint64_t v = 0;
    for (; i < token.size() && std::isdigit(static_cast<unsigned char>(token[i])); ++i) {
        v = v * 10 + static_cast<std::uint64_t>(token[i] - '0');
        // Testing after each digit keeps v far below the 64-bit limit; 4294967295 passes and
        // 4294967296 is refused.
        if (v > 0xFFFFFFFFull) return false;
    }
    value = v;
    return true;
}

}  // namespace

std::uint32_t BraidNode::getTotalNumStrands() const {
    std::uint32_t r = getNumStrands();
    for (const auto& [index, child] : children)
        if (index < r && child) r += child->getTotalNumStrands();
    return r;
}

void BraidControlNode::computeAllStrands(std::vector<Strand>& strands, std::vector<StrandTreeData>& tree) {
    const std::uint32_t total = getTotalNumStrands();
    strands.resize(total);
    tree.assign(total, StrandTreeData{0, 1});
    initializeRootStrand(strands[0]);
    std::uint32_t next = 1;
    for (const auto& [index, child] : children) {
        auto* layout = dynamic_cast<BraidLayoutNode*>(child);
        // Strand 0 is the only one placed before the children, so a layout on another index is
        // passed over.
        if (index == 0 && layout) {
            tree[0].isFinal = 0;
            next += ComputeStrandsIter(strands, tree, layout, 0, next);
        }
    }
    // Drops the places counted for children that produced no strands here, such as nodes that are
    // not layouts.
    strands.resize(next);
    tree.resize(next);
}

void RegisterBraidNodeFactory(const char* name, BraidNodeFactory factory) {
    if (!name || !factory) return;
    ensureDefaultEntry();
    GetBraidNodeFactoryMap()[name] = factory;
}

void DeleteLayoutTopology(BraidControlNode& root) {
    for (auto& [index, child] : root.children)
        if (child) {
            DeleteChildNodes(child);
            delete child;
        }
    root.children.clear();
}

bool CreateLayoutTopology(BraidControlNode& root, const std::string& text) {
    DeleteLayoutTopology(root);
    constexpr std::uint64_t kNone = ~std::uint64_t(0);
    struct Entry {
        std::uint64_t pending;
        BraidNode* node;
        std::size_t depth;
    };
    Entry stack[32];
    // The root waits for a node on strand 0, so the first name needs no index before it.
    stack[0] = {0, &root, 0};
    std::size_t t = 0;
    if (text.empty()) return true;
    ensureDefaultEntry();
    const auto& map = GetBraidNodeFactoryMap();
    std::size_t pos = 0;
    for (;;) {
        const std::size_t end = text.find(';', pos);
        const std::string token = text.substr(pos, end == std::string::npos ? std::string::npos : end - pos);
        if (token.empty()) return false;
        const auto it = map.find(token);
        if (it != map.end() && it->second) {
            std::size_t e = t;
            // Finds the latest index still waiting for a node. For N;2;0;N;N with N a registered
            // name, the second N goes on index 0 of the first and the third on index 2.
            while (stack[e].pending == kNone) {
                if (e == 0) {
                    DeleteLayoutTopology(root);
                    return false;
                }
                --e;
            }
            // A chain of single children grows the tree without growing the stack: bound it, so
            // counting, writing and deleting never recurse past what the thread's stack holds.
            if (stack[e].depth + 1 > kMaxLayoutDepth) {
                DeleteLayoutTopology(root);
                return false;
            }
            BraidLayoutNode* node = it->second();
            stack[e].node->children.emplace_back(stack[e].pending, node);
            // The entry now stands for the new node, with no index waiting, and the entries above
            // it are dropped.
            stack[e] = {kNone, node, stack[e].depth + 1};
            t = e;
        } else {
            std::uint64_t value;
            if (!readIndex(token, value)) {
                DeleteLayoutTopology(root);
                return false;
            }
            if (stack[t].pending == kNone) {
                stack[t].pending = value;
            } else {
                if (t + 1 >= 32) {
                    DeleteLayoutTopology(root);
                    return false;
                }
                // A further index for the same node gets its own entry, so several can wait at
                // once.
                stack[t + 1] = {value, stack[t].node, stack[t].depth};
                ++t;
            }
        }
        if (end == std::string::npos || end + 1 >= text.size()) return true;
        pos = end + 1;
    }
}

void GetLayoutTopology(const BraidControlNode& root, std::string& text) {
    text.clear();
    if (root.children.empty()) return;
    const auto* layout = dynamic_cast<const BraidLayoutNode*>(root.children.front().second);
    if (!layout) return;
    std::ostringstream out;
    SerializeTopology(out, layout);
    text = out.str();
}

std::uint32_t GetNumBraidLayoutNodes(const BraidControlNode& root) {
    std::uint32_t n = 0;
    for (const auto& [index, child] : root.children)
        if (auto* layout = dynamic_cast<const BraidLayoutNode*>(child)) n += GetTreeSize(layout);
    return n;
}

BraidLayoutNode* GetNthLayoutNode(const BraidControlNode& root, std::uint32_t index) {
    if (index == 0xFFFFFFFFu) return nullptr;
    // Counted down across the root's children, so numbering runs on from one child's tree to the
    // next.
    std::uint32_t n = index;
    for (const auto& [i, child] : root.children)
        if (auto* layout = dynamic_cast<BraidLayoutNode*>(child))
            if (BraidLayoutNode* found = getNthLayoutNode(layout, n)) return found;
    return nullptr;
}

}  // namespace orvo::trelix
