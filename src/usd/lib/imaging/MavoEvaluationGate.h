#ifndef MAVOUSD_MAVOEVALUATIONGATE_H
#define MAVOUSD_MAVOEVALUATIONGATE_H

#include <pxr/usd/usd/timeCode.h>

#include <atomic>
#include <cstdint>
#include <cstring>

/// Lets exactly one of the callers that bring a prim adapter's entry to a time evaluate it, without
/// a lock: UsdImaging updates several Hydra prims of one USD prim on several threads at once, and
/// they all share one evaluation. Callers that arrive while it runs leave their request flags for
/// the evaluating caller and return at once; callers that come after it find the time evaluated.
/// Time codes are compared as whole doubles, so two different times never share an evaluation.
struct MavoEvaluationGate {
    // timeState: bit 32 says the values are stale, bits 33 to 63 number the evaluations, the low
    // half holds the request flags in flight and the evaluating mark.
    static constexpr std::uint64_t kInvalid = 0x100000000ull;
    static constexpr std::uint64_t kEvaluating = 0x80000000ull;
    static constexpr std::uint64_t kFlagMask = 0x7FFFFFFFull;
    static constexpr std::uint64_t kInitialTimeState = 0xFFFFFFFF00000000ull;

    enum Claim {
        Ready,     ///< the entry holds this time's values: serve the caller's own flags
        Evaluate,  ///< the caller evaluates, then calls finish()
        Busy       ///< another caller evaluates and serves these flags too
    };

    /// Marks the values stale, so that the next update evaluates even at the same time.
    void invalidate() { timeState.fetch_or(kInvalid, std::memory_order_acq_rel); }

    /// The full double of a time code, -0 read as 0; the Default time has a bit pattern of its own.
    static std::uint64_t timeKey(PXR_NS::UsdTimeCode time) {
        if (time.IsDefault()) return 0x7FF8000000000001ull;
        double v = time.GetValue();
        if (v == 0.0) v = 0.0;
        std::uint64_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        return bits;
    }

    /// Claims the entry for `flags` (at most kFlagMask) at `time`. `word` receives what finish()
    /// needs when the result is Evaluate.
    Claim claim(PXR_NS::UsdTimeCode time, std::uint32_t flags, std::uint64_t& word) {
        const std::uint64_t key = timeKey(time);
        word = timeState.load(std::memory_order_acquire);
        for (;;) {
            // Values of this very time, with nobody evaluating: ready. The time read is checked
            // against an unchanged word, so it cannot belong to an evaluation that began meanwhile.
            if (!(word & (kEvaluating | kInvalid)) && evaluatedTime.load(std::memory_order_acquire) == key) {
                const std::uint64_t again = timeState.load(std::memory_order_acquire);
                if (again == word) return Ready;
                word = again;
                continue;
            }
            const bool other = (word & kEvaluating) != 0;
            const std::uint64_t desired = word | (flags & kFlagMask) | kEvaluating;
            if (timeState.compare_exchange_weak(word, desired, std::memory_order_acq_rel,
                                                std::memory_order_acquire))
                return other ? Busy : Evaluate;
        }
    }

    /// Ends the evaluation that claim() gave the caller: the entry holds the values of `time`.
    /// Returns the flags of every caller served by it, the evaluating caller's included.
    std::uint32_t finish(PXR_NS::UsdTimeCode time, std::uint64_t word) {
        evaluations.fetch_add(1, std::memory_order_relaxed);
        evaluatedTime.store(timeKey(time), std::memory_order_release);
        // A new evaluation number, values valid, nobody evaluating; the flags of every caller that
        // came meanwhile are in the word replaced.
        const std::uint64_t number = ((word >> 33) + 1) & 0x7FFFFFFFull;
        const std::uint64_t served = timeState.exchange(number << 33, std::memory_order_acq_rel);
        return std::uint32_t(served & kFlagMask);
    }

    std::atomic<std::uint64_t> timeState{kInitialTimeState};
    /// The time code whose values the entry holds, as the bits of its double: written only by the
    /// evaluating caller, read under the protocol of timeState.
    std::atomic<std::uint64_t> evaluatedTime{0};
    /// How many evaluations the entry has run.
    std::atomic<std::uint64_t> evaluations{0};
};

#endif
