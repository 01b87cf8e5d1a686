#pragma once
// The influences of a skinning controller's bound vertices in the form applySkinning streams
// through. A frame reads every influence of a million strands: at sixteen threads that pass is
// bound by memory traffic, so each influence takes as few bytes as its bones allow (an 8-bit
// offset from its strand's lowest bone where every strand's bones lie within 256 of each other,
// else 16 or 32 bits) beside its weight, and a strand whose vertices all have the same number of
// influences is read without its per-vertex counts.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "YLargePageAllocator.h"
#include "YMavoSkinning.h"

namespace YMavoSkinningDetail {

/// Vertices per entry of InfluenceStore::groupFirst.
constexpr std::size_t kInfluenceGroup = 16;

/// Where a bound strand's influences start, the bone its 8-bit offsets count from, and the number
/// of influences each of its vertices has (kMixedCounts when they differ: the per-vertex counts
/// then say).
struct StrandInfluences {
    std::uint32_t first;
    std::uint32_t base : 24;
    std::uint32_t count : 8;
};
static_assert(sizeof(StrandInfluences) == 8, "a strand's entry is two words");

constexpr std::uint32_t kMixedCounts = 0xFF;
/// Bases of 8-bit offsets lie below this (the entry's 24 bits).
constexpr std::uint32_t kNarrowBaseLimit = 1u << 24;

struct InfluenceStore {
    template <class T>
    using Array = std::vector<T, YLargePageAllocator<T>>;

    /// Influences per vertex.
    Array<std::uint8_t> counts;
    /// Index of the first influence of vertices 0, 16, 32, ..., then the total.
    std::vector<std::uint32_t> groupFirst;
    /// Per bound strand of strandVertices vertices (numVertices() / strandVertices of them), its
    /// entry; none when the vertices were not given as whole strands.
    std::vector<StrandInfluences> strands;
    std::size_t strandVertices = 0;
    /// The bones, in exactly one of three forms: offsets from their strand's base while every
    /// strand's bones lie within 256 of its lowest, else 16 bits while every index fits, else 32.
    Array<std::uint8_t> bones8;
    Array<std::uint16_t> bones16;
    Array<std::uint32_t> bones32;
    Array<float> weights;
    /// False until influences are installed (the public lists are then empty, not {0}).
    bool filled = false;

    /// The lists of getInfluenceOffsets and getInfluences, built on first request.
    mutable std::mutex listMutex;
    mutable bool listed = false;
    mutable std::vector<std::uint32_t> offsets;
    mutable std::vector<YMavoSkinning::Influence> list;

    std::size_t numVertices() const { return counts.size(); }
    bool narrowBones() const { return !bones8.empty(); }
    bool wideBones() const { return !bones32.empty(); }
    /// The bone of influence i, which belongs to bound strand s.
    std::uint32_t bone(std::size_t s, std::size_t i) const {
        if (narrowBones()) return strands[s].base + bones8[i];
        return wideBones() ? bones32[i] : bones16[i];
    }
    /// The bone of influence i (its strand looked up).
    std::uint32_t bone(std::size_t i) const {
        if (!narrowBones()) return bone(0, i);
        const auto after =
            std::upper_bound(strands.begin(), strands.end(), i,
                             [](std::size_t v, const StrandInfluences& e) { return v < e.first; });
        return bone(static_cast<std::size_t>(after - strands.begin()) - 1, i);
    }

    /// Whether the strand entries are those of numStrands strands of n vertices.
    bool madeForStrands(std::size_t numStrands, std::size_t n) const {
        return !strands.empty() && strands.size() == numStrands && strandVertices == n;
    }
    /// The bone of vertex j's first influence (j below numVertices(), with an influence).
    std::uint32_t firstBone(std::size_t j) const {
        return bone(strands.empty() ? 0 : j / strandVertices, firstOf(j));
    }

    /// Index of vertex j's first influence (j at most numVertices()).
    std::size_t firstOf(std::size_t j) const {
        std::size_t i = groupFirst[j / kInfluenceGroup];
        for (std::size_t v = j - j % kInfluenceGroup; v < j; ++v) i += counts[v];
        return i;
    }

    void clear() {
        counts.clear();
        groupFirst.assign(1, 0);
        strands.clear();
        strandVertices = 0;
        bones8.clear();
        bones16.clear();
        bones32.clear();
        weights.clear();
        filled = false;
        std::lock_guard<std::mutex> lock(listMutex);
        listed = false;
        offsets.clear();
        list.clear();
    }

    /// Takes `used[j]` influences of vertex j from slots[perVertex j ...], in vertex order; the
    /// vertices are those of strands of `verticesPerStrand` each (a partial last strand, or 0,
    /// leaves the strand entries empty and the bones in 16 or 32 bits).
    void fill(const std::vector<YMavoSkinning::Influence>& slots, const std::vector<std::uint8_t>& used,
              std::size_t perVertex, std::size_t verticesPerStrand) {
        clear();
        filled = true;
        const std::size_t numVertices = used.size();
        const std::size_t n = verticesPerStrand;
        const std::size_t numStrands = n != 0 && numVertices % n == 0 ? numVertices / n : 0;
        counts.assign(used.begin(), used.end());
        groupFirst.assign((numVertices + kInfluenceGroup - 1) / kInfluenceGroup + 1, 0);
        std::size_t total = 0;
        std::uint32_t highest = 0;
        for (std::size_t j = 0; j < numVertices; ++j) {
            if (j % kInfluenceGroup == 0) groupFirst[j / kInfluenceGroup] = static_cast<std::uint32_t>(total);
            for (std::size_t u = 0; u < used[j]; ++u)
                highest = std::max(highest, slots[perVertex * j + u].first);
            total += used[j];
        }
        groupFirst.back() = static_cast<std::uint32_t>(total);
        // Each strand's first influence, lowest bone and common count; whether every strand's
        // bones fit 8-bit offsets from its lowest.
        strands.resize(numStrands);
        strandVertices = numStrands != 0 ? n : 0;
        bool narrow = numStrands != 0;
        for (std::size_t s = 0, i = 0; s < numStrands; ++s) {
            std::uint32_t lo = 0xFFFFFFFFu, hi = 0, count = used[s * n];
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t j = s * n + k;
                if (used[j] != count) count = kMixedCounts;
                for (std::size_t u = 0; u < used[j]; ++u) {
                    lo = std::min(lo, slots[perVertex * j + u].first);
                    hi = std::max(hi, slots[perVertex * j + u].first);
                }
            }
            if (lo == 0xFFFFFFFFu) lo = hi = 0;
            if (lo >= kNarrowBaseLimit || hi - lo > 0xFFu) narrow = false;
            strands[s].first = static_cast<std::uint32_t>(i);
            strands[s].base = lo & (kNarrowBaseLimit - 1);
            strands[s].count = count;
            for (std::size_t k = 0; k < n; ++k) i += used[s * n + k];
        }
        weights.resize(total);
        if (narrow)
            bones8.resize(total);
        else if (highest > 0xFFFFu)
            bones32.resize(total);
        else
            bones16.resize(total);
        if (!narrow)
            for (StrandInfluences& e : strands) e.base = 0;
        std::size_t i = 0;
        for (std::size_t j = 0; j < numVertices; ++j)
            for (std::size_t u = 0; u < used[j]; ++u, ++i) {
                const YMavoSkinning::Influence& inf = slots[perVertex * j + u];
                if (narrow)
                    bones8[i] = static_cast<std::uint8_t>(inf.first - strands[j / n].base);
                else if (highest > 0xFFFFu)
                    bones32[i] = inf.first;
                else
                    bones16[i] = static_cast<std::uint16_t>(inf.first);
                weights[i] = inf.second;
            }
    }

    /// Builds the public lists once; the caller holds listMutex.
    void makeLists() const {
        if (listed) return;
        listed = true;
        if (!filled) return;
        const std::size_t numVertices = counts.size();
        offsets.resize(numVertices + 1);
        std::uint32_t total = 0;
        for (std::size_t j = 0; j < numVertices; ++j) {
            offsets[j] = total;
            total += counts[j];
        }
        offsets[numVertices] = total;
        list.resize(total);
        if (narrowBones()) {
            for (std::size_t j = 0, i = 0; j < numVertices; ++j)
                for (std::size_t u = 0; u < counts[j]; ++u, ++i)
                    list[i] = YMavoSkinning::Influence(bone(j / strandVertices, i), weights[i]);
        } else {
            for (std::size_t i = 0; i < total; ++i) list[i] = YMavoSkinning::Influence(bone(i), weights[i]);
        }
    }
};

}  // namespace YMavoSkinningDetail
