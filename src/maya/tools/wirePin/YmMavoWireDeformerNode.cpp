#include "YmMavoWireDeformerNode.h"

#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <exception>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoWireCurves.h"
#include "YmMavoWireStoredBindings.h"

namespace wb = YMavoWireBinding;

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWireDeformerNode";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

std::vector<unsigned long> indicesOf(const std::vector<YMavoStrand*>& strands) {
    std::vector<unsigned long> out;
    for (const YMavoStrand* s : strands)
        if (s) out.push_back(static_cast<unsigned long>(s->index()));
    return out;
}

}  // namespace

const MString YmMavoWireDeformerNode::typeName("ymMavoWireDeformerNode");
const MTypeId YmMavoWireDeformerNode::id(0x1157, 14);
const MString YmMavoWireDeformerNode::drawClassification("drawdb/geometry/ymFurWireDeformerNode");

MObject YmMavoWireDeformerNode::ia_wireCurve, YmMavoWireDeformerNode::ia_freeze, YmMavoWireDeformerNode::ia_draw,
    YmMavoWireDeformerNode::ia_selectedStrandsChanged, YmMavoWireDeformerNode::oa_wireChanged,
    YmMavoWireDeformerNode::ia_referenceCurve, YmMavoWireDeformerNode::ia_bindings;

YmMavoWireDeformerNode::YmMavoWireDeformerNode() = default;
YmMavoWireDeformerNode::~YmMavoWireDeformerNode() = default;

void* YmMavoWireDeformerNode::creator() { return new YmMavoWireDeformerNode; }

MStatus YmMavoWireDeformerNode::initialize() {
    MStatus status;
    MFnTypedAttribute typed;
    MFnNumericAttribute numeric;

    ia_wireCurve = typed.create("inputWireCurve", "iwc", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setReadable(true);
    typed.setWritable(true);
    typed.setConnectable(true);
    report(addAttribute(ia_wireCurve), __LINE__);

    ia_freeze = numeric.create("freeze", "fdf", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_freeze), __LINE__);

    ia_draw = numeric.create("draw", "dw", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_draw), __LINE__);

    ia_selectedStrandsChanged = numeric.create("selectedStrandsChanged", "ssc", MFnNumericData::kBoolean, 0.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_selectedStrandsChanged), __LINE__);

    oa_wireChanged = numeric.create("wireChanged", "wcd", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setInternal(true);
    numeric.setWritable(true);
    numeric.setConnectable(true);
    report(addAttribute(oa_wireChanged), __LINE__);

    // The wire as it was bound: the hidden reference curve's object-space geometry.
    ia_referenceCurve = typed.create("referenceWireCurve", "rwc", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setHidden(true);
    typed.setStorable(false);
    typed.setConnectable(true);
    report(addAttribute(ia_referenceCurve), __LINE__);

    // The bindings in their flat form, saved with the scene.
    ia_bindings = YmMavoWireStoredBindings::createAttribute(status);
    report(status, __LINE__);
    report(addAttribute(ia_bindings), __LINE__);

    for (const MObject* input : {&ia_wireCurve, &ia_freeze, &ia_draw, &ia_selectedStrandsChanged, &ia_referenceCurve})
        report(attributeAffects(*input, oa_wireChanged), __LINE__);
    return MStatus::kSuccess;
}

YMavoFur* YmMavoWireDeformerNode::findFur() {
    if (mFur) return mFur;
    std::vector<YmMavoFurNode*> furNodes;
    const MStatus found = YmMavoNodeHelpers::findFurNodesByConnection(thisMObject(), "wireChanged", furNodes,
                                                                      YmMavoNodeHelpers::kAsSource);
    if (!found || furNodes.empty()) return nullptr;
    mFur = furNodes.front()->fur(false);
    return mFur;
}

void YmMavoWireDeformerNode::closeBatch(const std::vector<YMavoStrand*>& strands, unsigned int flags) {
    if (mFur) mFur->stopUpdatingStrands(strands, flags);
}

MStatus YmMavoWireDeformerNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != oa_wireChanged) return MStatus::kUnknownParameter;
    // Nothing thrown by the groom or the host may leave an evaluation.
    try {
        MStatus status;
        if (!mBindingsRead) {
            mBindingsRead = true;
            if (mBindings.empty()) {
                YmMavoWireStoredBindings::read(block, ia_bindings, mBindings, "YmMavoWireDeformerNode::compute()");
                mPackedValid = false;
            }
        }
        const bool freeze = block.inputValue(ia_freeze, &status).asBool();
        report(status, __LINE__);
        block.inputValue(ia_selectedStrandsChanged, &status);
        YMavoFur* fur = findFur();
        if (!freeze) {
            if (fur) closeBatch(wb::restore(*fur, mBindings, false, false), YMavoFur::PositionsChanged);
            return block.setClean(plug);
        }
        const MObject wire = block.inputValue(ia_wireCurve, &status).asNurbsCurveTransformed();
        const MObject reference = block.inputValue(ia_referenceCurve, &status).asNurbsCurve();
        if (!fur || wire.isNull() || reference.isNull()) {
            yMavoMsg << yMavoError << " YmMavoWireDeformer: wire initialized fails! " << std::endl;
            return MStatus::kFailure;
        }
        Yhmat3<double> inverse;
        if (!wb::invertGroomMatrix(fur->surfaceMatrix(), inverse)) {
            yMavoMsg << yMavoError << "YmMavoWireDeformerNode::compute() - the groom's matrix cannot be inverted; "
                     << "the wire cannot move its strands" << std::endl;
            return MStatus::kFailure;
        }
        std::vector<Yvec3<double>> offsets;
        if (!YmMavoWireCurves::offsets(wire, reference, fur->numVerticesPerStrand(), inverse, offsets)) {
            yMavoMsg << yMavoError << " YmMavoWireDeformer: wire initialized fails! " << std::endl;
            return MStatus::kFailure;
        }
        fur->startUpdatingStrands();
        if (!mPackedValid || mPacked.verticesPerStrand != fur->numVerticesPerStrand()) {
            mPacked = wb::pack(mBindings, fur->numVerticesPerStrand());
            mPackedValid = true;
        }
        closeBatch(wb::followWire(*fur, mPacked, offsets), YMavoFur::PositionsChanged);
        return block.setClean(plug);
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YmMavoWireDeformerNode::compute() - " << e.what() << std::endl;
    } catch (...) {
        yMavoMsg << yMavoError << "YmMavoWireDeformerNode::compute() - the evaluation failed" << std::endl;
    }
    return MStatus::kFailure;
}

void YmMavoWireDeformerNode::storeBindings() {
    mPackedValid = false;
    YmMavoWireStoredBindings::store(thisMObject(), ia_bindings, mBindings);
    mBindingsRead = true;
}

void YmMavoWireDeformerNode::setStrands(const std::vector<YMavoStrand*>& strands) {
    if (!mFur || mFur->numStrands() == 0) return;
    wb::bindStrands(*mFur, mBindings, indicesOf(strands), true);
    storeBindings();
}

void YmMavoWireDeformerNode::addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, MPoint& centre, float radius,
                                                float fallOff, const std::vector<YMavoStrand*>& strands) {
    if (!mFur || mFur->numStrands() == 0) return;
    Yhmat3<double> inverse;
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWireDeformerNode::addOrRemoveStrands() - the groom's matrix cannot be "
                 << "inverted" << std::endl;
        return;
    }
    const Yhvec3<double> c = Yhvec3<double>(centre.x, centre.y, centre.z, centre.w) * inverse;
    wb::BrushDab dab;
    dab.mode = mode;
    dab.centre = Yvec3<float>(Yvec3<double>(c.x / c.w, c.y / c.w, c.z / c.w));
    dab.radius = radius;
    dab.fallOff = fallOff;
    dab.releaseBelow = 1e-4;
    dab.recordLength = true;
    mFur->startUpdatingStrands();
    closeBatch(wb::brush(*mFur, mBindings, dab, indicesOf(strands)), YMavoFur::PositionsChanged);
    storeBindings();
}

void YmMavoWireDeformerNode::setStrandInfluenceData(const YmMavoWireBindings& data, bool restoreOnly) {
    const YmMavoWireBindings copy = data;  // `data` may be the node's own map
    if (mFur) {
        mFur->startUpdatingStrands();
        closeBatch(wb::restore(*mFur, mBindings, true, false), YMavoFur::PositionsChanged);
    }
    mBindings.clear();
    if (!restoreOnly) mBindings = copy;
    storeBindings();
}

MStatus YmMavoWireDeformerNode::setUpReference() {
    MPlug input(thisMObject(), ia_wireCurve);
    MPlug referencePlug(thisMObject(), ia_referenceCurve);
    MDagModifier modifier;
    // The copy made before goes; found through the node's own connection, never by name.
    MPlugArray old;
    if (referencePlug.connectedTo(old, true, false) && old.length() > 0) {
        report(modifier.disconnect(old[0], referencePlug), __LINE__);
        MFnDagNode oldShape(old[0].node());
        if (oldShape.parentCount() > 0) report(modifier.deleteNode(oldShape.parent(0)), __LINE__);
        report(modifier.doIt(), __LINE__);
    }
    MObject reference;
    const MStatus made = YmMavoWireCurves::makeReference(input, reference);
    if (!made) return made;
    MDGModifier connect;
    report(connect.connect(MFnDependencyNode(reference).findPlug("local", true), referencePlug), __LINE__);
    return connect.doIt();
}

MStatus YmMavoWireDeformerNode::moveWire(YMavoStrand* strand) {
    if (!strand) return MStatus::kFailure;
    MPlugArray sources;
    MPlug(thisMObject(), ia_wireCurve).connectedTo(sources, true, false);
    if (sources.length() == 0) return MStatus::kFailure;
    MDagPath curve;
    MStatus status = MDagPath::getAPathTo(sources[0].node(), curve);
    report(status, __LINE__);
    if (!status) return status;
    status = YmMavoWireCurves::layAlongStrand(curve, *strand);
    report(status, __LINE__);
    mWireStrand = static_cast<long>(strand->index());
    report(setUpReference(), __LINE__);
    MObject transform = curve.transform();
    return YmMavoHelpers::setCurvePivot(transform);
}

void YmMavoWireDeformerNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    // Reading the output evaluates the node, so the bound strands follow a wire the user drags.
    MStatus status;
    MPlug(thisMObject(), oa_wireChanged).asBool(&status);
    report(status, __LINE__);
}
