// The clump parameters' readers over outside input. The first byte picks the form: 'a' scene words,
// 's' one-line text, anything else a binary record whose claimed length is the next two bytes. A
// reader either refuses and changes nothing, or reads a record that writes back and reads again to
// the same parameters; the binary reader never reads past the length it is given.
#include <maya/MArgList.h>
#include <maya/MString.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "FuzzQuiet.h"
#include "YMavoClumpAttrData.h"
#include "FuzzSeeds.h"

namespace {
void check(bool condition) {
    if (!condition) __builtin_trap();
}

std::string recordOf(const YMavoClumpAttrData& d) {
    std::ostringstream out;
    d.writeBinary(out);
    return out.str();
}

// Byte for byte, so that values that are not numbers compare too.
bool binaryRoundTrip(const YMavoClumpAttrData& d) {
    const std::string record = recordOf(d);
    std::istringstream in(record);
    YMavoClumpAttrData back;
    return back.readBinary(in, record.size()) && recordOf(back) == record;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    if (size == 0) return false;
    const char form = static_cast<char>(data[0]);
    const std::string rest(reinterpret_cast<const char*>(data) + 1, size - 1);
    const YMavoClumpAttrData untouched;
    YMavoClumpAttrData d;
    bool read = false;
    if (form == 'a') {
        MArgList args;
        std::istringstream words(rest);
        for (std::string w; words >> w;) args.addArg(MString(w.c_str()));
        unsigned int index = 0;
        read = d.readASCII(args, index);
        if (read) {
            check(index <= args.length());
            check(binaryRoundTrip(d));
        } else {
            check(index == 0 && recordOf(d) == recordOf(untouched));
        }
    } else if (form == 's') {
        read = d.readFromString(MString(rest.c_str()));
        if (read) check(binaryRoundTrip(d));
        else check(recordOf(d) == recordOf(untouched));
    } else {
        if (rest.size() < 2) return false;
        const std::uint64_t length = static_cast<std::uint8_t>(rest[0]) | (static_cast<std::uint8_t>(rest[1]) << 8);
        std::istringstream in(rest.substr(2));
        read = d.readBinary(in, length);
        if (read) check(binaryRoundTrip(d));
        else check(recordOf(d) == recordOf(untouched));
        in.clear();
        const std::streamoff at = in.tellg();
        check(at >= 0 && static_cast<std::uint64_t>(at) <= length);
    }
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
