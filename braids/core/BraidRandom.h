#pragma once
// The braid library's random numbers: one 64-bit linear congruential stream keyed by seeds and
// indices (never by thread), with jump-ahead, a uniform draw and an approximately normal draw.
#include <cstdint>

namespace orvo::trelix {

constexpr std::uint64_t kLcgMultiplier = 6364136223846793005ull;
constexpr std::uint64_t kLcgIncrement = 1442695040888963407ull;

/// x <- a x + c (mod 2^64).
constexpr std::uint64_t LcgStep(std::uint64_t x) {
    return kLcgMultiplier * x + kLcgIncrement;
}

/// `times` applications of x <- mul x + add (mod 2^64) after x, in O(log times): the multiplier
/// and increment of 2^j applications are squared up and applied for each set bit j.
constexpr std::uint64_t LcgAffinePower(std::uint64_t x, std::uint64_t mul, std::uint64_t add, std::uint64_t times) {
    std::uint64_t accMul = 1, accAdd = 0;
    while (times) {
        if (times & 1) {
            accMul *= mul;
            accAdd = accAdd * mul + add;
        }
        add = (mul + 1) * add;
        mul *= mul;
        times >>= 1;
    }
    return accMul * x + accAdd;
}

/// The state `steps` steps after x, in O(log steps).
constexpr std::uint64_t LcgAdvance(std::uint64_t x, std::uint64_t steps) {
    return LcgAffinePower(x, kLcgMultiplier, kLcgIncrement, steps);
}

/// (state one step after x) * 2^-64, in [0, 1).
inline double LcgUniform(std::uint64_t x) {
    return static_cast<double>(LcgStep(x)) * 5.421010862427522e-20;
}

/// Sum of nine 19-bit fields (bits 1-19, 22-40, 43-61 of the states s1, s2, s3 steps after x),
/// standardised: mean 0, deviation 1, approximately normal.
inline double LcgGauss(std::uint64_t x, std::uint64_t s1, std::uint64_t s2, std::uint64_t s3) {
    double sum = 0.0;
    for (std::uint64_t s : {s1, s2, s3}) {
        const std::uint64_t v = LcgAdvance(x, s);
        sum += static_cast<double>((v >> 1) & 0x7FFFF) + static_cast<double>((v >> 22) & 0x7FFFF) +
               static_cast<double>((v >> 43) & 0x7FFFF);
    }
    return (sum - 2359291.5) * 2.2024164931908648e-6;
}

}  // namespace orvo::trelix
