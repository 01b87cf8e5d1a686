#pragma once
// Geometry on an algebraic sphere u0 + u1 x + u2 y + u3 z + u4 (x² + y² + z²) = 0, stored as
// (u4, u1, u2, u3, u0): projection onto it, transport of vectors and points along it, and cubic
// curves over it. The scalp fits one such sphere per site and lays strands and patches with them.
//
// Heights above the sphere are measured along the unnormalised gradient: p = P + h ∇s(P) for the
// projection P of p. A plane (u4 = 0) works throughout, and the curves then come out flat.
//
// Degenerate input keeps results finite: a point where the gradient vanishes stays where it is; a
// sphere without real points (Δ = |b|² - 4 u4 u0 < 0) projects to the gradient line's extremum
// and takes the straight construction of the curve's control points; transport between opposite
// normals is a half turn about an axis perpendicular to the first normal, and transport next to a
// point without gradient leaves the vector as it is.
#include <cstddef>

namespace orvo::trelix {

/// Moves `point` onto the sphere along its gradient line (radially on a sphere, orthogonally onto
/// a plane).
void ProjectPointToSphere(double point[3], const double sphere[5]);

/// Turns `vector` by the smallest rotation that takes the sphere's normal at `from` to the normal
/// at `to`; its length is kept.
void TransportVector(double vector[3], const double sphere[5], const double from[3], const double to[3]);

/// Carries `point`, riding on `from`, the fraction t of the way along the sphere towards `to`,
/// with the heights of the two ends interpolated.
void TransportPoint(double point[3], const double sphere[5], const double from[3], const double to[3],
                    double t);

/// N >= 2 samples, evenly spaced in arc length (two passes), of the cubic curve over the sphere
/// from p0 with tangent t0 to p1 with tangent t1, following the ends' heights above the sphere.
/// Uses the output as its only scratch.
void ComputeCubicSphericalSpline(double (*out)[3], std::size_t N, const double sphere[5], const double p0[3],
                                 const double p1[3], const double t0[3], const double t1[3]);

}  // namespace orvo::trelix
