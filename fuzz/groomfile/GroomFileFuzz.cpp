// Outside bytes as a groom file of any format 03 to 24 (the version is in the bytes; plain bytes
// are read as zlib reads uncompressed files), through the file and its gzip layer: nothing may
// crash, read out of bounds or allocate without bound, and a refused file leaves the groom as it
// was. The parser alone, from memory, is the groombody target's.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "FuzzGroom.h"
#include "FuzzQuiet.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrandAttributes.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    // Larger inputs add nothing the format lacks in small ones, and cost their whole size per run.
    if (size > fuzzgroom::kMaxInput) return false;
    const std::string path = fuzzgroom::writeInput(data, size, "groomfile-fuzz");
    if (path.empty()) return false;
    // The small groom is built once and again only after a read replaced it.
    static std::unique_ptr<YMavoFur> fur;
    if (!fur) {
        fur.reset(new YMavoFur(nullptr, 12));
        fuzzgroom::makeGroom(*fur);
    }
    const float ratio = size % 3 == 0 ? 0.5f : 1.0f;
    const int status = YMavoGroomFileIO::read(*fur, path, ratio);
    if (status != 0) {
        if (!fuzzgroom::isSmallGroom(*fur)) __builtin_trap();  // a refused file changes nothing
    } else {
        // Damaged compressed data never loads, even when it inflates to a whole body.
        if (!fuzzgroom::isConsistent(*fur) || !fuzzgroom::zlibAccepts(path)) __builtin_trap();
        fur.reset();
    }
    std::remove(path.c_str());
    return status == 0;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
