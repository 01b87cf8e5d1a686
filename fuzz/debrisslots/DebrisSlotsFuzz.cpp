// Outside text as a curve attribute's name, read for the debris slot it names: only "DebrisParams"
// followed by decimal digits names one, its number as written (held at the largest 32-bit number
// past that), and a slot's own name reads back to it.
#include <maya/MString.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzSeeds.h"
#include "MayaDebrisUtils.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the name named a slot.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::string name(reinterpret_cast<const char*>(data), size);
    name = name.substr(0, name.find('\0'));  // a host name ends at a NUL
    unsigned slot = 7;
    const bool named = MayaDebrisInputAttr::parseSlotName(MString(name.c_str()), slot);
    const std::string prefix = "DebrisParams";
    const std::string digits = name.compare(0, prefix.size(), prefix) == 0 ? name.substr(prefix.size()) : "";
    const bool allDigits = !digits.empty() && digits.find_first_not_of("0123456789") == std::string::npos;
    check(named == allDigits);
    if (!named) {
        check(slot == 7);
        return false;
    }
    // The number as written, or the largest when it is past 32 bits.
    std::uint64_t value = 0;
    for (char c : digits) value = value > 0xFFFFFFFFu ? value : value * 10 + std::uint64_t(c - '0');
    check(slot == (value > 0xFFFFFFFFu ? 0xFFFFFFFFu : value));
    unsigned again = 0;
    check(MayaDebrisInputAttr::parseSlotName(MString((prefix + std::to_string(slot)).c_str()), again) && again == slot);
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
