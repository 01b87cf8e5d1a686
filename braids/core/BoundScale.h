#pragma once
// The library's memory and work bounds, divided by 2^TRELIX_BOUND_SHIFT where the build defines it.
// The fuzz build does (core/CMakeLists.txt): its targets evaluate only braid sets small enough to
// run many times a second, and with the bounds scaled into that range the refusals are among what
// they run. Every other build keeps the bounds as they are.
#include <cstdint>

#ifndef TRELIX_BOUND_SHIFT
#define TRELIX_BOUND_SHIFT 0
#endif

namespace orvo::trelix {

constexpr std::uint64_t ScaledBound(std::uint64_t bound) {
    return bound >> TRELIX_BOUND_SHIFT;
}

}  // namespace orvo::trelix
