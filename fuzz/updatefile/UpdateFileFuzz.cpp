// Outside bytes as an update file of format 07, 08 or 09 for a groom of two strands of 12
// vertices, read alone and blended: nothing may crash or read out of bounds, and a refused file
// leaves the positions as they were.
#include <zlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "../groomfile/FuzzGroom.h"
#include "FuzzQuiet.h"
#include "YMavoUpdateFileFormats.h"
#include "YMavoUpdateFileIO.h"
#include "FuzzSeeds.h"

namespace {

bool samePositions(const YMavoFur& fur, const YMavoVertexBuffer& before) {
    const auto& p = fur.vertexBuffer().positions;
    return p.size() == before.positions.size() &&
           std::memcmp(p.data(), before.positions.data(), p.size() * sizeof(p[0])) == 0;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    if (size > fuzzgroom::kMaxInput) return false;
    YMavoFur* fur = &fuzzgroom::sharedGroom().fur;
    const YMavoVertexBuffer& start = fuzzgroom::sharedGroom().start;
    fur->vertexBuffer() = start;
    const std::string path = fuzzgroom::writeInput(data, size, "updatefile-fuzz");
    if (path.empty()) return false;
    const bool strict = size & 1;
    const int status = YMavoUpdateFileIO::read(*fur, path, strict, 0.0f);
    if (status != 0 && !samePositions(*fur, start)) __builtin_trap();
    // Damaged compressed data never loads, even when it inflates to a whole body.
    if (status == 0 && !fuzzgroom::zlibAccepts(path)) __builtin_trap();

    // The format readers alone with a blend weight, after the 24 bytes of the container.
    fur->vertexBuffer() = start;
    gzFile stream = gzopen(path.c_str(), "rb");
    if (stream) {
        unsigned char header[24];
        long version = 0;
        if (gzread(stream, header, 24) == 24) std::memcpy(&version, header + 16, 8);
        int status = 0;
        if (version == 7) status = YMavoUpdateFileFormat07::read(stream, *fur, strict, 0.5f);
        if (version == 8) status = YMavoUpdateFileFormat08::read(stream, *fur, strict, 0.5f);
        if (version == 9) status = YMavoUpdateFileFormat09::read(stream, *fur, strict, 0.5f);
        if (status != 0 && !samePositions(*fur, start)) __builtin_trap();
        gzclose(stream);
    }
    std::remove(path.c_str());
    return status == 0;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
