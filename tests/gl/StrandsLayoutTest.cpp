// Strand buffer section offsets and the per-strand texture size.
#include <gtest/gtest.h>

#include <cmath>

#include "YGLMavoStrandsLayout.h"

// The expected offsets come from 12 position bytes, 4 tangent bytes and 4 colour bytes per vertex,
// each section rounded up to 256. For 22 vertices, 264 position bytes round to 512, then 88 bytes
// each of tangents and colours take one block, giving 768 and 1024.
TEST(StrandsLayout, SectionsStartOn256ByteBoundaries) {
    const struct {
        std::uint64_t vertices, tangents, colours, size;
    } table[] = {
        {0, 0, 0, 0},
        {1, 256, 512, 768},
        {21, 256, 512, 768},    // 252 position bytes still fit the first block
        {22, 512, 768, 1024},   // 264 do not
        {64, 768, 1024, 1280},  // 768 exact: no padding added
        {12'000'000, 144'000'000, 192'000'000, 240'000'000},
    };
    for (const auto& row : table) {
        const auto layout = YGLMavoStrandsLayout::forVertices(row.vertices);
        EXPECT_EQ(layout.tangentOffset, row.tangents) << row.vertices;
        EXPECT_EQ(layout.colourOffset, row.colours) << row.vertices;
        EXPECT_EQ(layout.size, row.size) << row.vertices;
    }
    // Every section is big enough and aligned for any count.
    for (std::uint64_t n = 0; n < 2000; n += 7) {
        const auto l = YGLMavoStrandsLayout::forVertices(n);
        EXPECT_EQ(l.tangentOffset % 256, 0u);
        EXPECT_EQ(l.colourOffset % 256, 0u);
        EXPECT_EQ(l.size % 256, 0u);
        EXPECT_GE(l.tangentOffset, 12 * n);
        EXPECT_GE(l.colourOffset, l.tangentOffset + 4 * n);
        EXPECT_GE(l.size, l.colourOffset + 4 * n);
        // Each section pads by at most 255 bytes, so three together stay strictly under 768.
        EXPECT_LT(l.size, 20 * n + 3 * 256);
    }
}

TEST(StrandsLayout, StrandTextureIsAPowerOfTwoWideAndHoldsEveryStrand) {
    const struct {
        std::uint64_t strands;
        int width, height;
    } table[] = {
        {1, 4, 1}, {15, 4, 4}, {16, 4, 4}, {17, 4, 5}, {1000, 32, 32}, {1'000'000, 1024, 977},
    };
    for (const auto& row : table) {
        int w = 0, h = 0;
        yMavoStrandUVsTextureSize(row.strands, w, h);
        EXPECT_EQ(w, row.width) << row.strands;
        EXPECT_EQ(h, row.height) << row.strands;
    }
    // Starts at 1 because no unsigned product can be below zero strands in the last check.
    for (std::uint64_t s = 1; s < 5000; s += 13) {
        int w = 0, h = 0;
        yMavoStrandUVsTextureSize(s, w, h);
        // Zero would pass this too; the capacity check below rules it out.
        EXPECT_EQ(w & (w - 1), 0) << s;
        EXPECT_GE(std::uint64_t(w) * std::uint64_t(h), s) << s;
        // For 17 strands, 4 x 4 texels fall short, so the fifth row is needed.
        EXPECT_LT(std::uint64_t(w) * std::uint64_t(h - 1), s) << "no spare row: " << s;
    }
}
