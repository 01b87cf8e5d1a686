#pragma once
// A hash of the exact bits of floating-point results, for tests that pin results bit for bit.

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace mavotest {

constexpr std::uint64_t kBitHashStart = 1469598103934665603ull;

/// FNV-1a over the bytes of `count` doubles, continuing from `hash` (so several arrays hash as
/// one run).
inline std::uint64_t HashBits(const double* values, std::size_t count, std::uint64_t hash = kBitHashStart) {
    for (std::size_t i = 0; i < count; ++i) {
        unsigned char bytes[sizeof(double)];
        std::memcpy(bytes, values + i, sizeof(double));
        for (unsigned char c : bytes) hash = (hash ^ c) * 1099511628211ull;
    }
    return hash;
}

}  // namespace mavotest
