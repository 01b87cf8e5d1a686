#pragma once
// Measurements taken in a child process of their own, so that its memory high-water mark is that one
// measurement's alone, and the figures of /proc/self/status they read.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <type_traits>

namespace mavobench {

/// A size line of /proc/self/status ("VmRSS:", "VmHWM:" ...) in MiB; 0 when it cannot be read.
inline double StatusMB(const char* key) {
    std::FILE* f = std::fopen("/proc/self/status", "r");
    if (!f) return 0.0;
    char line[256];
    double kb = 0.0;
    const std::size_t n = std::strlen(key);
    while (std::fgets(line, sizeof line, f))
        if (std::strncmp(line, key, n) == 0) kb = std::atof(line + n);
    std::fclose(f);
    return kb / 1024.0;
}

/// Runs `measure(row)` in a forked child and hands its `row` back; false when the child could not be
/// made, `measure` answered false, or the child did not end cleanly with a whole row.
template <class Row, class Measure>
bool InChild(Row& row, Measure&& measure) {
    static_assert(std::is_trivially_copyable_v<Row>, "a row crosses the pipe as bytes");
    int fds[2];
    if (pipe(fds) != 0) return false;
    const pid_t child = fork();
    if (child < 0) {
        close(fds[0]);
        close(fds[1]);
        return false;
    }
    if (child == 0) {
        close(fds[0]);
        Row r{};
        const bool ok = measure(r);
        const ssize_t wrote = write(fds[1], &r, sizeof r);
        std::_Exit(ok && wrote == ssize_t(sizeof r) ? 0 : 1);
    }
    close(fds[1]);
    const ssize_t got = read(fds[0], &row, sizeof row);
    close(fds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return got == ssize_t(sizeof row) && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace mavobench
