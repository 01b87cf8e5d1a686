#include "YMavoBVH.h"

#include <cmath>
#include <memory>
#include <ostream>

#include "YMavoMsg.h"
#include "detail/YMavoBVHBuild.h"

namespace YMavoBVH {

namespace {

// Starts the error line of a refused call.
std::ostream& refusal(const char* fn) {
    return yMavoMsg << yMavoError << "YMavoBVH::" << fn << "() - refused: ";
}

template <class T>
bool isFinite3(const T* p) {
    return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]);
}

bool countAccepted(const char* fn, std::size_t count) {
    if (count < MaxElements) return true;
    refusal(fn) << count << " elements, the limit is " << (MaxElements - 1) << std::endl;
    return false;
}

template <class T>
void emptyArrays(BVHT<T>& bvh) {
    bvh.nodes.clear();
    bvh.bboxes.clear();
    bvh.indices.clear();
}

// Keys from the element positions (position(i, p) writes element i's), sorted (through sortScratch
// when given, room for sortScratchKeys keys), then the tree; the box fit is left to the caller.
template <class T, class Position>
bool buildTopology(BVHT<T>& bvh, const char* fn, const T* mn, const T* mx, std::size_t count,
                   std::size_t leafSize, const Position& position, std::uint64_t* sortScratch = nullptr,
                   std::size_t sortScratchKeys = 0) {
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(mx[a] - mn[a])) {
            refusal(fn) << "the extent of the elements overflows" << std::endl;
            return false;
        }
    }
    const detail::SpatialGrid<T> grid = detail::MakeSpatialGrid(mn, mx);
    detail::ComputeSpatialHashesOf(bvh.indices, grid, count, position);
    detail::SortHashes(bvh.indices, sortScratch, sortScratchKeys);
    detail::InitBVHUsingSpatialHash(bvh.nodes, bvh.indices, leafSize);
    return true;
}

// A box's centre, the position its key is made from.
template <class T>
inline void boxCentre(const T* b, T* c) {
    for (int a = 0; a < 3; ++a) c[a] = (b[a] + b[a + 3]) * T(0.5);
}

template <class T>
void fitToPoints(BVHT<T>& bvh, const T* points, std::size_t stride) {
    detail::FitNodeBoxes(bvh.nodes, bvh.indices, bvh.bboxes, [points, stride](T* box, std::uint32_t, std::uint64_t e) {
        const T* p = points + std::size_t(e) * stride;
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], p[a]);
            box[a + 3] = std::max(box[a + 3], p[a]);
        }
    });
}

template <class T>
void fitToBoxes(BVHT<T>& bvh, const T* boxes) {
    detail::FitNodeBoxes(bvh.nodes, bvh.indices, bvh.bboxes, [boxes](T* box, std::uint32_t, std::uint64_t e) {
        const T* b = boxes + 6 * std::size_t(e);
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], b[a]);
            box[a + 3] = std::max(box[a + 3], b[a + 3]);
        }
    });
}

// Bounds of count elements on all threads: corners(i, lo, hi) widens lo and hi by element i and says
// whether it is finite. The bounds are minima and maxima, the same in any order; a refusal names the
// first element that is not finite, whichever thread met it.
template <class T, class Corners>
bool elementBounds(const char* fn, const char* element, std::size_t count, T* mn, T* mx,
                   const Corners& corners) {
    const T big = std::numeric_limits<T>::max();
    for (int a = 0; a < 3; ++a) {
        mn[a] = big;
        mx[a] = -big;
    }
    std::size_t firstNotFinite = count;
    const std::int64_t n = static_cast<std::int64_t>(count);
#pragma omp parallel if (count >= detail::ParallelMinElements)
    {
        T lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
        std::size_t bad = count;
#pragma omp for schedule(static) nowait
        for (std::int64_t k = 0; k < n; ++k) {
            if (!corners(std::size_t(k), lo, hi) && bad == count) bad = std::size_t(k);
        }
#pragma omp critical(YMavoBVHElementBounds)
        {
            for (int a = 0; a < 3; ++a) {
                mn[a] = std::min(mn[a], lo[a]);
                mx[a] = std::max(mx[a], hi[a]);
            }
            firstNotFinite = std::min(firstNotFinite, bad);
        }
    }
    if (firstNotFinite == count) return true;
    refusal(fn) << element << " " << firstNotFinite << " is not finite" << std::endl;
    return false;
}

template <class T>
bool buildFromBoxes(BVHT<T>& bvh, const char* fn, const char* element, const T* boxes, std::size_t count,
                    std::size_t leafSize) {
    emptyArrays(bvh);
    if (count == 0) return true;
    if (!countAccepted(fn, count)) return false;
    T mn[3], mx[3];
    // The centres are made again where the keys need them rather than kept.
    const bool finite = elementBounds(fn, element, count, mn, mx, [boxes](std::size_t i, T* lo, T* hi) {
        const T* b = boxes + 6 * i;
        T c[3];
        boxCentre(b, c);
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], b[a]);
            hi[a] = std::max(hi[a], b[a + 3]);
        }
        // A finite centre also rules out boxes whose corners are finite but whose sum overflows.
        return isFinite3(b) && isFinite3(b + 3) && isFinite3(c);
    });
    if (!finite) return false;
    if (!buildTopology(bvh, fn, mn, mx, count, leafSize,
                       [boxes](std::size_t i, T* c) { boxCentre(boxes + 6 * i, c); })) {
        emptyArrays(bvh);
        return false;
    }
    fitToBoxes(bvh, boxes);
    return true;
}

}  // namespace

namespace {

// Bounds, keys and tree of count points; the box fit is left to the caller.
template <class T>
bool buildPointTopology(BVHT<T>& bvh, const char* fn, const T* points, std::size_t stride, std::size_t count,
                        std::size_t leafSize, std::uint64_t* sortScratch = nullptr,
                        std::size_t sortScratchKeys = 0) {
    T mn[3], mx[3];
    const bool finite = elementBounds(fn, "point", count, mn, mx, [points, stride](std::size_t i, T* lo, T* hi) {
        const T* p = points + i * stride;
        for (int a = 0; a < 3; ++a) {
            lo[a] = std::min(lo[a], p[a]);
            hi[a] = std::max(hi[a], p[a]);
        }
        return isFinite3(p);
    });
    if (!finite) return false;
    const auto position = [points, stride](std::size_t i, T* p) {
        const T* q = points + i * stride;
        p[0] = q[0];
        p[1] = q[1];
        p[2] = q[2];
    };
    if (!buildTopology(bvh, fn, mn, mx, count, leafSize, position, sortScratch, sortScratchKeys)) {
        emptyArrays(bvh);
        return false;
    }
    return true;
}

// Room for sort keys inside a contiguous leaf-order copy of count points: where it starts (null when
// the copy has gaps, which stay untouched) and how many keys it holds. The copy's pages are then
// written first by the sort and again by the fit, so the build maps no arrays of its own for the sort.
template <class T>
std::uint64_t* keysRoomIn(T* sorted, std::size_t sortedStride, std::size_t count, std::size_t& keys) {
    keys = 0;
    if (sortedStride != 3) return nullptr;
    void* room = sorted;
    std::size_t space = 3 * sizeof(T) * count;
    if (!std::align(alignof(std::uint64_t), sizeof(std::uint64_t), room, space)) return nullptr;
    keys = space / sizeof(std::uint64_t);
    return static_cast<std::uint64_t*>(room);
}

}  // namespace

template <class T>
bool BuildFromPoints(BVHT<T>& bvh, const T* points, std::size_t stride, std::size_t count,
                     std::size_t leafSize) {
    emptyArrays(bvh);
    if (count == 0) return true;
    if (!countAccepted("BuildFromPoints", count)) return false;
    if (!buildPointTopology(bvh, "BuildFromPoints", points, stride, count, leafSize)) return false;
    fitToPoints(bvh, points, stride);
    return true;
}

template <class T>
bool BuildFromPointsInLeafOrder(BVHT<T>& bvh, const T* points, std::size_t stride, std::size_t count,
                                std::size_t leafSize, T* sorted, std::size_t sortedStride) {
    constexpr const char* fn = "BuildFromPointsInLeafOrder";
    emptyArrays(bvh);
    if (count == 0) return true;
    if (!countAccepted(fn, count)) return false;
    std::size_t roomKeys = 0;
    std::uint64_t* room = keysRoomIn(sorted, sortedStride, count, roomKeys);
    if (!buildPointTopology(bvh, fn, points, stride, count, leafSize, room, roomKeys)) return false;
    // Each leaf-order position is visited once, so every copy is written by one thread. A leaf's
    // box is the minimum and maximum of its points, the same whichever copy they are read from.
    // The points are read far apart; positions are visited in ascending runs, and each point is
    // asked for some positions ahead.
    constexpr std::size_t Ahead = 32;
    const std::uint64_t* order = bvh.indices.data();
    detail::FitNodeBoxes(bvh.nodes, bvh.indices, bvh.bboxes,
                         [=](T* box, std::uint32_t j, std::uint64_t e) {
                             if (std::size_t(j) + Ahead < count)
                                 __builtin_prefetch(points + std::size_t(order[j + Ahead]) * stride);
                             const T* p = points + std::size_t(e) * stride;
                             T* q = sorted + std::size_t(j) * sortedStride;
                             for (int a = 0; a < 3; ++a) {
                                 q[a] = p[a];
                                 box[a] = std::min(box[a], p[a]);
                                 box[a + 3] = std::max(box[a + 3], p[a]);
                             }
                         });
    return true;
}

template <class T>
bool BuildFromBBoxes(BVHT<T>& bvh, const T* boxes, std::size_t count, std::size_t leafSize) {
    return buildFromBoxes(bvh, "BuildFromBBoxes", "box", boxes, count, leafSize);
}

template <class T>
bool BuildFromMesh(BVHT<T>& bvh, const T* vertices, const std::uint32_t* triangles, std::size_t triangleCount,
                   std::size_t leafSize) {
    // An empty mesh empties the hierarchy, as an empty point or box set does: a tree left over
    // from an earlier mesh would answer for triangles that are gone.
    emptyArrays(bvh);
    if (triangleCount == 0) return true;
    if (!countAccepted("BuildFromMesh", triangleCount)) return false;
    std::vector<T> boxes(6 * triangleCount);
    T* out = boxes.data();
    const std::int64_t count = static_cast<std::int64_t>(triangleCount);
#pragma omp parallel for schedule(static) if (triangleCount >= detail::ParallelMinElements)
    for (std::int64_t t = 0; t < count; ++t) {
        const std::uint32_t* tri = triangles + 3 * std::size_t(t);
        T* box = out + 6 * std::size_t(t);
        const T* v0 = vertices + 3 * std::size_t(tri[0]);
        const T* v1 = vertices + 3 * std::size_t(tri[1]);
        const T* v2 = vertices + 3 * std::size_t(tri[2]);
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(std::min(v0[a], v1[a]), v2[a]);
            box[a + 3] = std::max(std::max(v0[a], v1[a]), v2[a]);
        }
    }
    return buildFromBoxes(bvh, "BuildFromMesh", "triangle", out, triangleCount, leafSize);
}

template <class T>
bool UpdateBBoxes(BVHT<T>& bvh, const T* points, std::size_t stride) {
    const std::size_t n = bvh.indices.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!isFinite3(points + i * stride)) {
            refusal("UpdateBBoxes") << "point " << i << " is not finite; the hierarchy is cleared"
                                    << std::endl;
            Clear(bvh);
            return false;
        }
    }
    fitToPoints(bvh, points, stride);
    return true;
}

template <class T>
bool UpdateBBoxes(BVHT<T>& bvh, const T* boxes) {
    const std::size_t n = bvh.indices.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (!isFinite3(boxes + 6 * i) || !isFinite3(boxes + 6 * i + 3)) {
            refusal("UpdateBBoxes") << "box " << i << " is not finite; the hierarchy is cleared" << std::endl;
            Clear(bvh);
            return false;
        }
    }
    fitToBoxes(bvh, boxes);
    return true;
}

template <class T>
void Clear(BVHT<T>& bvh) {
    BVHArray<Node>().swap(bvh.nodes);
    BVHArray<T>().swap(bvh.bboxes);
    BVHArray<std::uint64_t>().swap(bvh.indices);
}

template <class T>
bool PointsPartitionT<T>::build(std::size_t leafSize) {
    const std::size_t n = points.size();
    const T* positions = n != 0 ? &points[0].first.x : nullptr;
    if (!BuildFromPoints(bvh, positions, 4, n, leafSize)) return false;
    BVHArray<std::uint64_t>& idx = bvh.indices;
    if (n >= detail::ParallelMinElements) {
        // Large sets are gathered into a new array in parallel: new[k] = old[indices[k]].
        std::vector<Point> sorted(n);
#pragma omp parallel for schedule(static)
        for (long k = 0; k < static_cast<long>(n); ++k)
            sorted[std::size_t(k)] = points[static_cast<std::size_t>(idx[std::size_t(k)])];
        points.swap(sorted);
        return true;
    }
    // Small sets take the permutation in place, one cycle at a time; bit 63 marks positions
    // already written.
    constexpr std::uint64_t Done = std::uint64_t(1) << 63;
    for (std::size_t start = 0; start < n; ++start) {
        if (idx[start] & Done) continue;
        const Point first = points[start];
        std::size_t k = start;
        for (;;) {
            const std::size_t from = static_cast<std::size_t>(idx[k]);
            idx[k] |= Done;
            if (from == start) {
                points[k] = first;
                break;
            }
            points[k] = points[from];
            k = from;
        }
    }
    for (std::uint64_t& v : idx) v &= ~Done;
    return true;
}

template bool BuildFromPoints<float>(BVHT<float>&, const float*, std::size_t, std::size_t, std::size_t);
template bool BuildFromPoints<double>(BVHT<double>&, const double*, std::size_t, std::size_t, std::size_t);
template bool BuildFromPointsInLeafOrder<float>(BVHT<float>&, const float*, std::size_t, std::size_t,
                                                std::size_t, float*, std::size_t);
template bool BuildFromPointsInLeafOrder<double>(BVHT<double>&, const double*, std::size_t, std::size_t,
                                                 std::size_t, double*, std::size_t);
template bool BuildFromBBoxes<float>(BVHT<float>&, const float*, std::size_t, std::size_t);
template bool BuildFromBBoxes<double>(BVHT<double>&, const double*, std::size_t, std::size_t);
template bool BuildFromMesh<float>(BVHT<float>&, const float*, const std::uint32_t*, std::size_t,
                                   std::size_t);
template bool BuildFromMesh<double>(BVHT<double>&, const double*, const std::uint32_t*, std::size_t,
                                    std::size_t);
template bool UpdateBBoxes<float>(BVHT<float>&, const float*, std::size_t);
template bool UpdateBBoxes<double>(BVHT<double>&, const double*, std::size_t);
template bool UpdateBBoxes<float>(BVHT<float>&, const float*);
template bool UpdateBBoxes<double>(BVHT<double>&, const double*);
template void Clear<float>(BVHT<float>&);
template void Clear<double>(BVHT<double>&);
template struct PointsPartitionT<float>;
template struct PointsPartitionT<double>;

}  // namespace YMavoBVH
