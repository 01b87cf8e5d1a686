#pragma once
// Sizes shared by the strand vertex buffers and the passes that read them: every section starts on a 256-byte
// boundary so compute passes can bind it as a storage range, and the per-strand texture is near square.
#include <cstdint>

struct YGLMavoStrandsLayout {
    std::uint64_t tangentOffset = 0;  ///< T: packed 10:10:10 tangents, one u32 per vertex
    std::uint64_t colourOffset = 0;   ///< C: colour-and-distance records, 4 bytes per vertex
    std::uint64_t size = 0;           ///< whole buffer

    static constexpr std::uint64_t align256(std::uint64_t bytes) {
        return (bytes + 255u) & ~std::uint64_t(255u);
    }

    /// The layout of a buffer of `vertices` vertices: positions (12 bytes each) at 0, then tangents, then
    /// colours.
    static constexpr YGLMavoStrandsLayout forVertices(std::uint64_t vertices) {
        YGLMavoStrandsLayout layout;
        layout.tangentOffset = align256(12u * vertices);
        layout.colourOffset = align256(layout.tangentOffset + 4u * vertices);
        layout.size = align256(layout.colourOffset + 4u * vertices);
        return layout;
    }
};

/// Columns and rows of the per-strand texture for `strands` strands (at least one): a power-of-two width near
/// the square root, and as many rows as the strands need.
inline void yMavoStrandUVsTextureSize(std::uint64_t strands, int& width, int& height) {
    const std::uint64_t c = strands > 0 ? strands - 1 : 0;
    const std::uint64_t x = c >= 15 ? c : 15;
    int bits = 0;
    for (std::uint64_t v = x; v; v >>= 1) ++bits;
    const std::uint64_t cols = std::uint64_t(1) << (bits / 2);
    width = int(cols);
    height = int((c + cols) / cols);
}
