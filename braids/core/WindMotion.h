#pragma once
// Wind on a braid's fly-aways: a direction and speed that vary smoothly and randomly over time
// within set ranges, bending each fly-away run more the further it reaches from its root, the
// faster the wind and the softer the fiber, optionally swaying, and relative to the braid's own
// motion when its curve's control points carry velocities.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

class FiberBundle;
class SampledCurve;
struct FlyAwayTopo;

struct WindMotionProperties {
    /// Base direction; need not be unit, all zero means +x.
    double WindDirX = 1.0;
    double WindDirY = 0.0;
    double WindDirZ = 0.0;
    double WindMotionTime = 0.0;
    /// 0 keeps the rest fibers, 1 bends them fully.
    double WindMotionEnvelope = 1.0;
    std::int32_t WindRandomSeed = 0;
    /// Degrees of random turn about the up axis, and of tilt.
    double WindBearingRange = 0.0;
    double WindPitchRange = 0.0;
    double WindSpeedMin = 0.0;
    double WindSpeedMax = 10.0;
    double WindSpeedDistrBalance = 0.0;
    double WindSpeedDistrBias = 0.0;
    /// Random key values per unit of time.
    double WindChangeRate = 0.0;
    double WindTurbulenceRatio = 1.0;
    /// 1 rigid, 0 following the wind fully.
    double FiberStiffness = 0.9;
    double FiberSwayingAmplitude = 0.0;
    double WindRelativeMotionScale = 1.0;
    /// Share of a wind component pushing a run into the braid that is removed.
    double WindSelfCollisionAvoidance = 0.75;
};

/// The wind of the properties' time: a direction through the frame's upper 3 x 3 (as a column
/// vector, not normalised) and a speed. A base direction along the up axis tilts about the z axis.
void EvaluateWind(float direction[3], float& speed, const WindMotionProperties& properties,
                  const double frame[4][4]);

/// Bends every run in place towards the wind of the properties' time; with per-sample velocities
/// each run feels the wind relative to its root's sample. Runs of one vertex, and runs whose
/// vertices all sit on their root, keep their shape.
void DeformFlyAwaysFromWind(FiberBundle& bundle, const std::vector<FlyAwayTopo>& runs,
                            const WindMotionProperties& properties, const SampledCurve& curve,
                            const double (*velocities)[3], const double frame[4][4]);

/// One velocity per sample of `curve`, from its control points' velocities carried from the
/// curve's frame into the set's frame. Nothing without control points.
void SampleVelocities(double (*out)[3], const SampledCurve& curve, const double (*cvVelocities)[3],
                      std::size_t numCVs, const double* knots, unsigned degree, const double curveFrame[4][4],
                      const double setFrame[4][4]);

}  // namespace orvo::trelix
