#pragma once

#include <zlib.h>

#include <cstddef>
#include <memory>
#include <string>

/// A gzip file read as one stream of bytes, exactly as zlib's gzread delivers it: members one
/// after another, bytes after a member that start no new member ignored, a file without the gzip
/// magic read as it is, each member's CRC-32 and length checked at its end. A file opened here is
/// read ahead on one thread and decompressed ahead on another, in large pieces, while the caller's
/// thread checks the CRC-32 as it copies the bytes out; an input made from an open gzFile reads
/// through zlib's gzip file interface instead.
class YMavoGzInput {
public:
    YMavoGzInput();
    /// Reads through `stream`, which stays the caller's (it is not closed here).
    explicit YMavoGzInput(gzFile stream);
    ~YMavoGzInput();
    YMavoGzInput(const YMavoGzInput&) = delete;
    YMavoGzInput& operator=(const YMavoGzInput&) = delete;

    /// Opens `path` and starts decompressing it; false (errno set) when the file cannot be opened.
    bool open(const std::string& path);
    /// Reads the `size` bytes at `data` (which stay the caller's and must outlive the reading) as the
    /// data itself, below any compression: no thread, no file. For parsers fed from memory, such as
    /// fuzzing the formats without the cost of a file and a gzip layer per input.
    void openBytes(const void* data, std::size_t size);
    /// Stops the worker and closes the file; an input made from a gzFile or bytes only forgets them.
    void close();
    bool isOpen() const { return m_gz != nullptr || m_pipeline != nullptr || m_bytes != nullptr; }
    explicit operator bool() const { return isOpen(); }

    /// Copies up to `count` bytes to `bytes`: the bytes copied, fewer at the end of the data or
    /// when the compressed stream is cut short, 0 once the compressed data proved damaged.
    unsigned long read(void* bytes, unsigned long count);
    /// The first error as zlib's gzerror gives it: its code (Z_OK when none; Z_BUF_ERROR for a
    /// stream cut short) and its text, "<path>: <what>" (empty when none).
    int error(std::string& text) const;
    /// True when the data ends exactly here: no byte follows and the last member's CRC-32 and
    /// length were checked. False (with `text` set as error() sets it) when a byte follows - damaged
    /// deflate data can inflate to more bytes than were written, and a member that goes on past the
    /// caller's end never reaches its trailer - or when the stream is cut short or damaged. Through
    /// a gzFile the check is zlib's: gzread takes a member whose trailer is cut, once its input has
    /// all been read, for the end of the data.
    bool endsHere(std::string& text);
    /// An upper bound on the bytes still to come (deflate expands no byte to more than 1032; a plain
    /// file or bytes give exactly what is left, at least 1), so that a reader may reserve room for a
    /// stored count; 0 when unknown.
    unsigned long remainingBound() const;

private:
    struct Pipeline;
    gzFile m_gz = nullptr;
    std::unique_ptr<Pipeline> m_pipeline;
    const unsigned char* m_bytes = nullptr;
    std::size_t m_bytesLeft = 0;
};
