#include "YmMavoWireCurves.h"

#include <maya/MFnNurbsCurve.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <algorithm>

#include "YMavoFur.h"
#include "YMavoStrand.h"
#include "YMavoWire.h"

namespace YmMavoWireCurves {

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWireCurves";

MStatus reported(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
    return status;
}

}  // namespace

Yvec3<double> toGroom(double x, double y, double z, double w, const Yhmat3<double>& inverse) {
    const Yhvec3<double> h = Yhvec3<double>(x, y, z, w) * inverse;
    return Yvec3<double>(h.x / h.w, h.y / h.w, h.z / h.w);
}

bool offsetAt(const MObject& wireData, const MObject& referenceData, double fraction, const Yhmat3<double>& inverse,
              Yvec3<double>& out) {
    YMavoWire wire;
    wire.wireCurve = wireData;
    wire.referenceCurve = referenceData;
    if (!wire.hasCurves()) return false;
    const MVector d = wire.offset(fraction, false);
    out = y_xformdir(Yvec3<double>(d.x, d.y, d.z), inverse);
    return true;
}

MStatus layAlongStrand(MDagPath& curvePath, const YMavoStrand& strand, bool keepFirst) {
    MStatus status;
    MFnNurbsCurve curve(curvePath, &status);
    if (!reported(status, __LINE__)) return status;
    const int k = curve.numCVs();
    const std::size_t n = strand.numVertices();
    if (k < 2 || n == 0) return MStatus::kFailure;
    const Yhmat3<double>& m = strand.fur().surfaceMatrix();
    const auto world = [&](std::size_t v) {
        const Yvec3<float>& p = strand.vertices()[v];
        const Yhvec3<double> w = Yhvec3<double>(p.x, p.y, p.z, 1.0) * m;
        return MPoint(w.x / w.w, w.y / w.w, w.z / w.w);
    };
    MPoint first;
    if (keepFirst) {
        reported(curve.getCV(0, first, MSpace::kWorld), __LINE__);
        first.cartesianize();
    }
    const MPoint root = world(0);
    MPointArray points;
    for (int i = 0; i < k; ++i) {
        // Proportional mapping; a curve with as many CVs as the strand has vertices goes through each.
        std::size_t v = i == k - 1 ? n - 1 : static_cast<std::size_t>(double(i) * double(n - 1) / double(k - 1));
        v = std::min(v, n - 1);
        points.append(keepFirst ? first + (world(v) - root) : world(v));
    }
    status = reported(curve.setCVs(points, MSpace::kWorld), __LINE__);
    if (!status) return status;
    return reported(curve.updateCurve(), __LINE__);
}

bool equalArcLengthPoints(const MObject& curveObject, std::size_t n, double tolerance, const Yhmat3<double>& inverse,
                          bool cvsForPolyline, std::vector<Yvec3<double>>& out) {
    out.clear();
    if (n < 2) return false;
    MStatus status;
    MFnNurbsCurve curve(curveObject, &status);
    if (!status || curve.numCVs() < 2) return false;
    MDagPath path;
    const bool isNode = curveObject.hasFn(MFn::kDagNode) && MDagPath::getAPathTo(curveObject, path);
    const MSpace::Space space = isNode ? MSpace::kWorld : MSpace::kObject;
    if (isNode) curve.setObject(path);
    if (cvsForPolyline && curve.degree() == 1 && curve.numCVs() == int(n)) {
        MPointArray cvs;
        curve.getCVs(cvs, space);
        for (unsigned i = 0; i < cvs.length(); ++i) out.push_back(toGroom(cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w, inverse));
        return true;
    }
    const double step = curve.length(tolerance) / double(n - 1);
    for (std::size_t i = 0; i < n; ++i) {
        MPoint p;
        curve.getPointAtParam(curve.findParamFromLength(double(i) * step), p, space);
        out.push_back(toGroom(p.x, p.y, p.z, p.w, inverse));
    }
    return true;
}

}  // namespace YmMavoWireCurves
