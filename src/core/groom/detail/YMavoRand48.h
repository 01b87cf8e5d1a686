#pragma once

#include <cstdint>

/// The POSIX 48-bit linear congruential generator (X' = 0x5DEECE66D X + 0xB mod 2^48) held in a
/// value of its own. Seeding and draws follow srand48, lrand48 and drand48 bit for bit, so a seed
/// gives the same numbers as the process-wide sequence did, while several grooms can draw at once
/// without touching that sequence or each other.
class YMavoRand48 {
public:
    /// The state srand48(0) leaves.
    YMavoRand48() { seed(0); }
    explicit YMavoRand48(long seedValue) { seed(seedValue); }

    /// As srand48: only the low 32 bits of the value count.
    void seed(long seedValue) {
        m_state = ((static_cast<std::uint64_t>(seedValue) & 0xFFFFFFFFu) << 16) | 0x330Eu;
    }
    /// As lrand48: the top 31 bits of the next state.
    long lrand48() { return static_cast<long>(next() >> 17); }
    /// As drand48: the next state over 2^48, exactly, in [0, 1).
    double drand48() { return static_cast<double>(next()) * (1.0 / 281474976710656.0); }
    /// The 48-bit state.
    std::uint64_t state() const { return m_state; }

private:
    std::uint64_t next() {
        m_state = (m_state * 0x5DEECE66DULL + 0xBULL) & 0xFFFFFFFFFFFFULL;
        return m_state;
    }

    std::uint64_t m_state;
};
