#pragma once

#include <cstddef>
#include <string>
#include <thread>
#include <vector>

namespace YMavoFilesInternal {

/// One gzip member written to a file descriptor, its deflate data made on several threads.
///
/// The bytes are cut into blocks of BlockSize; each block is deflated on its own with the 32 KiB
/// before it as the dictionary and ends on a byte boundary (a sync flush; the last block
/// finishes the stream), so the blocks join into one ordinary deflate stream, with the CRC-32s
/// of the blocks combined for the trailer. Block boundaries depend only on the byte count, so the
/// file is the same for every thread count. Two batches of blocks exist at a time: one filling,
/// one being compressed and written.
class ParallelGzip {
public:
    static constexpr std::size_t BlockSize = std::size_t(512) << 10;

    /// `level` and `strategy` as zlib's deflateInit2 takes them; `threads` 0 means one per
    /// hardware thread. Nothing is written before the first batch goes out.
    ParallelGzip(int fd, int level, int strategy, unsigned threads);
    /// Waits for the batch in flight; a stream not finished stays incomplete.
    ~ParallelGzip();
    ParallelGzip(const ParallelGzip&) = delete;
    ParallelGzip& operator=(const ParallelGzip&) = delete;

    /// Where the next bytes go and how many fit there (at least one).
    char* room(std::size_t& size);
    /// Counts `n` bytes placed at room() as written.
    void added(std::size_t n);
    /// Copies bytes in through room() and added().
    void write(const void* bytes, std::size_t count);
    /// Compresses what is left, ends the member and waits for every thread; false, with the
    /// reason, when compressing or writing failed at any point.
    bool finish(std::string& error);

    /// Deflates one block: raw deflate of `size` bytes after `dictionarySize` bytes of
    /// dictionary, ended by a sync flush or, when `last`, by the end of the stream. False on a
    /// zlib error.
    static bool deflateBlock(const unsigned char* bytes, std::size_t size, const unsigned char* dictionary,
                             std::size_t dictionarySize, int level, int strategy, bool last,
                             std::vector<unsigned char>& out, std::size_t& outSize);

private:
    struct Block {
        std::vector<unsigned char> in;
        std::size_t inSize = 0;
        std::vector<unsigned char> out;
        std::size_t outSize = 0;
        unsigned long crc = 0;
        bool ok = false;
    };
    struct Batch {
        std::vector<Block> blocks;
        std::size_t count = 0;                  // blocks holding bytes (the last one may be partial)
        std::vector<unsigned char> dictionary;  // the 32 KiB before the first block
        bool last = false;
    };

    void send(bool last);
    void compress(Batch& batch);
    bool putAll(const void* bytes, std::size_t count);

    int m_fd;
    int m_level;
    int m_strategy;
    unsigned m_threads;
    Batch m_batches[2];
    int m_filling = 0;
    std::thread m_worker;  // compresses and writes the other batch
    bool m_finished = false;
    // Written by the worker only, read after it is joined.
    bool m_headerWritten = false;
    bool m_failed = false;
    std::string m_error;
    unsigned long m_crc = 0;
    unsigned long long m_total = 0;
};

/// zlib's reading of a gzopen mode ("wb6", "wb1h"): the last digit is the level, 'f', 'h', 'R' and
/// 'F' choose the strategy; false for a transparent ('T') mode, which compresses nothing.
bool gzipModeSettings(const std::string& mode, int& level, int& strategy);

}  // namespace YMavoFilesInternal
