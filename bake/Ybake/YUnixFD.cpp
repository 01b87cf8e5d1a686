/*
 * Serves positional reads and writes through descriptors that may be closed and reopened between
 * calls. Handles with the same path, flags and mode share one record; a transfer locks the record,
 * which reopens its descriptor if needed, moves the bytes and unlocks it. The pool closes unlocked
 * descriptors when another is opened at the bound. Its mutex guards changes to the record lists
 * and open counts, and openLocked() and evictLocked() need it held.
 */
#include "YUnixFD.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Ybake {

namespace {
// O_TMPFILE files cannot be reopened by name, so the pool never closes them.
constexpr int kNeverEvict = 0x410000;
}

YprivFileRecord::YprivFileRecord(YActiveFileCache* p, std::string pth, int fl, unsigned int md)
    : pool(p), path(std::move(pth)), flags(fl), mode(md) {}

YprivFileRecord::~YprivFileRecord() {
    const int d = fd.exchange(-1);
    if (d != -1) {
        ::close(d);
        // Destruction happens under the pool's mutex (handle close) or at exit.
        if (pool && pool->openCount > 0) --pool->openCount;
    }
}

// True is no promise for later use: an unlocked descriptor may be evicted at once, so I/O goes
// through lock().
bool YprivFileRecord::open() {
    if (fd.load() != -1) return true;
    std::lock_guard<std::mutex> g(pool->mutex);
    return openLocked();
}

bool YprivFileRecord::openLocked() {
    if (fd.load() != -1) return true;
    int fl = flags;
    // Reopening an evicted descriptor of a file being written must neither empty nor recreate it.
    if (openCount > 0) fl &= ~(O_TRUNC | O_CREAT);
    // Evicting first makes room: with a bound of 64 and 64 open, one idle descriptor goes and the
    // new one is the 64th. If all are locked, the bound is exceeded.
    pool->evictLocked();
    int d = -1;
    // An interrupted open is repeated without limit; other errors get one second try.
    for (int attempts = 0; attempts < 2;) {
        d = ::open(path.c_str(), fl, mode);
        if (d >= 0) break;
        if (errno == EINTR) continue;
        ++attempts;
    }
    if (d < 0) return false;
    int expected = -1;
    if (fd.compare_exchange_strong(expected, d)) {
        ++openCount;
        ++pool->openCount;
    } else {
        ::close(d);
    }
    return true;
}

YActiveFileCache& YActiveFileCache::getSingleton(bool) {
    static YActiveFileCache* pool = new YActiveFileCache();  // outlives every handle, even static ones
    return *pool;
}

void YActiveFileCache::evictLocked() {
    if (openCount < maxOpen) return;
    for (auto& entry : records) {
        for (auto& rec : entry.second) {
            if (openCount < maxOpen) return;
            // Lock counts rise only under this mutex (see YUnixFD::lock), so a record seen idle here
            // cannot start using its descriptor before the swap below.
            if (rec->lockCount.load() != 0 || (rec->flags & kNeverEvict) != 0) continue;
            int d = rec->fd.load();
            if (d == -1 || !rec->fd.compare_exchange_strong(d, -1)) continue;
            ::close(d);
            --openCount;
        }
    }
}

bool YUnixFD::open(const std::string& p, int flags, unsigned int mode) {
    YActiveFileCache& pool = YActiveFileCache::getSingleton();
    close();
    std::shared_ptr<YprivFileRecord> rec;
    {
        std::lock_guard<std::mutex> g(pool.mutex);
        auto& list = pool.records[p];
        for (auto& r : list)
            if (r->flags == flags && r->mode == mode) {
                rec = r;
                break;
            }
        if (!rec) {
            rec = std::make_shared<YprivFileRecord>(&pool, p, flags, mode);
            list.push_back(rec);
        }
        m_rec = rec;
    }
    // Called outside the block because open() takes the same non-recursive mutex. On failure the
    // handle keeps its record, so a later lock() tries again.
    return rec->open();
}

void YUnixFD::close() {
    std::shared_ptr<YprivFileRecord> rec = std::move(m_rec);
    m_rec.reset();
    if (!rec) return;
    YActiveFileCache& pool = *rec->pool;
    std::lock_guard<std::mutex> g(pool.mutex);
    auto it = pool.records.find(rec->path);
    if (it == pool.records.end()) return;
    auto& list = it->second;
    for (auto r = list.begin(); r != list.end(); ++r) {
        if (r->get() != rec.get()) continue;
        if (rec.use_count() == 2) {  // the pool's entry and ours: nobody else holds it
            // Once the list's reference is gone ours is the last, and dropping it runs the
            // destructor, which lowers the pool's count.
            list.erase(r);
            rec.reset();  // closes the descriptor while the mutex is held
            if (list.empty()) pool.records.erase(it);
        }
        break;
    }
}

// A failed reopen is not reported here: callers find fd still at -1 and must call unlock() all the
// same.
void YUnixFD::lock() {
    if (!m_rec) return;
    {
        std::lock_guard<std::mutex> g(m_rec->pool->mutex);
        ++m_rec->lockCount;
        m_rec->openLocked();
    }
}

// Must pair with lock(): evictLocked() takes any count other than zero, even a negative one, as in
// use.
void YUnixFD::unlock() {
    if (m_rec) --m_rec->lockCount;
}

// Repeats short transfers until count is reached or a call moves nothing: with 100 bytes wanted
// and 60, then 0 moved, the result is 60. After an error it is -1, yet pos keeps the advance of
// the pieces already moved.
template <typename Op>
long YUnixFD::transfer(unsigned long count, long& pos, Op op) {
    if (count == 0) return 0;
    lock();
    const int d = m_rec ? m_rec->fd.load() : -1;
    if (d == -1) {
        unlock();
        return -1;
    }
    unsigned long total = 0;
    while (total < count) {
        const ssize_t r = op(d, total, count - total, pos);
        if (r < 0) {
            if (errno == EINTR) continue;
            const int saved = errno;
            unlock();
            errno = saved;
            return -1;
        }
        pos += r;
        total += static_cast<unsigned long>(r);
        if (r == 0) break;
    }
    unlock();
    return static_cast<long>(total);
}

long YUnixFD::read(void* buf, unsigned long count, long& pos) {
    char* b = static_cast<char*>(buf);
    // transfer() has already advanced the file position passed as at, so only the buffer needs
    // done added.
    return transfer(count, pos, [b](int d, unsigned long done, unsigned long n, long at) {
        return ::pread(d, b + done, n, at);
    });
}

long YUnixFD::write(const void* buf, unsigned long count, long& pos) {
    const char* b = static_cast<const char*>(buf);
    return transfer(count, pos, [b](int d, unsigned long done, unsigned long n, long at) {
        return ::pwrite(d, b + done, n, at);
    });
}

long YUnixFD::size() {
    lock();
    const int d = m_rec ? m_rec->fd.load() : -1;
    struct stat st;
    const long n = (d != -1 && ::fstat(d, &st) == 0) ? static_cast<long>(st.st_size) : -1;
    unlock();
    return n;
}

// The record's count of successful opens does not drop on eviction, so an evicted file stays
// valid.
bool YUnixFD::valid() const { return m_rec && m_rec->openCount > 0; }

const std::string& YUnixFD::path() const {
    static const std::string empty;
    return m_rec ? m_rec->path : empty;
}

// Takes effect at once on idle descriptors; a bound of 0 closes every idle one.
void YUnixFD::SetMaxConcurrentFD(unsigned long n) {
    YActiveFileCache& pool = YActiveFileCache::getSingleton();
    std::lock_guard<std::mutex> g(pool.mutex);
    pool.maxOpen = n;
    pool.evictLocked();
}

}  // namespace Ybake
