// Stored vertex-set arrays come from scene files: decoding must name only vertices of the shape, in
// time linear in what it names, and what it names must encode and decode to the same set.
#include "vertcopy/YmVertMatch.h"
#include "yfrange/Yfrange.h"
#include "FuzzSeeds.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 4) return false;
    uint32_t count;
    std::memcpy(&count, data, 4);
    const int n = int(count % 5000);
    std::vector<int> tokens((size - 4) / 4);
    if (!tokens.empty()) std::memcpy(tokens.data(), data + 4, tokens.size() * 4);

    Yfrange_bv bits;
    ymVertCopy::decodeVertSet(bits, n, tokens.data(), int(tokens.size()));
    std::vector<int> named;
    if (bits.lowest <= bits.highest) {
        if (bits.lowest < 0 || bits.highest >= n) std::abort();
        for (int v = bits.lowest; v <= bits.highest; ++v)
            if (bits.ismarked(v)) named.push_back(v);
    }
    const std::vector<int> again = ymVertCopy::encodeVertSet(bits, n);
    Yfrange_bv back;
    ymVertCopy::decodeVertSet(back, n, again.data(), int(again.size()));
    if (again.empty()) {
        // Every vertex.
        if (int(named.size()) != n) std::abort();
        return !named.empty();
    }
    std::vector<int> named2;
    if (back.lowest <= back.highest)
        for (int v = back.lowest; v <= back.highest; ++v)
            if (back.ismarked(v)) named2.push_back(v);
    if (named2 != named) std::abort();
    return !named.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
