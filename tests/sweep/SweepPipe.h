// How a sweep's child ends and what it says to its parent: whole lines on a pipe.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace sweep {

// A child's end: what it wrote flushed, no destructors of the session run.
[[noreturn]] inline void childExit(int code) {
    std::fflush(stdout);
    std::_Exit(code);
}

// One line to the parent, written whole; a child whose parent is gone ends.
inline void writeLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            childExit(3);
        }
        done += std::size_t(n);
    }
}

}  // namespace sweep
