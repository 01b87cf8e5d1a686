#include "YmMavoFieldCurveNode.h"

#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>

namespace {

constexpr const char* kSource = "src/maya/tools/field/YmMavoFieldCurveNode";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kSource, line);
}

}  // namespace

const MString YmMavoFieldCurveNode::typeName("ymMavoFieldCurveNode");
const MTypeId YmMavoFieldCurveNode::id(0x1157, 9);
const MString YmMavoFieldCurveNode::drawClassification("drawdb/geometry/ymFurFieldCurveNode");

MObject YmMavoFieldCurveNode::oa_curveChanged, YmMavoFieldCurveNode::ia_curvePoints,
    YmMavoFieldCurveNode::ia_curveNormals, YmMavoFieldCurveNode::ia_curve, YmMavoFieldCurveNode::ia_angle,
    YmMavoFieldCurveNode::ia_strenth, YmMavoFieldCurveNode::ia_draw;

void* YmMavoFieldCurveNode::creator() {
    return new YmMavoFieldCurveNode;
}

MStatus YmMavoFieldCurveNode::initialize() {
    MStatus status;
    MFnNumericAttribute numeric;
    MFnTypedAttribute typed;
    auto add = [&](const MObject& attribute, int line) {
        report(status, line);
        status = addAttribute(attribute);
        report(status, line);
    };

    oa_curveChanged = numeric.create("curveChanged", "cc", MFnNumericData::kBoolean, 1.0, &status);
    numeric.setConnectable(true);
    numeric.setReadable(true);
    numeric.setWritable(true);
    add(oa_curveChanged, __LINE__);

    ia_curvePoints = typed.create("curvePoints", "cps", MFnData::kVectorArray, MObject::kNullObj, &status);
    typed.setHidden(true);
    typed.setReadable(true);
    typed.setWritable(true);
    add(ia_curvePoints, __LINE__);

    ia_curveNormals = typed.create("curveNormals", "cns", MFnData::kVectorArray, MObject::kNullObj, &status);
    typed.setHidden(true);
    typed.setReadable(true);
    typed.setWritable(true);
    add(ia_curveNormals, __LINE__);

    ia_curve = typed.create("inputCurve", "ic", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    typed.setConnectable(true);
    typed.setReadable(true);
    add(ia_curve, __LINE__);

    ia_angle = numeric.create("tangentAngle", "tag", MFnNumericData::kDouble, 0.0, &status);
    numeric.setMin(-180.0);
    numeric.setMax(180.0);
    numeric.setConnectable(true);
    numeric.setReadable(true);
    numeric.setWritable(true);
    add(ia_angle, __LINE__);

    ia_strenth = numeric.create("boundaryStrength", "bts", MFnNumericData::kDouble, 1.0, &status);
    numeric.setMin(-10.0);
    numeric.setMax(10.0);
    numeric.setConnectable(true);
    numeric.setReadable(true);
    numeric.setWritable(true);
    add(ia_strenth, __LINE__);

    ia_draw = numeric.create("draw", "dw", MFnNumericData::kBoolean, 0.0, &status);
    numeric.setReadable(true);
    numeric.setWritable(true);
    add(ia_draw, __LINE__);

    for (const MObject* input : {&ia_curve, &ia_curvePoints, &ia_curveNormals, &ia_angle, &ia_strenth, &ia_draw})
        report(attributeAffects(*input, oa_curveChanged), __LINE__);
    return status;
}

MStatus YmMavoFieldCurveNode::compute(const MPlug& plug, MDataBlock& data) {
    if (plug != oa_curveChanged) return MStatus::kUnknownParameter;
    MStatus status;
    MDataHandle out = data.outputValue(oa_curveChanged, &status);
    if (!status) return status;
    const bool previous = out.asBool();
    // Reading the curve pulls it up to date; the data itself is read again when sampled.
    data.inputValue(ia_curve, &status).asNurbsCurveTransformed();
    out.set(!previous);
    out.setClean();
    return status;
}

MStatus YmMavoFieldCurveNode::sampleCurve(std::vector<Yvec3<float>>& points, std::size_t count) {
    points.clear();
    m_samplePoints.clear();
    if (count < 2) return MStatus::kInvalidParameter;
    MStatus status;
    MDataBlock data = forceCache();
    const MObject curve = data.inputValue(ia_curve, &status).asNurbsCurveTransformed();
    report(status, __LINE__);
    m_curveObject = curve;
    if (!status || curve.isNull()) return MStatus::kFailure;
    MFnNurbsCurve fn(curve, &status);
    report(status, __LINE__);
    if (!status) return status;
    double start = 0.0, end = 0.0;
    status = fn.getKnotDomain(start, end);
    report(status, __LINE__);
    if (!status) return status;
    const double step = (end - start) / double(count - 1);
    points.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        MPoint p;
        status = fn.getPointAtParam(i + 1 == count ? end : start + double(i) * step, p, MSpace::kObject);
        if (!status) {
            report(status, __LINE__);
            points.clear();
            m_samplePoints.clear();
            return status;
        }
        p.cartesianize();
        points[i] = Yvec3<float>(float(p.x), float(p.y), float(p.z));
        m_samplePoints.append(MVector(p.x, p.y, p.z));
    }
    return MStatus::kSuccess;
}

MStatus YmMavoFieldCurveNode::getMeshByConnections() {
    MStatus status;
    if (m_meshPath.isValid() && m_meshPath.node().apiType() == MFn::kMesh) return MStatus::kSuccess;
    MPlugArray fields;
    MPlug(thisMObject(), oa_curveChanged).destinations(fields, &status);
    report(status, __LINE__);
    if (fields.length() == 0) return MStatus::kSuccess;
    const MFnDependencyNode field(fields[0].node(), &status);
    report(status, __LINE__);
    if (!status) return status;
    MPlugArray furs;
    field.findPlug("furChanged", true, &status).destinations(furs, &status);
    report(status, __LINE__);
    if (furs.length() > 0 && MFnDependencyNode(furs[0].node()).typeName() == YmMavoFurNode::typeName) {
        MObject furNode = furs[0].node();
        status = YmMavoHelpers::findMeshNodeFromFurNode(furNode, m_meshPath);
        report(status, __LINE__);
        return status;
    }
    const MPlug proxy = field.findPlug("fieldInputMesh", true, &status).source(&status);
    report(status, __LINE__);
    if (!proxy.isNull()) {
        status = MDagPath::getAPathTo(proxy.node(), m_meshPath);
        report(status, __LINE__);
    }
    return status;
}
