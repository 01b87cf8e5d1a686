#pragma once

#include <cstdint>
#include <memory>

/// Value noise on a periodic lattice of random numbers, summed over octaves. The lattice is filled
/// from the process-wide drand48 sequence; after construction it is only read, so one field may
/// be sampled from several threads at once.
/// The most octaves a noise sum takes: octave 128 would sample at 2^128 times the frequency, past float's range.
inline constexpr unsigned long kMaxNoiseOctaves = 128;

class YNoiseField {
public:
    virtual ~YNoiseField();

    YNoiseField(const YNoiseField&) = delete;
    YNoiseField& operator=(const YNoiseField&) = delete;

    /// The octave sum at `point`: octave n samples point * frequency * 2^n + offset with amplitude
    /// persistence^n, and the sum is divided by the sum of the amplitudes' sizes, so that the result
    /// is a value in [-1, 1] for every persistence (for a positive one, the amplitudes' own sum: the
    /// weighted mean). `offset` may be null (no offset); 0 for a null point, no octaves or persistence
    /// 0. At most kMaxNoiseOctaves octaves are summed (2^n is beyond a float past them), and with
    /// |persistence| < 1 the sum stops at the first octave whose amplitude no longer changes the sizes'
    /// sum in float: later octaves cannot move the result by a float step. Where the float amplitudes
    /// overflow (|persistence| past about 2 over many octaves) the octaves are weighed relative to the
    /// largest, the same quotient.
    virtual float value(const float* point, const float* offset, float frequency, unsigned long octaves,
                        float persistence) const = 0;
    /// One lattice value, in [-1, 1), drawn from drand48.
    virtual float randomValue();
    /// The lattice value at `point`, interpolated with 3f^2 - 2f^3 weights per axis; 0 for a null
    /// point or without a lattice.
    virtual float lookup(const float* point) const = 0;

    /// Lattice points along each axis; 0 when there is no lattice.
    std::uint64_t side() const { return m_side; }
    /// `x` moved into [0, side) by whole multiples of the side; 0 without a lattice. Anything
    /// that would not index the lattice (a non-finite x, rounding up to the side) gives 0.
    float wrap(float x) const;
    /// Frees the lattice.
    void clear();

protected:
    YNoiseField() = default;
    /// Builds a lattice of side^d values; a seed >= 0 first restarts drand48 with srand48(seed),
    /// a negative seed continues the process-wide sequence. A second call rebuilds the lattice.
    /// Throws std::bad_alloc when side^d values cannot be held.
    void init(std::int64_t seed, std::uint64_t side, unsigned d);

    /// The lattice values, x fastest: (i, j, k) is at i + side * j + side^2 * k.
    const float* lattice() const { return m_lattice.get(); }

private:
    std::uint64_t m_side = 0;
    std::unique_ptr<float[]> m_lattice;
};

/// The kind of field over D coordinates: its lattice has side^D values, and lookups interpolate
/// along the last axis first, then the ones before it (z, then y, then x).
template <unsigned D>
class YNoiseFieldOf : public YNoiseField {
public:
    YNoiseFieldOf(std::int64_t seed, std::uint64_t side) { init(seed, side); }
    /// Rebuilds the lattice (see YNoiseField::init).
    void init(std::int64_t seed, std::uint64_t side) { YNoiseField::init(seed, side, D); }
    float value(const float* point, const float* offset, float frequency, unsigned long octaves,
                float persistence) const override;
    float lookup(const float* point) const override;
};

/// Noise along a line.
class YNoiseField1D : public YNoiseFieldOf<1> {
public:
    using YNoiseFieldOf<1>::YNoiseFieldOf;
};

/// Noise over a plane.
class YNoiseField2D : public YNoiseFieldOf<2> {
public:
    using YNoiseFieldOf<2>::YNoiseFieldOf;
};

/// Noise in space; the tools keep one of side 256 (64 MiB).
class YNoiseField3D : public YNoiseFieldOf<3> {
public:
    using YNoiseFieldOf<3>::YNoiseFieldOf;
};

extern template class YNoiseFieldOf<1>;
extern template class YNoiseFieldOf<2>;
extern template class YNoiseFieldOf<3>;
