#pragma once

// The clump data a clump tool node stores with the scene (strand indices, their original shapes and
// their clump ids) come back as plain arrays; before anything is bound from them they must fit each
// other and the groom.

#include <cstddef>
#include <cstdint>
#include <string>

/// What the stored arrays hold: `indices` strand indices, `vectors` shape points, `clumpIds` ids.
struct YMavoClumpStoredCounts {
    std::size_t indices = 0;
    std::size_t vectors = 0;
    std::size_t clumpIds = 0;
};

/// True when the arrays fit a groom of `strandCount` strands of `vertexCount` vertices: one clump id per
/// index, exactly `vertexCount` points per index, every index within the groom. Otherwise false with
/// the reason in `message`.
bool yClumpStoredDataFits(const YMavoClumpStoredCounts& counts, const int* indices, std::uint64_t vertexCount,
                          std::uint64_t strandCount, std::string& message);
