#pragma once
// One hanging hair as an elastic rod from the centimetre-gram parameters artists give: its rod
// properties and root frame, a helical first guess, and a coarse-to-fine solve for its rest shape.

#include <orvo/Yvec3.h>

#include <climits>
#include <cstdint>

#include "YElasticRods.h"

namespace YElasticRods {

/// The most segments a solve takes: the solver addresses its Hessian, 27 values per segment after the
/// root, with int offsets.
constexpr int MaxSegmentCount = INT_MAX / 27 + 1;

/// The least memory a solve of `count` segments holds, in bytes: the state, the Hessian and its damped
/// copy, and three gradient-sized arrays. The solve's scratch and the command's points come on top.
constexpr std::uint64_t leastEquilibriumBytes(int count) {
    return std::uint64_t(count > 0 ? count : 0) *
           (sizeof(EulerAngles) + 2 * 27 * sizeof(double) + 3 * 3 * sizeof(double));
}

/// The parameters of one rod in the units artists use.
struct RodParameters {
    Yvec3<double> rootTangent{0.0, -1.0, 0.0};
    Yvec3<double> rootCurvatureDirection{0.0, 0.0, -1.0};
    double length = 20.0;               ///< cm
    double linearMassDensity = 6.5e-5;  ///< g/cm
    double bendingStiffness = 8e-5;     ///< N·cm²
    double twistingStiffness = 4e-5;    ///< N·cm²
    double naturalCurvature = 0.0;      ///< 1/cm
    int numSegments = 32;

    /// The segment count every operation uses: at least 8.
    int segmentCount() const { return numSegments < 8 ? 8 : numSegments; }
};

/// SI rod properties from the parameters, the root clamped along the tangent with its roll fixed by
/// the curvature direction made perpendicular to it. A direction parallel to the tangent leaves a
/// zero reference (and the root roll that gives); a zero tangent stays zero.
void initRodProperties(RodProperties& properties, const RodParameters& parameters);

/// `count` segments: the root frame, then segments leaning π/8 off the root tangent, the lean turning
/// by the angle the natural curvature sweeps over one segment.
void ComputeRodInitialState(RodStateVars& state, const RodProperties& properties, int count);

/// The rest shape: solved first on a chain thinned by powers of two to fewer than 64 segments (2000
/// iterations), then refined a level at a time (1000 iterations each), every coarse segment seeding
/// the two beneath it. The state keeps its segment count; false when a solve stopped early.
bool FindRodEquilibrium(RodStateVars& state, const RodProperties& properties);

}  // namespace YElasticRods
