/*
 * Sorts keys into a compressed prefix tree by character class, then walks it either to mark the
 * keys that wildcard patterns match or to write prefixes that stand for a selection. buildTree
 * comes first and reorders the key list, so a node covers one contiguous range of it and both
 * walks work on such ranges; the index paired with a key leads back to the caller's arrays. A
 * pattern's walk needs its table from buildFallback. Nodes point into the caller's zero-terminated
 * strings, which must stay alive during the call.
 */
#include "core/KeyPatterns.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

namespace orvo::trelix {

namespace {

// Class of the terminating zero. It lies above the character classes 0 to 63, so sorting by class
// puts ended keys last and loops below kEnd visit just the continuing ones.
constexpr unsigned kEnd = 64;

// Digits take 2 to 11, capitals 12 to 37 and small letters 38 to 63. Entries left at 0 form the
// shared class, so ':' and '_' compare equal.
constexpr std::array<std::uint8_t, 256> makeRadixTable() {
    std::array<std::uint8_t, 256> t{};
    t[0] = kEnd;
    t['|'] = 1;
    for (int c = '0'; c <= '9'; ++c) t[c] = static_cast<std::uint8_t>(2 + c - '0');
    for (int c = 'A'; c <= 'Z'; ++c) t[c] = static_cast<std::uint8_t>(12 + c - 'A');
    for (int c = 'a'; c <= 'z'; ++c) t[c] = static_cast<std::uint8_t>(38 + c - 'a');
    return t;
}
constexpr std::array<std::uint8_t, 256> s_radixTable = makeRadixTable();

inline unsigned cls(char c) {
    return s_radixTable[static_cast<unsigned char>(c)];
}

using SortedKey = std::pair<const char*, std::uint64_t>;

// The label is borrowed from the node's first key and ends by length, not by a zero. Other keys
// below the node agree with it by class but may differ in bytes of the shared class.
struct RadixTreeNode {
    const char* label;
    std::uint32_t labelLength;
    std::uint32_t firstKey;
    std::uint32_t numKeys;
    std::uint32_t firstChild;
    std::uint32_t numChildren;
};

/// Builds the radix tree over `keys`, reordering them so every node's keys are contiguous: the
/// children's keys child by child in class order, then the keys that end at the node.
void buildTree(std::vector<RadixTreeNode>& nodes, std::vector<SortedKey>& keys) {
    nodes.assign(1, RadixTreeNode{});
    if (keys.empty()) return;
    struct Item {
        std::uint32_t first, count;
        std::size_t depth;
        std::uint32_t node;
        bool root;
    };
    std::vector<Item> work{{0, static_cast<std::uint32_t>(keys.size()), 0, 0, true}};
    std::vector<SortedKey> scratch;
    while (!work.empty()) {
        const Item it = work.back();
        work.pop_back();
        // A child's first label character already agrees, since its class split the child from its
        // parent. The root had no such split and is tested from position 0.
        std::size_t scan = it.depth + (it.root ? 0 : 1);
        std::uint32_t counts[kEnd + 1];
        unsigned numClasses;
        for (;;) {
            std::fill(counts, counts + kEnd + 1, 0u);
            for (std::uint32_t k = it.first; k < it.first + it.count; ++k) ++counts[cls(keys[k].first[scan])];
            numClasses = 0;
            for (unsigned c = 0; c < kEnd; ++c) numClasses += counts[c] != 0;
            // The label grows while all keys continue with one class. An ended key counts under
            // kEnd and stops the loop, so no key is read past its zero.
            if (numClasses == 1 && counts[kEnd] == 0) {
                ++scan;
                continue;
            }
            break;
        }
        if (numClasses > 0) {
            // Stable counting sort by class, the keys that end here after all others.
            std::uint32_t start[kEnd + 1];
            std::uint32_t acc = 0;
            for (unsigned c = 0; c <= kEnd; ++c) {
                start[c] = acc;
                acc += counts[c];
            }
            scratch.assign(keys.begin() + it.first, keys.begin() + it.first + it.count);
            // Stability matters beyond tidiness: equal keys keep their input order, and
            // terminalSelected relies on universe keys coming before selection keys.
            for (const SortedKey& k : scratch) keys[it.first + start[cls(k.first[scan])]++] = k;
        }
        RadixTreeNode& n = nodes[it.node];
        n.label = keys[it.first].first + it.depth;
        n.labelLength = static_cast<std::uint32_t>(scan - it.depth);
        n.firstKey = it.first;
        n.numKeys = it.count;
        n.firstChild = static_cast<std::uint32_t>(nodes.size());
        n.numChildren = numClasses;
        const std::uint32_t firstChild = n.firstChild;
        std::uint32_t pos = it.first, rank = 0;
        for (unsigned c = 0; c < kEnd; ++c) {
            if (!counts[c]) continue;
            work.push_back({pos, counts[c], scan, firstChild + rank, false});
            pos += counts[c];
            ++rank;
        }
        // Growing the array may move it and invalidate n, so this waits until the node's fields
        // are written. The new slots match the numbers just queued, which keeps siblings adjacent.
        nodes.resize(nodes.size() + numClasses);
    }
}

std::uint32_t childKeys(const std::vector<RadixTreeNode>& nodes, const RadixTreeNode& n) {
    std::uint32_t s = 0;
    for (std::uint32_t c = 0; c < n.numChildren; ++c) s += nodes[n.firstChild + c].numKeys;
    return s;
}

struct Matcher {
    const std::vector<RadixTreeNode>& nodes;
    const char* pattern;
    const std::vector<std::uint32_t>& fallback;
    std::vector<std::uint32_t>& bits;

    void markRange(std::uint32_t first, std::uint32_t count) {
        for (std::uint32_t k = first; k < first + count; ++k) bits[k >> 5] |= 1u << (k & 31);
    }
    bool onlyFinalStars(std::size_t j) const {
        while (pattern[j] == '*') ++j;
        return pattern[j] == '\0';
    }

    // Runs a prefix-function search along the node's label. The state (j, segStart) is passed by
    // value, so every child resumes from where this label ended, even in the middle of a segment.
    void MatchPatternIter(std::uint32_t nodeIndex, std::size_t j, std::size_t segStart) {
        const RadixTreeNode& n = nodes[nodeIndex];
        std::uint32_t i = 0;
        while (i < n.labelLength) {
            while (pattern[j] == '*') {
                if (pattern[j + 1] == '\0') {
                    markRange(n.firstKey, n.numKeys);
                    return;
                }
                ++j;
                segStart = j;
            }
            // The pattern is used up but the label goes on, so every key below is too long.
            if (pattern[j] == '\0') return;
            if (cls(pattern[j]) == cls(n.label[i])) {
                ++i;
                ++j;
            } else if (j > segStart) {
                // Keeps the longest part still matching instead of rereading the key: for "aab" on
                // "aaab", the mismatch at the third 'a' sets j from 2 to 1, and the same 'a' is
                // compared again.
                j = segStart + fallback[j - 1];
            } else {
                ++i;
            }
        }
        for (std::uint32_t c = 0; c < n.numChildren; ++c) MatchPatternIter(n.firstChild + c, j, segStart);
        if (onlyFinalStars(j)) {
            // Keys ending at this node lie behind the children's ranges, so they can be marked
            // without their longer relatives.
            const std::uint32_t inChildren = childKeys(nodes, n);
            markRange(n.firstKey + inChildren, n.numKeys - inChildren);
        }
    }
};

/// Prefix function of each '*'-separated segment against itself, by class.
void buildFallback(std::vector<std::uint32_t>& table, const char* p) {
    const std::size_t len = std::strlen(p);
    table.assign(len, 0);
    std::size_t segStart = 0;
    for (std::size_t j = 0; j < len; ++j) {
        if (p[j] == '*') {
            segStart = j + 1;
            continue;
        }
        if (j == segStart) continue;
        std::uint32_t q = table[j - 1];
        while (q > 0 && cls(p[segStart + q]) != cls(p[j])) q = table[segStart + q - 1];
        if (cls(p[segStart + q]) == cls(p[j])) ++q;
        table[j] = q;
    }
}

struct Radixes {
    const std::vector<RadixTreeNode>& nodes;
    const std::vector<SortedKey>& keys;
    std::uint64_t numUniverse;
    std::vector<std::string>& out;

    // Keys ending at one node are equal by class and in input order, so a universe index first and
    // a selection index last prove that both sides are present. A selection key absent from the
    // universe fails this.
    bool terminalSelected(const RadixTreeNode& n) const {
        const std::uint32_t inChildren = childKeys(nodes, n);
        if (inChildren == n.numKeys) return false;
        return keys[n.firstKey + inChildren].second < numUniverse && keys[n.firstKey + n.numKeys - 1].second >= numUniverse;
    }

    // Returns true when everything below the node is selected, leaving the caller to name it with
    // one pattern; otherwise the patterns are written here. With universe |a1, |a2, |b and
    // selection |a1, |a2, node "a" returns true and the root writes "|a*".
    bool ComputeCommonRadixesIter(std::uint32_t nodeIndex, std::size_t depth) {
        const RadixTreeNode& n = nodes[nodeIndex];
        const bool root = nodeIndex == 0;
        const std::size_t depth2 = depth + n.labelLength;
        const bool ownSelected = terminalSelected(n);
        if (n.numChildren == 0) {
            // The root never reports itself: a root leaf names its own keys.
            if (root && ownSelected) out.emplace_back(keys[n.firstKey].first, depth2);
            return !root && ownSelected;
        }
        std::vector<bool> whole(n.numChildren);
        bool all = true;
        for (std::uint32_t c = 0; c < n.numChildren; ++c) {
            whole[c] = ComputeCommonRadixesIter(n.firstChild + c, depth2);
            all = all && whole[c];
        }
        const bool hasTerminal = childKeys(nodes, n) < n.numKeys;
        // An unselected key ending here blocks the merge, because prefix plus '*' would match it
        // too.
        if (!root && all && (!hasTerminal || ownSelected)) return true;
        for (std::uint32_t c = 0; c < n.numChildren; ++c) {
            if (!whole[c]) continue;
            const RadixTreeNode& ch = nodes[n.firstChild + c];
            std::string p(keys[ch.firstKey].first, depth2 + ch.labelLength);
            if (ch.numChildren > 0) p += '*';
            out.push_back(std::move(p));
        }
        if (ownSelected) out.emplace_back(keys[n.firstKey].first, depth2);
        return false;
    }
};

}  // namespace

void MatchPatternsInKeys(std::vector<std::uint64_t>& result, const char* const* patterns, std::size_t numPatterns,
                         const char* const* keys, std::size_t numKeys) {
    result.clear();
    if (numKeys == 0) return;
    std::vector<SortedKey> sorted(numKeys);
    for (std::size_t k = 0; k < numKeys; ++k) sorted[k] = {keys[k], k};
    std::vector<RadixTreeNode> nodes;
    buildTree(nodes, sorted);
    // Bits stand for sorted positions and are shared by all patterns, so a key matched twice is
    // still reported once.
    std::vector<std::uint32_t> bits((numKeys + 31) / 32, 0u), fallback;
    for (std::size_t p = 0; p < numPatterns; ++p) {
        buildFallback(fallback, patterns[p]);
        Matcher m{nodes, patterns[p], fallback, bits};
        m.MatchPatternIter(0, 0, 0);
    }
    for (std::size_t k = 0; k < numKeys; ++k)
        if (bits[k >> 5] >> (k & 31) & 1u) result.push_back(sorted[k].second);
}

void ComputeCommonRadixes(std::vector<std::string>& result, const char* const* universe, std::size_t numUniverse,
                          const char* const* selection, std::size_t numSelection) {
    if (numUniverse + numSelection == 0) return;
    std::vector<SortedKey> sorted;
    sorted.reserve(numUniverse + numSelection);
    for (std::size_t k = 0; k < numUniverse; ++k) sorted.emplace_back(universe[k], k);
    // Selection indices start at numUniverse; this offset alone tells the two sources apart later.
    for (std::size_t k = 0; k < numSelection; ++k) sorted.emplace_back(selection[k], numUniverse + k);
    std::vector<RadixTreeNode> nodes;
    buildTree(nodes, sorted);
    Radixes r{nodes, sorted, numUniverse, result};
    r.ComputeCommonRadixesIter(0, 0);
}

}  // namespace orvo::trelix
