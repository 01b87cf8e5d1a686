/*
 * Drives a fur groom in Maya from a set of guide curves. A caller asks for work through
 * computeUpdate, which raises a request flag and pulls the update plug; Maya then calls compute,
 * and that goes on to computeUpdatePlug. There the fur node is found, the inputs and curve points
 * are copied into mDeformer, a binding is made or read from disk, and the strands are deformed.
 * mBindingState moves from unbound to bound or to the error state and decides which of these steps
 * run. A separate threaded task measures the bounding box of the current curves.
 */
#include "YmMavoGuideCurveDeformerNode.h"

#include "YCRC64.h"
#include "YGL4.h"
#include "YMavoFur.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeHelpers.h"
#include "YmMavoNodeAttributes.h"
#include "YmMavoNodeHelpers.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFileIO.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MObjectHandle.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>

#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sstream>
#include <thread>
#include <vector>

namespace {

const char* const kThisFile = "src/maya/nodes/YmMavoGuideCurveDeformerNode";
const char* const kComputePrefix = "YmMavoGuideCurveDeformerNode::compute(ca_update) - ";
const char* const kGatherPrefix = "YmMavoGuideCurveDeformerNode::getAttributes() --";
const char* const kFurAttributesPrefix = "YmMavoGuideCurveDeformerNode::getFurNodeAttributes() --";

// Turns a failed status into a message with its line and lets the caller go on; the callers use it
// where a failure does not stop the work.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// An error that is also shown on standard error, as the farm's logs keep only that.
void errorAlsoOnStderr(const std::string& text) {
    yMavoMsg << yMavoError << text << std::endl;
    std::fprintf(stderr, "Error: %s\n", text.c_str());
}

// Whether an existing file at path may be replaced by a bind-pose file: only a bind-pose file may.
bool mayReplace(const std::string& path) {
    std::error_code error;
    // A path where nothing exists may be written, but a failed existence test counts as a refusal,
    // because then nothing is known about what is there.
    if (!std::filesystem::exists(path, error)) return !error;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr) return false;
    unsigned char bytes[8];
    // gzread gives -1 on an error and fewer than 8 for a short file; both differ from 8, so such a
    // file is refused below. The value is compared as an int to keep the -1 meaningful.
    const int read = gzread(file, bytes, sizeof bytes);
    gzclose(file);
    if (read != int(sizeof bytes)) return false;
    std::uint64_t magic = 0;
    // The magic is read lowest byte first whatever the machine's byte order: going from byte 7
    // down to byte 0 leaves byte 0 in the lowest place. Bytes 01 02 followed by six zeros give
    // 0x0201.
    for (int i = 7; i >= 0; --i) magic = (magic << 8) | bytes[i];
    return magic == YMavoGuideCurveDeformer::s_magic;
}

}  // namespace

// ---- The bounding-box task ----

Ybbox3<float> ComputeCurvesBoundingBoxTask::evaluate(Iterator begin, Iterator end) {
    // Each part of the range grows its own box, so the parts share nothing that is written while
    // they run. A range without curves or CVs returns this box just as it was constructed.
    Ybbox3<float> box;
    for (Iterator it = begin; it != end; ++it) {
        const YMavoGCDCurve& curve = it->second;
        for (unsigned long i = 0; i < curve.numCVs(); ++i) {
            const Yvec3<float>& p = curve.cv(YMavoGCD::kPose_Current, i);
            for (int a = 0; a < 3; ++a) {
                // The two tests are independent and not an else-if, because the first point has to
                // set both ends of the box. A NaN coordinate fails both comparisons and leaves the
                // box as it is.
                if (box.min[a] > p[a]) box.min[a] = p[a];
                if (p[a] > box.max[a]) box.max[a] = p[a];
            }
        }
    }
    return box;
}

// Merges the box of one part into the task's own box. Taking the smaller minimum and the larger
// maximum per axis makes the result independent of the order in which the parts arrive: x ranges
// 0..2 and -1..1 give -1..2 either way.
void ComputeCurvesBoundingBoxTask::combine(const Ybbox3<float>& b) {
    for (int a = 0; a < 3; ++a) {
        if (b.min[a] < m_box.min[a]) m_box.min[a] = b.min[a];
        if (b.max[a] > m_box.max[a]) m_box.max[a] = b.max[a];
    }
}

// Runs the task over the whole map and hands back the merged box. A thread count of 0 stands for
// the number of hardware threads. The map must not change during the call, since the parts walk it
// through iterators.
Ybbox3<float> ComputeCurvesBoundingBoxTask::run(const std::map<int, YMavoGCDCurve>& curves, unsigned threads) {
    ComputeCurvesBoundingBoxTask task;
    task.execute(curves.begin(), curves.end(), threads == 0 ? hardwareThreads() : threads);
    return task.box();
}

// ---- Identity and attributes ----

const MString YmMavoGuideCurveDeformerNode::typeName("ymMavoGuideCurveDeformerNode");
// The two-part form puts the prefix above the lowest byte: 0x1157 and 19 give 0x00115713. Binary
// scenes identify nodes by this number and computeUpdate compares against it, so a change would
// cut off saved nodes.
const MTypeId YmMavoGuideCurveDeformerNode::id(0x1157, 19);

// Shared by all nodes of this type. They are null objects until initialize has run, which Maya
// does once when the node type is registered.
MObject YmMavoGuideCurveDeformerNode::ia_time, YmMavoGuideCurveDeformerNode::ia_currentPoseNurbs,
    YmMavoGuideCurveDeformerNode::ia_clumpRegionName, YmMavoGuideCurveDeformerNode::ia_clumpPreservation,
    YmMavoGuideCurveDeformerNode::ia_clumpSensitivity, YmMavoGuideCurveDeformerNode::ia_envelope,
    YmMavoGuideCurveDeformerNode::ia_wetnessBias, YmMavoGuideCurveDeformerNode::ia_wetnessPower,
    YmMavoGuideCurveDeformerNode::ia_wetnessShortLength, YmMavoGuideCurveDeformerNode::ia_wetnessLongLength,
    YmMavoGuideCurveDeformerNode::ia_wetnessScragglePower, YmMavoGuideCurveDeformerNode::ia_expandedBindingRadius,
    YmMavoGuideCurveDeformerNode::ia_expandedBindingCount, YmMavoGuideCurveDeformerNode::ia_expandedBindingPower,
    YmMavoGuideCurveDeformerNode::ia_expandedBindingKey, YmMavoGuideCurveDeformerNode::ia_smoothingRadius,
    YmMavoGuideCurveDeformerNode::ia_smoothingCount, YmMavoGuideCurveDeformerNode::ia_smoothingPower,
    YmMavoGuideCurveDeformerNode::ia_smoothingKey, YmMavoGuideCurveDeformerNode::ia_desiredBindPoseFileName,
    YmMavoGuideCurveDeformerNode::ia_bindPoseFileName, YmMavoGuideCurveDeformerNode::ia_triggerUpdate,
    YmMavoGuideCurveDeformerNode::ca_update, YmMavoGuideCurveDeformerNode::ia_drawCurrentPoseStrands,
    YmMavoGuideCurveDeformerNode::ia_drawBindPoseStrands, YmMavoGuideCurveDeformerNode::ia_drawCurrentPoseNurbs,
    YmMavoGuideCurveDeformerNode::ia_drawBindPoseNurbs, YmMavoGuideCurveDeformerNode::ia_drawBindings,
    YmMavoGuideCurveDeformerNode::ia_strandFilter, YmMavoGuideCurveDeformerNode::ia_showClump,
    YmMavoGuideCurveDeformerNode::ia_curvesFollowSurface, YmMavoGuideCurveDeformerNode::ia_mayaLive,
    YmMavoGuideCurveDeformerNode::ia_prmanLive, YmMavoGuideCurveDeformerNode::ia_rebind;
// Still created and added to the node, so a scene or script that names one of them finds an
// attribute; nothing in the evaluation below reads them.
MObject YmMavoGuideCurveDeformerNode::ioa_attributesContainBindingPose_DEPRECATED,
    YmMavoGuideCurveDeformerNode::ia_bindMethod_DEPRECATED, YmMavoGuideCurveDeformerNode::ia_bindRejectLength_DEPRECATED,
    YmMavoGuideCurveDeformerNode::ia_drawBoundStrands_DEPRECATED, YmMavoGuideCurveDeformerNode::ia_ignoreCurveRoot_DEPRECATED,
    YmMavoGuideCurveDeformerNode::ia_expandedBindingClumpPreservation_DEPRECATED,
    YmMavoGuideCurveDeformerNode::ia_dirty_DEPRECATED;

YmMavoGuideCurveDeformerNode::YmMavoGuideCurveDeformerNode()
    : mShapes(std::make_unique<YGL4::SimpleShapes>("YGL4::SimpleShapes")) {}
YmMavoGuideCurveDeformerNode::~YmMavoGuideCurveDeformerNode() = default;

void* YmMavoGuideCurveDeformerNode::creator() { return new YmMavoGuideCurveDeformerNode; }

// Maya calls this once at registration. Failures inside the two parts come out as messages, while
// the returned status is kSuccess in each case, so a bad attribute has to be looked for in the
// log.
MStatus YmMavoGuideCurveDeformerNode::initialize() {
    report(initializeAttributes(), __LINE__);
    report(initializeDeprecatedAttributes(), __LINE__);
    return MStatus::kSuccess;
}

namespace {

namespace attrs = YmMavoNodeAttributes;
using Flags = attrs::Flags;
// Passed where a minimum, maximum or soft maximum does not apply.
const double kNone = attrs::kNoLimit;

// These wrappers add the file name to the shared attribute builders. The line comes in as an
// argument because __LINE__ written here would name the wrapper and not the attribute that failed.
MObject numeric(const char* longName, const char* shortName, MFnNumericData::Type type, double value, double minimum,
                double maximum, double softMaximum, Flags flags, int line) {
    return attrs::numeric(longName, shortName, type, value, minimum, maximum, softMaximum, flags, kThisFile, line);
}
MObject flag(const char* longName, const char* shortName, bool value, Flags flags, int line) {
    return attrs::flag(longName, shortName, value, flags, kThisFile, line);
}
MObject rootsOrTips(const char* longName, const char* shortName, int line) {
    return attrs::rootsOrTips(longName, shortName, kThisFile, line);
}
MObject text(const char* longName, const char* shortName, bool hidden, int line) {
    return attrs::text(longName, shortName, hidden, kThisFile, line);
}

}  // namespace

MStatus YmMavoGuideCurveDeformerNode::initializeAttributes() {
    MStatus status;
    // The first value of a set hides the attribute and the second lets it be stored with the
    // scene; plain keeps the defaults of Flags.
    const Flags plain, hidden{true, true}, hiddenUnstored{true, false};
    ia_time = attrs::timeInput(kThisFile, __LINE__);
    ia_currentPoseNurbs = attrs::guideCurvesInput(kThisFile, __LINE__);
    ia_clumpRegionName = text("clumpRegionName", "crn", true, __LINE__);
    // A ramp is a compound array of points, not a single number, so it is created through
    // MRampAttribute and later sampled into a table at the end of getAttributes.
    ia_clumpPreservation = MRampAttribute::createCurveRamp("clumpPreservation", "cpr", &status);
    report(status, __LINE__);
    // The last two limits differ in kind: here there is no hard maximum, so larger values can be
    // typed, and 150 is just the end of the slider.
    ia_clumpSensitivity =
        numeric("clumpSensitivity", "csen", MFnNumericData::kFloat, 2.0, 1.0, kNone, 150.0, plain, __LINE__);
    ia_envelope = numeric("envelope", "en", MFnNumericData::kFloat, 1.0, 0.0, 1.0, kNone, plain, __LINE__);
    ia_wetnessBias = numeric("wetnessBias", "wtb", MFnNumericData::kFloat, 0.0, -1.0, 1.0, kNone, plain, __LINE__);
    ia_wetnessPower = numeric("wetnessPower", "wtp", MFnNumericData::kFloat, 0.0, 0.0, 8.0, kNone, plain, __LINE__);
    ia_wetnessShortLength =
        numeric("wetnessShortLength", "wsl", MFnNumericData::kFloat, 0.0, 0.0, kNone, 10.0, plain, __LINE__);
    ia_wetnessLongLength =
        numeric("wetnessLongLength", "wll", MFnNumericData::kFloat, 2.0, 0.0, kNone, 10.0, plain, __LINE__);
    ia_wetnessScragglePower =
        numeric("wetnessScragglePower", "wsp", MFnNumericData::kFloat, 0.0, 0.0, 1.0, kNone, plain, __LINE__);
    ia_expandedBindingRadius =
        numeric("expandedBindingRadius", "ebr", MFnNumericData::kFloat, 0.0, 0.0, kNone, 1.0, plain, __LINE__);
    ia_expandedBindingCount =
        numeric("expandedBindingCount", "ebc", MFnNumericData::kInt, 10.0, 1.0, kNone, 20.0, plain, __LINE__);
    ia_expandedBindingPower =
        numeric("expandedBindingPower", "ebw", MFnNumericData::kFloat, 1.0, 0.0, kNone, 2.0, plain, __LINE__);
    ia_expandedBindingKey = rootsOrTips("expandedBindingKey", "ebk", __LINE__);
    ia_smoothingRadius =
        numeric("smoothingRadius", "smr", MFnNumericData::kFloat, 0.0, 0.0, kNone, 1.0, plain, __LINE__);
    ia_smoothingCount = numeric("smoothingCount", "smc", MFnNumericData::kInt, 10.0, 1.0, kNone, 20.0, plain, __LINE__);
    ia_smoothingPower = numeric("smoothingPower", "smp", MFnNumericData::kFloat, 1.0, 0.0, kNone, 2.0, plain, __LINE__);
    ia_smoothingKey = rootsOrTips("smoothingKey", "smk", __LINE__);
    // Scripts see this as desiredBindFileName, which differs from the member's name. It is a wish
    // that applies when a new binding is made; the name really in use is kept in bindFileName.
    ia_desiredBindPoseFileName = text("desiredBindFileName", "dfn", true, __LINE__);
    ia_bindPoseFileName = text("bindFileName", "bfn", true, __LINE__);
    // Carries no information of its own. computeUpdate sets it so that update, which depends on
    // it, becomes dirty and is evaluated again.
    ia_triggerUpdate = flag("triggerUpdate", "tupd", false, hiddenUnstored, __LINE__);
    ca_update = flag("update", "upd", false, hiddenUnstored, __LINE__);
    ia_drawCurrentPoseStrands = flag("drawCurrentPoseStrands", "dcps", false, plain, __LINE__);
    ia_drawBindPoseStrands = flag("drawBindPoseStrands", "dbps", false, plain, __LINE__);
    ia_drawCurrentPoseNurbs = flag("drawCurrentPoseNurbs", "dcn", false, plain, __LINE__);
    ia_drawBindPoseNurbs = flag("drawBindPoseNurbs", "dbn", false, plain, __LINE__);
    ia_drawBindings = flag("drawBindings", "dbs", false, plain, __LINE__);
    // The default of -1 has no limit below it and is cast to unsigned long in getAttributes, where
    // it becomes the largest value of that type.
    ia_strandFilter = numeric("strandFilter", "sflt", MFnNumericData::kInt, -1.0, kNone, kNone, kNone, plain, __LINE__);
    ia_showClump = flag("showClump", "shcl", false, plain, __LINE__);
    // Visible but not stored, unlike the plain attributes around it: a reopened scene starts again
    // from the default, true.
    ia_curvesFollowSurface = flag("curvesFollowSurface", "cfs", true, Flags{false, false}, __LINE__);
    ia_mayaLive = flag("mayaLive", "mlv", true, plain, __LINE__);
    ia_prmanLive = flag("prmanLive", "plv", true, plain, __LINE__);
    ia_rebind = flag("rebind", "rbn", false, hidden, __LINE__);
    (void)hidden;

    const MObject* const all[] = {
        &ia_time, &ia_currentPoseNurbs, &ia_clumpRegionName, &ia_clumpPreservation, &ia_clumpSensitivity,
        &ia_envelope, &ia_wetnessBias, &ia_wetnessPower, &ia_wetnessShortLength, &ia_wetnessLongLength,
        &ia_wetnessScragglePower, &ia_expandedBindingRadius, &ia_expandedBindingCount, &ia_expandedBindingPower,
        &ia_expandedBindingKey, &ia_smoothingRadius, &ia_smoothingCount, &ia_smoothingPower, &ia_smoothingKey,
        &ia_desiredBindPoseFileName, &ia_bindPoseFileName, &ia_triggerUpdate, &ca_update,
        &ia_drawCurrentPoseStrands, &ia_drawBindPoseStrands, &ia_drawCurrentPoseNurbs, &ia_drawBindPoseNurbs,
        &ia_drawBindings, &ia_strandFilter, &ia_showClump, &ia_curvesFollowSurface, &ia_mayaLive, &ia_prmanLive,
        &ia_rebind};
    // All attributes have to be on the node before attributeAffects may refer to them, so this
    // loop comes before the next one.
    for (const MObject* a : all) report(addAttribute(*a), __LINE__);
    // A change to one of these makes update dirty. An input left out, such as strandFilter or
    // clumpRegionName, does not do so by itself; its new value is picked up when something else
    // causes an evaluation. The node state is listed so that switching back to normal leads to a
    // new evaluation.
    const MObject* const intoUpdate[] = {
        &ia_time, &ia_triggerUpdate, &ia_currentPoseNurbs, &ia_clumpPreservation, &ia_clumpSensitivity,
        &ia_expandedBindingRadius, &ia_expandedBindingCount, &ia_expandedBindingPower, &ia_expandedBindingKey,
        &ia_smoothingCount, &ia_smoothingRadius, &ia_smoothingPower, &ia_smoothingKey, &ia_envelope, &ia_wetnessBias,
        &ia_wetnessPower, &ia_wetnessShortLength, &ia_wetnessLongLength, &ia_wetnessScragglePower, &ia_rebind,
        &ia_curvesFollowSurface, &ia_mayaLive, &MPxNode::state};
    for (const MObject* a : intoUpdate) report(attributeAffects(*a, ca_update), __LINE__);
    return MStatus::kSuccess;
}

MStatus YmMavoGuideCurveDeformerNode::initializeDeprecatedAttributes() {
    MStatus status;
    // Hidden and not stored: the attributes can still be found by name but are not written into
    // newly saved scenes.
    const Flags gone{true, false};
    ioa_attributesContainBindingPose_DEPRECATED = flag("attributesContainBinding", "acb", false, gone, __LINE__);
    {
        MFnEnumAttribute fn;
        // Created without any named fields; just the attribute itself and its default of 0 exist.
        ia_bindMethod_DEPRECATED = fn.create("bindMethod", "bm", 0, &status);
        report(status, __LINE__);
        report(fn.setHidden(true), __LINE__);
        report(fn.setStorable(false), __LINE__);
    }
    ia_bindRejectLength_DEPRECATED =
        numeric("bindRejectLength", "brl", MFnNumericData::kFloat, 0.0, kNone, kNone, kNone, gone, __LINE__);
    ia_drawBoundStrands_DEPRECATED = flag("drawBoundStrands", "dbss", false, gone, __LINE__);
    ia_ignoreCurveRoot_DEPRECATED = flag("ignoreCurveRoot", "icr", false, gone, __LINE__);
    ia_expandedBindingClumpPreservation_DEPRECATED = numeric("expandedBindingClumpPreservation", "ebp",
                                                             MFnNumericData::kDouble, 0.0, 0.0, kNone, 8.0, gone, __LINE__);
    ia_dirty_DEPRECATED = flag("dirty", "drt", false, gone, __LINE__);
    for (const MObject* a : {&ioa_attributesContainBindingPose_DEPRECATED, &ia_bindMethod_DEPRECATED,
                             &ia_bindRejectLength_DEPRECATED, &ia_drawBoundStrands_DEPRECATED,
                             &ia_ignoreCurveRoot_DEPRECATED, &ia_expandedBindingClumpPreservation_DEPRECATED,
                             &ia_dirty_DEPRECATED})
        report(addAttribute(*a), __LINE__);
    return MStatus::kSuccess;
}

// Returns the node behind obj, or null when obj is no dependency node or has another type. The
// type name is compared before the user object is cast.
YmMavoGuideCurveDeformerNode* YmMavoGuideCurveDeformerNode::guideCurveDeformerNode(MObject obj) {
    MStatus status;
    const MFnDependencyNode fn(obj, &status);
    if (!status || fn.typeName() != typeName) return nullptr;
    return dynamic_cast<YmMavoGuideCurveDeformerNode*>(fn.userNode());
}

std::string YmMavoGuideCurveDeformerNode::nodeName() const {
    return MFnDependencyNode(thisMObject()).name().asChar();
}

// ---- Connections ----

MStatus YmMavoGuideCurveDeformerNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    // For a connection to one element of the array, plug.attribute() is still the array attribute,
    // so one comparison covers all elements.
    if (plug.attribute() == ia_currentPoseNurbs) {
        const MFnDependencyNode other(otherPlug.node());
        // Remembers the type and name of whatever feeds the curves. getAttributes uses this record
        // to tell "nothing connected" from "connected but giving no data" in its messages.
        mCurveSources.insert({other.typeName().asChar(), other.name().asChar()});
    }
    return MPxLocatorNode::connectionMade(plug, otherPlug, asSrc);
}

MStatus YmMavoGuideCurveDeformerNode::connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) {
    if (plug.attribute() == ia_currentPoseNurbs) {
        const MFnDependencyNode other(otherPlug.node());
        // Removes the pair of type and name that connectionMade put in, so that a node with no
        // curve sources left is reported as unconnected.
        mCurveSources.erase({other.typeName().asChar(), other.name().asChar()});
    }
    return MPxLocatorNode::connectionBroken(plug, otherPlug, asSrc);
}

// ---- The request ----

MStatus YmMavoGuideCurveDeformerNode::computeUpdate(MObject node, bool trigger) {
    MStatus status;
    const MFnDependencyNode fn(node, &status);
    if (!status) return status;
    // The type id is checked before the user object is cast: another plug-in's node is never taken for
    // a deformer node.
    auto* self = fn.typeId() == id ? dynamic_cast<YmMavoGuideCurveDeformerNode*>(fn.userNode()) : nullptr;
    if (self == nullptr) return MStatus::kInvalidParameter;
    // Lowers the request flag when the function is left, whichever return is taken, so a later
    // pull by Maya itself is not mistaken for a request.
    struct Request {
        bool& flag;
        ~Request() { flag = false; }
    } request{self->mUpdateRequested};
    // Must be set before update is pulled below: computeUpdatePlug returns at once while it is
    // false.
    self->mUpdateRequested = true;
    if (trigger) {
        // Setting this input marks update dirty; without it a clean update plug would give back
        // its cached value and no work would be done. A failure here is reported and the pull is
        // still tried.
        MPlug triggerPlug = fn.findPlug("triggerUpdate", true, &status);
        if (status) status = triggerPlug.setValue(true);
        report(status, __LINE__);
    }
    const MPlug update = fn.findPlug("update", true, &status);
    if (!status) return status;
    // The value itself is ignored. Reading the plug is what makes Maya call compute, and the
    // status tells whether that worked.
    update.asBool(&status);
    return status;
}

// ---- Evaluation ----

void YmMavoGuideCurveDeformerNode::severeIssue(const char* reason, int line) {
    // Messages still queued go out before the process may end.
    yMavoMsg.flush();
    // The standard output buffer is emptied too, since text still held in it would be lost if the
    // process were ended abruptly.
    std::fflush(stdout);
    // Only a batch session may end the process: an artist's session is never taken down.
    const bool batch = MGlobal::mayaState() != MGlobal::kInteractive;
    // The callers enter the error state before they come here, so the node is already marked
    // whether or not this call ends the process.
    YMavoHelpers::severeIssue("YmMavoGuideCurveDeformerNode::compute()", reason, kThisFile, line, "compute", batch);
}

// Marks the node as failed in two places: in memory through mBindingState, and in the bind file
// attribute through a marker name. When a node still unbound is evaluated with that name and with
// kState_HaveBindPoseFile on, computeUpdatePlug recognises the marker and goes back to the error
// state instead of trying to open such a file.
void YmMavoGuideCurveDeformerNode::enterErrorState(MDataBlock& block) {
    mBindingState = kError;
    mDeformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile, true);
    mDeformer.bindFileName(YMavoGuideCurveDeformer::s_errorBindPoseFileName);
    MStatus status;
    // Written through the data block and not through a plug, because this runs inside a compute,
    // where setting a plug would send out new dirty messages.
    MDataHandle h = block.outputValue(ia_bindPoseFileName, &status);
    report(status, __LINE__);
    if (status) h.set(MString(YMavoGuideCurveDeformer::s_errorBindPoseFileName));
}

MStatus YmMavoGuideCurveDeformerNode::compute(const MPlug& plug, MDataBlock& block) {
    MStatus status;
    const int nodeState = block.inputValue(MPxNode::state, &status).asShort();
    report(status, __LINE__);
    // Tested before the plug is looked at, so a node that is not in its normal state, 0, does no
    // work for any plug.
    if (nodeState != 0) {
        yMavoMsg << yMavoWarn << "YmMavoGuideCurveDeformerNode::compute() - [" << nodeName()
                 << "] - 'nodeState' is not 'normal' - skip compute for plug:" << plug.name().asChar() << std::endl;
        // Update gets a definite value and is marked clean, which spares Maya from asking for the
        // same skipped work again until an input changes.
        block.outputValue(ca_update).set(false);
        report(block.setClean(plug), __LINE__);
        return MStatus::kSuccess;
    }
    // This answer leaves plugs other than update to Maya's default handling.
    if (plug != ca_update) return MStatus::kUnknownParameter;
    return computeUpdatePlug(plug, block);
}

// The order of the steps matters: fur first, then the inputs, then the binding, then the
// deformation. getAttributes checks the fur that getFur attached, the binding is made from the
// curves that getAttributes stored, and the deformation needs a binding.
MStatus YmMavoGuideCurveDeformerNode::computeUpdatePlug(const MPlug& plug, MDataBlock& block) {
    const std::string n = nodeName();
    const std::string p = std::string(kComputePrefix);
    yMavoMsg << yMavoDebug << p << static_cast<const void*>(this) << " [" << n << "]" << std::endl;
    // Counts each evaluation that gets this far, while mRequestCount further down counts those
    // that pass both gates; the difference is the number of pulls that were turned away.
    ++mComputeCount;
    // Maya may pull the plug for its own reasons, for example while drawing. Such a pull ends here
    // without touching the deformer or writing the output.
    if (!mUpdateRequested) return MStatus::kSuccess;
    // A nested pull, set off by something this function reads, would otherwise start a second pass
    // over the same half-filled deformer.
    if (mComputeGuard) return MStatus::kSuccess;
    ++mRequestCount;
    // Opens the gate again on each of the many returns below; a flag left standing would turn away
    // all later requests.
    struct Guard {
        bool& flag;
        ~Guard() { flag = false; }
    } guard{mComputeGuard};
    mComputeGuard = true;
    // Copied on each request so that the deformer follows a renamed node.
    mDeformer.name() = n;
    const std::string tag = p + " [" + n + "]";

    // This return comes before getAttributes, which is where rebind is read, so rebind does not
    // bring a node out of the error state.
    if (mBindingState == kError) {
        yMavoMsg << yMavoError << tag
                 << " The deformer ended up in an error state, and should be deleted and rebuilt. Find and read "
                    "earlier errors."
                 << std::endl;
        return MStatus::kSuccess;
    }
    // A failed fur lookup or gathering: a node that knows its bind-pose file waits for the next request;
    // one that does not goes to the error state with a severe issue and carries on. True: return now.
    auto failedStep = [&](const char* what, const char* reason, int line) {
        yMavoMsg << yMavoError << tag << what << std::endl;
        // After a failed getFur on a node without a file, enterErrorState has switched this state
        // on. If getAttributes then fails as well, with rebind off, its call takes this branch and
        // returns, and the severe issue is raised once and not twice.
        if (mDeformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile)) {
            yMavoMsg << yMavoError << tag << " Continuing.." << std::endl;
            return true;
        }
        enterErrorState(block);
        errorAlsoOnStderr(tag + "Aborting..");
        severeIssue(reason, line);
        return false;
    };
    // Thanks to the short circuit failedStep runs just when the step before it failed, and its
    // result decides between returning and carrying on.
    if (!getFur() && failedStep("Could not get fur. (See earlier error.)", "NULL fur-set", __LINE__))
        return MStatus::kSuccess;
    if (!getAttributes(block) && failedStep(" Could not get all of the required attributes. (See earlier error.)",
                                            "could not get all attributes", __LINE__))
        return MStatus::kSuccess;
    // Checked here and not earlier because getAttributes has only now read the value. The curves
    // are therefore stored even when the strands are left alone.
    if (!mMayaLive) {
        yMavoMsg << yMavoDebug << "YmMavoGuideCurveDeformerNode::compute(ca_update) - mayaLive is false, skip deform"
                 << static_cast<const void*>(this) << " [" << n << "]" << std::endl;
        block.outputValue(ca_update).set(false);
        report(block.setClean(plug), __LINE__);
        return MStatus::kSuccess;
    }

    // Turned off when a binding is newly made in this pass: the strands stay as they are and the
    // first deformation comes with the next request. A binding read from a file may deform at
    // once.
    bool mayDeform = true;
    // An unbound node takes one of two ways: without a bind-pose file it makes a binding and
    // writes it, with one it reads the binding back. Both end in the bound or the error state.
    if (mBindingState == kUnbound) {
        if (!mDeformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile)) {
            bool failed = false;
            if (!mDeformer.snapshot()) {
                failed = true;
                enterErrorState(block);
                errorAlsoOnStderr(tag +
                                  " -- Your scene was broken. Could not take snapshot for binding. Aborting. See "
                                  "earlier errors.");
                severeIssue("snapshot failed", __LINE__);
            }
            // Read only after a good snapshot, as the two together make up the binding. The clump
            // list is taken at binding time and not on each request.
            if (!failed && !getFurNodeAttributes()) {
                failed = true;
                enterErrorState(block);
                errorAlsoOnStderr(tag +
                                  " Putting deformer into error state, since it could not properly get Fur node "
                                  "attributes. Aborting. See earlier error.");
                severeIssue("could not get fur-node attributes", __LINE__);
            }
            if (!failed) {
                // Comes before the write, so that the file holds what is left after the
                // discarding.
                mDeformer.discardUnboundGCDStrands();
                // Three sources in order: a name already held, then the desired name, then a
                // generated one. With nothing held and a desired name of "a.mvb" the result is
                // "a.mvb"; with both empty the name comes from makeBindPoseFilePath.
                if (mDeformer.bindFileName().empty())
                    mDeformer.bindFileName(!mDesiredBindFileName.empty() ? mDesiredBindFileName
                                                                          : std::string(makeBindPoseFilePath().asChar()));
                const std::string file = mDeformer.bindFileName();
                // The absolute path is used for disk access alone. The name as given stays in the
                // deformer and goes into the attribute, so a relative name remains relative in the
                // scene.
                const std::string absolute = YmMavoFurNodeHelpers::getAbsoluteFilePath(file);
                // A scene names the file: only a bind-pose file is ever replaced, and the save itself
                // keeps what was there when it fails.
                const bool replaceable = !file.empty() && mayReplace(absolute);
                // An empty name gets no message here because makeBindPoseFilePath has already
                // explained why it failed; it still leads to the error state below.
                if (!file.empty() && !replaceable)
                    yMavoMsg << yMavoError << tag << " The file " << absolute
                             << " exists and is not a bind pose file; it is left as it is." << std::endl;
                // The write is tried only when the file may be replaced, since the left side
                // decides first.
                if (!replaceable || !mDeformer.writeBindPoseFile(absolute, 0)) {
                    enterErrorState(block);
                    errorAlsoOnStderr(tag + " Putting deformer into error state, since it could not write bind pose file " +
                                      file + " ... Aborting. See earlier errors.");
                    severeIssue("could not write bind pose file", __LINE__);
                    // The node stays in the error state: a binding without its file cannot come back.
                    return MStatus::kSuccess;
                }
                // Set once the file is really on disk. From here on a failed fur lookup makes the
                // node wait for the next request instead of failing for good.
                mDeformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile, true);
                report(saveAttributes(block), __LINE__);
                mBindingState = kBound;
                mayDeform = false;
            }
        } else {
            // The marker left by enterErrorState is not a file name, so it has to be caught before
            // the read.
            if (mDeformer.bindFileName() == YMavoGuideCurveDeformer::s_errorBindPoseFileName) {
                mBindingState = kError;
                yMavoMsg << yMavoError << tag
                         << " -- When the deformer was bound, it failed. Important errors were printed. Find those "
                            "errors and read them before reporting this. NOTE: They are probably in another log."
                         << std::endl;
                return MStatus::kSuccess;
            }
            // Filled in by the reader and used below to choose where the clump list comes from.
            long version = -1;
            if (!mDeformer.readBindPoseFile(YmMavoFurNodeHelpers::getAbsoluteFilePath(mDeformer.bindFileName()),
                                            &version)) {
                mBindingState = kError;
                yMavoMsg << yMavoError << tag << " Could not read the bind file we were told to read - "
                         << mDeformer.bindFileName() << std::endl;
                return MStatus::kSuccess;
            }
            // For files up to version 4 the clump list is taken from the fur node after the read;
            // from version 5 on what the file gave is kept. A failure here is logged by the
            // function called, and the node still becomes bound.
            if (version <= 4) getFurNodeAttributes();
            mBindingState = kBound;
        }
    }
    // Collects the failures of the binding branch that did not return on the spot, such as a
    // failed snapshot.
    if (mBindingState == kError) return MStatus::kSuccess;

    // Looked up again from the stored object, because the fur node may be gone by now; null then
    // skips the deformation.
    const YmMavoFurNode* furNode = YmMavoFurNode::furNode(mFurNodeObj);
    if (furNode != nullptr && mBindingState == kBound && mayDeform) {
        // Phase 0 does not deform, phase 1 deforms only with transformStrands on, and any other
        // phase deforms. With phase 1 and transformStrands off the condition below is false and
        // the strands keep their shape.
        const int phase = MPlug(mFurNodeObj, YmMavoFurNode::ia_phase).asShort();
        const bool transformStrands = MPlug(mFurNodeObj, YmMavoFurNode::ia_transformStrands).asBool();
        if (phase != 0 && (phase != 1 || transformStrands) && mDeformer.fur() != nullptr) {
            YMavoFur& fur = *mDeformer.fur();
            // The start and stop calls bracket the change to the strands, so the deformation has
            // to stay between them.
            fur.startUpdatingStrands();
            mDeformer.deform();
            fur.stopUpdatingStrands(0x2);
            mShapesDirty = true;
        }
    }
    // True means that the pass reached its end, which includes a pass that made a binding without
    // deforming. The skipped cases, a node state other than normal and mayaLive off, write false.
    block.outputValue(ca_update).set(true);
    report(block.setClean(plug), __LINE__);
    return MStatus::kSuccess;
}

// Finds the fur node by following the connection that leaves this node's update plug. When several
// are connected the first one found is used. On failure the stored node object is cleared, and
// getAttributes relies on that to ignore a fur the deformer may still hold.
MStatus YmMavoGuideCurveDeformerNode::getFur() {
    std::vector<YmMavoFurNode*> found;
    const MStatus status =
        YmMavoNodeHelpers::findFurNodesByConnection(thisMObject(), "update", found, YmMavoNodeHelpers::kAsSource);
    if (status && !found.empty()) {
        mFurNodeObj = found.front()->thisMObject();
        mDeformer.fur(*found.front()->fur(false));
        return MStatus::kSuccess;
    }
    yMavoMsg << yMavoError << "YmMavoGuideCurveDeformerNode::getFur() -- [" << nodeName() << "] failed to get Fur node"
             << std::endl;
    mFurNodeObj = MObject();
    return MStatus::kFailure;
}

// Builds a name for a new binding from the scene, the parent, a hash and a time stamp. Scene
// "/show/shot.ma" under parent "guides1" gives "./shot_guides1_<hash>_<stamp>_gcdBinding.mvb". An
// empty string means failure, and the caller treats it as such.
MString YmMavoGuideCurveDeformerNode::makeBindPoseFilePath() {
    const std::string scene = MFileIO::currentFile().asChar();
    const std::string n = nodeName();
    const std::string prefix = "YmMavoGuideCurveDeformerNode::makeBindPoseFilePath() -- [" + n + "]";
    const std::string::size_type slash = scene.rfind('/');
    std::string::size_type dot = scene.rfind('.');
    // A dot at the very start belongs to a hidden file's name and does not begin an extension:
    // ".shot" keeps ".shot" as its root.
    if (dot == 0) dot = std::string::npos;
    const std::string folder = slash == std::string::npos ? "." : scene.substr(0, slash);
    // For a scene directly in the root folder, such as "/shot.ma", the slash is at 0 and the
    // folder comes out empty, which ends in failure. The folder serves for this check alone; the
    // result begins with "./".
    if (folder.empty()) {
        yMavoMsg << yMavoError << prefix << " could not determine directory path from " << scene << std::endl;
        return MString();
    }
    std::string root;
    const std::string::size_type start = slash == std::string::npos ? 0 : slash + 1;
    if (dot != std::string::npos && (slash == std::string::npos || dot > slash))
        root = scene.substr(start, dot - start);
    else if (dot == std::string::npos)
        root = scene.substr(start);
    if (root.empty()) {
        yMavoMsg << yMavoError << prefix << " could not determine file name root from " << scene << std::endl;
        return MString();
    }
    MStatus status;
    const MFnDagNode dag(thisMObject(), &status);
    // The name of the transform above this shape, or an empty text when the node has no parent or
    // is no DAG node.
    const std::string parent = status && dag.parentCount() > 0 ? MFnDependencyNode(dag.parent(0)).name().asChar() : "";
    // Hashing the full DAG path tells apart nodes that share a short name under different parents.
    // The temporary string behind asChar() lives until the end of this statement, so the pointer
    // is still valid during the call.
    const std::string hash = YCRC64::get()->toHashString(status ? dag.fullPathName().asChar() : n.c_str());
    // A 64-bit number has at most 20 decimal digits, so 32 characters hold it with its closing
    // zero.
    char stamp[32];
    std::snprintf(stamp, sizeof stamp, "%zu", static_cast<std::size_t>(YMavoHelpers::microseconds()));
    return MString(("./" + root + "_" + parent + "_" + hash + "_" + stamp + "_gcdBinding.mvb").c_str());
}

// Puts the deformer's file name into the attribute from which getAttributes takes it while the
// node is unbound; this is how the name outlives the deformer object.
MStatus YmMavoGuideCurveDeformerNode::saveAttributes(MDataBlock& block) {
    MStatus status;
    MDataHandle h = block.outputValue(ia_bindPoseFileName, &status);
    if (status) h.set(MString(mDeformer.bindFileName().c_str()));
    return MStatus::kSuccess;
}

// Copies the inputs, the curve points and the ramp into mDeformer. Most failures are noted in
// result and the reading goes on, so that one request reports as many problems as it can; a
// changed CV count returns at once. It may also reset the binding state, so the caller has to look
// at mBindingState after this call and not before.
MStatus YmMavoGuideCurveDeformerNode::getAttributes(MDataBlock& block) {
    const std::string n = nodeName();
    const std::string g = std::string(kGatherPrefix) + " [" + n + "]";
    MStatus result = MStatus::kSuccess;
    // The deformer's groom counts only while its fur node is still there: a fur never attached, or one
    // whose node is gone, is taken for a groom without strands.
    const YMavoFur* fur = YmMavoFurNode::furNode(mFurNodeObj) != nullptr ? mDeformer.fur() : nullptr;
    if (fur == nullptr || fur->numStrands() == 0) {
        yMavoMsg << yMavoError << g << " numStrands is 0 - might still be loading?" << std::endl;
        result = MStatus::kFailure;
    }
    if (fur == nullptr || fur->numVerticesPerStrand() == 0) {
        yMavoMsg << yMavoError << g << " numVerticesPerStrand is 0 - might still be loading?" << std::endl;
        result = MStatus::kFailure;
    }
    // A bound node keeps the name it was bound with, even if the attribute is edited later.
    if (mBindingState == kUnbound) mDeformer.bindFileName(block.inputValue(ia_bindPoseFileName).asString().asChar());
    mMayaLive = block.inputValue(ia_mayaLive).asBool();
    mClumpRegionName = block.inputValue(ia_clumpRegionName).asString().asChar();
    mDesiredBindFileName = block.inputValue(ia_desiredBindPoseFileName).asString().asChar();
    mDeformer.strandFilter() = static_cast<unsigned long>(block.inputValue(ia_strandFilter).asInt());
    mDeformer.doShiftCurrentPoseGCDCurvesWithSurface() = block.inputValue(ia_curvesFollowSurface).asBool();
    mDeformer.clumpSensitivity(block.inputValue(ia_clumpSensitivity).asFloat());
    mDeformer.envelope() = block.inputValue(ia_envelope).asFloat();
    mDeformer.wetnessBias() = block.inputValue(ia_wetnessBias).asFloat();
    mDeformer.wetnessPower() = block.inputValue(ia_wetnessPower).asFloat();
    mDeformer.wetnessShortLength() = block.inputValue(ia_wetnessShortLength).asFloat();
    mDeformer.wetnessLongLength() = block.inputValue(ia_wetnessLongLength).asFloat();
    mDeformer.wetnessScragglePower() = block.inputValue(ia_wetnessScragglePower).asFloat();
    mDeformer.expandedBindingRadius() = block.inputValue(ia_expandedBindingRadius).asFloat();
    mDeformer.expandedBindingCount() = static_cast<unsigned long>(block.inputValue(ia_expandedBindingCount).asInt());
    mDeformer.expandedBindingPower() = block.inputValue(ia_expandedBindingPower).asFloat();
    mDeformer.expandedBindingKey() = block.inputValue(ia_expandedBindingKey).asShort();
    mDeformer.smoothingCount() = static_cast<unsigned long>(block.inputValue(ia_smoothingCount).asInt());
    mDeformer.smoothingRadius() = block.inputValue(ia_smoothingRadius).asFloat();
    mDeformer.smoothingPower() = block.inputValue(ia_smoothingPower).asFloat();
    mDeformer.smoothingKey() = block.inputValue(ia_smoothingKey).asShort();
    // Drops the binding before the curves are read, so that the code below treats them as new. It
    // has to follow the reading of the file name above, which would otherwise bring the old name
    // back. The input is not reset here, so each request made while it is on binds again.
    if (block.inputValue(ia_rebind).asBool()) {
        mBindingState = kUnbound;
        mDeformer.bindFileName(std::string());
        mDeformer.state(YMavoGuideCurveDeformer::kState_HaveBindPoseFile, false);
        getFur();
    }

    MStatus status;
    MArrayDataHandle curves = block.inputArrayValue(ia_currentPoseNurbs, &status);
    report(status, __LINE__);
    // A failed handle counts as no curves, which leads to the same messages and a failure.
    const unsigned int count = status ? curves.elementCount() : 0u;
    if (count == 0) {
        if (mCurveSources.empty()) {
            errorAlsoOnStderr(g + " ---- No current pose burbs are connected (on \"currentPoseNurbs\"/\"cns\"). So "
                                  "there is nothing driving this deformer. You need to use one of these solutions. ");
        } else {
            // Something is connected but sends no elements, so each source is named; a rod
            // simulation also gets a hint about its start time.
            for (const auto& [type, source] : mCurveSources) {
                const std::string extra = type == "ymQmbRodNode" ? " (Please check '" + source +
                                                                       "'' and jump to it's start time to initialize it.) ---- "
                                                                 : std::string();
                errorAlsoOnStderr(type + " node '" + source + "' is not producing data for " + n + " ---- " + extra);
            }
        }
        result = MStatus::kFailure;
    } else {
        std::map<int, YMavoGCDCurve>& stored = mDeformer.gcdCurvesEdit();
        // Elements are visited by position, while elementIndex gives their logical index. They are
        // kept in rising order, so the last one has the highest index: for elements 0, 1 and 2
        // that is 2, and 3 is compared with the stored count.
        curves.jumpToArrayElement(count - 1);
        const unsigned int highest = curves.elementIndex();
        // A new binding starts with no curves, so none from an earlier binding remain. While
        // bound, a differing count is reported and the loop still runs.
        if (mBindingState == kUnbound) {
            stored.clear();
        } else if (mBindingState == kBound && highest + 1 != stored.size()) {
            errorAlsoOnStderr(g + " ----  We are in running state, but the incoming curve count " +
                              std::to_string(highest + 1) + " does not match the number of curves we have stored " +
                              std::to_string(stored.size()));
        }
        for (unsigned int i = 0; i < count; ++i) {
            curves.jumpToArrayElement(i);
            // The map is keyed by the logical index, so a curve keeps its identity when other
            // elements are removed.
            const int k = int(curves.elementIndex());
            // The returned curve already has its transform applied, which is why reading the CVs
            // in object space below gives transformed points.
            const MObject curve = curves.inputValue().asNurbsCurveTransformed();
            // A missing curve is skipped without failing the whole gathering. A bound node keeps
            // that guide's last points, and an unbound one gets no entry for it.
            if (curve.isNull()) {
                yMavoMsg << yMavoError << g << " sim curve missing at index #" << i << " (element index:" << k << ")"
                         << std::endl;
                continue;
            }
            MPointArray points;
            report(MFnNurbsCurve(curve).getCVs(points, MSpace::kObject), __LINE__);
            if (mBindingState == kUnbound) stored[k] = YMavoGCDCurve();
            // Has to be asked before stored[k] below, which creates a missing entry. While unbound
            // the line above has just put one in, so this is false then.
            const bool created = stored.count(k) == 0;
            YMavoGCDCurve& guide = stored[k];
            guide.index() = k;
            // Binding fixes the CV count of each guide. Later frames must bring the same count,
            // because the binding was made for those CVs: a guide bound with 8 CVs that arrives
            // with 9 stops the gathering.
            if (mBindingState == kUnbound) {
                guide.numCVs(points.length());
            } else if (mBindingState == kBound && guide.numCVs() != points.length()) {
                yMavoMsg << yMavoError << "YmMavoGuideCurveDeformerNode::getAttributes() -- [" << n << "] "
                         << "Please read all of this. This is not a Mavo problem. There was a problem with the sim. "
                         << "Incoming sim curve #" << i << " (element index:" << k << ") "
                         << "changed it's CV count. It should have " << guide.numCVs() << " CVs, "
                         << "but it now has " << points.length() << " CVs. "
                         << "Cannot continue." << std::endl;
                // A curve that appeared while bound is not left behind empty in the binding.
                if (created) stored.erase(k);
                return MStatus::kFailure;
            }
            // Bounded by both counts, so neither array is read or written past its end. The
            // doubles from Maya are narrowed to float here.
            for (unsigned int j = 0; j < points.length() && j < guide.numCVs(); ++j)
                guide.cv(YMavoGCD::kPose_Current, j) =
                    Yvec3<float>(float(points[j].x), float(points[j].y), float(points[j].z));
        }
        // curvesBoundingBox recomputes its box on its next call and not here, so requests that
        // never ask for the box do not pay for it.
        mCurvesBoundingBoxDirty = true;
    }

    MRampAttribute ramp(thisMObject(), ia_clumpPreservation, &status);
    report(status, __LINE__);
    if (status)
        YmMavoNodeAttributes::sampleRamp(ramp, mDeformer.clumpPreservationCurveTable(), mClumpPreservationSamples,
                                         kThisFile, __LINE__);
    return result;
}

// Hands the fur node's clump list to the deformer. With an empty region name the node's default
// array is used; a region "mane" is looked up as "clumpIndex_mane". A region that does not exist
// is a failure and does not fall back to the default array.
MStatus YmMavoGuideCurveDeformerNode::getFurNodeAttributes() {
    const std::string h = std::string(kFurAttributesPrefix) + " [" + nodeName() + "]";
    YmMavoFurNode* furNode = YmMavoFurNode::furNode(mFurNodeObj);
    if (furNode == nullptr) {
        yMavoMsg << yMavoError << h << " No Fur node." << std::endl;
        return MStatus::kFailure;
    }
    MStatus result = MStatus::kSuccess;
    // Stays null when the region is not found or its plug holds no data; the null test below then
    // ends the function with a failure before the list is opened.
    MObject list;
    if (mClumpRegionName.empty()) {
        MPlug(mFurNodeObj, YmMavoFurNode::ia_clumpIndexArray).getValue(list);
    } else {
        const std::string attribute = "clumpIndex_" + mClumpRegionName;
        MStatus found;
        const MFnDependencyNode fn(mFurNodeObj);
        const MPlug plug = fn.findPlug(attribute.c_str(), true, &found);
        if (!found) {
            yMavoMsg << yMavoError << h << " -- clump region attribute '" << attribute << "'"
                     << " does not exist on Fur node '" << fn.name().asChar() << "'" << std::endl;
            result = MStatus::kFailure;
        } else {
            plug.getValue(list);
        }
    }
    if (list.isNull()) {
        yMavoMsg << yMavoError << h << " Fur node has no clumps. Please delete this deformer."
                 << " Then run clump detection first before creating the next one." << std::endl;
        return MStatus::kFailure;
    }
    const MIntArray values = MFnIntArrayData(list).array();
    std::vector<int> flat;
    flat.reserve(values.length());
    for (unsigned int i = 0; i < values.length(); ++i) flat.push_back(values[i]);
    mDeformer.clumpsFromFlatList(YMavoGuideCurveDeformer::kClumpList_StrandsPerClump, flat);
    return result;
}

// Returns the box around the current guide curves, recomputed only after new curves were gathered.
// A thread count of 0 uses all hardware threads.
Ybbox3<float> YmMavoGuideCurveDeformerNode::curvesBoundingBox(unsigned threads) {
    // Gives a dirty update the chance to run first. Outside a request computeUpdatePlug turns this
    // pull away, so the box then covers the curves gathered last.
    MPlug(thisMObject(), ca_update).asBool();
    if (mCurvesBoundingBoxDirty) {
        // Emptied first because add only extends a box; without this it could not shrink when the
        // curves move closer together.
        mCurvesBoundingBox.setempty();
        mCurvesBoundingBox.add(ComputeCurvesBoundingBoxTask::run(mDeformer.gcdCurves(), threads));
        mCurvesBoundingBoxDirty = false;
    }
    return mCurvesBoundingBox;
}
