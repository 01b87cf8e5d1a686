#pragma once
// Positional file handles over a process-wide pool that keeps the number of open descriptors near a
// bound, closing idle ones behind their handles and reopening them on the next use.
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Ybake {

class YActiveFileCache;

class YprivFileRecord {
public:
    YprivFileRecord(YActiveFileCache* pool, std::string path, int flags, unsigned int mode);
    ~YprivFileRecord();
    YprivFileRecord(const YprivFileRecord&) = delete;
    YprivFileRecord& operator=(const YprivFileRecord&) = delete;

    /// Makes sure the descriptor is open; true when it is afterwards.
    bool open();

    YActiveFileCache* pool;
    const std::string path;
    const int flags;
    const unsigned int mode;
    std::atomic<int> fd{-1};
    int openCount = 0;
    std::atomic<int> lockCount{0};

private:
    friend class YActiveFileCache;
    friend class YUnixFD;
    bool openLocked();  // the pool's mutex held
};

class YActiveFileCache {
public:
    static YActiveFileCache& getSingleton(bool unused = false);

    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<YprivFileRecord>>> records;
    std::uint64_t maxOpen = 64;
    std::uint64_t openCount = 0;

    /// Closes idle descriptors in path order until fewer than the bound are open (mutex held).
    void evictLocked();
};

class YUnixFD {
public:
    YUnixFD() = default;
    ~YUnixFD() { close(); }
    YUnixFD(const YUnixFD&) = delete;
    YUnixFD& operator=(const YUnixFD&) = delete;

    bool open(const std::string& path, int flags, unsigned int mode);
    void close();
    void lock();
    void unlock();
    /// Transfer at `pos`, which advances by the bytes moved; the count moved, or -1 (errno then holds
    /// the cause of that call).
    long read(void* buf, unsigned long count, long& pos);
    long write(const void* buf, unsigned long count, long& pos);
    bool valid() const;
    /// Size of the file in bytes, or -1.
    long size();
    const std::string& path() const;

    static void SetMaxConcurrentFD(unsigned long n);

private:
    template <typename Op>
    long transfer(unsigned long count, long& pos, Op op);
    std::shared_ptr<YprivFileRecord> m_rec;
};

}  // namespace Ybake
