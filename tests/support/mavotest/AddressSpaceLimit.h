#pragma once
// An address-space limit close above what this process holds, for the children of death tests that
// show a bound refusing what the limit leaves no room for.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace mavotest {

/// Sets this process's soft address-space limit to what it maps now, the heaps that each hardware
/// thread's first allocation may reserve (64 MiB of address space each) and `more` bytes; the hard
/// limit stays, so that the soft one can be lifted again. False when it cannot be set.
inline bool limitAddressSpace(std::uint64_t more) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm) std::fclose(statm);
    rlimit limit{};
    if (!read || getrlimit(RLIMIT_AS, &limit) != 0) return false;
    const long threads = sysconf(_SC_NPROCESSORS_ONLN);
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) +
                     (rlim_t(threads > 0 ? threads : 1) << 26) + rlim_t(more);
    if (limit.rlim_max != RLIM_INFINITY && limit.rlim_cur > limit.rlim_max) return false;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

/// Lifts the soft address-space limit to the hard one.
inline bool liftAddressSpaceLimit() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = limit.rlim_max;
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace mavotest
