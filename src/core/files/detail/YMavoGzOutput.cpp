#include "YMavoGzOutput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <exception>
#include <random>

#include "detail/YMavoParallelGzip.h"

namespace YMavoFilesInternal {

namespace {

std::string systemError(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// The pipe and zlib's buffer in front of it move a megabyte at a time: few wake-ups of the pump.
constexpr unsigned kPipeBytes = 1u << 20;

}  // namespace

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
    return true;
}

void GzOutput::pump(int pipeIn) {
    bool ok = true;
    std::string error;
    try {
        for (;;) {
            std::size_t size = 0;
            char* at = m_gzip->room(size);
            const ssize_t n = ::read(pipeIn, at, size);
            if (n > 0) {
                m_gzip->added(static_cast<std::size_t>(n));
            } else if (n == 0) {
                break;
            } else if (errno != EINTR) {
                ok = false;
                error = systemError("reading the stream's pipe failed");
                break;
            }
        }
    } catch (const std::exception& e) {
        ok = false;
        error = std::string("the compression failed: ") + e.what();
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

bool GzOutput::closeStream(std::string& error) {
    int zlibError = Z_OK;
    const char* zlibText = gzerror(m_stream, &zlibError);
    if (zlibError != Z_OK) {
        error = std::string("zlib write error: ") + (zlibText ? zlibText : "");
        return false;
    }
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
