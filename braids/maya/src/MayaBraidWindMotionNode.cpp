// The wind-motion node: its inputs, the wind output, the curve velocities and its callbacks.
#include "MayaBraidWindMotionNode.h"

#include <memory>
#include <string>

#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MSceneMessage.h>
#include <maya/MTime.h>

#include "../inc/DynamicAttrUtils.h"
#include "BraidSeeds.h"
#include "MayaBraidUtils.h"
#include "MayaWindMotionUtils.h"
#include "core/WindMotion.h"

const MTypeId MayaBraidWindMotionNode::id(0x12D0, 0x05);
MObject MayaBraidWindMotionNode::s_inMayaTime;

namespace {

enum Input {
    kWindMotionTime,
    kEnvelope,
    kRandomSeed,
    kBearingRange,
    kPitchRange,
    kSpeedMin,
    kSpeedMax,
    kSpeedDistrBalance,
    kSpeedDistrBias,
    kChangeRate,
    kTurbulenceRatio,
    kFiberStiffness,
    kSwayingAmplitude,
    kRelativeMotionScale,
    kSelfCollisionAvoidance,
    kInputCount
};

struct InputRow {
    const char* name;
    MFnNumericData::Type type;
    double defaultValue, min, max;
};

const InputRow kInputs[kInputCount] = {
    {"inWindMotionTime", MFnNumericData::kDouble, 0, kTrelixNoMinimum, kTrelixNoMaximum},
    {"inWindMotionEnvelope", MFnNumericData::kDouble, 1, 0, 1},
    {"inWindRandomSeed", MFnNumericData::kInt, 0, 0, 2147483647},
    {"inWindBearingRange", MFnNumericData::kDouble, 0, 0, 360},
    {"inWindPitchRange", MFnNumericData::kDouble, 0, 0, 180},
    {"inWindSpeedMin", MFnNumericData::kDouble, 0, 0, kTrelixNoMaximum},
    {"inWindSpeedMax", MFnNumericData::kDouble, 10, 0, kTrelixNoMaximum},
    {"inWindSpeedDistrBalance", MFnNumericData::kDouble, 0, -1, 1},
    {"inWindSpeedDistrBias", MFnNumericData::kDouble, 0, -1, 1},
    {"inWindChangeRate", MFnNumericData::kDouble, 0, 0, kTrelixNoMaximum},
    {"inWindTurbulenceRatio", MFnNumericData::kDouble, 1, 0, kTrelixNoMaximum},
    {"inFiberStiffness", MFnNumericData::kDouble, 0.9, 0, 1},
    {"inFiberSwayingAmplitude", MFnNumericData::kDouble, 0, 0, 1},
    {"inWindRelativeMotionScale", MFnNumericData::kDouble, 1, 0, 2},
    {"inWindSelfCollisionAvoidance", MFnNumericData::kDouble, 0.75, 0, 1},
};

MObject s_inputs[kInputCount];
MObject s_inWindDirection;

MayaWindMotionOutputAttr s_windOutput;
std::unique_ptr<CurveVelocitiesNodeAttr> s_velocities;

MCallbackId s_nodeAdded = 0;
MCallbackId s_beforeFileRead = 0;
MCallbackId s_afterFileRead = 0;
bool s_connectWindNodesTime = true;

/// The twelve doubles from the bearing range to the self-collision avoidance, in table order.
double* RecordDouble(orvo::trelix::WindMotionProperties& p, int input) {
    double* const fields[] = {&p.WindBearingRange,    &p.WindPitchRange,          &p.WindSpeedMin,
                              &p.WindSpeedMax,        &p.WindSpeedDistrBalance,   &p.WindSpeedDistrBias,
                              &p.WindChangeRate,      &p.WindTurbulenceRatio,     &p.FiberStiffness,
                              &p.FiberSwayingAmplitude, &p.WindRelativeMotionScale, &p.WindSelfCollisionAvoidance};
    return fields[input - kBearingRange];
}

void SetFlags(MFnAttribute& fn) {
    fn.setStorable(true);
    fn.setWritable(true);
    fn.setKeyable(true);
}

}  // namespace

MayaBraidWindMotionNode::MayaBraidWindMotionNode() : m_cache(std::make_unique<CurveVelocitiesCache>()) {}

MayaBraidWindMotionNode::~MayaBraidWindMotionNode() {
    CurveVelocitiesNodeAttr::DeregisterCallbacks(*m_cache);
    if (m_aboutToDelete) MMessage::removeCallback(m_aboutToDelete);
}

void* MayaBraidWindMotionNode::creator() {
    return new MayaBraidWindMotionNode;
}

MTypeId MayaBraidWindMotionNode::getTypeId() {
    return id;
}

MayaWindMotionOutputAttr& MayaBraidWindMotionNode::GetAllWindMotionAttributes() {
    return s_windOutput;
}

CurveVelocitiesNodeAttr& MayaBraidWindMotionNode::GetAllCurveVelocitiesAttributes() {
    if (!s_velocities) s_velocities = std::make_unique<CurveVelocitiesNodeAttr>(s_inMayaTime);
    return *s_velocities;
}

MStatus MayaBraidWindMotionNode::initialize() {
    MStatus status;
    MFnNumericAttribute fn;
    for (int k = 0; k < kInputCount; ++k) {
        const InputRow& row = kInputs[k];
        s_inputs[k] = fn.create(row.name, "", row.type, row.defaultValue);
        SetFlags(fn);
        SetNumericAttributeLimits(fn, row.min, row.max, kTrelixNoMinimum, kTrelixNoMaximum);
        if (!(status = addAttribute(s_inputs[k]))) {
            TRELIX_REPORT(status, "MPxNode::addAttribute");
            return status;
        }
    }
    MFnUnitAttribute fnUnit;
    s_inMayaTime = fnUnit.create("inMayaTime", "", MFnUnitAttribute::kTime, 0.0);
    SetFlags(fnUnit);
    fnUnit.setHidden(true);
    if (!(status = addAttribute(s_inMayaTime))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    MObject x = fn.create("inWindDirectionX", "dx", MFnNumericData::kDouble, 1.0);
    MObject y = fn.create("inWindDirectionY", "dy", MFnNumericData::kDouble, 0.0);
    MObject z = fn.create("inWindDirectionZ", "dz", MFnNumericData::kDouble, 0.0);
    s_inWindDirection = fn.create("inWindDirection", "", x, y, z);
    SetFlags(fn);
    if (!(status = addAttribute(s_inWindDirection))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    if (!(status = s_windOutput.initialize())) return status;
    // The set binds to the time attribute made above.
    s_velocities = std::make_unique<CurveVelocitiesNodeAttr>(s_inMayaTime);
    if (!(status = s_velocities->initialize())) return status;
    for (int k = 0; k < kInputCount; ++k) s_windOutput.setAttributeAffects(s_inputs[k]);
    s_windOutput.setAttributeAffects(s_inMayaTime);
    s_windOutput.setAttributeAffects(s_inWindDirection);
    return MS::kSuccess;
}

void MayaBraidWindMotionNode::postConstructor() {
    MObject self = thisMObject();
    m_aboutToDelete = MNodeMessage::addNodeAboutToDeleteCallback(self, DeleteConnectedWindMotionAttributes);
    if (CurveVelocitiesNodeAttr::RegisterNodeDirtyPlugCallback(
            self, CurveVelocitiesNodeAttr::UpdateCachedPositionsCallback<MayaBraidWindMotionNode>, *m_cache))
        CurveVelocitiesNodeAttr::RegisterTimeChangedCallback(
            self, CurveVelocitiesNodeAttr::UpdateCachedPositionsTimeCallback<MayaBraidWindMotionNode>, *m_cache);
}

MStatus MayaBraidWindMotionNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    GetAllCurveVelocitiesAttributes().setDependentsDirty(plug, affected, thisMObject());
    return MPxLocatorNode::setDependentsDirty(plug, affected);
}

MStatus MayaBraidWindMotionNode::compute(const MPlug& plug, MDataBlock& data) {
    if (GetAllCurveVelocitiesAttributes().compute(plug, data, *m_cache)) return MS::kSuccess;
    if (!s_windOutput.checkOutputPlug(plug)) return MPxLocatorNode::compute(plug, data);
    orvo::trelix::WindMotionProperties p;
    p.WindMotionEnvelope = data.inputValue(s_inputs[kEnvelope]).asDouble();
    p.WindRandomSeed = data.inputValue(s_inputs[kRandomSeed]).asInt();
    for (int k = kBearingRange; k < kInputCount; ++k) *RecordDouble(p, k) = data.inputValue(s_inputs[k]).asDouble();
    p.WindMotionTime = data.inputValue(s_inMayaTime).asTime().asUnits(MTime::kSeconds);
    const double3& direction = data.inputValue(s_inWindDirection).asDouble3();
    p.WindDirX = direction[0];
    p.WindDirY = direction[1];
    p.WindDirZ = direction[2];
    s_windOutput.setOutputWindMotionProperties(data, p);
    return MS::kSuccess;
}

MStatus MayaBraidWindMotionNode::ConnectCurve(MObject curve, MObject windNode, MDGModifier& modifier) {
    MStatus status = s_windOutput.connectCurve(curve, windNode, modifier);
    if (!status) return status;
    status = GetAllCurveVelocitiesAttributes().connectCurve(curve, windNode, modifier);
    if (!status) return status;
    return MS::kSuccess;
}

MStatus MayaBraidWindMotionNode::DisconnectAllCurves(MObject windNode, MDGModifier& modifier) {
    // The core node elements go first, while the curve attributes that feed them are still there.
    s_windOutput.removeCoreElements(windNode, modifier);
    GetAllCurveVelocitiesAttributes().disconnectAllCurves(windNode, modifier);
    s_windOutput.disconnectAllCurves(windNode, modifier);
    return MS::kSuccess;
}

MStatus MayaBraidWindMotionNode::GetConnectedBraidCurve(MObject& curve, const MObject& windNode) {
    MPlugArray destinations;
    s_windOutput.getOutputPlug(windNode).connectedTo(destinations, false, true);
    if (destinations.length() == 0) return MS::kFailure;
    curve = destinations[0].node();
    return MS::kSuccess;
}

void MayaBraidWindMotionNode::DeleteConnectedWindMotionAttributes(MObject& node, MDGModifier& modifier, void*) {
    // The deletion runs this modifier itself: running it here would delete the node again.
    // A redone deletion runs again the operations the first one queued on this modifier; queueing them a
    // second time would remove elements and attributes already gone and fail the redo.
    if (MGlobal::isRedoing()) return;
    s_windOutput.removeCoreElements(node, modifier, false);
    GetAllCurveVelocitiesAttributes().disconnectAllCurves(node, modifier, false);
    s_windOutput.disconnectAllCurves(node, modifier, false);
}

void MayaBraidWindMotionNode::NodeAddedCallback(MObject& node, void*) {
    if (!s_connectWindNodesTime) return;
    MDagPath path;
    if (!MDagPath::getAPathTo(node, path)) return;
    const MString plugPath = MelQuoted(path.fullPathName() + ".inMayaTime");
    MGlobal::executeCommand("connectAttr time1.outTime " + plugPath, false, false);
    // A node that an undo or redo brings back is the node it was, seed included: only a new node
    // draws one.
    if (MGlobal::isUndoing() || MGlobal::isRedoing()) return;
    const std::int32_t seed = BraidSeedFromCounter(BraidSeedCounter());
    MGlobal::executeCommand("setAttr " + MelQuoted(path.fullPathName() + ".inWindRandomSeed") + " " +
                                MString(std::to_string(seed).c_str()),
                            false, false);
}

void MayaBraidWindMotionNode::BeforeFileReadCallback(void*) {
    s_connectWindNodesTime = false;
}

void MayaBraidWindMotionNode::AfterFileReadCallback(void*) {
    s_connectWindNodesTime = true;
}

void MayaBraidWindMotionNode::RegisterGlobalCallbacks() {
    s_nodeAdded = MDGMessage::addNodeAddedCallback(NodeAddedCallback, "ymBraidWindMotion");
    s_beforeFileRead = MSceneMessage::addCallback(MSceneMessage::kBeforeFileRead, BeforeFileReadCallback);
    s_afterFileRead = MSceneMessage::addCallback(MSceneMessage::kAfterFileRead, AfterFileReadCallback);
}

void MayaBraidWindMotionNode::DeregisterGlobalCallbacks() {
    if (s_afterFileRead) MMessage::removeCallback(s_afterFileRead);
    if (s_beforeFileRead) MMessage::removeCallback(s_beforeFileRead);
    if (s_nodeAdded) MMessage::removeCallback(s_nodeAdded);
    s_afterFileRead = s_beforeFileRead = s_nodeAdded = 0;
}
