// Outside bytes as an occupancy slab map: the reader refuses with its own error or reads the
// pixels; nothing may crash, read out of bounds or ask for more memory than the map's limits.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "../groomfile/FuzzGroom.h"
#include "YMavoOSMFileIn.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzzgroom::writeInput(data, size, "osmreader-fuzz");
    if (path.empty()) return false;
    bool read = true;
    try {
        YMavoOSMFileIn in(path.c_str());
        const auto d = in.dimensions();
        // The fuzzer's memory limit, not the reader's, bounds what this harness allocates.
        const std::size_t pixels = std::size_t(d.first) * d.second;
        if (pixels <= (std::size_t(1) << 16)) {
            std::vector<float> depth(2 * pixels), slab(4 * pixels);
            std::vector<unsigned> occupancy(4 * pixels);
            in.read(depth.data(), slab.data(), occupancy.data(), size & 1, size & 2, size & 4);
        }
    } catch (const std::exception&) {
        read = false;
    }
    std::remove(path.c_str());
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
