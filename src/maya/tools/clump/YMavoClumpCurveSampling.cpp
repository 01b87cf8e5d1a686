#include "YMavoClumpCurveSampling.h"

#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MVector.h>

namespace {
Yvec3<double> toVec(const MPoint& p) {
    return p.w != 0 && p.w != 1 ? Yvec3<double>(p.x / p.w, p.y / p.w, p.z / p.w) : Yvec3<double>(p.x, p.y, p.z);
}
}  // namespace

YMavoClumpCurveSamples yClumpGatherCurve(const MDagPath& curvePath, std::size_t sampleCount, bool wantScale) {
    YMavoClumpCurveSamples out;
    MStatus status;
    MFnNurbsCurve curve(curvePath, &status);
    if (!status) return out;
    out.valid = true;
    double start = 0, end = 0;
    CHECK_MSTATUS(curve.getKnotDomain(start, end));
    MPoint p;
    CHECK_MSTATUS(curve.getPointAtParam(start, p, MSpace::kWorld));
    out.startPoint = toVec(p);
    out.length = curve.length(0.001, &status);
    CHECK_MSTATUS(status);
    if (wantScale) {
        MFnDependencyNode transform(curvePath.transform(&status));
        CHECK_MSTATUS(status);
        const MPlug scaleY = transform.findPlug("scaleY", true, &status);
        CHECK_MSTATUS(status);
        if (status) out.scaleY = scaleY.asDouble();
    }
    const double step = sampleCount > 1 ? 1.0 / double(sampleCount - 1) : 0.0;
    out.points.reserve(sampleCount);
    out.tangents.reserve(sampleCount);
    out.aheadPoints.reserve(sampleCount);
    for (std::size_t i = 0; i < sampleCount; ++i) {
        const double t = curve.findParamFromLength(out.length * step * double(i), &status);
        CHECK_MSTATUS(status);
        CHECK_MSTATUS(curve.getPointAtParam(t, p, MSpace::kWorld));
        out.points.push_back(toVec(p));
        const MVector tangent = curve.tangent(t, MSpace::kWorld, &status);
        CHECK_MSTATUS(status);
        out.tangents.emplace_back(tangent.x, tangent.y, tangent.z);
        // Only a vanishing tangent needs the point further on.
        MPoint ahead = p;
        if (tangent.length() == 0) CHECK_MSTATUS(curve.getPointAtParam(t + (end - start) * 1e-4, ahead, MSpace::kWorld));
        out.aheadPoints.push_back(toVec(ahead));
    }
    return out;
}
