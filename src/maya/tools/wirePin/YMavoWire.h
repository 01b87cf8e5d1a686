#pragma once

// The wire of a wire deformer and its rest. The two curves share their knots, so one parameter addresses
// corresponding points on both and their difference is how far the wire has moved since it was set up.

#include <maya/MApiNamespace.h>
#include <maya/MDagPath.h>
#include <maya/MDoubleArray.h>
#include <maya/MObject.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>
#include <maya/MVector.h>

#include <cstdint>
#include <unordered_map>

class YMavoWire {
public:
    /// The rest: the hidden copy's shape right after `wireSetup`; from every evaluation on, the rest's
    /// geometry as the deformer holds it (the copy's own-space points, or the wire a deformer made by a
    /// script found at its first evaluation). Null until there is one.
    MObject referenceCurve;
    /// The path of the hidden copy's shape; invalid until `wireSetup`.
    MDagPath referenceCurvePath;
    /// The wire: the curve shape right after `wireSetup`, then the world-space curve data each evaluation reads.
    MObject wireCurve;

    /// Makes the hidden rest copy of the curve shape, under the curve's transform: its own-space control points
    /// are the wire's world-space ones and its knots the wire's, so it compares directly with the world-space
    /// wire the evaluation reads. Edits the graph: for the tool, never from inside an evaluation.
    MStatus wireSetup(MObject& curveNode);
    /// The wire's displacement from its rest at `fraction` of the rest's arc length, in world space. Zero
    /// when either curve is missing or not a curve of at least one span (see `hasCurves`); the second
    /// argument has no effect.
    MVector offset(double fraction, bool unused = false) const;
    /// The parameter of the rest's point closest to `point` (world space); with `report` it goes to the debug
    /// stream. -1 without a rest.
    double correspondingParameter(const MPoint& point, bool report) const;
    /// True when both curves are curves of at least one span, so `offset` measures.
    bool hasCurves() const;

private:
    /// The rest's arc length with the shape it was measured on, and the parameters found along it: the
    /// deformer asks `offset` at the same vertex fractions every evaluation, and the rest changes far
    /// less often than that. Both are measured again whenever the rest's control points, knots, degree or
    /// form differ in any bit. Not for calls from several threads.
    struct MeasuredRest {
        bool measured = false;
        int degree = 0;
        int form = 0;
        MPointArray cvs;
        MDoubleArray knots;
        double length = 0.0;
        // The rest's parameter at each fraction of its length asked so far, by the fraction's bits.
        std::unordered_map<std::uint64_t, double> parameters;
    };
    mutable MeasuredRest m_rest;
    double restLength(const MObject& reference) const;
    // The rest's parameter at `fraction` of its length; false when the curve cannot say.
    bool restParameter(const MFnNurbsCurve& reference, double fraction, double& parameter) const;
};
