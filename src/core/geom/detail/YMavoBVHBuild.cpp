#include "detail/YMavoBVHBuild.h"

#include <omp.h>

#include <algorithm>
#include <cassert>
#include <cstring>
#include <memory>
#include <new>

namespace YMavoBVH {
namespace detail {

namespace {

constexpr int SortBlocks = 8;
constexpr std::size_t SortBuckets = 1024;
constexpr std::size_t StageKeys = 8;  // one 64-byte line of keys per bucket row

struct AlignedDelete {
    void operator()(std::uint64_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
};

}  // namespace

void SortHashes(BVHArray<std::uint64_t>& keys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    // Eight blocks of whole 64-key runs; the trailing blocks may be short or empty.
    const std::size_t blockSize = ((n + 63) / 64 + SortBlocks - 1) / SortBlocks * 64;
    std::size_t blockBegin[SortBlocks + 1];
    for (int b = 0; b <= SortBlocks; ++b) blockBegin[b] = std::min(n, blockSize * std::size_t(b));

    BVHArray<std::uint64_t> other(n);
    std::unique_ptr<std::uint64_t[], AlignedDelete> stage(static_cast<std::uint64_t*>(::operator new[](
        sizeof(std::uint64_t) * SortBlocks * SortBuckets * StageKeys, std::align_val_t(64))));
    std::vector<std::uint32_t> counts(SortBlocks * SortBuckets);
    std::vector<std::size_t> offsets(SortBlocks * SortBuckets);

    std::uint64_t* src = keys.data();
    std::uint64_t* dst = other.data();
    const bool parallel = n >= ParallelMinElements;
    // More threads than blocks would only wait at the region's end.
    const int threads = std::max(1, std::min(omp_get_max_threads(), SortBlocks));
    for (unsigned shift = 32; shift < 62; shift += 10) {
#pragma omp parallel for schedule(static) if (parallel) num_threads(threads)
        for (int b = 0; b < SortBlocks; ++b) {
            std::uint32_t* c = &counts[std::size_t(b) * SortBuckets];
            std::fill(c, c + SortBuckets, 0u);
            for (std::size_t i = blockBegin[b]; i < blockBegin[b + 1]; ++i) ++c[(src[i] >> shift) & 1023u];
        }
        // Bucket g of block b starts after all smaller buckets and after bucket g of earlier blocks.
        std::size_t start = 0;
        for (std::size_t g = 0; g < SortBuckets; ++g) {
            for (int b = 0; b < SortBlocks; ++b) {
                offsets[std::size_t(b) * SortBuckets + g] = start;
                start += counts[std::size_t(b) * SortBuckets + g];
            }
        }
#pragma omp parallel for schedule(static) if (parallel) num_threads(threads)
        for (int b = 0; b < SortBlocks; ++b) {
            std::uint64_t* rows = stage.get() + std::size_t(b) * SortBuckets * StageKeys;
            std::size_t* at = &offsets[std::size_t(b) * SortBuckets];
            std::uint8_t fill[SortBuckets] = {};
            for (std::size_t i = blockBegin[b]; i < blockBegin[b + 1]; ++i) {
                const std::uint64_t key = src[i];
                const std::size_t g = (key >> shift) & 1023u;
                std::uint64_t* row = rows + g * StageKeys;
                row[fill[g]++] = key;
                if (fill[g] == StageKeys) {
                    std::memcpy(dst + at[g], row, sizeof(std::uint64_t) * StageKeys);
                    at[g] += StageKeys;
                    fill[g] = 0;
                }
            }
            for (std::size_t g = 0; g < SortBuckets; ++g) {
                if (fill[g] != 0)
                    std::memcpy(dst + at[g], rows + g * StageKeys, sizeof(std::uint64_t) * fill[g]);
            }
        }
        std::swap(src, dst);
    }
    // Three passes leave the result in the other array.
    keys.swap(other);
}

void InitBVHUsingSpatialHash(BVHArray<Node>& nodes, BVHArray<std::uint64_t>& keys,
                             std::size_t leafSize) {
    const std::size_t n = keys.size();
    nodes.clear();
    if (n == 0) return;
    assert(n < MaxElements);

    // Nodes are taken from the end of 2n - 1 slots downwards. The sweep completes a right subtree,
    // then the left one, then their parent, so the used slots read upwards are in pre-order.
    const std::uint32_t slots = static_cast<std::uint32_t>(2 * n - 1);
    // Left uninitialised: only the slots in use (near the end) are ever touched.
    std::unique_ptr<Node[]> scratch(new Node[slots]);
    Node* slot = scratch.get();
    std::uint32_t next = slots;

    // Open split levels, shallowest at the bottom: the boundary slot and the finished node covering
    // the range from it to the boundary of the entry below. Level 0 stands for the whole range.
    struct Open {
        std::uint32_t level;
        std::uint32_t boundary;
        std::uint32_t node;
    };
    Open open[34];
    int top = 0;
    open[0] = Open{0, static_cast<std::uint32_t>(n), 0};

    auto makeLeaf = [&](std::uint32_t first, std::uint32_t end) {
        slot[--next] = Node{Node::LeafBit | first, end};
        return next;
    };
    // Closes the levels deeper than `level` at slot i; returns the node of the range from i.
    auto closeLevels = [&](std::uint32_t i, std::uint32_t level) {
        // The slots up to the nearest boundary share one code.
        std::uint32_t made = makeLeaf(i, open[top].boundary);
        while (open[top].level > level) {
            const std::uint32_t right = open[top].node;
            --top;
            const std::uint32_t end = open[top].boundary;
            if (end - i <= leafSize) {
                // Both children were collapsed already and are the two latest nodes.
                assert(made == next && right == next + 1);
                next += 2;
                made = makeLeaf(i, end);
            } else {
                slot[--next] = Node{made, right};
                made = next;
            }
        }
        return made;
    };

    for (std::size_t i = n - 1; i >= 1; --i) {
        const std::uint32_t a = static_cast<std::uint32_t>(keys[i - 1] >> 32);
        const std::uint32_t b = static_cast<std::uint32_t>(keys[i] >> 32);
        if (a != b) {
            // Codes have 30 bits, so levels run from 2 to 31.
            const std::uint32_t level = static_cast<std::uint32_t>(__builtin_clz(a ^ b));
            const std::uint32_t made = closeLevels(static_cast<std::uint32_t>(i), level);
            open[++top] = Open{level, static_cast<std::uint32_t>(i), made};
        }
        keys[i] &= 0xFFFFFFFFu;
    }
    closeLevels(0, 1);
    keys[0] &= 0xFFFFFFFFu;

    nodes.assign(slot + next, slot + slots);
    for (Node& node : nodes) {
        if (!node.isLeaf()) {
            node.leftOrBegin -= next;
            node.rightOrEnd -= next;
        }
    }
}

}  // namespace detail
}  // namespace YMavoBVH
