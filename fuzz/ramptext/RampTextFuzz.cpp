// Ramp texts of the tool options as a user or a preference file gives them: the reader stays inside the
// text, every key it makes comes from a complete triple, and the spline evaluates anywhere.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzQuiet.h"
#include "YRampText.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    const YsplineAttr::Keys keys = YRampText::parse(text, size);
    // At most one key per complete triple of non-empty pieces.
    std::size_t pieces = 0;
    for (std::size_t i = 0; i < size;) {
        while (i < size && text[i] == ',') ++i;
        if (i == size) break;
        ++pieces;
        while (i < size && text[i] != ',') ++i;
    }
    check(keys.size() <= pieces / 3);
    YsplineAttr spline;
    spline.set(keys);
    for (float t : {-1.0f, 0.0f, 0.25f, 0.5f, 1.0f, 2.0f}) (void)spline.getValue(t);
    // The same text with a terminator after it reads the same keys.
    const std::string copy(text, size);
    check(YRampText::parse(copy.c_str(), copy.size()).size() == keys.size());
    return !keys.empty();
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
