#pragma once
// The 64-bit linear congruential generator with PCG's multiplier and increment, which several of the
// system's random streams step: state <- state * kMultiplier + kIncrement (mod 2^64), and the jump
// ahead to any draw in steps logarithmic in the count.

#include <cstdint>

namespace YLcg64 {

constexpr std::uint64_t kMultiplier = 6364136223846793005ULL;
constexpr std::uint64_t kIncrement = 1442695040888963407ULL;

/// One step of the generator.
constexpr std::uint64_t next(std::uint64_t state) {
    return state * kMultiplier + kIncrement;
}

/// The affine map of a number of steps, state -> mult * state + plus.
struct Step {
    std::uint64_t mult = 1, plus = 0;
    constexpr std::uint64_t operator()(std::uint64_t state) const { return mult * state + plus; }
};

/// The map of `steps` single steps, by squaring the one step's multiplier and increment per bit of the
/// count (Brown's jump-ahead); exact modulo 2^64, so it equals stepping that often.
constexpr Step stepOf(std::uint64_t steps) {
    Step acc;
    std::uint64_t mult = kMultiplier, plus = kIncrement;
    for (; steps; steps >>= 1) {
        if (steps & 1) {
            acc.mult *= mult;
            acc.plus = acc.plus * mult + plus;
        }
        plus = (mult + 1) * plus;
        mult *= mult;
    }
    return acc;
}

/// The state `steps` draws after `state`.
constexpr std::uint64_t jump(std::uint64_t state, std::uint64_t steps) {
    return stepOf(steps)(state);
}

}  // namespace YLcg64
