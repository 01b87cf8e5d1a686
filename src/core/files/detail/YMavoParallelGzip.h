#pragma once

#include <zlib.h>

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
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
/// file is the same for every thread count. A ring of three blocks a thread bounds the memory: the
/// writing thread fills one while the workers compress the others, and writes them in order.
class ParallelGzip {
public:
    static constexpr std::size_t BlockSize = std::size_t(512) << 10;

    /// `level` and `strategy` as zlib's deflateInit2 takes them; `threads` compress (0: one per
    /// hardware thread); with one, the writing thread compresses.
    ParallelGzip(int fd, int level, int strategy, unsigned threads);
    /// Stops the compressing threads; a stream not finished stays incomplete.
    ~ParallelGzip();
    ParallelGzip(const ParallelGzip&) = delete;
    ParallelGzip& operator=(const ParallelGzip&) = delete;

    /// Where the next bytes go and how many fit there (at least one).
    char* room(std::size_t& size);
    /// Counts `n` bytes placed at room() as written.
    void added(std::size_t n);
    /// Copies bytes in through room() and added().
    void write(const void* bytes, std::size_t count);
    /// Compresses what is left, ends the member and stops the threads; false, with the reason,
    /// when compressing or writing failed at any point (nothing more is written after a failure).
    bool finish(std::string& error);

private:
    enum class State { Filling, Queued, Done };
    struct Slot {
        Slot() = default;
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
        ~Slot();
        z_stream stream;  // kept from block to block: zlib's tables are set up once
        bool streamReady = false;
        std::vector<unsigned char> in;
        std::size_t inSize = 0;
        std::vector<unsigned char> dictionary;  // the 32 KiB before the block
        std::vector<unsigned char> out;
        std::size_t outSize = 0;
        unsigned long crc = 0;
        bool last = false;
        bool ok = false;
        State state = State::Filling;
    };

    void queue(bool last);
    /// Raw deflate of the slot's bytes after its dictionary, ended by a sync flush or, for the
    /// last block, by the end of the stream; sets the slot's CRC-32 and whether zlib succeeded.
    void compress(Slot& slot) const;
    /// Takes the first queued block, compresses it with the lock released and marks it done.
    void compressNext(std::unique_lock<std::mutex>& lock);
    /// The compressing threads' loop: blocks from the queue until the stream closes.
    void work();
    /// Waits for the oldest queued block (compressing queued ones meanwhile) and writes it.
    void writeOldest();
    bool putAll(const void* bytes, std::size_t count);
    /// Asks the system to start writing the file's newest megabytes to disk.
    void startWriteback();

    int m_fd;
    int m_level;
    int m_strategy;
    unsigned m_threads;
    std::unique_ptr<Slot[]> m_slots;
    std::size_t m_slotCount;
    std::size_t m_current = 0;  // the slot being filled
    std::size_t m_oldest = 0;   // the next slot to write
    std::size_t m_inFlight = 0;
    bool m_finished = false;
    bool m_headerWritten = false;
    bool m_failed = false;
    std::string m_error;
    unsigned long m_crc = 0;
    unsigned long long m_total = 0;
    long long m_writebackFrom = 0;

    std::mutex m_mutex;
    std::condition_variable m_work;  // a block was queued, or the stream closes
    std::condition_variable m_done;  // a block was compressed
    std::deque<Slot*> m_queue;
    bool m_closing = false;
    bool m_poolStopped = false;  // every worker has returned (or none could start)
    std::thread m_pool;          // hosts the compressing threads
};

/// zlib's reading of a gzopen mode ("wb6", "wb1h"): the last digit is the level, 'f', 'h', 'R' and
/// 'F' choose the strategy; false for a transparent ('T') mode, which compresses nothing.
bool gzipModeSettings(const std::string& mode, int& level, int& strategy);

}  // namespace YMavoFilesInternal
