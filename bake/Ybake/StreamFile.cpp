/*
 * Moves bytes between a bake file and the layout object for its format version. A begin call opens
 * the descriptor, handles the signature and version, and makes the layout; frame calls then go
 * through that layout until an end call clears everything. One buffer serves both directions: it
 * holds either read-ahead or staged writes, with m_readBuffer telling which, and m_pos is the
 * logical position for both. Writes therefore drop read-ahead first and reads flush staged bytes
 * first. A begin that throws a StreamFileException leaves the object cleared, whereas a throwing
 * frame call leaves the file open.
 */
#include "StreamFile.h"

#include <algorithm>
#include <cerrno>
#include <dlfcn.h>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>

#include "BakeInstrumentation.h"
#include "Scene.h"
#include "YbakeDiag.h"

namespace Ybake {

const unsigned char s_BakeFileMagic[8] = {0x89, 0x42, 0x41, 0x4B, 0x0D, 0x0A, 0x1A, 0x0A};

namespace {
constexpr std::size_t kBlock = 8192;
constexpr std::size_t kDirectWrite = 4095;  // writes longer than this skip the staging buffer
std::uint32_t s_defaultFrameCodecID = FrameCodecFactoryManager::NoneID;
std::once_flag s_defaultsOnce;

// Runs once through call_once, so the environment variable counts only at the first use in the
// process. The address of this very function lets dladdr name the library or executable that holds
// it.
void initDefaults() {
    if (const char* c = std::getenv("BAKE_DEFAULT_CODEC"))
        s_defaultFrameCodecID = FrameCodecFactoryManager::getCodecID(c);
    BakeInstrumentation::ScopedMessage linking("linking");
    Dl_info info;
    if (dladdr(reinterpret_cast<void*>(&initDefaults), &info) != 0 && info.dli_fname)
        linking.message()["app_name"] = info.dli_fname;
    else
        linking.message()["app_name"] = "dladdr returned error";
    linking.message()["version"] = g_BAKE_KVER;
}
}  // namespace

// A version added to the enum needs a case here as well, or writeHeaderVersion refuses to store
// it.
void checkFormatVersion(std::uint32_t v) {
    switch (v) {
    case kFormat_1_0: case kFormat_1_1: case kFormat_1_2: case kFormat_1_2b:
    case kFormat_1_3: case kFormat_1_4: case kFormat_1_5: case kFormat_USD:
        return;
    default:
        throw StreamFileDataException(
            __FILE__, __LINE__, "Unrecognised Bake format version (%s) -- cannot Manufacture StreamFileImplementation",
            getVersionString(v).c_str());
    }
}

std::uint32_t StreamFile::defaultFrameCodecID() {
    std::call_once(s_defaultsOnce, initDefaults);
    return s_defaultFrameCodecID;
}

StreamFile::StreamFile() : m_codecID(defaultFrameCodecID()) {}

StreamFile::~StreamFile() { clear(); }

// The last extension decides, with case: shot.usda sets the flag, shot.USD and shot.usd.bak do
// not. Opening must call this before the header step, which skips the signature for USD names.
void StreamFile::updateUSDFlag(const std::string& path) {
    const auto dot = path.rfind('.');
    const std::string ext = dot == std::string::npos ? std::string() : path.substr(dot + 1);
    m_usd = dot != std::string::npos && (ext == "usd" || ext == "usda");
}

void StreamFile::openRead(const std::string& path) {
    YBAKE_FILE_CONTEXT(this);
    clear();
    updateUSDFlag(path);
    if (!m_fd.open(path, O_RDONLY | O_CLOEXEC, 0)) {
        // errno is saved before close(), which may overwrite it.
        const int err = errno;
        m_fd.close();
        throw StreamFileIOException(Errno{err}, __FILE__, __LINE__, "Failed to open file for reading '%s'",
                                    path.c_str());
    }
}

void StreamFile::openWrite(const std::string& path) {
    YBAKE_FILE_CONTEXT(this);
    clear();
    updateUSDFlag(path);
    if (!m_fd.open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666)) {
        const int err = errno;
        m_fd.close();
        throw StreamFileIOException(Errno{err}, __FILE__, __LINE__, "Failed to open file for writing");
    }
}

void StreamFile::readHeader(Scene* scene) {
    YBAKE_FILE_CONTEXT(this);
    if (!m_usd) {
        unsigned char magic[8];
        const std::int64_t got = read(magic, 8);
        if (got != 8)
            throw StreamFileIOException(__FILE__, __LINE__,
                                        "Failed to bake signature - req %ld bytes, got %ld bytes @%ld", 8L,
                                        static_cast<long>(got), static_cast<long>(m_pos));
        if (std::memcmp(magic, s_BakeFileMagic, 8) != 0)
            throw StreamFileDataException(__FILE__, __LINE__, "File not a valid bake file - signature mismatch");
    }
    // Emptied only after the signature matched, so a file of another kind leaves the scene as it
    // was.
    scene->clear();
    readHeaderVersion(scene);
}

void StreamFile::readHeaderVersion(Scene* scene) {
    YBAKE_FILE_CONTEXT(this);
    std::uint32_t version = kFormat_USD;
    if (!m_usd) {
        unsigned char v[4];
        const std::int64_t got = read(v, 4);
        if (got != 4)
            throw StreamFileIOException(__FILE__, __LINE__,
                                        "Failed to read header version - req %lu bytes, got %ld bytes @%ld (uint32_t)",
                                        4UL, static_cast<long>(got), static_cast<long>(m_pos));
        // Least significant byte first: stored bytes 00 00 05 03 give 0x03050000. The last byte is
        // widened before its shift, since a value of 0x80 or more would overflow a signed int.
        version = v[0] | (v[1] << 8) | (v[2] << 16) | (static_cast<std::uint32_t>(v[3]) << 24);
    }
    scene->formatVersion = version;
    m_impl.reset(StreamFileImplementation_manufacture(version));
}

void StreamFile::writeHeader(const Scene* scene) {
    YBAKE_FILE_CONTEXT(this);
    if (m_usd) {
        // A USD name gets the USD layout, whatever version the scene carries.
        m_impl.reset(StreamFileImplementation_manufacture(kFormat_USD));
        return;
    }
    const std::int64_t wrote = write(s_BakeFileMagic, 8);
    if (wrote != 8)
        throw StreamFileIOException(__FILE__, __LINE__,
                                    "Failed to write header magic - req %lu bytes, wrote %ld bytes @%ld (uint32_t)", 8UL,
                                    static_cast<long>(wrote), static_cast<long>(m_pos));
    writeHeaderVersion(scene);
}

void StreamFile::writeHeaderVersion(const Scene* scene) {
    YBAKE_FILE_CONTEXT(this);
    const std::uint32_t version = scene->formatVersion;
    // An unknown version is refused before any of it reaches the file.
    checkFormatVersion(version);
    const unsigned char v[4] = {static_cast<unsigned char>(version), static_cast<unsigned char>(version >> 8),
                                static_cast<unsigned char>(version >> 16), static_cast<unsigned char>(version >> 24)};
    const std::int64_t wroteV = write(v, 4);
    if (wroteV != 4)
        throw StreamFileIOException(__FILE__, __LINE__,
                                    "Failed to write header version - req %lu bytes, got %ld bytes @%ld (uint32_t)",
                                    4UL, static_cast<long>(wroteV), static_cast<long>(m_pos));
    m_impl.reset(StreamFileImplementation_manufacture(version));
}

// Acts only when the buffer holds read-ahead, so staged writes survive a call; -1 marks that no
// bytes are buffered.
void StreamFile::dropReadAhead() {
    if (m_readBuffer) {
        m_buffered = -1;
        m_readBuffer = false;
        m_buffer.clear();
    }
}

std::int64_t StreamFile::write(const void* src, std::size_t length) {
    if (!m_fd.valid()) throw StreamFileIOException(__FILE__, __LINE__, "Failed to write data - no file created");
    dropReadAhead();
    // A write of 4095 bytes is staged, one of 4096 goes straight out. Staged bytes go first, so
    // that the later write still wins where the two overlap.
    if (length > kDirectWrite) {
        if (!m_buffer.empty()) {
            long at = m_bufferOffset;
            const long w = m_fd.write(m_buffer.data(), m_buffer.size(), at);
            if (w != static_cast<long>(m_buffer.size())) return w;
            m_buffer.clear();
        }
        return m_fd.write(src, length, m_pos);
    }
    // Example: 100 bytes staged from offset 500 are continued by a write at 600; a write at 200
    // flushes them and starts a new run there.
    if (m_buffer.empty()) m_bufferOffset = m_pos;
    // A staged write that does not continue the staged bytes flushes them first, so that bytes land
    // where the position says even after a seek that did not flush (seek to the same place does not).
    if (!m_buffer.empty() && m_bufferOffset + static_cast<long>(m_buffer.size()) != m_pos) {
        const std::int64_t f = flushWrite();
        if (f < 0) return f;
        m_bufferOffset = m_pos;
    }
    const auto* s = static_cast<const unsigned char*>(src);
    m_buffer.insert(m_buffer.end(), s, s + length);
    m_pos += static_cast<long>(length);
    // Checked after appending: two writes of 4000 bytes stay staged at 8000, a third makes 12000
    // and sends all of it in one call.
    if (m_buffer.size() > kBlock) {
        const std::size_t n = m_buffer.size();
        long at = m_bufferOffset;
        const long w = m_fd.write(m_buffer.data(), n, at);
        m_buffer.clear();
        if (w != static_cast<long>(n)) return w;
    }
    return static_cast<std::int64_t>(length);
}

// Returns 0 with nothing staged, the byte count on success and a negative value on failure, so
// callers test for < 0. The buffer is emptied even on failure; a second call would report 0 and
// not retry.
std::int64_t StreamFile::flushWrite() {
    if (m_readBuffer || m_buffer.empty()) return 0;
    long at = m_bufferOffset;
    const std::size_t n = m_buffer.size();
    const long w = m_fd.write(m_buffer.data(), n, at);
    // Taken before anything else can change errno; a short write leaves 0 here.
    m_lastError = w < 0 ? errno : 0;
    m_buffer.clear();
    // A short flush is a failure too: staged bytes that did not reach the file are lost.
    if (w >= 0 && w != static_cast<long>(n)) return -1;
    return w;
}

// Returns the bytes delivered, which are fewer than asked at the end of the file, or a negative
// value on error. Callers compare the count with the length they need.
std::int64_t StreamFile::read(void* dst, std::size_t length) {
    if (!m_fd.valid()) throw StreamFileIOException(__FILE__, __LINE__, "Failed to read data - no file created");
    const std::int64_t f = flushWrite();
    if (f < 0) return f;
    auto* d = static_cast<unsigned char*>(dst);
    std::size_t total = 0;
    while (total < length) {
        // Serves what the block holds and loops for the rest. With 50 buffered bytes left, a
        // request for 9000 copies 50 and then reads 8950 directly.
        if (m_readBuffer && m_buffered > 0 && m_pos >= m_bufferOffset && m_pos < m_bufferOffset + m_buffered) {
            const std::size_t avail = static_cast<std::size_t>(m_bufferOffset + m_buffered - m_pos);
            const std::size_t n = std::min(avail, length - total);
            std::memcpy(d + total, m_buffer.data() + (m_pos - m_bufferOffset), n);
            total += n;
            m_pos += static_cast<long>(n);
            continue;
        }
        const std::size_t want = length - total;
        // A remainder of a full block or more bypasses the buffer, with a single descriptor call,
        // so this path may return short.
        if (want >= kBlock) {
            const long r = m_fd.read(d + total, want, m_pos);
            if (r < 0) return r;
            total += static_cast<std::size_t>(r);
            break;
        }
        // flushWrite() above has emptied any staged bytes, so the buffer can change to read-ahead
        // here. The loop then copies from it; a fill of 0 bytes means end of file and ends the
        // loop.
        m_readBuffer = true;
        m_buffer.assign(kBlock, 0);
        m_bufferOffset = m_pos;
        long at = m_pos;
        const long r = m_fd.read(m_buffer.data(), kBlock, at);
        if (r < 0) {
            m_buffered = -1;
            return r;
        }
        m_buffered = r;
        if (r == 0) break;
    }
    return static_cast<std::int64_t>(total);
}

// Moves only the logical position, with no check against the file size; each descriptor call is
// given its offset. Read-ahead is kept, so a short step back can be served from memory. A negative
// target gives -1 with EINVAL and leaves the position alone.
std::int64_t StreamFile::seek(std::int64_t offset, int origin) {
    if (origin < 0 || origin > 2) return -1;
    const std::int64_t target = origin == 0 ? offset : m_pos + offset;
    if (target < 0) {
        errno = EINVAL;
        return -1;
    }
    if (target != m_pos) {
        const std::int64_t f = flushWrite();
        if (f < 0) return f;
    }
    m_pos = static_cast<long>(target);
    return target;
}

const std::string& StreamFile::getPath() const {
    if (!m_fd.valid()) throw StreamFileIOException(__FILE__, __LINE__, "Failed to retrieve file path - no file created");
    return m_fd.path();
}

void StreamFile::setFrameCodecID(std::uint32_t codecID, FrameCodec::CodecMode mode) {
    if (codecID == m_codecID && mode == m_codecMode) return;
    // Shut down while m_codecID still names the old codec, which the warning prints.
    if (m_codec && !m_codec->shutdown())
        YBAKE_WARN("FrameCodec(" << FrameCodecFactoryManager::getCodecIDString(m_codecID)
                                 << ") returned shutdown() failure code; please report this message to the bake "
                                    "library's maintainers");
    m_codecID = codecID;
    m_codecMode = mode;
    // An unknown id throws here; the old codec is already shut down and goes with the reset.
    m_codec.reset();
    m_codec.reset(FrameCodecFactoryManager::instance().manufacture(codecID));
    // Failures past this point only warn: the id and mode stay set, with a codec whose init()
    // failed or with none at all.
    if (m_codec) {
        if (!m_codec->init(mode))
            YBAKE_WARN("FrameCodec(" << FrameCodecFactoryManager::getCodecIDString(codecID)
                                     << ") returned init() failure code; please report this message to the bake "
                                        "library's maintainers");
    } else {
        YBAKE_WARN("FrameCodec(" << FrameCodecFactoryManager::getCodecIDString(codecID)
                                 << ") failed to manufacture; please report this message to the bake library's "
                                    "maintainers");
    }
}

namespace {
/// Holds the descriptor for the length of one operation.
struct FdHold {
    YUnixFD& fd;
    explicit FdHold(YUnixFD& f) : fd(f) { fd.lock(); }
    // Also runs when an exception leaves the scope, which keeps lock and unlock paired.
    ~FdHold() { fd.unlock(); }
};
}  // namespace

// Runs op and, on a StreamFileException, clears the object before passing the exception on. Locals
// of op, its FdHold among them, are gone by the time the handler runs, so clear() closes a
// descriptor that is no longer held.
template <typename Op>
bool StreamFile::guarded(Op op) {
    try {
        return op();
    } catch (const StreamFileException&) {
        clear();
        throw;
    }
}

bool StreamFile::beginReading(const std::string& path, Scene* scene, Frame* staticFrame, bool lite) {
    return guarded([&] {
        openRead(path);
        FdHold hold(m_fd);
        readHeader(scene);
        return lite ? m_impl->readBeginLite(this, scene, staticFrame) : m_impl->readBegin(this, scene, staticFrame);
    });
}

bool StreamFile::readBegin(const std::string& path, Scene* scene, Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(this);
    return beginReading(path, scene, staticFrame, false);
}

bool StreamFile::readBeginLite(const std::string& path, Scene* scene, Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(this);
    return beginReading(path, scene, staticFrame, true);
}

bool StreamFile::readFrame(Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(this, frameIndex, take);
    if (!m_impl) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    FdHold hold(m_fd);
    return m_impl->readFrame(frame, frameIndex, take);
}

bool StreamFile::readFrameAtTime(Frame* frame, double time) {
    return m_impl ? m_impl->readFrameAtTime(frame, time) : false;
}

bool StreamFile::readEnd() {
    YBAKE_FILE_CONTEXT(this);
    const bool ok = m_impl ? m_impl->readEnd() : false;
    clear();
    return ok;
}

bool StreamFile::writeBegin(const std::string& path, const Scene* scene, const Frame* staticFrame) {
    YBAKE_FILE_CONTEXT(this);
    return guarded([&] {
        openWrite(path);
        FdHold hold(m_fd);
        writeHeader(scene);
        const bool ok = m_impl->writeBegin(this, scene, staticFrame);
        if (flushWrite() < 0) throw StreamFileIOException(Errno{m_lastError}, __FILE__, __LINE__, "Unable to flush frame data");
        return ok;
    });
}

bool StreamFile::writeFrame(const Frame* frame, std::uint32_t frameIndex, const Take* take) {
    YBAKE_FRAME_CONTEXT(this, frameIndex, take);
    if (!m_impl) throw StreamFileIOException(__FILE__, __LINE__, "File not open");
    FdHold hold(m_fd);
    const bool ok = m_impl->writeFrame(frame, frameIndex, take);
    if (flushWrite() < 0) throw StreamFileIOException(Errno{m_lastError}, __FILE__, __LINE__, "Unable to flush frame data");
    return ok;
}

bool StreamFile::writeEnd() {
    YBAKE_FILE_CONTEXT(this);
    bool ok = false;
    {
        FdHold hold(m_fd);
        ok = m_impl ? m_impl->writeEnd() : false;
        if (flushWrite() < 0) {
            const int err = m_lastError;
            clear();
            throw StreamFileIOException(Errno{err}, __FILE__, __LINE__, "Unable to flush final data");
        }
    }
    // Placed after the inner block, so the hold is released before the descriptor closes.
    clear();
    return ok;
}

// Returns the object to idle and may be called repeatedly. Staged bytes are discarded, not
// flushed, so the writing calls flush before they get here; a file dropped without writeEnd() also
// lacks what the layout writes at the end.
void StreamFile::clear() {
    if (m_codec && !m_codec->shutdown())
        YBAKE_WARN("FrameCodec(" << FrameCodecFactoryManager::getCodecIDString(m_codecID)
                                 << ") returned shutdown() failure code on clear; please report this message to the "
                                    "bake library's maintainers");
    m_codec.reset();
    m_impl.reset();
    m_fd.close();
    m_pos = 0;
    m_bufferOffset = 0;
    m_buffered = -1;
    m_readBuffer = false;
    // Swapping frees the storage, which clear() on the vector would keep.
    std::vector<unsigned char>().swap(m_buffer);
    m_codecMode = FrameCodec::CodecMode(0);
    m_codecID = defaultFrameCodecID();
}

}  // namespace Ybake
