#pragma once
// Discrete elastic rods: inextensible chains of straight segments, each with a material frame given
// by three Euler angles, clamped at the root, bending and twisting against their stiffness and
// sagging under gravity (9.80665 along -y). Every quantity is SI (m, kg, N·m², rad); callers convert
// from the centimetres and grams of their inputs.
//
// Discretisation: a rod of N segments has the segment length h = L/(N - 0.5); segment 0 is a half
// segment at the root, the others have length h. The root vertex is the caller's and is never
// stored. Segment 0 is held at the properties' root frame; the free variables are the three angles
// (roll, angleZ, angleY) of segments 1 to N-1, n = 3(N-1) in all.
//
// The operations are single-threaded and not re-entrant: every energy evaluation writes the two
// process-wide values energyBend() and energyTwist().

#include <cstdint>
#include <vector>

#include <orvo/Yvec3.h>

namespace YElasticRods {

/// One segment's orientation. Convention 1: R = Rz(angleZ)·Ry(angleY)·Rx(roll), singular for
/// tangents along z; convention 0: R = Ry(angleY)·Rz(angleZ)·Rx(roll), singular along y.
/// A convention other than 0 is read as 1.
struct EulerAngles {
    double roll = 0;
    double angleZ = 0;
    double angleY = 0;
    std::int32_t convention = 0;
};

/// The shape of one rod: one entry per segment, root first.
struct RodStateVars {
    std::vector<EulerAngles> segments;
};

/// The material of one rod.
struct RodProperties {
    double mass = 0;              ///< kg, spread evenly along the length
    double length = 0;            ///< m
    double bendStiffness11 = 0;   ///< N·m², against curvature about m2
    double bendStiffness12 = 0;   ///< N·m², off-diagonal
    double bendStiffness22 = 0;   ///< N·m², against curvature about m1
    double twistStiffness = 0;    ///< N·m²
    double naturalCurvature1 = 0; ///< 1/m, rest curvature along m1 (bends towards -m2)
    double naturalCurvature2 = 0; ///< 1/m, rest curvature along m2 (bends towards +m1)
    double naturalTwist = 0;      ///< rad/m
    EulerAngles rootFrame;        ///< the clamped root segment
};

/// Gravity along -y, m/s².
constexpr double kGravity = 9.80665;

// ---- Frames and sampling ----------------------------------------------------------------------

/// The tangent t and material vectors m1, m2 of a segment (right-handed, m1 × m2 = t).
void GetMaterialFrame(Yvec3<double>& t, Yvec3<double>& m1, Yvec3<double>& m2, const EulerAngles& angles);

/// Angles whose tangent is `tangent` (unit length), in the convention whose singular axis is
/// farther from it; with a reference, m1 points along the part of `ref` perpendicular to the
/// tangent, else the roll is 0. A zero or non-finite tangent gives the +x tangent (all angles 0,
/// convention 0) and a reference parallel to the tangent gives roll 0.
EulerAngles GetEulerAngles(const Yvec3<double>& tangent, const Yvec3<double>* ref = nullptr);

/// Re-expresses each segment whose tangent's dominant axis changed in the other convention,
/// keeping its frame.
void UpdateEulerConventions(RodStateVars& state);

/// Builds a rod of N segments whose vertices lie evenly spaced on the polyline of P points (the
/// half spacing at the root, the tip at 0.9999 of the last interval); returns its length in the
/// units of the points. A segment whose polyline direction has no length takes the direction of
/// the segment before it (the first one +x). Needs N ≥ 1 and P ≥ 2; otherwise nothing is built
/// and the result is 0.
double InitRodFromPoints(RodStateVars& state, int N, const Yvec3<float>* points, int P);

/// Writes S points (out[0] is read as the root) evenly along the rod of length L (any unit).
void SampleRod(Yvec3<float>* out, int S, const RodStateVars& state, double L);

/// The same for a planar rod whose segment i points along (cos a(i), sin a(i), 0); every point
/// keeps the z of out[0].
void SampleRod2D(Yvec3<float>* out, int S, const std::vector<double>& angles, double L);

// ---- Energy -----------------------------------------------------------------------------------

/// Elastic and gravitational energy of `state` under `properties`. The vectors may be null and are
/// resized to their layouts:
/// - gradient: n values (roll, angleZ, angleY per free segment);
/// - hessian: N-1 block rows of 27 values, the 3×3 blocks A (coupling with the segment before),
///   B (diagonal), C (coupling with the segment after), each column by column (entry (a,c) at
///   3c + a); a Gauss-Newton form with gravity's exact second derivatives. The unused blocks A(0)
///   and C(N-2) are zero;
/// - gradientDerivatives: 6·n values, d gradient / d (B11', B12', B22', k', ν1, ν2) with
///   B' = B/(2h), k' = k/h, ν = (h·naturalCurvature2, -h·naturalCurvature1);
/// - hessianDerivatives: 4 matrices in the Hessian layout, d H / d (B11', B12', B22', k').
/// hessian and gradientDerivatives are filled only with gradient, hessianDerivatives only with
/// hessian. curvatureGradient (3 values: d/d naturalCurvature1, 2, naturalTwist) and
/// curvatureHessian (4 values: 11, 12, 22, twist) are tip-weighted and zeroed first.
double EvaluateEnergy(const RodStateVars& state, const RodProperties& properties, std::vector<double>* gradient,
                      std::vector<double>* hessian, std::vector<double>* gradientDerivatives,
                      std::vector<double>* hessianDerivatives, double* curvatureGradient, double* curvatureHessian);

/// The bend and twist parts of the energy of the most recent EvaluateEnergy call.
double energyBend();
double energyTwist();

// ---- Equilibrium ------------------------------------------------------------------------------

/// Up to five Newton steps over the rolls of segments 1 to N-1, never ending above the starting
/// energy. `work` holds the caller's gradient, Hessian and scratch vectors.
void RecoverTwisting(RodStateVars& state, const RodProperties& properties, std::vector<double>* work[3]);

/// Damped Newton iterations (exactly maxIterations) towards the static equilibrium; the energy
/// never rises from one iteration to the next, and a trial whose energy is not finite counts as a
/// rise. Returns false, with a warning, when a singular or
/// non-finite system stopped it early (the state is then the last accepted one).
bool FindEquilibrium(RodStateVars& state, const RodProperties& properties, int maxIterations);

/// Undamped Newton iterations for a planar rod of angles.size() segments (its angles are replaced,
/// angle 0 being the root frame's roll). Returns false, with a warning, when a singular system
/// stopped it early.
bool FindEquilibrium2D(std::vector<double>& angles, const RodProperties& properties, int iterations);

// ---- Property fitting -------------------------------------------------------------------------

/// Fits natural curvature and twist to the shape; one debug line per iteration. Returns false,
/// with a warning, when a singular step left the properties as they were.
bool FindCurvature(RodProperties& properties, const RodStateVars& state, int iterations);

/// Fits the bending (11, 22) and twisting stiffness; one debug line per iteration. Returns false,
/// with a warning, when a singular system left the properties as they were.
bool FindStiffness(RodProperties& properties, const RodStateVars& state, int iterations);

/// Damped least-squares fit of an isotropic bending change, the twisting stiffness and both
/// natural curvatures so that the shape becomes an equilibrium; bendStiffness12 is held.
void FindProperties(RodProperties& properties, const RodStateVars& state, int iterations);

/// Turns the material frames so that the natural curvature lies along m1; the energy of every
/// shape is unchanged. Zero natural curvature has no direction and changes nothing.
void AlignMaterialFramesToNaturalCurvature(RodProperties& properties, RodStateVars* state);

}  // namespace YElasticRods
