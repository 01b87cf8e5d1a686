#pragma once
// Curve mathematics of the braid library: evaluation of B-spline and NURBS curves at lists of
// parameters, arc lengths, sample placement and cubic B-spline fitting.
//
// Knot vectors hold numCVs + degree - 1 knots, Maya's form: the two outermost knots of the
// textbook vector never influence the curve and are not stored. The parameter range is
// [k(degree-1), k(numCVs-1)]; span i covers [k(degree-1+i), k(degree+i)] and is shaped by control
// points i .. i+degree. Degrees are 1 to 4. NURBS control points are homogeneous: x, y, z
// multiplied by the weight, then the weight.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace orvo::trelix {

/// True when every knot is finite within single-precision range, the knots never decrease and the
/// parameter range is not empty.
bool KnotsAreValid(const double* knots, unsigned numCVs, unsigned degree);

/// Evaluates a B-spline whose points have 1, 2 or 3 components at `numParams` parameters, walking
/// the spans forward only: a parameter on an interior knot belongs to the span that ends there,
/// parameters outside the range extrapolate the first or last span, and a parameter below an
/// earlier one is evaluated on the span reached so far. A degree outside 1 to 4, or fewer control
/// points than degree + 1, writes nothing. Knots are not validated (see KnotsAreValid).
void SampleBSplineCurve(double (*out)[3], const double* params, std::size_t numParams, const double (*cvs)[3],
                        unsigned numCVs, const double* knots, unsigned degree);
void SampleBSplineCurve(double (*out)[2], const double* params, std::size_t numParams, const double (*cvs)[2],
                        unsigned numCVs, const double* knots, unsigned degree);
void SampleBSplineCurve(double* out, const double* params, std::size_t numParams, const double* cvs,
                        unsigned numCVs, const double* knots, unsigned degree);
/// The rational form: the four homogeneous components are blended, then the first three divided
/// by the fourth.
void SampleNURBSCurve(double (*out)[3], const double* params, std::size_t numParams, const double (*cvs)[4],
                      unsigned numCVs, const double* knots, unsigned degree);

/// New parameters for `count` samples whose measure along the curve is `cumulative`
/// (non-decreasing): spread evenly in the measure, or placed at the measure values `targets`
/// when given. Count below 2 writes nothing. A measure that does not grow at all (or is not
/// finite) gives parameters spread uniformly between the first and last given ones. `outParams`
/// must not alias the inputs.
void ComputeParametersFromSamples(double* outParams, const double* params, std::size_t count,
                                  const double* cumulative, const double* targets);
/// Re-spreads `params` so that the samples `points` fall evenly in chord length or, with
/// `vectors`, in chord length divided by the square roots of the vectors' lengths (so spacing
/// grows with the square root of the local length). Callers alternate sampling and this step.
void ComputeOptimalSamplingParams(double* params, std::size_t count, const double (*points)[3],
                                  const double (*vectors)[3]);

/// Adaptive length of one Bezier piece of degree 1 to 4 (degree + 1 points); other degrees give 0.
/// Pieces are halved depth first until two halves agree with their whole within `tolerance`
/// (scaled by 2^depth), and never below depth 15; a tolerance of 0 or less refines every piece to
/// that depth.
double ComputeBezierCurveLength(const double (*points)[3], unsigned degree, double tolerance);
/// Sum of the adaptive lengths of the curve's Bezier pieces; 0 for a degree outside 1 to 4 or too
/// few control points.
double ComputeBSplineCurveLength(const double (*cvs)[3], unsigned numCVs, const double* knots, unsigned degree,
                                 double tolerance);
/// The same for homogeneous control points: the pieces are cut in all four components and
/// measured on the first three, so the weights take no part in the length.
double ComputeNURBSCurveLength(const double (*cvs)[4], unsigned numCVs, const double* knots, unsigned degree,
                               double tolerance);

/// Sampling rate that gives an old stored sample count over the degree-3 curve: (numSamples - 1)
/// divided by its length at tolerance 1e-4.
double ConvertNumSamplesToSamplingRate(std::uint64_t numSamples, const double (*cvs)[4], const double* knots,
                                       unsigned numCVs);

/// Fits a uniform cubic B-spline of a power-of-two number of spans (at most `maxSpans` when it is
/// at least 1) to `numPoints` >= 2 points, refining coarse to fine until every point but the
/// last lies within `tolerance` of the curve. Results: 3 doubles per CV and numCVs + 2 knots on
/// the domain [0, 1] (k(2) = 0 and k(numCVs-1) = 1 exactly). A coarse level subdivides only while
/// it has at least as many points as the new curve has CVs; finer levels go on from there.
void FitCubicBSpline(std::vector<double>& cvs, std::vector<double>& knots, const double (*points)[3],
                     std::size_t numPoints, std::size_t maxSpans, double tolerance);
/// Least-squares CVs of a cubic B-spline on given knots (numCVs + 2 of them) through values at
/// given parameters, with a small first-difference term that keeps the system solvable when
/// there are fewer values than CVs.
void FitCubicBSplineCVs(double (*cvs)[3], const double* knots, std::size_t numCVs, const double (*values)[3],
                        const double* params, std::size_t numValues);
void FitCubicBSplineCVs(double (*cvs)[2], const double* knots, std::size_t numCVs, const double (*values)[2],
                        const double* params, std::size_t numValues);
void FitCubicBSplineCVs(double* cvs, const double* knots, std::size_t numCVs, const double* values,
                        const double* params, std::size_t numValues);

namespace fitdetail {
/// The first-difference weight of every least-squares step, relative to the mean diagonal of the
/// normal equations.
constexpr double kRegularisation = 1e-4;
/// FitCubicBSpline with the first-difference weight given, and, when `finalParams` is not null,
/// the parameters of the points that the last least-squares step used (one per point).
void FitCubicBSpline(std::vector<double>& cvs, std::vector<double>& knots, const double (*points)[3],
                     std::size_t numPoints, std::size_t maxSpans, double tolerance, double regularisation,
                     std::vector<double>* finalParams);
}  // namespace fitdetail

}  // namespace orvo::trelix
