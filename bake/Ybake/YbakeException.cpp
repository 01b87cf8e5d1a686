/*
 * Turns a failure into one message: the formatted text followed by a piece from each operation
 * running on the current thread, innermost first. Operations are context objects that link
 * themselves into a per-thread list when constructed and unlink when destroyed, so they have to
 * nest as stack objects do. An exception walks the list while it is being constructed, before
 * unwinding destroys those contexts, and keeps the result as its own string.
 */
#include "YbakeException.h"

#include <cstdio>
#include <cstring>
#include <iostream>

#include "Scene.h"
#include "StreamFile.h"

namespace Ybake {

namespace {
// Counts the terminating null, so a message holds at most 8191 characters.
constexpr std::size_t kWhatLimit = 8192;
thread_local StreamFileExceptionContext* t_first = nullptr;
thread_local StreamFileExceptionContext* t_last = nullptr;

// Appends as much of `more` as still fits. With 8190 characters in `s`, one more is taken; with
// 8191 the early return applies, which also keeps the unsigned subtraction from wrapping.
void appendCut(std::string& s, const std::string& more) {
    if (s.size() + 1 >= kWhatLimit) return;
    s.append(more, 0, kWhatLimit - 1 - s.size());
}
}  // namespace

InternalException::InternalException(const char* format, ...) {
    va_list args;
    va_start(args, format);
    formatMessage(format, args);
    va_end(args);
}
InternalException::~InternalException() = default;

void InternalException::formatMessage(const char* format, va_list args) {
    char buf[kWhatLimit];
    std::vsnprintf(buf, sizeof buf, format, args);
    m_text = buf;
}

void StreamFileException::build(const char* kind, const char* file, int line, int err, const char* format,
                                va_list args) {
    m_file = file;
    m_line = line;
    formatMessage(format, args);
    // An `err` of 0 means no errno was given, so no system text is added.
    if (err != 0) appendCut(m_text, std::string(" (") + std::strerror(err) + ")");
    bool innermost = true;
    for (const StreamFileExceptionContext* c = t_last; c; c = c->previous()) {
        // Only the innermost context gets `kind` and so names the exception and the file; outer
        // ones get null and add just an "[after ...]" line.
        appendCut(m_text, innermost ? c->getContext(kind, file, line) : c->getContext(nullptr, file, line));
        innermost = false;
    }
}
StreamFileException::~StreamFileException() = default;

// A macro because `va_start` has to run in the variadic constructor itself; it expects parameters
// named `file`, `line` and `format` there.
#define YBAKE_BUILD(kind, err)                        \
    va_list args;                                     \
    va_start(args, format);                           \
    build(kind, file, line, err, format, args);       \
    va_end(args)

StreamFileIOException::StreamFileIOException(const char* file, int line, const char* format, ...) {
    YBAKE_BUILD("StreamFileIOException", 0);
}
StreamFileIOException::StreamFileIOException(Errno err, const char* file, int line, const char* format, ...) {
    YBAKE_BUILD("StreamFileIOException", err.value);
}
StreamFileDataException::StreamFileDataException(const char* file, int line, const char* format, ...) {
    YBAKE_BUILD("StreamFileDataException", 0);
}
StreamFileOffsetException::StreamFileOffsetException(const char* file, int line, const char* format, ...) {
    YBAKE_BUILD("StreamFileOffsetException", 0);
}
#undef YBAKE_BUILD

StreamFileExceptionContext::StreamFileExceptionContext(const char* file, int line) : m_file(file), m_line(line) {
    if (t_last) {
        // Both checks run before any pointer changes, so a throw leaves the list as it was; the
        // destructor does not run for an object whose constructor threw.
        if (t_last->m_next)
            throw InternalException("Internal error: unexpected non-NULL next on last StreamFileExceptionContext");
        t_last->m_next = this;
        m_prev = t_last;
    } else {
        if (t_first)
            throw InternalException(
                "Internal error: unexpected non-NULL first without previous StreamFileExceptionContext");
        t_first = this;
    }
    t_last = this;
}

StreamFileExceptionContext::~StreamFileExceptionContext() {
    if (m_next) {
        // Reported on stderr because a throw from a destructor, noexcept by default, would end the
        // program.
        std::cerr << "Internal error: unexpected non-NULL next StreamFileExceptionContext (bad nesting?)" << std::endl;
        m_next = nullptr;
    }
    if (m_prev) {
        m_prev->m_next = nullptr;
    } else if (t_first != this || t_last != this) {
        std::cerr << "Internal error: unexpected NULL previous StreamFileExceptionContext" << std::endl;
    }
    // For the outermost context `m_prev` is null, so both ends become null and the next context
    // starts a new list.
    if (t_last == this) t_last = m_prev;
    if (t_first == this) t_first = nullptr;
}

const StreamFileExceptionContext* StreamFileExceptionContext::getFirst() { return t_first; }
const StreamFileExceptionContext* StreamFileExceptionContext::getLast() { return t_last; }

std::string StreamFileExceptionContextFile::getContext(const char* exceptionName, const char* file, int line) const {
    char buf[2048];
    if (exceptionName) {
        const std::string path = m_stream ? m_stream->pathOrEmpty() : std::string();
        std::snprintf(buf, sizeof buf, " [%s in File '%s']\n[called by %s(%s:%d)]", exceptionName, path.c_str(),
                      m_signature, file, line);
    } else {
        // Uses the place where this context was created, not the `file` and `line` passed in,
        // which tell where the exception was raised.
        std::snprintf(buf, sizeof buf, "\n[after %s(%s:%d...)]", m_signature, m_file, m_line);
    }
    return buf;
}

std::string StreamFileExceptionContextFrame::getContext(const char* exceptionName, const char* file, int line) const {
    char buf[2048];
    if (exceptionName) {
        const std::string path = m_stream ? m_stream->pathOrEmpty() : std::string();
        // Without a take the text shows 0 frames and take -1; text beyond 2047 characters is cut.
        std::snprintf(buf, sizeof buf, " [%s at Frame %u/%u of Take %d in File '%s']\n[called by %s(%s:%d)]",
                      exceptionName, m_frame, m_take ? m_take->frameCount : 0u, m_take ? static_cast<int>(m_take->id) : -1,
                      path.c_str(), m_signature, file, line);
    } else {
        std::snprintf(buf, sizeof buf, "\n[after %s(%s:%d...)]", m_signature, m_file, m_line);
    }
    return buf;
}

}  // namespace Ybake
