/*
 * Builds the compound `DeformerParams` in three forms and moves its values from a deformer node
 * through a curve into the braid core node. One builder makes the same six children for each form
 * and varies only their flags. The output side writes guide points as float differences from the
 * first guide point plus one double offset, and the input side adds that offset back when it reads
 * them. Connecting runs in two stages: node to curve, executed at once, then curve to core node,
 * queued only if the curve is already driven. The static attributes must be created by
 * `initialize` before the other methods use them.
 */
#include "MayaDeformerUtils.h"

#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "core/BraidSet.h"

namespace {

// Shared by all three forms. Curves are searched by this name because the attribute objects made
// for a dynamic compound are not kept after it has been added.
const char* const kDeformerParamsName = "DeformerParams";
// Indexes the attribute arrays, so the order is binding: both `initialize` methods and
// `AddStaticDeformerAttributes` list their arguments in it. `VertexCount`, `CVs` and `RefCVs` must
// stay adjacent because they are filled by one loop, and `Compound` must stay last because it
// doubles as the number of children.
enum Child { Envelope, ProfileBias, VertexCount, CVs, RefCVs, Offset, Compound };

// `Input` is a compound array with one element per curve, `Output` a single compound whose guide
// children cannot be written by connection, and `Dynamic` a stored, keyable compound added to one
// curve.
enum class Form { Input, Output, Dynamic };

/// The six children and their compound with the form's flags; every short name is the long name.
MStatus CreateDeformerParams(MObject* const* a, Form form) {
    MStatus status;
    const bool dynamic = form == Form::Dynamic;
    // Also decides whether the compound itself is writable, so the output form cannot be the
    // destination of a connection while the other two can.
    const bool guidesWritable = form != Form::Output;
    const struct {
        const char* name;
        double value, min, max;
    } numbers[2] = {{"DeformerEnvelope", 1.0, 0.0, 1.0}, {"DeformerProfileBias", 1.0, 0.001, 10.0}};
    for (int k = 0; k < 2; ++k) {
        MFnNumericAttribute fn;
        *a[k] = fn.create(numbers[k].name, numbers[k].name, MFnNumericData::kDouble, numbers[k].value, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::create");
            return status;
        }
        fn.setStorable(dynamic);
        // Stays writable in the output form too, unlike the guide children and the compound.
        fn.setWritable(true);
        if (dynamic) fn.setKeyable(true);
        if (!(status = SetNumericAttributeLimits(fn, numbers[k].min, numbers[k].max, kTrelixNoMinimum,
                                                 kTrelixNoMaximum)))
            return status;
    }
    const struct {
        const char* name;
        MFnData::Type type;
    } typed[3] = {{"FlyAwayGuidesVertexCount", MFnData::kIntArray},
                  {"FlyAwayGuidesCVs", MFnData::kFloatArray},
                  {"FlyAwayRefGuidesCVs", MFnData::kFloatArray}};
    // Fills entries 2 to 4 of `a`: k = 0 is `VertexCount`, k = 1 `CVs` and k = 2 `RefCVs`, so this
    // table must follow the enum's order.
    for (int k = 0; k < 3; ++k) {
        MFnTypedAttribute fn;
        *a[VertexCount + k] = fn.create(typed[k].name, typed[k].name, typed[k].type, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
            return status;
        }
        fn.setStorable(dynamic);
        fn.setWritable(guidesWritable);
        if (dynamic) fn.setKeyable(true);
    }
    {
        // Kept in double, apart from the float guide arrays, so that guides far from the origin do
        // not lose their fine detail.
        MFnNumericAttribute fn;
        *a[Offset] = fn.create("FlyAwayGuidesOffset", "FlyAwayGuidesOffset", MFnNumericData::k3Double, 0.0, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::create");
            return status;
        }
        fn.setStorable(dynamic);
        fn.setWritable(guidesWritable);
        if (dynamic) fn.setKeyable(true);
    }
    MFnCompoundAttribute fn;
    *a[Compound] = fn.create(kDeformerParamsName, kDeformerParamsName, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnCompoundAttribute::create");
        return status;
    }
    // The children must exist before this point. Their order inside the compound is the enum's
    // order.
    for (int k = 0; k < Compound; ++k) {
        if (!(status = fn.addChild(*a[k]))) {
            TRELIX_REPORT(status, "MFnCompoundAttribute::addChild");
            return status;
        }
    }
    fn.setStorable(dynamic);
    fn.setWritable(guidesWritable);
    // Only the input form is an array. With `kDelete`, breaking a curve's connection also removes
    // its array element, so no element is left behind for a curve that is gone.
    if (!dynamic) {
        fn.setArray(form == Form::Input);
        fn.setHidden(true);
        fn.setDisconnectBehavior(MFnAttribute::kDelete);
    }
    return MS::kSuccess;
}

/// The curve's `DeformerParams`, added first when `create` is set and it is missing (the
/// addition's status is not looked at: a failed one shows in the lookup).
MStatus FindCurveParams(MPlug& plug, MObject curve, MDGModifier* modifier, bool create) {
    MStatus status;
    MFnDependencyNode fn(curve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    // The check keeps an existing compound, with its values and connections, from being added a
    // second time. The addition takes effect at once even when a modifier is given; if it were
    // only queued, the lookup below would not find it.
    if (create && !fn.hasAttribute(kDeformerParamsName)) AddDynamicDeformerAttributes(curve, modifier);
    plug = fn.findPlug(kDeformerParamsName, false, &status);
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
    return status;
}

/// Element `curveIndex` of the core node's `DeformerParams`.
MStatus FindCoreElement(MPlug& element, MObject coreNode, const MObject& params, unsigned curveIndex) {
    MStatus status;
    MFnDependencyNode fn(coreNode, &status);
    MPlug array = status ? fn.findPlug(params, false, &status) : MPlug();
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    // The index is logical, not physical, because the array may be sparse: with curves at 0 and 5,
    // curve 5 sits at physical position 1.
    element = array.elementByLogicalIndex(curveIndex, &status);
    if (!status) TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
    return status;
}

}  // namespace

template <bool Input>
MStatus AddStaticDeformerAttributes(MObject& envelope, MObject& profileBias, MObject& guidesVertexCount,
                                    MObject& guidesCVs, MObject& refGuidesCVs, MObject& guidesOffset,
                                    MObject& compound) {
    // Must match the `Child` enum entry by entry, since the builder writes through these pointers
    // by enum index.
    MObject* const a[kDeformerParamCount + 1] = {&envelope,     &profileBias,  &guidesVertexCount, &guidesCVs,
                                                 &refGuidesCVs, &guidesOffset, &compound};
    MStatus status = CreateDeformerParams(a, Input ? Form::Input : Form::Output);
    if (!status) return status;
    // Adding the compound brings its children along, so they are not added one by one. This call
    // is valid only while the node class is being initialised.
    status = MPxNode::addAttribute(compound);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

// The template's body lives in this source file, so both forms are instantiated here for other
// source files to link against.
template MStatus AddStaticDeformerAttributes<true>(MObject&, MObject&, MObject&, MObject&, MObject&, MObject&,
                                                   MObject&);
template MStatus AddStaticDeformerAttributes<false>(MObject&, MObject&, MObject&, MObject&, MObject&, MObject&,
                                                    MObject&);

// Creates a fresh set of attribute objects on each call, so one curve's compound is never shared
// with another. Later access goes through the attribute name, as the local handles end with this
// function.
MStatus AddDynamicDeformerAttributes(MObject& curve, MDGModifier* modifier) {
    MObject objects[kDeformerParamCount + 1];
    MObject* a[kDeformerParamCount + 1];
    for (unsigned k = 0; k <= kDeformerParamCount; ++k) a[k] = &objects[k];
    MStatus status = CreateDeformerParams(a, Form::Dynamic);
    if (!status) return status;
    if (modifier) {
        // `doIt` also executes whatever the caller had queued on this modifier earlier, not just
        // the new attribute.
        if ((status = modifier->addAttribute(curve, objects[Compound]))) status = modifier->doIt();
    } else {
        MFnDependencyNode fn(curve, &status);
        if (status) status = fn.addAttribute(objects[Compound]);
    }
    if (!status) TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
    return status;
}

// ---------------------------------------------------------------------------------------------
// Output form

MayaDeformerOutputAttr::MayaDeformerOutputAttr() : m_attrs(new MObject[kDeformerParamCount + 1]) {}
// Frees only the handles; the attributes they refer to belong to the node class in Maya.
MayaDeformerOutputAttr::~MayaDeformerOutputAttr() { delete[] m_attrs; }

MStatus MayaDeformerOutputAttr::initialize() {
    MObject* a = m_attrs;
    return AddStaticDeformerAttributes<false>(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

// Writes the guide points relative to the first one. For points (1000, 2, 0) and (1000.25, 5, 0)
// the offset is (1000, 2, 0) and the float array holds 0, 0, 0, 0.25, 3, 0. The reference guides
// are passed through unchanged, without any offset. `getOutputGuidesData` and
// `getInputDeformerProperties` rely on this layout.
void MayaDeformerOutputAttr::setOutputDeformerProperties(MDataBlock& data,
                                                         const orvo::trelix::DeformerProperties& properties,
                                                         const MIntArray& guidesVertexCount,
                                                         const MPointArray& guidesCVs,
                                                         const MFloatArray& refGuidesCVs) const {
    MDataHandle params = data.outputValue(m_attrs[Compound]);
    MDataHandle child = params.child(m_attrs[Envelope]);
    child.set(properties.DeformerEnvelope);
    child.setClean();
    child = params.child(m_attrs[ProfileBias]);
    child.set(properties.DeformerProfileBias);
    child.setClean();
    child = params.child(m_attrs[VertexCount]);
    child.set(MFnIntArrayData().create(guidesVertexCount));
    child.setClean();
    double offset[3] = {0, 0, 0};
    // Without guide points the offset stays zero and an empty array is written, so values from an
    // earlier evaluation do not linger.
    if (guidesCVs.length() != 0) {
        offset[0] = guidesCVs[0].x;
        offset[1] = guidesCVs[0].y;
        offset[2] = guidesCVs[0].z;
    }
    MFloatArray relative(3 * guidesCVs.length());
    for (unsigned i = 0; i < guidesCVs.length(); ++i) {
        // The subtraction is done in double and only the small difference is narrowed to float;
        // narrowing first would lose the precision the offset is there to keep.
        relative[3 * i + 0] = static_cast<float>(guidesCVs[i].x - offset[0]);
        relative[3 * i + 1] = static_cast<float>(guidesCVs[i].y - offset[1]);
        relative[3 * i + 2] = static_cast<float>(guidesCVs[i].z - offset[2]);
    }
    child = params.child(m_attrs[CVs]);
    child.set(MFnFloatArrayData().create(relative));
    child.setClean();
    child = params.child(m_attrs[RefCVs]);
    child.set(MFnFloatArrayData().create(refGuidesCVs));
    child.setClean();
    child = params.child(m_attrs[Offset]);
    child.set(offset[0], offset[1], offset[2]);
    child.setClean();
}

// Both `attribute` and the compound must already have been added to the node class when this is
// called.
MStatus MayaDeformerOutputAttr::setAttributeAffects(const MObject& attribute) const {
    return MPxNode::attributeAffects(attribute, m_attrs[Compound]);
}

MPlug MayaDeformerOutputAttr::getOutputPlug(MObject node) const { return MPlug(node, m_attrs[Compound]); }

bool MayaDeformerOutputAttr::checkOutputPlug(const MPlug& plug) const {
    // Goes up one step, so that the compound and its direct children both match.
    const MPlug taken = plug.isChild() ? plug.parent() : plug;
    return taken.attribute() == m_attrs[Compound];
}

// Reads the node's guides back through plugs and undoes the split made by
// `setOutputDeformerProperties`, giving absolute positions. If the point array cannot be read, the
// call fails with `guidesVertexCount` already replaced and `guidesCVs` untouched.
MStatus MayaDeformerOutputAttr::getOutputGuidesData(std::vector<unsigned int>& guidesVertexCount,
                                                    MPointArray& guidesCVs, MObject deformerNode) const {
    MStatus status;
    const MPlug params = getOutputPlug(deformerNode);
    MPlug counts = params.child(m_attrs[VertexCount], &status);
    MPlug cvs = status ? params.child(m_attrs[CVs], &status) : MPlug();
    MPlug offsetPlug = status ? params.child(m_attrs[Offset], &status) : MPlug();
    if (!status) {
        TRELIX_REPORT(status, "MPlug::child");
        return status;
    }
    MFnIntArrayData fnCounts(counts.asMObject(), &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnIntArrayData::MFnIntArrayData");
        return status;
    }
    const MIntArray countArray = fnCounts.array();
    guidesVertexCount.assign(countArray.length(), 0);
    for (unsigned k = 0; k < countArray.length(); ++k) guidesVertexCount[k] = static_cast<unsigned>(countArray[k]);
    MDataHandle offsetHandle = offsetPlug.asMDataHandle();
    const double3& o = offsetHandle.asDouble3();
    // The values are copied before the handle is released, because `o` refers to memory that
    // belongs to the handle. A handle obtained from a plug has to be given back with
    // `destructHandle`.
    const double offset[3] = {o[0], o[1], o[2]};
    offsetPlug.destructHandle(offsetHandle);
    MFnFloatArrayData fnCVs(cvs.asMObject(), &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnFloatArrayData::MFnFloatArrayData");
        return status;
    }
    const MFloatArray floats = fnCVs.array();
    // Whole triples only: seven floats give two points and the last value is dropped.
    const unsigned n = floats.length() / 3;
    guidesCVs.setLength(n);
    for (unsigned i = 0; i < n; ++i)
        guidesCVs[i] = MPoint(double(floats[3 * i]) + offset[0], double(floats[3 * i + 1]) + offset[1],
                              double(floats[3 * i + 2]) + offset[2], 1.0);
    return MS::kSuccess;
}

// Wires the deformer node to the curve, then the curve to its core node if it has one. The second
// connection is only queued, so the caller must run the modifier again afterwards.
MStatus MayaDeformerOutputAttr::connectCurve(MObject curve, MObject deformerNode, MDGModifier& modifier) const {
    MStatus status;
    MFnDependencyNode fnNode(deformerNode, &status);
    MPlug output = status ? fnNode.findPlug(kDeformerParamsName, false, &status) : MPlug();
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MPlug input;
    if (!(status = FindCurveParams(input, curve, &modifier, true))) return status;
    if (!(status = modifier.connect(output, input))) return status;
    // Must run before the core node step: `MayaDeformerInputAttr::connectCurve` looks for a live
    // source on the curve's compound and would skip the curve while this connection is still
    // queued.
    if (!(status = modifier.doIt())) return status;
    MObject coreNode;
    unsigned curveIndex = 0;
    // A curve that feeds no core node is a normal case and counts as success.
    if (!MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, curveIndex, curve)) return MS::kSuccess;
    return MayaBraidCoreNode::GetAllDeformerAttributes().connectCurve(curve, coreNode, curveIndex, modifier);
}

MStatus MayaDeformerOutputAttr::disconnectAllCurves(MObject deformerNode, MDGModifier& modifier, bool run) const {
    return RemoveDrivenAttributes(getOutputPlug(deformerNode), modifier, run);
}

// ---------------------------------------------------------------------------------------------
// Input form

MayaDeformerInputAttr::MayaDeformerInputAttr() : m_attrs(new MObject[kDeformerParamCount + 1]) {}
MayaDeformerInputAttr::~MayaDeformerInputAttr() { delete[] m_attrs; }

MStatus MayaDeformerInputAttr::initialize() {
    MObject* a = m_attrs;
    return AddStaticDeformerAttributes<true>(a[0], a[1], a[2], a[3], a[4], a[5], a[6]);
}

MArrayDataHandle MayaDeformerInputAttr::getInputDeformerHandle(MStatus&, MDataBlock& data) const {
    return data.inputArrayValue(m_attrs[Compound]);
}

// Reads the element the array handle currently stands on, so the caller positions `elements`
// first. Always returns true; absent array data shows up as empty results.
bool MayaDeformerInputAttr::getInputDeformerProperties(orvo::trelix::DeformerData& data,
                                                       std::vector<unsigned int>& guidesVertexCount,
                                                       std::vector<float>& refGuidesCVs, MArrayDataHandle& elements,
                                                       const double (*matrix)[4]) const {
    MDataHandle params = elements.inputValue();
    data.properties.DeformerEnvelope = params.child(m_attrs[Envelope]).asDouble();
    data.properties.DeformerProfileBias = params.child(m_attrs[ProfileBias]).asDouble();
    const double3& o = params.child(m_attrs[Offset]).asDouble3();
    double offset[3] = {o[0], o[1], o[2]};
    data.guidePoints.clear();
    const MObject cvs = params.child(m_attrs[CVs]).data();
    // No data object means no array was ever set on this element; the guide points then stay
    // empty.
    if (!cvs.isNull()) {
        const MFloatArray floats = MFnFloatArrayData(cvs).array();
        data.guidePoints.resize(floats.length());
        for (unsigned k = 0; k < floats.length(); ++k) data.guidePoints[k] = floats[k];
    }
    // Row 3 of the matrix holds the translation, and only that part is taken out of the guides.
    // With offset (1000, 2, 0) and translation (990, 0, 0) the shift is (10, 2, 0), so a stored
    // (0.25, 3, 0) becomes (10.25, 5, 0). Subtracting in double before the narrowing below keeps
    // large coordinates from costing precision.
    if (matrix)
        for (int a = 0; a < 3; ++a) offset[a] -= matrix[3][a];
    const float shift[3] = {static_cast<float>(offset[0]), static_cast<float>(offset[1]),
                            static_cast<float>(offset[2])};
    // The bound leaves an incomplete last triple unshifted and prevents access past the end.
    for (std::size_t k = 0; k + 3 <= data.guidePoints.size(); k += 3)
        for (int a = 0; a < 3; ++a) data.guidePoints[k + a] += shift[a];
    // Vertex counts and reference guides are read only while `data` has no guide bindings.
    // Otherwise both output vectors keep whatever the caller passed in, so they must not be taken
    // as fresh values.
    if (data.bindings.guideOffsets.empty()) {
        guidesVertexCount.clear();
        const MObject counts = params.child(m_attrs[VertexCount]).data();
        if (!counts.isNull()) {
            const MIntArray ints = MFnIntArrayData(counts).array();
            for (unsigned k = 0; k < ints.length(); ++k) guidesVertexCount.push_back(static_cast<unsigned>(ints[k]));
        }
        refGuidesCVs.clear();
        const MObject ref = params.child(m_attrs[RefCVs]).data();
        if (!ref.isNull()) {
            const MFloatArray floats = MFnFloatArrayData(ref).array();
            refGuidesCVs.resize(floats.length());
            for (unsigned k = 0; k < floats.length(); ++k) refGuidesCVs[k] = floats[k];
        }
    }
    return true;
}

// Climbs from child to element to array: a plug for `DeformerEnvelope` in element 3 gives
// `curveIndex` 3 and true. The array plug itself gives 0xFFFFFFFF, meaning no particular curve.
// `curveIndex` is also written when the result is false, so it has meaning only after true.
bool MayaDeformerInputAttr::checkDirtyPlug(unsigned int& curveIndex, const MPlug& plug) const {
    MPlug p = plug.isChild() ? plug.parent() : plug;
    curveIndex = 0xFFFFFFFFu;
    if (p.isElement()) {
        curveIndex = p.logicalIndex();
        p = p.array();
    }
    return p.attribute() == m_attrs[Compound];
}

MStatus MayaDeformerInputAttr::connectCurve(MObject curve, MObject coreNode, unsigned int curveIndex,
                                            MDGModifier& modifier) const {
    MStatus status;
    MFnDependencyNode fnCurve(curve, &status);
    MPlugArray connected;
    if (!status || !fnCurve.getConnections(connected)) return MS::kSuccess;
    bool driven = false;
    for (unsigned k = 0; k < connected.length() && !driven; ++k) {
        // Compared by name because each curve's dynamic compound is its own attribute object,
        // different from those in `m_attrs`.
        if (MFnAttribute(connected[k].attribute()).name() != kDeformerParamsName) continue;
        MPlugArray sources;
        // Asks for sources only, so a compound that merely feeds something else does not count as
        // driven.
        connected[k].connectedTo(sources, true, false);
        driven = sources.length() != 0;
    }
    // Only a curve that a deformer node drives is wired into the core node.
    if (!driven) return MS::kSuccess;
    MPlug source, target;
    if (!(status = FindCurveParams(source, curve, &modifier, true))) return status;
    if (!(status = FindCoreElement(target, coreNode, m_attrs[Compound], curveIndex))) return status;
    // Only queued; the connection appears when the caller runs the modifier.
    if (!(status = modifier.connect(source, target))) {
        TRELIX_REPORT(status, "MDGModifier::connect");
        return status;
    }
    return MS::kSuccess;
}

MStatus MayaDeformerInputAttr::disconnectCurve(MObject curve, MObject coreNode, unsigned int curveIndex,
                                               MDGModifier& modifier) const {
    MPlug source, target;
    // Passes no modifier and no `create`, so disconnecting never adds the compound. A curve
    // without it has nothing to undo and counts as success.
    if (!FindCurveParams(source, curve, nullptr, false)) return MS::kSuccess;
    MStatus status = FindCoreElement(target, coreNode, m_attrs[Compound], curveIndex);
    if (!status) return status;
    // The check keeps a curve that was never wired in from queuing a disconnection that has
    // nothing to break.
    if (target.isConnected()) modifier.disconnect(source, target);
    return MS::kSuccess;
}
