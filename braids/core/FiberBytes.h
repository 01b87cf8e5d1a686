#pragma once
// Byte counts of the fiber estimates: fiber and sample counts come from the scene, so every sum
// and product saturates at UINT64_MAX (past every bound) instead of wrapping to a small figure.
#include <cstdint>

namespace orvo::trelix {

inline std::uint64_t SaturatingAdd(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_add_overflow(a, b, &r) ? UINT64_MAX : r;
}

inline std::uint64_t SaturatingMul(std::uint64_t a, std::uint64_t b) {
    std::uint64_t r;
    return __builtin_mul_overflow(a, b, &r) ? UINT64_MAX : r;
}

}  // namespace orvo::trelix
