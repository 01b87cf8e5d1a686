#pragma once
// An address-space limit close above what this process holds, for the children of death tests that
// show a bound refusing what the limit leaves no room for.
#include <malloc.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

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

/// Runs `run(margin)` in a child process for each of `margins`, `atOnce` children at a time, each
/// under an address-space limit `margin` bytes above what it maps when `run` starts (no room kept
/// for other threads' heaps: a caller whose threads allocate sets M_ARENA_MAX to 1 first). Gives
/// each child's exit code, or -1 for a child that was killed or could not be made or limited.
template <class Run>
std::vector<int> exitCodesUnderLimits(const std::vector<std::uint64_t>& margins, const Run& run, int atOnce) {
    std::vector<int> codes(margins.size(), -1);
    for (std::size_t first = 0; first < margins.size(); first += std::size_t(atOnce)) {
        std::vector<pid_t> pids;
        for (std::size_t k = first; k < margins.size() && k < first + std::size_t(atOnce); ++k) {
            const pid_t pid = fork();
            if (pid == 0) {
                malloc_trim(0);
                std::FILE* statm = std::fopen("/proc/self/statm", "r");
                unsigned long pages = 0;
                const bool read = statm && std::fscanf(statm, "%lu", &pages) == 1;
                if (statm) std::fclose(statm);
                rlimit limit{};
                if (!read || getrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(255);
                limit.rlim_cur = rlim_t(pages) * rlim_t(sysconf(_SC_PAGESIZE)) + rlim_t(margins[k]);
                if (setrlimit(RLIMIT_AS, &limit) != 0) std::_Exit(255);
                std::_Exit(run(margins[k]));
            }
            pids.push_back(pid);
        }
        for (std::size_t i = 0; i < pids.size(); ++i) {
            int status = 0;
            if (pids[i] > 0 && waitpid(pids[i], &status, 0) == pids[i] && WIFEXITED(status) &&
                WEXITSTATUS(status) != 255)
                codes[first + i] = WEXITSTATUS(status);
        }
    }
    return codes;
}

}  // namespace mavotest
