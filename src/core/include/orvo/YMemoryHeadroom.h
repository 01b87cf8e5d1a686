#pragma once
// What this process may still allocate, for the memory bounds that evaluations, draws, exports and
// renders weigh themselves against before their first allocation. Header-only, so that the braid
// library, the procedurals and the groom library read one figure.

#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>

namespace YMemoryHeadroom {

namespace detail {

// What this process holds now, from /proc/self/statm: the address space it has mapped and its data
// and stack, each in bytes; false when the file cannot be read.
inline bool heldMemory(std::uint64_t& mapped, std::uint64_t& data) {
    std::FILE* statm = std::fopen("/proc/self/statm", "r");
    if (!statm) return false;
    unsigned long size = 0, resident = 0, shared = 0, text = 0, library = 0, dataPages = 0;
    const int read =
        std::fscanf(statm, "%lu %lu %lu %lu %lu %lu", &size, &resident, &shared, &text, &library, &dataPages);
    std::fclose(statm);
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (read != 6 || pageSize <= 0) return false;
    mapped = std::uint64_t(size) * std::uint64_t(pageSize);
    data = std::uint64_t(dataPages) * std::uint64_t(pageSize);
    return true;
}

// The file the system's memory figures are read from: the kernel's, unless a test has pointed it at
// one of its own (memoryInfoPathForTests) to choose the memory the system has available.
inline const char*& memoryInfoPath() {
    static const char* path = "/proc/meminfo";
    return path;
}

// The memory the system can give out now without swapping (MemAvailable of /proc/meminfo), in bytes;
// false when the kernel does not say.
inline bool availableMemory(std::uint64_t& bytes) {
    std::FILE* info = std::fopen(memoryInfoPath(), "r");
    if (!info) return false;
    char line[256];
    bool found = false;
    while (std::fgets(line, sizeof line, info)) {
        unsigned long long kib = 0;
        if (std::strncmp(line, "MemAvailable:", 13) == 0 && std::sscanf(line + 13, "%llu", &kib) == 1) {
            bytes = std::uint64_t(kib) * 1024u;
            found = true;
            break;
        }
    }
    std::fclose(info);
    return found;
}

}  // namespace detail

/// Reads the system's memory figures from `path` (in the kernel's meminfo form) instead of the
/// kernel's, until called again with null; for tests of bounds that the available memory sets, which
/// the machine's own figure cannot show. Nothing else reads or changes it.
inline void memoryInfoPathForTests(const char* path) {
    detail::memoryInfoPath() = path ? path : "/proc/meminfo";
}

/// The bytes this process can still take: the least of the memory the system has available now
/// (or, where the kernel does not say, its physical memory) and what the address-space and data
/// limits leave beside what the process holds (for the address space also the heaps that each
/// hardware thread's first allocation reserves). 0 when none of these can be read (no bound known);
/// a limit that what is held already reaches gives 1, the smallest bound.
inline std::uint64_t processHeadroom() {
    std::uint64_t bound = 0;
    bool known = false;
    const auto take = [&](std::uint64_t limit) {
        if (!known || limit < bound) bound = limit;
        known = true;
    };
    std::uint64_t available = 0;
    if (detail::availableMemory(available)) {
        take(available > 0 ? available : 1);
    } else {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        if (pages > 0 && pageSize > 0) take(std::uint64_t(pages) * std::uint64_t(pageSize));
    }
    std::uint64_t mapped = 0, data = 0;
    const bool held = detail::heldMemory(mapped, data);
    // A thread's first allocation reserves a heap of 64 MB of address space (glibc's arenas).
    const long threads = sysconf(_SC_NPROCESSORS_ONLN);
    const std::uint64_t heaps = std::uint64_t(threads > 0 ? threads : 1) << 26;
    for (int resource : {RLIMIT_AS, RLIMIT_DATA}) {
        rlimit limit{};
        if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
        const std::uint64_t total = std::uint64_t(limit.rlim_cur);
        const std::uint64_t used = !held ? 0 : resource == RLIMIT_AS ? mapped + heaps : data;
        take(total > used ? total - used : 1);
    }
    return known ? bound : 0;
}

}  // namespace YMemoryHeadroom
