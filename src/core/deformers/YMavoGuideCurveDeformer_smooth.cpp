/*
 * Replaces the shape of each enabled guide strand by the weighted average shape of the strands
 * whose key points lie near its own. The constructor gathers the key points into a search
 * structure, evaluate() turns one chunk of strands into sums of root-relative shapes and weights,
 * combine() joins the chunks and done() writes the averages back. The groom's positions are read
 * in evaluate() and changed in done(), so no strand is averaged from neighbours already smoothed,
 * as long as done() runs after the last evaluate().
 */
#include <cmath>
#include <cstdio>

#include "YMavoFur.h"
#include "YMavoGuideCurveDeformer.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "detail/YMavoGuideCurveSmoothing.h"

namespace {

bool isEnabled(unsigned char flags) {
    return (flags & 0x3) == 0x3;
}

}  // namespace

YMavoGuideCurveSmoothingTask::YMavoGuideCurveSmoothingTask(YMavoGuideCurveDeformer* deformer)
    : m_deformer(deformer) {
    const YMavoGuideCurveDeformer& d = *deformer;
    // The negated comparisons also turn away a NaN radius or power. A count below 2 is refused
    // because a strand's own key is among the points, so a single neighbour could be the strand
    // itself.
    if (!d.m_fur || !(d.smoothingRadius() > 0.0001f) || d.smoothingCount() < 2 ||
        !(d.smoothingPower() > 0.0001f)) {
        m_enabled = false;
        return;
    }
    const YMavoFur& fur = *d.m_fur;
    const std::size_t n = fur.numVerticesPerStrand();
    const auto& flags = fur.attributes().flagsAttr()->values();
    for (const auto& entry : d.m_gcdStrands) {
        const std::size_t s = static_cast<std::size_t>(entry.first);
        if (entry.first < 0 || s >= fur.numStrands() || !isEnabled(flags[s])) continue;
        if (n == 0 || entry.second.numVertices() < n) continue;
        // The key is the last vertex when smoothingKey() is non-zero, otherwise the root;
        // evaluate() must make the same choice or it would search around the wrong end.
        m_keys.points.emplace_back(entry.second.vertices()[d.smoothingKey() != 0 ? n - 1 : 0],
                                   static_cast<std::uint32_t>(s));
    }
    if (!m_keys.points.empty()) m_keys.build(16);
}

YMavoGuideCurveSmoothingResult YMavoGuideCurveSmoothingTask::evaluate(Iterator begin, Iterator end) {
    YMavoGuideCurveSmoothingResult result;
    if (!m_enabled || m_keys.bvh.empty()) return result;
    const YMavoGuideCurveDeformer& d = *m_deformer;
    const YMavoFur& fur = *d.m_fur;
    const std::size_t n = fur.numVerticesPerStrand();
    const float radius = d.smoothingRadius() < 0.0f ? 0.0f : d.smoothingRadius();
    const unsigned long count = d.smoothingCount() == 0 ? 1 : d.smoothingCount();
    const float power = d.smoothingPower() < 0.0001f ? 0.0001f : d.smoothingPower();
    const auto& flags = fur.attributes().flagsAttr()->values();
    const Yvec3<float>* vertices = fur.vertexBuffer().positions.data();
    const long c = static_cast<long>(end - begin);
    long previous = -1;
    std::vector<YMavoBVH::SearchRecord> found;
    long k = 0;
    for (Iterator it = begin; it != end; ++it, ++k) {
        // A chunk of one strand is complete at its first strand.
        const long p = c > 1 ? (10 * k) / (c - 1) : 10;
        // For a chunk of 5 strands p runs 0, 2, 5, 7, 10, which prints 0%, 20%, 50%, 70% and 100%.
        if (p != previous) {
            std::fprintf(stderr, "...smooth %d%%\n", static_cast<int>(p * 10));
            previous = p;
        }
        const int s = *it;
        if (s < 0 || static_cast<std::size_t>(s) >= fur.numStrands() || !isEnabled(flags[std::size_t(s)]))
            continue;
        auto bound = d.m_gcdStrands.find(s);
        if (bound == d.m_gcdStrands.end() || bound->second.numVertices() < n) continue;
        const Yvec3<float>& key = bound->second.vertices()[d.smoothingKey() != 0 ? n - 1 : 0];
        const float query[3] = {key.x, key.y, key.z};
        if (!YMavoBVH::FindNearest(found, m_keys, m_keys.bvh, query, radius, -1, false)) continue;
        result.strands.push_back(s);
        result.weightSums.push_back(0.0f);
        const std::size_t at = result.shapes.size();
        // A recorded strand takes n slots, so entry e starts at e * n in done(). Slot 0 stays zero
        // since the root is not averaged.
        result.shapes.resize(at + n, Yvec3<float>(0, 0, 0));
        float& weightSum = result.weightSums.back();
        const std::size_t used = found.size() < count ? found.size() : count;
        for (std::size_t f = 0; f < used; ++f) {
            const std::size_t t = m_keys.points[static_cast<std::size_t>(found[f].index)].second;
            const float distance = std::sqrt(found[f].distSq);
            const float q = distance / radius;
            // The raised cosine falls from 1 at the key to 0 at the radius. At half the radius it
            // is 0.5 for power 1 and about 0.71 for power 2, so a larger power flattens the
            // falloff.
            const float weight =
                q < -1.0f || q > 1.0f ? 0.0f : std::pow(0.5f * std::cos(3.1415927f * q) + 0.5f, 1.0f / power);
            weightSum += weight;
            const Yvec3<float>* tv = vertices + fur.strand(t)->firstVertex();
            for (std::size_t i = 1; i < n; ++i) result.shapes[at + i] += (tv[i] - tv[0]) * weight;
        }
    }
    return result;
}

void YMavoGuideCurveSmoothingTask::combine(const YMavoGuideCurveSmoothingResult& partial) {
    // Chunks are contiguous and joined in order, so appending keeps the strands ascending.
    m_result.strands.insert(m_result.strands.end(), partial.strands.begin(), partial.strands.end());
    m_result.weightSums.insert(m_result.weightSums.end(), partial.weightSums.begin(),
                               partial.weightSums.end());
    m_result.shapes.insert(m_result.shapes.end(), partial.shapes.begin(), partial.shapes.end());
}

void YMavoGuideCurveSmoothingTask::done() {
    if (!m_enabled) return;
    m_keys = YMavoBVH::PointsPartition();
    YMavoFur& fur = *m_deformer->m_fur;
    const std::size_t n = fur.numVerticesPerStrand();
    const auto& flags = fur.attributes().flagsAttr()->values();
    for (std::size_t e = 0; e < m_result.strands.size(); ++e) {
        const std::size_t s = static_cast<std::size_t>(m_result.strands[e]);
        // A zero weight sum has no average to divide out, so that strand keeps its shape.
        if (!isEnabled(flags[s]) || !(m_result.weightSums[e] > 0.0f)) continue;
        const float inverse = 1.0f / m_result.weightSums[e];
        Yvec3<float>* v = fur.strand(s)->vertices();
        // The root stays in place and the averaged offsets are hung from it.
        for (std::size_t i = 1; i < n; ++i) v[i] = v[0] + m_result.shapes[e * n + i] * inverse;
    }
    m_result = YMavoGuideCurveSmoothingResult();
}
