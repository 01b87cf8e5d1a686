// The strand similarity graph of the segment tree.

#include <ygmath/Ymath.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include "YMavoStrand.h"
#include "YMavoStrandSegmentBVH.h"
#include "detail/YMavoStrandSegmentBVHDetail.h"

namespace Detail = YMavoStrandSegmentBVHDetail;

namespace {

constexpr std::uint32_t EmptySlot = 0xFFFFFFFFu;

// A strand found near another: its position and the search vertex that found it.
struct Candidate {
    std::uint32_t strand;
    std::uint32_t vertex;
};

// A distinct candidate with its pair weight; rootNeighbour when its root was among the nearest.
struct Scored {
    std::uint32_t strand;
    float weight;
    bool rootNeighbour;
};

bool SortByWeight(const Scored& a, const Scored& b) {
    return a.weight > b.weight;
}

bool SortTriplets(const YMavoTriplet& a, const YMavoTriplet& b) {
    return a.row < b.row || (a.row == b.row && a.column < b.column);
}

// Per-vertex weights from the root-tip bias: a positive bias weights the tip more, a negative one
// the root; 0 weights every vertex 1.
std::vector<float> vertexWeights(std::size_t n, float bias) {
    std::vector<float> w(n);
    const float base = bias >= 0.0f ? 1.0f - bias : 1.0f;
    for (std::size_t v = 0; v < n; ++v) {
        w[v] = std::max(0.0f, base + bias * float(v) / float(n - 1));
    }
    return w;
}

}  // namespace

void YMavoStrandSegmentBVH::buildSimilarityGraph(std::vector<YMavoTriplet>& triplets, unsigned int numNgbs,
                                                 float radius, float rootTipBias, bool weightByVertexIndex,
                                                 unsigned long numSearchVertices) const {
    triplets.clear();
    const std::size_t strandCount = m_strands.size();
    const std::size_t n = m_numVerticesPerStrand;
    // No neighbour asked for gives no pair, as an empty tree does.
    if (m_bvh.empty() || numNgbs == 0) return;
    const std::size_t K = numNgbs;
    std::size_t J = std::min<std::size_t>(numSearchVertices, n);
    if (J == 0) J = 1;
    const std::vector<float> vw = vertexWeights(n, rootTipBias);
    const float radiusSq = radius * radius;
    // K comes from the user and may exceed the groom by far. A search over a tree of no more than
    // K items finds every item (a count of 0 asks for all), and a strand fills at most one slot per
    // distinct candidate strand: sized by what can be found, the buffers stay within the groom's
    // size and the graph is the same for every K.
    const std::size_t items = m_bvh.indices.size();
    const std::size_t perSearch = std::min(K, items);
    const std::int32_t searchCount = K >= items ? 0 : std::int32_t(K);
    const std::size_t slots = std::min(2 * K, strandCount);
    triplets.assign(slots * strandCount, YMavoTriplet{EmptySlot, EmptySlot, 0.0});

#pragma omp parallel
    {
        std::vector<Candidate> candidates;
        candidates.reserve(perSearch * J);
        std::vector<YMavoBVH::SearchRecord> records;
        std::vector<Scored> scored;

#pragma omp for schedule(dynamic, 1)
        for (std::size_t i = 0; i < strandCount; ++i) {
            const Yvec3<float>* q = m_strands[i]->vertices();
            candidates.clear();

            // The strands with the nearest roots, then those with segments nearest to each further
            // search vertex.
            for (std::size_t j = 0; j < J; ++j) {
                bool found;
                if (j == 0) {
                    const auto rootDistance = [this](std::uint32_t t, const float* x) {
                        const SegmentInfo& s = m_segments[t];
                        if (s.segment != 0) return std::numeric_limits<float>::max();
                        return (vertex(s.strand, 0) - Yvec3<float>(x[0], x[1], x[2])).length2();
                    };
                    found = YMavoBVH::FindNearest(records, rootDistance, m_bvh, q[0].data(), 0.0f,
                                                  searchCount, false);
                } else {
                    const auto segmentDistance = [this](std::uint32_t t, const float* x) {
                        const SegmentInfo& s = m_segments[t];
                        return Detail::PointSegmentDistSq(Yvec3<float>(x[0], x[1], x[2]),
                                                          vertex(s.strand, s.segment),
                                                          vertex(s.strand, s.segment + 1));
                    };
                    found = YMavoBVH::FindNearest(records, segmentDistance, m_bvh, q[j].data(), 0.0f,
                                                  searchCount, false);
                }
                if (!found) continue;
                for (const YMavoBVH::SearchRecord& r : records) {
                    candidates.push_back(
                        Candidate{m_segments[std::size_t(r.index)].strand, std::uint32_t(j)});
                }
            }
            std::sort(candidates.begin(), candidates.end(), [](const Candidate& a, const Candidate& b) {
                return a.strand < b.strand || (a.strand == b.strand && a.vertex < b.vertex);
            });

            // Pair weight of each distinct candidate c over the vertices of strand i.
            scored.clear();
            for (std::size_t k = 0; k < candidates.size();) {
                const std::uint32_t c = candidates[k].strand;
                const bool fromRoot = candidates[k].vertex == 0;
                while (k < candidates.size() && candidates[k].strand == c) ++k;

                const Yvec3<float>* P = m_strands[c]->vertices();
                float sum = 0.0f;
                for (std::size_t v = 0; v < n; ++v) {
                    if (!(vw[v] > 0.0f)) continue;
                    // The nearest segment of c, of equal distances the lowest. A segment of zero
                    // length has no direction: it takes no part, which leaves the nearest distance
                    // unchanged since its point ends a neighbouring segment.
                    float best = std::numeric_limits<float>::infinity();
                    std::size_t bestSegment = n;
                    for (std::size_t s = 0; s + 1 < n; ++s) {
                        if (P[s + 1] == P[s]) continue;
                        const float d2 = Detail::PointSegmentDistSq(q[v], P[s], P[s + 1]);
                        if (d2 < best) {
                            best = d2;
                            bestSegment = s;
                        }
                    }
                    if (bestSegment == n) continue;
                    const float closeness = 1.0f - best / radiusSq;
                    if (!(closeness > 0.0f)) continue;
                    Yvec3<float> tangent = q[std::min(v + 1, n - 1)] - q[v == 0 ? 0 : v - 1];
                    tangent /= tangent.length() + Ymath<float>::Min;
                    const Yvec3<float> d = P[bestSegment + 1] - P[bestSegment];
                    const float a = y_dot(tangent, d);
                    float cos2 = (a > 0.0f ? a * a : 0.0f) / d.length2();
                    if (weightByVertexIndex) cos2 *= float(v + 1);
                    const float k2 = closeness * closeness;
                    sum += cos2 * vw[v] * (k2 * k2);
                }
                if (weightByVertexIndex) {
                    scored.push_back(Scored{c, float(2.0 / (double(n) * double(n)) * double(sum)), false});
                } else {
                    scored.push_back(Scored{c, sum / float(n), fromRoot});
                }
            }
            std::sort(scored.begin(), scored.end(), SortByWeight);

            // The K best, then further root neighbours at a tenth of their weight.
            YMavoTriplet* slot = &triplets[slots * i];
            YMavoTriplet* const slotEnd = slot + slots;
            const std::uint32_t self = std::uint32_t(i);
            for (std::size_t k = 0; k < scored.size() && slot < slotEnd; ++k) {
                double w = double(scored[k].weight);
                if (k >= K) {
                    if (!scored[k].rootNeighbour) continue;
                    w *= 0.1;
                }
                const std::uint32_t c = scored[k].strand;
                *slot++ = YMavoTriplet{std::min(c, self), std::max(c, self), w};
            }
        }
    }

    // Each pair once, with the largest weight it was given; empty slots sort last and go.
    std::sort(triplets.begin(), triplets.end(), SortTriplets);
    std::size_t merged = 0;
    for (std::size_t i = 0;
         i < triplets.size() && triplets[i].row != EmptySlot && triplets[i].column != EmptySlot;) {
        YMavoTriplet run = triplets[i];
        for (++i; i < triplets.size() && triplets[i].row == run.row && triplets[i].column == run.column;
             ++i) {
            run.weight = std::max(run.weight, triplets[i].weight);
        }
        triplets[merged++] = run;
    }
    triplets.resize(merged);
}
