#pragma once

#include <zlib.h>

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace YMavoFilesInternal {

class ParallelGzip;

/// A gzip stream written to a temporary file beside its target and renamed over the target only
/// once every write, the compression, the close and the flush to disk succeeded, so that a failed
/// save never loses the file that was there. An output that is not committed removes its
/// temporary file.
///
/// The stream the writers see is zlib's own gzFile, so every tagged-value writer works on it
/// unchanged; it passes the bytes uncompressed through a pipe to a thread that compresses them in
/// blocks on all cores (ParallelGzip) into one standard gzip member. Writers that know the stream
/// is an output's (owning()) hand their bytes to put() instead, straight into the compressor's
/// blocks without the pipe; both ways mix in one stream, the bytes in the order they were given.
class GzOutput {
public:
    GzOutput();
    ~GzOutput();
    GzOutput(const GzOutput&) = delete;
    GzOutput& operator=(const GzOutput&) = delete;

    /// Creates the temporary file and opens the stream with zlib's `mode` ("wb6": the level and
    /// strategy letters keep zlib's meaning); false, with the reason in `error`, when that fails.
    /// The new file gets the mode bits of an existing target, or those the process would create a
    /// file with. `threads` compress (0: one per hardware thread); the file does not depend on it.
    bool open(const std::string& path, const std::string& mode, std::string& error, unsigned threads = 0);
    /// The open stream (null before open and after commit or discard).
    gzFile& stream() { return m_stream; }
    /// Checks the stream's error state, ends the stream, waits for the compression, flushes the
    /// file to disk and renames it over the target; false, with the reason, when any step fails
    /// (the target is then untouched).
    bool commit(std::string& error);
    /// Closes the stream and removes the temporary file.
    void discard();

    /// The output whose open stream `stream` is; null for any other stream.
    static GzOutput* owning(gzFile stream);
    /// Writes `count` bytes after every byte given to the stream before, into the compressor's
    /// blocks on the calling thread (the one that writes the stream). False when the compression
    /// has failed, as a write to the stream then would; commit() reports why.
    bool put(const void* bytes, std::size_t count);

private:
    /// Moves the pipe's bytes into the compressor until the stream closes it.
    void pump(int pipeIn);
    void registerStream();
    void unregisterStream();
    /// Closes the stream and waits for the pump; false, with the reason, when either failed.
    bool closeStream(std::string& error);

    gzFile m_stream = nullptr;
    int m_fd = -1;
    std::string m_target;
    std::string m_temporary;
    std::unique_ptr<ParallelGzip> m_gzip;
    std::thread m_pump;
    std::atomic<bool> m_discarding{false};
    // Written by the pump, read once it is joined.
    bool m_pumpOk = false;
    std::string m_pumpError;

    // The compressor takes bytes from one thread at a time: the pump's from the pipe, put()'s
    // straight. m_piped counts the stream's bytes the pump has moved; put() waits for it to reach
    // what the stream was given before it writes.
    std::mutex m_sink;
    std::condition_variable m_pipeDrained;
    unsigned long long m_piped = 0;
    bool m_pumpEnded = false;
    bool m_sinkFailed = false;  // the compressor threw: later bytes are dropped
    std::string m_sinkError;
    unsigned long long m_streamSynced = 0;  // the stream's byte count the compressor has had
};

}  // namespace YMavoFilesInternal
