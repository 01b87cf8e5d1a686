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

constexpr int MaxSortBlocks = 64;
constexpr std::size_t SortBuckets = 1024;
constexpr std::size_t StageKeys = 8;  // one 64-byte line of keys per bucket row
// The top-digit pass sorts each of its buckets apart only when none holds more than this share of the keys.
constexpr std::size_t MsdCrowdDivisor = 64;

// Largest key range the tree build hands to one thread as a whole subtree.
constexpr std::size_t SweepGrain = 8192;

struct AlignedDelete {
    void operator()(std::uint64_t* p) const { ::operator delete[](p, std::align_val_t(64)); }
};

inline std::uint32_t codeOf(std::uint64_t key) {
    return static_cast<std::uint32_t>(key >> 32);
}

// Binary radix tree of the sorted keys [lo, hi) cut at leafSize, in the 2 (hi - lo) - 1 slots from
// slot: nodes are taken from the end downwards, and the sweep completes a right subtree, then the
// left one, then their parent, so the used slots read upwards are in pre-order. Returns the first
// used slot; interior nodes name their children by slot.
std::uint32_t sweepRange(const std::uint64_t* keys, std::uint32_t lo, std::uint32_t hi, std::size_t leafSize,
                         Node* slot) {
    std::uint32_t next = 2 * (hi - lo) - 1;

    // Open split levels, shallowest at the bottom: the boundary slot and the finished node covering
    // the range from it to the boundary of the entry below. Level 0 stands for the whole range.
    struct Open {
        std::uint32_t level;
        std::uint32_t boundary;
        std::uint32_t node;
    };
    Open open[34];
    int top = 0;
    open[0] = Open{0, hi, 0};

    auto makeLeaf = [&](std::uint32_t first, std::uint32_t end) {
        slot[--next] = Node{Node::LeafBit | first, end};
        return next;
    };
    // Closes the levels deeper than `level` at position i; returns the node of the range from i.
    auto closeLevels = [&](std::uint32_t i, std::uint32_t level) {
        // The positions up to the nearest boundary share one code.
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

    for (std::uint32_t i = hi - 1; i > lo; --i) {
        const std::uint32_t a = codeOf(keys[i - 1]);
        const std::uint32_t b = codeOf(keys[i]);
        if (a != b) {
            // Codes have 30 bits, so levels run from 2 to 31.
            const std::uint32_t level = static_cast<std::uint32_t>(__builtin_clz(a ^ b));
            const std::uint32_t made = closeLevels(i, level);
            open[++top] = Open{level, i, made};
        }
    }
    closeLevels(lo, 1);
    return next;
}

// Moves the m keys at from to their digit's place at to + at[digit] (the digit at shift), in order,
// through one staged cache line of rows per digit; at is advanced past the keys moved.
template <class Offset>
inline void scatterStaged(const std::uint64_t* from, std::size_t m, std::uint64_t* to, Offset* at, unsigned shift,
                          std::uint64_t* rows) {
    std::uint8_t fill[SortBuckets] = {};
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint64_t key = from[i];
        const std::size_t g = (key >> shift) & 1023u;
        std::uint64_t* row = rows + g * StageKeys;
        row[fill[g]++] = key;
        if (fill[g] == StageKeys) {
            std::memcpy(to + at[g], row, sizeof(std::uint64_t) * StageKeys);
            at[g] += StageKeys;
            fill[g] = 0;
        }
    }
    for (std::size_t g = 0; g < SortBuckets; ++g) {
        if (fill[g] != 0) std::memcpy(to + at[g], rows + g * StageKeys, sizeof(std::uint64_t) * fill[g]);
        at[g] += fill[g];
    }
}

// Stable sort of the m keys at from by their bits under mask into to (not overlapping from), for short runs.
inline void insertionSortBy(std::uint64_t mask, const std::uint64_t* from, std::size_t m, std::uint64_t* to) {
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint64_t key = from[i];
        std::size_t j = i;
        for (; j > 0 && (to[j - 1] & mask) > (key & mask); --j) to[j] = to[j - 1];
        to[j] = key;
    }
}

// Stable sort of the m keys at from by code bits 32-51 into to, through tmp (room for m keys; none of
// the three overlap): both digits are counted in one read, then each digit that differs among the keys
// moves them once, the last move landing in to. Short runs are sorted by insertion.
void sortLowDigits(const std::uint64_t* from, std::size_t m, std::uint64_t* tmp, std::uint64_t* to) {
    if (m <= 32) {
        insertionSortBy(0xFFFFFull << 32, from, m, to);
        return;
    }
    std::uint32_t count[2][SortBuckets] = {};
    for (std::size_t i = 0; i < m; ++i) {
        const std::uint64_t key = from[i];
        ++count[0][(key >> 32) & 1023u];
        ++count[1][(key >> 42) & 1023u];
    }
    bool moves[2];
    for (int d = 0; d < 2; ++d) {
        std::uint32_t start = 0;
        moves[d] = true;
        for (std::size_t g = 0; g < SortBuckets; ++g) {
            const std::uint32_t c = count[d][g];
            if (c == m) moves[d] = false;
            count[d][g] = start;
            start += c;
        }
    }
    if (!moves[0] && !moves[1]) {
        std::memcpy(to, from, sizeof(std::uint64_t) * m);
        return;
    }
    const std::uint64_t* src = from;
    for (int d = 0; d < 2; ++d) {
        if (!moves[d]) continue;
        std::uint64_t* dst = d == 0 && moves[1] ? tmp : to;
        std::uint32_t* at = count[d];
        const unsigned shift = 32 + 10 * unsigned(d);
        for (std::size_t i = 0; i < m; ++i) dst[at[(src[i] >> shift) & 1023u]++] = src[i];
        src = dst;
    }
}

// Stable sort of the m keys at from by code bits 32-41 into to (not overlapping from).
void sortLowestDigit(const std::uint64_t* from, std::size_t m, std::uint64_t* to) {
    if (m <= 32) {
        insertionSortBy(0x3FFull << 32, from, m, to);
        return;
    }
    std::uint32_t count[SortBuckets] = {};
    for (std::size_t i = 0; i < m; ++i) ++count[(from[i] >> 32) & 1023u];
    std::uint32_t start = 0;
    for (std::size_t g = 0; g < SortBuckets; ++g) {
        const std::uint32_t c = count[g];
        count[g] = start;
        start += c;
    }
    for (std::size_t i = 0; i < m; ++i) to[count[(from[i] >> 32) & 1023u]++] = from[i];
}

// Keys of a bucket that the two low passes sort while all three arrays sit in a core's own cache.
constexpr std::size_t CachedBucketKeys = 16384;

// As sortLowDigits. A bucket too large for a core's cache is first split by bits 42-51 into tmp,
// through one staged cache line per digit, and each part then sorted by bits 32-41 into to while
// it is small: one move of the whole bucket to far places instead of two.
void sortBucket(const std::uint64_t* from, std::size_t m, std::uint64_t* tmp, std::uint64_t* to) {
    if (m <= CachedBucketKeys) {
        sortLowDigits(from, m, tmp, to);
        return;
    }
    std::uint32_t count[SortBuckets] = {};
    for (std::size_t i = 0; i < m; ++i) ++count[(from[i] >> 42) & 1023u];
    std::uint32_t begin[SortBuckets + 1];
    std::uint32_t start = 0;
    for (std::size_t g = 0; g < SortBuckets; ++g) {
        if (count[g] == m) {
            // One value of bits 42-51: only the lowest digit orders the keys.
            sortLowestDigit(from, m, to);
            return;
        }
        begin[g] = start;
        start += count[g];
    }
    begin[SortBuckets] = start;
    std::uint32_t at[SortBuckets];
    std::copy(begin, begin + SortBuckets, at);
    std::unique_ptr<std::uint64_t[], AlignedDelete> rows(static_cast<std::uint64_t*>(
        ::operator new[](sizeof(std::uint64_t) * SortBuckets * StageKeys, std::align_val_t(64))));
    scatterStaged(from, m, tmp, at, 42, rows.get());
    for (std::size_t g = 0; g < SortBuckets; ++g)
        sortLowestDigit(tmp + begin[g], begin[g + 1] - begin[g], to + begin[g]);
}

// A node of the top of the tree, in pre-order: an interior node, a leaf, or a subtree of a range of
// at most SweepGrain keys that one thread sweeps; while the top is made, also a range still to be
// made into items.
struct TopItem {
    enum Kind : std::uint8_t { Interior, Leaf, Subtree, Pending };
    std::uint32_t lo, hi;
    std::uint32_t rightItem;  // an interior node's right child
    Kind kind;
    std::uint32_t first;     // a subtree's first used slot
    std::uint32_t position;  // the node's (a subtree's root's) position in the tree
};

}  // namespace

void SortHashes(BVHArray<std::uint64_t>& keys, std::uint64_t* scratch, std::size_t scratchKeys) {
    const std::size_t n = keys.size();
    if (n < 2) return;
    const bool parallel = n >= ParallelMinElements;
    // One block of whole 64-key runs per thread; the trailing blocks may be short or empty. Each pass
    // keeps the order of a block's keys within a bucket and lays the blocks out in order, so the sort
    // is stable and its result does not depend on the block count.
    const int blocks = parallel ? std::max(1, std::min(omp_get_max_threads(), MaxSortBlocks)) : 1;
    const std::size_t blockSize = ((n + 63) / 64 + std::size_t(blocks) - 1) / std::size_t(blocks) * 64;
    std::vector<std::size_t> blockBegin(std::size_t(blocks) + 1);
    for (int b = 0; b <= blocks; ++b) blockBegin[std::size_t(b)] = std::min(n, blockSize * std::size_t(b));

    // The second array: the caller's room, or one of our own. Fresh storage costs the kernel a zero
    // fill of every page on first write, which does not get faster with more threads.
    BVHArray<std::uint64_t> own;
    if (scratch == nullptr || scratchKeys < n) {
        own.resize(n);
        scratch = own.data();
        scratchKeys = n;
    }
    std::unique_ptr<std::uint64_t[], AlignedDelete> stage(static_cast<std::uint64_t*>(::operator new[](
        sizeof(std::uint64_t) * std::size_t(blocks) * SortBuckets * StageKeys, std::align_val_t(64))));
    std::vector<std::uint32_t> counts(std::size_t(blocks) * SortBuckets);
    std::vector<std::size_t> offsets(std::size_t(blocks) * SortBuckets);

    // Per block counts of the digit at shift, then where each block's keys of each digit go: bucket g of
    // block b starts after all smaller buckets and after bucket g of earlier blocks. True when all
    // keys share the digit, so that the pass would move nothing.
    const auto countDigits = [&](const std::uint64_t* from, unsigned shift, int b) {
        std::uint32_t* c = &counts[std::size_t(b) * SortBuckets];
        std::fill(c, c + SortBuckets, 0u);
        for (std::size_t i = blockBegin[std::size_t(b)]; i < blockBegin[std::size_t(b) + 1]; ++i)
            ++c[(from[i] >> shift) & 1023u];
    };
    const auto placeDigits = [&]() {
        std::size_t start = 0;
        bool shared = false;
        for (std::size_t g = 0; g < SortBuckets; ++g) {
            const std::size_t bucketStart = start;
            for (int b = 0; b < blocks; ++b) {
                offsets[std::size_t(b) * SortBuckets + g] = start;
                start += counts[std::size_t(b) * SortBuckets + g];
            }
            if (start - bucketStart == n) shared = true;
        }
        return shared;
    };
    // Moves block b's keys to their places, through one staged cache line per digit.
    const auto moveDigits = [&](const std::uint64_t* from, std::uint64_t* to, unsigned shift, int b) {
        std::uint64_t* rows = stage.get() + std::size_t(b) * SortBuckets * StageKeys;
        std::size_t* at = &offsets[std::size_t(b) * SortBuckets];
        const std::size_t first = blockBegin[std::size_t(b)];
        scatterStaged(from + first, blockBegin[std::size_t(b) + 1] - first, to, at, shift, rows);
    };

    if (parallel) {
        // Keys spread over many buckets of the top digit are moved once by it, and each bucket is then
        // sorted by the lower digits while it sits in one core's cache. Crowded keys (a few buckets,
        // as when an outlier stretches the grid) take the passes over all keys below instead.
#pragma omp parallel for schedule(static) num_threads(blocks)
        for (int b = 0; b < blocks; ++b) countDigits(keys.data(), 52, b);
        std::vector<std::size_t> bucketBegin(SortBuckets + 1, 0);
        std::size_t largest = 0;
        for (std::size_t g = 0; g < SortBuckets; ++g) {
            std::size_t total = 0;
            for (int b = 0; b < blocks; ++b) total += counts[std::size_t(b) * SortBuckets + g];
            bucketBegin[g + 1] = bucketBegin[g] + total;
            largest = std::max(largest, total);
        }
        if (largest <= n / MsdCrowdDivisor) {
            placeDigits();
#pragma omp parallel for schedule(static) num_threads(blocks)
            for (int b = 0; b < blocks; ++b) moveDigits(keys.data(), scratch, 52, b);
            // Each bucket is sorted back into its place in keys.
            // Each thread's passes go through room for the largest bucket, after the keys in the
            // scratch when it holds that much.
            const int threads = omp_get_max_threads();
            const bool roomAfter = (scratchKeys - n) / std::size_t(threads) >= largest;
#pragma omp parallel num_threads(threads)
            {
                BVHArray<std::uint64_t> own;
                std::uint64_t* tmp = scratch + n + std::size_t(omp_get_thread_num()) * largest;
                if (!roomAfter) {
                    own.resize(largest);
                    tmp = own.data();
                }
#pragma omp for schedule(dynamic, 1)
                for (std::size_t g = 0; g < SortBuckets; ++g) {
                    const std::size_t m = bucketBegin[g + 1] - bucketBegin[g];
                    sortBucket(scratch + bucketBegin[g], m, tmp, keys.data() + bucketBegin[g]);
                }
            }
            return;
        }
    }

    std::uint64_t* src = keys.data();
    std::uint64_t* dst = scratch;
    bool skip = false;
#pragma omp parallel if (parallel) num_threads(blocks)
    for (unsigned shift = 32; shift < 62; shift += 10) {
#pragma omp for schedule(static)
        for (int b = 0; b < blocks; ++b) countDigits(src, shift, b);
#pragma omp single
        skip = placeDigits();
        if (!skip) {
#pragma omp for schedule(static)
            for (int b = 0; b < blocks; ++b) moveDigits(src, dst, shift, b);
#pragma omp single
            std::swap(src, dst);
        }
    }
    if (src == keys.data()) return;
    if (!own.empty()) {
        keys.swap(own);
        return;
    }
    std::uint64_t* out = keys.data();
    const std::int64_t count = static_cast<std::int64_t>(n);
#pragma omp parallel for schedule(static) if (parallel)
    for (std::int64_t i = 0; i < count; ++i) out[i] = src[i];
}

namespace {

// The top of the tree over the keys [lo, hi) straight from its definition, appended to items in
// pre-order: a range is a leaf when its codes are equal or it holds at most leafSize keys, else it
// splits where its highest differing bit turns from 0 to 1. Ranges of at most grain keys are left
// whole to the sweep, and ranges of at most stopAt keys (other than the whole) are left as they are,
// kind Pending, for a later call.
void appendTopItems(const std::uint64_t* k, std::uint32_t lo, std::uint32_t hi, std::size_t leafSize,
                    std::size_t grain, std::size_t stopAt, std::vector<TopItem>& items) {
    struct Range {
        std::uint32_t lo, hi;
        std::uint32_t parent;  // the interior item whose right child this is, or ~0
    };
    std::vector<Range> stack{{lo, hi, ~0u}};
    while (!stack.empty()) {
        const Range r = stack.back();
        stack.pop_back();
        const std::uint32_t me = static_cast<std::uint32_t>(items.size());
        if (r.parent != ~0u) items[r.parent].rightItem = me;
        TopItem item{r.lo, r.hi, 0, TopItem::Interior, 0, 0};
        const std::uint32_t a = codeOf(k[r.lo]), b = codeOf(k[r.hi - 1]);
        if (r.hi - r.lo <= stopAt && (r.lo != lo || r.hi != hi)) {
            item.kind = TopItem::Pending;
        } else if (a == b || r.hi - r.lo <= leafSize) {
            item.kind = TopItem::Leaf;
        } else if (r.hi - r.lo <= grain) {
            item.kind = TopItem::Subtree;
        } else {
            const std::uint32_t bit = 1u << (31 - __builtin_clz(a ^ b));
            const std::uint32_t m = static_cast<std::uint32_t>(
                std::partition_point(k + r.lo, k + r.hi, [bit](std::uint64_t key) { return !(codeOf(key) & bit); }) -
                k);
            stack.push_back(Range{m, r.hi, me});
            stack.push_back(Range{r.lo, m, ~0u});
        }
        items.push_back(item);
    }
}

// The whole top of the tree over n keys. Large trees take its upper levels on one thread down to
// ranges of about n / 256 keys, whose parts, each a walk of binary searches that read scattered
// keys, are then made on all threads and spliced in at their places.
std::vector<TopItem> topItems(const std::uint64_t* k, std::size_t n, std::size_t leafSize, std::size_t grain,
                              bool parallel) {
    const std::uint32_t count = static_cast<std::uint32_t>(n);
    std::vector<TopItem> items;
    if (!parallel) {
        appendTopItems(k, 0, count, leafSize, grain, 0, items);
        return items;
    }
    std::vector<TopItem> upper;
    appendTopItems(k, 0, count, leafSize, grain, std::max(n / 256, 2 * grain), upper);
    std::vector<std::uint32_t> pending;
    for (std::uint32_t i = 0; i < upper.size(); ++i)
        if (upper[i].kind == TopItem::Pending) pending.push_back(i);
    std::vector<std::vector<TopItem>> parts(pending.size());
    const std::int64_t partCount = static_cast<std::int64_t>(pending.size());
#pragma omp parallel for schedule(dynamic, 1)
    for (std::int64_t p = 0; p < partCount; ++p) {
        const TopItem& range = upper[pending[std::size_t(p)]];
        appendTopItems(k, range.lo, range.hi, leafSize, grain, 0, parts[std::size_t(p)]);
    }
    // Where each upper item lands: a part's first item takes its place.
    std::vector<std::uint32_t> at(upper.size());
    std::size_t total = 0, part = 0;
    for (std::uint32_t i = 0; i < upper.size(); ++i) {
        at[i] = static_cast<std::uint32_t>(total);
        total += upper[i].kind == TopItem::Pending ? parts[part++].size() : 1;
    }
    items.reserve(total);
    part = 0;
    for (std::uint32_t i = 0; i < upper.size(); ++i) {
        TopItem item = upper[i];
        if (item.kind != TopItem::Pending) {
            if (item.kind == TopItem::Interior) item.rightItem = at[item.rightItem];
            items.push_back(item);
            continue;
        }
        for (TopItem t : parts[part++]) {
            if (t.kind == TopItem::Interior) t.rightItem += at[i];
            items.push_back(t);
        }
    }
    return items;
}

}  // namespace

void InitBVHUsingSpatialHash(BVHArray<Node>& nodes, BVHArray<std::uint64_t>& keys, std::size_t leafSize) {
    const std::size_t n = keys.size();
    nodes.clear();
    if (n == 0) return;
    assert(n < MaxElements);
    const bool parallel = n >= ParallelMinElements;
    const std::size_t grain = parallel ? SweepGrain : n;
    std::uint64_t* k = keys.data();

    std::vector<TopItem> items = topItems(k, n, leafSize, grain, parallel);

    // Each subtree's range owns the slots from twice its first key, which no other range reaches.
    // Once a range's codes are read, its keys become element numbers: the subtrees' ranges and the
    // leaves of the top cover every key once. Large leaves of the top are shared among the threads.
    constexpr std::uint64_t ElementBits = 0xFFFFFFFFu;
    std::vector<std::uint32_t> subtrees, ranges, largeLeaves;
    for (std::uint32_t i = 0; i < items.size(); ++i) {
        const TopItem& item = items[i];
        if (item.kind == TopItem::Subtree) subtrees.push_back(i);
        if (item.kind == TopItem::Leaf && item.hi - item.lo > grain) {
            largeLeaves.push_back(i);
        } else if (item.kind != TopItem::Interior) {
            ranges.push_back(i);
        }
    }
    std::unique_ptr<Node[]> scratch(new Node[subtrees.empty() ? 1 : 2 * n - 1]);
    const std::int64_t subtreeCount = static_cast<std::int64_t>(subtrees.size());
    const std::int64_t rangeCount = static_cast<std::int64_t>(ranges.size());
#pragma omp parallel if (parallel)
    {
#pragma omp for schedule(dynamic, 1) nowait
        for (std::int64_t s = 0; s < rangeCount; ++s) {
            TopItem& item = items[ranges[std::size_t(s)]];
            if (item.kind == TopItem::Subtree)
                item.first = sweepRange(k, item.lo, item.hi, leafSize, scratch.get() + 2 * std::size_t(item.lo));
            for (std::uint32_t i = item.lo; i < item.hi; ++i) k[i] &= ElementBits;
        }
        for (const std::uint32_t leaf : largeLeaves) {
            const std::int64_t lo = items[leaf].lo, hi = items[leaf].hi;
#pragma omp for schedule(static) nowait
            for (std::int64_t i = lo; i < hi; ++i) k[i] &= ElementBits;
        }
    }

    // Positions in pre-order: a subtree takes as many as it used slots.
    std::uint32_t total = 0;
    for (TopItem& item : items) {
        item.position = total;
        total += item.kind == TopItem::Subtree ? 2 * (item.hi - item.lo) - 1 - item.first : 1;
    }
    nodes.resize(total);
    Node* out = nodes.data();
    for (const TopItem& item : items) {
        if (item.kind == TopItem::Leaf) {
            out[item.position] = Node{Node::LeafBit | item.lo, item.hi};
        } else if (item.kind == TopItem::Interior) {
            out[item.position] = Node{item.position + 1, items[item.rightItem].position};
        }
    }
#pragma omp parallel for schedule(dynamic, 1) if (parallel && subtreeCount > 1)
    for (std::int64_t s = 0; s < subtreeCount; ++s) {
        const TopItem& item = items[subtrees[std::size_t(s)]];
        const Node* from = scratch.get() + 2 * std::size_t(item.lo);
        const std::uint32_t used = 2 * (item.hi - item.lo) - 1;
        const std::uint32_t shift = item.position - item.first;  // slot to position
        Node* to = out + item.position;
        for (std::uint32_t j = item.first; j < used; ++j) {
            Node node = from[j];
            if (!node.isLeaf()) node = Node{node.leftOrBegin + shift, node.rightOrEnd + shift};
            to[j - item.first] = node;
        }
    }
}

}  // namespace detail
}  // namespace YMavoBVH
