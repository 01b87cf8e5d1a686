// The compact influence lists the skinning pass reads: the one-byte counts, the group offsets and
// the 16- or 32-bit bones must give back exactly the influences they were made from.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "detail/YMavoSkinningInfluences.h"

using YMavoSkinning::Influence;
using YMavoSkinningDetail::InfluenceStore;

TEST(InfluenceStore, GivesBackTheCompactedSlotsForNarrowAndWideBones) {
    // 53 vertices (groups of 16 and a short last one) with 0 to 3 influences in slots of 3; the
    // highest bone either fits 16 bits or does not.
    for (const std::uint32_t highest : {65535u, 65536u, 4000000000u}) {
        const std::size_t numVertices = 53, perVertex = 3;
        std::vector<Influence> slots(perVertex * numVertices, Influence(7u, -1.0f));
        std::vector<std::uint8_t> used(numVertices);
        std::vector<std::uint32_t> offsets(1, 0);
        std::vector<Influence> expected;
        for (std::size_t j = 0; j < numVertices; ++j) {
            used[j] = static_cast<std::uint8_t>((j * 7 + j / 5) % 4);
            for (std::size_t u = 0; u < used[j]; ++u) {
                const std::uint32_t bone = j == 41 && u == 0 ? highest : std::uint32_t(3 * j + u);
                slots[perVertex * j + u] = Influence(bone, 0.1f * float(j) + float(u));
                expected.push_back(slots[perVertex * j + u]);
            }
            offsets.push_back(std::uint32_t(expected.size()));
        }
        ASSERT_EQ(3u, used[41]);
        InfluenceStore store;
        store.fill(slots, used, perVertex);
        EXPECT_EQ(highest > 0xFFFFu, store.wideBones()) << highest;
        ASSERT_EQ(numVertices, store.numVertices());
        for (std::size_t j = 0; j <= numVertices; ++j) EXPECT_EQ(offsets[j], store.firstOf(j)) << j;
        for (std::size_t i = 0; i < expected.size(); ++i) {
            EXPECT_EQ(expected[i].first, store.bone(i)) << i;
            EXPECT_EQ(expected[i].second, store.weights[i]) << i;
        }
        {
            std::lock_guard<std::mutex> lock(store.listMutex);
            store.makeLists();
        }
        EXPECT_EQ(offsets, store.offsets);
        EXPECT_EQ(expected, store.list);
        // Cleared influences list nothing at all; installed ones for no vertex list one offset.
        store.clear();
        {
            std::lock_guard<std::mutex> lock(store.listMutex);
            store.makeLists();
        }
        EXPECT_TRUE(store.offsets.empty());
        EXPECT_TRUE(store.list.empty());
        store.fill({}, {}, perVertex);
        {
            std::lock_guard<std::mutex> lock(store.listMutex);
            store.makeLists();
        }
        EXPECT_EQ(std::vector<std::uint32_t>{0}, store.offsets);
    }
}
