#include "BraidStandIns.h"

#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>
#include <mayasim/Session.h>

namespace braidstandin {

namespace {

MObject numeric(const char* name, MFnNumericData::Type type, double value) {
    MFnNumericAttribute fn;
    MObject a = fn.create(name, "", type, value);
    fn.setStorable(true);
    fn.setWritable(true);
    return a;
}

MObject typed(const char* name, MFnData::Type type) {
    MFnTypedAttribute fn;
    MObject a = fn.create(name, "", type, MObject::kNullObj);
    fn.setStorable(true);
    return a;
}

class DebrisNode : public MPxLocatorNode {
public:
    static void* creator() { return new DebrisNode; }
    static MStatus initialize() {
        const struct {
            const char* name;
            double value;
        } doubles[] = {{"inDebrisDensity", 0},   {"inDebrisTiltAngle", 0},         {"inDebrisSpinAngle", 0},
                       {"inDebrisMaxDepth", 0},  {"inDebrisScaleMin", 1},          {"inDebrisScaleMax", 1},
                       {"inDebrisScaleDistrBalance", 0}, {"inDebrisScaleDistrBias", 0}};
        for (const auto& d : doubles) addAttribute(numeric(d.name, MFnNumericData::kDouble, d.value));
        addAttribute(numeric("inDebrisRandomSeed", MFnNumericData::kInt, 0));
        // The enumerations are read as 16-bit ints; plain shorts let the tests set any value.
        addAttribute(numeric("inDebrisFrontUpVectors", MFnNumericData::kShort, 8));
        addAttribute(numeric("inDebrisFrontUpFlip", MFnNumericData::kShort, 2));
        addAttribute(typed("inDebrisCurvesPath", MFnData::kString));
        addAttribute(typed("inDebrisPrototypeFilePath", MFnData::kString));
        // What a braid curve's debris connection comes from.
        addAttribute(numeric("DebrisParams", MFnNumericData::kDouble, 0));
        return MStatus::kSuccess;
    }
};

class DeformerNode : public MPxLocatorNode {
public:
    static void* creator() { return new DeformerNode; }

    static MStatus initialize() {
        addAttribute(numeric("inDeformerEnvelope", MFnNumericData::kDouble, 1));
        addAttribute(numeric("inDeformerProfileBias", MFnNumericData::kDouble, 1));
        s_inCounts = typed("inCounts", MFnData::kIntArray);
        s_inRefCVs = typed("inRefCVs", MFnData::kFloatArray);
        s_inCVs = typed("inCVs", MFnData::kFloatArray);
        s_inOffset = numeric("inOffset", MFnNumericData::k3Double, 0);
        s_inMovesAt = numeric("inMovesAt", MFnNumericData::kDouble, 1e9);
        MFnUnitAttribute unit;
        s_inTime = unit.create("inTime", "", MFnUnitAttribute::kTime, 0.0);
        for (MObject* a : {&s_inCounts, &s_inRefCVs, &s_inCVs, &s_inOffset, &s_inMovesAt, &s_inTime}) addAttribute(*a);

        MFnTypedAttribute t;
        s_counts = t.create("FlyAwayGuidesVertexCount", "", MFnData::kIntArray, MObject::kNullObj);
        s_refCVs = t.create("FlyAwayRefGuidesCVs", "", MFnData::kFloatArray, MObject::kNullObj);
        s_cvs = t.create("FlyAwayGuidesCVs", "", MFnData::kFloatArray, MObject::kNullObj);
        MFnNumericAttribute n;
        s_offset = n.create("FlyAwayGuidesOffset", "", MFnNumericData::k3Double, 0);
        MFnCompoundAttribute c;
        s_params = c.create("DeformerParams", "");
        for (MObject* a : {&s_counts, &s_refCVs, &s_cvs, &s_offset}) c.addChild(*a);
        c.setStorable(false);
        c.setWritable(false);
        addAttribute(s_params);
        for (MObject* in : {&s_inCounts, &s_inRefCVs, &s_inCVs, &s_inOffset, &s_inMovesAt, &s_inTime})
            for (MObject* out : {&s_params, &s_counts, &s_refCVs, &s_cvs, &s_offset}) attributeAffects(*in, *out);
        return MStatus::kSuccess;
    }

    MStatus compute(const MPlug& plug, MDataBlock& data) override {
        if (plug != s_params && plug.parent() != s_params) return MStatus::kUnknownParameter;
        const auto copyData = [&](const MObject& from, const MObject& to) {
            MObject value = data.inputValue(from).data();
            data.outputValue(to).setMObject(value);
        };
        copyData(s_inCounts, s_counts);
        copyData(s_inRefCVs, s_refCVs);
        const double frame = data.inputValue(s_inTime).asTime().as(MTime::uiUnit());
        MFloatArray cvs;
        MObject base = data.inputValue(s_inCVs).data();
        MFnFloatArrayData fn;
        if (!base.isNull() && fn.setObject(base)) cvs = fn.array();
        if (frame >= data.inputValue(s_inMovesAt).asDouble())
            for (unsigned int i = 1; i < cvs.length(); i += 3) cvs[i] += 1.0f;
        MFnFloatArrayData out;
        data.outputValue(s_cvs).setMObject(out.create(cvs));
        const double3& offset = data.inputValue(s_inOffset).asDouble3();
        data.outputValue(s_offset).set3Double(offset[0], offset[1], offset[2]);
        for (MObject* a : {&s_params, &s_counts, &s_refCVs, &s_cvs, &s_offset}) data.setClean(*a);
        return MStatus::kSuccess;
    }

    static MObject s_inCounts, s_inRefCVs, s_inCVs, s_inOffset, s_inMovesAt, s_inTime;
    static MObject s_params, s_counts, s_refCVs, s_cvs, s_offset;
};

MObject DeformerNode::s_inCounts, DeformerNode::s_inRefCVs, DeformerNode::s_inCVs, DeformerNode::s_inOffset,
    DeformerNode::s_inMovesAt, DeformerNode::s_inTime;
MObject DeformerNode::s_params, DeformerNode::s_counts, DeformerNode::s_refCVs, DeformerNode::s_cvs,
    DeformerNode::s_offset;

}  // namespace

MStatus registerDebrisNode() {
    return mayasim::registerNode("ymBraidDebris", MTypeId(0x12CF, 0xC3), DebrisNode::creator, DebrisNode::initialize,
                                 MPxNode::kLocatorNode);
}

MStatus registerDeformerNode() {
    return mayasim::registerNode("ymBraidDeformer", MTypeId(0x12CF, 0xDF), DeformerNode::creator,
                                 DeformerNode::initialize, MPxNode::kLocatorNode);
}

}  // namespace braidstandin
