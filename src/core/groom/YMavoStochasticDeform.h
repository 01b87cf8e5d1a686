#pragma once
// Smooth random displacement of strands along their arc length: octaves of one-dimensional gradient
// noise applied across each strand, in a frame carried from root to tip, and along it; and the seeded
// choice of which strands to displace. The noise of a strand depends only on its index, the octave
// and the arc length, so the same strand moves the same way whenever it starts from the same shape.
#include "YAlignedAllocator.h"
#include "YLcg64.h"

#include <orvo/Yvec3.h>

#include <cstddef>
#include <cstdint>
#include <vector>

class YMavoFur;

namespace YMavoStochasticDeform {

/// The 64-bit linear congruential generator the noise and the choice draw from.
constexpr std::uint64_t kMultiplier = YLcg64::kMultiplier;
constexpr std::uint64_t kIncrement = YLcg64::kIncrement;
inline std::uint64_t next(std::uint64_t state) { return YLcg64::next(state); }
/// The state `steps` draws after `state`, reached in steps logarithmic in the count.
inline std::uint64_t jump(std::uint64_t state, std::uint64_t steps) { return YLcg64::jump(state, steps); }

/// The most octaves a deformation takes: past it the frequency 2^j no longer fits a float.
constexpr unsigned int kMaxOctaves = 32;

/// The parameters of one deformation.
struct Parameters {
    float magnitudeOrthogonal = 0.5f;
    float magnitudeTangential = 0.0f;
    float rootPeriod = 1.0f;
    float octaveRatio = 0.25f;
    unsigned int numOctaves = 1;
};

/// Indices 0 .. count - 1 shuffled by the seed.
std::vector<std::uint32_t> shuffle(std::size_t count, std::uint64_t seed);

/// The gradient of lattice point `lattice` of the noise of a strand and an octave ((0, 0, 0) at 0).
Yvec3<float> gradient(std::uint64_t strand, unsigned int octave, std::uint64_t lattice);
/// The noise (across, across, along) of a strand and an octave at lattice cell L, fraction f.
Yvec3<float> noise(std::uint64_t strand, unsigned int octave, std::uint64_t cell, float f);

/// Displaces one strand's vertices after the root, from their undeformed positions.
void deformStrand(Yvec3<float>* p, std::size_t n, std::uint64_t strand, const Parameters& parameters);

/// What one deformation of a fur changed, for putting it back.
struct Record {
    std::vector<std::uint32_t> strands;
    /// Every vertex of each recorded strand in turn (storage filled by the copy itself, not zeroed first).
    std::vector<Yvec3<float>, YAlignedAllocator<Yvec3<float>>> positions;
    std::size_t verticesPerStrand = 0;
};

/// Deforms the first ratio x count strands of the order the seed shuffles (the enabled ones among
/// them) in one batch (positions), in parallel, and returns what they were. `ratio` lies in [0, 1].
Record apply(YMavoFur& fur, const Parameters& parameters, double ratio, std::uint64_t seed);
/// Puts recorded strands back in one batch; strands the fur no longer has, or a fur whose vertex
/// count per strand changed since, are not touched. Returns the number of strands left as they were.
std::size_t restore(YMavoFur& fur, const Record& record);

}  // namespace YMavoStochasticDeform
