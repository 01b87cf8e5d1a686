#pragma once
// Bit-exact comparisons of randomizer draws.

#include <gtest/gtest.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <cstring>

namespace randomizertest {

inline std::uint32_t bits(float f) {
    std::uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

/// Bit for bit, so that -0 and 0 differ.
inline ::testing::AssertionResult sameVector(const Yvec3<float>& a, const Yvec3<float>& b) {
    if (bits(a.x) == bits(b.x) && bits(a.y) == bits(b.y) && bits(a.z) == bits(b.z))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                         << ", " << b.y << ", " << b.z << ")";
}

}  // namespace randomizertest
