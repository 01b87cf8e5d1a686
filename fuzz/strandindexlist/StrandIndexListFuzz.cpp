// Outside text through the strand index list of the strands command's -maskByIndexList (one string of
// indices separated by blanks): nothing may crash; an accepted list prints and reads back the same and
// makes a mask whose complement and union behave as sets; a refused list names a piece of the input and
// hands back nothing.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "YMavoStrandOperations.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace YMavoStrandOperations;
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::vector<int> values{1};
    std::string bad;
    if (!parseIndexList(text, values, &bad)) {
        check(values.empty());
        check(!bad.empty() && text.find(bad) != std::string::npos);
        return 0;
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
    return 0;
}
