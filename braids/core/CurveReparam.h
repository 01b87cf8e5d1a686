#pragma once
// Keeping a braid curve's samples in place across a rebuild of the curve: sample positions as arc
// lengths and normal samples as twist angles in the curve's own frame, neither of which depends on
// the parameterisation, and the way back onto the rebuilt curve; plus the straight curve of the
// same length. Host-free; the Maya commands read and write the curve's attributes around it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/SampledCurve.h"

namespace orvo::trelix {

/// A NURBS curve as the host hands it: homogeneous control points (x, y, z, w) and knots in the
/// host's form (numCVs + degree - 1 of them).
struct ReparamCurve {
    std::vector<double> cvs;
    std::vector<double> knots;
    unsigned degree = 3;
    unsigned spans = 1;
    unsigned numCVs() const { return unsigned(cvs.size() / 4); }
};

/// 16 samples per span (at least 16) over the knot domain, re-spread evenly along their polyline
/// `passes - 1` times, with tangents, rotation-minimising normals from the first sample and
/// binormals. The curve parameter of each sample is in sourceParams(). False, with nothing
/// sampled, for a curve the braid library cannot evaluate.
bool SampleCurveForReparam(SampledCurve& sampled, const ReparamCurve& curve, unsigned passes);

/// The arc length along the sampled polyline at each curve parameter (one forward walk, linear
/// within segments and beyond the ends).
std::vector<double> ArcLengthsFromParams(const SampledCurve& sampled, const double* params, std::size_t count);
/// The curve parameter at each arc length, by the same walk. A segment of no length maps onto its
/// start parameter rather than dividing by zero.
std::vector<double> ParamsFromArcLengths(const SampledCurve& sampled, const double* lengths, std::size_t count);

/// The frame (normal, binormal) at curve parameters asked in any order: a search that moves
/// forward and back over the segments, never back into the first one.
class ReparamFrameSearch {
public:
    explicit ReparamFrameSearch(const SampledCurve& sampled) : m_curve(sampled) {}
    void frameAt(double param, double normal[3], double binormal[3]);

private:
    const SampledCurve& m_curve;
    std::uint32_t m_segment = 1;  // segment from sample m_segment - 1 to m_segment
};

/// The stored twisting: [0..2] the first tangent, [3..5] the start normal, then one angle per
/// normal sample relative to the first (n = min of the two counts).
std::vector<double> TwistingFromNormals(const SampledCurve& sampled, const double* normals, std::size_t numNormals,
                                        const double* params, std::size_t numParams);

/// Normal samples on the (rebuilt) sampled curve from stored twisting and the new parameters.
/// `params` may be dropped (reset twisting); with no angle left, one normal at the curve start:
/// the stored start normal carried to the new start tangent. Fewer than 6 twisting values give
/// no normals and no parameters. A new start tangent opposite the stored one turns the normal by
/// half a turn about an axis perpendicular to the stored tangent instead of dividing by zero.
void NormalsFromTwisting(std::vector<double>& normals, std::vector<double>& params, const SampledCurve& sampled,
                         const std::vector<double>& twisting, bool resetTwisting);

/// Control points (x, y, z; weight 1) of a straight curve along the start tangent, with the
/// curve's own knots and degree, whose length equals the curve's and grows evenly with the
/// parameter. False for a curve of no length or an empty domain.
/// `start` and `startTangent` are the curve's point and tangent at the start of its domain.
bool StraightenedControlPoints(std::vector<double>& points, const ReparamCurve& curve, const double start[3],
                               const double startTangent[3]);

}  // namespace orvo::trelix
