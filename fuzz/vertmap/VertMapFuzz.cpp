// Stored vertex maps come from scene files: any entries against any source and driven vertex
// counts must name only vertices of both shapes, each vertex of the indexing side at most once.
#include "vertcopy/YmVertMatch.h"
#include "FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    std::uint16_t counts[2];
    std::memcpy(counts, data, 4);
    // Negative counts are what an unreadable shape gives.
    const int S = int(counts[0] % 3000) - 2, D = int(counts[1] % 3000) - 2;
    std::vector<int> map((size - 4) / 4);
    if (!map.empty()) std::memcpy(map.data(), data + 4, map.size() * 4);
    int last = -1;
    std::size_t pairs = 0;
    ymVertCopy::forEachMapPair(map.data(), unsigned(map.size()), S, D, [&](int s, int d) {
        if (s < 0 || s >= S || d < 0 || d >= D) std::abort();
        // The indexing side is the smaller one and is walked in order.
        const int k = D < S ? d : s;
        if (k <= last) std::abort();
        last = k;
        ++pairs;
    });
    if (pairs > map.size()) std::abort();
    return pairs > 0;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
