#include "YMavoParallelGzip.h"

#include <fcntl.h>
#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "YParallelTask.h"

namespace YMavoFilesInternal {

namespace {

constexpr std::size_t kWindow = std::size_t(32) << 10;
constexpr std::size_t kWritebackBytes = std::size_t(8) << 20;

// Runs one compressing loop per element of its range, each on a worker thread of its own.
template <class Loop>
class LoopTask : public YParallelTask<const unsigned*, bool> {
public:
    explicit LoopTask(Loop loop) : m_loop(loop) {}
    bool evaluate(const unsigned* begin, const unsigned* end) override {
        for (const unsigned* i = begin; i != end; ++i) m_loop();
        return true;
    }
    void combine(const bool&) override {}

private:
    Loop m_loop;
};

}  // namespace

bool gzipModeSettings(const std::string& mode, int& level, int& strategy) {
    level = Z_DEFAULT_COMPRESSION;
    strategy = Z_DEFAULT_STRATEGY;
    for (char c : mode) {
        if (c >= '0' && c <= '9')
            level = c - '0';
        else if (c == 'f')
            strategy = Z_FILTERED;
        else if (c == 'h')
            strategy = Z_HUFFMAN_ONLY;
        else if (c == 'R')
            strategy = Z_RLE;
        else if (c == 'F')
            strategy = Z_FIXED;
        else if (c == 'T')
            return false;
    }
    return true;
}

ParallelGzip::ParallelGzip(int fd, int level, int strategy, unsigned threads)
    : m_fd(fd), m_level(level), m_strategy(strategy) {
    m_threads =
        threads ? threads : static_cast<unsigned>(YParallelTask<const unsigned*, bool>::hardwareThreads());
    // Three blocks a thread keep every compressing thread busy while the writer fills the next
    // ones and waits, in order, for the oldest to be written.
    m_slotCount = 3 * std::size_t(m_threads) + 2;
    m_slots.reset(new Slot[m_slotCount]);
}

ParallelGzip::~ParallelGzip() {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closing = true;
        m_queue.clear();
    }
    m_work.notify_all();
    if (m_pool.joinable()) m_pool.join();
}

char* ParallelGzip::room(std::size_t& size) {
    Slot& slot = m_slots[m_current];
    if (slot.in.size() != BlockSize) slot.in.resize(BlockSize);
    size = BlockSize - slot.inSize;
    return reinterpret_cast<char*>(slot.in.data() + slot.inSize);
}

void ParallelGzip::added(std::size_t n) {
    Slot& slot = m_slots[m_current];
    if (m_failed) {
        slot.inSize = 0;  // nothing more reaches the file: the bytes are dropped
        return;
    }
    slot.inSize += n;
    if (slot.inSize < BlockSize) return;
    queue(false);
    const std::size_t previous = m_current;
    m_current = (m_current + 1) % m_slotCount;
    while (m_inFlight == m_slotCount) writeOldest();
    Slot& next = m_slots[m_current];
    const unsigned char* tail = m_slots[previous].in.data() + BlockSize - kWindow;
    next.dictionary.assign(tail, tail + kWindow);
    next.inSize = 0;
}

void ParallelGzip::write(const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        std::size_t size = 0;
        char* to = room(size);
        const std::size_t n = count < size ? count : size;
        std::memcpy(to, at, n);
        added(n);
        at += n;
        count -= n;
    }
}

void ParallelGzip::queue(bool last) {
    // On several threads the workers compress every block and the writer only fills, hands over
    // and writes: a writer busy compressing a block would leave the workers without new ones
    // meanwhile. They start with the first full block (a stream of one block is the writer's
    // alone).
    if (!last && m_threads > 1 && !m_pool.joinable()) {
        try {
            m_pool = std::thread([this] {
                const std::vector<unsigned> workers(m_threads, 0u);
                auto loop = [this] { work(); };
                LoopTask<decltype(loop)> task(loop);
                try {
                    task.execute(workers.data(), workers.data() + workers.size(), workers.size());
                } catch (const std::exception&) {
                    // Workers that could not start: the writer compresses what they leave.
                }
                std::lock_guard<std::mutex> lock(m_mutex);
                m_poolStopped = true;
                m_done.notify_one();
            });
        } catch (const std::exception&) {
        }
    }
    Slot& slot = m_slots[m_current];
    slot.last = last;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        slot.state = State::Queued;
        m_queue.push_back(&slot);
    }
    m_work.notify_one();
    ++m_inFlight;
}

void ParallelGzip::compressNext(std::unique_lock<std::mutex>& lock) {
    Slot* slot = m_queue.front();
    m_queue.pop_front();
    lock.unlock();
    compress(*slot);
    lock.lock();
    slot->state = State::Done;
    m_done.notify_one();
}

void ParallelGzip::work() {
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_work.wait(lock, [this] { return m_closing || !m_queue.empty(); });
        if (m_queue.empty()) return;
        compressNext(lock);
    }
}

void ParallelGzip::writeOldest() {
    Slot& slot = m_slots[m_oldest];
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (slot.state != State::Done) {
            if (m_queue.empty() || (m_pool.joinable() && !m_poolStopped)) {
                m_done.wait(lock);
                continue;
            }
            // Without workers the writer compresses the queued blocks itself.
            compressNext(lock);
        }
        slot.state = State::Filling;
    }
    m_oldest = (m_oldest + 1) % m_slotCount;
    --m_inFlight;
    if (m_failed) return;
    if (!m_headerWritten) {
        // As zlib writes it: no name, no time, the extra flags of the level, Unix.
        const bool fastest = m_strategy >= Z_HUFFMAN_ONLY || (m_level >= 0 && m_level < 2);
        const unsigned char flags = m_level == 9 ? 2 : (fastest ? 4 : 0);
        const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, flags, 3};
        m_headerWritten = true;
        if (!putAll(header, sizeof header)) return;
    }
    if (!slot.ok) {
        m_failed = true;
        m_error = "zlib failed to compress a block";
        return;
    }
    if (!putAll(slot.out.data(), slot.outSize)) return;
    startWriteback();
    m_crc = crc32_combine(m_crc, slot.crc, static_cast<z_off_t>(slot.inSize));
    m_total += slot.inSize;
    if (slot.last) {
        unsigned char trailer[8];
        for (int k = 0; k < 4; ++k) {
            trailer[k] = static_cast<unsigned char>(m_crc >> (8 * k));
            trailer[4 + k] = static_cast<unsigned char>(m_total >> (8 * k));
        }
        putAll(trailer, sizeof trailer);
    }
}

bool ParallelGzip::finish(std::string& error) {
    if (!m_finished) {
        m_finished = true;
        // The block being filled, empty or not, is the last: where the stream ends depends only on
        // the byte count.
        if (!m_failed) queue(true);
        while (m_inFlight > 0) writeOldest();
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_closing = true;
        }
        m_work.notify_all();
        if (m_pool.joinable()) m_pool.join();
    }
    if (m_failed) error = m_error;
    return !m_failed;
}

ParallelGzip::Slot::~Slot() {
    if (streamReady) deflateEnd(&stream);
}

void ParallelGzip::compress(Slot& slot) const {
    slot.ok = false;
    slot.crc = crc32(0, slot.in.data(), static_cast<uInt>(slot.inSize));
    z_stream& s = slot.stream;
    if (!slot.streamReady) {
        std::memset(&s, 0, sizeof s);
        if (deflateInit2(&s, m_level, Z_DEFLATED, -15, 8, m_strategy) != Z_OK) return;
        slot.streamReady = true;
    } else if (deflateReset(&s) != Z_OK) {
        return;
    }
    if (!slot.dictionary.empty() &&
        deflateSetDictionary(&s, slot.dictionary.data(), static_cast<uInt>(slot.dictionary.size())) != Z_OK)
        return;
    try {
        // Room for the worst case and the flush marker; grown should zlib ever need more.
        const std::size_t bound = deflateBound(&s, static_cast<uLong>(slot.inSize)) + 64;
        if (slot.out.size() < bound) slot.out.resize(bound);
        s.next_in = slot.in.data();
        s.avail_in = static_cast<uInt>(slot.inSize);
        slot.outSize = 0;
        for (;;) {
            s.next_out = slot.out.data() + slot.outSize;
            s.avail_out = static_cast<uInt>(slot.out.size() - slot.outSize);
            const int rc = deflate(&s, slot.last ? Z_FINISH : Z_SYNC_FLUSH);
            slot.outSize = slot.out.size() - s.avail_out;
            if (slot.last ? rc == Z_STREAM_END : (rc == Z_OK && s.avail_in == 0 && s.avail_out > 0)) break;
            if (rc != Z_OK && rc != Z_BUF_ERROR) return;
            slot.out.resize(slot.out.size() * 2);
        }
    } catch (const std::exception&) {
        return;  // no memory for the output
    }
    slot.ok = true;
}

void ParallelGzip::startWriteback() {
    // The disk starts on what is written while the rest is compressed, so that the flush to disk
    // at the end waits for little. Nothing depends on it: other kinds of descriptor refuse it.
    const off_t at = ::lseek(m_fd, 0, SEEK_CUR);
    if (at < 0 || at - m_writebackFrom < off_t(kWritebackBytes)) return;
    (void)::sync_file_range(m_fd, m_writebackFrom, at - m_writebackFrom, SYNC_FILE_RANGE_WRITE);
    m_writebackFrom = at;
}

bool ParallelGzip::putAll(const void* bytes, std::size_t count) {
    const char* at = static_cast<const char*>(bytes);
    while (count > 0) {
        const ssize_t n = ::write(m_fd, at, count);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            m_failed = true;
            m_error =
                std::string("writing the file failed: ") + (n < 0 ? std::strerror(errno) : "no progress");
            return false;
        }
        at += n;
        count -= static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace YMavoFilesInternal
