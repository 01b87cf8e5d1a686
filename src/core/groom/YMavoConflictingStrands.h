#pragma once
// Strands that intersect or come too close to others, and a greedy choice of strands to zap so that
// no conflict is left: the search behind ymMavoConflictingStrands.

#include <cstdint>
#include <cstdio>
#include <utility>
#include <vector>

class YMavoFur;
class YMavoStrandSegmentBVH;

/// The symmetric conflict graph over the strands of a segment tree, in compressed-row form: the
/// neighbours of tree index i are pairs[start[i]] to pairs[start[i + 1]], each unordered pair stored
/// once in each strand's range, and key[i] is the sum of i's overlaps.
///
/// The overlaps are quantised to whole multiples of one step not larger than themselves (the step of
/// the largest key's binade), so that subtracting a neighbour's overlaps from a key is exact and a
/// strand whose every neighbour has gone comes back to exactly 0, whatever order the threads stored
/// its pairs in.
struct YMavoConflictGraph {
    std::vector<std::uint64_t> start;                     ///< n + 1 range starts
    std::vector<std::pair<double, unsigned long>> pairs;  ///< (overlap, tree index)
    std::vector<double> key;

    std::size_t numStrands() const { return key.size(); }
    /// Bytes held by the graph's arrays.
    std::size_t memoryBytes() const;
};

/// Gathers the conflict graph of the tree's strands: two strands conflict where their segments come
/// within `radius`, by the summed length they run along each other. Each unordered pair is sought
/// once (higher fur index only) on OpenMP threads and mirrored. With `progress`, the share done is
/// written to it as "\rymMavoConflictingStrands - P%" lines and a final newline.
void yMavoBuildConflictGraph(const YMavoStrandSegmentBVH& tree, float radius, YMavoConflictGraph& graph,
                             std::FILE* progress);

/// The strands to zap, as tree indices in the order of choice: again and again the strand with the
/// largest overlap with the strands left, while one conflicts and fewer than `limit` are chosen. A
/// strand whose overlap stays below `minOverlapRatio` times its own length is passed over (its key
/// becomes 0) but still counts for its neighbours. `lengths` holds each tree strand's length.
/// `conflicting` gets the number of strands that had any conflict.
std::vector<unsigned long> yMavoGreedyZap(const YMavoConflictGraph& graph, const std::vector<double>& lengths,
                                          std::size_t limit, double minOverlapRatio, std::size_t& conflicting);

/// Settings of one conflict search.
struct YMavoConflictSettings {
    double hairWidthScale = 1.0;   ///< on the fur's strand width, giving the search distance
    double maxGroomRatio = 1.0;    ///< largest share of the strands one run may choose, in [0, 1]
    double minHairOverlap = 0.0;   ///< share of its length a strand's overlap must reach, in [0, 1]
};

/// The whole search on one fur's enabled strands: the fur strand indices to zap in the order of
/// choice. Writes its progress and the "total/conflicting/zap" summary to `out` when given.
std::vector<unsigned long> yMavoFindConflictingStrands(const YMavoFur& fur, const YMavoConflictSettings& settings,
                                                       std::FILE* out);

/// Length of a strand polyline as the search measures it: single-precision segment lengths summed in
/// double.
double yMavoConflictStrandLength(const YMavoStrandSegmentBVH& tree, unsigned long treeIndex);
