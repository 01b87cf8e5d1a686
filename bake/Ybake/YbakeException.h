#pragma once
// Exceptions of the bake library and the per-thread chain of operations they report.
#include <cstdarg>
#include <exception>
#include <string>

namespace Ybake {

class StreamFile;

/// Base of every exception the bake library raises.
class Exception : public std::exception {};

/// Broken internal rules; the message is formatted printf-style (at most 8192 bytes).
class InternalException : public Exception {
public:
    explicit InternalException(const char* format, ...) __attribute__((format(printf, 2, 3)));
    ~InternalException() override;
    const char* what() const noexcept override { return m_text.c_str(); }

protected:
    InternalException() = default;
    void formatMessage(const char* format, va_list args);
    // Each exception keeps its own text, so a later exception (on any thread) never rewrites the
    // message of one still being handled.
    std::string m_text;
};

/// Base of the three stream-file exceptions: message, then the chain of running operations.
class StreamFileException : public InternalException {
public:
    ~StreamFileException() override;
    const char* sourceFile() const { return m_file; }
    int sourceLine() const { return m_line; }

protected:
    StreamFileException() = default;
    void build(const char* kind, const char* file, int line, int err, const char* format, va_list args);

private:
    const char* m_file = "";
    int m_line = 0;
};

/// errno taken by the caller right at the failing call, so that no stale value from an earlier call
/// ends up in the text.
struct Errno {
    int value;
};

class StreamFileIOException : public StreamFileException {
public:
    StreamFileIOException(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
    StreamFileIOException(Errno err, const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 5, 6)));
};
class StreamFileDataException : public StreamFileException {
public:
    StreamFileDataException(const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
};
class StreamFileOffsetException : public StreamFileException {
public:
    StreamFileOffsetException(const char* file, int line, const char* format, ...)
        __attribute__((format(printf, 4, 5)));
};

/// A running operation, recorded on the thread's stack for as long as it exists.
class StreamFileExceptionContext {
public:
    StreamFileExceptionContext(const char* file, int line);
    virtual ~StreamFileExceptionContext();
    StreamFileExceptionContext(const StreamFileExceptionContext&) = delete;
    StreamFileExceptionContext& operator=(const StreamFileExceptionContext&) = delete;
    /// Text appended to an exception: with a class name for the innermost record, without for the others.
    virtual std::string getContext(const char* exceptionName, const char* file, int line) const = 0;

    static const StreamFileExceptionContext* getFirst();
    static const StreamFileExceptionContext* getLast();
    const StreamFileExceptionContext* previous() const { return m_prev; }

protected:
    const char* m_file;
    int m_line;

private:
    StreamFileExceptionContext* m_prev = nullptr;
    StreamFileExceptionContext* m_next = nullptr;
};

class StreamFileExceptionContextFile : public StreamFileExceptionContext {
public:
    StreamFileExceptionContextFile(const char* file, int line, const char* signature, const StreamFile* sf)
        : StreamFileExceptionContext(file, line), m_signature(signature), m_stream(sf) {}
    std::string getContext(const char* exceptionName, const char* file, int line) const override;

private:
    const char* m_signature;
    const StreamFile* m_stream;
};

class Take;

/// A running frame operation: names the frame and its take as well as the file.
class StreamFileExceptionContextFrame : public StreamFileExceptionContext {
public:
    StreamFileExceptionContextFrame(const char* file, int line, const char* signature, const StreamFile* sf,
                                    unsigned int frameIndex, const Take* take)
        : StreamFileExceptionContext(file, line), m_signature(signature), m_stream(sf), m_frame(frameIndex),
          m_take(take) {}
    std::string getContext(const char* exceptionName, const char* file, int line) const override;

private:
    const char* m_signature;
    const StreamFile* m_stream;
    unsigned int m_frame;
    const Take* m_take;
};

}  // namespace Ybake

#define YBAKE_FRAME_CONTEXT(sf, frameIndex, take)                                                            \
    ::Ybake::StreamFileExceptionContextFrame ybake_ctx_(__FILE__, __LINE__, __PRETTY_FUNCTION__, (sf), (frameIndex), \
                                                        (take))
#define YBAKE_FILE_CONTEXT(sf) \
    ::Ybake::StreamFileExceptionContextFile ybake_ctx_(__FILE__, __LINE__, __PRETTY_FUNCTION__, (sf))
