/*
 * Takes guide curves and binding settings from the Maya node's inputs, writes them into one shared
 * guide curve deformer and publishes that deformer as plugin data on `deformer`. An evaluation
 * goes from compute to computeDeformer, which has getAttributes and getInputCurves fill the
 * deformer before the data is handed out. The archive outputs first pull `deformer`, then turn its
 * state or the curve inputs into plain arrays for the render archive. An evaluation also clears
 * mShapesBuilt, and the legacy draw and the Viewport 2.0 override then rebuild the same GL shapes
 * through buildShapes and draw them with drawShapes. The bounding box is cached on the node and
 * recomputed after new curves arrive or a bind pose switch changes.
 */
#include "YmMavoGCDeformerNode.h"

#include "YMavoGuideCurveDeformer.h"
#include "YMavoMsg.h"
#include "YmMavoDeformerData.h"
#include "YmMavoNodeAttributes.h"
#include "YmMavoRampUtils.h"
#include "YGL4.h"
#include "YmMavoDrawMatrices.h"
#include "YGLMavo.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnEnumAttribute.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnMatrixAttribute.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnPluginData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPointArray.h>
#include <maya/MRampAttribute.h>
#include <maya/MViewport2Renderer.h>

#include <limits>
#include <map>
#include <stdexcept>
#include <string>

namespace {

// Passed to Maya's error printing and to the attribute helpers together with a line number, so
// that a failed call can be traced to its place here.
const char* const kThisFile = "src/maya/nodes/YmMavoGCDeformerNode";

// Prints a failed status and returns normally, so the caller carries on with the next step. A
// successful status prints nothing. The line is passed in because __LINE__ inside this function
// would name this function instead of the failing call.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

}  // namespace

const MString YmMavoGCDeformerNode::typeName("ymMavoGCDeformer");
// Maya writes the numeric id into binary scenes and finds the node type by it on loading, so
// changing it makes existing scenes lose these nodes.
const MTypeId YmMavoGCDeformerNode::id(0x12CF, 77);

// These handles stay null until initialize fills them. They belong to the node type, not to one
// node, so a plug is always formed from a node's own MObject plus one of them.
MObject YmMavoGCDeformerNode::ia_time, YmMavoGCDeformerNode::ia_currentPoseNurbs,
    YmMavoGCDeformerNode::ia_clumpRegionName, YmMavoGCDeformerNode::ia_clumpPreservation,
    YmMavoGCDeformerNode::ia_envelope, YmMavoGCDeformerNode::ia_wetnessBias, YmMavoGCDeformerNode::ia_wetnessPower,
    YmMavoGCDeformerNode::ia_wetnessShortLength, YmMavoGCDeformerNode::ia_wetnessLongLength,
    YmMavoGCDeformerNode::ia_wetnessScragglePower, YmMavoGCDeformerNode::ia_expandedBindingRadius,
    YmMavoGCDeformerNode::ia_expandedBindingCount, YmMavoGCDeformerNode::ia_expandedBindingPower,
    YmMavoGCDeformerNode::ia_expandedBindingKey, YmMavoGCDeformerNode::ia_smoothingRadius,
    YmMavoGCDeformerNode::ia_smoothingCount, YmMavoGCDeformerNode::ia_smoothingPower,
    YmMavoGCDeformerNode::ia_smoothingKey, YmMavoGCDeformerNode::ia_bindFileName, YmMavoGCDeformerNode::oa_deformer,
    YmMavoGCDeformerNode::ia_drawBindPoseStrands, YmMavoGCDeformerNode::ia_drawCurrentPoseNurbs,
    YmMavoGCDeformerNode::ia_drawBindPoseNurbs, YmMavoGCDeformerNode::ia_drawBindings,
    YmMavoGCDeformerNode::ia_mayaLive, YmMavoGCDeformerNode::ia_prmanLive, YmMavoGCDeformerNode::ia_rebind,
    YmMavoGCDeformerNode::ia_isBound, YmMavoGCDeformerNode::oa_arch_clumpPreservationCurve,
    YmMavoGCDeformerNode::oa_arch_deformationProfile, YmMavoGCDeformerNode::oa_arch_curvesCVCounts,
    YmMavoGCDeformerNode::oa_arch_curvesCVs, YmMavoGCDeformerNode::oa_arch_curvesWorldXform,
    YmMavoGCDeformerNode::oa_arch_isEnabled;

void* YmMavoGCDeformerNode::creator() { return new YmMavoGCDeformerNode; }

// Returns null when obj is not a DAG node or has another type name. The name is compared before
// userNode is asked for, and the cast then confirms the C++ class behind it.
YmMavoGCDeformerNode* YmMavoGCDeformerNode::gcDeformerNode(MObject obj) {
    MStatus status;
    const MFnDagNode fn(obj, &status);
    if (!status || fn.typeName() != typeName) return nullptr;
    return dynamic_cast<YmMavoGCDeformerNode*>(fn.userNode());
}

namespace {

namespace attrs = YmMavoNodeAttributes;
// Stands in for a limit that an attribute does not have. A radius with minimum 0, maximum kNone
// and soft maximum 10 gets a slider that ends at 10, while larger values can still be typed.
const double kNone = attrs::kNoLimit;

// The creation steps of initialize, reported against this file.
struct AttributeMaker {
    // Receives the result of the create call in archive. The other helpers hand the file and line
    // on and leave reporting to the attribute functions.
    MStatus status;

    // The default arrives as a double for integer attributes too, so a count is passed as 10.0
    // along with kInt. The line is the caller's __LINE__, which makes a failure point at the
    // attribute concerned and not at this helper.
    MObject number(const char* longName, const char* shortName, MFnNumericData::Type type, double value,
                   double minimum, double maximum, double softMaximum, int line) {
        return attrs::numeric(longName, shortName, type, value, minimum, maximum, softMaximum, attrs::Flags{},
                              kThisFile, line);
    }
    MObject flag(const char* longName, const char* shortName, bool value, bool hidden, int line) {
        return attrs::flag(longName, shortName, value, attrs::Flags{hidden, true}, kThisFile, line);
    }
    MObject key(const char* longName, const char* shortName, int line) {
        return attrs::rootsOrTips(longName, shortName, kThisFile, line);
    }
    MObject text(const char* longName, const char* shortName, int line) {
        return attrs::text(longName, shortName, false, kThisFile, line);
    }
    // An archive output: readable, computed, never stored; no short name.
    MObject archive(const char* longName, MFnData::Type type, int line) {
        MFnTypedAttribute fn;
        MObject a = fn.create(longName, "", type, MObject::kNullObj, &status);
        report(status, line);
        report(fn.setWritable(false), line);
        report(fn.setStorable(false), line);
        return a;
    }
};

}  // namespace

// Runs once when the node type is registered. The order matters: the attributes are created, then
// added to the type, and are then tied together with attributeAffects, which accepts only
// attributes that have already been added. Failed steps are printed and the sequence goes on.
MStatus YmMavoGCDeformerNode::initialize() {
    AttributeMaker make;
    MStatus status;
    ia_time = attrs::timeInput(kThisFile, __LINE__);
    ia_currentPoseNurbs = attrs::guideCurvesInput(kThisFile, __LINE__);
    // Disconnecting a curve removes its array element as well. The element count therefore follows
    // the connected curves, and getInputCurves compares that count with the number of curves at
    // bind time. Without this, an unplugged curve would leave an empty element behind that still
    // counted.
    report(MFnTypedAttribute(ia_currentPoseNurbs).setDisconnectBehavior(MFnAttribute::kDelete), __LINE__);
    ia_clumpRegionName = make.text("clumpRegionName", "crn", __LINE__);
    // A ramp is a compound array of keys, each with a position, a value and an interpolation. It
    // therefore has its own creation call and is read through ramp helpers, not as a single
    // number.
    ia_clumpPreservation = MRampAttribute::createCurveRamp("clumpPreservation", "cpr", &status);
    report(status, __LINE__);
    ia_envelope = make.number("envelope", "en", MFnNumericData::kFloat, 1.0, 0.0, 1.0, kNone, __LINE__);
    ia_wetnessBias = make.number("wetnessBias", "wtb", MFnNumericData::kFloat, 0.0, -1.0, 1.0, kNone, __LINE__);
    ia_wetnessPower = make.number("wetnessPower", "wtp", MFnNumericData::kFloat, 0.0, 0.0, 8.0, kNone, __LINE__);
    ia_wetnessShortLength =
        make.number("wetnessShortLength", "wsl", MFnNumericData::kFloat, 0.0, 0.0, kNone, 10.0, __LINE__);
    ia_wetnessLongLength =
        make.number("wetnessLongLength", "wll", MFnNumericData::kFloat, 2.0, 0.0, kNone, 10.0, __LINE__);
    ia_wetnessScragglePower =
        make.number("wetnessScragglePower", "wsp", MFnNumericData::kFloat, 0.0, 0.0, 1.0, kNone, __LINE__);
    ia_expandedBindingRadius =
        make.number("expandedBindingRadius", "ebr", MFnNumericData::kFloat, 0.0, 0.0, kNone, 1.0, __LINE__);
    ia_expandedBindingCount =
        make.number("expandedBindingCount", "ebc", MFnNumericData::kInt, 10.0, 1.0, kNone, 20.0, __LINE__);
    ia_expandedBindingPower =
        make.number("expandedBindingPower", "ebw", MFnNumericData::kFloat, 1.0, 0.0, kNone, 2.0, __LINE__);
    ia_expandedBindingKey = make.key("expandedBindingKey", "ebk", __LINE__);
    ia_smoothingRadius =
        make.number("smoothingRadius", "smr", MFnNumericData::kFloat, 0.0, 0.0, kNone, 1.0, __LINE__);
    ia_smoothingCount = make.number("smoothingCount", "smc", MFnNumericData::kInt, 10.0, 1.0, kNone, 20.0, __LINE__);
    ia_smoothingPower = make.number("smoothingPower", "smp", MFnNumericData::kFloat, 1.0, 0.0, kNone, 2.0, __LINE__);
    ia_smoothingKey = make.key("smoothingKey", "smk", __LINE__);
    ia_bindFileName = make.text("bindFileName", "bfn", __LINE__);
    {
        // Connectable, unlike its other flags say: the deformer command wires it into the fur node's
        // `deformers`, the only way the fur node ever sees the deformer.
        MFnTypedAttribute fn;
        // The data type id must be the one under which YmMavoDeformerData is registered, since
        // computeDeformer creates its value with the same id and stores it on this plug.
        oa_deformer = fn.create("deformer", "def", YmMavoDeformerData::id, MObject::kNullObj, &status);
        report(status, __LINE__);
        report(fn.setWritable(false), __LINE__);
        report(fn.setHidden(true), __LINE__);
        report(fn.setStorable(false), __LINE__);
        report(fn.setDisconnectBehavior(MFnAttribute::kReset), __LINE__);
    }
    ia_drawBindPoseStrands = make.flag("drawBindPoseStrands", "dbps", false, false, __LINE__);
    ia_drawCurrentPoseNurbs = make.flag("drawCurrentPoseNurbs", "dcn", false, false, __LINE__);
    ia_drawBindPoseNurbs = make.flag("drawBindPoseNurbs", "dbn", false, false, __LINE__);
    ia_drawBindings = make.flag("drawBindings", "dbs", false, false, __LINE__);
    ia_mayaLive = make.flag("mayaLive", "mlv", true, false, __LINE__);
    ia_prmanLive = make.flag("prmanLive", "plv", true, false, __LINE__);
    ia_rebind = make.flag("rebind", "rbn", false, true, __LINE__);
    ia_isBound = make.flag("isBound", "ib", false, true, __LINE__);
    oa_arch_clumpPreservationCurve = make.archive("arch_clumpPreservationCurve", MFnData::kFloatArray, __LINE__);
    oa_arch_deformationProfile = make.archive("arch_deformationProfile", MFnData::kFloatArray, __LINE__);
    oa_arch_curvesCVCounts = make.archive("arch_curvesCVCounts", MFnData::kIntArray, __LINE__);
    oa_arch_curvesCVs = make.archive("arch_curvesCVs", MFnData::kFloatArray, __LINE__);
    {
        // A matrix output has its own function set, so make.archive cannot create it. It gets the
        // same settings by hand: not writable and not stored.
        MFnMatrixAttribute fn;
        oa_arch_curvesWorldXform = fn.create("arch_curvesWorldXform", "", MFnMatrixAttribute::kDouble, &status);
        report(status, __LINE__);
        report(fn.setWritable(false), __LINE__);
        report(fn.setStorable(false), __LINE__);
    }
    {
        MFnNumericAttribute fn;
        oa_arch_isEnabled = fn.create("arch_isEnabled", "", MFnNumericData::kInt, 0.0, &status);
        report(status, __LINE__);
        report(fn.setWritable(false), __LINE__);
        report(fn.setStorable(false), __LINE__);
    }

    // A new attribute has to be listed here as well as created above, otherwise it never becomes
    // part of the node. If the deformer is read from it, it also belongs in intoDeformer below.
    const MObject* const all[] = {&ia_time,
                                  &ia_currentPoseNurbs,
                                  &ia_clumpRegionName,
                                  &ia_clumpPreservation,
                                  &ia_envelope,
                                  &ia_wetnessBias,
                                  &ia_wetnessPower,
                                  &ia_wetnessShortLength,
                                  &ia_wetnessLongLength,
                                  &ia_wetnessScragglePower,
                                  &ia_expandedBindingRadius,
                                  &ia_expandedBindingCount,
                                  &ia_expandedBindingPower,
                                  &ia_expandedBindingKey,
                                  &ia_smoothingRadius,
                                  &ia_smoothingCount,
                                  &ia_smoothingPower,
                                  &ia_smoothingKey,
                                  &ia_bindFileName,
                                  &oa_deformer,
                                  &ia_drawBindPoseStrands,
                                  &ia_drawCurrentPoseNurbs,
                                  &ia_drawBindPoseNurbs,
                                  &ia_drawBindings,
                                  &ia_mayaLive,
                                  &ia_prmanLive,
                                  &ia_rebind,
                                  &ia_isBound,
                                  &oa_arch_clumpPreservationCurve,
                                  &oa_arch_deformationProfile,
                                  &oa_arch_curvesCVCounts,
                                  &oa_arch_curvesCVs,
                                  &oa_arch_curvesWorldXform,
                                  &oa_arch_isEnabled};
    for (const MObject* a : all) report(addAttribute(*a), __LINE__);

    // Everything the deformer is read from dirties it. The render switch and the clump region name reach
    // the published data only through a new computation, so they dirty it too; the archive outputs read
    // what that computation left, so whatever changes it dirties them as well.
    const MObject* const intoDeformer[] = {
        &ia_time,          &ia_currentPoseNurbs,   &ia_clumpRegionName,       &ia_clumpPreservation,
        &ia_envelope,      &ia_wetnessBias,        &ia_wetnessPower,          &ia_wetnessShortLength,
        &ia_wetnessLongLength, &ia_wetnessScragglePower, &ia_expandedBindingRadius, &ia_expandedBindingCount,
        &ia_expandedBindingPower, &ia_expandedBindingKey, &ia_smoothingRadius, &ia_smoothingCount,
        &ia_smoothingPower, &ia_smoothingKey,     &ia_bindFileName,          &ia_mayaLive,
        &ia_prmanLive,     &ia_rebind,             &ia_isBound,               &MPxNode::state};
    // The four draw switches are left out on purpose of this relation: they change what is drawn
    // but nothing in the deformer, so toggling one does not force a new evaluation of `deformer`.
    for (const MObject* a : intoDeformer) report(attributeAffects(*a, oa_deformer), __LINE__);
    // The curve outputs are built straight from the input curves and take nothing from the
    // settings, so the curve array is the one input that dirties them.
    for (const MObject* a : {&oa_arch_curvesCVCounts, &oa_arch_curvesCVs, &oa_arch_curvesWorldXform})
        report(attributeAffects(ia_currentPoseNurbs, *a), __LINE__);
    // Both outputs describe the same ramp: one publishes the table sampled from it, the other its
    // keys.
    for (const MObject* a : {&oa_arch_clumpPreservationCurve, &oa_arch_deformationProfile})
        report(attributeAffects(ia_clumpPreservation, *a), __LINE__);
    // These are the inputs behind the enabled test in compute. The curves matter because a
    // deformer without guide curves counts as disabled, and the file name because an empty one
    // does too.
    for (const MObject* a :
         {&ia_currentPoseNurbs, &ia_bindFileName, &ia_prmanLive, &ia_clumpRegionName, &MPxNode::state})
        report(attributeAffects(*a, oa_arch_isEnabled), __LINE__);
    return MStatus::kSuccess;
}

YmMavoGCDeformerNode::YmMavoGCDeformerNode()
    : mDeformer(std::make_shared<YMavoGuideCurveDeformer>()),
      mShapes(std::make_unique<YGL4::SimpleShapes>("YGL4::SimpleShapes")) {}

// The shape set goes first; the deformer lives on while published data values still hold it.
YmMavoGCDeformerNode::~YmMavoGCDeformerNode() {
    mShapes.reset();
    mDeformer.reset();
}

// The ramp gets its starting keys here and not in the constructor, because Maya attaches the
// node's MObject only after construction and thisMObject is not usable before that.
void YmMavoGCDeformerNode::postConstructor() {
    attrs::addRampEntries(thisMObject(), ia_clumpPreservation, {{0.0f, 0.0f}, {0.1f, 1.0f}, {1.0f, 1.0f}}, kThisFile, __LINE__);
}

// Writes one message made of the node name, the text and, when a status is given, Maya's
// explanation. The text follows the name directly, so callers begin it with a colon and a space.
void YmMavoGCDeformerNode::reportError(const char* text, const MStatus* status) const {
    yMavoMsg << yMavoError << MFnDependencyNode(thisMObject()).name().asChar() << text;
    if (status) yMavoMsg << status->errorString().asChar();
    yMavoMsg << std::endl;
}

// Serves `deformer` and the archive outputs. The three curve outputs share one function that fills
// them together; the other archive outputs are written here one plug at a time.
MStatus YmMavoGCDeformerNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug == oa_deformer) return computeDeformer(plug, block);
    const bool archiveCurves = plug == oa_arch_curvesCVCounts || plug == oa_arch_curvesCVs ||
                               plug == oa_arch_curvesWorldXform;
    const bool archive = archiveCurves || plug == oa_arch_clumpPreservationCurve ||
                         plug == oa_arch_deformationProfile || plug == oa_arch_isEnabled;
    // This return value tells Maya that the plug is not computed by this node, which leaves it to
    // the default handling.
    if (!archive) return MStatus::kUnknownParameter;
    // The archive outputs read what the last computation of `deformer` left: it is brought up to date
    // first, so that they never describe an older evaluation. Its own failure is its own to report.
    block.inputValue(oa_deformer);
    MStatus status;
    if (archiveCurves) return computeArchiveCurves(block);
    MDataHandle out = block.outputValue(plug, &status);
    report(status, __LINE__);
    if (plug == oa_arch_clumpPreservationCurve) {
        MFloatArray table;
        // Copies the table that getAttributes last sampled into the deformer. This is why
        // `deformer` has to be up to date before this branch runs.
        for (float v : mDeformer->clumpPreservationCurveTable()) table.append(v);
        MFnFloatArrayData fn;
        MObject data = fn.create(table, &status);
        report(status, __LINE__);
        out.set(data);
    } else if (plug == oa_arch_deformationProfile) {
        std::vector<MavoRamp::CV<float>> samples;
        // The keys are read from the data block and not from the deformer, which holds just the
        // sampled table and no longer knows the keys themselves.
        report(YmMavoRampUtils::GetCurveRampSamples(samples, block, ia_clumpPreservation), __LINE__);
        MFloatArray profile;
        // Each key becomes three consecutive floats in the order value, position, interpolation. A
        // key with value 1 at position 0.1 and interpolation 2 is stored as 1, 0.1, 2, so the
        // array length is three times the number of keys. A reader depends on this order.
        for (const MavoRamp::CV<float>& s : samples) {
            profile.append(s.value);
            profile.append(s.position);
            profile.append(float(s.interpolation));
        }
        MFnFloatArrayData fn;
        MObject data = fn.create(profile, &status);
        report(status, __LINE__);
        out.set(data);
    } else {
        const int nodeState = block.inputValue(MPxNode::state).asShort();
        const bool live = block.inputValue(ia_prmanLive).asBool();
        // Reports 1 when the node is in its normal state, has a bind file name, holds at least one
        // guide curve and is switched on for rendering. With two curves, a file name and the
        // render switch on, state 0 gives 1, while any other state gives 0.
        const bool enabled =
            nodeState == 0 && !mDeformer->bindFileName().empty() && !mDeformer->gcdCurves().empty() && live;
        out.set(enabled ? 1 : 0);
    }
    block.setClean(plug);
    return MStatus::kSuccess;
}

// Refreshes the node's single deformer in place and wraps it in a new data object. Since the same
// deformer is passed to each of these objects, its settings and curves are not a snapshot of one
// evaluation. A failure to read the state or to create the data returns before the output is
// touched.
MStatus YmMavoGCDeformerNode::computeDeformer(const MPlug& plug, MDataBlock& block) {
    // Set again at each evaluation, because the node can be renamed at any time.
    mDeformer->name() = MFnDependencyNode(thisMObject()).name().asChar();
    MStatus status;
    const MDataHandle stateHandle = block.inputValue(MPxNode::state, &status);
    if (!status) {
        reportError(": Failed to obtain node state value. Maya error: ", &status);
        return MStatus::kFailure;
    }
    const int nodeState = stateHandle.asShort();
    MFnPluginData fnData;
    MObject data = fnData.create(YmMavoDeformerData::id, &status);
    // The function set returns the data through its base class. The cast confirms that the id
    // really produced a YmMavoDeformerData, and the test below treats a null result like a failed
    // creation.
    auto* value = status ? dynamic_cast<YmMavoDeformerData*>(fnData.data(&status)) : nullptr;
    if (!status || value == nullptr) {
        // Creation can succeed and still give an object of the wrong class. The status is then
        // turned into a failure, as the message would otherwise quote a success as the Maya error.
        if (status) status = MStatus::kFailure;
        reportError(": Failed to create deformer data object. Maya error: ", &status);
        return MStatus::kFailure;
    }
    // The result is kept and returned at the end, so Maya hears of a failure although the value is
    // still published. This call must come before init, which passes on the region name and the
    // live switches that it reads.
    const MStatus result = getAttributes(block);
    // A node that is not in its normal state keeps its deformer out of both the viewport and the render.
    const bool normal = nodeState == 0;
    const bool isBound = block.inputValue(ia_isBound).asBool();
    value->init(mDeformer, isBound, mClumpRegionName, normal && mMayaLive, normal && mPrmanLive);
    // The shapes on the GPU still show the previous curves. Clearing the flag makes the next draw
    // build them again; nothing is rebuilt here, since a GL context need not be current during an
    // evaluation.
    mShapesBuilt = false;
    // Published even when the reading failed: the fur node goes on with the deformer as far as it got.
    block.outputValue(oa_deformer).set(data);
    block.setClean(plug);
    return result;
}

// Reads the plain settings first, then the curves, then the ramp, and stops at the first failure.
// What was read up to that point stays in the deformer and in the node's members, while the later
// parts keep their values from the evaluation before.
MStatus YmMavoGCDeformerNode::getAttributes(MDataBlock& block) {
    YMavoGuideCurveDeformer& d = *mDeformer;
    bool isBound = false;
    // Declared outside the try block so that the catch can return the very status that made the
    // read fail.
    MStatus failed;
    try {
        // Gives each read the same check: the failed status is saved and an exception leaves the
        // whole sequence, so the long list below needs no test after each line.
        auto input = [&](const MObject& attribute) {
            MStatus status;
            MDataHandle h = block.inputValue(attribute, &status);
            if (!status) {
                failed = status;
                throw std::runtime_error("Failed to get data handle");
            }
            return h;
        };
        // The value is not used. The read evaluates whatever drives the time and stops the
        // sequence if the handle cannot be obtained.
        input(ia_time);
        d.bindFileName(input(ia_bindFileName).asString().asChar());
        mMayaLive = input(ia_mayaLive).asBool();
        mPrmanLive = input(ia_prmanLive).asBool();
        mClumpRegionName = input(ia_clumpRegionName).asString();
        d.clumpSensitivity(2.0f);
        d.envelope() = input(ia_envelope).asFloat();
        d.wetnessBias() = input(ia_wetnessBias).asFloat();
        d.wetnessPower() = input(ia_wetnessPower).asFloat();
        d.wetnessShortLength() = input(ia_wetnessShortLength).asFloat();
        d.wetnessLongLength() = input(ia_wetnessLongLength).asFloat();
        d.wetnessScragglePower() = input(ia_wetnessScragglePower).asFloat();
        d.expandedBindingRadius() = input(ia_expandedBindingRadius).asFloat();
        d.expandedBindingCount() = static_cast<unsigned long>(input(ia_expandedBindingCount).asInt());
        d.expandedBindingPower() = input(ia_expandedBindingPower).asFloat();
        d.expandedBindingKey() = input(ia_expandedBindingKey).asShort();
        d.smoothingCount() = static_cast<unsigned long>(input(ia_smoothingCount).asInt());
        d.smoothingRadius() = input(ia_smoothingRadius).asFloat();
        d.smoothingPower() = input(ia_smoothingPower).asFloat();
        d.smoothingKey() = input(ia_smoothingKey).asShort();
        isBound = input(ia_isBound).asBool();
    } catch (const std::exception&) {
        // The status of the read that failed, never a success: the caller must not take a half-read
        // set of inputs for a whole one.
        reportError(": Failed to read the node's inputs. Maya error: ", &failed);
        return failed;
    }
    // Curves are taken in afresh while the node is unbound, and also when it claims to be bound
    // but the deformer has no bind pose curves yet, as there is then nothing to compare the input
    // with. Otherwise the input must match the curves already held.
    const bool bindTime = !isBound || !d.state(YMavoGuideCurveDeformer::kState_HaveBindPoseCurves);
    MStatus status = getInputCurves(block, bindTime);
    if (!status) return status;
    // The ramp comes last, so when the curves are rejected the preservation table of the previous
    // evaluation stays in place.
    MRampAttribute ramp(thisMObject(), ia_clumpPreservation, &status);
    if (!status) {
        reportError(": Failed to access clump preservation ramp. Maya error: ", &status);
        return status;
    }
    return YmMavoNodeAttributes::sampleRamp(ramp, d.clumpPreservationCurveTable(), mClumpPreservationSamples,
                                            kThisFile, __LINE__);
}

// Shared by the deformer and archive paths so that both report a missing curve array in the same
// way. The caller has to test status before using the handle, which is returned even on failure.
MArrayDataHandle YmMavoGCDeformerNode::inputCurves(MDataBlock& block, MStatus& status) {
    MArrayDataHandle curves = block.inputArrayValue(ia_currentPoseNurbs, &status);
    if (!status) reportError(": Failed to access input nurbs curves attribute. Maya error: ", &status);
    return curves;
}

// Copies the current pose of the input curves into the deformer, keyed by logical array index.
// With bindTime set, the input defines which curves exist and how many CVs each has. Without it,
// the number of curves, their indices and their CV counts must match what is held, because the
// bindings refer to those curves.
MStatus YmMavoGCDeformerNode::getInputCurves(MDataBlock& block, bool bindTime) {
    YMavoGuideCurveDeformer& d = *mDeformer;
    MStatus status;
    MArrayDataHandle curves = inputCurves(block, status);
    if (!status) return status;
    const unsigned int count = curves.elementCount();
    std::map<int, YMavoGCDCurve>& guideCurves = d.gcdCurvesEdit();
    // Curves from an earlier input must not survive a new binding, so the map is emptied first. In
    // the bound case nothing has been changed yet when the counts differ: with three curves held
    // and two arriving, the call fails and the three stay as they were.
    if (bindTime) {
        guideCurves.clear();
    } else if (count != guideCurves.size()) {
        yMavoMsg << yMavoError << MFnDependencyNode(thisMObject()).name().asChar() << ": Expected "
                 << guideCurves.size() << " input curves (= number of curves at bind time), but got " << count
                 << " curves instead." << std::endl;
        return MStatus::kFailure;
    }
    // The CVs written below come straight from the input, so a mark left from the previous pose no
    // longer applies to them.
    d.currentPoseCurvesInFurSpace() = false;
    for (unsigned int k = 0; k < count; ++k) {
        // The jump takes the physical position k, whereas elementIndex gives the logical index,
        // and the two differ once the array has gaps. Elements at logical indices 0 and 5 are
        // visited as k = 0 and 1 but stored under 0 and 5, so a curve keeps its key when another
        // is removed.
        const MStatus jumped = curves.jumpToArrayElement(k);
        const int i = int(curves.elementIndex());
        MDataHandle element = curves.inputValue(&status);
        // The transformed variant applies the matrix that travels with the curve data. Reading the
        // CVs in object space below therefore gives points that are already placed, with no
        // separate matrix to multiply by.
        const MObject curve = jumped && status ? element.asNurbsCurveTransformed() : MObject::kNullObj;
        if (!jumped || !status || curve.isNull()) {
            // Picks the status to print: the failed jump first, then the failed read. If both
            // succeeded but the curve is null, a plain failure is shown, since the saved status
            // would read as success.
            MStatus shown = !jumped ? jumped : status ? MStatus(MStatus::kFailure) : status;
            yMavoMsg << yMavoError << MFnDependencyNode(thisMObject()).name().asChar()
                     << ": Failed to query input nurbs curve at index " << i << ". Maya error: "
                     << shown.errorString().asChar() << std::endl;
            return MStatus::kFailure;
        }
        MPointArray points;
        const MFnNurbsCurve fn(curve, &status);
        if (status) status = fn.getCVs(points, MSpace::kObject);
        if (!status) {
            yMavoMsg << yMavoError << MFnDependencyNode(thisMObject()).name().asChar()
                     << ": Failed to read input nurbs curve cvs at curve index " << i << ". Maya error: "
                     << status.errorString().asChar() << std::endl;
            return status;
        }
        // A curve that appears while bound is checked against a count of 0 and fails, as it must.
        const bool created = guideCurves.count(i) == 0;
        YMavoGCDCurve& guide = guideCurves[i];
        guide.index() = i;
        // At bind time the input decides the size of the curve. Later a different count is an
        // error: a curve bound with 8 CVs that arrives with 9 is refused before any of its points
        // are written.
        if (bindTime) {
            guide.numCVs(points.length());
        } else if (guide.numCVs() != points.length()) {
            yMavoMsg << yMavoError << MFnDependencyNode(thisMObject()).name().asChar()
                     << ": Expected nurbs curve at index " << i << " to have " << guide.numCVs()
                     << " cvs, but got " << points.length() << " instead." << std::endl;
            // Never leave an empty curve behind in a bound deformer.
            if (created) guideCurves.erase(i);
            return MStatus::kFailure;
        }
        for (unsigned int c = 0; c < points.length(); ++c)
            guide.cv(YMavoGCD::kPose_Current, c) =
                Yvec3<float>(float(points[c].x), float(points[c].y), float(points[c].z));
    }
    // The box is not computed here; curvesBoundingBox does that when someone asks for it.
    mBoundingBoxDirty = true;
    return MStatus::kSuccess;
}

// Produces the CV counts, the CVs and a placement matrix in one go, directly from the input
// curves. The CVs are stored relative to the first CV found and the matrix holds that point, so
// large scene positions do not use up the precision of the float array.
MStatus YmMavoGCDeformerNode::computeArchiveCurves(MDataBlock& block) {
    MStatus status;
    MArrayDataHandle curves = inputCurves(block, status);
    if (!status) return status;
    const unsigned int count = curves.elementCount();
    MIntArray counts;
    unsigned int total = 0;
    if (count > 0) {
        // Elements are ordered by logical index, so the last one has the highest and fixes the
        // length of the counts array. Curves at indices 0 and 2 with 4 and 5 CVs give counts 4, 0,
        // 5: the gap is kept as a zero and array positions still equal curve indices. The total of
        // 9 then gives 27 floats.
        curves.jumpToArrayElement(count - 1);
        counts = MIntArray(curves.elementIndex() + 1, 0);
        for (unsigned int k = 0; k < count; ++k) {
            curves.jumpToArrayElement(k);
            const MObject curve = curves.inputValue().asNurbsCurve();
            // A null curve counts as zero CVs. It adds no points in the second pass either, so
            // counts and points stay in step.
            const int n = curve.isNull() ? 0 : MFnNurbsCurve(curve).numCVs();
            counts[curves.elementIndex()] = n;
            total += unsigned(n);
        }
    }
    MFloatArray points(3 * total, 0.0f);
    MMatrix placement;
    bool haveOrigin = false;
    double origin[3] = {0.0, 0.0, 0.0};
    unsigned int at = 0;
    // The second pass visits the elements in the same order as the first, which lets a reader
    // split the flat point array with the counts alone.
    for (unsigned int k = 0; k < count; ++k) {
        curves.jumpToArrayElement(k);
        const MObject curve = curves.inputValue().asNurbsCurveTransformed();
        MPointArray cvs;
        if (!curve.isNull()) MFnNurbsCurve(curve).getCVs(cvs, MSpace::kObject);
        // The first CV of the first non-empty curve becomes the common origin. Without any CV the
        // matrix stays the identity and the point array is empty.
        if (!haveOrigin && cvs.length() > 0) {
            haveOrigin = true;
            const MPoint o = cvs[0];
            // Rounded to float once, and the same rounded value goes into the matrix and into the
            // subtraction below, so adding the matrix translation restores the position. Row 3 is
            // the translation row in Maya. First CVs at (10, 0, 0) and (10, 1, 0) give the points
            // 0, 0, 0, 0, 1, 0 and a translation of (10, 0, 0).
            for (int c = 0; c < 3; ++c) origin[c] = double(float(o[c] / o.w));
            for (int c = 0; c < 3; ++c) placement[3][c] = origin[c];
        }
        // The array was sized from the counts of the first pass. The bound keeps the writes inside
        // it should this pass return more CVs than were counted.
        for (unsigned int p = 0; p < cvs.length() && at + 3 <= points.length(); ++p)
            for (int c = 0; c < 3; ++c) points[at++] = float(cvs[p][c] / cvs[p].w - origin[c]);
    }
    MFnIntArrayData fnCounts;
    MObject countsData = fnCounts.create(counts, &status);
    report(status, __LINE__);
    MFnFloatArrayData fnPoints;
    MObject pointsData = fnPoints.create(points, &status);
    report(status, __LINE__);
    MDataHandle h = block.outputValue(oa_arch_curvesCVCounts, &status);
    report(status, __LINE__);
    h.set(countsData);
    h = block.outputValue(oa_arch_curvesCVs, &status);
    report(status, __LINE__);
    h.set(pointsData);
    h = block.outputValue(oa_arch_curvesWorldXform, &status);
    report(status, __LINE__);
    h.set(placement);
    // All three were written together, so all are marked clean, and a request for the other two
    // does not repeat the work.
    for (const MObject* a : {&oa_arch_curvesCVCounts, &oa_arch_curvesCVs, &oa_arch_curvesWorldXform})
        block.setClean(*a);
    return MStatus::kSuccess;
}

// Called by Maya when a plug is dirtied, before anything is evaluated. It sets flags and names
// further dirty plugs but reads no values, as a read here could start an evaluation in the middle
// of dirtying.
MStatus YmMavoGCDeformerNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    // These two switches decide whether bind pose points belong to the cached box, so the cache is
    // outdated even though the curves did not move.
    if (plug == ia_drawBindPoseNurbs || plug == ia_drawBindPoseStrands) mBoundingBoxDirty = true;
    // The override is prepared only when asked to: a switch or an input of the deformer changes what the
    // next frame draws.
    MHWRender::MRenderer::setGeometryDrawDirty(thisMObject(), false);
    // A change usually arrives on one element of the curve array. The curve outputs each cover the
    // whole array, so a change in any element makes them all outdated.
    if (plug.isElement() && plug.attribute() == ia_currentPoseNurbs) {
        const MObject self = thisMObject();
        for (const MObject* a : {&oa_arch_curvesCVCounts, &oa_arch_curvesCVs, &oa_arch_curvesWorldXform})
            affected.append(MPlug(self, *a));
    }
    return MStatus::kSuccess;
}

// Returns the cached box and recomputes it if marked dirty; the cache is updated even though the
// method is const. The current pose is always included, whether or not it is drawn, while bind
// pose curves and strands count only when their switches are on.
Ybbox3<float> YmMavoGCDeformerNode::curvesBoundingBox() const {
    const MObject self = thisMObject();
    // Reading the plug brings `deformer` up to date, and the value itself is dropped. It has to
    // happen before the flag is tested, because it is the evaluation that brings new curves and
    // sets the flag.
    MPlug(self, oa_deformer).asMObject();
    if (mBoundingBoxDirty) {
        const bool strands = MPlug(self, ia_drawBindPoseStrands).asBool();
        const bool bindCurves = MPlug(self, ia_drawBindPoseNurbs).asBool();
        mCurvesBoundingBox.setempty();
        for (const auto& [index, curve] : mDeformer->gcdCurves())
            for (unsigned long c = 0; c < curve.numCVs(); ++c) {
                mCurvesBoundingBox.add(curve.cv(YMavoGCD::kPose_Current, c));
                if (bindCurves) mCurvesBoundingBox.add(curve.cv(YMavoGCD::kPose_Bind, c));
            }
        if (strands)
            for (const auto& [index, strand] : mDeformer->gcdStrands())
                for (const Yvec3<float>& v : strand.vertices()) mCurvesBoundingBox.add(v);
        mBoundingBoxDirty = false;
    }
    return mCurvesBoundingBox;
}

// Converts the float box to Maya's type. When the x range is not in order, as for a box holding no
// points, a default MBoundingBox is returned in place of inverted corners.
MBoundingBox YmMavoGCDeformerNode::boundingBox() const {
    const Ybbox3<float> box = curvesBoundingBox();
    // Not (min <= max) also catches a NaN.
    if (!(box.min.x <= box.max.x)) return MBoundingBox();
    return MBoundingBox(MPoint(box.min.x, box.min.y, box.min.z), MPoint(box.max.x, box.max.y, box.max.z));
}

// ---- Drawing ----

namespace {

// The position of a name is also the index of its switch in readSwitches, and the names must match
// those given to beginShape in buildShapes. A mismatch in either place would make a switch show
// the wrong shape or none.
const char* const kShapeOrder[4] = {"bindPoseStrands", "currentPoseCurves", "bindPoseCurves",
                                    "strandToCurveBindings"};

using YmMavoDrawMatrices::flatten;
using YmMavoDrawMatrices::singlePrecision;

// The four switches in the drawing order of kShapeOrder.
void readSwitches(const MObject& node, bool switches[4]) {
    switches[0] = MPlug(node, YmMavoGCDeformerNode::ia_drawBindPoseStrands).asBool();
    switches[1] = MPlug(node, YmMavoGCDeformerNode::ia_drawCurrentPoseNurbs).asBool();
    switches[2] = MPlug(node, YmMavoGCDeformerNode::ia_drawBindPoseNurbs).asBool();
    switches[3] = MPlug(node, YmMavoGCDeformerNode::ia_drawBindings).asBool();
}

// Lets both drawing paths leave before any GL setup when nothing is to be shown.
bool anyOn(const bool switches[4]) { return switches[0] || switches[1] || switches[2] || switches[3]; }

}  // namespace

// One shader set serves all nodes of this type. It is created at the first call and then reused.
YGL4::SimpleVertexColorShaders& YmMavoGCDeformerNode::sharedShaders() {
    // Never destroyed: the program belongs to a GL context that is gone when the process ends.
    static auto* shaders = new YGL4::SimpleVertexColorShaders("YGL4::SimpleVertexColorShaders");
    return *shaders;
}

// Uploads all four shapes whatever the switches say, so toggling a switch needs no rebuild. Both
// callers initialise GL first, and a GL context must be current here. The old shapes are destroyed
// before the new ones are described.
void YmMavoGCDeformerNode::buildShapes() {
    YGL4::SimpleShapes& s = *mShapes;
    const YMavoGuideCurveDeformer& d = *mDeformer;
    s.destroy();
    s.beginShape("bindPoseStrands", GL_LINE_STRIP);
    for (const auto& [index, strand] : d.gcdStrands()) {
        for (const Yvec3<float>& v : strand.vertices()) s.vertex(v, Yvec3<float>(0.0f, 0.0f, 1.0f));
        // Ends the strip of this strand. Without it, the last vertex would be joined by a line to
        // the first vertex of the next strand, as they share one shape.
        s.primitiveRestart();
    }
    s.endShape();
    // The two poses differ only in name, pose and colour, so one loop builds both. Their order
    // here does not matter, since drawShapes looks shapes up by name.
    const struct {
        const char* name;
        YMavoGCD::Pose pose;
        Yvec3<float> colour;
    } curveShapes[] = {{"bindPoseCurves", YMavoGCD::kPose_Bind, Yvec3<float>(0.0f, 1.0f, 0.0f)},
                       {"currentPoseCurves", YMavoGCD::kPose_Current, Yvec3<float>(0.7f, 1.0f, 0.0f)}};
    for (const auto& shape : curveShapes) {
        s.beginShape(shape.name, GL_LINE_STRIP);
        for (const auto& [index, curve] : d.gcdCurves()) {
            for (unsigned long c = 0; c < curve.numCVs(); ++c) s.vertex(curve.cv(shape.pose, c), shape.colour);
            s.primitiveRestart();
        }
        s.endShape();
    }
    s.beginShape("strandToCurveBindings", GL_LINES);
    for (const auto& [index, strand] : d.gcdStrands()) {
        // An index of -1 means that the strand has no clump. Such strands are skipped, as are
        // those whose curve is not held, or where either side has no points. A strand with index 4
        // and a curve 4 gives one red segment, from the first strand vertex to CV 0 of the curve's
        // current pose.
        const int clump = strand.principleClumpIndex();
        const auto curve = clump == -1 ? d.gcdCurves().end() : d.gcdCurves().find(clump);
        if (curve == d.gcdCurves().end() || strand.vertices().empty() || curve->second.numCVs() == 0) continue;
        // GL_LINES takes vertices in pairs, so both ends must be added together and no restart is
        // needed between segments.
        s.vertex(strand.vertices().front(), YGL4::Red3f);
        s.vertex(curve->second.cv(YMavoGCD::kPose_Current, 0), YGL4::Red3f);
    }
    s.endShape();
    sharedShaders().build();
    s.build();
    mShapesBuilt = true;
}

// Common to both viewports. It expects built shapes, a current GL context and the switches in the
// order of kShapeOrder. The line width is GL state that outlives the call, so it goes back to 1
// afterwards, and the shaders and shapes are ended in the reverse order of their start.
void YmMavoGCDeformerNode::drawShapes(const double* modelView, const double* projection, const bool switches[4]) {
    glLineWidth(3.0f);
    mShapes->drawBegin();
    sharedShaders().drawBegin(singlePrecision(modelView), singlePrecision(projection));
    for (int k = 0; k < 4; ++k)
        if (switches[k]) mShapes->drawShape(kShapeOrder[k]);
    glLineWidth(1.0f);
    sharedShaders().drawEnd();
    mShapes->drawEnd();
}

// Draws in the legacy viewport. The GL calls for building and drawing stay between beginGL and
// endGL, where the view's context is current.
void YmMavoGCDeformerNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    bool switches[4];
    readSwitches(thisMObject(), switches);
    if (!anyOn(switches)) return;
    YGL4::Globals::get()->init();
    view.beginGL();
    if (!mShapesBuilt) buildShapes();
    MDagPath camera;
    view.getCamera(camera);
    MMatrix projectionMatrix;
    view.projectionMatrix(projectionMatrix);
    double modelView[16], projection[16];
    // The inverse of the camera's world matrix takes world space to view space. The node's own
    // transform is not multiplied in, because the curve points are already placed, so moving the
    // node does not move the drawing.
    flatten(camera.inclusiveMatrix().inverse(), modelView);
    flatten(projectionMatrix, projection);
    drawShapes(modelView, projection, switches);
    view.endGL();
}

// The last argument turns off constant refreshing. prepareForDraw then runs when the node has been
// marked dirty, which setDependentsDirty takes care of.
ymGCDeformerNodeDrawOverride::ymGCDeformerNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymGCDeformerNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymGCDeformerNodeDrawOverride::creator(const MObject& obj) {
    return new ymGCDeformerNodeDrawOverride(obj);
}

// Builds the shapes if needed and records the switches, so that draw can work from the record
// without reading plugs. Null is returned when the object is not this node or when all switches
// are off, and draw then does nothing.
MUserData* ymGCDeformerNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                        const MHWRender::MFrameContext&, MUserData* oldData) {
    yMavoGLInit();
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    auto* node = status ? dynamic_cast<YmMavoGCDeformerNode*>(fn.userNode()) : nullptr;
    if (node == nullptr) return nullptr;
    bool switches[4];
    readSwitches(node->thisMObject(), switches);
    if (!anyOn(switches)) return nullptr;
    YGL4::Globals::get()->init();
    if (!node->shapesBuilt()) node->buildShapes();
    // The record of the last frame is reused; one this returns in its place, or null, the renderer
    // deletes itself, so it is never deleted here.
    auto* data = dynamic_cast<GCDeformerDrawUserData*>(oldData);
    if (data == nullptr) data = new GCDeformerDrawUserData;
    data->node = node;
    data->drawBindPoseStrands = switches[0];
    data->drawCurrentPoseNurbs = switches[1];
    data->drawBindPoseNurbs = switches[2];
    data->drawBindings = switches[3];
    return data;
}

void ymGCDeformerNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const GCDeformerDrawUserData*>(userData);
    // shapesBuilt is tested again because an evaluation after prepareForDraw clears it. That frame
    // is then left without the shapes instead of showing old ones.
    if (data == nullptr || data->node == nullptr || !data->node->shapesBuilt()) return;
    double modelView[16], projection[16];
    // As in the legacy path, the view matrix alone is used and the object's world matrix is left
    // out, so both viewports show the curves in the same place.
    flatten(context.getMatrix(MHWRender::MFrameContext::kViewMtx), modelView);
    flatten(context.getMatrix(MHWRender::MFrameContext::kProjectionMtx), projection);
    const bool switches[4] = {data->drawBindPoseStrands, data->drawCurrentPoseNurbs, data->drawBindPoseNurbs,
                              data->drawBindings};
    data->node->drawShapes(modelView, projection, switches);
}
