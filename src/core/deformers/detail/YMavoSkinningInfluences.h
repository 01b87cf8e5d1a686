#pragma once
// The influences of a skinning controller's bound vertices in the form applySkinning streams
// through. A frame reads every influence of a million strands: at sixteen threads that pass is
// bound by memory traffic, so each influence takes six bytes (a 16-bit bone and its weight) where
// the bones allow, and a vertex's place in the list comes from a one-byte count.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <utility>
#include <vector>

#include "YMavoSkinning.h"

namespace YMavoSkinningDetail {

/// Vertices per entry of InfluenceStore::groupFirst.
constexpr std::size_t kInfluenceGroup = 16;

struct InfluenceStore {
    /// Influences per vertex.
    std::vector<std::uint8_t> counts;
    /// Index of the first influence of vertices 0, 16, 32, ..., then the total.
    std::vector<std::uint32_t> groupFirst;
    /// The bones: 16 bits each while every index fits, else 32 (the other list stays empty).
    std::vector<std::uint16_t> bones16;
    std::vector<std::uint32_t> bones32;
    std::vector<float> weights;
    /// False until influences are installed (the public lists are then empty, not {0}).
    bool filled = false;

    /// The lists of getInfluenceOffsets and getInfluences, built on first request.
    mutable std::mutex listMutex;
    mutable bool listed = false;
    mutable std::vector<std::uint32_t> offsets;
    mutable std::vector<YMavoSkinning::Influence> list;

    std::size_t numVertices() const { return counts.size(); }
    bool wideBones() const { return !bones32.empty(); }
    std::uint32_t bone(std::size_t i) const { return wideBones() ? bones32[i] : bones16[i]; }

    /// Index of vertex j's first influence (j at most numVertices()).
    std::size_t firstOf(std::size_t j) const {
        std::size_t i = groupFirst[j / kInfluenceGroup];
        for (std::size_t v = j - j % kInfluenceGroup; v < j; ++v) i += counts[v];
        return i;
    }

    void clear() {
        counts.clear();
        groupFirst.assign(1, 0);
        bones16.clear();
        bones32.clear();
        weights.clear();
        filled = false;
        std::lock_guard<std::mutex> lock(listMutex);
        listed = false;
        offsets.clear();
        list.clear();
    }

    /// Takes `used[j]` influences of vertex j from slots[perVertex j ...], in vertex order.
    void fill(const std::vector<YMavoSkinning::Influence>& slots, const std::vector<std::uint8_t>& used,
              std::size_t perVertex) {
        clear();
        filled = true;
        const std::size_t numVertices = used.size();
        counts = used;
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
        weights.resize(total);
        if (highest > 0xFFFFu)
            bones32.resize(total);
        else
            bones16.resize(total);
        std::size_t i = 0;
        for (std::size_t j = 0; j < numVertices; ++j)
            for (std::size_t u = 0; u < used[j]; ++u, ++i) {
                const YMavoSkinning::Influence& inf = slots[perVertex * j + u];
                if (highest > 0xFFFFu)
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
        for (std::size_t i = 0; i < total; ++i) list[i] = YMavoSkinning::Influence(bone(i), weights[i]);
    }
};

}  // namespace YMavoSkinningDetail
