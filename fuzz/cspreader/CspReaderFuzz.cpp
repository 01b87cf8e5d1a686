// Outside text through the CSP look-up-table reader: nothing may crash, allocate without bound or read out of
// bounds; a refusal is a format error, and what is accepted is finite and sized as its header says.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "YcspLut.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkChannel(const Ycsplut::PreLutChannel& channel) {
    for (const auto& [in, out] : channel.points) check(std::isfinite(in) && std::isfinite(out));
    for (float x : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) (void)channel.map(x);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    try {
        Ycsplut::FileIn lut(in);
        check(lut.table.size() % 3 == 0);
        check(lut.table.size() <= std::size_t(3 * Ycsplut::FileIn::kMaxEntries));
        for (float v : lut.table) check(std::isfinite(v));
        checkChannel(lut.red);
        checkChannel(lut.green);
        checkChannel(lut.blue);
    } catch (const Ycsplut::FormatError&) {
        return false;
    }
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
