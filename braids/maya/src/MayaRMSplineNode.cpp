// The spline node: its scalp, the input curve's end points and tangents, and the curve through the
// spline's samples on the scalp surface.
#include "MayaRMSplineNode.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <cstdio>
#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "MayaMeshUtils.h"
#include "core/Mesh.h"
#include "core/Scalp.h"

const MTypeId MayaRMSplineNode::id(0x11B2, 0xFA);

namespace {

MObject s_numSamples;
MObject s_splineIsCubic;
MObject s_lockStartPoint;
MObject s_lockEndPoint;
MObject s_inMesh;
MObject s_inCurve;
MObject s_outCurve;

}  // namespace

class MayaRMSplineNode::Internals {
public:
    MStatus updateScalpGeometry(MDataBlock& data) {
        if (!scalpDirty) return MS::kSuccess;
        orvo::trelix::Mesh& mesh = scalp.editScalpMesh();
        MStatus status;
        MDataHandle handle = data.inputValue(s_inMesh, &status);
        MObject meshData = status ? handle.asMesh() : MObject();
        if (!status || meshData.isNull()) {
            std::printf("input scalp mesh disconnected\n");
            mesh.triangleEdges.clear();
            mesh.edges.clear();
            mesh.setNumVertices(0);
            mesh.setNumTriangles(0);
        } else {
            std::printf("input scalp mesh connected\n");
            ConvertFromMayaMesh(mesh, meshData, nullptr, 0);
        }
        scalpDirty = false;
        return MS::kSuccess;
    }

    MStatus updateCVs(MDataBlock& data) {
        for (double* p : {p0, p1, p2, p3}) p[0] = p[1] = p[2] = 0.0;
        MStatus status;
        MDataHandle handle = data.inputValue(s_inCurve, &status);
        if (!status) return MS::kSuccess;
        MFnNurbsCurve fn(handle.asNurbsCurveTransformed(), &status);
        if (!status) return MS::kSuccess;
        MPointArray cvs;
        fn.getCVs(cvs, MSpace::kObject);
        const unsigned n = cvs.length();
        const auto set = [&](double* p, unsigned k) {
            MPoint c = cvs[k];
            c.cartesianize();
            p[0] = c.x;
            p[1] = c.y;
            p[2] = c.z;
        };
        if (n > 1) {
            set(p0, 0);
            set(p3, n - 1);
        }
        if (n > 3 && data.inputValue(s_splineIsCubic).asBool()) {
            set(p1, 1);
            set(p2, n - 2);
        } else {
            for (int k = 0; k < 3; ++k) {
                p1[k] = p0[k];
                p2[k] = p3[k];
            }
        }
        return MS::kSuccess;
    }

    MStatus computeOutputCurve(MDataBlock& data) {
        const std::uint32_t flags = (data.inputValue(s_lockStartPoint).asBool() ? 1u : 0u) |
                                    (data.inputValue(s_lockEndPoint).asBool() ? 2u : 0u);
        MStatus status;
        MDataHandle countHandle = data.inputValue(s_numSamples, &status);
        if (!status) {
            TRELIX_REPORT(status, "MDataBlock::inputValue");
            return status;
        }
        // The attribute's limits keep the count within 5 to 1000; a count below 1 would leave
        // nothing to draw through.
        const int count = countHandle.asInt();
        const std::size_t m = count > 0 ? static_cast<std::size_t>(count) : 0;
        samples.resize(3 * m, 0.0);
        const double controls[4][3] = {
            {p0[0], p0[1], p0[2]}, {p1[0], p1[1], p1[2]}, {p2[0], p2[1], p2[2]}, {p3[0], p3[1], p3[2]}};
        scalp.computeBezierSpline(reinterpret_cast<double(*)[3]>(samples.data()), m, controls, flags);
        editPoints.clear();
        for (std::size_t k = 0; k < m; ++k)
            editPoints.append(MPoint(samples[3 * k], samples[3 * k + 1], samples[3 * k + 2]));
        MFnNurbsCurveData fnData;
        MObject curveData = fnData.create(&status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNurbsCurveData::create");
            return status;
        }
        MFnNurbsCurve fnCurve;
        fnCurve.createWithEditPoints(editPoints, 3, MFnNurbsCurve::kOpen, false, false, true, curveData,
                                     &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNurbsCurve::createWithEditPoints");
            return status;
        }
        MDataHandle out = data.outputValue(s_outCurve, &status);
        if (!status) {
            TRELIX_REPORT(status, "MDataBlock::outputValue");
            return status;
        }
        if (!(status = out.set(curveData))) {
            TRELIX_REPORT(status, "MDataHandle::set");
            return status;
        }
        out.setClean();
        return MS::kSuccess;
    }

    std::vector<double> samples;
    MPointArray editPoints;
    double p0[3] = {0, 0, 0}, p1[3] = {0, 0, 0}, p2[3] = {0, 0, 0}, p3[3] = {0, 0, 0};
    orvo::trelix::Scalp scalp;
    bool scalpDirty = false;
};

MayaRMSplineNode::MayaRMSplineNode() : m_internals(std::make_unique<Internals>()) {}

MayaRMSplineNode::~MayaRMSplineNode() = default;

void* MayaRMSplineNode::creator() {
    return new MayaRMSplineNode;
}

MTypeId MayaRMSplineNode::getTypeId() {
    return id;
}

MStatus MayaRMSplineNode::initialize() {
    MStatus status;
    const auto add = [&](const MObject& attribute) {
        if (!(status = addAttribute(attribute))) TRELIX_REPORT(status, "MPxNode::addAttribute");
        return bool(status);
    };
    MFnNumericAttribute fn;
    s_numSamples = fn.create("numSamples", "", MFnNumericData::kInt, 10, &status);
    fn.setStorable(true);
    fn.setWritable(true);
    fn.setMin(5);
    fn.setMax(1000);
    if (!add(s_numSamples)) return status;
    const struct {
        MObject* attr;
        const char* name;
        bool value;
    } flags[] = {{&s_splineIsCubic, "splineIsCubic", true},
                 {&s_lockStartPoint, "lockStartPoint", false},
                 {&s_lockEndPoint, "lockEndPoint", false}};
    for (const auto& f : flags) {
        *f.attr = fn.create(f.name, "", MFnNumericData::kBoolean, f.value ? 1.0 : 0.0, &status);
        fn.setStorable(true);
        fn.setWritable(true);
        if (!add(*f.attr)) return status;
    }
    MFnTypedAttribute fnTyped;
    s_inMesh = fnTyped.create("inMesh", "", MFnData::kMesh, MObject::kNullObj, &status);
    fnTyped.setStorable(false);
    fnTyped.setWritable(true);
    if (!add(s_inMesh)) return status;
    s_inCurve = fnTyped.create("inCurve", "", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    fnTyped.setStorable(false);
    fnTyped.setWritable(true);
    if (!add(s_inCurve)) return status;
    s_outCurve = fnTyped.create("outCurve", "", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    fnTyped.setStorable(true);
    fnTyped.setWritable(false);
    if (!add(s_outCurve)) return status;
    for (const MObject* input :
         {&s_numSamples, &s_splineIsCubic, &s_lockStartPoint, &s_lockEndPoint, &s_inMesh, &s_inCurve}) {
        if (!(status = attributeAffects(*input, s_outCurve))) {
            TRELIX_REPORT(status, "MPxNode::attributeAffects");
            return status;
        }
    }
    return MS::kSuccess;
}

MStatus MayaRMSplineNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    if (plug.attribute() == s_inMesh) {
        m_internals->scalpDirty = true;
        affected.append(MPlug(thisMObject(), s_outCurve));
        return MS::kSuccess;
    }
    return MPxNode::setDependentsDirty(plug, affected);
}

MStatus MayaRMSplineNode::compute(const MPlug& plug, MDataBlock& data) {
    if (plug != s_outCurve) return MPxNode::compute(plug, data);
    m_internals->updateScalpGeometry(data);
    m_internals->updateCVs(data);
    return m_internals->computeOutputCurve(data);
}
