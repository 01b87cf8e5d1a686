#include "YMavoFurBBox.h"

#include <omp.h>
#include <xmmintrin.h>

#include <algorithm>
#include <cstddef>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoSubd.h"

namespace {

constexpr std::size_t kParallelSurfacePoints = std::size_t(1) << 18;

// Grows `box` by `other` with ordered comparisons, so that a NaN coordinate never replaces one.
void growBy(Ybbox3<float>& box, const Ybbox3<float>& other) {
    for (int a = 0; a < 3; ++a) {
        if (other.min[a] < box.min[a]) box.min[a] = other.min[a];
        if (other.max[a] > box.max[a]) box.max[a] = other.max[a];
    }
}

// Grows `box` by `count` consecutive points. Four points (twelve floats) go through twelve
// independent lanes at a time, three vector registers of four; lane k holds component k % 3.
// minps(v, lo) is v < lo ? v : lo lane by lane, so a NaN never enters a lane.
void growByPoints(Ybbox3<float>& box, const Yvec3<float>* points, std::size_t count) {
    const float* f = &points[0].x;
    const std::size_t groups = count / 4;
    float lo[12], hi[12];
    for (int k = 0; k < 12; ++k) {
        lo[k] = box.min[k % 3];
        hi[k] = box.max[k % 3];
    }
    __m128 lo0 = _mm_loadu_ps(lo), lo1 = _mm_loadu_ps(lo + 4), lo2 = _mm_loadu_ps(lo + 8);
    __m128 hi0 = _mm_loadu_ps(hi), hi1 = _mm_loadu_ps(hi + 4), hi2 = _mm_loadu_ps(hi + 8);
    for (std::size_t g = 0; g < groups; ++g) {
        const float* q = f + 12 * g;
        const __m128 v0 = _mm_loadu_ps(q), v1 = _mm_loadu_ps(q + 4), v2 = _mm_loadu_ps(q + 8);
        lo0 = _mm_min_ps(v0, lo0);
        lo1 = _mm_min_ps(v1, lo1);
        lo2 = _mm_min_ps(v2, lo2);
        hi0 = _mm_max_ps(v0, hi0);
        hi1 = _mm_max_ps(v1, hi1);
        hi2 = _mm_max_ps(v2, hi2);
    }
    _mm_storeu_ps(lo, lo0);
    _mm_storeu_ps(lo + 4, lo1);
    _mm_storeu_ps(lo + 8, lo2);
    _mm_storeu_ps(hi, hi0);
    _mm_storeu_ps(hi + 4, hi1);
    _mm_storeu_ps(hi + 8, hi2);
    for (int k = 0; k < 12; ++k) {
        const int a = k % 3;
        if (lo[k] < box.min[a]) box.min[a] = lo[k];
        if (hi[k] > box.max[a]) box.max[a] = hi[k];
    }
    for (std::size_t i = 4 * groups; i < count; ++i) {
        for (int a = 0; a < 3; ++a) {
            if (points[i][a] < box.min[a]) box.min[a] = points[i][a];
            if (points[i][a] > box.max[a]) box.max[a] = points[i][a];
        }
    }
}

}  // namespace

YMavoFurBBox::YMavoFurBBox(YMavoFur& fur) : m_fur(fur) {}

Ybbox3<float> YMavoFurBBox::ComputeSurfaceBox(const YMavoSubd& surface) {
    Ybbox3<float> box;
    if (surface.numFaces() == 0 || !surface.hasPositions()) return box;
    const std::size_t n = surface.numLevel1Points();
    const Yvec3<float>* points = surface.vl1();

    // One chunk per thread; trailing chunks may be short or empty (and stay inverted).
    const std::size_t chunks = std::size_t(std::max(1, omp_get_max_threads()));
    const std::size_t chunkSize = (n + chunks - 1) / chunks;
    std::vector<Ybbox3<float>> chunkBoxes(chunks);
    // A surface of a few thousand points is boxed in microseconds: other threads are woken only for
    // large ones.
#pragma omp parallel for schedule(static, 1) if (n >= kParallelSurfacePoints)
    for (std::size_t c = 0; c < chunks; ++c) {
        const std::size_t first = std::min(n, c * chunkSize);
        const std::size_t end = std::min(n, first + chunkSize);
        growByPoints(chunkBoxes[c], points + first, end - first);
    }
    box = chunkBoxes[0];
    for (std::size_t c = 1; c < chunks; ++c) growBy(box, chunkBoxes[c]);
    // Limit points are held relative to the surface's local origin.
    if (!box.isempty()) {
        box.min += surface.localOrigin;
        box.max += surface.localOrigin;
    }
    return box;
}

bool YMavoFurBBox::ComputeStrandBox(const YMavoFur& fur, Ybbox3<float>& box) {
    box.setempty();
    const std::size_t n = fur.numVerticesPerStrand();
    const std::vector<Yvec3<float>, YAlignedAllocator<Yvec3<float>>>& positions =
        fur.vertexBuffer().positions;
    const std::vector<unsigned char>& flags = fur.attributes().flagsAttr()->values();
    if (fur.numStrands() == 0 || n == 0) return false;
    // Strands without a flag or without room in the buffer count as disabled.
    const std::size_t count = std::min({fur.numStrands(), flags.size(), positions.size() / n});

    // Balanced batches of whole multiples of 4 strands, one per thread; the last ones may be empty.
    const std::size_t threads = std::size_t(std::max(1, omp_get_max_threads()));
    std::vector<std::size_t> bounds(threads + 1, 0);
    for (std::size_t k = 1; k <= threads; ++k) {
        const std::size_t left = count - bounds[k - 1];
        std::size_t r = (left + (threads - k + 1) - 1) / (threads - k + 1);
        r = (r + 3) / 4 * 4;
        bounds[k] = std::min(count, bounds[k - 1] + r);
    }
    std::vector<Ybbox3<float>> batchBoxes(threads);
#pragma omp parallel for schedule(static, 1)
    for (std::size_t k = 0; k < threads; ++k)
        GrowByEnabledStrands(batchBoxes[k], positions.data(), flags.data(), bounds[k], bounds[k + 1], n);
    for (const Ybbox3<float>& b : batchBoxes) growBy(box, b);
    return true;
}

void YMavoFurBBox::GrowByEnabledStrands(Ybbox3<float>& box, const Yvec3<float>* positions,
                                        const unsigned char* flags, std::size_t first, std::size_t end,
                                        std::size_t n) {
    const unsigned char enabled = YMavoStrand::RootEnabled | YMavoStrand::MaskEnabled;
    // Each run of consecutive enabled strands is one contiguous block of positions.
    std::size_t j = first;
    while (j < end) {
        if ((flags[j] & enabled) != enabled) {
            ++j;
            continue;
        }
        const std::size_t runStart = j;
        while (j < end && (flags[j] & enabled) == enabled) ++j;
        growByPoints(box, positions + runStart * n, (j - runStart) * n);
    }
}

void YMavoFurBBox::GrowByBox(Ybbox3<float>& box, const Ybbox3<float>& other) {
    growBy(box, other);
}

void YMavoFurBBox::adoptStrandBox(const Ybbox3<float>& box) {
    m_strandBox = box;
    m_fur.strandBoundingBoxIsDirty() = false;
    m_combinedIsStale = true;
}

const Ybbox3<float>& YMavoFurBBox::surfaceBoundingBox() {
    bool& dirty = m_fur.surfaceBoundingBoxIsDirty();
    if (dirty) {
        m_surfaceBox = ComputeSurfaceBox(m_fur.subd());
        dirty = false;
        m_combinedIsStale = true;
    }
    return m_surfaceBox;
}

const Ybbox3<float>& YMavoFurBBox::strandBoundingBox() {
    bool& dirty = m_fur.strandBoundingBoxIsDirty();
    if (dirty) {
        if (ComputeStrandBox(m_fur, m_strandBox)) dirty = false;
        m_combinedIsStale = true;
    }
    return m_strandBox;
}

const Ybbox3<float>& YMavoFurBBox::boundingBox() {
    if (m_combinedIsStale || m_fur.surfaceBoundingBoxIsDirty() || m_fur.strandBoundingBoxIsDirty()) {
        m_combinedBox = surfaceBoundingBox();
        growBy(m_combinedBox, strandBoundingBox());
        m_combinedIsStale = false;
    }
    return m_combinedBox;
}

const Ybbox3<float>& YMavoFur::surfaceBoundingBox() const {
    return m_boxes->surfaceBoundingBox();
}

const Ybbox3<float>& YMavoFur::strandBoundingBox() const {
    return m_boxes->strandBoundingBox();
}

const Ybbox3<float>& YMavoFur::boundingBox() const {
    return m_boxes->boundingBox();
}

void YMavoFur::adoptStrandBoundingBox(const Ybbox3<float>& box) {
    m_boxes->adoptStrandBox(box);
}
