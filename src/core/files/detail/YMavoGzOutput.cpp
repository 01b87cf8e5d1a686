#include "YMavoGzOutput.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>
#include <utility>
#include <vector>

#include "detail/YMavoParallelGzip.h"

namespace YMavoFilesInternal {

namespace {

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The pipe and zlib's buffer in front of it move a megabyte at a time: few wake-ups of the pump.
constexpr unsigned kPipeBytes = 1u << 20;

// The open outputs by their streams, for the writers that hand bytes over without the pipe. The
// generation changes with every entry added or removed (under the lock): a thread's last answer
// stands while it is unchanged, so a writer of many small records finds its output without the lock.
std::mutex& registryLock() {
    static std::mutex lock;
    return lock;
}

std::vector<std::pair<gzFile, GzOutput*>>& registry() {
    static std::vector<std::pair<gzFile, GzOutput*>> entries;
    return entries;
}

std::atomic<unsigned long> g_registryGeneration{0};

}  // namespace

GzOutput* GzOutput::owning(gzFile stream) {
    if (!stream) return nullptr;
    thread_local gzFile lastStream = nullptr;
    thread_local GzOutput* lastOutput = nullptr;
    thread_local unsigned long lastGeneration = ~0ul;
    if (g_registryGeneration.load(std::memory_order_acquire) == lastGeneration && stream == lastStream)
        return lastOutput;
    std::lock_guard<std::mutex> lock(registryLock());
    GzOutput* found = nullptr;
    for (const auto& entry : registry())
        if (entry.first == stream) found = entry.second;
    lastStream = stream;
    lastOutput = found;
    lastGeneration = g_registryGeneration.load(std::memory_order_relaxed);
    return found;
}

void GzOutput::registerStream() {
    std::lock_guard<std::mutex> lock(registryLock());
    registry().emplace_back(m_stream, this);
    g_registryGeneration.fetch_add(1, std::memory_order_release);
}

void GzOutput::unregisterStream() {
    std::lock_guard<std::mutex> lock(registryLock());
    auto& entries = registry();
    for (std::size_t k = 0; k < entries.size(); ++k)
        if (entries[k].second == this) {
            entries[k] = entries.back();
            entries.pop_back();
            g_registryGeneration.fetch_add(1, std::memory_order_release);
            return;
        }
}

GzOutput::GzOutput() = default;

GzOutput::~GzOutput() {
    discard();
}

bool GzOutput::open(const std::string& path, const std::string& mode, std::string& error, unsigned threads) {
    discard();
    int level = Z_DEFAULT_COMPRESSION;
    int strategy = Z_DEFAULT_STRATEGY;
    if (!gzipModeSettings(mode, level, strategy)) {
        error = "the stream mode '" + mode + "' does not compress";
        return false;
    }
    // A target the process may not write stays protected, as if it were opened in place.
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0) {
        error = systemError("the target is not writable");
        return false;
    }
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    std::random_device entropy;
    std::mt19937_64 random(entropy());
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // A hidden name in the target's folder, so that the rename stays on one file system and no
    // frame pattern lists the file while it is written.
    for (int attempt = 0; attempt < 64 && m_fd < 0; ++attempt) {
        std::string suffix(8, 'x');
        for (char& c : suffix) c = alphabet[random() % (sizeof(alphabet) - 1)];
        m_temporary = folder + "." + name + "." + suffix + ".tmp";
        // 0666 lets the process umask decide, as for any new file.
        m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST) break;
    }
    if (m_fd < 0) {
        error = systemError("cannot create a temporary file");
        m_temporary.clear();
        return false;
    }
    struct stat existing;
    if (::stat(path.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        (void)::fchmod(m_fd, existing.st_mode & 07777);
    m_target = path;

    int pipeEnds[2];
    if (::pipe2(pipeEnds, O_CLOEXEC) != 0) {
        error = systemError("cannot create a pipe for the compression");
        discard();
        return false;
    }
    (void)::fcntl(pipeEnds[1], F_SETPIPE_SZ, int(kPipeBytes));  // the default size works too
    try {
        m_gzip.reset(new ParallelGzip(m_fd, level, strategy, threads));
        m_discarding = false;
        m_pumpOk = false;
        m_pumpError.clear();
        m_piped = 0;
        m_pumpEnded = false;
        m_sinkFailed = false;
        m_sinkError.clear();
        m_streamSynced = 0;
        m_pump = std::thread(&GzOutput::pump, this, pipeEnds[0]);
    } catch (const std::exception&) {
        ::close(pipeEnds[0]);
        ::close(pipeEnds[1]);
        error = "cannot start the compression";
        discard();
        return false;
    }
    // Transparent: zlib only buffers; the pump compresses.
    m_stream = gzdopen(pipeEnds[1], "wT");
    if (!m_stream || gzbuffer(m_stream, kPipeBytes) != 0) {
        if (m_stream)
            gzclose(m_stream);
        else
            ::close(pipeEnds[1]);
        m_stream = nullptr;
        error = "zlib cannot open a stream on the temporary file";
        discard();
        return false;
    }
    registerStream();
    return true;
}

void GzOutput::pump(int pipeIn) {
    bool ok = true;
    std::string error;
    for (;;) {
        // The compressor is taken only once bytes wait in the pipe: put() may hold it meanwhile.
        pollfd ready{pipeIn, POLLIN, 0};
        if (::poll(&ready, 1, -1) < 0) {
            if (errno == EINTR) continue;
            ok = false;
            error = systemError("waiting on the stream's pipe failed");
            break;
        }
        std::lock_guard<std::mutex> lock(m_sink);
        if (m_sinkFailed) {
            ok = false;
            error = m_sinkError;
            break;
        }
        try {
            std::size_t size = 0;
            char* at = m_gzip->room(size);
            const ssize_t n = ::read(pipeIn, at, size);
            if (n > 0) {
                m_gzip->added(static_cast<std::size_t>(n));
                m_piped += static_cast<unsigned long long>(n);
                m_pipeDrained.notify_all();
            } else if (n == 0) {
                break;
            } else if (errno != EINTR && errno != EAGAIN) {
                ok = false;
                error = systemError("reading the stream's pipe failed");
                break;
            }
        } catch (const std::exception& e) {
            ok = false;
            error = std::string("the compression failed: ") + e.what();
            break;
        }
    }
    {
        std::lock_guard<std::mutex> lock(m_sink);
        if (!ok && !m_sinkFailed) {
            m_sinkFailed = true;
            m_sinkError = error;
        }
        m_pumpEnded = true;
        m_pipeDrained.notify_all();
    }
    if (!ok) {
        // The writer must never meet a closed pipe: its bytes are read and dropped to the end.
        char sink[1 << 16];
        for (;;) {
            const ssize_t n = ::read(pipeIn, sink, sizeof sink);
            if (n == 0 || (n < 0 && errno != EINTR)) break;
        }
    }
    ::close(pipeIn);
    if (ok && !m_discarding) {
        try {
            ok = m_gzip->finish(error);
        } catch (const std::exception& e) {
            ok = false;
            error = std::string("the compression failed: ") + e.what();
        }
    }
    m_pumpError = error;
    m_pumpOk = ok;
}

bool GzOutput::put(const void* bytes, std::size_t count) {
    if (!m_stream) return false;
    // Bytes given to the stream itself go first: out of zlib's buffer into the pipe, and through
    // the pump into the compressor.
    const z_off_t given = gztell(m_stream);
    if (given < 0) return false;
    const bool behind = static_cast<unsigned long long>(given) != m_streamSynced;
    if (behind && gzflush(m_stream, Z_SYNC_FLUSH) != Z_OK) return false;
    std::unique_lock<std::mutex> lock(m_sink);
    if (behind) {
        m_pipeDrained.wait(lock, [&] {
            return m_piped >= static_cast<unsigned long long>(given) || m_pumpEnded || m_sinkFailed;
        });
        m_streamSynced = static_cast<unsigned long long>(given);
    }
    if (m_sinkFailed || m_pumpEnded) return false;
    try {
        m_gzip->write(bytes, count);
    } catch (const std::exception& e) {
        m_sinkFailed = true;
        m_sinkError = std::string("the compression failed: ") + e.what();
        return false;
    }
    return true;
}

bool GzOutput::closeStream(std::string& error) {
    int zlibError = Z_OK;
    const char* zlibText = gzerror(m_stream, &zlibError);
    if (zlibError != Z_OK) {
        error = std::string("zlib write error: ") + (zlibText ? zlibText : "");
        return false;
    }
    unregisterStream();
    const int closed = gzclose(m_stream);
    m_stream = nullptr;
    if (m_pump.joinable()) m_pump.join();
    if (closed != Z_OK) {
        error =
            closed == Z_ERRNO ? systemError("closing the stream failed") : "zlib failed to finish the stream";
        return false;
    }
    if (!m_pumpOk) {
        error = m_pumpError;
        return false;
    }
    return true;
}

bool GzOutput::commit(std::string& error) {
    if (!m_stream) {
        error = "no stream is open";
        return false;
    }
    if (!closeStream(error)) {
        discard();
        return false;
    }
    m_gzip.reset();
    if (::fsync(m_fd) != 0) {
        error = systemError("flushing the file to disk failed");
        discard();
        return false;
    }
    if (::close(m_fd) != 0) {
        m_fd = -1;
        error = systemError("closing the file failed");
        discard();
        return false;
    }
    m_fd = -1;
    if (std::rename(m_temporary.c_str(), m_target.c_str()) != 0) {
        error = systemError("renaming the temporary file over the target failed");
        discard();
        return false;
    }
    m_temporary.clear();
    return true;
}

void GzOutput::discard() {
    m_discarding = true;
    unregisterStream();
    if (m_stream) gzclose(m_stream);
    m_stream = nullptr;
    if (m_pump.joinable()) m_pump.join();
    m_gzip.reset();
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
    if (!m_temporary.empty()) ::unlink(m_temporary.c_str());
    m_temporary.clear();
}

}  // namespace YMavoFilesInternal
