#include <algorithm>
#include "YNoiseField.h"

#include <cmath>
#include <cstdlib>
#include <limits>
#include <new>

namespace {

// One axis of a lookup: the lattice point at or below the coordinate, its periodic neighbour and
// the smoothstep weight of the neighbour.
struct Axis {
    std::uint64_t i, i1;
    float g;
};

Axis axis(const YNoiseField& field, float x) {
    const float c = field.wrap(x);
    Axis a;
    a.i = static_cast<std::uint64_t>(c);
    a.i1 = static_cast<std::uint64_t>(field.wrap(static_cast<float>(a.i) + 1.0f));
    const float f = c - static_cast<float>(a.i);
    a.g = 3.0f * f * f - 2.0f * f * f * f;
    return a;
}

inline float lerp(float a, float b, float g) {
    return (1.0f - g) * a + g * b;
}

// Blends the lattice values of the cell around a point along axes K to D - 1; `index` is the part
// of the lattice index that axes 0 to K - 1 chose. Axis 0 is the outermost blend, so the first
// blends made run along the last axis (z, then y, then x).
template <unsigned D, unsigned K>
float interpolate(const float* L, std::uint64_t side, const Axis* axes, std::uint64_t index) {
    if constexpr (K == D) {
        return L[index];
    } else {
        std::uint64_t stride = 1;
        for (unsigned n = 0; n < K; ++n) stride *= side;
        const Axis& a = axes[K];
        return lerp(interpolate<D, K + 1>(L, side, axes, index + stride * a.i),
                    interpolate<D, K + 1>(L, side, axes, index + stride * a.i1), a.g);
    }
}

// The octave sum of `count` looked-up samples for a persistence whose float amplitudes overflow: each
// octave weighed relative to the largest amplitude, in double, which is the same quotient without the
// overflow.
float steadyMean(const float* samples, unsigned long count, float persistence) {
    const double size = std::fabs(double(persistence));
    const double top = size > 1.0 ? double(count - 1) : 0.0;
    double sum = 0.0, sizes = 0.0;
    for (unsigned long n = 0; n < count; ++n) {
        const double relative = std::pow(size, double(n) - top);
        sum += (persistence < 0.0f && n % 2 == 1 ? -relative : relative) * double(samples[n]);
        sizes += relative;
    }
    return sizes > 0.0 ? float(sum / sizes) : 0.0f;
}

}  // namespace

YNoiseField::~YNoiseField() {
    clear();
}

float YNoiseField::randomValue() {
    return static_cast<float>(drand48()) * 2.0f - 1.0f;
}

float YNoiseField::wrap(float x) const {
    if (m_side == 0) return 0.0f;
    const float s = static_cast<float>(m_side);
    float r = x;
    if (x < 0.0f) {
        r = x + s * (std::trunc(-x / s) + 1.0f);
    } else if (x >= s) {
        r = x - s * std::trunc(x / s);
    }
    // Exact negative multiples land on s, and rounding of huge or non-finite coordinates can land
    // anywhere; the result must always index the lattice.
    if (!(r >= 0.0f && r < s)) return 0.0f;
    return r;
}

void YNoiseField::clear() {
    m_lattice.reset();
    m_side = 0;
}

void YNoiseField::init(std::int64_t seed, std::uint64_t side, unsigned d) {
    if (seed >= 0) srand48(static_cast<long>(seed));
    clear();
    if (side == 0 || d == 0) return;

    std::uint64_t count = 1;
    for (unsigned n = 0; n < d; ++n) {
        if (__builtin_mul_overflow(count, side, &count)) throw std::bad_alloc();
    }
    m_lattice.reset(new float[count]);
    // Filled in index order through the virtual draw, so the lattice is a fixed function of the
    // drand48 sequence.
    float* values = m_lattice.get();
    for (std::uint64_t n = 0; n < count; ++n) values[n] = randomValue();
    m_side = side;
}

template <unsigned D>
float YNoiseFieldOf<D>::value(const float* point, const float* offset, float frequency, unsigned long octaves,
                              float persistence) const {
    if (!point || octaves == 0 || persistence == 0.0f) return 0.0f;
    float sum = 0.0f, weight = 0.0f;
    // Past kMaxNoiseOctaves the octave's frequency 2^n is beyond a float; and once an octave's weight no
    // longer changes the weights' sum, neither it nor any later, smaller one moves the mean by a float step
    // of the noise's range: a count of billions costs no more than the octaves that count.
    const unsigned long count = std::min(octaves, kMaxNoiseOctaves);
    float samples[kMaxNoiseOctaves];
    unsigned long summed = 0;
    for (unsigned long n = 0; n < count; ++n) {
        const float scale = std::pow(2.0f, static_cast<float>(n));
        const float amplitude = std::pow(persistence, static_cast<float>(n));
        // A negative persistence alternates the amplitudes' signs: divided by their signed sum, which
        // nearly cancels next to -1, the octaves' sum would leave the noise's range many times over.
        const float size = std::fabs(amplitude);
        if (n > 0 && std::fabs(persistence) < 1.0f && weight + size == weight) break;
        float sample[D];
        for (unsigned c = 0; c < D; ++c)
            sample[c] = point[c] * frequency * scale + (offset ? offset[c] : 0.0f);
        // Virtual, so a kind that overrides lookup() is honoured.
        samples[n] = this->lookup(sample);
        sum += amplitude * samples[n];
        weight += size;
        summed = n + 1;
    }
    // An overflowed weight can leave a finite quotient too (a finite sum over an infinite weight).
    const float mean = sum / weight;
    if (std::isfinite(mean) && std::isfinite(weight)) return mean;
    return steadyMean(samples, summed, persistence);
}

template <unsigned D>
float YNoiseFieldOf<D>::lookup(const float* point) const {
    const float* L = lattice();
    if (!point || !L) return 0.0f;
    Axis axes[D];
    for (unsigned c = 0; c < D; ++c) axes[c] = axis(*this, point[c]);
    return interpolate<D, 0>(L, side(), axes, 0);
}

template class YNoiseFieldOf<1>;
template class YNoiseFieldOf<2>;
template class YNoiseFieldOf<3>;
