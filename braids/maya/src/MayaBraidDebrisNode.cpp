// The braid debris node: its inputs, and the output it copies them into with the seed and the
// orientation choices packed into one word.
#include "MayaBraidDebrisNode.h"

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MString.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidUtils.h"
#include "MayaDebrisUtils.h"
#include "core/BraidSettings.h"
#include "core/DebrisGenerator.h"

// Defines a Maya node that gathers debris settings from its input plugs and publishes them as one
// output record that can be connected to curves. At plug-in load, initialize creates the
// attributes and declares which inputs dirty the output; on a pull, compute reads the inputs,
// adjusts the record, packs seed and orientation into one integer and writes the output. The
// attribute handles are file-level statics shared by the whole node type, so initialize must have
// run before anything else here is used.
const MTypeId MayaBraidDebrisNode::id(0x12CF, 0xC3);

namespace {

MObject s_inCurvesPath;
// Slot k belongs to row k of kDebrisPropertyRows. compute walks the array in the order
// VisitDebrisProperties visits the fields, so rows, visit order and array length must change
// together.
MObject s_inDoubles[8];
MObject s_inFrameAndSeed;
MObject s_inRandomSeed;
MObject s_inPrototypeFilePath;
MObject s_inFrontUpVectors;
MObject s_inFrontUpFlip;

MayaDebrisOutputAttr s_debrisOutput;

// Acts on the attribute the function set created last, so it must run before the same function set
// creates the next one.
void SetInputFlags(MFnAttribute& fn) {
    fn.setStorable(true);
    fn.setWritable(true);
    fn.setKeyable(true);
}

MStatus Add(const MObject& attribute) {
    const MStatus status = MPxNode::addAttribute(attribute);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

}  // namespace

MayaBraidDebrisNode::MayaBraidDebrisNode() = default;

MayaBraidDebrisNode::~MayaBraidDebrisNode() {
    // An id of 0 means there is no callback to remove.
    if (m_aboutToDelete) MMessage::removeCallback(m_aboutToDelete);
}

void* MayaBraidDebrisNode::creator() {
    return new MayaBraidDebrisNode;
}

MTypeId MayaBraidDebrisNode::getTypeId() {
    return id;
}

MayaDebrisOutputAttr& MayaBraidDebrisNode::GetAllDebrisAttributes() {
    return s_debrisOutput;
}

// Bits 0-1 hold the flip, bits 2-4 the axis pair and the bits from 5 up the seed. With seed 3,
// pair 8 (Y/Z) and flip 2 (Flip Front) the word is 96 + 8 + 2 = 106.
std::int32_t MayaBraidDebrisNode::PackFrameAndSeed(std::int32_t seed, short frontUpVectors,
                                                   short frontUpFlip) {
    // The seed's limits keep it within 26 bits, so the shift stays a positive 32-bit word.
    const std::uint32_t word =
        (static_cast<std::uint32_t>(seed) << 5) |
        static_cast<std::uint32_t>(static_cast<std::uint16_t>(frontUpVectors | frontUpFlip));
    return static_cast<std::int32_t>(word);
}

MStatus MayaBraidDebrisNode::initialize() {
    MStatus status;
    MFnTypedAttribute fnTyped;
    MFnNumericAttribute fn;
    MFnEnumAttribute fnEnum;

    // Both string inputs default to the empty string, so a fresh node reads as "" rather than as a
    // string plug without data.
    MFnStringData fnString;
    s_inCurvesPath = fnTyped.create("inDebrisCurvesPath", "", MFnData::kString, fnString.create(""));
    SetInputFlags(fnTyped);
    if (!(status = Add(s_inCurvesPath))) return status;
    // The eight doubles are the record's, named as its rows with "in" before.
    for (unsigned k = 0; k < 8; ++k) {
        const orvo::trelix::BraidSettingRow& row = orvo::trelix::kDebrisPropertyRows[k];
        s_inDoubles[k] = fn.create(MString("in") + row.name, "", MFnNumericData::kDouble, row.defaultValue);
        SetInputFlags(fn);
        SetNumericAttributeLimits(fn, row.min, row.max, kTrelixNoMinimum, kTrelixNoMaximum);
        if (!(status = Add(s_inDoubles[k]))) return status;
    }
    s_inFrameAndSeed = fn.create("inDebrisFrameAndSeed", "", MFnNumericData::kInt, 0);
    SetInputFlags(fn);
    SetNumericAttributeLimits(fn, 0, 2147483647, kTrelixNoMinimum, kTrelixNoMaximum);
    if (!(status = Add(s_inFrameAndSeed))) return status;
    s_inRandomSeed = fn.create("inDebrisRandomSeed", "", MFnNumericData::kInt, 0);
    SetInputFlags(fn);
    fn.setMin(0);
    // 2^26 - 1: shifted left by 5 it still leaves the sign bit of the packed word clear.
    fn.setMax(67108863);
    if (!(status = Add(s_inRandomSeed))) return status;
    s_inPrototypeFilePath = fnTyped.create("inDebrisPrototypeFilePath", "", MFnData::kString, fnString.create(""));
    SetInputFlags(fnTyped);
    if (!(status = Add(s_inPrototypeFilePath))) return status;
    // The default 8 is a field value, not an index: it selects "Y/Z", the third pair.
    s_inFrontUpVectors = fnEnum.create("inDebrisFrontUpVectors", "", 8);
    const char* const pairs[] = {"X/Y", "X/Z", "Y/Z", "Y/X", "Z/X", "Z/Y"};
    // Steps of 4 (0 to 20) keep the two low bits free for the flip. Other values here would
    // collide with it in PackFrameAndSeed and change the meaning of saved scenes.
    for (short k = 0; k < 6; ++k) fnEnum.addField(pairs[k], static_cast<short>(4 * k));
    SetInputFlags(fnEnum);
    if (!(status = Add(s_inFrontUpVectors))) return status;
    // The values act as two bits, 1 for up and 2 for front, so 3 is both; the default 2 is "Flip
    // Front".
    s_inFrontUpFlip = fnEnum.create("inDebrisFrontUpFlip", "", 2);
    const char* const flips[] = {"None", "Flip Up", "Flip Front", "Flip Up+Front"};
    for (short k = 0; k < 4; ++k) fnEnum.addField(flips[k], k);
    SetInputFlags(fnEnum);
    if (!(status = Add(s_inFrontUpFlip))) return status;

    // The output attributes have to exist on the node type before the affects relations below can
    // name them.
    if (!(status = s_debrisOutput.initialize())) return status;
    // Every input but the curves path; the frame-and-seed word dirties the output though it does
    // not reach it.
    for (const MObject& input : s_inDoubles) s_debrisOutput.setAttributeAffects(input);
    s_debrisOutput.setAttributeAffects(s_inFrameAndSeed);
    s_debrisOutput.setAttributeAffects(s_inRandomSeed);
    s_debrisOutput.setAttributeAffects(s_inPrototypeFilePath);
    s_debrisOutput.setAttributeAffects(s_inFrontUpVectors);
    s_debrisOutput.setAttributeAffects(s_inFrontUpFlip);
    return MS::kSuccess;
}

// The registration is here and not in the constructor because Maya attaches the node's MObject
// only after construction; thisMObject is not valid before that.
void MayaBraidDebrisNode::postConstructor() {
    MObject self = thisMObject();
    m_aboutToDelete = MNodeMessage::addNodeAboutToDeleteCallback(self, DeleteConnectedDebrisAttributes);
}

MStatus MayaBraidDebrisNode::compute(const MPlug& plug, MDataBlock& data) {
    // Plugs outside the debris output go to the base class, which handles the locator's own
    // attributes.
    if (!s_debrisOutput.checkOutputPlug(plug)) return MPxLocatorNode::compute(plug, data);
    orvo::trelix::DebrisProperties p;
    const MObject* input = s_inDoubles;
    orvo::trelix::VisitDebrisProperties(p, [&](const orvo::trelix::BraidSettingRow&, double& field) {
        // The pointer advances once per visited field, pairing each double with its plug by
        // position alone.
        field = data.inputValue(*input++).asDouble();
    });
    // At this point the record holds the doubles just read; the packed word is stored only
    // afterwards.
    orvo::trelix::AdmitDebrisSettings(p);
    p.DebrisFrameAndSeed = PackFrameAndSeed(data.inputValue(s_inRandomSeed).asInt(),
                                            data.inputValue(s_inFrontUpVectors).asShort(),
                                            data.inputValue(s_inFrontUpFlip).asShort());
    const MString path = data.inputValue(s_inPrototypeFilePath).asString();
    s_debrisOutput.setOutputDebrisProperties(data, p, path);
    return MS::kSuccess;
}

MStatus MayaBraidDebrisNode::ConnectCurve(MObject curve, MObject debrisNode, MDGModifier& modifier) {
    return s_debrisOutput.connectCurve(curve, debrisNode, modifier);
}

// Leaves the last argument of disconnectAllCurves at its default, whereas the deletion callback
// passes false.
MStatus MayaBraidDebrisNode::DisconnectAllCurves(MObject debrisNode, MDGModifier& modifier) {
    return s_debrisOutput.disconnectAllCurves(debrisNode, modifier);
}

// Static because Maya calls it through a plain function pointer; the node argument and the shared
// output attributes are all it needs, so no client data is registered.
void MayaBraidDebrisNode::DeleteConnectedDebrisAttributes(MObject& node, MDGModifier& modifier, void*) {
    // The deletion runs this modifier itself: running it here would delete the node again.
    s_debrisOutput.disconnectAllCurves(node, modifier, false);
}

bool IsBraidDebrisNode(const MObject& node) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    // A null or non-dependency object fails the attachment above and gives false before typeId is
    // asked.
    return status && fn.typeId() == MayaBraidDebrisNode::id;
}
