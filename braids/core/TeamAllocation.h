#pragma once
// An exception cannot leave an OpenMP region: one thrown on a thread of a team ends the process,
// whatever its caller catches. The hull work allocates scratch on the team's threads (ray
// components, separation candidates, smoothing rows, each strand's fields), so each piece of a
// region's work runs under one TeamAllocation: a failed allocation is noted, the pieces left are
// skipped (every thread still meets every barrier) and, once the region has ended, rethrow() throws
// std::bad_alloc on the calling thread, where it can be caught.
#include <atomic>
#include <new>

namespace orvo::trelix {

class TeamAllocation {
public:
    /// Runs `piece` unless a piece failed already; notes a std::bad_alloc it throws.
    template <class Piece>
    void run(Piece&& piece) noexcept {
        if (failed()) return;
        try {
            piece();
        } catch (const std::bad_alloc&) {
            fail();
        }
    }
    void fail() noexcept { m_failed.store(true, std::memory_order_relaxed); }
    void reset() noexcept { m_failed.store(false, std::memory_order_relaxed); }
    bool failed() const noexcept { return m_failed.load(std::memory_order_relaxed); }
    /// Called outside the region.
    void rethrow() const {
        if (failed()) throw std::bad_alloc();
    }

private:
    std::atomic<bool> m_failed{false};
};

}  // namespace orvo::trelix
