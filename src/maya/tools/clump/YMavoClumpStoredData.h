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

/// True when the arrays fit each other and a groom of `vertexCount` vertices per strand: at least one
/// index, one clump id per index, exactly `vertexCount` points per index. Otherwise false with the reason
/// in `message`.
bool yClumpStoredDataFits(const YMavoClumpStoredCounts& counts, std::uint64_t vertexCount,
                          std::string& message);

/// True when a stored strand index names one of the groom's `strandCount` strands. The records of the
/// others (a groom whose density went down since the save) are left out, the rest still read.
bool yClumpStoredIndexFits(int index, std::uint64_t strandCount);
