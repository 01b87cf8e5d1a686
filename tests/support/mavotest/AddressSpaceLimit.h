#pragma once
// An address-space limit for a child process (a death test's), so that a test can show what runs
// out of memory is refused rather than thrown: the limit is what the process has mapped now, the
// heaps its threads' first allocations reserve (64 MB each, glibc's arenas) and the room asked for.
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>

namespace mavotest {

/// Sets the soft RLIMIT_AS to the mapped bytes, one heap a hardware thread and `room` beside (the
/// hard limit stays, so that a later call may raise it again); false when it cannot.
inline bool LimitAddressSpace(std::uint64_t room) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    unsigned long pages = 0;
    const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
    if (statm) std::fclose(statm);
    if (!read) return false;
    const long threads = sysconf(_SC_NPROCESSORS_ONLN);
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0) return false;
    limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) +
                     (rlim_t(threads > 0 ? threads : 1) << 26) + rlim_t(room);
    return setrlimit(RLIMIT_AS, &limit) == 0;
}

}  // namespace mavotest
