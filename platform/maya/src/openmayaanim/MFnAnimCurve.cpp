#include <maya/MDGModifier.h>
#include <maya/MFnAnimCurve.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MIntArray.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

void report(MStatus* status, MStatus value) {
    if (status) *status = value;
}

// The curve type an attribute calls for: time to unitless for numbers, booleans and enums, time to
// distance, angle or time for unit attributes of those kinds.
MFnAnimCurve::AnimCurveType curveTypeFor(const MObject& attribute) {
    if (attribute.hasFn(MFn::kUnitAttribute)) {
        switch (MFnUnitAttribute(attribute).unitType()) {
            case MFnUnitAttribute::kDistance: return MFnAnimCurve::kAnimCurveTL;
            case MFnUnitAttribute::kAngle: return MFnAnimCurve::kAnimCurveTA;
            case MFnUnitAttribute::kTime: return MFnAnimCurve::kAnimCurveTT;
            default: return MFnAnimCurve::kAnimCurveUnknown;
        }
    }
    if (attribute.hasFn(MFn::kNumericAttribute) || attribute.hasFn(MFn::kEnumAttribute))
        return MFnAnimCurve::kAnimCurveTU;
    return MFnAnimCurve::kAnimCurveUnknown;
}

struct Key {
    MTime time;
    double value;
    short in, out;
};

}  // namespace

MFnAnimCurve::MFnAnimCurve(const MPlug& plug, MStatus* ReturnStatus) {
    MStatus status;
    const MPlug source = plug.source(&status);
    if (!status || source.isNull()) {
        report(ReturnStatus, MStatus::kInvalidParameter);
        return;
    }
    attach(source.node(), ReturnStatus);
}

MObject MFnAnimCurve::create(const MPlug& plug, MDGModifier* modifier, MStatus* ReturnStatus) {
    report(ReturnStatus, MStatus::kInvalidParameter);
    if (plug.isNull() || plug.isDestination() || plug.isCompound()) return MObject();
    const MObject attribute = plug.attribute();
    if (!MFnAttribute(attribute).isWritable()) return MObject();
    const AnimCurveType curveType = curveTypeFor(attribute);
    if (curveType != kAnimCurveTU) {
        // Only the time-to-unitless curve is modelled.
        report(ReturnStatus, curveType == kAnimCurveUnknown ? MStatus::kInvalidParameter : MStatus::kNotImplemented);
        return MObject();
    }
    const std::string name = std::string(MFnDependencyNode(plug.node()).name().asChar()) + "_" +
                             MFnAttribute(attribute).name().asChar();
    MStatus status;
    MObject node;
    if (modifier) {
        node = modifier->createNode("animCurveTU", &status);
        if (status) status = modifier->renameNode(node, name.c_str());
        if (status) status = modifier->connect(MFnDependencyNode(node).findPlug("output", false), plug);
    } else {
        MFnDependencyNode fn;
        node = fn.create("animCurveTU", name.c_str(), &status);
        if (status) {
            MDGModifier connect;
            status = connect.connect(fn.findPlug("output", false), plug);
            if (status) status = connect.doIt();
            if (!status) {
                MDGModifier remove;
                remove.deleteNode(node);
                remove.doIt();
            }
        }
    }
    if (!status) {
        report(ReturnStatus, status);
        return MObject();
    }
    fObject = node;
    report(ReturnStatus, MStatus::kSuccess);
    return node;
}

MFnAnimCurve::AnimCurveType MFnAnimCurve::animCurveType(MStatus* ReturnStatus) const {
    report(ReturnStatus, MStatus::kInvalidParameter);
    if (fObject.isNull()) return kAnimCurveUnknown;
    report(ReturnStatus, MStatus::kSuccess);
    return fObject.apiType() == MFn::kAnimCurveTimeToUnitless ? kAnimCurveTU : kAnimCurveUnknown;
}

unsigned int MFnAnimCurve::numKeys(MStatus* ReturnStatus) const {
    report(ReturnStatus, MStatus::kInvalidParameter);
    if (fObject.isNull()) return 0;
    MPlug keys = findPlug("keyTimeValue", false);
    MIntArray indices;
    const unsigned int count = keys.getExistingArrayAttributeIndices(indices);
    report(ReturnStatus, MStatus::kSuccess);
    return count;
}

unsigned int MFnAnimCurve::addKey(const MTime& time, double value, TangentType tangentInType,
                                  TangentType tangentOutType, MAnimCurveChange* change, MStatus* ReturnStatus) {
    report(ReturnStatus, MStatus::kInvalidParameter);
    if (fObject.isNull() || animCurveType() != kAnimCurveTU) return 0;
    const auto evaluated = [](TangentType t) { return t == kTangentLinear || t == kTangentStep; };
    // Undo records of key edits, and tangents other than linear and stepped, are not modelled.
    if (change || !evaluated(tangentInType) || !evaluated(tangentOutType)) {
        report(ReturnStatus, MStatus::kNotImplemented);
        return 0;
    }
    MPlug ktv = findPlug("keyTimeValue", false);
    MPlug ins = findPlug("keyTanInType", false);
    MPlug outs = findPlug("keyTanOutType", false);
    MIntArray indices;
    ktv.getExistingArrayAttributeIndices(indices);
    std::vector<Key> keys;
    for (unsigned int k = 0; k < indices.length(); ++k) {
        const unsigned int at = unsigned(indices[k]);
        const MPlug element = ktv.elementByLogicalIndex(at);
        keys.push_back({element.child(0).asMTime(), element.child(1).asDouble(), ins.elementByLogicalIndex(at).asShort(),
                        outs.elementByLogicalIndex(at).asShort()});
    }
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) { return a.time < b.time; });
    for (const Key& k : keys)
        if (k.time == time) return 0;  // a key at that time already: refused
    const Key added{time, value, short(tangentInType), short(tangentOutType)};
    const auto place = std::upper_bound(keys.begin(), keys.end(), added,
                                        [](const Key& a, const Key& b) { return a.time < b.time; });
    const unsigned int index = unsigned(place - keys.begin());
    keys.insert(place, added);
    for (unsigned int k = 0; k < keys.size(); ++k) {
        const MPlug element = ktv.elementByLogicalIndex(k);
        MStatus s = element.child(0).setValue(keys[k].time);
        if (s) s = element.child(1).setValue(keys[k].value);
        if (s) s = ins.elementByLogicalIndex(k).setValue(keys[k].in);
        if (s) s = outs.elementByLogicalIndex(k).setValue(keys[k].out);
        if (!s) {
            report(ReturnStatus, s);
            return 0;
        }
    }
    report(ReturnStatus, MStatus::kSuccess);
    return index;
}
