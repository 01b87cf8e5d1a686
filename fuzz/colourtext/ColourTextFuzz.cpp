// Colour texts of the tool options as a user or a preference file gives them: the reader stays inside the
// text, leaves the colour alone when it refuses, and every colour it gives is finite and reads back the
// same from its own printed form.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "YColourText.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    const char* text = reinterpret_cast<const char*>(data);
    float rgb[3] = {-7.0f, -7.0f, -7.0f};
    if (!YColourText::parseRgb(text, size, rgb)) {
        check(rgb[0] == -7.0f && rgb[1] == -7.0f && rgb[2] == -7.0f);
        return false;
    }
    for (float v : rgb) check(std::isfinite(v));
    char printed[128];
    const int n = std::snprintf(printed, sizeof printed, "%.9g,%.9g,%.9g", double(rgb[0]), double(rgb[1]), double(rgb[2]));
    check(n > 0 && std::size_t(n) < sizeof printed);
    float again[3];
    check(YColourText::parseRgb(printed, std::size_t(n), again));
    for (int i = 0; i < 3; ++i) check(again[i] == rgb[i]);
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
