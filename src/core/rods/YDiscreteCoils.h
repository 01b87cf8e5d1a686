#pragma once
// The coil solver: from one centreline curve and its coil settings, a coiled polyline the way a
// curly hair hangs about its centreline. Records and stateless operations; the coil node calls,
// per changed curve: SampleNURBSCurve, ExtrapolatePropScaleSamples, FindCoilState,
// ComputeCoilCurveLength (which sizes the output), MakeCoilVertices.
//
// Helix quantities, radius R and pitch P (axial advance per turn): turn length
// L = √(4π²R² + P²), curvature κ = 4π²R / L², torsion τ = 2πP / L².

#include <cstddef>
#include <cstdint>
#include <vector>

#include <orvo/Yvec3.h>
#include <orvo/Yvec4.h>

namespace YDiscreteCoils {

/// One curve's coil settings, named after the coil node's attributes that fill them.
struct CoilProperties {
    double NaturalRadius = 0;       ///< radius of the unloaded helix, scene units
    double NaturalPitch = 0;        ///< advance per turn; > 0 right-handed, otherwise left-handed
    double LinearMassDensity = 0;   ///< hair mass per unit length (g/cm)
    double BendingStiffness = 0;
    double TwistingStiffness = 0;
    double RootPhase = 0;           ///< turns
    double RootBlendingLength = 0;  ///< centreline length over which the coil grows out of the root
    double Heterogeneity = 0;       ///< deviation of the turn-to-turn angular speed
    double PerversionDensity = 0;   ///< probability per turn that a handedness reversal starts
    std::int32_t Seed = 0;
    std::uint32_t NumSamples = 0;   ///< centreline samples
    double OutputCVDensity = 0;     ///< output vertices per unit of hair length
};

/// The input curve: homogeneous CVs (x, y, z, weight) and Maya's knots (CVs + degree - 1).
struct CurveData {
    std::vector<Yvec4<double>> cvs;
    std::vector<double> knots;
    std::uint32_t degree = 0;
};

struct PropScaleSample {
    double radiusScale = 1;  ///< factor on NaturalRadius
    double pitchScale = 1;   ///< factor on |NaturalPitch|
};

/// A curve's scale samples; the first min(scales, params) entries count, params ascending.
struct PropScaleSamples {
    std::vector<PropScaleSample> scales;
    std::vector<double> params;
};

/// Radius and pitch of each centreline segment (segment i joins samples i and i + 1).
struct CoilStateVars {
    std::vector<double> radius;
    std::vector<double> pitch;
};

/// The largest number of centreline samples or output vertices a caller should ask for: a
/// million points is far beyond any hair and still a bounded allocation.
constexpr std::uint32_t kMaxPoints = 1u << 20;

/// The smallest radius or pitch scale a sample may hold: a scale of 0 or below would ask the
/// solver for a helix without radius or pitch.
constexpr double kMinScale = 0.001;

/// Reads a curve's CoilScalingSamples value: `count` doubles as triples (parameter, radius scale,
/// pitch scale); a last one or two values beyond whole triples are ignored. Triples holding a value
/// that is not finite are dropped, the rest sorted by parameter (stably), and scales below
/// kMinScale raised to it. Returns the number of triples dropped.
std::size_t ReadPropScaleSamples(const double* values, std::size_t count, PropScaleSamples& out);

double HelixTurnLength(double R, double P);
double HelixCurvature(double R, double P);
double HelixTorsion(double R, double P);

/// True when the curve's degree, CV and knot counts fit together (degree ≥ 1, at least degree + 1
/// CVs, CVs + degree - 1 knots, knots finite and non-decreasing).
bool IsValidCurve(const CurveData& curve);

/// Writes the curve point at each of `count` ascending parameters (null: evenly spaced over the
/// domain, the last exactly its end); parameters outside the domain use the end spans'
/// polynomials. Every degree is evaluated exactly. Returns false, writing nothing, for a curve
/// that IsValidCurve refuses.
bool SampleNURBSCurve(Yvec3<double>* points, const double* params, std::uint32_t count, const CurveData& curve);

/// Interpolates the scale samples at each parameter (null: as SampleNURBSCurve); no samples give
/// (1, 1). Returns false, writing nothing, when params is null and the curve is refused.
bool ExtrapolatePropScaleSamples(PropScaleSample* out, const double* params, std::uint32_t count,
                                 const CurveData& curve, const PropScaleSamples& samples);

/// Solves each segment's radius and pitch, tip to root, under the weight of the hair below it.
/// Returns false when the natural helix has no length or a segment's solve did not stay finite;
/// such a segment keeps its target shape, so the state never holds a NaN.
bool FindCoilState(CoilStateVars& state, const CoilProperties& properties, const PropScaleSample* scales,
                   const Yvec3<double>* points, std::uint32_t count);

/// The number of output vertices for a coil of hair length `length`: the larger of 2 and
/// ceil(length × density). False, with count 0, when that is not a finite number or exceeds
/// kMaxPoints, so that a runaway length never becomes millions of vertices.
bool OutputVertexCount(double length, double density, std::uint32_t& count);

/// Estimated hair length: each segment's turns times the natural turn length.
double ComputeCoilCurveLength(const CoilStateVars& state, const CoilProperties& properties,
                              const Yvec3<double>* points, std::uint32_t count);

/// Builds the coil polyline of vertexCount vertices about the centreline; params (span index - 1
/// + span parameter per vertex), frame (t, m1, m2 at the root) and angles (material angle per
/// vertex, only with frame) are optional. A vertexCount below 2, a centreCount below 3, a state
/// shorter than the centreline or one whose turns are not a finite positive number writes nothing
/// and returns false.
bool MakeCoilVertices(Yvec3<double>* vertices, double* params, std::uint32_t vertexCount, const CoilStateVars& state,
                      const CoilProperties& properties, const Yvec3<double>* centre, std::uint32_t centreCount,
                      Yvec3<double>* frame, double* angles);

/// Lets the centreline settle under the coil's weight: `iterations` trust-region SQP steps over
/// the segment vectors lower the hanging coil's energy (gravity, y up, and the bending and twist
/// of each segment's helix about the centreline's bends) among the shapes whose segments are in
/// axial force balance, keeping each segment's turns; the root sample stays and the root segment
/// keeps its direction. Then each pitch becomes its segment's length over its turns, at most
/// 0.9999 of the natural turn length in magnitude. points: the pitch.size() + 1 samples,
/// updated. A left-handed segment (negative turns) is solved as the mirror of a right-handed one.
/// Returns false when a step's system was singular or the energy not finite: the samples then
/// hold the last accepted shape, never a NaN. An empty state changes nothing.
bool FindCenterlineEquilibrium(std::vector<Yvec3<double>>& points, CoilStateVars& state,
                               const CoilProperties& properties, std::uint32_t iterations);

}  // namespace YDiscreteCoils
