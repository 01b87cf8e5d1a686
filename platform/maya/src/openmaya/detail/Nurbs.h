#pragma once
// The host's B-spline evaluation in Maya's knot convention: numCVs + degree - 1 knots, the two
// outermost knots of the textbook vector left out (they never influence the curve's domain).
#include <maya/MPoint.h>
#include <maya/MVector.h>

#include <string>
#include <vector>

#include "detail/GeometryData.h"

namespace MayaInternal {
namespace nurbs {

constexpr int kMaxDegree = 7;

// Why a curve (or one direction of a surface) cannot be made; empty when it can. `cvs` are the CVs
// along the direction (for a surface, one row), compared for the closed and periodic forms.
std::string checkCurve(const std::vector<MPoint>& cvs, const std::vector<double>& knots, int degree,
                       int form);
// The same checks for a surface, row by row in each direction.
std::string checkSurface(const SurfaceGeom& s);

// Parameter domain [knots[degree - 1], knots[numCVs - 1]].
void domain(const std::vector<double>& knots, int degree, int numCVs, double& start, double& end);

// Point and derivatives up to `order` (at most 2) at u; out[0] is the point.
void curveDerivatives(const CurveGeom& c, double u, int order, MPoint& point, MVector* d1, MVector* d2);
void surfaceDerivatives(const SurfaceGeom& s, double u, double v, MPoint& point, MVector* du, MVector* dv);

// Arc length over [from, to]: adaptive Gauss-Legendre per knot span, refined until halves agree
// within `tolerance`.
double arcLength(const CurveGeom& c, double from, double to, double tolerance);
// The five-point estimates of a span's length that arcLength and paramAtLength have made in this process,
// for the test control that counts the work a measuring takes.
unsigned long long lengthEstimates();
// The parameter whose arc length from the start is `length`, clamped to the domain.
double paramAtLength(const CurveGeom& c, double length, double tolerance);

// A curve through `points` at its knots: chord-length or uniform knots, zero second derivatives at the
// ends of an open curve (and higher ones for higher degrees), a wrapped interpolation for a periodic one.
bool interpolate(const std::vector<MPoint>& points, int degree, int form, bool uniform, CurveGeom& out,
                 std::string& why);

}  // namespace nurbs
}  // namespace MayaInternal
