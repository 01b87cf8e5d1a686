// Outside text as a selection string and as a packed number list: the first byte picks the reader.
// A selection string gives its node name as the text before the first dot and only the indices its
// brackets name, never more than the bound; a number list reads back the numbers it packs, and no
// text may crash, hang or ask for memory without bound.
#include <maya/MIntArray.h>
#include <maya/MString.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzSeeds.h"
#include "YmMavoHelpers.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool selection(const std::string& text) {
    MString node;
    YmMavoHelpers::ComponentType type = YmMavoHelpers::kComponentNone;
    MIntArray indices;
    if (!YmMavoHelpers::parseSelectionString(MString(text.c_str()), node, &type, &indices)) {
        // Refused: an empty string, or a range longer than the bound.
        check(indices.length() == 0 && (text.empty() || text.find('[') != std::string::npos));
        return false;
    }
    check(indices.length() <= std::uint64_t(YmMavoHelpers::kMaxSelectionRange));
    const std::size_t dot = text.find('.');
    check(std::string(node.asChar()) == text.substr(0, dot));
    if (dot == std::string::npos) check(type == YmMavoHelpers::kComponentNone && indices.length() == 0);
    // The indices run up by one from the range's start.
    for (unsigned i = 1; i < indices.length(); ++i) check(indices[i] == indices[i - 1] + 1);
    return indices.length() > 0;
}

bool numbers(const std::string& text) {
    std::vector<unsigned long> read;
    MString packed(text.c_str());
    if (!YmMavoHelpers::unpackNumbersFromString(read, packed)) return false;
    // What was read packs and reads back the same.
    MString again;
    check(bool(YmMavoHelpers::packNumbersIntoString(read, again)));
    std::vector<unsigned long> reread;
    check(bool(YmMavoHelpers::unpackNumbersFromString(reread, again)));
    check(reread == read);
    MIntArray ints;
    MString copy(text.c_str());
    YmMavoHelpers::stringToIntArray(copy, MString(":"), ints);
    MString joined = YmMavoHelpers::intArrayToString(ints, MString(":"));
    MIntArray back;
    YmMavoHelpers::stringToIntArray(joined, MString(":"), back);
    check(back.length() == ints.length());
    for (unsigned i = 0; i < ints.length(); ++i) check(back[i] == ints[i]);
    return !read.empty();
}

// True when the text named indices or numbers.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return false;
    // The host's strings end at a NUL.
    std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    text = text.substr(0, text.find('\0'));
    return data[0] & 1 ? numbers(text) : selection(text);
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
