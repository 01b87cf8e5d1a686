#pragma once
// Vertex correspondences of the vertex-copy node: the stored vertex-set arrays (which vertices of a
// shape take part in a binding) and the matchers that pair the vertices of two shapes by position
// or by index. The map is indexed by side A, the shape with fewer vertices (the source when both
// have as many); entry k is the side-B vertex paired with A vertex k, or -1.

#include <orvo/Ybbox3.h>
#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <vector>

class Yfrange_bv;

namespace ymVertCopy {

/// One vertex of a side during position matching.
struct vert_t {
    double pos[3];   ///< position in the matching space
    double best;     ///< +max while free, squared distance to the partner once matched, -max outside the set
    vert_t* next;    ///< next record of the queue (side A) or of a hash chain (side B)
    int match;       ///< partner on the other side, -1 when none
};

/// The stored vertex-set array naming no vertex at all.
constexpr int kNoVertex = 2147483647;

/// Records for `n` points, carried into the matching space by `m` when it is not null ((p, 1)·m,
/// divided by the fourth component): free, unmatched, unlinked.
std::vector<vert_t> makeRecords(const Yvec3<double>* points, int n, const Yhmat3<double>* m);

/// The padded bounding box of the records' positions (empty without records). Each axis grows by the
/// largest of its extent·2^-16, (|min| + |max|)·2^-24 and the smallest normal double, so that the
/// box is never flat.
void _calcbounds(Ybbox3<double>& box, const std::vector<vert_t>& records);

/// The box both sides are matched in: the union of their padded bounds.
Ybbox3<double> matchingBox(const std::vector<vert_t>& A, const std::vector<vert_t>& B);

/// Bucket count of the spatial hash over a box of `size` with cells of `cell`: about the cell count,
/// at most `limit`, at least 30, even, and such that the residues of the hash multipliers and their
/// complements are distinct and pairwise coprime.
int _calchashsz(const Yvec3<double>& size, float cell, int limit);

/// Marks in `bits` the vertices below `n` that the stored vertex-set array `tokens` names (empty
/// bits when the array is empty). Ranges are cut at the vertex count, so the work is linear in the
/// vertices named, whatever the tokens hold.
void decodeVertSet(Yfrange_bv& bits, int n, const int* tokens, int ntokens);

/// Applies a stored vertex set to `records`: with no tokens nothing changes and the answer is false;
/// otherwise the records outside the set get best = -max, those inside +max, and the answer is true
/// when the set leaves some record out.
bool useVertSet(std::vector<vert_t>& records, const int* tokens, int ntokens);

/// The stored vertex-set array of the marked vertices below `n`: empty for all of them, the single
/// entry kNoVertex for none.
std::vector<int> encodeVertSet(const Yfrange_bv& marks, int n);

/// Pairs A's records with B's by position within the tolerance (`maxdist`, or 1/100 of the summed
/// extents of `box` when it is negative), searching a radius that doubles per pass; records whose
/// best is negative take no part. `restrictedA` says a vertex set left some A records out (the queue
/// then holds only the others). Returns the map, without trailing -1 entries.
std::vector<int> matchByPosition(std::vector<vert_t>& A, bool restrictedA, std::vector<vert_t>& B,
                                 const Ybbox3<double>& box, double maxdist);

/// Pairs vertex k with vertex k where both records take part (best not negative); the map, without
/// trailing -1 entries.
std::vector<int> matchByIndex(const std::vector<vert_t>& A, const std::vector<vert_t>& B);

/// The map of the records as stored: entry k is A record k's partner, up to the last one paired.
std::vector<int> storedMap(const std::vector<vert_t>& A);

/// Reads a stored vertex map of `length` entries between a source of S vertices and a driven shape
/// of D vertices, calling pair(source vertex, driven vertex) for each pair it names: indexed by the
/// driven side when D < S, by the source side otherwise. Entries past the indexing side's count and
/// entries that name no vertex of the other side (negative ones included) give no pair.
template <class Pair>
void forEachMapPair(const int* map, unsigned length, int S, int D, Pair pair) {
    if (S <= 0 || D <= 0 || map == nullptr) return;
    if (D < S) {
        for (unsigned k = 0; k < unsigned(D) && k < length; ++k)
            if (unsigned(map[k]) < unsigned(S)) pair(map[k], int(k));
    } else {
        for (unsigned k = 0; k < unsigned(S) && k < length; ++k)
            if (unsigned(map[k]) < unsigned(D)) pair(int(k), map[k]);
    }
}

}  // namespace ymVertCopy
