/*
 * Places debris on the strands of a linked fur node and keeps it in step with the node's
 * attributes. Pulling ca_update or oa_toFurNode enters compute, which initialises once, then
 * compares the inputs with kept copies, rebuilds or refreshes the instances as needed, and writes
 * the outputs. Instances come from the input mode plus manual edits, which are held as net counts
 * per strand and stored as two id lists. The fur makes and removes the core debris object, so
 * before a link ends the placement is saved as root UVs, which the next initialisation or rebuild
 * turns back into manual edits.
 */
#include "YmMavoDebrisNode.h"

#include "YCRC32C.h"
#include "YMavoBVH.h"
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoNodeAttributes.h"

#include <maya/MDagModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFloatArray.h>
#include <maya/MFn.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMesh.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnPointArrayData.h>
#include <maya/MFnStringData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MItMeshPolygon.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <sys/stat.h>

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoDebrisNode";

// Reports a failure and returns, so the caller carries on; code that cannot continue after a
// failure has to test the status itself.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

namespace attrs = YmMavoNodeAttributes;

// The sixteen range attributes in the order the node keeps them.
MObject* const kRanges[16] = {
    &YmMavoDebrisNode::ia_yPositionLow, &YmMavoDebrisNode::ia_yPositionHigh, &YmMavoDebrisNode::ia_xRotationLow,
    &YmMavoDebrisNode::ia_xRotationHigh, &YmMavoDebrisNode::ia_yRotationLow, &YmMavoDebrisNode::ia_yRotationHigh,
    &YmMavoDebrisNode::ia_zRotationLow, &YmMavoDebrisNode::ia_zRotationHigh, &YmMavoDebrisNode::ia_scaleLow,
    &YmMavoDebrisNode::ia_scaleHigh, &YmMavoDebrisNode::ia_xScaleLow, &YmMavoDebrisNode::ia_xScaleHigh,
    &YmMavoDebrisNode::ia_yScaleLow, &YmMavoDebrisNode::ia_yScaleHigh, &YmMavoDebrisNode::ia_zScaleLow,
    &YmMavoDebrisNode::ia_zScaleHigh};

// An empty list gives 0, the same value the kept ramp checksum is reset to. The bytes are taken
// low end first whatever the host's byte order: 0x01020304 is fed as 04 03 02 01, so the result
// does not depend on the machine.
std::uint32_t checksumOf(const std::vector<std::uint32_t>& words) {
    if (words.empty()) return 0;
    // Little-endian words, as the checksum is specified over bytes.
    std::vector<unsigned char> bytes(words.size() * 4);
    for (std::size_t i = 0; i < words.size(); ++i)
        for (int b = 0; b < 4; ++b) bytes[4 * i + b] = static_cast<unsigned char>(words[i] >> (8 * b));
    return ~YCRC32C::update(YCRC32C::kStart, bytes.data(), bytes.size());
}

// Copies the representation rather than converting the value: 1.0f becomes 0x3F800000. As the
// comparison is on bits, 0.0 and -0.0 count as different.
std::uint32_t bitsOf(float f) {
    std::uint32_t u;
    std::memcpy(&u, &f, sizeof u);
    return u;
}

// The order and repetition of the ids matter to the sum, and a negative id goes in as its two's
// complement, -1 as 0xFFFFFFFF.
std::uint32_t checksumOfIds(const MIntArray& ids) {
    std::vector<std::uint32_t> words(ids.length());
    for (unsigned int i = 0; i < ids.length(); ++i) words[i] = static_cast<std::uint32_t>(ids[i]);
    return checksumOf(words);
}

// An attribute that was never set may hold no data object, in which case the function set fails to
// attach. The empty array returned then lets callers treat unset and empty alike.
MIntArray intArrayOf(MDataHandle handle) {
    MStatus status;
    MFnIntArrayData fn(handle.data(), &status);
    if (!status) return MIntArray();
    return fn.array();
}

MObject newIntArray(const MIntArray& values = MIntArray()) {
    MFnIntArrayData fn;
    return fn.create(values);
}

// computeInit and changeDetected both keep and compare this stripped form; mixing it with the raw
// text would make an unchanged path look changed.
std::string textOf(MDataHandle handle) { return YMavoHelpers::stripFilePathAllocationPrefix(handle.asString().asChar()); }

// The output handle of attribute a, written and marked clean; a failing handle is reported.
template <class Write>
void writeOutput(MDataBlock& block, const MObject& a, int line, Write write) {
    // This is used on input attributes too, which is how an evaluation empties the lists it has
    // consumed and writes back the seed. Marking the handle clean stops the new value from being
    // computed again.
    MStatus status;
    MDataHandle h = block.outputValue(a, &status);
    report(status, line);
    if (!status) return;
    write(h);
    h.setClean();
}

}  // namespace

const MString YmMavoDebrisNode::typeName("ymMavoDebrisNode");
// The full id is 0x115711: the prefix 0x1157 followed by 17, which is 0x11. Binary scenes identify
// node types by it, so a changed id would leave saved nodes unrecognised.
const MTypeId YmMavoDebrisNode::id(0x1157, 17);

// These handles are filled once by initialize and shared by all nodes of the type. The value for
// one node is reached through a plug on that node or through its data block.
MObject YmMavoDebrisNode::ia_time, YmMavoDebrisNode::ia_useLocalRotations, YmMavoDebrisNode::ia_fromPeltMesh,
    YmMavoDebrisNode::ia_inputMode, YmMavoDebrisNode::ia_instanceGeometryOBJDirectoryPath,
    YmMavoDebrisNode::ia_instanceGeometryBakeFilePath_DEPRECATED,
    YmMavoDebrisNode::ia_instanceLocationsGTOFilePath_DEPRECATED, YmMavoDebrisNode::ia_deformationStyle,
    YmMavoDebrisNode::ia_seed, YmMavoDebrisNode::ia_yPositionLow, YmMavoDebrisNode::ia_yPositionHigh,
    YmMavoDebrisNode::ia_xRotationLow, YmMavoDebrisNode::ia_xRotationHigh, YmMavoDebrisNode::ia_yRotationLow,
    YmMavoDebrisNode::ia_yRotationHigh, YmMavoDebrisNode::ia_zRotationLow, YmMavoDebrisNode::ia_zRotationHigh,
    YmMavoDebrisNode::ia_scaleLow, YmMavoDebrisNode::ia_scaleHigh, YmMavoDebrisNode::ia_xScaleLow,
    YmMavoDebrisNode::ia_xScaleHigh, YmMavoDebrisNode::ia_yScaleLow, YmMavoDebrisNode::ia_yScaleHigh,
    YmMavoDebrisNode::ia_zScaleLow, YmMavoDebrisNode::ia_zScaleHigh, YmMavoDebrisNode::ia_scaleWeights;
MObject YmMavoDebrisNode::ca_update, YmMavoDebrisNode::ca_transfer_strandUVs, YmMavoDebrisNode::oa_toFurNode,
    YmMavoDebrisNode::oa_furNodeName, YmMavoDebrisNode::ia_renderDensity, YmMavoDebrisNode::ia_renderInstancingOn,
    YmMavoDebrisNode::ia_renderOutputStrandPrimvars, YmMavoDebrisNode::ia_renderOutputInstancePrimvars,
    YmMavoDebrisNode::ia_renderOutputMeshPrimvars, YmMavoDebrisNode::ia_renderOutputGTOChannelPrimvars,
    YmMavoDebrisNode::ia_renderOutputGTOChannelPrimvarNames, YmMavoDebrisNode::ia_showStrands,
    YmMavoDebrisNode::ia_showStrandIDs, YmMavoDebrisNode::ia_showDebrisAll, YmMavoDebrisNode::ia_showDebrisAdded,
    YmMavoDebrisNode::ia_showDebrisRemoved, YmMavoDebrisNode::ia_showAsRendered, YmMavoDebrisNode::ia_displayColour;
MObject YmMavoDebrisNode::ia_reset, YmMavoDebrisNode::ia_temporaryCommunication_addStrandIDs,
    YmMavoDebrisNode::ia_temporaryCommunication_removeStrandIDs, YmMavoDebrisNode::ca_manualEdits_addStrandIDs,
    YmMavoDebrisNode::ca_manualEdits_removeStrandIDs, YmMavoDebrisNode::ia_ignoreManualEdits,
    YmMavoDebrisNode::oa_arch_scaleWeights, YmMavoDebrisNode::oa_arch_strandIndices,
    YmMavoDebrisNode::ia_displayTwoSidedLighting_DEPRECATED, YmMavoDebrisNode::ia_storedStrandIDs_DEPRECATED,
    YmMavoDebrisNode::oa_outStrandIDs_DEPRECATED, YmMavoDebrisNode::ia_peltMeshStrandUVs_DEPRECATED;

// The debris object belongs to the fur; the link is dissolved when the connection breaks.

void* YmMavoDebrisNode::creator() { return new YmMavoDebrisNode; }

namespace {

// The creation steps of initialize, each failure reported against this file and the work going on.
struct AttributeMaker {
    MObject number(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                   double minimum, double maximum, bool keyable, int line) {
        MObject a = attrs::numeric(longName, shortName, type, value, minimum, maximum, attrs::kNoLimit,
                                   attrs::Flags{}, kThisFile, line);
        if (keyable) report(MFnNumericAttribute(a).setKeyable(true), line);
        return a;
    }
    // A keyable double, the form shared by all the low and high limits listed in kRanges.
    MObject range(const char* longName, const char* shortName, double value, double minimum, double maximum,
                  int line) {
        return number(longName, shortName, MFnNumericData::kDouble, value, minimum, maximum, true, line);
    }
    MObject flag(const char* longName, const char* shortName, bool value, bool keyable, int line) {
        return number(longName, shortName, MFnNumericData::kBoolean, value ? 1.0 : 0.0, attrs::kNoLimit,
                      attrs::kNoLimit, keyable, line);
    }
    MObject text(const char* longName, const char* shortName, int line) {
        MFnStringData data;
        MFnTypedAttribute fn;
        MStatus status;
        MObject a = fn.create(longName, shortName, MFnData::kString, data.create(""), &status);
        report(status, line);
        return a;
    }
    // There is no default data object, so until something is written the attribute may read as
    // null. Readers therefore go through intArrayOf or test the status of their function set.
    MObject typed(const char* longName, const char* shortName, MFnData::Type type, int line) {
        MFnTypedAttribute fn;
        MStatus status;
        MObject a = fn.create(longName, shortName, type, MObject::kNullObj, &status);
        report(status, line);
        return a;
    }
    // Flags as the tables give them: not writable, hidden, not stored, not connectable.
    void set(const MObject& a, bool writable, bool hidden, bool storable, bool connectable, int line) {
        // Only departures from Maya's defaults are applied. Passing true for writable, storable or
        // connectable makes no call, so this cannot turn such a flag back on once it is off.
        MFnAttribute fn(a);
        if (!writable) report(fn.setWritable(false), line);
        if (hidden) report(fn.setHidden(true), line);
        if (!storable) report(fn.setStorable(false), line);
        if (!connectable) report(fn.setConnectable(false), line);
    }
    // The fields are numbered from 0 in list order, and that number is what a scene stores.
    // Inserting or reordering fields would change the meaning of saved values.
    MObject enumeration(const char* longName, const char* shortName,
                        std::initializer_list<const char*> fields, int line) {
        MFnEnumAttribute fn;
        MStatus status;
        MObject a = fn.create(longName, shortName, 0, &status);
        report(status, line);
        short value = 0;
        for (const char* f : fields) report(fn.addField(f, value++), line);
        return a;
    }
};

}  // namespace

// Works in three steps whose order matters: create the attributes and set their flags, add them to
// the type, then declare which affects which, since attributeAffects needs both attributes to have
// been added. A failing step is reported and the rest still runs.
MStatus YmMavoDebrisNode::initialize() {
    AttributeMaker make;
    MStatus status;
    const double none = attrs::kNoLimit;
    {
        MFnUnitAttribute fn;
        ia_time = fn.create("time", "tm", MTime(0.0, MTime::kFilm), &status);
        report(status, __LINE__);
        report(fn.setStorable(false), __LINE__);
    }
    ia_useLocalRotations = make.flag("useLocalRotations", "usm", true, true, __LINE__);
    ia_fromPeltMesh = make.typed("fromPeltMesh", "fpm", MFnData::kMesh, __LINE__);
    make.set(ia_fromPeltMesh, true, true, true, true, __LINE__);
    // On disconnection the input falls back to its default instead of keeping the last mesh.
    // changeDetected then sees the mesh gone and asks for a rebuild.
    report(MFnTypedAttribute(ia_fromPeltMesh).setDisconnectBehavior(MFnAttribute::kReset), __LINE__);
    // The position in this list is compared directly with YMavoDebris::InputMode, so the two must
    // keep the same order. manualEditsOK also tests for the last entry by its number, 3.
    ia_inputMode = make.enumeration("mode", "mode",
                                    {"Pelt Mesh (With Manual Edits)", "Manual Edits Only",
                                     "All Strands (With Manual Edits)", "GTO File (Without Manual Edits)"},
                                    __LINE__);
    ia_instanceGeometryOBJDirectoryPath = make.text("objDirectoryPath", "objd", __LINE__);
    ia_instanceGeometryBakeFilePath_DEPRECATED = make.text("bakeFilePath", "bkfd", __LINE__);
    ia_instanceLocationsGTOFilePath_DEPRECATED = make.text("gtoFilePath", "gtfp", __LINE__);
    ia_deformationStyle = make.enumeration("deformationStyle", "ds", {"Rigid", "Flexible"}, __LINE__);
    // Zero asks for a seed from the clock: computeInit picks one and outputAllData writes it back
    // here.
    ia_seed = make.number("seed", "sd", MFnNumericData::kInt, 0.0, 0.0, none, false, __LINE__);
    ia_yPositionLow = make.range("yPositionLow", "ypl", 0.5, 0.0, 1.0, __LINE__);
    ia_yPositionHigh = make.range("yPositionHigh", "yph", 1.0, 0.0, 1.0, __LINE__);
    ia_xRotationLow = make.range("xRotationLow", "xrl", 0.0, -180.0, 180.0, __LINE__);
    ia_xRotationHigh = make.range("xRotationHigh", "xrh", 0.0, -180.0, 180.0, __LINE__);
    ia_yRotationLow = make.range("yRotationLow", "yrl", 0.0, -180.0, 180.0, __LINE__);
    ia_yRotationHigh = make.range("yRotationHigh", "yrh", 0.0, -180.0, 180.0, __LINE__);
    ia_zRotationLow = make.range("zRotationLow", "zrl", 0.0, -180.0, 180.0, __LINE__);
    ia_zRotationHigh = make.range("zRotationHigh", "zrh", 0.0, -180.0, 180.0, __LINE__);
    ia_scaleLow = make.range("scaleLow", "nsl", 1.0, 0.0, none, __LINE__);
    ia_scaleHigh = make.range("scaleHigh", "nsh", 1.0, 0.0, none, __LINE__);
    ia_xScaleLow = make.range("xScaleLow", "nxsl", 1.0, 0.0, none, __LINE__);
    ia_xScaleHigh = make.range("xScaleHigh", "nxsh", 1.0, 0.0, none, __LINE__);
    ia_yScaleLow = make.range("yScaleLow", "nysl", 1.0, 0.0, none, __LINE__);
    ia_yScaleHigh = make.range("yScaleHigh", "nysh", 1.0, 0.0, none, __LINE__);
    ia_zScaleLow = make.range("zScaleLow", "nzsl", 1.0, 0.0, none, __LINE__);
    ia_zScaleHigh = make.range("zScaleHigh", "nzsh", 1.0, 0.0, none, __LINE__);
    ia_scaleWeights = MRampAttribute::createCurveRamp("scaleWeights", "scaleWeights", &status);
    report(status, __LINE__);

    // The value carries no information, as compute writes false each time. What counts is the
    // pull: reading this plug is how other methods make the node evaluate.
    ca_update = make.flag("update", "upd", false, false, __LINE__);
    make.set(ca_update, false, true, false, true, __LINE__);
    // Holds u and v alternately, one pair per instance. It is left storable, so a placement saved
    // at an unlink also survives saving and reopening the scene before the next link.
    ca_transfer_strandUVs = make.typed("transferStrandUVs", "tuv", MFnData::kFloatArray, __LINE__);
    make.set(ca_transfer_strandUVs, true, true, true, true, __LINE__);
    oa_toFurNode = make.flag("toFurNode", "tfs", false, false, __LINE__);
    make.set(oa_toFurNode, true, true, true, true, __LINE__);
    oa_furNodeName = make.text("furNodeName", "fnn", __LINE__);
    ia_renderDensity = make.number("renderDensity", "rds", MFnNumericData::kDouble, 1.0, 0.0, 1.0, false, __LINE__);
    ia_renderInstancingOn = make.flag("instancingOn", "ion", true, true, __LINE__);
    ia_renderOutputStrandPrimvars = make.flag("renderOutputStrandPrimvars", "osp", false, true, __LINE__);
    ia_renderOutputInstancePrimvars = make.flag("renderOutputInstancePrimvars", "oip", false, true, __LINE__);
    ia_renderOutputMeshPrimvars = make.flag("renderOutputMeshPrimvars", "omp", true, true, __LINE__);
    ia_renderOutputGTOChannelPrimvars = make.flag("renderOutputGTOChannelPrimvars", "otp", true, true, __LINE__);
    ia_renderOutputGTOChannelPrimvarNames = make.text("renderOutputGTOChannelPrimvarNames", "ogp", __LINE__);
    ia_showStrands = make.flag("showStrands", "showStrands", false, false, __LINE__);
    ia_showStrandIDs = make.flag("showStrandIds", "showStrandIds", false, false, __LINE__);
    ia_showDebrisAll = make.flag("showDebrisAll", "showDebrisAll", true, false, __LINE__);
    ia_showDebrisAdded = make.flag("showDebrisAdded", "showDebrisAdded", false, false, __LINE__);
    ia_showDebrisRemoved = make.flag("showDebrisRemoved", "showDebrisRemoved", false, false, __LINE__);
    ia_showAsRendered = make.flag("showAsRendered", "showAsRendered", true, false, __LINE__);
    {
        MFnNumericAttribute fn;
        ia_displayColour = fn.createColor("displayColour", "dcl", &status);
        report(status, __LINE__);
        report(fn.setDefault(0.5f, 0.5f, 0.5f), __LINE__);
        report(fn.setKeyable(true), __LINE__);
    }

    // A one-shot request: changeDetected turns it into a rebuild and sets it back to false.
    ia_reset = make.flag("reset", "reset", false, false, __LINE__);
    // addStrands and remStrands carry new edits into the next evaluation, which empties them.
    // addTweaks and remTweaks hold the accumulated edits and are replayed at each rebuild. All
    // four are stored but cannot be connected, so they change only by being set.
    ia_temporaryCommunication_addStrandIDs = make.typed("addStrands", "addStrands", MFnData::kIntArray, __LINE__);
    ia_temporaryCommunication_removeStrandIDs = make.typed("remStrands", "remStrands", MFnData::kIntArray, __LINE__);
    ca_manualEdits_addStrandIDs = make.typed("addTweaks", "addTweaks", MFnData::kIntArray, __LINE__);
    ca_manualEdits_removeStrandIDs = make.typed("remTweaks", "remTweaks", MFnData::kIntArray, __LINE__);
    for (const MObject* a : {&ia_temporaryCommunication_addStrandIDs, &ia_temporaryCommunication_removeStrandIDs,
                             &ca_manualEdits_addStrandIDs, &ca_manualEdits_removeStrandIDs})
        make.set(*a, true, true, true, false, __LINE__);
    ia_ignoreManualEdits = make.flag("ignoreEdits", "ied", false, false, __LINE__);
    // The two arch outputs are computed on request, can be connected for reading, and are neither
    // writable nor saved.
    oa_arch_scaleWeights = make.typed("arch_scaleWeights", "", MFnData::kString, __LINE__);
    make.set(oa_arch_scaleWeights, false, false, false, true, __LINE__);
    oa_arch_strandIndices = make.typed("arch_strandIndices", "", MFnData::kIntArray, __LINE__);
    make.set(oa_arch_strandIndices, false, false, false, true, __LINE__);
    // The four attributes from here on are declared but not storable: a scene that sets one of the
    // writable ones still loads, while saving leaves them out.
    ia_displayTwoSidedLighting_DEPRECATED = make.flag("displayTwoSidedLighting", "dls", true, true, __LINE__);
    make.set(ia_displayTwoSidedLighting_DEPRECATED, true, true, false, true, __LINE__);
    ia_storedStrandIDs_DEPRECATED = make.typed("inStrandIndices", "isi", MFnData::kIntArray, __LINE__);
    make.set(ia_storedStrandIDs_DEPRECATED, true, true, false, true, __LINE__);
    oa_outStrandIDs_DEPRECATED = make.typed("strandIndices", "dsi", MFnData::kIntArray, __LINE__);
    make.set(oa_outStrandIDs_DEPRECATED, false, true, false, true, __LINE__);
    ia_peltMeshStrandUVs_DEPRECATED = make.typed("strandUVs", "suv", MFnData::kPointArray, __LINE__);
    make.set(ia_peltMeshStrandUVs_DEPRECATED, true, true, false, true, __LINE__);

    // An attribute created above has to be listed here as well, or it is not part of the node and
    // the declarations below cannot refer to it.
    const MObject* all[] = {&ia_time,
                            &ia_useLocalRotations,
                            &ia_fromPeltMesh,
                            &ia_inputMode,
                            &ia_instanceGeometryOBJDirectoryPath,
                            &ia_instanceGeometryBakeFilePath_DEPRECATED,
                            &ia_instanceLocationsGTOFilePath_DEPRECATED,
                            &ia_deformationStyle,
                            &ia_seed,
                            &ia_yPositionLow,
                            &ia_yPositionHigh,
                            &ia_xRotationLow,
                            &ia_xRotationHigh,
                            &ia_yRotationLow,
                            &ia_yRotationHigh,
                            &ia_zRotationLow,
                            &ia_zRotationHigh,
                            &ia_scaleLow,
                            &ia_scaleHigh,
                            &ia_xScaleLow,
                            &ia_xScaleHigh,
                            &ia_yScaleLow,
                            &ia_yScaleHigh,
                            &ia_zScaleLow,
                            &ia_zScaleHigh,
                            &ia_scaleWeights,
                            &ca_update,
                            &ca_transfer_strandUVs,
                            &oa_toFurNode,
                            &oa_furNodeName,
                            &ia_renderDensity,
                            &ia_renderInstancingOn,
                            &ia_renderOutputStrandPrimvars,
                            &ia_renderOutputInstancePrimvars,
                            &ia_renderOutputMeshPrimvars,
                            &ia_renderOutputGTOChannelPrimvars,
                            &ia_renderOutputGTOChannelPrimvarNames,
                            &ia_showStrands,
                            &ia_showStrandIDs,
                            &ia_showDebrisAll,
                            &ia_showDebrisAdded,
                            &ia_showDebrisRemoved,
                            &ia_showAsRendered,
                            &ia_displayColour,
                            &ia_reset,
                            &ia_temporaryCommunication_addStrandIDs,
                            &ia_temporaryCommunication_removeStrandIDs,
                            &ca_manualEdits_addStrandIDs,
                            &ca_manualEdits_removeStrandIDs,
                            &ia_ignoreManualEdits,
                            &oa_arch_scaleWeights,
                            &oa_arch_strandIndices,
                            &ia_displayTwoSidedLighting_DEPRECATED,
                            &ia_storedStrandIDs_DEPRECATED,
                            &oa_outStrandIDs_DEPRECATED,
                            &ia_peltMeshStrandUVs_DEPRECATED};
    for (const MObject* a : all) report(addAttribute(*a), __LINE__);

    // These are the inputs that changeDetected reads. One that it read but that was missing here
    // would not dirty the outputs, so its change would go unnoticed until something else caused an
    // evaluation. The accumulated edit lists, which compute itself writes, are not among them:
    // setting one directly does not start an evaluation.
    const MObject* affecting[] = {&ia_time,
                                  &ia_fromPeltMesh,
                                  &ia_instanceGeometryOBJDirectoryPath,
                                  &ia_instanceGeometryBakeFilePath_DEPRECATED,
                                  &ia_instanceLocationsGTOFilePath_DEPRECATED,
                                  &ia_deformationStyle,
                                  &ia_seed,
                                  &ia_yPositionLow,
                                  &ia_yPositionHigh,
                                  &ia_xRotationLow,
                                  &ia_xRotationHigh,
                                  &ia_yRotationLow,
                                  &ia_yRotationHigh,
                                  &ia_zRotationLow,
                                  &ia_zRotationHigh,
                                  &ia_scaleLow,
                                  &ia_scaleHigh,
                                  &ia_scaleWeights,
                                  &ia_xScaleLow,
                                  &ia_xScaleHigh,
                                  &ia_yScaleLow,
                                  &ia_yScaleHigh,
                                  &ia_zScaleLow,
                                  &ia_zScaleHigh,
                                  &ia_inputMode,
                                  &ia_reset,
                                  &ia_temporaryCommunication_addStrandIDs,
                                  &ia_temporaryCommunication_removeStrandIDs,
                                  &ia_ignoreManualEdits,
                                  &ia_renderDensity,
                                  &ia_storedStrandIDs_DEPRECATED,
                                  &ia_useLocalRotations};
    for (const MObject* a : affecting) attributeAffects(*a, ca_update);
    for (const MObject* a : affecting) attributeAffects(*a, oa_toFurNode);
    attributeAffects(ia_scaleWeights, oa_arch_scaleWeights);
    for (const MObject* a : {&ia_fromPeltMesh, &ia_seed, &ia_inputMode, &ia_reset})
        attributeAffects(*a, oa_arch_strandIndices);
    return MStatus::kSuccess;
}

// The ramp entries are added here because the node's MObject does not exist yet while the
// constructor runs.
void YmMavoDebrisNode::postConstructor() {
    attrs::addRampEntries(thisMObject(), ia_scaleWeights, {{1.0f, 1.0f}, {1.0f, 1.0f}}, kThisFile, __LINE__);
}

std::string YmMavoDebrisNode::nodeName() const { return MFnDependencyNode(thisMObject()).name().asChar(); }

// Writes position, value and interpolation of each ramp entry, each followed by a space, so two
// entries give six numbers. The checksum covers the raw bits of the same numbers, not the text, so
// a change too small for the printed digits still counts. If the ramp cannot be opened the text is
// empty and the checksum 0. A null checksum pointer asks for the text alone.
MString YmMavoDebrisNode::scaleWeightsText(const MObject& node, std::uint32_t* checksum) {
    MString text;
    if (checksum) *checksum = 0;
    MStatus status;
    MRampAttribute ramp(node, ia_scaleWeights, &status);
    report(status, __LINE__);
    if (!status) return text;
    MIntArray indexes, interps;
    MFloatArray positions, values;
    ramp.getEntries(indexes, positions, values, interps, &status);
    report(status, __LINE__);
    std::vector<std::uint32_t> words;
    // The shortest of the three arrays sets the count, so that arrays of unequal length are not
    // read past their end.
    const unsigned int n = std::min({positions.length(), values.length(), interps.length()});
    for (unsigned int i = 0; i < n; ++i) {
        text += positions[i];
        text += " ";
        text += values[i];
        text += " ";
        text += interps[i];
        text += " ";
        words.push_back(bitsOf(positions[i]));
        words.push_back(bitsOf(values[i]));
        words.push_back(static_cast<std::uint32_t>(interps[i]));
    }
    if (checksum) *checksum = checksumOf(words);
    return text;
}

std::uint32_t YmMavoDebrisNode::storedStrandIdsChecksum(const MIntArray& ids) { return checksumOfIds(ids); }

// Mode 3 is the particle file, which takes no manual edits. The plugs are read directly, not
// through a data block, so this can also be called outside an evaluation.
bool YmMavoDebrisNode::manualEditsOK() const {
    const MObject self = thisMObject();
    return !MPlug(self, ia_ignoreManualEdits).asBool() && MPlug(self, ia_inputMode).asShort() != 3;
}

// Brings the groom up to date before strands are read for placement. It does nothing when there is
// no link, no groom or no owner.
void YmMavoDebrisNode::callOwnerUpdate() {
    if (mLinkedFurNode == nullptr) return;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur != nullptr && fur->owner() != nullptr) fur->owner()->ownerUpdate();
}

// ---- Evaluation ----

MStatus YmMavoDebrisNode::compute(const MPlug& plug, MDataBlock& block) {
    MStatus status;
    // The two arch outputs are answered ahead of the node state test and the initialisation below.
    // The ramp text needs no debris at all, and the strand list starts an evaluation of its own
    // through allStrandIndices.
    if (plug == oa_arch_scaleWeights) {
        const MString text = scaleWeightsText(thisMObject(), nullptr);
        writeOutput(block, oa_arch_scaleWeights, __LINE__, [&](MDataHandle& h) { h.set(text); });
        return MStatus::kSuccess;
    }
    // Gives one id per instance, so a strand 7 with two instances appears as 7 7. The list is
    // empty when manual edits are ignored or the mode is the particle file.
    if (plug == oa_arch_strandIndices) {
        MIntArray ids;
        if (manualEditsOK())
            for (int s : allStrandIndices()) ids.append(s);
        writeOutput(block, oa_arch_strandIndices, __LINE__, [&](MDataHandle& h) { h.set(newIntArray(ids)); });
        return MStatus::kSuccess;
    }
    // In any state but normal the plug is marked clean without being written, so whoever reads it
    // gets the last value and does not ask again.
    const short nodeState = block.inputValue(MPxNode::state).asShort();
    if (nodeState != 0) {
        block.setClean(plug);
        yMavoMsg << yMavoWarn << "YmMavoDebrisNode::compute() - [" << nodeName()
                 << "] - 'nodeState' is not 'normal' - skip compute for plug:" << plug.name().asChar() << std::endl;
        return MStatus::kSuccess;
    }
    ++mComputeCount;
    // computeInit reports success even when it could not finish; mInitialised tells the
    // difference, and while it is false each evaluation tries again. For oa_toFurNode the
    // initialisation is the whole answer, while ca_update goes on to the change test.
    if (!mInitialised) {
        status = computeInit(block);
        if (plug != ca_update) return status;
    }
    // Without a core debris object, as before the first link, there is nothing to update. The
    // tests in changeDetected write into that object and rely on this check.
    if (mCoreDebris == nullptr || (plug != ca_update && plug != oa_toFurNode)) return MStatus::kSuccess;
    bool rebuild = false, refresh = false, force = false;
    if (!changeDetected(block, rebuild, refresh, force)) return MStatus::kFailure;
    // A rebuild takes precedence because it places everything anew and applies the pending edits
    // itself, which leaves nothing for a refresh to do.
    if (rebuild) {
        ++mRebuildCount;
        report(rebuildDebris(plug, block), __LINE__);
    } else if (refresh) {
        ++mRefreshCount;
        report(updateDebris(plug, block, force), __LINE__);
    }
    // Runs also when nothing changed. Among other things it empties the lists of pending edits, so
    // edits that arrive while manual editing is off are dropped rather than kept for later.
    report(outputAllData(block), __LINE__);
    writeOutput(block, ca_update, __LINE__, [](MDataHandle& h) { h.set(false); });
    return MStatus::kSuccess;
}

// Compares each input with the copy kept from the previous evaluation and replaces the copy at
// once, so one change causes one rebuild. After the first line rebuild is only ever raised, not
// lowered, so the order of the tests cannot lose a change. The result is false only when neither
// geometry path is set.
bool YmMavoDebrisNode::changeDetected(MDataBlock& block, bool& rebuild, bool& refresh, bool& force) {
    rebuild = block.inputValue(ia_reset).asBool();
    refresh = false;
    force = false;
    if (rebuild) writeOutput(block, ia_reset, __LINE__, [](MDataHandle& h) { h.set(false); });
    const std::pair<const MObject*, std::string*> paths[] = {
        {&ia_instanceGeometryOBJDirectoryPath, &mKeptObjDirectoryPath},
        {&ia_instanceGeometryBakeFilePath_DEPRECATED, &mKeptBakeFilePath},
        {&ia_instanceLocationsGTOFilePath_DEPRECATED, &mKeptGtoFilePath}};
    for (const auto& p : paths) {
        const std::string value = textOf(block.inputValue(*p.first));
        if (value != *p.second) *p.second = value, rebuild = true;
    }
    if (mKeptBakeFilePath.empty() && mKeptObjDirectoryPath.empty()) {
        yMavoMsg << yMavoWarn << "YmMavoDebrisNode::compute( ca_update ) - Debris node " << nodeName()
                 << " neither bake nor OBJs path is set." << std::endl;
        return false;
    }
    const bool editsOK = manualEditsOK();
    // Turning manual edits on or off changes which instances should exist, so it needs a rebuild
    // even though no list changed.
    if (editsOK != mManualEditsActive) mManualEditsActive = editsOK, rebuild = true;
    const short mode = block.inputValue(ia_inputMode).asShort();
    if (mode != mKeptInputMode) mKeptInputMode = mode, rebuild = true;
    const std::int64_t seed = block.inputValue(ia_seed).asInt();
    if (seed != mKeptSeed) mKeptSeed = seed, rebuild = true;
    // The mesh is compared by object and by its three element counts, because an object can stay
    // the same while its topology changes. If both stay the same, points that merely moved do not
    // cause a rebuild. A missing mesh counts as 0, 0, 0.
    if (mKeptInputMode == YMavoDebris::PeltMesh) {
        const MObject mesh = block.inputValue(ia_fromPeltMesh).asMesh();
        int counts[3] = {0, 0, 0};
        if (!mesh.isNull()) {
            const MFnMesh fn(mesh);
            counts[0] = fn.numVertices(), counts[1] = fn.numEdges(), counts[2] = fn.numPolygons();
        }
        // True when a mesh appears where there was none or another object takes its place. The
        // loss of a mesh is covered by the next condition.
        const bool changedObject = (!mesh.isNull() && mKeptPeltMesh.isNull()) ||
                                   (!mesh.isNull() && !mKeptPeltMesh.isNull() && !(mesh == mKeptPeltMesh));
        if (changedObject || (mesh.isNull() && !mKeptPeltMesh.isNull()) ||
            !std::equal(counts, counts + 3, mPeltMeshCounts)) {
            std::copy(counts, counts + 3, mPeltMeshCounts);
            rebuild = true;
        }
        mKeptPeltMesh = mesh;
    }
    if (mKeptInputMode == YMavoDebris::ManualEdits) {
        const MIntArray ids = intArrayOf(block.inputValue(ia_storedStrandIDs_DEPRECATED));
        // Placing these ids empties the attribute. An empty list therefore means that they were
        // already taken over, not that they changed, and the kept checksum stays as it is.
        if (ids.length() > 0) {
            const std::uint32_t sum = checksumOfIds(ids);
            if (sum != mKeptStoredStrandIdsChecksum) mKeptStoredStrandIdsChecksum = sum, rebuild = true;
        }
    }
    double ranges[16];
    for (int i = 0; i < 16; ++i) ranges[i] = static_cast<float>(block.inputValue(*kRanges[i]).asDouble());
    for (int i = 0; i < 16; ++i)
        if (std::fabs(ranges[i] - mKeptRanges[i]) > 1e-7) {
            // The first difference copies all sixteen values and ends the loop. Copying just the
            // one that differed would let a second changed limit trigger another rebuild next
            // time.
            std::copy(ranges, ranges + 16, mKeptRanges);
            rebuild = true;
            break;
        }
    const int style = block.inputValue(ia_deformationStyle).asShort();
    if (style != mKeptDeformationStyle) mKeptDeformationStyle = style, rebuild = true;
    std::uint32_t sum = 0;
    const MString text = scaleWeightsText(thisMObject(), &sum);
    if (sum != mKeptScaleWeightsChecksum) mKeptScaleWeightsText = text, mKeptScaleWeightsChecksum = sum, rebuild = true;
    // Pending edits need no rebuild: updateDebris adds and removes single instances on top of what
    // is already placed.
    if (mManualEditsActive && (intArrayOf(block.inputValue(ia_temporaryCommunication_addStrandIDs)).length() > 0 ||
                               intArrayOf(block.inputValue(ia_temporaryCommunication_removeStrandIDs)).length() > 0))
        refresh = true;
    if (block.inputValue(ia_time).asTime() != mLastTime) {
        refresh = true;
        // A path with '#' names a different file at each frame, so a new time means reading new
        // instances, not just moving the present ones.
        if (mKeptGtoFilePath.find('#') != std::string::npos) rebuild = true;
    }
    // The density goes straight to the core object without a rebuild or refresh, because it does
    // not alter which instances are placed.
    mKeptRenderDensity = static_cast<float>(block.inputValue(ia_renderDensity).asDouble());
    mCoreDebris->renderDensity() = mKeptRenderDensity;
    const bool localRotations = block.inputValue(ia_useLocalRotations).asBool();
    if (localRotations != mCoreDebris->useLocalRotations()) {
        // The same instances have to be oriented anew. force makes updateDebris do so even though
        // the time has not moved.
        refresh = force = true;
        mCoreDebris->useLocalRotations() = localRotations;
    }
    return true;
}

// First evaluation: copies the inputs, loads the prototypes and places the instances. mInitialised
// is set only when all of this was done, so a missing link, path or prototype leads to another try
// at the next evaluation.
MStatus YmMavoDebrisNode::computeInit(MDataBlock& block) {
    if (mLinkedFurNode == nullptr) {
        yMavoMsg << yMavoWarn << "YmMavoDebrisNode::computeInit() - Debris node " << nodeName()
                 << " could not find Fur node. Perhaps it's disconnected?" << std::endl;
        return MStatus::kSuccess;
    }
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur != nullptr && fur->owner() != nullptr) {
        fur->owner()->ownerUpdate();
        // Bringing the groom up to date may have evaluated this node already.
        if (mInitialised) return MStatus::kSuccess;
    }
    // An earlier attempt may have stopped half-way, so the prototypes, instances and counts start
    // from nothing.
    if (mCoreDebris != nullptr) mCoreDebris->clearPrototypesAndInstances();
    mManualEditCounts.clear();
    mManualEditsWritten = false;
    MStatus status;
    MDataHandle timeHandle = block.inputValue(ia_time, &status);
    report(status, __LINE__);
    if (status) mLastTime = timeHandle.asTime();
    mKeptSeed = block.inputValue(ia_seed).asInt();
    // The chosen time is written back to the seed attribute by outputAllData. Later evaluations
    // then find the same seed and the debris does not jump to a new arrangement.
    if (mKeptSeed == 0) mKeptSeed = static_cast<std::int64_t>(std::time(nullptr));
    mKeptObjDirectoryPath = textOf(block.inputValue(ia_instanceGeometryOBJDirectoryPath));
    mKeptBakeFilePath = textOf(block.inputValue(ia_instanceGeometryBakeFilePath_DEPRECATED));
    mKeptGtoFilePath = textOf(block.inputValue(ia_instanceLocationsGTOFilePath_DEPRECATED));
    if (mKeptBakeFilePath.empty() && mKeptObjDirectoryPath.empty()) {
        yMavoMsg << yMavoDebug << "YmMavoDebrisNode::computeInit() - Debris node " << nodeName()
                 << " neither bake file nor OBJs path is set." << std::endl;
        return MStatus::kSuccess;
    }
    // The values copied from here on are the baseline for changeDetected. One left out would look
    // like a change and cause a rebuild straight after the initialisation.
    mKeptDeformationStyle = block.inputValue(ia_deformationStyle).asShort();
    for (int i = 0; i < 16; ++i) mKeptRanges[i] = block.inputValue(*kRanges[i]).asDouble();
    mKeptRenderDensity = static_cast<float>(block.inputValue(ia_renderDensity).asDouble());
    mKeptScaleWeightsText = MString();
    mKeptScaleWeightsChecksum = 0;
    std::uint32_t sum = 0;
    mKeptScaleWeightsText = scaleWeightsText(thisMObject(), &sum);
    mKeptScaleWeightsChecksum = sum;
    // Taken before the placement below, which empties the attribute.
    const MIntArray ids = intArrayOf(block.inputValue(ia_storedStrandIDs_DEPRECATED));
    if (ids.length() > 0) mKeptStoredStrandIdsChecksum = checksumOfIds(ids);
    mKeptPeltMesh = block.inputValue(ia_fromPeltMesh).asMesh();
    // The mode and the edit switch have to be known before any placement, since the add methods
    // below read these members and not the attributes.
    mKeptInputMode = block.inputValue(ia_inputMode).asShort();
    mManualEditsActive = manualEditsOK();
    if (mCoreDebris != nullptr && configureCoreDebris(block)) {
        // The order matters. Saved UVs are first turned into the list of additions that a later
        // step reads. The base placement comes before the manual edits, because a removal takes
        // the last instance off a strand and needs one to be there.
        transferStrandUVsAttributeToManualEditsAttributes(&block);
        addInstancesAccordingToInputMode(block);
        addInstancesFromStoredStrandIDsAttribute_DEPRECATED(block);
        addInstancesFromManualEditAttributes(block);
        // The lists a command left before this first evaluation are applied here: writing the outputs
        // empties them, so the update that follows would find nothing to add.
        addInstancesFromTemporaryCommunicationAttributes(block);
        outputAllData(block);
        mInitialised = true;
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoWarn << "YmMavoDebrisNode::computeInit() - Debris node " << nodeName()
             << " could not load debris prototypes. Are you sure your OBJ or Bake file path are correct?"
             << std::endl;
    return MStatus::kSuccess;
}

// Passes the kept values to the core object, whose settings are lost whenever rebuildDebris
// replaces it. Prototypes are loaded last, once the directory is set, and the result tells the
// caller whether placement can go ahead.
bool YmMavoDebrisNode::configureCoreDebris(MDataBlock& block) {
    YMavoDebris& d = *mCoreDebris;
    d.setInstanceGeometryOBJDirectoryPath(mKeptObjDirectoryPath);
    d.seed() = mKeptSeed;
    d.useLocalRotations() = block.inputValue(ia_useLocalRotations).asBool();
    // 1 is the second entry of the deformationStyle list; any other value is treated as rigid.
    d.deformationStyle() = mKeptDeformationStyle == 1 ? YMavoDebrisFlexible : YMavoDebrisRigid;
    // The indices follow kRanges: the low limit is even and the high limit odd. So 2 and 3 are the
    // x rotation, 8 and 9 the uniform scale, and 10 to 15 the scales per axis.
    const auto f = [this](int i) { return static_cast<float>(mKeptRanges[i]); };
    d.yPositionLimits(f(0), f(1));
    d.xRotationLimits(f(2), f(3));
    d.yRotationLimits(f(4), f(5));
    d.zRotationLimits(f(6), f(7));
    d.scaleLimits(f(8), f(9));
    d.xScaleLimits(f(10), f(11));
    d.yScaleLimits(f(12), f(13));
    d.zScaleLimits(f(14), f(15));
    d.renderDensity() = mKeptRenderDensity;
    d.scaleWeights(mKeptScaleWeightsText.asChar());
    return d.loadDebrisPrototypes();
}

// Replaces the core debris object with a new one from the fur, applies all settings again and
// repeats every placement step in the order that computeInit uses.
MStatus YmMavoDebrisNode::rebuildDebris(const MPlug&, MDataBlock& block) {
    if (mCoreDebris != nullptr) mCoreDebris->clearPrototypesAndInstances();
    // The counts are built up again as the stored lists are replayed below. If they were kept, a
    // strand listed twice would be counted 2 before and 4 after the rebuild, and the stored list
    // would double each time.
    mManualEditCounts.clear();
    mManualEditsWritten = false;
    if (mLinkedFurNode == nullptr) {
        yMavoMsg << yMavoWarn << "YmMavoDebrisNode::rebuildDebris() - Debris node " << nodeName()
                 << " could not find Fur node." << std::endl;
        return MStatus::kFailure;
    }
    callOwnerUpdate();
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur != nullptr) {
        // The fur removes the object here, so the old pointer must not be used afterwards; the
        // next line overwrites it, with null if no new object could be made.
        fur->removeDebris(mCoreDebris);
        mCoreDebris = fur->createDebris();
    } else {
        mCoreDebris = nullptr;
    }
    if (mCoreDebris == nullptr) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::rebuildDebris() -- Debris node '" << nodeName()
                 << "'' failed to create an internal debris node on fur object." << std::endl;
        return MStatus::kFailure;
    }
    if (!configureCoreDebris(block)) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::rebuildDebris() -- Debris node '" << nodeName()
                 << "' could not load prototype debris from OBJs path." << std::endl;
        return MStatus::kFailure;
    }
    transferStrandUVsAttributeToManualEditsAttributes(&block);
    addInstancesAccordingToInputMode(block);
    addInstancesFromStoredStrandIDsAttribute_DEPRECATED(block);
    addInstancesFromManualEditAttributes(block);
    addInstancesFromTemporaryCommunicationAttributes(block);
    return MStatus::kSuccess;
}

MStatus YmMavoDebrisNode::updateDebris(const MPlug&, MDataBlock& block, bool force) {
    // With manual edits off the instances stay where the last placement put them; the groom's own
    // strand edits still re-place them.
    if (!mManualEditsActive) return MStatus::kSuccess;
    if (mLinkedFurNode == nullptr) {
        yMavoMsg << yMavoWarn << "YmMavoDebrisNode::updateDebris( ca_update) - Debris node " << nodeName()
                 << " could not find Fur node." << std::endl;
        return MStatus::kFailure;
    }
    callOwnerUpdate();
    // Edits come first, so that instances added now are included when all instances are updated
    // below.
    addInstancesFromTemporaryCommunicationAttributes(block);
    const MTime now = block.inputValue(ia_time).asTime();
    // When the time moves the strands may have moved too, so the instances on all of them are
    // updated. At an unchanged time this work is done only on request.
    if (now != mLastTime) {
        mLastTime = now;
        mCoreDebris->updateDebrisInstancesOnAllStrands();
    } else if (force) {
        mCoreDebris->updateDebrisInstancesOnAllStrands();
    }
    return MStatus::kSuccess;
}

// ---- Base placement ----

MStatus YmMavoDebrisNode::addInstancesAccordingToInputMode(MDataBlock& block) {
    switch (mKeptInputMode) {
        case YMavoDebris::PeltMesh:
            // A live mesh is preferred over stored UVs. Without either there is nothing to place,
            // which is a warning and not a failure, so the manual edits can still be applied.
            if (!mKeptPeltMesh.isNull()) return addInstancesFromPeltMesh(block);
            if (MFnPointArrayData(block.inputValue(ia_peltMeshStrandUVs_DEPRECATED).data()).length() > 0)
                return addInstancesFromPeltMeshStrandUVs_DEPRECATED(block);
            yMavoMsg << yMavoWarn << "YmMavoDebrisNode::addInstancesAccordingToInputMode() - Debris node "
                     << nodeName() << " -- Trying to compute debris from pelt without a pelt mesh or stored UVs "
                     << std::endl;
            return MStatus::kSuccess;
        case YMavoDebris::AllStrands:
            return addInstancesToAllStrands();
        case YMavoDebris::ParticleFile:
            return addInstancesFromGTOFile(&block, nullptr);
        default:
            // Mode "Manual Edits Only" ends here: it has no base placement, and its instances come
            // from the edit lists afterwards.
            return MStatus::kSuccess;
    }
}

// Puts one instance on each enabled strand. They are not counted as manual edits, so they do not
// enter the stored lists and are placed again from the mode at each rebuild.
MStatus YmMavoDebrisNode::addInstancesToAllStrands() {
    if (mCoreDebris == nullptr || mLinkedFurNode == nullptr) return MStatus::kFailure;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur == nullptr) return MStatus::kFailure;
    for (std::size_t s = 0; s < fur->numStrands(); ++s) {
        YMavoStrand* strand = fur->strand(s);
        if (strand->isEnabled()) mCoreDebris->addDebrisInstanceToStrand(static_cast<int>(s), *strand, true, nullptr);
    }
    return MStatus::kSuccess;
}

// Places one instance per polygon, on the enabled strand nearest to the polygon's centre. Two
// polygons closest to the same strand give it two instances. Like the other base placements these
// are not counted as manual edits.
MStatus YmMavoDebrisNode::addInstancesFromPeltMesh(MDataBlock&) {
    if (mCoreDebris == nullptr || mLinkedFurNode == nullptr || mKeptPeltMesh.isNull()) return MStatus::kFailure;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur == nullptr) return MStatus::kFailure;
    const MFnMesh mesh(mKeptPeltMesh);
    // Recorded from the mesh actually used, so that changeDetected does not take the same mesh for
    // a new one at the next evaluation.
    mPeltMeshCounts[0] = mesh.numVertices(), mPeltMeshCounts[1] = mesh.numEdges();
    mPeltMeshCounts[2] = mesh.numPolygons();
    MStatus status;
    for (MItMeshPolygon it(mKeptPeltMesh, &status); status && !it.isDone(); it.next()) {
        // Object space here means the points as the mesh data holds them, and the search below
        // takes them as world positions. The incoming mesh is therefore expected to be in world
        // space already.
        const MPoint c = it.center(MSpace::kObject, &status);
        report(status, __LINE__);
        if (!status) {
            // The loop condition reads the same status, so without this reset one bad polygon
            // would end the loop instead of being skipped.
            status = MStatus::kSuccess;
            continue;
        }
        YMavoStrand* strand = nullptr;
        const Yvec3<float> p(static_cast<float>(c.x), static_cast<float>(c.y), static_cast<float>(c.z));
        if (fur->nearestStrandWorld(p, strand, YMavoSelectEnabledStrands) && strand != nullptr)
            mCoreDebris->addDebrisInstanceToStrand(static_cast<int>(strand->index()), *strand, true, nullptr);
    }
    return MStatus::kSuccess;
}

// Keeps the net number of edits per strand: positive for added instances, negative for base
// instances taken away. Adding and then removing on strand 12 gives 0, and the entry is erased, so
// the map holds only strands that differ from the base. Any call marks the stored lists as out of
// date.
void YmMavoDebrisNode::count(int strand, int delta) {
    mManualEditsWritten = false;
    int& c = mManualEditCounts[strand];
    c += delta;
    if (c == 0) mManualEditCounts.erase(strand);
}

// Callers must have checked the link, the groom, the core object and the range of s, as none is
// tested here. The edit is counted only if an instance was really placed, which keeps the counts
// in line with what exists.
bool YmMavoDebrisNode::addCountedInstance(int s) {
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (!mCoreDebris->addDebrisInstanceToStrand(s, *fur->strand(static_cast<std::size_t>(s)), true, nullptr))
        return false;
    count(s, +1);
    return true;
}

namespace {

// The enabled strands' roots as texture-space points tagged with their position in the list.
struct RootUVSearch {
    // These are plain pointers into the fur, so a search object is meant for one batch of lookups
    // and must not outlive the strands.
    std::vector<YMavoStrand*> strands;
    YMavoBVH::PointsPartition partition;
    bool built = false;

    // The hierarchy works on three-dimensional points, so each UV gets 0 as its third coordinate,
    // in the query too, and distances are then those in the UV plane. With no enabled strands
    // built stays false and each lookup returns null.
    explicit RootUVSearch(YMavoFur& fur) : strands(fur.enabledStrands()) {
        partition.points.reserve(strands.size());
        for (std::size_t i = 0; i < strands.size(); ++i) {
            const Yvec2<float>& uv = strands[i]->rootSubdTextureUV();
            partition.points.emplace_back(Yvec3<float>(uv.x, uv.y, 0.0f), static_cast<std::uint32_t>(i));
        }
        built = !partition.points.empty() && partition.build(16);
    }
    // The enabled strand whose root UV lies nearest, or null.
    YMavoStrand* nearest(float u, float v) const {
        if (!built) return nullptr;
        const float q[3] = {u, v, 0.0f};
        YMavoBVH::SearchRecord found{};
        if (!YMavoBVH::FindNearest(found, partition, partition.bvh, q) || found.index < 0) return nullptr;
        // found.index is a position among the partition's points. The tag stored with the point,
        // not that position, leads back to the strand.
        const std::uint32_t tag = partition.points[static_cast<std::size_t>(found.index)].second;
        return tag < strands.size() ? strands[tag] : nullptr;
    }
};

}  // namespace

// Converts stored root UVs into counted manual edits and then empties the attribute. The placement
// lives on in the edit lists; leaving the UVs in place would add the same instances again at the
// next rebuild.
MStatus YmMavoDebrisNode::addInstancesFromPeltMeshStrandUVs_DEPRECATED(MDataBlock& block) {
    MStatus status;
    MFnPointArrayData fn(block.inputValue(ia_peltMeshStrandUVs_DEPRECATED).data(), &status);
    report(status, __LINE__);
    MPointArray points;
    if (status) report(fn.copyTo(points), __LINE__);
    if (mCoreDebris != nullptr && mLinkedFurNode != nullptr && mLinkedFurNode->fur(false) != nullptr) {
        // The search structure is built once for the whole batch, since building it visits every
        // enabled strand.
        const RootUVSearch search(*mLinkedFurNode->fur(false));
        for (unsigned int i = 0; i < points.length(); ++i) {
            YMavoStrand* strand = search.nearest(static_cast<float>(points[i].x), static_cast<float>(points[i].y));
            if (strand != nullptr) addCountedInstance(static_cast<int>(strand->index()));
        }
    }
    writeOutput(block, ia_peltMeshStrandUVs_DEPRECATED, __LINE__, [](MDataHandle& h) {
        MFnPointArrayData data;
        h.set(data.create(MPointArray()));
    });
    return MStatus::kSuccess;
}

// Takes the stored ids over as counted edits, where a repeated id gives repeated instances, and
// empties the attribute so that the next rebuild does not add them on top of the edit list they
// have moved to.
MStatus YmMavoDebrisNode::addInstancesFromStoredStrandIDsAttribute_DEPRECATED(MDataBlock& block) {
    MStatus status;
    MDataHandle h = block.inputValue(ia_storedStrandIDs_DEPRECATED, &status);
    report(status, __LINE__);
    const MIntArray ids = status ? intArrayOf(h) : MIntArray();
    YMavoFur* fur = mLinkedFurNode != nullptr ? mLinkedFurNode->fur(false) : nullptr;
    if (fur != nullptr && mCoreDebris != nullptr) {
        // The strand count is made signed so that it can be compared directly with the signed ids.
        // Ids outside the range are skipped because addCountedInstance indexes the strands without
        // a test.
        const long long n = static_cast<long long>(fur->numStrands());
        for (unsigned int i = 0; i < ids.length(); ++i)
            if (ids[i] >= 0 && ids[i] < n) addCountedInstance(ids[i]);
    }
    writeOutput(block, ia_storedStrandIDs_DEPRECATED, __LINE__, [](MDataHandle& o) { o.set(newIntArray()); });
    return MStatus::kSuccess;
}

// ---- Manual edits ----

void YmMavoDebrisNode::addInstancesFromTemporaryCommunicationAttributes(MDataBlock& block) {
    // Uses the switch as last read by changeDetected or computeInit, not the attributes, so all
    // steps of one evaluation agree on whether edits apply.
    if (!mManualEditsActive || mCoreDebris == nullptr || mLinkedFurNode == nullptr) return;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur == nullptr) return;
    const long long n = static_cast<long long>(fur->numStrands());
    const MIntArray add = intArrayOf(block.inputValue(ia_temporaryCommunication_addStrandIDs));
    // Additions are applied before removals. A strand named in both lists gains an instance and
    // then loses its last one, so its number is unchanged.
    for (unsigned int i = 0; i < add.length(); ++i)
        if (add[i] >= 0 && add[i] < n) addCountedInstance(add[i]);
    const MIntArray rem = intArrayOf(block.inputValue(ia_temporaryCommunication_removeStrandIDs));
    // A removal is counted only when the core object reports that it took an instance away, so
    // asking for one on a bare strand leaves no trace in the stored edits.
    for (unsigned int i = 0; i < rem.length(); ++i)
        if (rem[i] >= 0 && mCoreDebris->removeLastDebrisInstanceFromStrand(rem[i])) count(rem[i], -1);
}

// Replays the accumulated edits on top of the base placement after the first evaluation or a
// rebuild, counting them again on the way.
void YmMavoDebrisNode::addInstancesFromManualEditAttributes(MDataBlock& block) {
    if (!mManualEditsActive || mCoreDebris == nullptr || mLinkedFurNode == nullptr) return;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    if (fur == nullptr) return;
    const std::size_t n = fur->numStrands();
    // The lists may come from a groom with more strands. With 100 strands, id 100 is refused and
    // the message gives 99 as the maximum. An ignored id is not counted, so it is missing from the
    // lists when they are next written. Negative ids are skipped without a message.
    const auto inBounds = [&](int s) {
        if (s < 0) return false;
        if (static_cast<std::size_t>(s) >= n) {
            yMavoMsg << yMavoWarn << "YmMavoDebrisNode::addInstancesFromManualEditAttributes() - Debris node "
                     << nodeName() << ": ignoring strand " << s << " - out of bounds (max="
                     << static_cast<std::uint64_t>(n - 1) << ")." << std::endl;
            return false;
        }
        return true;
    };
    const MIntArray add = intArrayOf(block.inputValue(ca_manualEdits_addStrandIDs));
    for (unsigned int i = 0; i < add.length(); ++i)
        if (inBounds(add[i])) addCountedInstance(add[i]);
    const MIntArray rem = intArrayOf(block.inputValue(ca_manualEdits_removeStrandIDs));
    for (unsigned int i = 0; i < rem.length(); ++i)
        if (inBounds(rem[i]) && mCoreDebris->removeLastDebrisInstanceFromStrand(rem[i])) count(rem[i], -1);
}

MStatus YmMavoDebrisNode::outputAllData(MDataBlock& block) {
    // The seed is kept in 64 bits but the attribute is a 32-bit integer, so the low half is
    // written. A seed below 2^31 passes through unchanged.
    const int seed = static_cast<int>(static_cast<std::uint32_t>(mKeptSeed & 0xFFFFFFFF));
    writeOutput(block, ia_seed, __LINE__, [&](MDataHandle& h) { h.set(seed); });
    // Emptying both lists marks the pending edits as taken. Otherwise the next evaluation would
    // apply them a second time.
    const MObject empty = newIntArray();
    writeOutput(block, ia_temporaryCommunication_addStrandIDs, __LINE__, [&](MDataHandle& h) { h.set(empty); });
    writeOutput(block, ia_temporaryCommunication_removeStrandIDs, __LINE__, [&](MDataHandle& h) { h.set(empty); });
    writeOutput(block, oa_toFurNode, __LINE__, [](MDataHandle& h) { h.set(true); });
    // The stored lists hold one entry per edited instance (a million on a big groom): they are written
    // again only when the counts changed since they last were.
    if (mManualEditsActive && !mManualEditsWritten) {
        mManualEditsWritten = true;
        MIntArray additions, removals;
        // Unfolds each net count into repeated ids: +2 on strand 7 and -1 on strand 9 give
        // additions 7 7 and removals 9. Replaying these lists brings back the same counts.
        for (const auto& [strand, n] : mManualEditCounts)
            for (int k = 0; k < std::abs(n); ++k) (n > 0 ? additions : removals).append(strand);
        writeOutput(block, ca_manualEdits_addStrandIDs, __LINE__,
                    [&](MDataHandle& h) { h.set(newIntArray(additions)); });
        writeOutput(block, ca_manualEdits_removeStrandIDs, __LINE__,
                    [&](MDataHandle& h) { h.set(newIntArray(removals)); });
    }
    return MStatus::kSuccess;
}

// ---- Strand UVs across an unlink ----

MStatus YmMavoDebrisNode::transferInstancesToStrandUVsAttribute(MDataBlock* block) {
    // Particle files are left out because their instances can be read from the file again. The
    // null test also matters when both ends of a broken connection call this: once the core object
    // is gone the later call stops here and leaves the saved UVs untouched.
    if (mCoreDebris == nullptr || mKeptInputMode == YMavoDebris::ParticleFile) return MStatus::kFailure;
    MFloatArray uvs;
    // Saves one pair per instance, so a strand with three instances contributes its root UV three
    // times. UVs are used instead of strand ids because they can be matched to the nearest strand
    // of a fur with a different numbering.
    for (const auto& [strand, instances] : mCoreDebris->debrisInstanceMap())
        for (const YMavoDebrisInstance& instance : instances) {
            const YMavoStrand* s = instance.strand();
            const Yvec2<float> uv = s != nullptr ? s->rootSubdTextureUV() : Yvec2<float>(0.0f, 0.0f);
            uvs.append(uv[0]);
            uvs.append(uv[1]);
        }
    MFnFloatArrayData data;
    const MObject value = data.create(uvs);
    // Inside an evaluation the value goes through the data block; callbacks pass null and set the
    // plug.
    if (block != nullptr)
        writeOutput(*block, ca_transfer_strandUVs, __LINE__, [&](MDataHandle& h) { h.set(value); });
    else
        MPlug(thisMObject(), ca_transfer_strandUVs).setMObject(value);
    // Clears all other sources and switches to manual edits, so the saved UVs alone describe the
    // placement. With a pelt mesh or edit list still in place, the next link would produce those
    // instances as well. The last false keeps the UVs just written.
    clearAttributesThatCreateDebrisInstances(true, true, true, true, true, true, false, YMavoDebris::ManualEdits,
                                             block);
    return MStatus::kSuccess;
}

// The counterpart of transferInstancesToStrandUVsAttribute: finds the nearest enabled strand for
// each saved UV and stores the result as the list of additions. It places nothing itself;
// addInstancesFromManualEditAttributes, called later in the same pass, does that.
MStatus YmMavoDebrisNode::transferStrandUVsAttributeToManualEditsAttributes(MDataBlock* block) {
    if (mLinkedFurNode == nullptr) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::transferStrandUVsAttributeToManualEditsAttributes() -- '"
                 << nodeName() << "'' has no fur node." << std::endl;
        return MStatus::kFailure;
    }
    if (mKeptInputMode == YMavoDebris::ParticleFile) return MStatus::kFailure;
    const MObject self = thisMObject();
    const auto dataOf = [&](const MObject& a) {
        return block != nullptr ? block->inputValue(a).data() : MPlug(self, a).asMObject();
    };
    std::vector<float> uvs;
    {
        MStatus status;
        MFnFloatArrayData fn(dataOf(ca_transfer_strandUVs), &status);
        if (status)
            for (unsigned int i = 0; i < fn.length(); ++i) uvs.push_back(fn[i]);
    }
    // The older point array is consulted only when no transferred UVs exist, with x and y of each
    // point as u and v.
    if (uvs.empty()) {
        MStatus status;
        MFnPointArrayData fn(dataOf(ia_peltMeshStrandUVs_DEPRECATED), &status);
        if (status)
            for (unsigned int i = 0; i < fn.length(); ++i) {
                uvs.push_back(static_cast<float>(fn[i].x));
                uvs.push_back(static_cast<float>(fn[i].y));
            }
    }
    // The usual case when no link was broken: the existing edit lists must stay as they are, so
    // nothing is written or cleared.
    if (uvs.empty()) return MStatus::kSuccess;
    YMavoFur* fur = mLinkedFurNode->fur(false);
    MIntArray additions;
    if (fur != nullptr) {
        const RootUVSearch search(*fur);
        // Reads the floats in pairs and ignores a trailing odd one: five values give two lookups.
        // Several UVs may lead to the same strand, which then appears several times in the list.
        for (std::size_t i = 0; i + 1 < uvs.size(); i += 2)
            if (YMavoStrand* s = search.nearest(uvs[i], uvs[i + 1])) additions.append(static_cast<int>(s->index()));
    }
    // The saved UVs describe the final placement with earlier removals already taken into account,
    // so the removal list is replaced by an empty one.
    const MObject add = newIntArray(additions), rem = newIntArray();
    if (block != nullptr) {
        writeOutput(*block, ca_manualEdits_addStrandIDs, __LINE__, [&](MDataHandle& h) { h.set(add); });
        writeOutput(*block, ca_manualEdits_removeStrandIDs, __LINE__, [&](MDataHandle& h) { h.set(rem); });
    } else {
        MPlug(self, ca_manualEdits_addStrandIDs).setMObject(add);
        MPlug(self, ca_manualEdits_removeStrandIDs).setMObject(rem);
    }
    // The leading false spares the additions just written. The UVs themselves are cleared, because
    // if they stayed, the next rebuild would convert them again and overwrite any edits made
    // since.
    clearAttributesThatCreateDebrisInstances(false, true, true, true, true, true, true, YMavoDebris::ManualEdits,
                                             block);
    return MStatus::kSuccess;
}

// Each flag empties one source of instances, through the data block if there is one and through
// plugs otherwise. The input mode is written in any case, so callers must pass the mode they want
// to remain.
MStatus YmMavoDebrisNode::clearAttributesThatCreateDebrisInstances(bool additions, bool removals, bool peltMesh,
                                                                  bool storedStrandIds, bool strandUVs,
                                                                  bool gtoFilePath, bool transferUVs,
                                                                  YMavoDebris::InputMode mode, MDataBlock* block) {
    const MObject self = thisMObject();
    const auto write = [&](const MObject& a, const auto& value, int line) {
        if (block != nullptr)
            writeOutput(*block, a, line, [&](MDataHandle& h) { h.set(value); });
        else
            MPlug(self, a).setValue(value);
    };
    if (additions) write(ca_manualEdits_addStrandIDs, newIntArray(), __LINE__);
    if (removals) write(ca_manualEdits_removeStrandIDs, newIntArray(), __LINE__);
    if (peltMesh) {
        MPlugArray sources;
        // Asks for the incoming side only, where a plug has at most one source. The connection
        // itself is cut, since a connected input would go on delivering the mesh.
        MPlug(self, ia_fromPeltMesh).connectedTo(sources, true, false);
        if (sources.length() == 1) {
            MDagModifier modifier;
            report(modifier.disconnect(sources[0], MPlug(self, ia_fromPeltMesh)), __LINE__);
            report(modifier.doIt(), __LINE__);
        }
    }
    if (storedStrandIds) write(ia_storedStrandIDs_DEPRECATED, newIntArray(), __LINE__);
    if (strandUVs) {
        MFnPointArrayData data;
        write(ia_peltMeshStrandUVs_DEPRECATED, data.create(MPointArray()), __LINE__);
    }
    if (gtoFilePath) write(ia_instanceLocationsGTOFilePath_DEPRECATED, MString(), __LINE__);
    if (transferUVs) {
        MFnFloatArrayData data;
        write(ca_transfer_strandUVs, data.create(MFloatArray()), __LINE__);
    }
    // Only the attribute changes. The kept copy follows when changeDetected next compares the two.
    write(ia_inputMode, static_cast<short>(mode), __LINE__);
    return MStatus::kSuccess;
}

// ---- Particle files ----

MString YmMavoDebrisNode::resolveGTOFilePath(MString path) const {
    std::string p = YMavoHelpers::stripFilePathAllocationPrefix(path.asChar());
    // An empty path is returned as it is, and the callers report it. Every character or run of '#'
    // below adds at least one character, so the result can be indexed at 0 later.
    if (p.empty()) return MString();
    // A run of '#' stands for the frame of the node's time, padded with zeros to the run's length.
    const long frame = std::lround(MPlug(thisMObject(), ia_time).asMTime().as(MTime::uiUnit()));
    std::string resolved;
    for (std::size_t i = 0; i < p.size();) {
        if (p[i] != '#') {
            resolved += p[i++];
            continue;
        }
        std::size_t run = 0;
        while (i < p.size() && p[i] == '#') ++run, ++i;
        std::string digits = std::to_string(std::labs(frame));
        // Pads but does not shorten: frame 7 in a run of four gives 0007, and frame 12345 in a run
        // of two gives 12345. The sign goes in front of the padding, so frame -7 in a run of four
        // becomes -0007.
        if (digits.size() < run) digits.insert(0, run - digits.size(), '0');
        resolved += (frame < 0 ? "-" : "") + digits;
    }
    // A relative path is taken from the directory of the current scene. If the scene name has no
    // slash the path stays relative.
    if (resolved[0] != '/') {
        const std::string scene = MFileIO::currentFile().asChar();
        const std::size_t slash = scene.rfind('/');
        if (slash != std::string::npos) resolved = scene.substr(0, slash + 1) + resolved;
    }
    return MString(resolved.c_str());
}

namespace {

MString unresolvedGtoPath(const MObject& node, MDataBlock* block, const MString* path) {
    // An explicit path wins, even an empty one, which the caller then reports. Next comes the
    // value in the data block, and the plug serves when there is no block or reading it failed.
    if (path != nullptr) return *path;
    if (block != nullptr) {
        MStatus status;
        MDataHandle h = block->inputValue(YmMavoDebrisNode::ia_instanceLocationsGTOFilePath_DEPRECATED, &status);
        report(status, __LINE__);
        if (status) return h.asString();
    }
    return MPlug(node, YmMavoDebrisNode::ia_instanceLocationsGTOFilePath_DEPRECATED).asString();
}

}  // namespace

// Resolves the path for the node's time and lets the core object read the instances. The checks
// before that return failure without touching the instances already there.
MStatus YmMavoDebrisNode::addInstancesFromGTOFile(MDataBlock* block, const MString* path) {
    const MString unresolved = unresolvedGtoPath(thisMObject(), block, path);
    if (unresolved.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::addInstancesFromGTOFile() - unresolved GTO file path is empty."
                 << std::endl;
        return MStatus::kFailure;
    }
    const MString resolved = resolveGTOFilePath(unresolved);
    if (resolved.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::addInstancesFromGTOFile() - resolved GTO file path is empty."
                 << std::endl;
        return MStatus::kFailure;
    }
    if (mCoreDebris == nullptr) return MStatus::kFailure;
    const std::string file = resolved.asChar();
    struct stat info {};
    // Requiring a regular file turns away a directory here instead of in the reader. With '#' in
    // the path each frame has its own file name, so each missing frame is reported once.
    if (::stat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        // Evaluated at every frame, a missing file would say so at every frame: once per path is enough.
        if (mReportedGtoPaths.insert(file).second)
            yMavoMsg << yMavoError << "YmMavoDebrisNode::addInstancesFromGTOFile() - Debris node " << nodeName()
                     << " cannot read particle file " << file << "." << std::endl;
        return MStatus::kFailure;
    }
    return mCoreDebris->readInstancesFromGTOFile(file, nullptr, true) ? MStatus::kSuccess : MStatus::kFailure;
}

// Resolves the path exactly as reading does, so at the same frame a written file is the one that
// addInstancesFromGTOFile opens. There is no test for an existing file, as writing may create it.
MStatus YmMavoDebrisNode::putInstancesIntoGTOFile(MDataBlock* block, const MString* path) {
    const MString unresolved = unresolvedGtoPath(thisMObject(), block, path);
    if (unresolved.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::putInstancesIntoGTOFile() - unresolved GTO file path is empty."
                 << std::endl;
        return MStatus::kFailure;
    }
    const MString resolved = resolveGTOFilePath(unresolved);
    if (resolved.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::putInstancesIntoGTOFile() - resolved GTO file path is empty."
                 << std::endl;
        return MStatus::kFailure;
    }
    if (mCoreDebris == nullptr) return MStatus::kFailure;
    return mCoreDebris->writeInstancesToGTOFile(resolved.asChar()) ? MStatus::kSuccess : MStatus::kFailure;
}

// ---- Accessors ----

const Yhmat3<double>* YmMavoDebrisNode::furLocalToWorld() const {
    // Null while there is no debris object or it has no fur. The matrix belongs to the fur, so the
    // pointer must not be kept beyond the link.
    if (mCoreDebris == nullptr || mCoreDebris->fur() == nullptr) return nullptr;
    return &mCoreDebris->fur()->surfaceMatrix();
}

int YmMavoDebrisNode::numDebrisInstancesOnStrand(int strand) const {
    return mCoreDebris != nullptr ? static_cast<int>(mCoreDebris->numDebrisInstancesOnStrand(strand)) : 0;
}

std::size_t YmMavoDebrisNode::numDebrisInstancesOnAllStrands() const {
    return mCoreDebris != nullptr ? mCoreDebris->numDebrisInstancesOnAllStrands() : 0;
}

int YmMavoDebrisNode::numRenderableDebrisInstances() const {
    if (mCoreDebris == nullptr) return 0;
    int n = 0;
    for (const auto& [strand, instances] : mCoreDebris->debrisInstanceMap())
        for (const YMavoDebrisInstance& instance : instances)
            if (mCoreDebris->debrisInstanceIsRenderable(instance)) ++n;
    return n;
}

// One entry per instance, in the order of the instance map, so the length is the number of
// instances and not of strands.
std::vector<int> YmMavoDebrisNode::allStrandIndices() {
    // Read for its effect only: the pull brings the node up to date before the instances are
    // listed. It may create or replace the core object's contents, so it has to come before the
    // null test.
    MPlug(thisMObject(), ca_update).asBool();
    std::vector<int> ids;
    if (mCoreDebris == nullptr) return ids;
    for (const auto& [strand, instances] : mCoreDebris->debrisInstanceMap()) ids.insert(ids.end(), instances.size(), strand);
    return ids;
}

// Compares squared distances from the origin and takes one root at the end: a farthest point of
// (3, 4, 0) gives 5. Missing kits and those without positions are skipped, and with no prototype
// the result is 0.
float YmMavoDebrisNode::farthestPrototypePoint(const YMavoDebris* debris) {
    float radius2 = 0.0f;
    if (debris != nullptr)
        for (const YMavoDebrisSubdKit* kit : debris->prototypeSubdKits()) {
            if (kit == nullptr || !kit->surface.hasPositions()) continue;
            const Yvec3<float>* p = kit->surface.vh1();
            for (std::uint32_t i = 0; i < kit->numLevel1Points(); ++i)
                radius2 = std::max(radius2, p[i].x * p[i].x + p[i].y * p[i].y + p[i].z * p[i].z);
        }
    return std::sqrt(radius2);
}

MBoundingBox YmMavoDebrisNode::boundingBox() const {
    const MObject self = thisMObject();
    // With strands, strand ids and debris all hidden, a unit cube around the origin is returned
    // without evaluating the node.
    if (!MPlug(self, ia_showStrands).asBool() && !MPlug(self, ia_showStrandIDs).asBool() &&
        !MPlug(self, ia_showDebrisAll).asBool())
        return MBoundingBox(MPoint(-0.5, -0.5, -0.5), MPoint(0.5, 0.5, 0.5));
    // Pulled before anything is read, because the padding below uses the kept ranges and the
    // prototypes.
    MPlug(self, ca_update).asBool();
    float lo[3], hi[3];
    if (mLinkedFurNode != nullptr) {
        const Ybbox3<float>& b = mLinkedFurNode->cachedBoundingBox();
        for (int k = 0; k < 3; ++k) lo[k] = b.min[k], hi[k] = b.max[k];
    } else {
        for (int k = 0; k < 3; ++k) lo[k] = std::numeric_limits<float>::max(), hi[k] = std::numeric_limits<float>::lowest();
    }
    const auto r = [this](int i) { return static_cast<float>(mKeptRanges[i]); };
    // The largest of the limits 10 to 15 covers all axes, and that of 8 and 9 the uniform scale.
    // Low limits are included in case they exceed the high ones. With 2 per axis, 1.5 uniform and
    // a farthest point at 0.5, the box grows by 1.5 on every side.
    float axisScale = 0.0f;
    for (int i = 10; i < 16; ++i) axisScale = std::max(axisScale, r(i));
    const float uniform = std::max({0.0f, r(8), r(9)});
    // An instance reaches as far as its prototype's farthest point, scaled; the corners of the prototype's
    // box may lie farther than any of its points.
    const float pad = axisScale * uniform * farthestPrototypePoint(mCoreDebris);
    for (int k = 0; k < 3; ++k) lo[k] -= pad, hi[k] += pad;
    // The box is the fur's, in world space; the node's own transform is undone.
    MMatrix inverse;
    {
        MStatus status;
        MDagPath path;
        MFnDagNode fn(self, &status);
        // pop takes the shape off the path and leaves its transform. If any part of this fails the
        // inverse stays the identity and the box remains in world space.
        if (status && fn.getPath(path) && path.pop()) inverse = path.inclusiveMatrixInverse();
    }
    MBoundingBox box;
    // The bits of corner choose the high or low side: 5 takes high x, low y and high z. All eight
    // are transformed because after a rotation the two extreme corners alone no longer bound the
    // box.
    for (int corner = 0; corner < 8; ++corner) {
        const MPoint p((corner & 1) ? hi[0] : lo[0], (corner & 2) ? hi[1] : lo[1], (corner & 4) ? hi[2] : lo[2]);
        MPoint q = p * inverse;
        if (q.w != 0.0) q = MPoint(q.x / q.w, q.y / q.w, q.z / q.w);
        box.expand(MPoint(static_cast<float>(q.x), static_cast<float>(q.y), static_cast<float>(q.z)));
    }
    return box;
}


// ---- Link to the fur node ----

bool YmMavoDebrisNode::linkToFurNode(YmMavoFurNode* furNode) {
    // Creates the debris object on the new fur but places nothing; that waits for the next
    // evaluation. The result is false, with the link already set, when no debris object could be
    // made.
    if (furNode == nullptr) return false;
    if (mLinkedFurNode != nullptr && mCoreDebris != nullptr) {
        // The old object has to be removed through the fur that made it, so this comes before the
        // link is changed.
        if (YMavoFur* old = mLinkedFurNode->fur(false)) old->removeDebris(mCoreDebris);
    }
    mLinkedFurNode = furNode;
    YMavoFur* fur = furNode->fur(false);
    mCoreDebris = fur != nullptr ? fur->createDebris() : nullptr;
    return mCoreDebris != nullptr;
}

bool YmMavoDebrisNode::unlinkFromFurNode() {
    if (mLinkedFurNode != nullptr && mCoreDebris != nullptr) {
        // Whichever callback of the broken connection runs first, the instances outlive the link as
        // root UVs: taken here when the fur node's callback comes first.
        transferInstancesToStrandUVsAttribute(nullptr);
        // Removed only after the transfer above, which reads the instances from this object.
        if (YMavoFur* fur = mLinkedFurNode->fur(false)) fur->removeDebris(mCoreDebris);
    }
    // Both pointers are cleared together: the object is gone, and the methods that use the link
    // take null to mean unlinked.
    mLinkedFurNode = nullptr;
    mCoreDebris = nullptr;
    return true;
}

MStatus YmMavoDebrisNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    // Other plugs get the standard treatment. A debris node feeds exactly one fur node, so the
    // destinations of this plug are counted before the link is accepted.
    if (plug != oa_toFurNode) return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
    MStatus status;
    MPlugArray destinations;
    const bool connected = MPlug(thisMObject(), oa_toFurNode).connectedTo(destinations, false, true, &status);
    report(status, __LINE__);
    const std::string name = nodeName();
    if (!connected) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::connectionMade() - Debris node " << name
                 << " toFurNodePlg plug is not connected." << std::endl;
        return MStatus::kFailure;
    }
    if (destinations.length() == 0) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::connectionMade() - Debris node " << name
                 << " toFurNodePlg plug is connected. But at the same time, there are 0 connections." << std::endl;
        return MStatus::kFailure;
    }
    if (destinations.length() > 1) {
        yMavoMsg << yMavoError << "YmMavoDebrisNode::connectionMade() - Debris node " << name
                 << " toFurNodePlg plug is connected. But there should be only 1 connection. Instead there are "
                 << destinations.length() << "." << std::endl;
        return MStatus::kFailure;
    }
    const MObject other = otherPlug.node(&status);
    report(status, __LINE__);
    if (other.hasFn(MFn::kPluginLocatorNode)) {
        // Sets the link only. The debris object on the fur comes from linkToFurNode or from a
        // rebuild, not from this callback.
        mLinkedFurNode = YmMavoFurNode::furNode(other);
        if (mLinkedFurNode == nullptr) {
            yMavoMsg << yMavoError << "YmMavoDebrisNode::connectionMade() -- '" << name
                     << "'' Fur node could not be accessed." << std::endl;
            yMavoMsg.flush();
            return MStatus::kFailure;
        }
        MDagPath path;
        MFnDagNode(other).getPath(path);
        MPlug(thisMObject(), oa_furNodeName).setString(path.partialPathName());
        // Asks for a rebuild at the next evaluation. On a node that was initialised before, this
        // is what turns the UVs saved at the last unlink back into instances on the new fur.
        MPlug(thisMObject(), ia_reset).setBool(true);
    }
    return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
}

MStatus YmMavoDebrisNode::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    // Saves the placement while the debris object may still exist. There is no evaluation in
    // progress to supply a data block, so null sends the writes to the plugs. If unlinkFromFurNode
    // ran first the transfer finds no object and changes nothing.
    if (plug == oa_toFurNode) {
        MStatus status;
        const MObject other = otherPlug.node(&status);
        report(status, __LINE__);
        if (other.hasFn(MFn::kPluginLocatorNode)) transferInstancesToStrandUVsAttribute(nullptr);
    }
    return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
}
