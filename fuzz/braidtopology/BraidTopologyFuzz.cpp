// Feeds arbitrary text to the braid layout topology parser: it must build a tree or refuse, and a
// tree it builds must write back to text that builds the same tree, flatten within the counted
// strands, and delete cleanly. No input may crash it, overflow its stack or allocate without bound.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/BraidNode.h"
#include "FuzzSeeds.h"

using namespace orvo::trelix;

namespace {

class Root : public BraidControlNode {
public:
    ~Root() override { DeleteLayoutTopology(*this); }
    void initializeRootStrand(Strand& s) override { s.setNumSamples(0); }
};

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    Root root;
    const bool read = CreateLayoutTopology(root, text);
    std::string written;
    GetLayoutTopology(root, written);
    const std::uint32_t nodes = GetNumBraidLayoutNodes(root);
    if (nodes > 0 && GetNthLayoutNode(root, nodes - 1) == nullptr) std::abort();
    if (GetNthLayoutNode(root, nodes) != nullptr) std::abort();
    // Trees whose strand count stays small are flattened (a child's count is 3 by default).
    if (root.getTotalNumStrands() <= 4096) {
        std::vector<Strand> strands;
        std::vector<StrandTreeData> tree;
        root.computeAllStrands(strands, tree);
        if (strands.size() != tree.size() || strands.size() > root.getTotalNumStrands()) std::abort();
    }
    if (!written.empty()) {
        Root again;
        if (!CreateLayoutTopology(again, written)) std::abort();
        std::string rewritten;
        GetLayoutTopology(again, rewritten);
        if (rewritten != written) std::abort();
    }
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
