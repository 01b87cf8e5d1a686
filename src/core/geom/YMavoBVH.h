#pragma once
// Bounding-volume hierarchy over points, boxes or triangles, built in linear time from spatial hash
// keys, with nearest, k-nearest and radius searches of its elements.
//
// The record and its builds are templates over the box precision: the kernels use float, the braid
// kernels double. Element numbers seen by searches are positions in leaf order.

#include <orvo/Yvec3.h>

#include "YLargePageAllocator.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace YMavoBVH {

/// One node: a leaf's range of leaf-order positions, or an interior node's two children.
struct Node {
    static constexpr std::uint32_t LeafBit = 0x80000000u;

    std::uint32_t leftOrBegin;  ///< bit 31 marks a leaf; bits 0-30: first position, or left child
    std::uint32_t rightOrEnd;   ///< one past the leaf's last position, or the right child

    bool isLeaf() const { return (leftOrBegin & LeafBit) != 0; }
    std::uint32_t begin() const { return leftOrBegin & ~LeafBit; }
    std::uint32_t end() const { return rightOrEnd; }
    std::uint32_t left() const { return leftOrBegin; }
    std::uint32_t right() const { return rightOrEnd; }
};
static_assert(sizeof(Node) == 8, "a node is two 32-bit words");

/// Exclusive bound of the element count: positions travel in 31-bit node fields.
constexpr std::size_t MaxElements = std::size_t(1) << 31;

/// The hierarchy's arrays. Their storage is not zero-filled when they grow: every entry is written by
/// the build, and on trees of millions of elements a serial zero fill first costs as much as the build
/// steps that run on all threads. Arrays of 2 MB or more ask for huge pages: a build maps and a
/// release unmaps hundreds of megabytes, page by page with 4 KB pages, and searches read the boxes
/// at scattered places.
template <class T>
using BVHArray = std::vector<T, YLargePageAllocator<T>>;

/// The hierarchy record, boxes in precision T.

template <class T>
struct BVHT {
    BVHArray<Node> nodes;             ///< pre-order, node 0 the root; empty for an empty hierarchy
    BVHArray<T> bboxes;               ///< 6 per node: min x, y, z, max x, y, z
    BVHArray<std::uint64_t> indices;  ///< element number at each leaf-order position

    bool empty() const { return nodes.empty(); }
};
using BVH = BVHT<float>;

/// Result of a search: position in leaf order (-1 when nothing was found) and squared distance.
template <class T>
struct SearchRecordT {
    std::int32_t index;
    T distSq;
};
using SearchRecord = SearchRecordT<float>;

/// Heap order of search records: with the standard heap operations the farthest is on top.
inline bool HeapCmp(const SearchRecord& a, const SearchRecord& b) {
    return a.distSq < b.distSq;
}

// Builds return false, leaving the hierarchy empty, when they refuse their input (a message says
// why): counts of MaxElements or more, coordinates that are not finite, or bounds whose extent
// overflows. Leaf size: elements per leaf before a range is split (equal codes always share a leaf).

/// Builds over count points; point i starts at points + i * stride.
template <class T>
bool BuildFromPoints(BVHT<T>& bvh, const T* points, std::size_t stride, std::size_t count,
                     std::size_t leafSize);
/// As BuildFromPoints, and copies the points into leaf order while it fits the boxes: the point at
/// leaf-order position k (element indices[k]) is written, 3 values, to sorted + k * sortedStride,
/// which must hold count positions and must not overlap the points. The hierarchy is the same as
/// BuildFromPoints makes; sorted is left unwritten when the build is refused. A contiguous copy
/// (sortedStride 3) also serves the build as working room before the points are written to it.
template <class T>
bool BuildFromPointsInLeafOrder(BVHT<T>& bvh, const T* points, std::size_t stride, std::size_t count,
                                std::size_t leafSize, T* sorted, std::size_t sortedStride);
/// Builds over count boxes of 6 values each (min xyz, max xyz), keyed by their centres.
template <class T>
bool BuildFromBBoxes(BVHT<T>& bvh, const T* boxes, std::size_t count, std::size_t leafSize);
/// Builds over the boxes of triangleCount triangles (3 vertex numbers each) of 3-value vertices.
template <class T>
bool BuildFromMesh(BVHT<T>& bvh, const T* vertices, const std::uint32_t* triangles, std::size_t triangleCount,
                   std::size_t leafSize);
/// Refits every node box to moved points, keeping the topology; false (and an emptied hierarchy) on
/// coordinates that are not finite.
template <class T>
bool UpdateBBoxes(BVHT<T>& bvh, const T* points, std::size_t stride);
/// Refits every node box to moved element boxes, keeping the topology; false as above.
template <class T>
bool UpdateBBoxes(BVHT<T>& bvh, const T* boxes);
/// Releases all storage; the hierarchy is empty.
template <class T>
void Clear(BVHT<T>& bvh);

/// A point set kept in the leaf order of its hierarchy, so a leaf's points are contiguous.
template <class T>
struct PointsPartitionT {
    using Point = std::pair<Yvec3<T>, std::uint32_t>;  ///< position and the caller's id
    static_assert(sizeof(Point) == 4 * sizeof(T), "points are read with a stride of 4 values");

    std::vector<Point> points;
    BVHT<T> bvh;

    /// Builds the hierarchy over the positions and reorders the points into leaf order; entry k of
    /// bvh.indices keeps the position the k-th point had before.
    bool build(std::size_t leafSize);

    /// Squared distance from the query to point j, so that a partition is its own distance source.
    T operator()(std::uint32_t j, const T* q) const {
        const Yvec3<T>& p = points[j].first;
        const T dx = p.x - q[0], dy = p.y - q[1], dz = p.z - q[2];
        return dx * dx + dy * dy + dz * dz;
    }
};
using PointsPartition = PointsPartitionT<float>;

namespace detail {

// Search stack depth: every interior node splits on a lower one of the 30 code bits than its
// parent, so a pending path holds at most 31 nodes.
constexpr int SearchStackSize = 32;

template <class T>
inline bool IsFinitePoint(const T* q) {
    return std::isfinite(q[0]) && std::isfinite(q[1]) && std::isfinite(q[2]);
}

// A pending node of a search and the squared distance to its box.
template <class T>
struct SearchEntry {
    std::uint32_t node;
    T distSq;
};

// Squared distance from q to the box min xyz, max xyz (0 inside).
template <class T>
inline T BoxDistSq(const T* box, const T* q) {
    T d = 0;
    for (int a = 0; a < 3; ++a) {
        const T c = std::min(std::max(q[a], box[a]), box[a + 3]) - q[a];
        d += c * c;
    }
    return d;
}

// Squared distances from one query to boxes. For float with SSE2 the query sits in the lanes of
// one register; each lane's term and their sum are taken in BoxDistSq's order, so the result is
// the same to the bit (the clamps may differ only in the sign of a zero, which the square drops).
template <class T>
struct BoxDistance {
    const T* q;
    explicit BoxDistance(const T* query) : q(query) {}
    T operator()(const T* box) const { return BoxDistSq(box, q); }
};

#if defined(__SSE2__)
template <>
struct BoxDistance<float> {
    __m128 q;
    explicit BoxDistance(const float* query) : q(_mm_setr_ps(query[0], query[1], query[2], 0.0f)) {}
    float operator()(const float* box) const {
        const __m128 lo = _mm_loadu_ps(box);         // min x, y, z, max x
        const __m128 upper = _mm_loadu_ps(box + 2);  // min z, max x, y, z
        const __m128 hi = _mm_shuffle_ps(upper, upper, _MM_SHUFFLE(3, 3, 2, 1));
        const __m128 c = _mm_sub_ps(_mm_min_ps(_mm_max_ps(q, lo), hi), q);
        const __m128 s = _mm_mul_ps(c, c);
        const __m128 y = _mm_shuffle_ps(s, s, _MM_SHUFFLE(1, 1, 1, 1));
        const __m128 z = _mm_shuffle_ps(s, s, _MM_SHUFFLE(2, 2, 2, 2));
        return _mm_cvtss_f32(_mm_add_ss(_mm_add_ss(s, y), z));
    }
};
#endif

// Restores the max-heap (largest distance on top) after its top is replaced by r.
template <class T>
inline void ReplaceHeapTop(std::vector<SearchRecordT<T>>& heap, const SearchRecordT<T>& r) {
    const std::size_t n = heap.size();
    std::size_t i = 0;
    for (;;) {
        std::size_t c = 2 * i + 1;
        if (c >= n) break;
        if (c + 1 < n && heap[c].distSq < heap[c + 1].distSq) ++c;
        if (!(r.distSq < heap[c].distSq)) break;
        heap[i] = heap[c];
        i = c;
    }
    heap[i] = r;
}

// Depth-first search from the root: leaf(first, end) visits a leaf's positions; admit(d) says
// whether a node whose box lies at squared distance d may still hold a wanted element. The nearer
// child (the right one when both tie) is searched at once and the farther one pushed; a pushed
// node is dropped when it is no longer admitted by the time it is popped.
template <class T, class Admit, class Leaf>
void Traverse(const BVHT<T>& bvh, const T* query, const Admit& admit, const Leaf& leaf) {
    const Node* nodes = bvh.nodes.data();
    const T* boxes = bvh.bboxes.data();
    const BoxDistance<T> boxDistance(query);
    SearchEntry<T> stack[SearchStackSize];
    int top = 0;
    std::uint32_t current = 0;
    for (;;) {
        const Node node = nodes[current];
        if (node.isLeaf()) {
            leaf(node.begin(), node.end());
        } else {
            std::uint32_t nearChild = node.right(), farChild = node.left();
            T nearD = boxDistance(boxes + 6 * std::size_t(nearChild));
            T farD = boxDistance(boxes + 6 * std::size_t(farChild));
            if (farD < nearD) {
                std::swap(nearChild, farChild);
                std::swap(nearD, farD);
            }
            if (admit(farD)) stack[top++] = SearchEntry<T>{farChild, farD};
            if (admit(nearD)) {
                current = nearChild;
                continue;
            }
        }
        while (top > 0 && !admit(stack[top - 1].distSq)) --top;
        if (top == 0) break;
        current = stack[--top].node;
    }
}

// Admits every node within the radius.
struct AdmitAll {
    template <class T>
    bool operator()(T) const {
        return true;
    }
};

}  // namespace detail

/// The radius search, its rules written once. Every element within maxDist of the query (no bound
/// when maxDist <= 0, nor when its square overflows): visit(position, element, distSq) is called for
/// each leaf-order position whose squared distance dist(position, query) is below the squared
/// radius, with the element number the hierarchy keeps there, in the order the search meets them
/// (the order of FindNearest's list without sort). A distance of the largest finite T always stays
/// out, so dist may leave an element out by giving it. A node is searched while its box lies within
/// the radius and admit(d) holds for the box's squared distance d, a bound the visits may narrow as
/// they go. False, nothing visited, when the hierarchy is empty or the query is not finite.
template <class T, class Dist, class Admit, class Visit>
bool ForEachWithin(const BVHT<T>& bvh, const Dist& dist, const T* query, T maxDist, const Admit& admit,
                   const Visit& visit) {
    if (bvh.nodes.empty() || !detail::IsFinitePoint(query)) return false;
    const T farthest = std::numeric_limits<T>::max();
    const T radius2 = maxDist > 0 ? std::min(maxDist * maxDist, farthest) : farthest;
    const std::uint64_t* elements = bvh.indices.data();
    detail::Traverse(
        bvh, query, [&](T d) { return d <= radius2 && admit(d); },
        [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t j = first; j < end; ++j) {
                const T d = dist(j, query);
                if (d < radius2) visit(j, elements[j], d);
            }
        });
    return true;
}

/// ForEachWithin over every node within the radius.
template <class T, class Dist, class Visit>
bool ForEachWithin(const BVHT<T>& bvh, const Dist& dist, const T* query, T maxDist, const Visit& visit) {
    return ForEachWithin(bvh, dist, query, maxDist, detail::AdmitAll(), visit);
}

/// Nearest element to the query; dist(j, query) gives the squared distance of leaf-order element j.
/// Among equal distances the first met wins. False (index -1) when nothing was found, the
/// hierarchy is empty or the query is not finite.
template <class T, class Dist>
bool FindNearest(SearchRecordT<T>& result, const Dist& dist, const BVHT<T>& bvh, const T* query) {
    result.index = -1;
    result.distSq = std::numeric_limits<T>::max();
    if (bvh.nodes.empty() || !detail::IsFinitePoint(query)) return false;
    detail::Traverse(
        bvh, query, [&result](T d) { return d < result.distSq; },
        [&](std::uint32_t first, std::uint32_t end) {
            for (std::uint32_t j = first; j < end; ++j) {
                const T d = dist(j, query);
                if (d < result.distSq) {
                    result.index = static_cast<std::int32_t>(j);
                    result.distSq = d;
                }
            }
        });
    return result.index != -1;
}

/// Up to maxCount elements (all when maxCount < 1) within maxDist of the query (no bound when
/// maxDist <= 0); dist(j, query) gives the squared distance of leaf-order element j, or the largest
/// finite T to leave it out. With sort the list ascends by distance, then position. False when the
/// list is empty.
template <class T, class Dist>
bool FindNearest(std::vector<SearchRecordT<T>>& result, const Dist& dist, const BVHT<T>& bvh, const T* query,
                 T maxDist, std::int32_t maxCount, bool sort) {
    result.clear();
    const bool heapMode = maxCount >= 1 && std::size_t(maxCount) < bvh.indices.size();
    if (!heapMode) {
        ForEachWithin(bvh, dist, query, maxDist, [&result](std::uint32_t j, std::uint64_t, T d) {
            result.push_back(SearchRecordT<T>{static_cast<std::int32_t>(j), d});
        });
    } else {
        result.assign(std::size_t(maxCount), SearchRecordT<T>{-1, std::numeric_limits<T>::max()});
        // A node is worth searching while its box lies nearer than the farthest record kept.
        ForEachWithin(
            bvh, dist, query, maxDist, [&result](T d) { return d < result.front().distSq; },
            [&result](std::uint32_t j, std::uint64_t, T d) {
                if (d < result.front().distSq)
                    detail::ReplaceHeapTop(result, SearchRecordT<T>{static_cast<std::int32_t>(j), d});
            });
        // Slots never filled (all of them when nothing was searched) keep index -1; fill such holes
        // from the back.
        std::size_t end = result.size();
        for (std::size_t i = 0; i < end;) {
            if (result[i].index == -1) {
                result[i] = result[--end];
            } else {
                ++i;
            }
        }
        result.resize(end);
    }
    if (sort) {
        std::sort(result.begin(), result.end(), [](const SearchRecordT<T>& a, const SearchRecordT<T>& b) {
            return a.distSq < b.distSq || (a.distSq == b.distSq && a.index < b.index);
        });
    }
    return !result.empty();
}

/// Outcome of FindNearestOrdered.
enum class OrderedSearch { Empty, Found, Tied };

/// The maxCount (at least 1) nearest elements within maxDist (no bound when maxDist <= 0),
/// ascending by distance, then position: what FindNearest with sort gives, kept in a sorted list
/// instead of a heap, which is faster for small counts as the list grows mostly at its end. Both
/// keep the same distances at every step, so they search the same nodes and meet the same
/// elements; they differ only in which of several records at the farthest distance kept they push
/// out. When an element left out lies exactly as far as the farthest kept, the answer is Tied and
/// the list of no use: the caller asks FindNearest. Empty when nothing was found.
template <class T, class Dist>
OrderedSearch FindNearestOrdered(std::vector<SearchRecordT<T>>& result, const Dist& dist, const BVHT<T>& bvh,
                                 const T* query, T maxDist, std::int32_t maxCount) {
    result.clear();
    if (maxCount < 1) return OrderedSearch::Empty;
    const std::size_t k = std::size_t(maxCount);
    result.reserve(k + 1);
    // The nearest distance of the elements left out (rejected or pushed out).
    T nearestOut = std::numeric_limits<T>::max();
    ForEachWithin(
        bvh, dist, query, maxDist, [&](T d) { return result.size() < k || d < result.back().distSq; },
        [&](std::uint32_t j, std::uint64_t, T d) {
            const SearchRecordT<T> r{static_cast<std::int32_t>(j), d};
            if (result.size() == k) {
                if (!(d < result.back().distSq)) {
                    nearestOut = std::min(nearestOut, d);
                    return;
                }
                nearestOut = std::min(nearestOut, result.back().distSq);
                result.pop_back();
            }
            std::size_t at = result.size();
            result.push_back(r);
            while (at > 0 && (d < result[at - 1].distSq ||
                              (d == result[at - 1].distSq && r.index < result[at - 1].index))) {
                result[at] = result[at - 1];
                --at;
            }
            result[at] = r;
        });
    if (result.empty()) return OrderedSearch::Empty;
    if (result.size() == k && !(result.back().distSq < nearestOut)) return OrderedSearch::Tied;
    return OrderedSearch::Found;
}

extern template bool BuildFromPoints<float>(BVHT<float>&, const float*, std::size_t, std::size_t,
                                            std::size_t);
extern template bool BuildFromPoints<double>(BVHT<double>&, const double*, std::size_t, std::size_t,
                                             std::size_t);
extern template bool BuildFromBBoxes<float>(BVHT<float>&, const float*, std::size_t, std::size_t);
extern template bool BuildFromBBoxes<double>(BVHT<double>&, const double*, std::size_t, std::size_t);
extern template bool BuildFromMesh<float>(BVHT<float>&, const float*, const std::uint32_t*, std::size_t,
                                          std::size_t);
extern template bool BuildFromMesh<double>(BVHT<double>&, const double*, const std::uint32_t*, std::size_t,
                                           std::size_t);
extern template bool UpdateBBoxes<float>(BVHT<float>&, const float*, std::size_t);
extern template bool UpdateBBoxes<double>(BVHT<double>&, const double*, std::size_t);
extern template bool UpdateBBoxes<float>(BVHT<float>&, const float*);
extern template bool UpdateBBoxes<double>(BVHT<double>&, const double*);
extern template void Clear<float>(BVHT<float>&);
extern template void Clear<double>(BVHT<double>&);
extern template struct PointsPartitionT<float>;
extern template struct PointsPartitionT<double>;

}  // namespace YMavoBVH
