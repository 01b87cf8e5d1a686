// The scene values the maya-usd writers decode before they write: a fur node's clump records (a
// count, then that many strand indices, per clump) against its groom's strand count, a debris
// node's scale-weight ramp text, a skinning node's profile floats, and a clump attribute's name.
// The first byte picks the value; none may crash, allocate by a count the data claims, or hand
// back more than the data holds.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "MavoDebrisPrimWriter.h"
#include "MavoFurNodePrimWriter.h"
#include "MavoSkinningPrimWriters.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// True when the value gave something to write.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return false;
    const std::uint8_t* body = data + 1;
    const std::size_t length = size - 1;
    switch (data[0] % 4) {
    case 0: {
        // Two bytes of strand count, then the records as 32-bit integers.
        if (length < 2) return false;
        const std::size_t strands = std::size_t(body[0]) | std::size_t(body[1]) << 8;
        std::vector<int> records((length - 2) / 4);
        if (!records.empty()) std::memcpy(records.data(), body + 2, records.size() * 4);
        std::size_t outside = 0;
        const VtArray<int> ids = MavoUsd::ClumpIdsFromRecords(records, strands, &outside);
        if (ids.size() != strands || outside > records.size()) __builtin_trap();
        for (int id : ids)
            if (id < -1 || (id >= 0 && std::size_t(id) >= records.size())) __builtin_trap();
        bool clumped = false;
        for (int id : ids) clumped = clumped || id >= 0;
        return clumped;
    }
    case 1: {
        const std::string text(reinterpret_cast<const char*>(body), length);
        const VtArray<GfVec3f> profile = MavoUsd::ParseScaleProfile(text);
        // Every triple takes at least three characters of text.
        if (profile.size() > length / 3 + 1) __builtin_trap();
        return !profile.empty();
    }
    case 2: {
        std::vector<float> values(length / 4);
        if (!values.empty()) std::memcpy(values.data(), body, values.size() * 4);
        const VtArray<GfVec3f> triples = MavoUsd::ProfileTriples(values.data(), unsigned(values.size()));
        if (triples.size() != values.size() / 3) __builtin_trap();
        for (std::size_t i = 0; i < triples.size(); ++i)
            for (int k = 0; k < 3; ++k)
                if (std::memcmp(&triples[i][k], &values[3 * i + std::size_t(k)], 4) != 0) __builtin_trap();
        return !triples.empty();
    }
    default: {
        const std::string name(reinterpret_cast<const char*>(body), length);
        const std::string region = MavoUsd::ClumpRegionName(name);
        if (region.size() > name.size() && region != "default") __builtin_trap();
        return !region.empty();
    }
    }
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
