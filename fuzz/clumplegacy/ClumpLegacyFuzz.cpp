// Legacy clump arrays come from scenes. The first byte is the groom's strand count, the second the
// number of CVs in the CV list, the third how many of the following ints are CV counts; the rest is
// the membership list. Damaged arrays must be refused; accepted ones must stay within every array.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "YmMavoClumpCmd_core.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 3) return false;
    const std::size_t strands = data[0];
    const std::size_t cvLength = data[1];
    std::size_t countCount = data[2];
    data += 3;
    size -= 3;
    std::vector<int> ints(size / sizeof(int));
    if (!ints.empty()) std::memcpy(ints.data(), data, ints.size() * sizeof(int));
    if (countCount > ints.size()) countCount = ints.size();
    const std::vector<int> counts(ints.begin(), ints.begin() + long(countCount));
    const std::vector<int> index(ints.begin() + long(countCount), ints.end());

    const std::vector<int> ids = YmMavoClumpCore::DecodeLegacyMembership(index.data(), index.size(), strands);
    if (ids.size() != strands) __builtin_trap();
    for (int id : ids)
        if (id < -1 || (id >= 0 && std::size_t(id) > index.size())) __builtin_trap();

    std::vector<YmMavoClumpCore::LegacyClump> clumps;
    std::string error;
    const bool read = YmMavoClumpCore::ReadLegacyClumps(index.data(), index.size(), counts.data(), counts.size(),
                                                        cvLength, "_r", clumps, error);
    if (read) {
        if (clumps.size() != counts.size()) __builtin_trap();
        for (const auto& c : clumps)
            if (c.firstCv + c.cvCount > cvLength) __builtin_trap();
    } else if (!clumps.empty() || error.empty()) {
        __builtin_trap();
    }

    std::map<std::uint64_t, std::uint64_t> map;
    if (!YmMavoClumpCore::ClumpMapFromMembership(index.data(), index.size(), map) && !map.empty())
        __builtin_trap();

    // What the conversion back writes from the decoded ids must decode to the same partition.
    std::vector<std::pair<int, int>> sorted;
    for (std::size_t s = 0; s < ids.size(); ++s) sorted.emplace_back(ids[s], int(s));
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return unsigned(a.first) < unsigned(b.first); });
    std::size_t groups = 0;
    const std::vector<int> packed = YmMavoClumpCore::EncodeLegacyMembership(sorted, true, groups);
    if (YmMavoClumpCore::DecodeLegacyMembership(packed.data(), packed.size(), strands) != ids)
        __builtin_trap();
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
