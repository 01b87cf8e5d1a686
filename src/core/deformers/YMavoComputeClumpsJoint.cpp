/*
 * Clusters the strands of two grooms together so that corresponding strands receive the same clump
 * id. Each groom yields its own similarity graph; B's strands are then paired with A's by root
 * position on A's surface, and B's graph is rewritten in A's strand positions. Edges present in
 * both graphs are strengthened, the merged graph is clustered once, and the labels are written
 * back to both grooms through the pairing. This relies on both surfaces having the same topology,
 * since B's root faces are looked up on A. A separate routine fills missing clump curves from the
 * nearest curve present.
 */
#include <solvers/YSpectralClustering.h>

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

#include "YMavoBVH.h"
#include "YMavoClump.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"
#include "YMavoSubd.h"
#include "YMavoSubdPatchEval.h"

namespace YMavoClump {

namespace {

// Marks a strand without a counterpart as well as a search without a result. It exceeds any strand
// position, so the range checks on mapped values reject it too.
constexpr std::uint32_t NoPartner = 0xFFFFFFFFu;

// Same face count, same corner count and the same face-vertex lists.
bool SameTopology(const YMavoSubd& a, const YMavoSubd& b) {
    if (a.numFaces() != b.numFaces()) return false;
    if (a.faceOffsets.empty()) return true;
    // Offsets carry a flag in IrregularBit, which has to be stripped before they are used as
    // numbers.
    const std::uint32_t mask = ~YMavoSubd::IrregularBit;
    const std::uint32_t corners = a.faceOffsets.back() & mask;
    if (corners != (b.faceOffsets.back() & mask)) return false;
    const std::size_t firstA = a.faceOffsets.front() & mask, firstB = b.faceOffsets.front() & mask;
    // Checks both ranges before comparing, because std::equal would read past the end of a shorter
    // vertex list.
    if (firstA + corners > a.faceVertices.size() || firstB + corners > b.faceVertices.size()) return false;
    return std::equal(a.faceVertices.begin() + std::ptrdiff_t(firstA),
                      a.faceVertices.begin() + std::ptrdiff_t(firstA + corners),
                      b.faceVertices.begin() + std::ptrdiff_t(firstB));
}

// The nearest point of the partition to q: its id, or NoPartner for an empty partition.
std::uint32_t NearestId(const YMavoBVH::PointsPartition& partition, const Yvec3<float>& q, float& distSq) {
    YMavoBVH::SearchRecord found;
    if (!YMavoBVH::FindNearest(found, partition, partition.bvh, q.data())) return NoPartner;
    distSq = found.distSq;
    // found.index is a position in the partition's own point array, while the stored id names the
    // caller's element. distSq is written only on success.
    return partition.points[std::size_t(found.index)].second;
}

YMavoBVH::PointsPartition Partition(const std::vector<Yvec3<float>>& points) {
    YMavoBVH::PointsPartition partition;
    partition.points.reserve(points.size());
    // Each point carries its input position as id, so a search result can be traced back even if
    // the array order changes.
    for (std::size_t i = 0; i < points.size(); ++i)
        partition.points.emplace_back(points[i], std::uint32_t(i));
    if (!partition.points.empty()) partition.build(16);
    return partition;
}

// The similarity graph of a groom's strands and the strands it lists.
void SimilarityGraph(std::vector<YMavoTriplet>& graph, std::vector<const YMavoStrand*>& strands,
                     const YMavoFur& fur, bool enabledOnly, float radius, unsigned int numNeighbours,
                     float rootTipBias) {
    YMavoStrandSegmentBVH tree;
    tree.build(fur.strands(), enabledOnly, -1.0f);
    tree.buildSimilarityGraph(graph, numNeighbours, radius, rootTipBias, false, 4294967295ul);
    // The tree ends with this function, so its strand list is handed out. Rows and columns of the
    // graph are positions in this list, not strand indices within the groom.
    strands = tree.strands();
}

// Each strand of B takes the strand of A whose root is nearest its root on A's surface: pairs in
// both directions, taken closest first.
void ComputeStrandsPairing(std::vector<std::uint32_t>& mapA, std::vector<std::uint32_t>& mapB,
                           const std::vector<const YMavoStrand*>& strandsA,
                           const std::vector<const YMavoStrand*>& strandsB, const YMavoSubd& subdA) {
    const std::size_t nA = strandsA.size(), nB = strandsB.size();
    std::vector<Yvec3<float>> rootA(nA), rootB(nB);
    // A's roots are used where they are, while B's are moved onto A's surface, so that distances
    // compare places on the same surface even if the grooms are posed differently.
    for (std::size_t i = 0; i < nA; ++i) rootA[i] = strandsA[i]->vertices()[0];
    const long countB = long(nB);
#pragma omp parallel for schedule(static)
    for (long j = 0; j < countB; ++j) rootB[j] = ReprojectStrandRoot(*strandsB[j], subdA);
    const YMavoBVH::PointsPartition partA = Partition(rootA), partB = Partition(rootB);

    // (squared distance, A position | B position << 32); a search that finds nothing leaves no pair.
    using Pair = std::pair<float, std::uint64_t>;
    // Slots are laid out in advance, nA for the searches from A followed by nB for those from B,
    // so each parallel iteration writes its own entry. Entries left at all ones are removed
    // afterwards.
    std::vector<Pair> pairs(nA + nB, Pair(0.0f, ~std::uint64_t(0)));
    const long countA = long(nA);
#pragma omp parallel for schedule(static)
    for (long i = 0; i < countA; ++i) {
        float d = 0.0f;
        const std::uint32_t j = NearestId(partB, rootA[i], d);
        // Both positions fit in one integer: i = 3 and j = 5 become 5 * 2^32 + 3 = 21474836483,
        // which the loop over the sorted pairs splits again.
        if (j != NoPartner) pairs[i] = Pair(d, std::uint64_t(i) | std::uint64_t(j) << 32);
    }
#pragma omp parallel for schedule(static)
    for (long j = 0; j < countB; ++j) {
        float d = 0.0f;
        const std::uint32_t i = NearestId(partA, rootB[j], d);
        if (i != NoPartner) pairs[nA + j] = Pair(d, std::uint64_t(i) | std::uint64_t(j) << 32);
    }
    pairs.erase(std::remove_if(pairs.begin(), pairs.end(),
                               [](const Pair& p) { return p.second == ~std::uint64_t(0); }),
                pairs.end());
    // Orders by distance, then by B position, then by A position, so ties resolve the same way
    // however the threads ran.
    std::sort(pairs.begin(), pairs.end());

    mapA.resize(nA);
    // A strands stand for themselves, which lets both graphs go through the same mapping.
    for (std::size_t i = 0; i < nA; ++i) mapA[i] = std::uint32_t(i);
    mapB.assign(nB, NoPartner);
    for (const Pair& p : pairs) {
        const std::uint32_t i = std::uint32_t(p.second), j = std::uint32_t(p.second >> 32);
        // The first pair seen for a B strand is its closest, and later ones are ignored. If B
        // strand 0 has pairs at 0.09 with A strand 1 and at 0.25 with A strand 2, it gets 1.
        // Several B strands may share one A strand; without strands in A all of them keep
        // NoPartner.
        if (mapB[j] == NoPartner) mapB[j] = mapA[i];
    }
}

// The graph on A's positions: edges mapped, self edges dropped, (smaller, larger), sorted, and
// repeated edges summed.
std::vector<YMavoTriplet> MapGraph(const std::vector<YMavoTriplet>& graph,
                                   const std::vector<std::uint32_t>& map) {
    std::vector<YMavoTriplet> mapped;
    mapped.reserve(graph.size());
    for (const YMavoTriplet& t : graph) {
        if (t.row >= map.size() || t.column >= map.size()) continue;
        const std::uint32_t r = map[t.row], c = map[t.column];
        // Two B strands paired with the same A strand turn the edge between them into a self edge,
        // which says nothing about distinct strands.
        if (r == c || r == NoPartner || c == NoPartner) continue;
        mapped.push_back(YMavoTriplet{std::min(r, c), std::max(r, c), t.weight});
    }
    // Sorting brings repeated edges together for the summing below and provides the order that the
    // merge in ComputeClumpsJoint needs.
    std::sort(mapped.begin(), mapped.end(), CmpTriplets);
    std::size_t out = 0;
    for (std::size_t k = 0; k < mapped.size(); ++k) {
        // Compacts in place; out never passes k, so no unread entry is overwritten. With map {4,
        // 7, 4}, the edges (0, 1) of 0.5 and (2, 1) of 0.25 both become (4, 7) and end as one edge
        // of 0.75.
        if (out > 0 && mapped[out - 1].row == mapped[k].row && mapped[out - 1].column == mapped[k].column)
            mapped[out - 1].weight += mapped[k].weight;
        else
            mapped[out++] = mapped[k];
    }
    mapped.resize(out);
    return mapped;
}

}  // namespace

// Ignores the weight, so two triplets for the same edge compare as equivalent. The merge relies on
// this: neither being smaller means the same edge.
bool CmpTriplets(const YMavoTriplet& a, const YMavoTriplet& b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

// Evaluates the strand's stored face, sub-face and parameters on the given surface, which need not
// be the one it grows on. The strand must have at least one vertex, because the fallback returns
// the first.
Yvec3<float> ReprojectStrandRoot(const YMavoStrand& strand, const YMavoSubd& subd) {
    const YSubdF1Index f = strand.rootSubdF1Index();
    const Yvec2<float>& uv = strand.rootSubdF1Params();
    // A root that names no face of this surface cannot move onto it: it stays where it is.
    if (f.face() >= subd.numFaces() || f.subFace() >= subd.faceCornerCount(f.face()))
        return strand.vertices()[0];
    return YMavoSubdPatchEval(subd, f.face(), f.subFace()).computePoint(uv);
}

bool ComputeClumpsJoint(YMavoFur& furA, YMavoFur& furB, unsigned long numClumps, float radius,
                        unsigned int numNeighbours, float rootTipBias, int bisectMode, bool enabledOnly,
                        const char* attrName) {
    // B's root faces are evaluated on A's surface later, which is only meaningful if face numbers
    // and corners agree.
    if (!SameTopology(furA.subd(), furB.subd())) return false;
    // Both attributes are checked before either groom changes: only an existing attribute of
    // another value type can be refused.
    const char* name = attrName && attrName[0] ? attrName : DefaultAttrName;
    // The untyped lookup finds an attribute of any type, the typed one only int. Found by the
    // first but not by the second means the name is taken by another type; a name found by neither
    // passes.
    const auto* existingA = furA.attributes().findAttribute(name);
    const auto* existingB = furB.attributes().findAttribute(name);
    if ((existingA && !furA.attributes().findAttributeAs<int>(name)) ||
        (existingB && !furB.attributes().findAttributeAs<int>(name))) {
        yMavoMsg << yMavoError << "YMavoClump::ComputeClumpsJoint() - attribute '" << name
                 << "' does not hold int clump ids" << std::endl;
        return false;
    }

    std::vector<YMavoTriplet> graphA, graphB;
    std::vector<const YMavoStrand*> strandsA, strandsB;
    yMavoMsg << yMavoDebug << "YMavoClump::ComputeClumpsJoint() - computing the similarity graph of groom A"
             << std::endl;
    SimilarityGraph(graphA, strandsA, furA, enabledOnly, radius, numNeighbours, rootTipBias);
    yMavoMsg << yMavoDebug << "YMavoClump::ComputeClumpsJoint() - computing the similarity graph of groom B"
             << std::endl;
    SimilarityGraph(graphB, strandsB, furB, enabledOnly, radius, numNeighbours, rootTipBias);

    yMavoMsg << yMavoDebug << "YMavoClump::ComputeClumpsJoint() - pairing the strands" << std::endl;
    std::vector<std::uint32_t> mapA, mapB;
    ComputeStrandsPairing(mapA, mapB, strandsA, strandsB, furA.subd());

    yMavoMsg << yMavoDebug << "YMavoClump::ComputeClumpsJoint() - merging the similarities" << std::endl;
    // A's map is the identity, but the call still matters: it orders the ends of each edge, sums
    // duplicates and sorts, as the merge walk requires.
    std::vector<YMavoTriplet> merged = MapGraph(graphA, mapA);
    const std::vector<YMavoTriplet> mappedB = MapGraph(graphB, mapB);
    // An edge both grooms share is strengthened by B's weight; B's other edges are dropped.
    for (std::size_t a = 0, b = 0; a < merged.size() && b < mappedB.size();) {
        if (CmpTriplets(merged[a], mappedB[b])) {
            ++a;
        } else if (CmpTriplets(mappedB[b], merged[a])) {
            ++b;
        } else {
            // The added 1 means a shared edge with a positive B weight grows, however small that
            // weight is: 0.5 in A and 0.4 in B give 0.5 * 1.4 = 0.7. Edges found only in A keep
            // their weight.
            merged[a].weight *= mappedB[b].weight + 1.0;
            ++a;
            ++b;
        }
    }

    yMavoMsg << yMavoDebug << "YMavoClump::ComputeClumpsJoint() - extracting the clumps" << std::endl;
    const std::size_t nA = strandsA.size();
    std::vector<std::uint32_t> labels(nA, 0);
    // Clusters A's strand positions only, as B's edges are already expressed in them. The clump
    // count is capped before narrowing, since 4294967297 would otherwise wrap to 1.
    YSpectralClustering::ExtractClusters(labels.data(), nA, merged.data(), merged.size(),
                                         std::uint32_t(std::min<unsigned long>(numClumps, 0xFFFFFFFFul)),
                                         static_cast<YSpectralClustering::ClusterBisectionMode>(bisectMode));

    YMavoStrandAttributes::Attribute<int>* idsA = GetAttrClumpId(furA, name);
    YMavoStrandAttributes::Attribute<int>* idsB = GetAttrClumpId(furB, name);
    // Clears ids from an earlier run. Strands that the graphs do not list, and B strands without a
    // partner, keep -1.
    std::fill(idsA->values().begin(), idsA->values().end(), -1);
    std::fill(idsB->values().begin(), idsB->values().end(), -1);
    // Labels are stored by position in the strand list, attribute values by the strand's index in
    // its groom, so index() has to translate between them.
    for (std::size_t i = 0; i < nA; ++i)
        if (mapA[i] < nA) idsA->values()[strandsA[i]->index()] = static_cast<int>(labels[mapA[i]]);
    // A B strand takes the label of its partner in A, which gives a clump the same id in both
    // grooms. NoPartner fails the range test and leaves -1.
    for (std::size_t j = 0; j < strandsB.size(); ++j)
        if (mapB[j] < nA) idsB->values()[strandsB[j]->index()] = static_cast<int>(labels[mapB[j]]);
    return true;
}

void RepairEmptyClumpCurves(const YMavoStrand** curves, const YMavoStrand* const* refCurves,
                            unsigned long count, const YMavoSubd& subd) {
    YMavoBVH::PointsPartition partition;
    // The id is the curve's slot in the array, so a search result leads straight back to the entry
    // to take.
    for (unsigned long c = 0; c < count; ++c)
        if (curves[c]) partition.points.emplace_back(ReprojectStrandRoot(*curves[c], subd), std::uint32_t(c));
    // With no curve present there is nothing to take from, and the array stays as it was.
    if (partition.points.empty()) return;
    partition.build(16);
    // Filled entries are never sources: the partition only holds the curves present before.
    const std::vector<const YMavoStrand*> before(curves, curves + count);
    for (unsigned long c = 0; c < count; ++c) {
        // Slots that are filled, or that have no reference curve to give a position, are left
        // alone; the latter remain null.
        if (curves[c] || !refCurves[c]) continue;
        float d = 0.0f;
        const std::uint32_t source = NearestId(partition, refCurves[c]->vertices()[0], d);
        // Only the pointer is taken, so several slots may end up sharing one strand. The search
        // compares the reference curve's first vertex as it stands with roots evaluated on subd,
        // so reference curves are expected to be rooted on that surface.
        if (source != NoPartner) curves[c] = before[source];
    }
}

}  // namespace YMavoClump
