#pragma once
// An Ogawa archive built byte by byte whose objects share their children's groups: each of `levels`
// levels is an object of two children, "a" and "b", both the one object of the level below, so that
// a few bytes a level name 2^levels leaf objects.
#include <cstdint>
#include <string>
#include <vector>

namespace alembictest {

inline std::string sharedObjectsArchive(int levels) {
    constexpr std::uint64_t kDataBit = std::uint64_t(1) << 63;
    std::string bytes = std::string("Ogawa\xff\x00\x01", 8) + std::string(8, '\0');
    auto put = [&](std::uint64_t v) {
        for (int i = 0; i < 8; ++i) bytes.push_back(char((v >> (8 * i)) & 0xff));
    };
    auto block = [&](const std::string& data) {
        const std::uint64_t at = bytes.size();
        put(data.size());
        bytes += data;
        return at | kDataBit;
    };
    auto group = [&](const std::vector<std::uint64_t>& children) {
        const std::uint64_t at = bytes.size();
        put(children.size());
        for (std::uint64_t c : children) put(c);
        return at;
    };
    const std::string digests(32, '\0');
    std::uint64_t object = group({0, block(digests)});
    for (int level = 0; level < levels; ++level)
        object = group({0, object, object, block(std::string("\1\0\0\0a\0\1\0\0\0b\0", 12) + digests)});
    // Archive version 1, library version 10805, one time sampling: one time, 1 per cycle.
    const std::string sampling("\0\0\0\0\0\0\0\0\0\0\xf0\x3f\1\0\0\0\0\0\0\0\0\0\0\0", 24);
    const std::uint64_t root = group({block(std::string(4, '\0')), block(std::string("\x35\x2a\0\0", 4)), object,
                                      kDataBit, block(sampling), kDataBit});
    for (int i = 0; i < 8; ++i) bytes[std::size_t(8 + i)] = char((root >> (8 * i)) & 0xff);
    return bytes;
}

}  // namespace alembictest
