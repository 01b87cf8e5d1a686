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

/// An address-space limit `more` bytes above what the process holds, for the scope of a test whose
/// sizes are derived from the process's memory bound: the memory the system has available moves with
/// whatever else runs on the machine, so a size found past the bound could fit by the time the command
/// weighs it; under the limit both read the same figure. The soft limit as it was comes back at the end.
class ScopedAddressSpaceLimit {
public:
    explicit ScopedAddressSpaceLimit(std::uint64_t more) {
        m_saved = getrlimit(RLIMIT_AS, &m_previous) == 0;
        m_set = m_saved && limitAddressSpace(more);
    }
    ~ScopedAddressSpaceLimit() {
        if (m_saved) setrlimit(RLIMIT_AS, &m_previous);
    }
    ScopedAddressSpaceLimit(const ScopedAddressSpaceLimit&) = delete;
    ScopedAddressSpaceLimit& operator=(const ScopedAddressSpaceLimit&) = delete;
    /// Whether the limit is in force.
    bool set() const { return m_set; }

private:
    rlimit m_previous{};
    bool m_saved = false;
    bool m_set = false;
};

}  // namespace mavotest
