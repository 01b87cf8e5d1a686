#pragma once

#include <orvo/Yvec3.h>

#include <cstdint>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoFur.h"

class YMavoStrand;

/// One strand found by a root search and its squared root distance.
struct YMavoStrandSearchResult {
    YMavoStrand* strand;
    float distanceSquared;
};

/// Bounding-volume hierarchy over the roots (vertex 0) of a fur's strands, or of its enabled
/// strands, answering nearest-strand and k-nearest-strand queries.
///
/// A radius of 0 or less means no distance limit and a count below 1 no count limit. A density
/// scale of 0 or more leaves out the strands outside the fur's display density range (at 0, every
/// strand, as for a scale that is not a number); a negative one filters nothing. Results carry squared distances; a strand at exactly
/// the radius is not returned.
class YMavoStrandRootBVH {
public:
    YMavoStrandRootBVH() = default;
    YMavoStrandRootBVH(const YMavoStrandRootBVH&) = delete;
    YMavoStrandRootBVH& operator=(const YMavoStrandRootBVH&) = delete;

    /// Rebuilds over all strands, or over those whose root and mask are both enabled.
    void build(const YMavoFur::StrandList& strands, bool enabledOnly);
    /// Empties the tree.
    void clear();

    /// The strand whose root is nearest to p; of equal distances the first met wins.
    bool nearestStrand(YMavoStrand*& out, const Yvec3<float>& p, float densityScale) const;
    bool nearestStrand(YMavoStrandSearchResult& out, const Yvec3<float>& p, float densityScale) const;
    /// Appends the strands found to `out` (which is not cleared): with `sort` by distance, then
    /// tree order. True when at least one strand was found.
    bool nearestStrands(std::vector<YMavoStrand*>& out, const Yvec3<float>& p, float radius, int maxCount,
                        bool sort, float densityScale) const;
    bool nearestStrands(std::vector<YMavoStrandSearchResult>& out, const Yvec3<float>& p, float radius,
                        int maxCount, bool sort, float densityScale) const;
    /// The k-nearest search itself: records of tree positions (into strands() and roots()).
    bool findNearest(std::vector<YMavoBVH::SearchRecord>& records, const Yvec3<float>& p, float radius,
                     int maxCount, bool sort, float densityScale) const;

    /// The strands of the tree, in the tree's leaf order (not fur order).
    const std::vector<YMavoStrand*>& strands() const { return m_strands; }
    /// Their root positions, in the same order.
    const std::vector<Yvec3<float>>& roots() const { return m_roots; }
    const YMavoBVH::BVH& bvh() const { return m_bvh; }
    /// The fur's strand count at the last build (all strands, also for the enabled tree).
    std::uint64_t numFurStrands() const { return m_numFurStrands; }
    bool empty() const { return m_bvh.empty(); }

    /// An interior node's two children as a search meets them: their boxes (min xyz, max xyz, left
    /// then right) and their nodes, one cache line for each node a search visits.
    struct alignas(64) SearchNode {
        float boxes[12];
        YMavoBVH::Node children[2];
    };
    /// By node number (entries of leaves unused); empty when the hierarchy is not laid out in
    /// pre-order with every left child right after its parent.
    const std::vector<SearchNode>& searchNodes() const { return m_searchNodes; }

private:
    YMavoBVH::BVH m_bvh;
    std::vector<SearchNode> m_searchNodes;
    std::vector<YMavoStrand*> m_strands;
    std::vector<Yvec3<float>> m_roots;
    std::uint64_t m_numFurStrands = 0;
};
