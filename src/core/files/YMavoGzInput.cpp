#include "YMavoGzInput.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <new>
#include <system_error>
#include <thread>

namespace {

// Pieces the worker decompresses into; the reader copies out of them while the worker fills the
// next. Up to 32 MiB may wait, so that a reader busy for a while (decoding a surface) does not
// stop the worker; pieces are allocated as the worker first gets that far ahead.
constexpr std::size_t kChunkBytes = 512u << 10;
constexpr std::size_t kChunks = 64;
// Blocks of the file a reader thread reads ahead, so that the worker only inflates. A block keeps
// room in front for the few bytes of the one before that a header needs beside its own.
constexpr std::size_t kBlockBytes = 4u << 20;
constexpr std::size_t kBlocks = 4;
constexpr std::size_t kBlockHeadroom = 16;
// Deflate codes at most 258 bytes in 2 bits: no compressed byte stands for more than 1032.
constexpr unsigned long kMaxExpansion = 1032;
// gzread moves an unsigned int per call and reports it as an int: stay well below 2^31.
constexpr unsigned long kMaxGzPiece = 1ul << 30;

struct Block {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    // The file ends with this block; `error` is the errno of a failed read (-1: no memory).
    bool last = false;
    int error = 0;
};

// What comes after a chunk's bytes.
enum class ChunkEnd { More, Member, Data, Failure };

struct Chunk {
    std::unique_ptr<unsigned char[]> bytes;
    std::size_t size = 0;
    ChunkEnd end = ChunkEnd::More;
    // False for a file that is not gzip: its bytes carry no checksum.
    bool checked = true;
    // The trailer of a member that ends with this chunk.
    uLong crc = 0;
    uLong length = 0;
    // A failure's zlib code and gzerror text.
    int error = Z_OK;
    std::string message;
};

}  // namespace

struct YMavoGzInput::Pipeline {
    std::string path;
    int fd = -1;
    unsigned long fileSize = ULONG_MAX;
    unsigned long delivered = 0;

    // Shared by the worker and the reader; chunk k lives in slot k % kChunks.
    std::mutex mutex;
    std::condition_variable filled, emptied;
    Chunk chunks[kChunks];
    std::size_t produced = 0, consumed = 0;
    std::atomic<bool> stopping{false};
    // Blocks of the file, block k in slot k % kBlocks, under their own lock.
    std::mutex blockMutex;
    std::condition_variable blockFilled, blockEmptied;
    Block blocks[kBlocks];
    std::size_t blocksRead = 0, blocksUsed = 0;
    std::thread reader;
    // Set when the worker stopped without publishing the end of the data (memory ran out).
    bool broken = false;
    // Set by the worker once it found the file is not gzip: its size is then the data's.
    std::atomic<bool> plain{false};
    std::thread worker;

    // The reader's side.
    Chunk* current = nullptr;
    std::size_t offset = 0;
    uLong crc = crc32(0, Z_NULL, 0);
    uLong length = 0;
    bool finished = false;
    int error = Z_OK;
    std::string message;

    // The worker's side.
    z_stream z{};
    bool zReady = false;
    unsigned char* input = nullptr;
    Block* block = nullptr;
    std::size_t inAt = 0, inEnd = 0;
    bool eof = false;
    Chunk* out = nullptr;

    ~Pipeline() {
        if (zReady) inflateEnd(&z);
        if (fd >= 0) ::close(fd);
    }

    void run() {
        try {
            if (decompress()) finish(ChunkEnd::Data, Z_OK, "");
        } catch (...) {
            {
                std::lock_guard<std::mutex> lock(mutex);
                broken = true;
            }
            filled.notify_one();
        }
    }

    // ---- worker ----

    // Waits for a free slot; null once the reader stops.
    Chunk* beginChunk() {
        std::unique_lock<std::mutex> lock(mutex);
        emptied.wait(lock, [this] { return stopping || produced - consumed < kChunks; });
        if (stopping) return nullptr;
        Chunk& c = chunks[produced % kChunks];
        lock.unlock();
        if (!c.bytes) c.bytes.reset(new unsigned char[kChunkBytes]);
        c.size = 0;
        c.end = ChunkEnd::More;
        c.checked = true;
        c.error = Z_OK;
        c.message.clear();
        return &c;
    }

    void publish() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++produced;
        }
        filled.notify_one();
        out = nullptr;
    }

    // Publishes the current chunk with its end; a failure's text is "<path>: <what>" as gzerror's.
    void finish(ChunkEnd end, int error, const char* what) {
        if (!out) return;
        out->end = end;
        out->error = error;
        if (end == ChunkEnd::Failure) out->message = error == Z_MEM_ERROR ? what : path + ": " + what;
        publish();
    }

    bool fail(int error, const char* what) {
        finish(ChunkEnd::Failure, error, what);
        return false;
    }

    // ---- reader ----

    void readFile() {
        for (;;) {
            Block* b = nullptr;
            {
                std::unique_lock<std::mutex> lock(blockMutex);
                blockEmptied.wait(lock, [this] { return stopping || blocksRead - blocksUsed < kBlocks; });
                if (stopping) return;
                b = &blocks[blocksRead % kBlocks];
            }
            b->size = 0;
            b->error = 0;
            b->last = false;
            // A small file fits one block that also sees its end.
            const std::size_t capacity = fileSize < kBlockBytes ? fileSize + 1 : kBlockBytes;
            if (!b->bytes) b->bytes.reset(new (std::nothrow) unsigned char[kBlockHeadroom + capacity]);
            if (!b->bytes) {
                b->last = true;
                b->error = -1;
            }
            while (!b->last && b->size < capacity) {
                const ssize_t got = ::read(fd, b->bytes.get() + kBlockHeadroom + b->size, capacity - b->size);
                if (got < 0 && errno == EINTR) continue;
                if (got <= 0) {
                    b->last = true;
                    b->error = got < 0 ? errno : 0;
                } else {
                    b->size += static_cast<std::size_t>(got);
                }
            }
            {
                std::lock_guard<std::mutex> lock(blockMutex);
                ++blocksRead;
            }
            blockFilled.notify_one();
            if (b->last) return;
        }
    }

    // ---- worker ----

    // Moves on to the next block of the file, keeping the few unread bytes in front of it; false
    // (reported) when it cannot be read, or when the reader stops.
    bool refill() {
        if (eof) return true;
        unsigned char kept[kBlockHeadroom];
        const std::size_t left = inEnd - inAt;
        if (left) std::memcpy(kept, input + inAt, left);
        {
            std::unique_lock<std::mutex> lock(blockMutex);
            if (block) ++blocksUsed;
            blockEmptied.notify_one();
            blockFilled.wait(lock, [this] { return stopping || blocksRead > blocksUsed; });
            if (stopping) return false;
            block = &blocks[blocksUsed % kBlocks];
        }
        if (block->error == -1) return fail(Z_MEM_ERROR, "out of memory");
        if (block->error) return fail(Z_ERRNO, std::strerror(block->error));
        input = block->bytes.get();
        inAt = kBlockHeadroom - left;
        inEnd = kBlockHeadroom + block->size;
        std::memcpy(input + inAt, kept, left);
        eof = block->last;
        return true;
    }

    // Makes at least `n` input bytes available unless the file ends first.
    bool need(std::size_t n) { return inEnd - inAt >= n || refill(); }

    // The next header or trailer byte, added to the header check; -1 (reported) when the file
    // ends or cannot be read.
    int nextByte(uLong* check) {
        if (inAt == inEnd && !refill()) return -1;
        if (inAt == inEnd) {
            fail(Z_BUF_ERROR, "unexpected end of file");
            return -1;
        }
        const unsigned char b = input[inAt++];
        if (check) *check = crc32(*check, &b, 1);
        return b;
    }

    // Reads `count` little-endian bytes into `value`; false (reported) when the file ends.
    bool nextBytes(int count, uLong& value, uLong* check) {
        value = 0;
        for (int i = 0; i < count; ++i) {
            const int b = nextByte(check);
            if (b < 0) return false;
            value |= static_cast<uLong>(b) << (8 * i);
        }
        return true;
    }

    // The gzip header of a member whose two magic bytes are next, checked as inflate checks it.
    bool header() {
        uLong check = crc32(0, Z_NULL, 0);
        uLong magic = 0, methodAndFlags = 0, skipped = 0;
        if (!nextBytes(2, magic, &check) || !nextBytes(2, methodAndFlags, &check)) return false;
        if ((methodAndFlags & 0xff) != Z_DEFLATED) return fail(Z_DATA_ERROR, "unknown compression method");
        if (methodAndFlags & 0xe000) return fail(Z_DATA_ERROR, "unknown header flags set");
        const uLong flags = methodAndFlags >> 8;
        // Modification time, extra flags and operating system.
        if (!nextBytes(4, skipped, &check) || !nextBytes(2, skipped, &check)) return false;
        if (flags & 0x04) {
            uLong extra = 0;
            if (!nextBytes(2, extra, &check)) return false;
            for (uLong i = 0; i < extra; ++i)
                if (nextByte(&check) < 0) return false;
        }
        // File name, then comment: each ends with a zero byte.
        for (uLong bit : {0x08ul, 0x10ul}) {
            if (!(flags & bit)) continue;
            int b;
            do {
                b = nextByte(&check);
                if (b < 0) return false;
            } while (b != 0);
        }
        if (flags & 0x02) {
            const uLong headerCheck = check & 0xffff;
            uLong stored = 0;
            if (!nextBytes(2, stored, nullptr)) return false;
            if (stored != headerCheck) return fail(Z_DATA_ERROR, "header crc mismatch");
        }
        return true;
    }

    // Inflates one member's deflate data into chunks, publishing each full one.
    bool inflateMember() {
        if (inflateReset(&z) != Z_OK) return fail(Z_STREAM_ERROR, "internal error: inflate stream corrupt");
        for (;;) {
            if (inAt == inEnd && !refill()) return false;
            if (inAt == inEnd) return fail(Z_BUF_ERROR, "unexpected end of file");
            if (out->size == kChunkBytes) {
                publish();
                if (!(out = beginChunk())) return false;
            }
            z.next_in = input + inAt;
            z.avail_in = static_cast<uInt>(inEnd - inAt);
            z.next_out = out->bytes.get() + out->size;
            z.avail_out = static_cast<uInt>(kChunkBytes - out->size);
            const int ret = inflate(&z, Z_NO_FLUSH);
            inAt = inEnd - z.avail_in;
            out->size = kChunkBytes - z.avail_out;
            if (ret == Z_STREAM_END) return true;
            if (ret == Z_DATA_ERROR) return fail(Z_DATA_ERROR, z.msg ? z.msg : "compressed data error");
            if (ret == Z_MEM_ERROR) return fail(Z_MEM_ERROR, "out of memory");
            if (ret != Z_OK && ret != Z_BUF_ERROR)
                return fail(Z_STREAM_ERROR, "internal error: inflate stream corrupt");
        }
    }

    // A file that is not gzip is its own data.
    bool copyPlain() {
        for (;;) {
            while (inAt < inEnd) {
                if (out->size == kChunkBytes) {
                    publish();
                    if (!(out = beginChunk())) return false;
                }
                const std::size_t n = std::min(inEnd - inAt, kChunkBytes - out->size);
                std::memcpy(out->bytes.get() + out->size, input + inAt, n);
                out->checked = false;
                out->size += n;
                inAt += n;
            }
            if (eof) return true;
            if (!refill()) return false;
        }
    }

    bool startsMember() const { return inEnd - inAt >= 2 && input[inAt] == 0x1f && input[inAt + 1] == 0x8b; }

    // Everything the file holds, member after member; true when the data ended cleanly.
    bool decompress() {
        if (!(out = beginChunk())) return false;
        if (!need(2)) return false;
        if (!startsMember()) {
            out->checked = false;
            plain = true;
            return copyPlain();
        }
        if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return fail(Z_MEM_ERROR, "out of memory");
        zReady = true;
        do {
            uLong crc = 0, length = 0;
            if (!header() || !inflateMember() || !nextBytes(4, crc, nullptr) ||
                !nextBytes(4, length, nullptr))
                return false;
            out->crc = crc;
            out->length = length;
            finish(ChunkEnd::Member, Z_OK, "");
            if (!(out = beginChunk()) || !need(2)) return false;
            // Bytes after a member that start no new one are ignored, as gzread ignores them.
        } while (startsMember());
        return true;
    }

    // ---- reader ----

    // False when the worker broke down before publishing more.
    bool acquire() {
        {
            std::unique_lock<std::mutex> lock(mutex);
            filled.wait(lock, [this] { return broken || produced > consumed; });
            if (produced == consumed) {
                setError(Z_MEM_ERROR, "out of memory");
                return false;
            }
            current = &chunks[consumed % kChunks];
        }
        offset = 0;
        if (current->checked) crc = crc32_z(crc, current->bytes.get(), current->size);
        length += current->size;
        return true;
    }

    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex);
            ++consumed;
        }
        current = nullptr;
        emptied.notify_one();
    }

    void setError(int code, const std::string& text) {
        error = code;
        message = text;
        finished = true;
    }

    // Takes in the end of the exhausted current chunk; false when the data stops here.
    bool passChunkEnd() {
        Chunk& c = *current;
        switch (c.end) {
            case ChunkEnd::More:
                break;
            case ChunkEnd::Member:
                if (c.crc != crc) {
                    setError(Z_DATA_ERROR, path + ": incorrect data check");
                } else if (c.length != (length & 0xffffffffu)) {
                    setError(Z_DATA_ERROR, path + ": incorrect length check");
                } else {
                    crc = crc32(0, Z_NULL, 0);
                    length = 0;
                }
                break;
            case ChunkEnd::Data:
                finished = true;
                break;
            case ChunkEnd::Failure:
                setError(c.error, c.message);
                break;
        }
        release();
        return !finished;
    }

    unsigned long read(unsigned char* to, unsigned long count) {
        unsigned long got = 0;
        while (got < count && !finished) {
            if (!current && !acquire()) break;
            const std::size_t left = current->size - offset;
            if (left > 0) {
                const std::size_t n = left < count - got ? left : static_cast<std::size_t>(count - got);
                std::memcpy(to + got, current->bytes.get() + offset, n);
                offset += n;
                got += n;
            } else if (!passChunkEnd()) {
                break;
            }
        }
        // Damaged data fails the whole read, as with gzread; a stream cut short delivers what it had.
        if (error != Z_OK && error != Z_BUF_ERROR) return 0;
        delivered += got;
        return got;
    }
};

YMavoGzInput::YMavoGzInput() = default;

YMavoGzInput::YMavoGzInput(gzFile stream) : m_gz(stream) {}

YMavoGzInput::~YMavoGzInput() {
    close();
}

bool YMavoGzInput::open(const std::string& path) {
    close();
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::unique_ptr<Pipeline> p(new Pipeline);
    p->path = path;
    p->fd = fd;
    struct stat info;
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode))
        p->fileSize = static_cast<unsigned long>(info.st_size);
    posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    try {
        p->reader = std::thread([raw = p.get()] { raw->readFile(); });
        p->worker = std::thread([raw = p.get()] { raw->run(); });
    } catch (const std::system_error&) {
        p->stopping = true;
        { std::lock_guard<std::mutex> lock(p->blockMutex); }
        p->blockEmptied.notify_all();
        if (p->reader.joinable()) p->reader.join();
        return false;
    }
    m_pipeline = std::move(p);
    return true;
}

void YMavoGzInput::openBytes(const void* data, std::size_t size) {
    close();
    // A non-null pointer marks the input open, even for no bytes.
    static const unsigned char none = 0;
    m_bytes = data ? static_cast<const unsigned char*>(data) : &none;
    m_bytesLeft = data ? size : 0;
}

void YMavoGzInput::close() {
    m_gz = nullptr;
    m_bytes = nullptr;
    m_bytesLeft = 0;
    if (!m_pipeline) return;
    // Each waiter checks the flag under its lock: taking both locks once orders the change
    // before any wait that could otherwise miss the notification.
    m_pipeline->stopping = true;
    { std::lock_guard<std::mutex> lock(m_pipeline->mutex); }
    { std::lock_guard<std::mutex> lock(m_pipeline->blockMutex); }
    m_pipeline->emptied.notify_all();
    m_pipeline->blockEmptied.notify_all();
    m_pipeline->blockFilled.notify_all();
    m_pipeline->worker.join();
    m_pipeline->reader.join();
    m_pipeline.reset();
}

unsigned long YMavoGzInput::read(void* bytes, unsigned long count) {
    if (m_pipeline) {
        Pipeline& p = *m_pipeline;
        if (p.error != Z_OK && p.error != Z_BUF_ERROR) return 0;
        return p.read(static_cast<unsigned char*>(bytes), count);
    }
    if (m_bytes) {
        const std::size_t n = count < m_bytesLeft ? static_cast<std::size_t>(count) : m_bytesLeft;
        if (n) std::memcpy(bytes, m_bytes, n);
        m_bytes += n;
        m_bytesLeft -= n;
        return n;
    }
    if (!m_gz) return 0;
    char* to = static_cast<char*>(bytes);
    unsigned long done = 0;
    while (done < count) {
        const unsigned long n = count - done < kMaxGzPiece ? count - done : kMaxGzPiece;
        const int moved = gzread(m_gz, to + done, static_cast<unsigned int>(n));
        if (moved < 0) return 0;
        done += static_cast<unsigned long>(moved);
        if (static_cast<unsigned long>(moved) != n) break;
    }
    return done;
}

int YMavoGzInput::error(std::string& text) const {
    if (m_pipeline) {
        text = m_pipeline->message;
        return m_pipeline->error;
    }
    int code = Z_OK;
    const char* message = m_gz ? gzerror(m_gz, &code) : nullptr;
    text = message ? message : "";
    return code;
}

bool YMavoGzInput::endsHere(std::string& text) {
    // One byte more than the caller expects: none may come, and asking for it takes the reader
    // through the member's trailer (and any members after it) to the end of the data.
    unsigned char extra = 0;
    const unsigned long got = read(&extra, 1);
    const int code = error(text);
    if (code != Z_OK) return false;
    if (got != 0) {
        text = "data goes on past its expected end";
        if (m_pipeline) text = m_pipeline->path + ": " + text;
        return false;
    }
    return true;
}

unsigned long YMavoGzInput::remainingBound() const {
    if (m_bytes) return m_bytesLeft ? m_bytesLeft : 1;
    if (!m_pipeline || m_pipeline->fileSize == ULONG_MAX) return 0;
    const unsigned long size = m_pipeline->fileSize;
    // A plain file holds exactly its data (never 0 here, which would read as unknown).
    if (m_pipeline->plain) return size > m_pipeline->delivered ? size - m_pipeline->delivered : 1;
    if (size > (ULONG_MAX >> 11)) return ULONG_MAX;
    const unsigned long bound = size * kMaxExpansion + (1ul << 20);
    return bound > m_pipeline->delivered ? bound - m_pipeline->delivered : 0;
}
