#include "YMavoStrandRootBVH.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>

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

bool isFinite(const Yvec3<float>& p) {
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

}  // namespace

void YMavoStrandRootBVH::clear() {
    YMavoBVH::Clear(m_bvh);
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
            withDistance(m_strands, m_roots, m_numFurStrands, densityScale, [&](const auto& distance) {
                return YMavoBVH::FindNearestOrdered(records, distance, m_bvh, p.data(), radius, maxCount);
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
