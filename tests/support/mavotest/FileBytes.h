#pragma once
// Little-endian words of a file held in a string, read and patched in place, for tests that damage
// a file the writer made.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace mavotest {

inline std::uint32_t getU32(const std::string& s, std::size_t at) {
    std::uint32_t v;
    std::memcpy(&v, &s[at], 4);
    return v;
}

inline std::int64_t getI64(const std::string& s, std::size_t at) {
    std::int64_t v;
    std::memcpy(&v, &s[at], 8);
    return v;
}

inline void putU32(std::string& s, std::size_t at, std::uint32_t v) {
    std::memcpy(&s[at], &v, 4);
}

inline void putI64(std::string& s, std::size_t at, std::int64_t v) {
    std::memcpy(&s[at], &v, 8);
}

}  // namespace mavotest
