#include "YMavoParallelGzip.h"

#include <unistd.h>
#include <zlib.h>

#include <cerrno>
#include <cstring>
#include <exception>

#include "YParallelTask.h"

namespace YMavoFilesInternal {

namespace {

constexpr std::size_t kWindow = std::size_t(32) << 10;

// Deflates the blocks of one slice; true when every block of it succeeded.
template <class Block, class Compress>
class BlockTask : public YParallelTask<Block*, bool> {
public:
    explicit BlockTask(Compress compress) : m_compress(compress) {}
    bool evaluate(Block* begin, Block* end) override {
        bool ok = true;
        for (Block* b = begin; b != end; ++b) ok = m_compress(*b) && ok;
        return ok;
    }
    void combine(const bool&) override {}

private:
    Compress m_compress;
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
    m_threads = threads ? threads : static_cast<unsigned>(YParallelTask<char*, bool>::hardwareThreads());
    // Two blocks a thread keep every thread busy through a batch while bounding what is held.
    for (Batch& b : m_batches) b.blocks.resize(2 * std::size_t(m_threads));
}

ParallelGzip::~ParallelGzip() {
    if (m_worker.joinable()) m_worker.join();
}

char* ParallelGzip::room(std::size_t& size) {
    Batch& batch = m_batches[m_filling];
    Block& block = batch.blocks[batch.count];
    if (block.in.size() != BlockSize) block.in.resize(BlockSize);
    size = BlockSize - block.inSize;
    return reinterpret_cast<char*>(block.in.data() + block.inSize);
}

void ParallelGzip::added(std::size_t n) {
    Batch& batch = m_batches[m_filling];
    Block& block = batch.blocks[batch.count];
    block.inSize += n;
    if (block.inSize < BlockSize) return;
    if (++batch.count == batch.blocks.size()) send(false);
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

bool ParallelGzip::finish(std::string& error) {
    if (!m_finished) {
        // The block being filled, empty or not, is the last: where the stream ends depends only on
        // the byte count.
        m_batches[m_filling].count += 1;
        send(true);
        m_finished = true;
    }
    if (m_worker.joinable()) m_worker.join();
    if (m_failed) error = m_error;
    return !m_failed;
}

void ParallelGzip::send(bool last) {
    if (m_worker.joinable()) m_worker.join();
    Batch& batch = m_batches[m_filling];
    batch.last = last;
    Batch& next = m_batches[1 - m_filling];
    // The next batch starts after this one's last block, which is full unless this is the end.
    const Block& tail = batch.blocks[batch.count - 1];
    const std::size_t keep = tail.inSize < kWindow ? tail.inSize : kWindow;
    next.dictionary.assign(tail.in.begin() + static_cast<std::ptrdiff_t>(tail.inSize - keep),
                           tail.in.begin() + static_cast<std::ptrdiff_t>(tail.inSize));
    for (Block& b : next.blocks) b.inSize = 0;
    next.count = 0;
    if (m_failed) {
        // Nothing more reaches the file: the bytes are dropped so that the writer can go on.
        batch.count = 0;
        for (Block& b : batch.blocks) b.inSize = 0;
        m_filling = 1 - m_filling;
        return;
    }
    try {
        m_worker = std::thread([this, &batch] { compress(batch); });
    } catch (const std::exception&) {
        compress(batch);  // no thread to spare: this one does the work
    }
    m_filling = 1 - m_filling;
}

bool ParallelGzip::deflateBlock(const unsigned char* bytes, std::size_t size, const unsigned char* dictionary,
                                std::size_t dictionarySize, int level, int strategy, bool last,
                                std::vector<unsigned char>& out, std::size_t& outSize) {
    z_stream s;
    std::memset(&s, 0, sizeof s);
    if (deflateInit2(&s, level, Z_DEFLATED, -15, 8, strategy) != Z_OK) return false;
    bool ok = dictionarySize == 0 ||
              deflateSetDictionary(&s, dictionary, static_cast<uInt>(dictionarySize)) == Z_OK;
    // Room for the worst case and the flush marker; grown should zlib ever need more.
    const std::size_t bound = deflateBound(&s, static_cast<uLong>(size)) + 64;
    if (out.size() < bound) out.resize(bound);
    s.next_in = const_cast<unsigned char*>(bytes);
    s.avail_in = static_cast<uInt>(size);
    outSize = 0;
    while (ok) {
        s.next_out = out.data() + outSize;
        s.avail_out = static_cast<uInt>(out.size() - outSize);
        const int rc = deflate(&s, last ? Z_FINISH : Z_SYNC_FLUSH);
        outSize = out.size() - s.avail_out;
        if (last ? rc == Z_STREAM_END : (rc == Z_OK && s.avail_in == 0 && s.avail_out > 0)) break;
        if (rc != Z_OK && rc != Z_BUF_ERROR)
            ok = false;
        else
            out.resize(out.size() * 2);
    }
    deflateEnd(&s);
    return ok;
}

void ParallelGzip::compress(Batch& batch) {
    const std::size_t n = batch.count;
    auto one = [&batch, this, n](Block& b) {
        const std::size_t i = static_cast<std::size_t>(&b - batch.blocks.data());
        const unsigned char* dictionary = i == 0 ? batch.dictionary.data() : nullptr;
        std::size_t dictionarySize = i == 0 ? batch.dictionary.size() : kWindow;
        if (i > 0) dictionary = batch.blocks[i - 1].in.data() + (BlockSize - kWindow);
        b.ok = deflateBlock(b.in.data(), b.inSize, dictionary, dictionarySize, m_level, m_strategy,
                            batch.last && i + 1 == n, b.out, b.outSize);
        b.crc = crc32(0, b.in.data(), static_cast<uInt>(b.inSize));
        return b.ok;
    };
    for (std::size_t i = 0; i < n; ++i) {
        // An empty last block may have no input buffer yet.
        if (batch.blocks[i].in.empty()) batch.blocks[i].in.resize(1);
        batch.blocks[i].ok = false;
    }
    try {
        BlockTask<Block, decltype(one)> task(one);
        task.execute(batch.blocks.data(), batch.blocks.data() + n, m_threads);
    } catch (const std::exception&) {
        // Threads that could not start: the blocks they had are done here.
        try {
            for (std::size_t i = 0; i < n; ++i)
                if (!batch.blocks[i].ok) one(batch.blocks[i]);
        } catch (const std::exception&) {
        }
    }
    if (!m_headerWritten) {
        // As zlib writes it: no name, no time, the extra flags of the level, Unix.
        const unsigned char xfl =
            m_level == 9 ? 2 : (m_strategy >= Z_HUFFMAN_ONLY || (m_level >= 0 && m_level < 2) ? 4 : 0);
        const unsigned char header[10] = {0x1f, 0x8b, 8, 0, 0, 0, 0, 0, xfl, 3};
        m_headerWritten = true;
        if (!putAll(header, sizeof header)) return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const Block& b = batch.blocks[i];
        if (!b.ok) {
            m_failed = true;
            m_error = "zlib failed to compress a block";
            return;
        }
        if (!putAll(b.out.data(), b.outSize)) return;
        m_crc = crc32_combine(m_crc, b.crc, static_cast<z_off_t>(b.inSize));
        m_total += b.inSize;
    }
    if (batch.last) {
        unsigned char trailer[8];
        for (int k = 0; k < 4; ++k) {
            trailer[k] = static_cast<unsigned char>(m_crc >> (8 * k));
            trailer[4 + k] = static_cast<unsigned char>(m_total >> (8 * k));
        }
        putAll(trailer, sizeof trailer);
    }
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
