// Level of detail, the strand snapshot and the position cache of the deformers.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <ostream>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandTransforms.h"
#include "YStreamingStore.h"

namespace {

// Vertices per piece of the deformers' cache copy.
constexpr long kCacheCopyChunk = 1L << 16;

}  // namespace

float YMavoFur::calculateLOD(float area) const {
    if (!m_lodOn) return 1.0f;
    const float exponent = -0.30103f / std::log10(0.5f * m_lodAggressiveness);
    // Aggressiveness outside (0, 2) gives an infinite, negative or undefined exponent, which
    // would invert or blow up the thinning: such a setting thins nothing.
    if (!(exponent >= 0.0f) || std::isinf(exponent)) {
        yMavoMsg << yMavoWarn << "YMavoFur::calculateLOD() - level-of-detail aggressiveness "
                 << m_lodAggressiveness << " lies outside (0, 2); no level of detail applied" << std::endl;
        return 1.0f;
    }
    const float lod = std::pow(area / m_lodThresholdArea, exponent);
    return lod < 0.0f ? 0.0f : (lod > 1.0f ? 1.0f : lod);
}

float YMavoFur::calculateLODStrandWidthScale(std::size_t strand, float lod) const {
    const std::size_t count = m_strands.size();
    if (count == 0) return 1.0f;
    const float f = static_cast<float>(strand) / static_cast<float>(count);
    const float c = std::max(m_lodConservation, lod);
    const float s = 1.0f / std::max(1.0f / m_lodMaxScaling, c);
    const float t = std::min(std::min(m_lodMaxTransition, c), 1.0f - c);
    float lo = c - t;
    const float hi = std::min(c + t, 1.0f);
    if (lo > 0.0f && f < lo) return s;
    lo = std::max(lo, 0.0f);
    if (f > hi) return 0.0f;
    // A strand exactly on the cut with no fade band keeps its width.
    if (!(t > 0.0f)) return s;
    return s * (1.0f - (f - lo) / (2.0f * t));
}

void YMavoFur::captureStrandsToSnapshot() {
    const std::size_t count = m_strands.size();
    const std::size_t n = m_numVerticesPerStrand;
    const std::size_t m = m_numRootExtensionVerticesPerStrand;
    const YMavoAffineMatrix<float>* frames = m_attributes->rootSubdMatrixAttr()->values().data();
    YMavoStrandsSnapshot& snapshot = *m_strandsSnapshot;
    snapshot.vertices.resize((n + m) * count);
    snapshot.numStrandVertices = n * count;
    TransformStrandVerticesInverse(snapshot.vertices.data(), m_vertexBuffer->positions.data(), frames, count,
                                   n);
    if (m > 0 && m_rootExtensionBuffer->size() >= m * count)
        TransformStrandVerticesInverse(snapshot.vertices.data() + n * count,
                                       m_rootExtensionBuffer->positions.data(), frames, count, m);
    else
        std::fill(snapshot.vertices.begin() + static_cast<std::ptrdiff_t>(n * count), snapshot.vertices.end(),
                  Yvec3<float>(0.0f, 0.0f, 0.0f));
}

void YMavoFur::restoreStrandsFromSnapshot() {
    const YMavoStrandsSnapshot& snapshot = *m_strandsSnapshot;
    if (snapshot.numStrandVertices != m_vertexBuffer->size()) {
        yMavoMsg << yMavoError << "YMavoFur::restoreStrandsFromSnapshot() -- "
                 << "Failed to restore strands from snapshot. " << std::endl;
        return;
    }
    const std::size_t count = m_strands.size();
    const std::size_t n = m_numVerticesPerStrand;
    const std::size_t m = m_numRootExtensionVerticesPerStrand;
    const YMavoAffineMatrix<float>* frames = m_attributes->rootSubdMatrixAttr()->values().data();
    TransformStrandVerticesForward(m_vertexBuffer->positions.data(), snapshot.vertices.data(), frames, count,
                                   n);
    if (m > 0 && snapshot.vertices.size() == (n + m) * count && m_rootExtensionBuffer->size() >= m * count)
        TransformStrandVerticesForward(m_rootExtensionBuffer->positions.data(),
                                       snapshot.vertices.data() + n * count, frames, count, m);
}

void YMavoFur::captureTransformedStrandsForDeformers() {
    const Yvec3<float>* from = m_vertexBuffer->positions.data();
    Yvec3<float>* to = transformedStrandCacheToFill();
    const long count = static_cast<long>(m_transformedStrandCache.size());
    // A million strands are over a hundred megabytes: one thread alone cannot keep the memory busy.
    const long chunks = (count + kCacheCopyChunk - 1) / kCacheCopyChunk;
#pragma omp parallel for schedule(static) if (chunks > 1)
    for (long c = 0; c < chunks; ++c) {
        // The deformers read the cache only after the strands' own pass: nothing gains from having it
        // in the caches now.
        const long first = c * kCacheCopyChunk, last = std::min(count, first + kCacheCopyChunk);
        YStreamingStore::copy(to + first, from + first, static_cast<std::size_t>(last - first) * sizeof(*to));
        YStreamingStore::fence();
    }
}

Yvec3<float>* YMavoFur::transformedStrandCacheToFill() {
    const std::size_t size = m_vertexBuffer->positions.size();
    if (m_transformedStrandCache.size() != size) TransformedStrandCache(size).swap(m_transformedStrandCache);
    return m_transformedStrandCache.data();
}
