// Strands into Maya NURBS curves, and the conditioning of such curves for the clump and wire tools.
#include "YmMavoHelpers.h"
#include "YmMavoText.h"

#include <maya/MDagModifier.h>
#include <maya/MDoubleArray.h>
#include <maya/MEulerRotation.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTransform.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MSelectionList.h>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "nurbs/Ynunbsc.h"

#include <algorithm>
#include <iostream>
#include <vector>

namespace {

const char* const kThisFile = "src/mayautils/YmMavoHelpers";
constexpr double kLengthTolerance = 0.001;
// checkNurbsCurves rejects lengths below this limit; a curve of exactly 0.1 is accepted.
constexpr double kShortestCurve = 0.1;
constexpr int kFewestCVs = 4;
// Two roots strictly closer than this in world space count as the same root.
constexpr double kSameRoot = 0.01;

// Reports a failed step and hands its status on, so that the caller can carry on with the next one.
MStatus reported(MStatus status, int line) {
    // The line is the caller's __LINE__, so the message points at the step that failed and not at
    // this helper.
    if (!status) status.pAPIerror(kThisFile, line);
    return status;
}

// Turns a homogeneous point into a plain one: (2, 4, 6) with w 2 becomes (1, 2, 3) with w 1. A w
// of 0 is returned unchanged, which avoids dividing by zero.
MPoint cartesian(const MPoint& p) { return p.w != 1.0 && p.w != 0.0 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : p; }

// The two false arguments turn off echoing of the command and its recording for undo.
MStatus runQuietly(const MString& command) { return MGlobal::executeCommand(command, false, false); }

}  // namespace

namespace YmMavoHelpers {

// Builds pointCount + degree - 1 knots, the number Maya expects for a curve. Six points of degree
// 3 have 3 spans and give 0 0 0 1 2 3 3 3, which is 8 knots. The repeated end values make the
// curve start and end on its first and last points. Too few points for the degree, or a degree
// below 1, gives an empty array.
MDoubleArray uniformClampedKnots(int pointCount, int degree) {
    MDoubleArray knots;
    const int spans = pointCount - degree;
    if (spans < 1 || degree < 1) return knots;
    for (int i = 0; i < degree; ++i) knots.append(0.0);
    for (int i = 1; i < spans; ++i) knots.append(double(i));
    for (int i = 0; i < degree; ++i) knots.append(double(spans));
    return knots;
}

void getSamplePointsOnStrand(const YMavoStrand& strand, int count, MPointArray& points) {
    const int n = int(strand.numVertices());
    // Points are appended to whatever the array already holds, and nothing is added for a count of
    // zero or a strand without vertices.
    if (count <= 0 || n < 1) return;
    std::vector<Yvec3<double>> vertices(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) vertices[std::size_t(i)] = Yvec3<double>(strand.vertices()[i]);
    Ynunbsc cubic, linear;
    cubic.centripetalbesselcubicinterp(vertices.data(), n);
    cubic.calcpointsperspan(linear, 3);
    if (!linear.valid()) {
        // Without a valid curve to evaluate, the caller still gets the number of points it asked
        // for, all at the first vertex.
        for (int i = 0; i < count; ++i) points.append(MPoint(vertices[0].x, vertices[0].y, vertices[0].z, 1.0));
        return;
    }
    const double tMin = linear.knots()[linear.degree() - 1];
    const double tMax = linear.knots()[linear.ncv() - 1];
    for (int i = 0; i < count; ++i) {
        // The first sample is handled on its own, which also keeps a count of 1 from dividing by
        // zero. The last one is set to tMax directly, so rounding cannot leave it short of the
        // end.
        double t = i == 0 ? std::min(tMin, tMax) : (i == count - 1 ? tMax : tMin + double(i) / double(count - 1));
        if (t > tMax) t = tMax;
        Yvec3<double> p;
        linear.calcpoint(p, t);
        points.append(MPoint(p.x, p.y, p.z, 1.0));
    }
}

MStatus createNurbsCurveFromStrand(const YMavoStrand& strand, const MString& name, MObject& transform,
                                   MObject& shape, int degree, int sampleCount) {
    MPointArray points;
    // Fewer than two samples means no resampling: the strand's own vertices become the control
    // points.
    if (sampleCount >= 2) {
        getSamplePointsOnStrand(strand, sampleCount, points);
    } else {
        for (std::size_t i = 0; i < strand.numVertices(); ++i) {
            const Yvec3<float>& v = strand.vertices()[i];
            points.append(MPoint(v.x, v.y, v.z, 1.0));
        }
    }
    // Row vector times the fur's matrix; the fourth coordinate is kept as it comes out.
    const Yhmat3<double>& m = strand.fur().surfaceMatrix();
    for (unsigned i = 0; i < points.length(); ++i) {
        const double in[4] = {points[i].x, points[i].y, points[i].z, 1.0};
        double out[4];
        // The fourth input is 1, so row 3 of the matrix is added in full and acts as the
        // translation.
        for (int c = 0; c < 4; ++c) out[c] = in[0] * m(0, c) + in[1] * m(1, c) + in[2] * m(2, c) + in[3] * m(3, c);
        points[i] = MPoint(out[0], out[1], out[2], out[3]);
    }

    MStatus status;
    MFnNurbsCurve curve;
    // With no parent given, Maya makes a new transform above the curve and returns that transform,
    // not the shape. The shape is therefore fetched below as its first child.
    transform = curve.create(points, uniformClampedKnots(int(points.length()), degree), unsigned(degree),
                             MFnNurbsCurve::kOpen, false, false, MObject::kNullObj, &status);
    reported(status, __LINE__);
    if (name.length() > 0) {
        MFnDependencyNode node(transform, &status);
        reported(status, __LINE__);
        node.setName(name, false, &status);
        reported(status, __LINE__);
    }
    MFnDagNode dag(transform, &status);
    reported(status, __LINE__);
    shape = dag.child(0, &status);
    reported(status, __LINE__);

    MFnNumericAttribute numeric;
    MObject lockLength = numeric.create("lockLength", "ll", MFnNumericData::kBoolean, 0.0, &status);
    reported(status, __LINE__);
    numeric.setChannelBox(true);
    MDagModifier modifier;
    status = reported(modifier.addAttribute(shape, lockLength), __LINE__);
    // addAttribute only queues the change; the shape has the attribute after doIt, which runs only
    // if queuing succeeded.
    if (status) status = reported(modifier.doIt(), __LINE__);
    return status;
}

// Only the control points move; the curve keeps its knots and degree. The vertices go in as
// object-space points, without the surfaceMatrix step that createNurbsCurveFromStrand applies.
MStatus reshapeNurbsCurveFromStrand(const YMavoStrand& strand, MObject& curve, int /*degree*/) {
    MStatus status;
    MFnNurbsCurve fn(curve, &status);
    if (!status) return reported(status, __LINE__);
    MPointArray points;
    for (std::size_t i = 0; i < strand.numVertices(); ++i) {
        const Yvec3<float>& v = strand.vertices()[i];
        points.append(MPoint(v.x, v.y, v.z, 1.0));
    }
    status = reported(fn.setCVs(points, MSpace::kObject), __LINE__);
    if (!status) return status;
    // setCVs alone does not tell Maya that the shape has changed; updateCurve does.
    return reported(fn.updateCurve(), __LINE__);
}

// extendCurve works on the selection, so the user's selection is saved, replaced by this curve and
// put back at the end, also when a command fails.
MStatus extendNurbsCurve(MDagPath& curve, double distance) {
    MSelectionList remembered;
    MGlobal::getActiveSelectionList(remembered);
    MStatus status;
    MDagPath transformPath(curve);
    MFnDagNode transform(curve.transform(&status), &status);
    reported(status, __LINE__);
    const MString name = transform.name(&status);
    reported(status, __LINE__);
    // The name goes into the script as a string literal: no node name can end the command.
    status = reported(runQuietly(MString("select -r ") + yMavoMelQuoted(name.asChar()).c_str()), __LINE__);
    if (status) {
        MString command(" extendCurve -cos 0 -ch 0 -em 0 -et 2 -d ");
        command += distance;
        // The -rpo flag makes the result replace the original curve, and -ch 0 above keeps
        // construction history from being added.
        command += " -s 0 -jn true -rmk true -rpo on ";
        status = reported(runQuietly(command), __LINE__);
    }
    MGlobal::setActiveSelectionList(remembered);
    return status;
}

// Shortens the curve at its end by fitting a new one through points spread evenly along the part
// that is kept. There are as many points as the old curve had control points.
MStatus trimNurbsCurve(MDagPath& curve, double distance) {
    MStatus status;
    MFnNurbsCurve fn(curve, &status);
    if (!status) return reported(status, __LINE__);
    const double length = fn.length(kLengthTolerance);
    if (length < distance) {
        std::cout << " ymMavoHelpers error : trimming distance is longer than the length of the curve" << std::endl;
        return MStatus::kFailure;
    }
    const double kept = length - distance;
    const int count = fn.numCVs();
    MPointArray editPoints;
    for (int i = 0; i < count; ++i) {
        // With a length of 10, a distance of 4 and 4 control points, kept is 6 and the points lie
        // at lengths 0, 2, 4 and 6. The test on count avoids dividing by zero.
        const double along = count > 1 ? double(i) * kept / double(count - 1) : 0.0;
        MPoint p;
        reported(fn.getPointAtParam(fn.findParamFromLength(along), p, MSpace::kWorld), __LINE__);
        editPoints.append(p);
    }
    MFnNurbsCurveData dataFn;
    MObject data = dataFn.create(&status);
    reported(status, __LINE__);
    MFnNurbsCurve builder;
    builder.createWithEditPoints(editPoints, unsigned(fn.degree()), fn.form(), false, false, true, data, &status);
    // Curve data that could not be built would leave the shape with no curve: the old one stays.
    if (!reported(status, __LINE__)) return status;
    // The shape takes its geometry from the create plug, so setting the new data there replaces
    // the curve while the node itself stays.
    MPlug create = MFnDependencyNode(curve.node()).findPlug("create", true, &status);
    reported(status, __LINE__);
    return reported(create.setValue(data), __LINE__);
}

// Earlier curves win: a later one is dropped if its root coincides with that of a curve already
// accepted. The output array is cleared first, so it must not be the same object as the input.
MStatus checkNurbsCurves(MDagPathArray& curves, MDagPathArray& accepted) {
    accepted.clear();
    std::vector<MPoint> roots;
    MStatus status;
    for (unsigned i = 0; i < curves.length(); ++i) {
        MFnNurbsCurve fn(curves[i], &status);
        if (!status) continue;
        const MString name = fn.name();
        if (fn.length(kLengthTolerance) < kShortestCurve) {
            yMavoMsg << yMavoWarn << " curve " << name.asChar() << " is too short " << std::endl;
            continue;
        }
        if (fn.numCVs() < kFewestCVs) {
            yMavoMsg << yMavoWarn << " curve " << name.asChar() << " has not sufficient number of control points"
                     << std::endl;
            continue;
        }
        MPoint root;
        fn.getPointAtParam(fn.findParamFromLength(0.0), root, MSpace::kWorld);
        root = cartesian(root);
        bool duplicate = false;
        // Rejected curves leave no root behind. With roots at 0, 0.005 and 0.012 along one axis,
        // the second is dropped for the first, while the third is accepted because only the first
        // is compared.
        for (const MPoint& other : roots) duplicate = duplicate || root.distanceTo(other) < kSameRoot;
        if (duplicate) {
            yMavoMsg << yMavoWarn << " curve " << name.asChar() << " has duplicated root positions with other curves"
                     << std::endl;
            continue;
        }
        accepted.append(curves[i]);
        roots.push_back(root);
    }
    return status;
}

MStatus setCurvePivot(MObject& transform) {
    MStatus status;
    MFnDagNode dag(transform, &status);
    reported(status, __LINE__);
    MDagPath path;
    reported(dag.getPath(path), __LINE__);
    // MFnNurbsCurve needs the path of the shape for world-space queries, so the transform's path
    // is extended down to it.
    reported(path.extendToShape(), __LINE__);
    MFnNurbsCurve curve(path, &status);
    if (!status) return reported(status, __LINE__);
    MPoint root;
    curve.getPointAtParam(curve.findParamFromLength(0.0), root, MSpace::kWorld);
    const std::string transformName = dag.fullPathName().asChar();
    for (const char* pivot : {".scalePivot", ".rotatePivot"}) {
        MString command(" setAttr ");
        // Node path and attribute form one quoted literal. A root at (1, 2, 3) under |curve1 gives
        // setAttr "|curve1.scalePivot" 1 2 3.
        command += yMavoMelQuoted(transformName + pivot).c_str();
        for (double v : {root.x, root.y, root.z}) {
            command += " ";
            command += v;
        }
        status = runQuietly(command);
    }
    return reported(status, __LINE__);
}

// Moves scale and translation into the control points while the rotation stays on the transform.
MStatus freezeCurveTransformation(MDagPath& curve) {
    MStatus status;
    MFnNurbsCurve fn(curve, &status);
    if (!status || fn.typeName() != "nurbsCurve") {
        yMavoMsg << yMavoWarn
                 << "YmMavoHelpers::freezeCurveTransformation() - an invalid curve object is passed " << std::endl;
        return MStatus::kFailure;
    }
    MPointArray cvs;
    // World positions have to be read before the transform is reset below, since they are what
    // carries the old scale and translation over.
    reported(fn.getCVs(cvs, MSpace::kWorld), __LINE__);
    MObject transformObject = curve.transform(&status);
    reported(status, __LINE__);
    MFnTransform transform(transformObject, &status);
    reported(status, __LINE__);
    MEulerRotation rotation;
    reported(transform.getRotation(rotation), __LINE__);
    const MMatrix inverse = rotation.asMatrix().inverse();
    const MPoint pivot = transform.rotatePivot(MSpace::kWorld, &status);
    reported(status, __LINE__);
    for (unsigned i = 0; i < cvs.length(); ++i) {
        const MPoint c = cartesian(cvs[i]);
        // Takes the rotation out about the pivot, because the transform will apply it again. With
        // a quarter turn about z and the pivot at the origin, world point (0, 1, 0) is stored as
        // (1, 0, 0).
        const MVector offset = MVector(c - pivot) * inverse;
        cvs[i] = MPoint(pivot.x + offset.x, pivot.y + offset.y, pivot.z + offset.z, 1.0);
    }
    const double one[3] = {1.0, 1.0, 1.0};
    reported(transform.setScale(one), __LINE__);
    reported(transform.setTranslation(MVector(0.0, 0.0, 0.0), MSpace::kWorld), __LINE__);
    reported(fn.setCVs(cvs, MSpace::kObject), __LINE__);
    status = reported(fn.updateCurve(), __LINE__);
    // Comes last because it reads the root from the curve, which must already have its new points
    // and reset transform.
    setCurvePivot(transformObject);
    return status;
}

}  // namespace YmMavoHelpers
