// Outside text through the flat-string parser, the typed reads and the base64 decoder: nothing
// may crash or read out of bounds, refusals leave nothing behind, and what is written reads back.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "YBuffer.h"
#include "YNameValueMap.h"
#include "FuzzSeeds.h"

namespace {

void check(bool condition) {
    if (!condition) __builtin_trap();
}

bool sameBytes(const YBuffer& a, const YBuffer& b) {
    return a.size() == b.size() && (a.size() == 0 || std::memcmp(a.data(), b.data(), a.size()) == 0);
}

void decodeBase64(const std::string& text) {
    YBuffer bytes;
    const bool decoded = bytes.mimeDecode(text);
    check(decoded == (bytes.size() > 0));
    check(sameBytes(YBuffer(bytes.mimeEncode()), bytes));
}

void readEveryEntry(YNameValueMap& map) {
    std::vector<std::string> names;
    for (const auto& entry : map) names.push_back(entry.first);
    for (const std::string& name : names) {
        map.getString(name, YNameValueMap::Optional, "");
        map.getInt(name, YNameValueMap::Optional, 0);
        map.getFloat(name, YNameValueMap::Optional, 0.f);
        map.getBool(name, YNameValueMap::Optional, false);
        map.getBuffer(name, YNameValueMap::Optional);
        map.getStringList(name, -1, YNameValueMap::Optional, "");
        map.getIntList(name, 2, YNameValueMap::Optional, 0);
        map.getFloatList(name, -1, YNameValueMap::Optional, 0.f);
        map.getBoolList(name, -1, YNameValueMap::Optional, false);
        map.getBufferList(name, -1, YNameValueMap::Optional);
        std::vector<unsigned long> longs;
        map.getTypedVector(name, longs);
        std::vector<unsigned char> chars;
        map.getTypedVector(name, chars);
    }
}

// Whatever the parser accepted is written so that it parses back to the same entries.
bool parseAndRewrite(const std::string& text) {
    YNameValueMap map(text);
    if (map.empty()) return false;
    YNameValueMap again(map.flatString());
    check(again.version() == map.version());
    // The identifier is rewritten from the version, so it is left out of the comparison.
    auto withoutIdentifier = [](const YNameValueMap& m) {
        YNameValueMap::Entries entries(m.begin(), m.end());
        entries.erase("VERSION");
        return entries;
    };
    check(withoutIdentifier(again) == withoutIdentifier(map));
    readEveryEntry(map);
    return true;
}

// Any text stored as a value, alone or cut into list items, comes back unchanged.
void storeAndReadBack(const std::string& text) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < text.size(); i += 5) items.push_back(text.substr(i, 5));
    for (int version : {1, 2}) {
        YNameValueMap map;
        map.setVersion(version);
        map.setString("s", text);
        map.setStringList("l", items);
        YNameValueMap parsed(map.flatString());
        check(parsed.size() == 3);
        check(parsed.version() == version);
        check(parsed.getString("s", YNameValueMap::Mandatory, "") == text);
        check(parsed.getStringList("l", static_cast<long>(items.size()), YNameValueMap::Mandatory, "") ==
              items);
    }
}

// A name taken from the input is refused or carried whole, and never loses the other entries.
void nameRoundTrip(const std::string& text) {
    const std::string name = text.substr(0, 12);
    const std::string other = "other entry";
    YNameValueMap map;
    const bool added = map.setInt(name, 1);
    check(added == (YNameValueMap::NameFitsFlatString(name) && name != "VERSION"));
    const bool otherAdded = map.setInt(other, 2);
    YNameValueMap back(map.flatString());
    if (otherAdded) check(back.getInt(other, YNameValueMap::Optional, -1) == 2);
    if (added) check(back.getInt(name, YNameValueMap::Optional, -1) == 1);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    fuzzquiet::once();
    const std::string text(reinterpret_cast<const char*>(data), size);
    decodeBase64(text);
    const bool read = parseAndRewrite(text);
    storeAndReadBack(text);
    nameRoundTrip(text);
    return read;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
