// Stored clump arrays from outside: 4 bytes each of index, vector and clump-id counts, vertex count and
// strand count, then the indices. An accepted set always has one id and exactly one shape per index, and
// the records kept are exactly those whose index names a strand of the groom.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "YMavoClumpStoredData.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}
std::uint32_t word(const std::uint8_t* p) {
    std::uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 20) return false;
    YMavoClumpStoredCounts counts;
    // The index count is what the array holds; the other counts are what the scene claims.
    const std::size_t held = (size - 20) / 4;
    counts.indices = std::min<std::size_t>(word(data) % 4096, held);
    counts.vectors = word(data + 4);
    counts.clumpIds = word(data + 8);
    const std::uint64_t vertexCount = word(data + 12) % 1024;
    const std::uint64_t strandCount = word(data + 16);
    std::vector<int> indices(counts.indices);
    if (!indices.empty()) std::memcpy(indices.data(), data + 20, indices.size() * 4);
    std::string message;
    if (yClumpStoredDataFits(counts, vertexCount, message)) {
        check(message.empty());
        check(counts.clumpIds == counts.indices && counts.vectors == counts.indices * vertexCount);
        for (int i : indices)
            check(yClumpStoredIndexFits(i, strandCount) == (i >= 0 && std::uint64_t(i) < strandCount));
    } else {
        check(!message.empty());
    }
    return message.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
