#pragma once

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

#include "YMavoStrandAttributes.h"

// Sizing the fur's large arrays without a long serial pass: the first touch of a few hundred
// megabytes on one thread costs more than the work that fills them, and so does a fill with a
// value through std::vector. The new pages are touched by every thread, the arrays are grown as
// their allocators construct elements without a value (a memset for std::allocator, several
// arrays at a time; nothing for YAlignedAllocator), and the values go in in parallel.
namespace YMavoStrandInternal {

/// Below this many bytes the work stays on the calling thread.
constexpr std::size_t ParallelBytes = std::size_t(1) << 20;

/// Resizes several arrays at once, as v.resize(n, value) would one after another.
class BulkResize {
public:
    BulkResize() = default;
    BulkResize(const BulkResize&) = delete;
    BulkResize& operator=(const BulkResize&) = delete;

    /// Queues v.resize(n, value), except that the new entries from `writtenFrom` on are left
    /// for the caller to write, as v.resize(n) leaves them (zeros for std::allocator, unset for
    /// YAlignedAllocator).
    template <class Vector>
    void add(Vector& v, std::size_t n, const typename Vector::value_type& value, std::size_t writtenFrom) {
        m_jobs.push_back(std::make_unique<Job<Vector>>(v, n, value, writtenFrom));
    }
    /// Queues a resize of v to n whose new entries the caller writes.
    template <class Vector>
    void add(Vector& v, std::size_t n) {
        add(v, n, typename Vector::value_type(), 0);
    }
    /// Does the queued resizes; a failed allocation throws before any array changed size.
    void run();

private:
    // Entries are copied and filled in pieces of this many.
    static constexpr std::size_t kPiece = std::size_t(1) << 14;

    class AnyJob {
    public:
        virtual ~AnyJob() = default;
        /// Reserves fresh storage when the array must move; may throw.
        virtual void allocate() = 0;
        /// The raw bytes the new entries take once allocated (all of them when the array moves).
        virtual std::pair<void*, std::size_t> newBytes() const = 0;
        /// The resize without a value, on the calling thread.
        virtual void construct() = 0;
        /// Pieces of copying old entries into moved storage and of filling values.
        virtual std::size_t pieces() const = 0;
        virtual void piece(std::size_t p) = 0;
        /// Takes the moved storage (after every piece).
        virtual void finish() = 0;
        virtual std::size_t bytes() const = 0;
    };

    template <class Vector>
    class Job final : public AnyJob {
    public:
        using T = typename Vector::value_type;
        Job(Vector& v, std::size_t n, const T& value, std::size_t writtenFrom)
            : m_v(v),
              m_n(n),
              m_old(v.size()),
              m_value(value),
              m_filledTo(std::min(writtenFrom, n)),
              m_moved(v.get_allocator()) {
            if (m_filledTo < m_old) m_filledTo = m_old;
        }

        void allocate() override {
            m_moving = m_n > m_v.capacity();
            if (m_moving) m_moved.reserve(m_n);
        }
        std::pair<void*, std::size_t> newBytes() const override {
            if (m_moving) return {const_cast<T*>(m_moved.data()), m_n * sizeof(T)};
            if (m_n <= m_old) return {nullptr, 0};
            return {const_cast<T*>(m_v.data()) + m_old, (m_n - m_old) * sizeof(T)};
        }
        void construct() override { target().resize(m_n); }
        std::size_t pieces() const override {
            return (copied() + kPiece - 1) / kPiece + (filled() + kPiece - 1) / kPiece;
        }
        void piece(std::size_t p) override {
            const std::size_t copyPieces = (copied() + kPiece - 1) / kPiece;
            T* to = target().data();
            if (p < copyPieces) {
                const std::size_t begin = p * kPiece, end = std::min(begin + kPiece, copied());
                std::copy(m_v.data() + begin, m_v.data() + end, to + begin);
            } else {
                const std::size_t begin = m_old + (p - copyPieces) * kPiece;
                std::fill(to + begin, to + std::min(begin + kPiece, m_filledTo), m_value);
            }
        }
        void finish() override {
            if (!m_moving) return;
            m_v.swap(m_moved);
            Vector(m_v.get_allocator()).swap(m_moved);
        }
        std::size_t bytes() const override { return m_n * sizeof(T); }

    private:
        Vector& target() { return m_moving ? m_moved : m_v; }
        std::size_t copied() const { return m_moving ? std::min(m_old, m_n) : 0; }
        std::size_t filled() const { return m_filledTo > m_old ? m_filledTo - m_old : 0; }

        Vector& m_v;
        std::size_t m_n;
        std::size_t m_old;
        T m_value;
        std::size_t m_filledTo;
        bool m_moving = false;
        Vector m_moved;
    };

    std::vector<std::unique_ptr<AnyJob>> m_jobs;
};

/// Queues what attribute.updateNumStrands(n) does, the strands from `writtenFrom` on left for the
/// caller to write; an attribute of several values per strand or of a type without a class is
/// resized at once.
void AddAttribute(BulkResize& resize, YMavoStrandAttributes::AttributeInterface& attribute, std::size_t n,
                  std::size_t writtenFrom);

}  // namespace YMavoStrandInternal
