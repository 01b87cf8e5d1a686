// The braid controller node: its attributes, the cached curve and the sampling of the root strand.
#include "MayaBraidControlNode.h"

#include <iostream>

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidControlNodeInternals.h"
#include "MayaBraidNodeAttrs.h"
#include "MayaBraidUtils.h"
#include "core/CurveMath.h"
#include "core/Strand.h"

MayaBraidNodeAttrs MayaBraidControlNode::s_braidAttrs;
MObject MayaBraidControlNode::s_inCurve;
MObject MayaBraidControlNode::s_inNormalValues;
MObject MayaBraidControlNode::s_inNormalParams;
MObject MayaBraidControlNode::s_inRadiusValues;
MObject MayaBraidControlNode::s_inRadiusParams;
MObject MayaBraidControlNode::s_radiusStart;
MObject MayaBraidControlNode::s_radiusEnd;
MObject MayaBraidControlNode::s_twistAngleStart;
MObject MayaBraidControlNode::s_cachedCurve;

namespace {

#define CONTROL_CHECK(status, call)        \
    do {                                   \
        if (!(status)) {                   \
            TRELIX_REPORT((status), call); \
            return (status);               \
        }                                  \
    } while (0)

MStatus CreateTyped(MObject& attribute, const char* name, MFnData::Type type, bool writable, bool hidden) {
    MStatus status;
    MFnTypedAttribute fn;
    attribute = fn.create(name, "", type, MObject::kNullObj, &status);
    CONTROL_CHECK(status, "MFnTypedAttribute::create");
    fn.setStorable(false);
    fn.setWritable(writable);
    fn.setHidden(hidden);
    status = MPxNode::addAttribute(attribute);
    CONTROL_CHECK(status, "MPxNode::addAttribute");
    return MS::kSuccess;
}

/// The curve plugs that feed the node's four sample inputs, made on the curve when missing.
bool CurveSamplePlugs(MPlug plugs[4], MObject curve) {
    return GetSampledNormalPlugs(plugs[0], plugs[1], curve, nullptr) &&
           GetSampledRadiusPlugs(plugs[2], plugs[3], curve, nullptr);
}

}  // namespace

// ---------------------------------------------------------------------------------------------
// Internals

MayaBraidControlNode::Internals::Internals(MayaBraidControlNode* node) : owner(node) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) worldTransform[i][j] = i == j ? 1.0f : 0.0f;
    RegisterLiveBraidNode(this);
}

MayaBraidControlNode::Internals::~Internals() {
    DeregisterLiveBraidNode(this);
}

void MayaBraidControlNode::Internals::updateWorldTransform(const MMatrix& matrix) {
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) worldTransform[i][j] = static_cast<float>(matrix(i, j));
}

void MayaBraidControlNode::Internals::copyCurveAttributes(MDataHandle& nValues, MDataHandle& nParams,
                                                          MDataHandle& rValues, MDataHandle& rParams) {
    const MVectorArray normals = MFnVectorArrayData(nValues.data()).array();
    normalValues.resize(3 * std::size_t(normals.length()));
    for (unsigned k = 0; k < normals.length(); ++k) {
        normalValues[3 * k] = normals[k].x;
        normalValues[3 * k + 1] = normals[k].y;
        normalValues[3 * k + 2] = normals[k].z;
    }
    auto copy = [](std::vector<double>& out, MDataHandle& handle) {
        const MDoubleArray values = MFnDoubleArrayData(handle.data()).array();
        out.resize(values.length());
        for (unsigned k = 0; k < values.length(); ++k) out[k] = values[k];
    };
    copy(normalParams, nParams);
    copy(radiusValues, rValues);
    copy(radiusParams, rParams);
}

void MayaBraidControlNode::Internals::generateCurveSamples(orvo::trelix::SampledCurve& curve, MFnNurbsCurve& source) {
    const std::uint32_t n = numSamples;
    curve.setNumSamples(n);
    if (n == 0) return;
    double u0 = 0.0, u1 = 0.0;
    source.getKnotDomain(u0, u1);
    double* params = curve.params();
    const double step = n > 1 ? (u1 - u0) / (n - 1) : 0.0;
    for (std::uint32_t i = 0; i + 1 < n; ++i) params[i] = u0 + i * step;
    params[n - 1] = u1;
    for (int pass = 0; pass < 2; ++pass) {
        double* positions = curve.positions();
        for (std::uint32_t i = 0; i < n; ++i) {
            MPoint p;
            source.getPointAtParam(curve.params()[i], p, MSpace::kObject);
            p.cartesianize();
            positions[3 * i] = p.x;
            positions[3 * i + 1] = p.y;
            positions[3 * i + 2] = p.z;
        }
        curve.updateTangents(0, n);
        curve.updateNormals(nullptr, false, false);
        const std::size_t m = std::min(normalValues.size() / 3, normalParams.size());
        if (m > 0)
            curve.interpolateSampledNormals(m, reinterpret_cast<const double(*)[3]>(normalValues.data()),
                                            normalParams.data());
        const std::size_t k = std::min(radiusValues.size(), radiusParams.size());
        if (k > 0) curve.interpolateSampledRadius(k, radiusValues.data(), radiusParams.data());
        const float taper = (radiusEnd - radiusStart) / float(n > 1 ? n - 1 : 1);
        double* normals = curve.normals();
        double* binormals = curve.binormals();
        for (std::uint32_t i = 0; i < n; ++i) {
            const double factor = double(radiusStart) + double(i) * double(taper);
            for (int c = 0; c < 3; ++c) {
                normals[3 * i + c] *= factor;
                binormals[3 * i + c] *= factor;
            }
        }
        if (pass == 0)
            orvo::trelix::ComputeOptimalSamplingParams(curve.params(), n,
                                                       reinterpret_cast<const double(*)[3]>(curve.positions()),
                                                       reinterpret_cast<const double(*)[3]>(curve.normals()));
    }
}

void MayaBraidControlNode::Internals::initializeRootStrand(orvo::trelix::Strand& strand) {
    if (!hasCurve) {
        strand.setNumSamples(0);
        return;
    }
    MObject data = MPlug(owner->thisMObject(), s_cachedCurve).asMObject();
    MStatus status;
    MFnNurbsCurve fn(data, &status);
    if (status) generateCurveSamples(strand, fn);
}

// ---------------------------------------------------------------------------------------------
// Node

MayaBraidControlNode::MayaBraidControlNode() : m_internals(std::make_unique<Internals>(this)) {}

MayaBraidControlNode::~MayaBraidControlNode() = default;

void* MayaBraidControlNode::creator() {
    return new MayaBraidControlNode;
}

MTypeId MayaBraidControlNode::getTypeId() {
    return MTypeId(0x11B2, 0xFE);
}

MStatus MayaBraidControlNode::initialize() {
    MStatus status = s_braidAttrs.initialize(false, false);
    if (!status) return status;
    struct Input {
        MObject* attribute;
        const char* name;
        MFnData::Type type;
    };
    const Input inputs[] = {
        {&s_inCurve, "inCurve", MFnData::kNurbsCurve},
        {&s_inNormalValues, "inNormalValues", MFnData::kVectorArray},
        {&s_inNormalParams, "inNormalParams", MFnData::kDoubleArray},
        {&s_inRadiusValues, "inRadiusValues", MFnData::kDoubleArray},
        {&s_inRadiusParams, "inRadiusParams", MFnData::kDoubleArray},
    };
    for (const Input& input : inputs) {
        if (!(status = CreateTyped(*input.attribute, input.name, input.type, true, false))) return status;
        // A failure is reported by the call and the declaration goes on.
        s_braidAttrs.setIsAffectedBy(*input.attribute);
    }
    if (!(status = CreateTyped(s_cachedCurve, "cachedCurve", MFnData::kNurbsCurve, false, true))) return status;
    for (const Input& input : inputs) {
        status = attributeAffects(*input.attribute, s_cachedCurve);
        CONTROL_CHECK(status, "MPxNode::attributeAffects");
    }
    const unsigned flags = kAttrStorable | kAttrWritable;
    if (!(status = AddNumericAttribute(s_radiusStart, &s_braidAttrs, "radiusStart", kAttrDouble, flags, 1.0, 0.0)))
        return status;
    if (!(status = AddNumericAttribute(s_radiusEnd, &s_braidAttrs, "radiusEnd", kAttrDouble, flags, 1.0, 0.0)))
        return status;
    return AddNumericAttribute(s_twistAngleStart, &s_braidAttrs, "twistAngleStart", kAttrDouble, flags, 0.0);
}

MStatus MayaBraidControlNode::compute(const MPlug& plug, MDataBlock& data) {
    bool handled = false;
    MStatus status = s_braidAttrs.compute(handled, data, plug, m_internals.get());
    CONTROL_CHECK(status, "MayaBraidNodeAttrs::compute");
    Internals& in = *m_internals;
    if (handled) {
        MDataHandle h = data.inputValue(s_radiusStart, &status);
        CONTROL_CHECK(status, "MDataBlock::inputValue");
        in.radiusStart = static_cast<float>(h.asDouble());
        h = data.inputValue(s_radiusEnd, &status);
        CONTROL_CHECK(status, "MDataBlock::inputValue");
        in.radiusEnd = static_cast<float>(h.asDouble());
        h = data.inputValue(s_twistAngleStart, &status);
        CONTROL_CHECK(status, "MDataBlock::inputValue");
        in.twistAngleStart = static_cast<float>(h.asDouble());
        data.inputValue(s_cachedCurve, &status);
        CONTROL_CHECK(status, "MDataBlock::inputValue");
        return MS::kSuccess;
    }
    if (plug != s_cachedCurve) {
        std::cerr << "[ymTressik] ERROR: MayaBraidControlNode::compute() - unrecognised plug:" << plug.name().asChar()
                  << std::endl;
        return MS::kUnknownParameter;
    }
    MDataHandle curveHandle = data.inputValue(s_inCurve, &status);
    CONTROL_CHECK(status, "MDataBlock::inputValue");
    in.updateWorldTransform(curveHandle.geometryTransformMatrix());
    MDataHandle output = data.outputValue(s_cachedCurve, &status);
    CONTROL_CHECK(status, "MDataBlock::outputValue");
    MObject source = curveHandle.asNurbsCurve();
    MFnNurbsCurve fnSource(source, &status);
    if (source.isNull() || !status) {
        in.hasCurve = false;
        data.setClean(plug);
        return MS::kSuccess;
    }
    MFnNurbsCurveData fnData;
    MObject copy = fnData.create(&status);
    CONTROL_CHECK(status, "MFnNurbsCurveData::create");
    MFnNurbsCurve fnCopy;
    fnCopy.copy(source, copy, &status);
    CONTROL_CHECK(status, "MFnNurbsCurve::copy");
    output.set(copy);
    MDataHandle nValues = data.inputValue(s_inNormalValues, &status);
    CONTROL_CHECK(status, "MDataBlock::inputValue");
    MDataHandle nParams = data.inputValue(s_inNormalParams, &status);
    CONTROL_CHECK(status, "MDataBlock::inputValue");
    MDataHandle rValues = data.inputValue(s_inRadiusValues, &status);
    CONTROL_CHECK(status, "MDataBlock::inputValue");
    MDataHandle rParams = data.inputValue(s_inRadiusParams, &status);
    CONTROL_CHECK(status, "MDataBlock::inputValue");
    in.copyCurveAttributes(nValues, nParams, rValues, rParams);
    in.hasCurve = true;
    data.setClean(plug);
    return MS::kSuccess;
}

MStatus MayaBraidControlNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    if (!asSrc && plug == s_inCurve) {
        std::cout << "curve connection" << std::endl;
        MPlug curvePlugs[4];
        MObject curve = otherPlug.node();
        if (!curve.isNull() && CurveSamplePlugs(curvePlugs, curve)) {
            MObject self = thisMObject();
            MDGModifier modifier;
            modifier.connect(curvePlugs[0], MPlug(self, s_inNormalValues));
            modifier.connect(curvePlugs[1], MPlug(self, s_inNormalParams));
            modifier.connect(curvePlugs[2], MPlug(self, s_inRadiusValues));
            modifier.connect(curvePlugs[3], MPlug(self, s_inRadiusParams));
            modifier.doIt();
        }
    }
    return MPxNode::connectionMade(plug, otherPlug, asSrc);
}

MStatus MayaBraidControlNode::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    const MStatus status = MPxNode::connectionBroken(plug, otherPlug, asSrc);
    if (!asSrc && plug == s_inCurve) {
        std::cout << "curve disconnection" << std::endl;
        MPlug curvePlugs[4];
        MObject curve = otherPlug.node();
        if (!curve.isNull() && CurveSamplePlugs(curvePlugs, curve)) {
            MObject self = thisMObject();
            MDGModifier modifier;
            modifier.disconnect(curvePlugs[0], MPlug(self, s_inNormalValues));
            modifier.disconnect(curvePlugs[1], MPlug(self, s_inNormalParams));
            modifier.disconnect(curvePlugs[2], MPlug(self, s_inRadiusValues));
            modifier.disconnect(curvePlugs[3], MPlug(self, s_inRadiusParams));
            modifier.doIt();
        }
    }
    return status;
}
