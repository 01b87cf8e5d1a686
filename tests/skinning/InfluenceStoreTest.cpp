// The compact influence lists the skinning pass reads: the one-byte counts, the group offsets, the
// strand entries and the 8-bit, 16-bit or 32-bit bones must give back exactly the influences they
// were made from.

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
        store.fill(slots, used, perVertex, 0);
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
        store.fill({}, {}, perVertex, 0);
        {
            std::lock_guard<std::mutex> lock(store.listMutex);
            store.makeLists();
        }
        EXPECT_EQ(std::vector<std::uint32_t>{0}, store.offsets);
    }
}

TEST(InfluenceStore, StrandEntriesAndOffsetsFromEachStrandsLowestBone) {
    // Four strands of five vertices: counts 2 throughout, mixed (0 to 4), none at all, 3
    // throughout. Their bones lie within `span` of a base per strand; 8-bit offsets hold exactly
    // while every span is at most 255 and every base below 2^24.
    struct Case {
        std::uint32_t span, base;
        bool narrow, wide;
    };
    for (const Case& c :
         {Case{255, 1000, true, false}, Case{256, 1000, false, false},
          Case{255, (1u << 24) + 140, false, true}, Case{100, (1u << 24) - 300, true, true}}) {
        const std::size_t n = 5, numStrands = 4, perVertex = 4;
        const std::uint8_t counts[numStrands][n] = {
            {2, 2, 2, 2, 2}, {0, 4, 1, 3, 2}, {0, 0, 0, 0, 0}, {3, 3, 3, 3, 3}};
        std::vector<Influence> slots(perVertex * n * numStrands, Influence(9u, -1.0f));
        std::vector<std::uint8_t> used(n * numStrands);
        std::vector<Influence> expected;
        std::vector<std::uint32_t> firsts, lowest;
        for (std::size_t s = 0; s < numStrands; ++s) {
            firsts.push_back(std::uint32_t(expected.size()));
            // The lowest bone of strand s: its base, reached by its last influence only.
            const std::uint32_t base = c.base - std::uint32_t(70 * s);
            lowest.push_back(counts[s][0] + counts[s][1] + counts[s][2] + counts[s][3] + counts[s][4] ? base
                                                                                                      : 0);
            for (std::size_t k = 0; k < n; ++k) {
                const std::size_t j = s * n + k;
                used[j] = counts[s][k];
                for (std::size_t u = 0; u < used[j]; ++u) {
                    const bool last = k == n - 1 && u + 1 == used[j], top = k == 1 && u == 0;
                    const std::uint32_t bone =
                        last ? base : base + (top ? c.span : std::uint32_t(1 + (7 * j + u) % 50));
                    slots[perVertex * j + u] = Influence(bone, 0.25f * float(j) - float(u));
                    expected.push_back(slots[perVertex * j + u]);
                }
            }
        }
        InfluenceStore store;
        store.fill(slots, used, perVertex, n);
        EXPECT_EQ(c.narrow, store.narrowBones()) << c.span << " " << c.base;
        EXPECT_EQ(c.wide && !c.narrow, store.wideBones()) << c.span << " " << c.base;
        ASSERT_TRUE(store.madeForStrands(numStrands, n));
        EXPECT_FALSE(store.madeForStrands(numStrands, n + 1));
        const std::uint32_t commonCounts[numStrands] = {2, YMavoSkinningDetail::kMixedCounts, 0, 3};
        for (std::size_t s = 0; s < numStrands; ++s) {
            EXPECT_EQ(firsts[s], store.strands[s].first) << s;
            EXPECT_EQ(commonCounts[s], store.strands[s].count) << s;
            EXPECT_EQ(c.narrow ? lowest[s] : 0u, store.strands[s].base) << s;
        }
        for (std::size_t i = 0, s = 0; i < expected.size(); ++i) {
            while (s + 1 < numStrands && i >= firsts[s + 1]) ++s;
            EXPECT_EQ(expected[i].first, store.bone(i)) << i;
            EXPECT_EQ(expected[i].first, store.bone(s, i)) << i;
            EXPECT_EQ(expected[i].second, store.weights[i]) << i;
        }
        for (std::size_t j = 0; j < used.size(); ++j)
            if (used[j] != 0) {
                EXPECT_EQ(expected[store.firstOf(j)].first, store.firstBone(j)) << j;
            }
        {
            std::lock_guard<std::mutex> lock(store.listMutex);
            store.makeLists();
        }
        EXPECT_EQ(expected, store.list);
    }
}
