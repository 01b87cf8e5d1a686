#pragma once

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>

#include "detail/YMersenneTwister.h"

/// Reseedable 32-bit Mersenne Twister (MT19937 with its published seeding and tempering) for
/// growth and tool jitter, with the resynchronisation flag of the fur's growth protocol.
class YRandomizer {
public:
    /// Range of value(): Uniform in [0, 1], Signed in [-1, 1].
    enum ValueType { Uniform = 0, Signed = 1 };
    /// First argument of vector(): whether the vector is made unit length.
    enum Normalization { NoNormalize = 0, Normalize = 1 };
    /// Second argument of vector(): whether draws outside the unit ball are rejected.
    enum Shape { Cube = 0, Spherical = 1 };

    /// Seeds the engine with `seed`; the resync flag starts cleared.
    explicit YRandomizer(std::uint32_t seed) { reseed(seed); }

    /// Restarts the sequence from `seed`; the resync flag is left as it is.
    void reseed(std::uint32_t seed);

    /// True when the owner must replay the sequence before its next draws.
    bool needsResync() const { return m_needsResync; }
    void needsResync(bool flag) { m_needsResync = flag; }

    /// The next 32-bit output, the one std::mt19937 seeded alike gives at the same position.
    std::uint32_t raw() {
        if (m_index == ybase::internal::kMtWords) twist();
        return ybase::internal::mtTemper(m_state[m_index++]);
    }

    /// One draw: x = float(u) * 2^-32 for the next 32-bit output u (Uniform), or 2x - 1 (Signed).
    /// x lies in the closed range [0, 1]: outputs from 2^32 - 128 up round to exactly 1, so a
    /// caller indexing a table of n entries with floor(x * n) must clamp the index to n - 1.
    float value(ValueType type) {
        const std::uint32_t u = raw();
        return type == Signed ? ybase::internal::mtSigned(u) : ybase::internal::mtUniform(u);
    }

    /// A random vector of Signed draws (z first, then y, then x), redrawn three at a time until it
    /// lies in the unit ball when `shape` is Spherical, then divided by its length plus
    /// Ymath<float>::Min when `normalization` is Normalize (the zero vector becomes (1, 0, 0)).
    Yvec3<float> vector(Normalization normalization, Shape shape);

    /// The next `n` outputs of raw(), a whole state at a time.
    void raw(std::uint32_t* out, std::size_t n);
    /// The next `n` draws of value(type).
    void values(float* out, std::size_t n, ValueType type);
    /// The next `count` draws of vector(normalization, shape).
    void vectors(Yvec3<float>* out, std::size_t count, Normalization normalization, Shape shape);
    /// Skips `n` outputs, as `n` calls of raw() would, without tempering them.
    void discard(unsigned long long n);

    /// True when both engines stand at the same point of the same sequence (the flag aside).
    bool sameState(const YRandomizer& other) const;

private:
    friend class YRandomizerVectorBatches;

    void twist();
    template <class Use>
    void take(unsigned long long n, Use use);

    // The untempered words of the current state; m_index of them are used up.
    std::uint32_t m_state[ybase::internal::kMtWords];
    std::size_t m_index = ybase::internal::kMtWords;
    bool m_needsResync = false;
};
