// The braid seed counter.
#include "BraidSeeds.h"

#include <chrono>

namespace {

std::uint64_t (*s_source)() = nullptr;
std::uint64_t s_calls = 0;

}  // namespace

std::uint64_t BraidSeedCounter() {
    if (s_source) return s_source();
    // Two calls within one clock tick still differ through the call counter.
    const auto ticks = static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count());
    return ticks + (++s_calls) * 0x9E3779B97F4A7C15ull;
}

void SetBraidSeedCounterSource(std::uint64_t (*source)()) {
    s_source = source;
}

std::int32_t BraidSeedFromCounter(std::uint64_t count) {
    return static_cast<std::int32_t>(((count | 1u) * 0x5851F42D4C957F2Dull) >> 33);
}

std::int32_t BraidDebrisSeedFromCounter(std::uint64_t count) {
    return static_cast<std::int32_t>((count * 0x5851F42D4C957F2Dull) >> 38);
}
