#include "YMavoBVH.h"

#include <cmath>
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

// Keys from the positions, sorted, then the tree; the box fit is left to the caller.
template <class T>
bool buildTopology(BVHT<T>& bvh, const char* fn, const T* mn, const T* mx, const T* positions,
                   std::size_t stride, std::size_t count, std::size_t leafSize) {
    for (int a = 0; a < 3; ++a) {
        if (!std::isfinite(mx[a] - mn[a])) {
            refusal(fn) << "the extent of the elements overflows" << std::endl;
            return false;
        }
    }
    const detail::SpatialGrid<T> grid = detail::MakeSpatialGrid(mn, mx);
    detail::ComputeSpatialHashes(bvh.indices, grid, positions, stride, count);
    detail::SortHashes(bvh.indices);
    detail::InitBVHUsingSpatialHash(bvh.nodes, bvh.indices, leafSize);
    return true;
}

template <class T>
void fitToPoints(BVHT<T>& bvh, const T* points, std::size_t stride) {
    detail::FitNodeBoxes(bvh.nodes, bvh.indices, bvh.bboxes, [points, stride](T* box, std::uint64_t e) {
        const T* p = points + std::size_t(e) * stride;
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], p[a]);
            box[a + 3] = std::max(box[a + 3], p[a]);
        }
    });
}

template <class T>
void fitToBoxes(BVHT<T>& bvh, const T* boxes) {
    detail::FitNodeBoxes(bvh.nodes, bvh.indices, bvh.bboxes, [boxes](T* box, std::uint64_t e) {
        const T* b = boxes + 6 * std::size_t(e);
        for (int a = 0; a < 3; ++a) {
            box[a] = std::min(box[a], b[a]);
            box[a + 3] = std::max(box[a + 3], b[a + 3]);
        }
    });
}

template <class T>
bool buildFromBoxes(BVHT<T>& bvh, const char* fn, const char* element, const T* boxes, std::size_t count,
                    std::size_t leafSize) {
    emptyArrays(bvh);
    if (count == 0) return true;
    if (!countAccepted(fn, count)) return false;
    const T big = std::numeric_limits<T>::max();
    T mn[3] = {big, big, big}, mx[3] = {-big, -big, -big};
    BVHArray<T> centres(3 * count);
    // Bounds and centres on all threads: the bounds are minima and maxima, the same in any order, and
    // the element named in a refusal is the first that is not finite, whichever thread met it.
    std::size_t firstNotFinite = count;
    const std::int64_t n = static_cast<std::int64_t>(count);
#pragma omp parallel if (count >= detail::ParallelMinElements)
    {
        T lo[3] = {big, big, big}, hi[3] = {-big, -big, -big};
        std::size_t bad = count;
#pragma omp for schedule(static) nowait
        for (std::int64_t k = 0; k < n; ++k) {
            const std::size_t i = std::size_t(k);
            const T* b = boxes + 6 * i;
            T* c = &centres[3 * i];
            for (int a = 0; a < 3; ++a) {
                lo[a] = std::min(lo[a], b[a]);
                hi[a] = std::max(hi[a], b[a + 3]);
                c[a] = (b[a] + b[a + 3]) * T(0.5);
            }
            // A finite centre also rules out boxes whose corners are finite but whose sum overflows.
            if (bad == count && (!isFinite3(b) || !isFinite3(b + 3) || !isFinite3(c))) bad = i;
        }
#pragma omp critical(YMavoBVHBuildFromBoxes)
        {
            for (int a = 0; a < 3; ++a) {
                mn[a] = std::min(mn[a], lo[a]);
                mx[a] = std::max(mx[a], hi[a]);
            }
            firstNotFinite = std::min(firstNotFinite, bad);
        }
    }
    if (firstNotFinite != count) {
        refusal(fn) << element << " " << firstNotFinite << " is not finite" << std::endl;
        return false;
    }
    if (!buildTopology(bvh, fn, mn, mx, centres.data(), 3, count, leafSize)) {
        emptyArrays(bvh);
        return false;
    }
    BVHArray<T>().swap(centres);
    fitToBoxes(bvh, boxes);
    return true;
}

}  // namespace

template <class T>
bool BuildFromPoints(BVHT<T>& bvh, const T* points, std::size_t stride, std::size_t count,
                     std::size_t leafSize) {
    emptyArrays(bvh);
    if (count == 0) return true;
    if (!countAccepted("BuildFromPoints", count)) return false;
    const T big = std::numeric_limits<T>::max();
    T mn[3] = {big, big, big}, mx[3] = {-big, -big, -big};
    for (std::size_t i = 0; i < count; ++i) {
        const T* p = points + i * stride;
        if (!isFinite3(p)) {
            refusal("BuildFromPoints") << "point " << i << " is not finite" << std::endl;
            return false;
        }
        for (int a = 0; a < 3; ++a) {
            mn[a] = std::min(mn[a], p[a]);
            mx[a] = std::max(mx[a], p[a]);
        }
    }
    if (!buildTopology(bvh, "BuildFromPoints", mn, mx, points, stride, count, leafSize)) {
        emptyArrays(bvh);
        return false;
    }
    fitToPoints(bvh, points, stride);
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
