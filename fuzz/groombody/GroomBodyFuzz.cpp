// Outside bytes as the decompressed content of a groom file (magic number, version, body of any
// format 03 to 24) read from memory: the parsers alone, without a file, threads or inflate per
// input, so that long campaigns reach deep into the formats. Nothing may crash, read out of bounds
// or allocate without bound; a refused body leaves the groom as it was, an accepted one is whole
// (the end of the data is the end of the body).
#include <cstddef>
#include <cstdint>
#include <memory>

#include "FuzzGroom.h"
#include "FuzzQuiet.h"
#include "YMavoGroomFileIO.h"
#include "YMavoGzInput.h"
#include "detail/YMavoContainer.h"
#include "detail/YMavoGroomDispatch.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    if (size > fuzzgroom::kMaxInput) return false;
    static std::unique_ptr<YMavoFur> fur;
    if (!fur) {
        fur.reset(new YMavoFur(nullptr, 12));
        fuzzgroom::makeGroom(*fur);
    }
    YMavoGzInput stream;
    stream.openBytes(data, size);
    long version = 0;
    if (!YMavoFilesInternal::readContainerHeader("YMavoGroomFileIO", "groom", "fuzz input",
                                                 YMavoGroomFileIO::s_magic, false, stream, version))
        return false;
    int status = 1;
    const float ratio = size % 3 == 0 ? 0.5f : 1.0f;
    if (!YMavoFilesInternal::readGroomBody(version, stream, *fur, ratio, status)) return false;
    if (status != 0) {
        if (!fuzzgroom::isSmallGroom(*fur)) __builtin_trap();
    } else {
        if (!fuzzgroom::isConsistent(*fur)) __builtin_trap();
        fur.reset();
    }
    return status == 0;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
