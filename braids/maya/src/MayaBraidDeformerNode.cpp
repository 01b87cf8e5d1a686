// The braid deformer node: its inputs, the output it gathers them into and the guides' reference
// pose.
#include "MayaBraidDeformerNode.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFloatArray.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnFloatArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MNodeMessage.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <vector>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidCoreNode.h"
#include "MayaBraidUtils.h"
#include "MayaDeformerUtils.h"
#include "core/FlyAwayGuides.h"

// Packs the fly-away settings and tip guide curves of a node into one output value and links that
// output to the braid curve it serves. In compute() the guides become a list of counts and one
// flat point list, which s_deformerOutput writes out; the same shared object also makes and breaks
// the curve connections. initialize() has to run first, because it creates the attribute objects
// the other methods use. ComputeGuidesRefPose() follows the output downstream, from node to curve
// to core node, and has the core node move the points.
const MTypeId MayaBraidDeformerNode::id(0x12CF, 0xDF);
MObject MayaBraidDeformerNode::s_inFlyAwayTipGuides;
MObject MayaBraidDeformerNode::s_inRefGuideCVs;

namespace {

// These hold attribute definitions shared by every node of the type, filled once by initialize();
// the values themselves live in each node's data block.
MObject s_inEnvelope;
MObject s_inProfileBias;

MayaDeformerOutputAttr s_deformerOutput;

MStatus Add(const MObject& attribute) {
    const MStatus status = MPxNode::addAttribute(attribute);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

}  // namespace

MayaBraidDeformerNode::MayaBraidDeformerNode() = default;

// The id stays 0 until postConstructor() has run, so there is nothing to remove for a node
// destroyed before that.
MayaBraidDeformerNode::~MayaBraidDeformerNode() {
    if (m_aboutToDelete) MMessage::removeCallback(m_aboutToDelete);
}

void* MayaBraidDeformerNode::creator() {
    return new MayaBraidDeformerNode;
}

MTypeId MayaBraidDeformerNode::getTypeId() {
    return id;
}

MayaDeformerOutputAttr& MayaBraidDeformerNode::GetAllDeformerAttributes() {
    return s_deformerOutput;
}

MStatus MayaBraidDeformerNode::initialize() {
    MStatus status;
    MFnNumericAttribute fn;
    s_inEnvelope = fn.create("inDeformerEnvelope", "", MFnNumericData::kDouble, 1.0);
    fn.setStorable(true);
    fn.setWritable(true);
    fn.setKeyable(true);
    SetNumericAttributeLimits(fn, 0, 1, kTrelixNoMinimum, kTrelixNoMaximum);
    if (!(status = Add(s_inEnvelope))) return status;
    s_inProfileBias = fn.create("inDeformerProfileBias", "", MFnNumericData::kDouble, 1.0);
    fn.setStorable(true);
    fn.setWritable(true);
    fn.setKeyable(true);
    SetNumericAttributeLimits(fn, 0.001, 10, kTrelixNoMinimum, kTrelixNoMaximum);
    if (!(status = Add(s_inProfileBias))) return status;
    MFnTypedAttribute fnTyped;
    s_inFlyAwayTipGuides = fnTyped.create("inFlyAwayTipGuides", "", MFnData::kNurbsCurve);
    fnTyped.setArray(true);
    fnTyped.setStorable(false);
    fnTyped.setWritable(true);
    // Breaking a guide's connection removes its array element too, which is why the logical
    // indices can have gaps.
    fnTyped.setDisconnectBehavior(MFnAttribute::kDelete);
    if (!(status = Add(s_inFlyAwayTipGuides))) return status;
    // Unlike the guides, the reference pose is storable, so it is saved with the scene.
    s_inRefGuideCVs = fnTyped.create("inRefGuideCVs", "", MFnData::kFloatArray);
    fnTyped.setStorable(true);
    fnTyped.setWritable(true);
    if (!(status = Add(s_inRefGuideCVs))) return status;

    // The output attribute must exist before the inputs can be declared to affect it. Without
    // those links a changed input would not mark the output dirty and compute() would not run
    // again.
    if (!(status = s_deformerOutput.initialize())) return status;
    for (const MObject* input : {&s_inEnvelope, &s_inProfileBias, &s_inFlyAwayTipGuides, &s_inRefGuideCVs})
        s_deformerOutput.setAttributeAffects(*input);
    return MS::kSuccess;
}

// thisMObject() is not yet valid in the constructor, so the callback is registered here.
void MayaBraidDeformerNode::postConstructor() {
    MObject self = thisMObject();
    m_aboutToDelete = MNodeMessage::addNodeAboutToDeleteCallback(self, DeleteConnectedDeformerAttributes);
}

MStatus MayaBraidDeformerNode::compute(const MPlug& plug, MDataBlock& data) {
    if (!s_deformerOutput.checkOutputPlug(plug)) return MPxLocatorNode::compute(plug, data);
    orvo::trelix::DeformerProperties p;
    p.DeformerEnvelope = data.inputValue(s_inEnvelope).asDouble();
    p.DeformerProfileBias = data.inputValue(s_inProfileBias).asDouble();

    // Present elements in the handle's order, whatever their logical indices: a sparse array gives
    // its guides without gaps.
    MArrayDataHandle guides = data.inputArrayValue(s_inFlyAwayTipGuides);
    const unsigned count = guides.elementCount();
    // The first pass only counts. Guides at logical indices 0, 3 and 7 with 4, 5 and 4 CVs give
    // the counts 4, 5, 4 and a total of 13.
    MIntArray vertexCounts(count, 0);
    unsigned total = 0;
    for (unsigned k = 0; k < count; ++k) {
        guides.jumpToArrayElement(k);
        MFnNurbsCurve fnCurve(guides.inputValue().asNurbsCurve());
        const int cvs = fnCurve.numCVs();
        // A negative count becomes 0, so the unsigned total cannot wrap and the guide still keeps
        // its entry.
        vertexCounts[k] = cvs > 0 ? cvs : 0;
        total += static_cast<unsigned>(vertexCounts[k]);
    }
    MPointArray points;
    if (total > 0) {
        // The array grows in steps of the full total, so the first append makes room for all the
        // points.
        points.setSizeIncrement(total);
        for (unsigned k = 0; k < count; ++k) {
            guides.jumpToArrayElement(k);
            // The curve data already has its world transform applied, so object space here yields
            // world positions. The counting pass can use the plain curve, as a transform leaves
            // the number of CVs alone.
            MFnNurbsCurve fnCurve(guides.inputValue().asNurbsCurveTransformed());
            MPointArray cvs;
            fnCurve.getCVs(cvs, MSpace::kObject);
            const unsigned wanted = static_cast<unsigned>(vertexCounts[k]);
            // Exactly the counted number of points is added, with the origin standing in for any
            // that could not be read. A shorter run would shift the points of every later guide,
            // since only the counts tell where a guide starts.
            for (unsigned c = 0; c < wanted; ++c) points.append(c < cvs.length() ? cvs[c] : MPoint());
        }
    }
    MFloatArray refCVs;
    MObject refData = data.inputValue(s_inRefGuideCVs).data();
    MStatus status;
    // With no array stored on the plug the function set fails to attach; the reference list then
    // stays empty and the evaluation goes on.
    MFnFloatArrayData fnRef(refData, &status);
    if (status) refCVs = fnRef.array();
    s_deformerOutput.setOutputDeformerProperties(data, p, vertexCounts, points, refCVs);
    return MS::kSuccess;
}

MStatus MayaBraidDeformerNode::ConnectCurve(MObject curve, MObject deformerNode, MDGModifier& modifier) {
    return s_deformerOutput.connectCurve(curve, deformerNode, modifier);
}

MStatus MayaBraidDeformerNode::DisconnectAllCurves(MObject deformerNode, MDGModifier& modifier) {
    return s_deformerOutput.disconnectAllCurves(deformerNode, modifier);
}

MStatus MayaBraidDeformerNode::GetConnectedBraidCurve(MObject& curve, const MObject& deformerNode) {
    MPlugArray destinations;
    // The flags ask for the plugs this output feeds, not for one that feeds it.
    s_deformerOutput.getOutputPlug(deformerNode).connectedTo(destinations, false, true);
    if (destinations.length() == 0) return MS::kFailure;
    curve = destinations[0].node();
    return MS::kSuccess;
}

// Each early return leaves refCVs as it was. The points are read back from the node's output, so
// they have the layout that compute() gave them.
MStatus MayaBraidDeformerNode::ComputeGuidesRefPose(MFloatArray& refCVs, const MObject& deformerNode) {
    MObject curve;
    MStatus status = GetConnectedBraidCurve(curve, deformerNode);
    if (!status) return status;
    MObject coreNode;
    unsigned braid = 0;
    if (!(status = MayaBraidCoreNode::GetConnectedBraidCoreNode(coreNode, braid, curve))) return status;
    std::vector<unsigned int> counts;
    MPointArray points;
    if (!(status = s_deformerOutput.getOutputGuidesData(counts, points, deformerNode))) return status;
    MFnDependencyNode fnCore(coreNode, &status);
    const auto* core = status ? dynamic_cast<const MayaBraidCoreNode*>(fnCore.userNode()) : nullptr;
    // The points are moved in place. A node that is not a braid core node, or a failed
    // computation, clears them and the method still succeeds, so callers must check the length of
    // refCVs.
    if (!core || !core->computeFlyAwayGuidesInRefPose(points, counts, braid)) points.clear();
    refCVs.setLength(3 * points.length());
    // Point 2 fills floats 6 to 8; w is dropped.
    for (unsigned k = 0; k < points.length(); ++k) {
        refCVs[3 * k] = static_cast<float>(points[k].x);
        refCVs[3 * k + 1] = static_cast<float>(points[k].y);
        refCVs[3 * k + 2] = static_cast<float>(points[k].z);
    }
    return MS::kSuccess;
}

// Maya calls this before the node goes, while its connections can still be followed to the curves.
void MayaBraidDeformerNode::DeleteConnectedDeformerAttributes(MObject& node, MDGModifier& modifier, void*) {
    // The deletion runs this modifier itself: running it here would delete the node again.
    s_deformerOutput.disconnectAllCurves(node, modifier, false);
}
