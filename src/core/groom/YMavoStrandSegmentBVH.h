#pragma once

#include <orvo/Yvec3.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "solvers/YMavoTriplet.h"

class YMavoStrand;

/// Bounding-volume hierarchy over the segments (pairs of consecutive vertices) of a list of
/// strands: the nearest segment to a point, the strands running along a strand, and the sparse
/// strand similarity graph of clump and fly-away detection.
///
/// Positions reported are positions in strands(), the strands that passed the build's filter in
/// the order given. The tree refers to the strands and their fur's vertices without owning them:
/// rebuild it after they change. Queries are const and may run on several threads at once.
class YMavoStrandSegmentBVH {
public:
    /// One segment: the position of its strand in strands() and its index s (vertices s, s + 1).
    struct SegmentInfo {
        std::uint32_t strand;
        std::uint32_t segment;
    };

    YMavoStrandSegmentBVH() = default;
    YMavoStrandSegmentBVH(const YMavoStrandSegmentBVH&) = delete;
    YMavoStrandSegmentBVH& operator=(const YMavoStrandSegmentBVH&) = delete;

    /// Rebuilds over a fur's strands: all, the enabled ones, or with densityScale above 0 the
    /// enabled ones inside the display density range.
    void build(const YMavoFur::StrandList& strands, bool enabledOnly, float densityScale);
    /// Rebuilds over exactly the given strands, which must share one vertex count (else an error
    /// is written and the tree stays empty).
    void build(const YMavoStrand* const* strands, unsigned long count);
    /// Empties the tree.
    void clear();

    /// The segment nearest to the point and its squared distance; false for an empty tree.
    bool nearestSegment(SegmentInfo& info, float& distanceSquared, const Yvec3<float>& point) const;
    /// (overlap length, position) of the listed strands that come within the radius of the given
    /// strand, summed over segment pairs and sorted by position. With higherIndicesOnly only
    /// strands of a higher fur index than the given one count.
    void nearestStrands(std::vector<std::pair<double, unsigned long>>& result, const YMavoStrand& strand,
                        float radius, bool higherIndicesOnly) const;
    /// Replaces `triplets` by the symmetric similarity graph: each strand's numNgbs best
    /// neighbours (found at its first numSearchVertices vertices) and then its further root
    /// neighbours at a tenth of their weight; each pair once, row <= column, sorted.
    void buildSimilarityGraph(std::vector<YMavoTriplet>& triplets, unsigned int numNgbs, float radius,
                              float rootTipBias, bool weightByVertexIndex,
                              unsigned long numSearchVertices) const;

    /// Overlap length of the segments s0 -> s1 and t0 -> t1 within the radius (squared): for two
    /// parallel segments whose lines are closer than the radius, the length they share.
    static double PairOverlap(const Yvec3<float>& s0, const Yvec3<float>& s1, const Yvec3<float>& t0,
                              const Yvec3<float>& t1, double radiusSq);

    const YMavoBVH::BVH& bvh() const { return m_bvh; }
    /// The listed strands, in the order given.
    const std::vector<const YMavoStrand*>& strands() const { return m_strands; }
    /// One entry per tree item, in the tree's leaf order.
    const YMavoBVH::BVHArray<SegmentInfo>& segments() const { return m_segments; }
    /// Vertex count of the first strand given; 0 when the build got no strand.
    std::uint64_t numVerticesPerStrand() const { return m_numVerticesPerStrand; }
    bool empty() const { return m_bvh.empty(); }

    /// Vertex v of the strand at position p.
    const Yvec3<float>& vertex(std::uint32_t p, std::uint64_t v) const { return m_strands[p]->vertices()[v]; }

private:
    void buildListed(std::vector<const YMavoStrand*> listed, std::uint64_t numVertices);

    YMavoBVH::BVH m_bvh;
    std::vector<const YMavoStrand*> m_strands;
    YMavoBVH::BVHArray<SegmentInfo> m_segments;
    std::uint64_t m_numVerticesPerStrand = 0;
};
