#include "MayaWindMotionUtils.h"

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "core/BraidSet.h"

namespace {

struct WindParam {
    const char* name;
    bool isInt;
    double defaultValue, min, max;
};

const WindParam kWindParams[kWindMotionParamCount] = {
    {"WindDirX", false, 1, -1, 1},
    {"WindDirY", false, 0, -1, 1},
    {"WindDirZ", false, 0, -1, 1},
    {"WindMotionTime", false, 0, kTrelixNoMinimum, kTrelixNoMaximum},
    {"WindMotionEnvelope", false, 1, 0, 1},
    {"WindRandomSeed", true, 0, 0, 2147483647},
    {"WindBearingRange", false, 0, 0, 360},
    {"WindPitchRange", false, 0, 0, 180},
    {"WindSpeedMin", false, 0, 0, kTrelixNoMaximum},
    {"WindSpeedMax", false, 10, 0, kTrelixNoMaximum},
    {"WindSpeedDistrBalance", false, 0, -1, 1},
    {"WindSpeedDistrBias", false, 0, -1, 1},
    {"WindChangeRate", false, 0, 0, kTrelixNoMaximum},
    {"WindTurbulenceRatio", false, 1, 0, kTrelixNoMaximum},
    {"FiberStiffness", false, 0.9, 0, 1},
    {"FiberSwayingAmplitude", false, 0, 0, 1},
    {"WindRelativeMotionScale", false, 1, 0, 2},
    {"WindSelfCollisionAvoidance", false, 0.75, 0, 1},
};

enum class Form { Input, Output, Dynamic };

/// The eighteen children and the compound holding them, with the form's flags.
MStatus CreateWindParams(MObject* const* children, MObject& params, Form form) {
    MStatus status;
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) {
        const WindParam& p = kWindParams[k];
        MFnNumericAttribute fn;
        *children[k] = fn.create(p.name, p.name, p.isInt ? MFnNumericData::kInt : MFnNumericData::kDouble,
                                 p.defaultValue, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::create");
            return status;
        }
        fn.setStorable(form == Form::Dynamic);
        fn.setWritable(true);
        if (form == Form::Dynamic) fn.setKeyable(true);
        SetNumericAttributeLimits(fn, p.min, p.max, kTrelixNoMinimum, kTrelixNoMaximum);
    }
    MFnCompoundAttribute fn;
    params = fn.create("WindMotionParams", "WindMotionParams", &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::create");
        return status;
    }
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) {
        status = fn.addChild(*children[k]);
        if (!status) {
            TRELIX_REPORT(status, "MFnCompoundAttribute::addChild");
            return status;
        }
    }
    fn.setStorable(form == Form::Dynamic);
    fn.setWritable(form != Form::Output);
    return MS::kSuccess;
}

MStatus GetWindMotionParamsPlug(MPlug& plug, MObject& curve, MDGModifier* modifier, bool create) {
    MStatus status;
    MFnDependencyNode fn(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    if (create && !fn.hasAttribute("WindMotionParams")) AddDynamicWindMotionAttributes(curve, modifier);
    plug = fn.findPlug("WindMotionParams", false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

}  // namespace

template <bool Input>
MStatus AddStaticWindMotionAttributes(MObject* const* children, MObject& params, MObject* velocities,
                                      MObject* allParams) {
    MStatus status = CreateWindParams(children, params, Input ? Form::Input : Form::Output);
    if (!status) return status;
    MFnCompoundAttribute fnParams(params);
    if (Input && velocities && allParams) {
        MFnTypedAttribute fnVelocities;
        *velocities = fnVelocities.create("CurveVelocities", "", MFnData::kVectorArray, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
            return status;
        }
        fnVelocities.setStorable(false);
        fnVelocities.setWritable(true);
        MFnCompoundAttribute fnAll;
        *allParams = fnAll.create("AllMotionParams", "AllMotionParams", &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnCompoundAttribute::create");
            return status;
        }
        if (!(status = fnAll.addChild(params)) || !(status = fnAll.addChild(*velocities))) {
            TRELIX_REPORT(status, "MFnCompoundAttribute::addChild");
            return status;
        }
        fnAll.setStorable(false);
        fnAll.setWritable(true);
        fnAll.setArray(true);
        fnAll.setHidden(true);
        fnAll.setDisconnectBehavior(MFnAttribute::kDelete);
        status = MPxNode::addAttribute(*allParams);
    } else {
        if (Input) {
            fnParams.setArray(true);
        }
        fnParams.setHidden(true);
        fnParams.setDisconnectBehavior(MFnAttribute::kDelete);
        status = MPxNode::addAttribute(params);
    }
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

template MStatus AddStaticWindMotionAttributes<true>(MObject* const*, MObject&, MObject*, MObject*);
template MStatus AddStaticWindMotionAttributes<false>(MObject* const*, MObject&, MObject*, MObject*);

MStatus AddDynamicWindMotionAttributes(MObject& node, MDGModifier* modifier) {
    MObject objects[kWindMotionParamCount];
    MObject* children[kWindMotionParamCount];
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) children[k] = &objects[k];
    MObject params;
    MStatus status = CreateWindParams(children, params, Form::Dynamic);
    if (!status) return status;
    if (modifier) {
        if ((status = modifier->addAttribute(node, params))) status = modifier->doIt();
    } else {
        MFnDependencyNode fn(node, &status);
        if (status) status = fn.addAttribute(params);
    }
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
    return status;
}

MStatus GetCurveVelocitiesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier, bool create) {
    MStatus status;
    MFnDependencyNode fn(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    if (create && !fn.hasAttribute("CurveVelocities")) {
        MFnTypedAttribute fnAttr;
        MObject attribute = fnAttr.create("CurveVelocities", "", MFnData::kVectorArray, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
        } else {
            fnAttr.setStorable(true);
            fnAttr.setWritable(true);
            fnAttr.setKeyable(true);
            if (modifier) {
                if ((status = modifier->addAttribute(curve, attribute))) status = modifier->doIt();
            } else {
                status = fn.addAttribute(attribute);
            }
            if (!status) TRELIX_REPORT(status, "AddAttribute");
        }
    }
    plug = fn.findPlug("CurveVelocities", false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

// ---------------------------------------------------------------------------------------------

MayaWindMotionInputAttr::MayaWindMotionInputAttr() : m_attrs(new MObject[21]) {}
MayaWindMotionInputAttr::~MayaWindMotionInputAttr() { delete[] m_attrs; }

MStatus MayaWindMotionInputAttr::initialize() {
    MObject* children[kWindMotionParamCount];
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) children[k] = &m_attrs[k];
    const MStatus status = AddStaticWindMotionAttributes<true>(children, m_attrs[18], &m_attrs[19], &m_attrs[20]);
    if (!status) TRELIX_REPORT(status, "AddStaticWindMotionAttributes");
    return status;
}

MArrayDataHandle MayaWindMotionInputAttr::getInputWindMotionHandle(MStatus&, MDataBlock& block) const {
    return block.inputArrayValue(m_attrs[20]);
}

bool MayaWindMotionInputAttr::checkDirtyPlug(unsigned& index, const MPlug& plug) const {
    MPlug taken = plug;
    while (taken.isChild()) taken = taken.parent();
    index = 0xFFFFFFFFu;
    if (taken.isElement()) {
        index = taken.logicalIndex();
        taken = taken.array();
    }
    return taken.attribute() == m_attrs[20];
}

bool MayaWindMotionInputAttr::isElementFed(const MObject& node, unsigned index) const {
    MStatus status;
    const MPlug element = MPlug(node, m_attrs[20]).elementByLogicalIndex(index, &status);
    return status && element.child(m_attrs[18]).isDestination();
}

bool MayaWindMotionInputAttr::getInputWindMotionProperties(orvo::trelix::WindMotionData& data,
                                                           MArrayDataHandle& handle) const {
    MDataHandle element = handle.inputValue();
    MDataHandle params = element.child(m_attrs[18]);
    orvo::trelix::WindMotionProperties& p = data.properties;
    double* const doubles[kWindMotionParamCount] = {
        &p.WindDirX, &p.WindDirY, &p.WindDirZ, &p.WindMotionTime, &p.WindMotionEnvelope, nullptr,
        &p.WindBearingRange, &p.WindPitchRange, &p.WindSpeedMin, &p.WindSpeedMax, &p.WindSpeedDistrBalance,
        &p.WindSpeedDistrBias, &p.WindChangeRate, &p.WindTurbulenceRatio, &p.FiberStiffness,
        &p.FiberSwayingAmplitude, &p.WindRelativeMotionScale, &p.WindSelfCollisionAvoidance};
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) {
        if (doubles[k])
            *doubles[k] = params.child(m_attrs[k]).asDouble();
        else
            p.WindRandomSeed = params.child(m_attrs[k]).asInt();
    }
    const MObject velocities = element.child(m_attrs[19]).data();
    data.curveVelocities.clear();
    if (!velocities.isNull()) {
        const MVectorArray vectors = MFnVectorArrayData(velocities).array();
        data.curveVelocities.reserve(3 * std::size_t(vectors.length()));
        for (unsigned k = 0; k < vectors.length(); ++k)
            for (int a = 0; a < 3; ++a) data.curveVelocities.push_back(vectors[k][a]);
    }
    return true;
}

MStatus MayaWindMotionInputAttr::connectCurve(MObject curve, MObject braidNode, unsigned index,
                                              MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnCurve(curve, &status);
    MPlugArray connected;
    if (!status || !fnCurve.getConnections(connected)) return MS::kSuccess;
    bool driven = false;
    for (unsigned k = 0; k < connected.length() && !driven; ++k) {
        if (MFnAttribute(connected[k].attribute()).name() != "WindMotionParams") continue;
        MPlugArray sources;
        connected[k].connectedTo(sources, true, false);
        driven = sources.length() != 0;
    }
    // Only curves whose wind a wind-motion node drives are wired into the braid node.
    if (!driven) return MS::kSuccess;
    MPlug params, velocities;
    if (!(status = GetWindMotionParamsPlug(params, curve, &modifier, true))) return status;
    if (!(status = GetCurveVelocitiesPlug(velocities, curve, &modifier, true))) return status;
    MFnDependencyNode fnNode(braidNode, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    MPlug all = fnNode.findPlug("AllMotionParams", false, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MPlug element = all.elementByLogicalIndex(index, &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
        return status;
    }
    if (!(status = modifier.connect(params, element.child(m_attrs[18])))) {
        TRELIX_REPORT(status, "MDGModifier::connect");
        return status;
    }
    if (!(status = modifier.connect(velocities, element.child(m_attrs[19])))) {
        TRELIX_REPORT(status, "MDGModifier::connect");
        return status;
    }
    return MS::kSuccess;
}

bool MayaWindMotionInputAttr::GetCurveElement(MPlug& element, MObject curve) {
    MObject coreNode;
    unsigned braid = 0;
    if (!MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, braid, curve)) return false;
    MStatus status;
    MPlug all = MFnDependencyNode(coreNode).findPlug("AllMotionParams", false, &status);
    if (!status) return false;
    MIntArray present;
    all.getExistingArrayAttributeIndices(present);
    for (unsigned k = 0; k < present.length(); ++k)
        if (present[k] == static_cast<int>(braid)) {
            element = all.elementByLogicalIndex(braid, &status);
            return status == MS::kSuccess;
        }
    return false;
}

MStatus MayaWindMotionInputAttr::disconnectCurve(MObject curve, MObject braidNode, unsigned index,
                                                 MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnNode(braidNode, &status);
    MPlug all = status ? fnNode.findPlug("AllMotionParams", false, &status) : MPlug();
    MPlug element = status ? all.elementByLogicalIndex(index, &status) : MPlug();
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MPlug params, velocities;
    MPlug elementParams = element.child(m_attrs[18]), elementVelocities = element.child(m_attrs[19]);
    if (GetWindMotionParamsPlug(params, curve, nullptr, false) && elementParams.isConnected())
        modifier.disconnect(params, elementParams);
    if (GetCurveVelocitiesPlug(velocities, curve, &modifier, false) && elementVelocities.isConnected())
        modifier.disconnect(velocities, elementVelocities);
    return MS::kSuccess;
}

// ---------------------------------------------------------------------------------------------

MayaWindMotionOutputAttr::MayaWindMotionOutputAttr() : m_attrs(new MObject[19]) {}
MayaWindMotionOutputAttr::~MayaWindMotionOutputAttr() { delete[] m_attrs; }

MStatus MayaWindMotionOutputAttr::initialize() {
    MObject* children[kWindMotionParamCount];
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) children[k] = &m_attrs[k];
    const MStatus status = AddStaticWindMotionAttributes<false>(children, m_attrs[18], nullptr, nullptr);
    if (!status) TRELIX_REPORT(status, "AddStaticWindMotionAttributes");
    return status;
}

MStatus MayaWindMotionOutputAttr::setAttributeAffects(const MObject& input) {
    return MPxNode::attributeAffects(input, m_attrs[18]);
}

MPlug MayaWindMotionOutputAttr::getOutputPlug(MObject node) const { return MPlug(node, m_attrs[18]); }

bool MayaWindMotionOutputAttr::checkOutputPlug(const MPlug& plug) const {
    const MPlug taken = plug.isChild() ? plug.parent() : plug;
    return taken.attribute() == m_attrs[18];
}

void MayaWindMotionOutputAttr::setOutputWindMotionProperties(MDataBlock& block,
                                                             const orvo::trelix::WindMotionProperties& p) const {
    MDataHandle params = block.outputValue(m_attrs[18]);
    const double doubles[kWindMotionParamCount] = {
        p.WindDirX, p.WindDirY, p.WindDirZ, p.WindMotionTime, p.WindMotionEnvelope, 0.0,
        p.WindBearingRange, p.WindPitchRange, p.WindSpeedMin, p.WindSpeedMax, p.WindSpeedDistrBalance,
        p.WindSpeedDistrBias, p.WindChangeRate, p.WindTurbulenceRatio, p.FiberStiffness,
        p.FiberSwayingAmplitude, p.WindRelativeMotionScale, p.WindSelfCollisionAvoidance};
    for (unsigned k = 0; k < kWindMotionParamCount; ++k) {
        MDataHandle child = params.child(m_attrs[k]);
        if (k == 5)
            child.set(static_cast<int>(p.WindRandomSeed));
        else
            child.set(doubles[k]);
        child.setClean();
    }
}

MStatus MayaWindMotionOutputAttr::connectCurve(MObject curve, MObject windNode, MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnNode(windNode, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    MPlug output = fnNode.findPlug("WindMotionParams", false, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MPlug input;
    if (!(status = GetWindMotionParamsPlug(input, curve, &modifier, true))) return status;
    if (!(status = modifier.connect(output, input))) return status;
    if (!(status = modifier.doIt())) return status;
    MObject coreNode;
    unsigned braid = 0;
    if (!MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, braid, curve)) return MS::kSuccess;
    return MayaBraidCoreNode::GetAllWindMotionAttributes().connectCurve(curve, coreNode, braid, modifier);
}

MStatus MayaWindMotionOutputAttr::removeCoreElements(MObject windNode, MDGModifier& modifier, bool run) {
    MStatus status;
    MPlugArray destinations;
    getOutputPlug(windNode).connectedTo(destinations, false, true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::connectedTo");
        return status;
    }
    for (unsigned k = 0; k < destinations.length(); ++k) {
        MPlug element;
        if (!MayaWindMotionInputAttr::GetCurveElement(element, destinations[k].node())) continue;
        if (!(status = modifier.removeMultiInstance(element, true))) {
            TRELIX_REPORT(status, "MDGModifier::removeMultiInstance");
            return status;
        }
    }
    if (run && !(status = modifier.doIt())) {
        TRELIX_REPORT(status, "MDGModifier::doIt");
        return status;
    }
    return MS::kSuccess;
}

MStatus MayaWindMotionOutputAttr::disconnectAllCurves(MObject windNode, MDGModifier& modifier, bool run) {
    return RemoveDrivenAttributes(getOutputPlug(windNode), modifier, run);
}
