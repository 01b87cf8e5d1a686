// Outside numbers as the wire nodes' stored bindings: the bytes are read as doubles (any bit pattern, NaN
// and infinities included). Nothing may crash or read past the list; a refused list leaves no bindings and
// a reason; an accepted one writes back to the same list.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "YMavoWireBinding.h"
#include "FuzzSeeds.h"

namespace {

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    std::vector<double> values(size / sizeof(double));
    if (!values.empty()) std::memcpy(values.data(), data, values.size() * sizeof(double));
    YmMavoWireBindings bindings;
    bindings[7].influence = 0.5;
    std::string why;
    const bool accepted = YMavoWireBinding::deserialize(values.data(), values.size(), bindings, why);
    if (!accepted) {
        if (!bindings.empty() || why.empty()) __builtin_trap();
        return false;
    }
    if (values.empty()) return bindings.empty() ? false : (__builtin_trap(), false);
    const std::vector<double> back = YMavoWireBinding::serialize(bindings);
    if (back.size() != values.size()) __builtin_trap();
    // What is taken is what a binding or brush writes.
    for (const auto& entry : bindings)
        if (!(entry.second.influence >= 0.0 && entry.second.influence <= 1.0) ||
            entry.second.pinnedLength < 0.0)
            __builtin_trap();
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
