#pragma once

// The wire curves of the wire-pin tool's nodes, on the host's NURBS curves: the deformer's displacement in
// the groom's space, laying a wire along a strand, and sampling a wire at equal arc-length steps in the
// groom's space.

#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <vector>

class YMavoStrand;

namespace YmMavoWireCurves {

/// The wire's displacement from its reference at one fraction of the reference's arc length, as the wire
/// measures it, brought into the groom's space by `inverse` as a direction (no translation). False when
/// either is not a curve of at least one span.
bool offsetAt(const MObject& wire, const MObject& reference, double fraction, const Yhmat3<double>& inverse,
              Yvec3<double>& out);

/// Puts the curve's control points through the strand's vertices in world space: CV 0 on the root, the last
/// CV on the tip, CV i in between on the vertex in proportion (never past the tip); then updates the curve.
/// With `keepFirst` the strand's shape is carried to where CV 0 stands instead: CV i := CV 0 + (vertex −
/// root), in world space.
MStatus layAlongStrand(MDagPath& curve, const YMavoStrand& strand, bool keepFirst);

/// n points of the curve at equal steps of its arc length (measured at `tolerance`), in world space, each
/// brought into the groom's space by `inverse` and divided by its weight. A degree-1 curve of exactly n
/// control points gives its control points when `cvsForPolyline` is set. False for no curve or n < 2.
bool equalArcLengthPoints(const MObject& curve, std::size_t n, double tolerance, const Yhmat3<double>& inverse,
                          bool cvsForPolyline, std::vector<Yvec3<double>>& out);

/// A world-space point in the groom's space: times `inverse` as a row vector, then divided by its weight.
Yvec3<double> toGroom(double x, double y, double z, double w, const Yhmat3<double>& inverse);

}  // namespace YmMavoWireCurves
