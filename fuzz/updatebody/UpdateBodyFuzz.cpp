// Outside bytes as the decompressed content of an update file (magic number, version, body of
// format 07, 08 or 09) read from memory for a groom of two strands of 12 vertices: the parser alone,
// staged and then applied as a blend. Nothing may crash or read out of bounds; what is staged holds
// whole strands of the groom.
#include <cstddef>
#include <cstdint>

#include "FuzzGroom.h"
#include "FuzzQuiet.h"
#include "YMavoGzInput.h"
#include "YMavoUpdateFileIO.h"
#include "detail/YMavoContainer.h"
#include "detail/YMavoUpdateStaging.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    if (size > fuzzgroom::kMaxInput) return false;
    YMavoFur& groom = fuzzgroom::sharedGroom().fur;
    const YMavoVertexBuffer& start = fuzzgroom::sharedGroom().start;
    YMavoGzInput stream;
    stream.openBytes(data, size);
    long version = 0;
    if (!YMavoFilesInternal::readContainerHeader("YMavoUpdateFileIO", "update", "fuzz input",
                                                 YMavoUpdateFileIO::s_magic, false, stream, version) ||
        version < 7 || version > 9)
        return false;
    YMavoFilesInternal::StagedUpdate staged;
    const bool strict = size & 1;
    if (YMavoFilesInternal::parseUpdateBody(int(version), stream, groom, strict, staged) != 0) return false;
    const std::size_t n = groom.numVerticesPerStrand();
    if (staged.positions.size() % n != 0 || staged.positions.size() / n > groom.numStrands())
        __builtin_trap();
    groom.vertexBuffer() = start;
    YMavoFilesInternal::applyUpdate(int(version), groom, staged, 0.5f);
    if (!fuzzgroom::isConsistent(groom)) __builtin_trap();
    groom.vertexBuffer() = start;
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
