// Outside text through the value texts of the strand data commands: the strand index list of
// -maskByIndexList, the numbers of -setPropValues and the value of -flood. Nothing may crash or read
// past the text; an accepted index list prints and reads back the same and makes masks that behave as
// sets; a refused one names a piece of the input and hands back nothing; numbers are read exactly up
// to the count asked for, and a flood writes only the slots of enabled strands.
//
// Input: the first byte picks the reader (0 index list, 1 numbers, 2 flood); the second gives a count
// of numbers; the rest is the text.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoStrandAttributes.h"
#include "YMavoStrandOperations.h"
#include "YMavoStrandProperties.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool indexList(const std::string& text) {
    using namespace YMavoStrandOperations;
    std::vector<int> values{1};
    std::string bad;
    if (!parseIndexList(text, values, &bad)) {
        check(values.empty());
        check(!bad.empty() && text.find(bad) != std::string::npos);
        return false;
    }
    std::string printed;
    for (int v : values) printed += std::to_string(v) + " ";
    std::vector<int> again;
    check(parseIndexList(printed, again, nullptr) && again == values);
    const std::set<int> mask(values.begin(), values.end());
    const std::size_t count = 64;
    const std::set<int> inverted = invertMask(mask, count);
    check((inverted & mask).empty());
    for (int i : inverted) check(i >= 0 && std::size_t(i) < count && !mask.count(i));
    for (std::size_t i = 0; i < count; ++i) check((inverted | mask).count(int(i)) == 1);
    return true;
}

bool numbers(const std::string& text, std::size_t count) {
    bool read = false;
    for (bool integer : {false, true}) {
        std::vector<double> out{1.0};
        if (!YMavoStrandProperties::parseNumbers(text, count, integer, out)) {
            check(out.empty());
            continue;
        }
        check(out.size() == count);
        read = true;
        if (integer)
            for (double x : out) check(x == std::trunc(x) && std::fabs(x) <= 2147483648.0);
    }
    return read;
}

// A groom of a few strands without a surface: the flood only reads flags and writes values.
bool floodText(const std::string& text) {
    static YMavoFur groom(nullptr, 3);
    static YMavoFur* fur = [] {
        groom.resetNumStrands(6);
        groom.attributes().updateNumStrands(6, false);
        for (std::size_t s = 0; s < 6; ++s) groom.attributes().flagsAttr()->value(s) = s % 2 ? 0x1 : 0x3;
        return &groom;
    }();
    YMavoStrandAttributes& t = fur->attributes();
    bool flooded = false;
    for (unsigned int type : {0u, 6u, 10u, 7u}) {
        t.deleteAttribute("P");
        auto* a = t.createAttributeFromTypeId("P", 2, type);
        a->updateNumStrands(6);
        flooded = YMavoStrandProperties::flood(*fur, *a, text) || flooded;
        std::vector<int> ints;
        std::vector<double> reals;
        check(YMavoStrandProperties::exportValues(*a, ints, reals));
        const std::size_t width = YMavoStrandProperties::numbersPerValue(type);
        for (std::size_t s = 1; s < 6; s += 2)
            for (std::size_t k = 0; k < 2 * width; ++k)
                check(type == 0 ? ints[s * 2 + k] == 0 : reals[s * 2 * width + k] == 0.0);
    }
    return flooded;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size < 2) return false;
    const std::string text(reinterpret_cast<const char*>(data) + 2, size - 2);
    switch (data[0] % 3) {
    case 0:
        return indexList(text);
    case 1:
        return numbers(text, data[1]);
    default:
        return floodText(text);
    }
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
