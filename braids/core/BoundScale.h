#pragma once
// The library's memory and work bounds, divided by 2^TRELIX_BOUND_SHIFT (the bytes bounds) and
// 2^TRELIX_WORK_SHIFT (the hull work bound) where the build defines them. The fuzz build does
// (core/CMakeLists.txt): its targets evaluate only braid sets small enough to run many times a
// second, and with the bounds scaled into that range the refusals are among what they run. The two
// are scaled apart because the hull work a few ordinary strands ask for is a larger share of its
// bound than their bytes are of theirs: one shift for both would refuse ordinary hulls too. Every
// other build keeps the bounds as they are.
#include <cstdint>

#ifndef TRELIX_BOUND_SHIFT
#define TRELIX_BOUND_SHIFT 0
#endif
#ifndef TRELIX_WORK_SHIFT
#define TRELIX_WORK_SHIFT 0
#endif

namespace orvo::trelix {

/// A bytes bound as this build applies it.
constexpr std::uint64_t ScaledBound(std::uint64_t bound) {
    return bound >> TRELIX_BOUND_SHIFT;
}

/// A work bound as this build applies it.
constexpr std::uint64_t ScaledWorkBound(std::uint64_t bound) {
    return bound >> TRELIX_WORK_SHIFT;
}

/// The most work one operation takes on (one evaluation of the braids' hulls, one export's writing), in
/// picoseconds of one core: 10 s, what a session waits for a heavy step, one or two seconds where
/// the work runs on a workstation's cores.
constexpr std::uint64_t kMaxOperationWork = ScaledWorkBound(std::uint64_t(10) * 1000000000000u);

}  // namespace orvo::trelix
