#include "MayaDebrisUtils.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "core/BraidSet.h"
#include "core/BraidSettings.h"

namespace {

using orvo::trelix::BraidSettingRow;

// The children's order is the order of the braid library's record: its eight numeric rows, then
// the frame-and-seed word, then the prototype file path.
const BraidSettingRow kFrameAndSeedRow = {"DebrisFrameAndSeed", true, 0, 0, 2147483647,
                                          orvo::trelix::kBraidSettingNoMaximum};
static_assert(orvo::trelix::kDebrisPropertyRowCount + 2 == kDebrisParamCount);

const BraidSettingRow& DebrisParamRow(unsigned k) {
    return k < orvo::trelix::kDebrisPropertyRowCount ? orvo::trelix::kDebrisPropertyRows[k] : kFrameAndSeedRow;
}

const char* const kPrototypeFilePath = "DebrisPrototypeFilePath";
const char* const kDebrisParamsName = "DebrisParams";
const char* const kInDebrisParamsName = "inDebrisParams";
/// The input set's `connectCurve` wires at most this many slots of one curve.
constexpr unsigned kMaxCurveDebrisSlots = 64;

enum class Form { Input, Output, Dynamic };

/// The record's eight doubles in table order.
double* Doubles(orvo::trelix::DebrisProperties& p, unsigned k) {
    double* field = nullptr;
    unsigned n = 0;
    orvo::trelix::VisitDebrisProperties(p, [&](const BraidSettingRow&, double& f) {
        if (n++ == k) field = &f;
    });
    return field;
}

/// The ten children (named with `suffix`) and their compound, with the form's flags. Only the
/// compound's creation is checked: a child that cannot be made shows up when it is added.
MStatus CreateDebrisParams(MObject* const* children, MObject& compound, Form form, const std::string& suffix) {
    MStatus status;
    const bool dynamic = form == Form::Dynamic;
    for (unsigned k = 0; k + 1 < kDebrisParamCount; ++k) {
        const BraidSettingRow& p = DebrisParamRow(k);
        MFnNumericAttribute fn;
        *children[k] = fn.create((p.name + suffix).c_str(), "", p.integral ? MFnNumericData::kInt : MFnNumericData::kDouble,
                                 p.defaultValue);
        fn.setStorable(dynamic);
        fn.setWritable(true);
        if (dynamic) fn.setKeyable(true);
        SetNumericAttributeLimits(fn, p.min, p.max, kTrelixNoMinimum, kTrelixNoMaximum);
    }
    {
        MFnTypedAttribute fn;
        *children[kDebrisParamCount - 1] =
            fn.create((kPrototypeFilePath + suffix).c_str(), "", MFnData::kString, MObject::kNullObj);
        fn.setStorable(dynamic);
        fn.setWritable(true);
        if (dynamic) fn.setKeyable(true);
    }
    MFnCompoundAttribute fn;
    compound = fn.create((kDebrisParamsName + suffix).c_str(), "", &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::create");
        return status;
    }
    for (unsigned k = 0; k < kDebrisParamCount; ++k) {
        status = fn.addChild(*children[k]);
        if (!status) {
            TRELIX_REPORT(status, "MFnCompoundAttribute::addChild");
            return status;
        }
    }
    fn.setStorable(dynamic);
    fn.setWritable(form != Form::Output);
    if (!dynamic) {
        fn.setArray(form == Form::Input);
        fn.setHidden(true);
        fn.setDisconnectBehavior(MFnAttribute::kDelete);
    }
    return MS::kSuccess;
}

std::string SlotName(unsigned slot) { return std::string(kDebrisParamsName) + std::to_string(slot); }

/// The curve's plug `DebrisParams<slot>`; the failure is reported.
MStatus FindCurveSlotPlug(MPlug& plug, MObject curve, unsigned slot) {
    MStatus status;
    MFnDependencyNode fn(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    plug = fn.findPlug(SlotName(slot).c_str(), false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

bool HasIncoming(const MPlug& plug) {
    MPlugArray sources;
    plug.connectedTo(sources, true, false);
    return sources.length() != 0;
}

/// The curve's full path for messages, or its name.
MString CurveName(const MObject& curve) {
    MDagPath path;
    return MDagPath::getAPathTo(curve, path) ? path.fullPathName() : MFnDependencyNode(curve).name();
}

}  // namespace

bool MayaDebrisInputAttr::parseSlotName(const MString& name, unsigned& slot) {
    static const char kPrefix[] = "DebrisParams";
    const char* text = name.asChar();
    if (std::strncmp(text, kPrefix, sizeof kPrefix - 1) != 0) return false;
    const char* digits = text + sizeof kPrefix - 1;
    if (*digits == '\0') return false;
    // Digits only (no sign or blank), and a number past 32 bits is held at the largest, so that it
    // is refused as past the last slot instead of wrapping to a low one.
    std::uint64_t value = 0;
    for (const char* c = digits; *c; ++c) {
        if (*c < '0' || *c > '9') return false;
        value = std::min<std::uint64_t>(value * 10 + std::uint64_t(*c - '0'), 0xFFFFFFFFu);
    }
    slot = unsigned(value);
    return true;
}

template <bool Input>
MStatus AddStaticDebrisAttributes(MObject& density, MObject& tiltAngle, MObject& spinAngle, MObject& maxDepth,
                                  MObject& scaleMin, MObject& scaleMax, MObject& scaleDistrBalance,
                                  MObject& scaleDistrBias, MObject& frameAndSeed, MObject& prototypeFilePath,
                                  MObject& compound) {
    MObject* const children[kDebrisParamCount] = {&density,  &tiltAngle,         &spinAngle,      &maxDepth,
                                                  &scaleMin, &scaleMax,          &scaleDistrBalance,
                                                  &scaleDistrBias, &frameAndSeed, &prototypeFilePath};
    MStatus status = CreateDebrisParams(children, compound, Input ? Form::Input : Form::Output, "");
    if (!status) return status;
    status = MPxNode::addAttribute(compound);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

template MStatus AddStaticDebrisAttributes<false>(MObject&, MObject&, MObject&, MObject&, MObject&, MObject&, MObject&,
                                                  MObject&, MObject&, MObject&, MObject&);

MStatus AddDynamicDebrisAttributes(MObject& curve, unsigned int slot, MDGModifier* modifier) {
    MObject objects[kDebrisParamCount];
    MObject* children[kDebrisParamCount];
    for (unsigned k = 0; k < kDebrisParamCount; ++k) children[k] = &objects[k];
    MObject compound;
    MStatus status = CreateDebrisParams(children, compound, Form::Dynamic, std::to_string(slot));
    if (!status) return status;
    if (modifier) {
        if ((status = modifier->addAttribute(curve, compound))) status = modifier->doIt();
    } else {
        MFnDependencyNode fn(curve, &status);
        if (status) status = fn.addAttribute(compound);
    }
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
    return status;
}

class MayaDebrisInputAttr::Internals {
public:
    /// The ten children, `DebrisParams`, `inDebrisParams`.
    mutable MObject attrs[kDebrisParamCount + 2];

    MStatus connectDebrisRange(MObject curve, MObject coreNode, unsigned int curveIndex, const unsigned int* slots,
                               std::size_t count, MDGModifier& modifier) const;
    /// Queues the disconnection of every slot attribute of the curve from curve element
    /// `curveIndex` of the core node's slots.
    MStatus disconnectCurveSlots(MObject curve, MObject coreNode, unsigned int curveIndex,
                                 MDGModifier& modifier) const;

private:
    /// `inDebrisParams` on the core node; the failure is reported.
    MStatus findInput(MPlug& plug, MObject coreNode) const;
    /// Element `curveIndex` of `DebrisParams` inside element `slot` of `inDebrisParams`.
    MStatus findTarget(MPlug& target, const MPlug& input, unsigned slot, unsigned curveIndex) const;
};

// ---------------------------------------------------------------------------------------------
// Output form

MayaDebrisOutputAttr::MayaDebrisOutputAttr() : m_attrs(new MObject[kDebrisParamCount + 1]) {}
MayaDebrisOutputAttr::~MayaDebrisOutputAttr() { delete[] m_attrs; }

MStatus MayaDebrisOutputAttr::initialize() {
    MObject* a = m_attrs;
    return AddStaticDebrisAttributes<false>(a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10]);
}

void MayaDebrisOutputAttr::setOutputDebrisProperties(MDataBlock& data, const orvo::trelix::DebrisProperties& properties,
                                                     const MString& prototypeFilePath) const {
    MDataHandle params = data.outputValue(m_attrs[kDebrisParamCount]);
    orvo::trelix::DebrisProperties p = properties;
    for (unsigned k = 0; k < kDebrisParamCount; ++k) {
        MDataHandle child = params.child(m_attrs[k]);
        if (k < 8)
            child.set(*Doubles(p, k));
        else if (k == 8)
            child.set(static_cast<int>(p.DebrisFrameAndSeed));
        else
            child.set(prototypeFilePath);
        child.setClean();
    }
}

MStatus MayaDebrisOutputAttr::setAttributeAffects(const MObject& attribute) const {
    return MPxNode::attributeAffects(attribute, m_attrs[kDebrisParamCount]);
}

MPlug MayaDebrisOutputAttr::getOutputPlug(MObject node) const { return MPlug(node, m_attrs[kDebrisParamCount]); }

bool MayaDebrisOutputAttr::checkOutputPlug(const MPlug& plug) const {
    const MPlug taken = plug.isChild() ? plug.parent() : plug;
    return taken.attribute() == m_attrs[kDebrisParamCount];
}

MStatus MayaDebrisOutputAttr::connectCurve(MObject curve, MObject debrisNode, MDGModifier& modifier) const {
    MStatus status;
    MFnDependencyNode fnNode(debrisNode, &status);
    MPlug output = status ? fnNode.findPlug(kDebrisParamsName, false, &status) : MPlug();
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MFnDependencyNode fnCurve(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    unsigned slot = 0;
    MPlug input;
    for (;; ++slot) {
        if (slot >= MayaDebrisInputAttr::kMaxDebrisSlots) {
            MGlobal::displayError("ymBraidCore: curve '" + CurveName(curve) + "' has no free debris slot left");
            return MS::kFailure;
        }
        if (!fnCurve.hasAttribute(SlotName(slot).c_str())) AddDynamicDebrisAttributes(curve, slot, &modifier);
        if (!(status = FindCurveSlotPlug(input, curve, slot))) return status;
        if (!HasIncoming(input)) break;
    }
    if (!(status = modifier.connect(output, input))) return status;
    if (!(status = modifier.doIt())) return status;
    MObject coreNode;
    unsigned curveIndex = 0;
    if (!MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, curveIndex, curve)) return MS::kSuccess;
    return MayaBraidCoreNode::GetAllDebrisAttributes().internals().connectDebrisRange(curve, coreNode, curveIndex,
                                                                                       &slot, 1, modifier);
}

MStatus MayaDebrisOutputAttr::disconnectAllCurves(MObject debrisNode, MDGModifier& modifier, bool run) const {
    return RemoveDrivenAttributes(getOutputPlug(debrisNode), modifier, run);
}

// ---------------------------------------------------------------------------------------------
// Input form


MStatus MayaDebrisInputAttr::Internals::findInput(MPlug& plug, MObject coreNode) const {
    MStatus status;
    MFnDependencyNode fn(coreNode, &status);
    if (status) plug = fn.findPlug(attrs[kDebrisParamCount + 1], false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

MStatus MayaDebrisInputAttr::Internals::findTarget(MPlug& target, const MPlug& input, unsigned slot,
                                                   unsigned curveIndex) const {
    MStatus status;
    MPlug element = input.elementByLogicalIndex(slot, &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
        return status;
    }
    MPlug curves = element.child(attrs[kDebrisParamCount], &status);
    if (!status) {
        TRELIX_REPORT(status, "MPlug::child");
        return status;
    }
    target = curves.elementByLogicalIndex(curveIndex, &status);
    if (!status) TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
    return status;
}

MStatus MayaDebrisInputAttr::Internals::connectDebrisRange(MObject curve, MObject coreNode, unsigned int curveIndex,
                                                           const unsigned int* slots, std::size_t count,
                                                           MDGModifier& modifier) const {
    MPlug input;
    MStatus status = findInput(input, coreNode);
    if (!status) return status;
    for (std::size_t k = 0; k < count; ++k) {
        const unsigned slot = slots[k];
        MFnDependencyNode fnCurve(curve, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
            continue;
        }
        if (!fnCurve.hasAttribute(SlotName(slot).c_str())) AddDynamicDebrisAttributes(curve, slot, &modifier);
        MPlug source;
        if (!FindCurveSlotPlug(source, curve, slot)) continue;
        MPlug target;
        if (!(status = findTarget(target, input, slot, curveIndex))) return status;
        // A slot that already feeds its element (a freed slot taken by another debris node) stays
        // as it is: connecting it again would fail the caller's whole modifier run.
        MPlugArray fed;
        target.connectedTo(fed, true, false);
        if (fed.length() == 1 && fed[0] == source) continue;
        if (!(status = modifier.connect(source, target))) {
            TRELIX_REPORT(status, "MDGModifier::connect");
            return status;
        }
    }
    return MS::kSuccess;
}

MStatus MayaDebrisInputAttr::Internals::disconnectCurveSlots(MObject curve, MObject coreNode, unsigned int curveIndex,
                                                             MDGModifier& modifier) const {
    MPlug input;
    MStatus status = findInput(input, coreNode);
    if (!status) return status;
    // The curve's own slot attributes that feed anything, not every number up to the core node's
    // highest slot: a scene may name any slot, and most numbers below it are not the curve's.
    MFnDependencyNode fnCurve(curve, &status);
    MPlugArray connected;
    if (!status || !fnCurve.getConnections(connected)) return MS::kSuccess;
    for (unsigned k = 0; k < connected.length(); ++k) {
        unsigned slot = 0;
        if (!parseSlotName(MFnAttribute(connected[k].attribute()).name(), slot)) continue;
        MPlugArray targets;
        connected[k].connectedTo(targets, false, true);
        if (slot >= kMaxDebrisSlots || targets.length() == 0) continue;
        MPlug target;
        if (!(status = findTarget(target, input, slot, curveIndex))) return status;
        for (unsigned t = 0; t < targets.length(); ++t)
            if (targets[t] == target) modifier.disconnect(connected[k], target);
    }
    return MS::kSuccess;
}

MayaDebrisInputAttr::MayaDebrisInputAttr() : m_internals(new Internals) {}
MayaDebrisInputAttr::~MayaDebrisInputAttr() { delete m_internals; }

MObject& MayaDebrisInputAttr::getInDebrisParamsAttr() const { return m_internals->attrs[kDebrisParamCount + 1]; }
MObject& MayaDebrisInputAttr::getCurveDebrisParamsAttr() const { return m_internals->attrs[kDebrisParamCount]; }

MStatus MayaDebrisInputAttr::initialize() {
    MObject* a = m_internals->attrs;
    MObject* children[kDebrisParamCount];
    for (unsigned k = 0; k < kDebrisParamCount; ++k) children[k] = &a[k];
    MStatus status = CreateDebrisParams(children, a[kDebrisParamCount], Form::Input, "");
    if (!status) return status;
    MFnCompoundAttribute fn;
    a[kDebrisParamCount + 1] = fn.create(kInDebrisParamsName, "", &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::create");
        return status;
    }
    if (!(status = fn.addChild(a[kDebrisParamCount]))) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::addChild");
        return status;
    }
    fn.setStorable(false);
    fn.setWritable(false);
    fn.setArray(true);
    fn.setHidden(false);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    status = MPxNode::addAttribute(a[kDebrisParamCount + 1]);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

std::vector<unsigned> MayaDebrisInputAttr::getDebrisSlots(MDataBlock& data) const {
    std::vector<unsigned> slots;
    MStatus status;
    MArrayDataHandle handle = data.outputArrayValue(getInDebrisParamsAttr(), &status);
    if (!status) return slots;
    const unsigned count = handle.elementCount();
    unsigned firstPast = kMaxDebrisSlots;
    bool past = false;
    for (unsigned k = 0; k < count; ++k) {
        if (!handle.jumpToArrayElement(k)) continue;
        const unsigned index = handle.elementIndex(&status);
        if (!status) continue;
        if (index < kMaxDebrisSlots) {
            slots.push_back(index);
        } else if (!past || index < firstPast) {
            firstPast = index;
            past = true;
        }
    }
    if (past) {
        const std::string text = "ymBraidCore: debris inputs from slot " + std::to_string(firstPast) +
                                 " on are ignored; debris slots stop at " + std::to_string(kMaxDebrisSlots - 1);
        MGlobal::displayError(text.c_str());
    }
    std::sort(slots.begin(), slots.end());
    return slots;
}

MArrayDataHandle MayaDebrisInputAttr::getInputDebrisHandle(MStatus& status, MDataBlock& data, unsigned int slot) const {
    MArrayDataHandle outer = data.inputArrayValue(getInDebrisParamsAttr(), &status);
    if (!status) return outer;
    status = outer.jumpToElement(slot);
    if (!status) return outer;
    MDataHandle element = outer.inputValue(&status);
    if (!status) return outer;
    MArrayDataHandle curves(element.child(m_internals->attrs[kDebrisParamCount]), &status);
    return status ? curves : outer;
}

bool MayaDebrisInputAttr::getInputDebrisProperties(orvo::trelix::DebrisData& data, MString*& prototypeFilePath,
                                                   MArrayDataHandle& curves) const {
    MDataHandle params = curves.inputValue();
    const MObject* a = m_internals->attrs;
    for (unsigned k = 0; k < 8; ++k) *Doubles(data.properties, k) = params.child(a[k]).asDouble();
    orvo::trelix::AdmitDebrisSettings(data.properties);
    data.properties.DebrisFrameAndSeed = params.child(a[8]).asInt();
    prototypeFilePath = &params.child(a[9]).asString();
    return true;
}

bool MayaDebrisInputAttr::checkDirtyPlug(unsigned int& slot, unsigned int& curveIndex, const MPlug& plug) const {
    // An element of a child array is not itself a child: its array is.
    MPlug p = plug.isChild() && !plug.isElement() ? plug.parent() : plug;
    slot = 0xFFFFFFFFu;
    curveIndex = 0xFFFFFFFFu;
    if (p.isElement()) {
        slot = p.logicalIndex();
        p = p.array();
    }
    const MObject attribute = p.attribute();
    if (attribute == m_internals->attrs[kDebrisParamCount]) {
        curveIndex = slot;
        const MPlug outer = p.parent();
        slot = outer.isElement() ? outer.logicalIndex() : 0xFFFFFFFFu;
        return true;
    }
    return attribute == getInDebrisParamsAttr();
}

MStatus MayaDebrisInputAttr::connectCurve(MObject curve, MObject coreNode, unsigned int curveIndex,
                                          MDGModifier& modifier) const {
    std::vector<unsigned> slots;
    MStatus status;
    MFnDependencyNode fnCurve(curve, &status);
    MPlugArray connected;
    if (status && fnCurve.getConnections(connected)) {
        for (unsigned k = 0; k < connected.length(); ++k) {
            unsigned slot = 0;
            if (!parseSlotName(MFnAttribute(connected[k].attribute()).name(), slot)) continue;
            if (!HasIncoming(connected[k])) continue;
            if (slot >= kMaxDebrisSlots) {
                MString message = "ymBraidCore: curve '" + CurveName(curve) + "' holds debris slot ";
                message += slot;
                message += ", past the last slot ";
                message += kMaxDebrisSlots - 1;
                message += "; it does not reach the braid node.";
                MGlobal::displayWarning(message);
                continue;
            }
            slots.push_back(slot);
        }
    }
    if (slots.size() > kMaxCurveDebrisSlots) {
        // Said, not left unwired in silence: the braid would lack debris the curve shows.
        MString message = "ymBraidCore: curve '" + CurveName(curve) + "' is driven by ";
        message += static_cast<unsigned>(slots.size());
        message += " debris nodes; only the first ";
        message += kMaxCurveDebrisSlots;
        message += " reach the braid node.";
        MGlobal::displayWarning(message);
        slots.resize(kMaxCurveDebrisSlots);
    }
    return m_internals->connectDebrisRange(curve, coreNode, curveIndex, slots.data(), slots.size(), modifier);
}

MStatus MayaDebrisInputAttr::connectCurveSingleDebris(MObject curve, MObject coreNode, unsigned int curveIndex,
                                                      unsigned int slot, MDGModifier& modifier) const {
    return m_internals->connectDebrisRange(curve, coreNode, curveIndex, &slot, 1, modifier);
}

MStatus MayaDebrisInputAttr::disconnectCurve(MObject curve, MObject coreNode, unsigned int curveIndex,
                                             MDGModifier& modifier) const {
    return m_internals->disconnectCurveSlots(curve, coreNode, curveIndex, modifier);
}
