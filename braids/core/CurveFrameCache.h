#pragma once
// The reference frames of the curve attribute manipulator: a cache of points, unit tangents and
// rotation-minimising normals sampled along one curve, and the frame, position and tangent at any
// parameter built on it; plus the ribbon a point-on-surface manipulator slides on, and the slot
// values the manipulator edits. Host-free: the curve comes in through CurveEvaluator.
#include <cstddef>
#include <vector>

namespace orvo::trelix {

/// World-space evaluation of one curve at a parameter; the tangent is the curve's derivative,
/// not normalised.
class CurveEvaluator {
public:
    virtual ~CurveEvaluator() = default;
    virtual void pointAt(double param, double out[3]) const = 0;
    virtual void tangentAt(double param, double out[3]) const = 0;
};

/// Samples along a curve, `samplesPerSpan` per span plus the end of the knot domain.
class CurveFrameCache {
public:
    std::vector<double> sampleParams;
    std::vector<double> samplePoints;    // 3 per sample
    std::vector<double> sampleTangents;  // 3 per sample, unit
    std::vector<double> sampleNormals;   // 3 per sample, unit and perpendicular to the tangent
    double polylineLength = 0.0;

    /// Fills the cache. `knots` are indexed as the host lists them, without the two extra end
    /// knots, so span j runs from knots[degree - 1 + j] to knots[degree + j]. Returns false, and
    /// leaves the cache empty, when the knots cannot hold that many spans or a count is zero.
    bool computeCurveNormals(const CurveEvaluator& curve, const std::vector<double>& knots, unsigned degree,
                             unsigned spans, unsigned samplesPerSpan);
    bool empty() const { return sampleParams.empty(); }
    /// Tangent t, reference normal r and binormal b = t x r at `param`; ends clamp to the end
    /// frames, and between samples the frame is carried from the farther bracketing sample.
    void frameAtParam(const CurveEvaluator& curve, double param, double t[3], double r[3], double b[3]) const;
    /// The curve point inside the domain; outside it a point on the end tangent that approaches,
    /// without reaching, one polyline length beyond that end.
    void positionAtParam(const CurveEvaluator& curve, double param, double out[3]) const;
    /// The cached end tangent outside the domain, else the live tangent, normalised unless its
    /// squared length is 1e-20 or less.
    void tangentAtParam(const CurveEvaluator& curve, double param, double out[3]) const;
};

/// The fraction of the parameter domain at which spare slot `slot` starts: 0, 1, 1/2, 1/4, 3/4,
/// 1/8, 3/8, ... for slots 0, 1, 2, ...
double SpareSlotFraction(unsigned slot);

/// The normal a slot angle gives in the frame (r, b): r cos(A - pi) + b sin(A - pi).
void NormalAtAngle(double out[3], const double r[3], const double b[3], double angle);
/// The side of a slot: the normal turned a further quarter turn, r cos(A - pi/2) + b sin(A - pi/2).
void SideAtAngle(double out[3], const double r[3], const double b[3], double angle);
/// The slot angle of a stored normal n in the frame (r, b): atan2(n.b, n.r) + pi.
double AngleOfNormal(const double n[3], const double r[3], const double b[3]);

/// The offset row of the ribbon surface over a curve's control points (object space, weights
/// already divided out): every point moved by h = 1e-4 times the summed central differences, along
/// a direction carried from point to point by double reflection. Returns h; `offset` gets
/// `count` points. With fewer than three points there is no interior difference and the ribbon has
/// zero width (offset row equal to the points).
double RibbonOffsetRow(std::vector<double>& offset, const double* points, std::size_t count);

/// One switched-on slot as the manipulator hands it to the curve.
struct CurveAttrSample {
    double param;
    double radius;
    double normal[3];
};

/// The switched-on slots of a manipulator's slot values, sorted by parameter; the four arrays are
/// walked together up to the shortest.
std::vector<CurveAttrSample> SwitchedOnSamples(const CurveFrameCache& cache, const CurveEvaluator& curve,
                                               const std::vector<double>& params, const std::vector<bool>& toggles,
                                               const std::vector<double>& radii, const std::vector<double>& angles);

}  // namespace orvo::trelix
