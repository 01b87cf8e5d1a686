#pragma once
// The coil solver's inner pieces, reached by its tests.
#include <cstdint>

namespace YDiscreteCoils {
namespace detail {

/// One step of the 64-bit linear congruential generator of the coil's random streams.
inline std::uint64_t lcgStep(std::uint64_t x) { return x * 6364136223846793005ull + 1442695040888963407ull; }

/// The start of the heterogeneity stream for a seed (sign-extended).
inline std::uint64_t heterogeneityStart(std::int32_t seed) {
    return lcgStep(lcgStep(std::uint64_t(std::int64_t(seed)) ^ 6148914691236517205ull));
}
/// The start of the perversion stream for a seed (sign-extended).
inline std::uint64_t perversionStart(std::int32_t seed) {
    return lcgStep(lcgStep(std::uint64_t(std::int64_t(seed)) ^ 4294967295ull));
}

/// The next near-normal variation of the angular speed (deviation `heterogeneity`, folded back
/// into (-0.5, 0.5)); advances the stream by three steps.
double heterogeneityDraw(std::uint64_t& stream, double heterogeneity);

/// The two residuals of a segment's helix at (R, P): the couple about its axis and the axial
/// force balance. t: the segment's load increment, S: the load below it, targets kappa and tau.
struct SegmentLoad {
    double t, S, kappa, tau, Kb, Kt;
};
void coilResiduals(double R, double P, const SegmentLoad& load, double& f1, double& f2);

}  // namespace detail
}  // namespace YDiscreteCoils
