#pragma once

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace ybase {
namespace internal {

// MT19937: words per state, the recurrence's middle offset, and its masks.
constexpr std::size_t kMtWords = 624;
constexpr std::size_t kMtMiddle = 397;
constexpr std::uint32_t kMtMatrixA = 0x9908b0dfu;
constexpr std::uint32_t kMtUpper = 0x80000000u;
constexpr std::uint32_t kMtLower = 0x7fffffffu;

/// Word k + 624 of the untempered sequence from words k, k + 1 and k + 397.
inline std::uint32_t mtNext(std::uint32_t first, std::uint32_t second, std::uint32_t middle) {
    const std::uint32_t y = (first & kMtUpper) | (second & kMtLower);
    // Branch-free form of "xor the matrix when y is odd", so that twisting loops vectorise.
    return middle ^ (y >> 1) ^ ((0u - (y & 1u)) & kMtMatrixA);
}

/// The engine's output for one untempered word.
inline std::uint32_t mtTemper(std::uint32_t y) {
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    return y ^ (y >> 18);
}

/// Replaces the 624 words of `state` by the next 624 of the sequence.
inline void mtTwist(std::uint32_t* state) {
    constexpr std::size_t n = kMtWords, m = kMtMiddle;
    for (std::size_t k = 0; k < n - m; ++k) state[k] = mtNext(state[k], state[k + 1], state[k + m]);
    // From here the middle word is one already replaced in this pass.
    for (std::size_t k = n - m; k < n - 1; ++k) state[k] = mtNext(state[k], state[k + 1], state[k + m - n]);
    state[n - 1] = mtNext(state[n - 1], state[0], state[m - 1]);
}

/// A draw in [0, 1] from one output: the conversion to float rounds, the scaling is exact.
inline float mtUniform(std::uint32_t u) {
    return static_cast<float>(u) * 0x1p-32f;
}
inline float mtSigned(std::uint32_t u) {
    return 2.0f * mtUniform(u) - 1.0f;
}

/// The vector candidate of three successive outputs, drawn z first, then y, then x.
inline Yvec3<float> mtCandidate(std::uint32_t first, std::uint32_t second, std::uint32_t third) {
    Yvec3<float> v;
    v.z = mtSigned(first);
    v.y = mtSigned(second);
    v.x = mtSigned(third);
    return v;
}

/// Whether a candidate is kept by the unit-ball rejection.
inline bool mtInBall(const Yvec3<float>& v) {
    return !(v.length2() > 1.0f);
}

/// A kept candidate made unit length (the zero vector becomes (1, 0, 0)) or left as it is.
inline Yvec3<float> mtFinish(Yvec3<float> v, bool normalize) {
    if (!normalize) return v;
    if (v.x == 0.0f && v.y == 0.0f && v.z == 0.0f) return Yvec3<float>(1.0f, 0.0f, 0.0f);
    v.normalize();
    return v;
}

/// Bit i set when the candidate of triple i among the four whose Signed draws start at `draws`
/// (z, y, x, z, y, x, ...) lies in the unit ball, as mtInBall(mtCandidate(...)) decides it.
inline unsigned mtInBallMask4(const float* draws) {
#if defined(__SSE2__)
    // Twelve draws e0..e11 in three registers; first components e0, e3, e6, e9, and so on.
    const __m128 a = _mm_loadu_ps(draws), b = _mm_loadu_ps(draws + 4), c = _mm_loadu_ps(draws + 8);
    const __m128 z =
        _mm_shuffle_ps(a, _mm_shuffle_ps(b, c, _MM_SHUFFLE(1, 1, 2, 2)), _MM_SHUFFLE(2, 0, 3, 0));
    const __m128 y = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(0, 0, 1, 1)),
                                    _mm_shuffle_ps(b, c, _MM_SHUFFLE(2, 2, 3, 3)), _MM_SHUFFLE(2, 0, 2, 0));
    const __m128 x = _mm_shuffle_ps(_mm_shuffle_ps(a, b, _MM_SHUFFLE(1, 1, 2, 2)),
                                    _mm_shuffle_ps(c, c, _MM_SHUFFLE(3, 3, 0, 0)), _MM_SHUFFLE(2, 0, 2, 0));
    // As Yvec3::length2(): (x * x + y * y) + z * z; kept unless greater than 1.
    const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y)), _mm_mul_ps(z, z));
    return static_cast<unsigned>(_mm_movemask_ps(_mm_cmpngt_ps(l2, _mm_set1_ps(1.0f))));
#else
    unsigned mask = 0;
    for (unsigned i = 0; i < 4; ++i) {
        const Yvec3<float> v(draws[3 * i + 2], draws[3 * i + 1], draws[3 * i]);
        mask |= mtInBall(v) ? 1u << i : 0u;
    }
    return mask;
#endif
}

/// mtFinish(·, true) of `count` vectors held in columns, in place. Four at a time where the
/// processor allows: the same operations in the same order, each correctly rounded.
inline void mtNormalizeColumns(float* x, float* y, float* z, std::size_t count) {
    std::size_t i = 0;
#if defined(__SSE2__)
    const __m128 min = _mm_set1_ps(Ymath<float>::Min);
    const __m128 zero = _mm_setzero_ps();
    const __m128 one = _mm_set1_ps(1.0f);
    for (; i + 4 <= count; i += 4) {
        const __m128 vx = _mm_loadu_ps(x + i);
        const __m128 vy = _mm_loadu_ps(y + i);
        const __m128 vz = _mm_loadu_ps(z + i);
        // As Yvec3::length2(), length() and normalize(): (x * x + y * y) + z * z, root, plus Min.
        const __m128 l2 = _mm_add_ps(_mm_add_ps(_mm_mul_ps(vx, vx), _mm_mul_ps(vy, vy)), _mm_mul_ps(vz, vz));
        const __m128 s = _mm_add_ps(_mm_sqrt_ps(l2), min);
        const __m128 isZero =
            _mm_and_ps(_mm_and_ps(_mm_cmpeq_ps(vx, zero), _mm_cmpeq_ps(vy, zero)), _mm_cmpeq_ps(vz, zero));
        _mm_storeu_ps(x + i, _mm_or_ps(_mm_and_ps(isZero, one), _mm_andnot_ps(isZero, _mm_div_ps(vx, s))));
        _mm_storeu_ps(y + i, _mm_andnot_ps(isZero, _mm_div_ps(vy, s)));
        _mm_storeu_ps(z + i, _mm_andnot_ps(isZero, _mm_div_ps(vz, s)));
    }
#endif
    for (; i < count; ++i) {
        const Yvec3<float> f = mtFinish(Yvec3<float>(x[i], y[i], z[i]), true);
        x[i] = f.x;
        y[i] = f.y;
        z[i] = f.z;
    }
}

}  // namespace internal
}  // namespace ybase
