#include "YRandomizer.h"

#include <algorithm>
#include <cstring>

namespace {

using ybase::internal::kMtWords;

}  // namespace

void YRandomizer::reseed(std::uint32_t seed) {
    m_state[0] = seed;
    for (std::size_t i = 1; i < kMtWords; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<std::uint32_t>(i);
    m_index = kMtWords;
}

void YRandomizer::twist() {
    ybase::internal::mtTwist(m_state);
    m_index = 0;
}

Yvec3<float> YRandomizer::vector(Normalization normalization, Shape shape) {
    Yvec3<float> v;
    do {
        const std::uint32_t first = raw();
        const std::uint32_t second = raw();
        v = ybase::internal::mtCandidate(first, second, raw());
    } while (shape == Spherical && !ybase::internal::mtInBall(v));
    return ybase::internal::mtFinish(v, normalization == Normalize);
}

// Hands the untempered words of the next `n` outputs to `use` a state's remainder at a time, and
// moves past them.
template <class Use>
void YRandomizer::take(unsigned long long n, Use use) {
    while (n > 0) {
        if (m_index == kMtWords) twist();
        const std::size_t k = static_cast<std::size_t>(std::min<unsigned long long>(n, kMtWords - m_index));
        use(m_state + m_index, k);
        m_index += k;
        n -= k;
    }
}

void YRandomizer::raw(std::uint32_t* out, std::size_t n) {
    take(n, [&out](const std::uint32_t* in, std::size_t k) {
        for (std::size_t i = 0; i < k; ++i) out[i] = ybase::internal::mtTemper(in[i]);
        out += k;
    });
}

void YRandomizer::values(float* out, std::size_t n, ValueType type) {
    take(n, [&out, type](const std::uint32_t* in, std::size_t k) {
        if (type == Signed) {
            for (std::size_t i = 0; i < k; ++i)
                out[i] = ybase::internal::mtSigned(ybase::internal::mtTemper(in[i]));
        } else {
            for (std::size_t i = 0; i < k; ++i)
                out[i] = ybase::internal::mtUniform(ybase::internal::mtTemper(in[i]));
        }
        out += k;
    });
}

void YRandomizer::vectors(Yvec3<float>* out, std::size_t count, Normalization normalization, Shape shape) {
    const bool normalize = normalization == Normalize;
    std::uint32_t words[kMtWords];
    std::size_t done = 0;
    while (done < count) {
        if (m_index == kMtWords) twist();
        const std::size_t available = kMtWords - m_index;
        if (available < 3) {
            // This vector's words straddle a twist.
            out[done++] = vector(normalization, shape);
            continue;
        }
        // Tempers the rest of the state at once; words past the last one used are dropped, the
        // state keeps them.
        for (std::size_t i = 0; i < available; ++i)
            words[i] = ybase::internal::mtTemper(m_state[m_index + i]);
        std::size_t used = 0;
        while (used + 3 <= available && done < count) {
            const Yvec3<float> v =
                ybase::internal::mtCandidate(words[used], words[used + 1], words[used + 2]);
            used += 3;
            if (shape == Cube || ybase::internal::mtInBall(v))
                out[done++] = ybase::internal::mtFinish(v, normalize);
        }
        m_index += used;
    }
}

void YRandomizer::discard(unsigned long long n) {
    take(n, [](const std::uint32_t*, std::size_t) {});
}

bool YRandomizer::sameState(const YRandomizer& other) const {
    return m_index == other.m_index && std::memcmp(m_state, other.m_state, sizeof m_state) == 0;
}
