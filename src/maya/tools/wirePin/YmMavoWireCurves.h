#pragma once

// The wire curves of the wire-pin tool's nodes, on the host's NURBS curves: the deformer's displacement
// per vertex fraction, its hidden reference copy, laying a wire along a strand, and sampling a wire at
// equal arc-length steps in the groom's space.

#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstddef>
#include <vector>

class YMavoStrand;

namespace YmMavoWireCurves {

/// The wire's displacement from its reference at each vertex fraction i/(n − 1): the two curves share
/// their knots, so the reference's parameter at that fraction of its arc length addresses both. Each
/// difference is a world-space direction brought into the groom's space by `inverse` (no translation).
/// False when either is not a curve of at least one span.
bool offsets(const MObject& wire, const MObject& reference, std::size_t n, const Yhmat3<double>& inverse,
             std::vector<Yvec3<double>>& out);
/// The displacement at one fraction, as `offsets` measures it (the form that measures per vertex).
bool offsetAt(const MObject& wire, const MObject& reference, double fraction, const Yhmat3<double>& inverse,
              Yvec3<double>& out);

/// A hidden copy of the curve that feeds `wirePlug`, under the curve's transform, its object-space control
/// points the wire's world-space ones and its knots the wire's; the new shape goes to `shape`.
MStatus makeReference(const MPlug& wirePlug, MObject& shape);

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
