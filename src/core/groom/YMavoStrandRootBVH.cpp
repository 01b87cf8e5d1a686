#include "YMavoStrandRootBVH.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "YMavoStrand.h"

namespace {

// Below this many strands the parallel loops of a build cost more than they save.
constexpr std::size_t ParallelMinimum = 4096;

// Squared distance from the query to root j of the tree, in single precision.
struct RootDistance {
    const Yvec3<float>* roots;

    float operator()(std::uint32_t j, const float* q) const {
        const float dx = roots[j].x - q[0], dy = roots[j].y - q[1], dz = roots[j].z - q[2];
        return dx * dx + dy * dy + dz * dz;
    }
};

// The same, leaving out (largest float) the strands outside the display density range.
struct DensityScaledRootDistance {
    RootDistance distance;
    YMavoStrand* const* strands;
    std::uint64_t numFurStrands;
    float scale;

    float operator()(std::uint32_t j, const float* q) const {
        if (!YMavoFur::StrandIsInDensityScaleDisplayRange(scale, strands[j]->index(), numFurStrands)) {
            return std::numeric_limits<float>::max();
        }
        return distance(j, q);
    }
};

// Runs `search` with the distance that the density scale asks for. A scale of 0 is a fur that
// shows no strand (as it is drawn and re-rooted), not one without a scale: only a negative scale
// filters nothing (a scale that is not a number shows nothing, as it does there).
template <class Search>
auto withDistance(const std::vector<YMavoStrand*>& strands, const std::vector<Yvec3<float>>& roots,
                  std::uint64_t numFurStrands, float densityScale, const Search& search) {
    const RootDistance plain{roots.data()};
    if (!(densityScale < 0.0f)) {
        return search(DensityScaledRootDistance{plain, strands.data(), numFurStrands, densityScale});
    }
    return search(plain);
}

// The records of a query between calls, so that repeated queries do not allocate.
std::vector<YMavoBVH::SearchRecord>& scratchRecords() {
    thread_local std::vector<YMavoBVH::SearchRecord> records;
    return records;
}

// Sorts by distance, then tree position. The distances are never negative, so the order of their
// bits is theirs and one 64-bit key per record, (distance bits << 32) | position, sorts both at once
// and much faster than comparing the two fields.
void sortByDistanceThenPosition(std::vector<YMavoBVH::SearchRecord>& records) {
    thread_local std::vector<std::uint64_t> keys;
    const std::size_t n = records.size();
    keys.resize(n);
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t bits;
        std::memcpy(&bits, &records[i].distSq, sizeof bits);
        keys[i] = (std::uint64_t(bits) << 32) | std::uint32_t(records[i].index);
    }
    std::sort(keys.begin(), keys.end());
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t bits = std::uint32_t(keys[i] >> 32);
        std::memcpy(&records[i].distSq, &bits, sizeof bits);
        records[i].index = std::int32_t(keys[i] & 0xFFFFFFFFu);
    }
}

// Largest count the fixed list of orderedRootSearch holds; larger counts take the general search.
constexpr int OrderedListCapacity = 64;

// YMavoBVH::FindNearestOrdered over the plain root distance, to the same outcome and list: the same
// traversal admits the same nodes and every root of a visited leaf is weighed by the same rules in
// the same order. What differs is the bookkeeping: the list sits in a fixed buffer, one bound (the
// radius, then the farthest kept) admits both nodes and roots, four roots are measured at a time
// (each lane in the scalar order of terms, so to the bit), and a block with no root under the
// bound only lowers the nearest distance left out. The strand pointers of roots taken in are
// fetched ahead, as the caller reads them next.
using StrandRootSearchNode = YMavoStrandRootBVH::SearchNode;

YMavoBVH::OrderedSearch orderedRootSearch(std::vector<YMavoBVH::SearchRecord>& records,
                                          const YMavoBVH::BVH& bvh, const StrandRootSearchNode* searchNodes,
                                          const Yvec3<float>* roots, YMavoStrand* const* strands,
                                          const Yvec3<float>& p, float maxDist, int maxCount) {
    using YMavoBVH::OrderedSearch;
    records.clear();
    const float* q = p.data();
    if (bvh.empty() || !std::isfinite(q[0]) || !std::isfinite(q[1]) || !std::isfinite(q[2]) || maxCount < 1) {
        return OrderedSearch::Empty;
    }
    const int k = maxCount;
    const float farthest = std::numeric_limits<float>::max();
    const float radius2 = maxDist > 0.0f ? std::min(maxDist * maxDist, farthest) : farthest;
    // Nodes are admitted at d <= radius2 (the roots below it only): the node bound is the next float
    // above, the same test as one strict comparison.
    const float nodeRadius = std::nextafter(radius2, std::numeric_limits<float>::infinity());
    // The list as keys (distance bits << 32) | position: distances are never negative, so the
    // keys' order is the order by distance, then position, in one integer comparison.
    std::uint64_t list[OrderedListCapacity];
    int size = 0;
    float farthestKept = farthest;  // the distance of list[k - 1] once the list is full
    float nearestOut = farthest;
    // Roots are taken while d < rootBound, nodes searched while d < nodeBound.
    float rootBound = radius2, nodeBound = nodeRadius;

    const auto take = [&](std::uint32_t j, float d) {
        if (!(d < radius2)) return;
        if (size == k) {
            if (!(d < farthestKept)) {
                nearestOut = std::min(nearestOut, d);
                return;
            }
            nearestOut = std::min(nearestOut, farthestKept);
            --size;
        }
        std::uint32_t bits;
        std::memcpy(&bits, &d, sizeof bits);
        const std::uint64_t key = (std::uint64_t(bits) << 32) | j;
        int at = size++;
        while (at > 0 && key < list[at - 1]) {
            list[at] = list[at - 1];
            --at;
        }
        list[at] = key;
        __builtin_prefetch(strands + j);
        if (size == k) {
            const std::uint32_t back = std::uint32_t(list[k - 1] >> 32);
            std::memcpy(&farthestKept, &back, sizeof back);
            rootBound = std::min(radius2, farthestKept);
            nodeBound = std::min(nodeRadius, farthestKept);
        }
    };
    const auto distance = [&](std::uint32_t j) {
        const float dx = roots[j].x - q[0], dy = roots[j].y - q[1], dz = roots[j].z - q[2];
        return dx * dx + dy * dy + dz * dz;
    };
#if defined(__SSE2__)
    const __m128 qx = _mm_set1_ps(q[0]), qy = _mm_set1_ps(q[1]), qz = _mm_set1_ps(q[2]);
    const __m128 radius2v = _mm_set1_ps(radius2);
#endif
    const auto leaf = [&](std::uint32_t first, std::uint32_t end) {
        // A leaf's roots span a few cache lines, all needed: ask for them at once.
        const char* from = reinterpret_cast<const char*>(roots + first);
        const char* to = reinterpret_cast<const char*>(roots + end);
        for (const char* line = from; line < to; line += 64) __builtin_prefetch(line);
        std::uint32_t j = first;
#if defined(__SSE2__)
        for (; j + 4 <= end; j += 4) {
            // Roots j..j+3 are 12 consecutive floats: x0 y0 z0 x1 | y1 z1 x2 y2 | z2 x3 y3 z3.
            const float* r = &roots[j].x;
            const __m128 a = _mm_loadu_ps(r), b = _mm_loadu_ps(r + 4), c = _mm_loadu_ps(r + 8);
            const __m128 x =
                _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
            const __m128 y =
                _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                               _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 z =
                _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                               _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
            const __m128 dx = _mm_sub_ps(x, qx), dy = _mm_sub_ps(y, qy), dz = _mm_sub_ps(z, qz);
            const __m128 d =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
            alignas(16) float ds[4];
            _mm_store_ps(ds, d);
            if (_mm_movemask_ps(_mm_cmplt_ps(d, _mm_set1_ps(rootBound))) == 0) {
                // Nothing taken: with a full list the roots inside the radius are left out.
                const int inside = _mm_movemask_ps(_mm_cmplt_ps(d, radius2v));
                for (int l = 0; l < 4; ++l)
                    if (inside & (1 << l)) nearestOut = std::min(nearestOut, ds[l]);
                continue;
            }
            for (int l = 0; l < 4; ++l) take(j + std::uint32_t(l), ds[l]);
        }
#endif
        for (; j < end; ++j) take(j, distance(j));
    };
    // YMavoBVH's depth-first order: the nearer child (the right one on a tie) at once, the farther
    // pushed, a pushed node dropped when it is no longer admitted as it is popped.
    const YMavoBVH::detail::BoxDistance<float> boxDistance(q);
    struct Pending {
        YMavoBVH::Node node;
        float distSq;
    };
    Pending stack[YMavoBVH::detail::SearchStackSize];
    int top = 0;
    YMavoBVH::Node current = bvh.nodes[0];
    for (;;) {
        if (current.isLeaf()) {
            leaf(current.begin(), current.end());
        } else {
            const StrandRootSearchNode& s = searchNodes[current.left() - 1];
            YMavoBVH::Node nearChild = s.children[1], farChild = s.children[0];
            float nearD = boxDistance(s.boxes + 6), farD = boxDistance(s.boxes);
            if (farD < nearD) {
                std::swap(nearChild, farChild);
                std::swap(nearD, farD);
            }
            if (farD < nodeBound) {
                stack[top++] = Pending{farChild, farD};
                if (!farChild.isLeaf()) __builtin_prefetch(&searchNodes[farChild.left() - 1]);
            }
            if (nearD < nodeBound) {
                current = nearChild;
                continue;
            }
        }
        while (top > 0 && !(stack[top - 1].distSq < nodeBound)) --top;
        if (top == 0) break;
        current = stack[--top].node;
    }
    if (size == 0) return OrderedSearch::Empty;
    records.resize(std::size_t(size));
    for (int i = 0; i < size; ++i) {
        const std::uint32_t bits = std::uint32_t(list[i] >> 32);
        std::memcpy(&records[std::size_t(i)].distSq, &bits, sizeof bits);
        records[std::size_t(i)].index = std::int32_t(list[i] & 0xFFFFFFFFu);
    }
    if (size == k && !(farthestKept < nearestOut)) return OrderedSearch::Tied;
    return OrderedSearch::Found;
}

bool isFinite(const Yvec3<float>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void YMavoStrandRootBVH::clear() {
    YMavoBVH::Clear(m_bvh);
    std::vector<SearchNode>().swap(m_searchNodes);
    std::vector<YMavoStrand*>().swap(m_strands);
    std::vector<Yvec3<float>>().swap(m_roots);
    m_numFurStrands = 0;
}

void YMavoStrandRootBVH::build(const YMavoFur::StrandList& strands, bool enabledOnly) {
    clear();
    if (strands.empty()) return;
    m_numFurStrands = strands.size();

    std::vector<YMavoStrand*> source;
    source.reserve(strands.size());
    for (YMavoStrand* s : strands) {
        if (!enabledOnly || s->isEnabled()) source.push_back(s);
    }
    const std::size_t count = source.size();
    std::vector<Yvec3<float>> sourceRoots(count);
#pragma omp parallel for schedule(static) if (count >= ParallelMinimum)
    for (std::size_t i = 0; i < count; ++i) sourceRoots[i] = source[i]->vertices()[0];

    // A root that is not finite is never nearer than anything, so it stays out of the tree
    // (the hierarchy refuses such points).
    std::size_t kept = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (!isFinite(sourceRoots[i])) continue;
        source[kept] = source[i];
        sourceRoots[kept] = sourceRoots[i];
        ++kept;
    }
    source.resize(kept);
    sourceRoots.resize(kept);
    if (kept == 0 || !YMavoBVH::BuildFromPoints(m_bvh, &sourceRoots[0].x, 3, kept, 16)) {
        YMavoBVH::Clear(m_bvh);
        return;
    }

    // Each interior node's children beside it, for the sorted search; only for a pre-order layout,
    // where node i's left child is i + 1 and so the node a child record names is found again.
    const std::size_t nodeCount = m_bvh.nodes.size();
    bool preOrder = true;
    for (std::size_t i = 0; i < nodeCount && preOrder; ++i) {
        const YMavoBVH::Node& n = m_bvh.nodes[i];
        preOrder = n.isLeaf() || (n.left() == i + 1 && n.right() < nodeCount);
    }
    if (preOrder) {
        m_searchNodes.resize(nodeCount);
#pragma omp parallel for schedule(static) if (nodeCount >= ParallelMinimum)
        for (std::size_t i = 0; i < nodeCount; ++i) {
            const YMavoBVH::Node& n = m_bvh.nodes[i];
            if (n.isLeaf()) continue;
            SearchNode& sn = m_searchNodes[i];
            std::memcpy(sn.boxes, &m_bvh.bboxes[6 * std::size_t(n.left())], 6 * sizeof(float));
            std::memcpy(sn.boxes + 6, &m_bvh.bboxes[6 * std::size_t(n.right())], 6 * sizeof(float));
            sn.children[0] = m_bvh.nodes[n.left()];
            sn.children[1] = m_bvh.nodes[n.right()];
        }
    }

    // Leaf order, so that a leaf's roots are contiguous.
    m_strands.resize(kept);
    m_roots.resize(kept);
    const std::uint64_t* order = m_bvh.indices.data();
#pragma omp parallel for schedule(static) if (kept >= ParallelMinimum)
    for (std::size_t i = 0; i < kept; ++i) {
        m_strands[i] = source[order[i]];
        m_roots[i] = sourceRoots[order[i]];
    }
}

bool YMavoStrandRootBVH::nearestStrand(YMavoStrandSearchResult& out, const Yvec3<float>& p,
                                       float densityScale) const {
    if (m_bvh.empty()) return false;
    YMavoBVH::SearchRecord best;
    const bool found = withDistance(
        m_strands, m_roots, m_numFurStrands, densityScale,
        [&](const auto& distance) { return YMavoBVH::FindNearest(best, distance, m_bvh, p.data()); });
    if (!found) return false;
    out.strand = m_strands[std::size_t(best.index)];
    out.distanceSquared = best.distSq;
    return true;
}

bool YMavoStrandRootBVH::nearestStrand(YMavoStrand*& out, const Yvec3<float>& p, float densityScale) const {
    YMavoStrandSearchResult result;
    if (!nearestStrand(result, p, densityScale)) return false;
    out = result.strand;
    return true;
}

bool YMavoStrandRootBVH::findNearest(std::vector<YMavoBVH::SearchRecord>& records, const Yvec3<float>& p,
                                     float radius, int maxCount, bool sort, float densityScale) const {
    records.clear();
    if (m_bvh.empty()) return false;
    // A sorted count-limited search keeps a sorted list; only where the farthest strand kept ties
    // with one left out does the heap search decide, as it always has.
    if (sort && maxCount >= 1 && std::size_t(maxCount) < m_roots.size()) {
        const YMavoBVH::OrderedSearch o =
            densityScale < 0.0f && maxCount <= OrderedListCapacity && !m_searchNodes.empty()
                ? orderedRootSearch(records, m_bvh, m_searchNodes.data(), m_roots.data(), m_strands.data(), p,
                                    radius, maxCount)
                : withDistance(m_strands, m_roots, m_numFurStrands, densityScale, [&](const auto& distance) {
                      return YMavoBVH::FindNearestOrdered(records, distance, m_bvh, p.data(), radius,
                                                          maxCount);
                  });
        if (o != YMavoBVH::OrderedSearch::Tied) return o == YMavoBVH::OrderedSearch::Found;
    }
    const bool found =
        withDistance(m_strands, m_roots, m_numFurStrands, densityScale, [&](const auto& distance) {
            return YMavoBVH::FindNearest(records, distance, m_bvh, p.data(), radius, maxCount, false);
        });
    if (found && sort) sortByDistanceThenPosition(records);
    return found;
}

bool YMavoStrandRootBVH::nearestStrands(std::vector<YMavoStrandSearchResult>& out, const Yvec3<float>& p,
                                        float radius, int maxCount, bool sort, float densityScale) const {
    std::vector<YMavoBVH::SearchRecord>& records = scratchRecords();
    if (!findNearest(records, p, radius, maxCount, sort, densityScale)) return false;
    for (const YMavoBVH::SearchRecord& r : records) {
        out.push_back(YMavoStrandSearchResult{m_strands[std::size_t(r.index)], r.distSq});
    }
    return true;
}

bool YMavoStrandRootBVH::nearestStrands(std::vector<YMavoStrand*>& out, const Yvec3<float>& p, float radius,
                                        int maxCount, bool sort, float densityScale) const {
    std::vector<YMavoBVH::SearchRecord>& records = scratchRecords();
    if (!findNearest(records, p, radius, maxCount, sort, densityScale)) return false;
    for (const YMavoBVH::SearchRecord& r : records) out.push_back(m_strands[std::size_t(r.index)]);
    return true;
}
