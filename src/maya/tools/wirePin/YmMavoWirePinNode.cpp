/*
 * Shapes and tints the pinned strands of a groom whenever the fur node pulls furChanged. compute()
 * passes that pull to computeFurChanged(), which refreshes the shared members (pin colours,
 * bindings, strand indices), recolours the strands and then shapes them from the wires or puts
 * their rest pose back. The tool command comes in from the other side, through addStrands(),
 * addOrRemoveStrands(), setStrandInfluenceData() and moveWire(), which change the same bindings or
 * the wire outside an evaluation. Shaping and colouring need mFur, which connectionMade()
 * supplies, and strand edits run between startUpdatingStrands() and stopUpdatingStrands().
 */
#include "YmMavoWirePinNode.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnIntArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MIntArray.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>

#include <exception>

#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoWireCurves.h"
#include "YmMavoWireStoredBindings.h"

namespace wb = YMavoWireBinding;

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWirePinNode";

void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}


const char* const kNoInverse = "the groom's matrix cannot be inverted; the wire cannot shape its strands";

}  // namespace

const MString YmMavoWirePinNode::typeName("ymMavoWirePinNode");
// Prefix 0x1157 and number 13 combine to 0x1157 * 256 + 13 = 0x11570D. Binary scenes identify the
// node by this id, so changing it cuts them off from the node.
const MTypeId YmMavoWirePinNode::id(0x1157, 13);

MObject YmMavoWirePinNode::aDrawingEnabled, YmMavoWirePinNode::aDummyOut, YmMavoWirePinNode::ia_drawSelectedTips,
    YmMavoWirePinNode::ia_densityChanged, YmMavoWirePinNode::ia_fullInfluenceColour,
    YmMavoWirePinNode::ia_noInfluenceColour, YmMavoWirePinNode::ia_wireCurve, YmMavoWirePinNode::ia_fullControlMode,
    YmMavoWirePinNode::ia_selectedStrandIDs, YmMavoWirePinNode::ia_wireNormal, YmMavoWirePinNode::ia_freeze,
    YmMavoWirePinNode::ia_draw, YmMavoWirePinNode::oa_furChanged, YmMavoWirePinNode::ia_pinRootColor,
    YmMavoWirePinNode::ia_pinTipColor, YmMavoWirePinNode::ia_selectedStrandsChanged, YmMavoWirePinNode::ia_bindings;

void* YmMavoWirePinNode::creator() { return new YmMavoWirePinNode; }

// Creates and adds the attributes, then declares which inputs dirty which output;
// attributeAffects() needs both ends added first. failed() ends the initialisation, while report()
// prints and goes on. Each create() rebinds numeric or typed to the new attribute, so its setters
// must come before the next create().
MStatus YmMavoWirePinNode::initialize() {
    MStatus status;
    MFnNumericAttribute numeric;
    MFnTypedAttribute typed;
    // The steps whose failure ends the initialisation say which step it was.
    auto failed = [&](const char* step) {
        if (status) return false;
        status.perror(step);
        return true;
    };

    aDrawingEnabled = numeric.create("drawingEnabled", "en", MFnNumericData::kBoolean, 1.0, &status);
    if (failed("create aDrawingEnabled attribute")) return status;
    numeric.setWritable(true);
    status = addAttribute(aDrawingEnabled);
    if (failed("addAttribute")) return status;

    aDummyOut = numeric.create("dummyOut", "duo", MFnNumericData::kDouble, 1.0, &status);
    if (failed("create aDummyOut attribute")) return status;
    numeric.setWritable(false);
    numeric.setReadable(true);
    numeric.setConnectable(true);
    numeric.setKeyable(false);
    status = addAttribute(aDummyOut);
    if (failed("addAttribute")) return status;

    // Leaves adding the attribute to the caller. On failure it returns with status set, so status
    // must be tested before addAttribute().
    auto input = [&](MObject& attribute, const char* name, const char* shortName, MFnNumericData::Type type,
                     double value) {
        attribute = numeric.create(name, shortName, type, value, &status);
        if (!status) return;
        numeric.setWritable(true);
        numeric.setReadable(false);
        numeric.setConnectable(true);
        numeric.setKeyable(true);
    };
    input(ia_drawSelectedTips, "drawTips", "dti", MFnNumericData::kBoolean, 1.0);
    if (!status) return status;
    numeric.setArray(false);
    status = addAttribute(ia_drawSelectedTips);
    if (failed("addAttribute ia_drawTips")) return status;
    input(ia_densityChanged, "densityChanged", "dns", MFnNumericData::kBoolean, 0.0);
    if (failed("create ia_densityChanged attribute")) return status;
    status = addAttribute(ia_densityChanged);
    if (failed("addAttribute ia_densityChanged")) return status;
    input(ia_fullInfluenceColour, "fullInfluenceColour", "fco", MFnNumericData::k3Double, 1.0);
    if (failed("create ia_fullInfluenceColour attribute")) return status;
    status = addAttribute(ia_fullInfluenceColour);
    if (failed("addAttribute ia_fullInfluenceColour")) return status;
    input(ia_noInfluenceColour, "noInfluenceColour", "nco", MFnNumericData::k3Double, 0.0);
    if (failed("create ia_noInfluenceColour attribute")) return status;
    status = addAttribute(ia_noInfluenceColour);
    if (failed("addAttribute ia_noInfluenceColour")) return status;

    ia_wireCurve = typed.create("wireCurve", "wc", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setArray(true);
    typed.setReadable(true);
    typed.setWritable(true);
    typed.setConnectable(true);
    report(addAttribute(ia_wireCurve), __LINE__);

    ia_fullControlMode = numeric.create("fullControlMode", "fcm", MFnNumericData::kBoolean, 0.0, &status);
    report(status, __LINE__);
    numeric.setWritable(true);
    numeric.setReadable(true);
    numeric.setConnectable(false);
    numeric.setStorable(true);
    numeric.setHidden(true);
    numeric.setKeyable(false);
    report(addAttribute(ia_fullControlMode), __LINE__);

    MFnIntArrayData emptyInts;
    // Saved under the name strandToVertexMap, though addStrands() fills it with plain strand
    // indices. A reopened scene rebuilds mStrandIndices from it, so a new name would lose the
    // lists in saved scenes.
    ia_selectedStrandIDs = typed.create("strandToVertexMap", "stv", MFnData::kIntArray, emptyInts.create(), &status);
    report(status, __LINE__);
    typed.setWritable(true);
    typed.setReadable(true);
    typed.setConnectable(false);
    typed.setStorable(true);
    typed.setHidden(true);
    report(addAttribute(ia_selectedStrandIDs), __LINE__);

    ia_wireNormal = numeric.create("wireNormal", "wno", MFnNumericData::k3Double, 1.0, &status);
    if (!status) return status;
    numeric.setWritable(true);
    numeric.setReadable(true);
    numeric.setConnectable(true);
    numeric.setKeyable(true);
    numeric.setHidden(false);
    status = addAttribute(ia_wireNormal);
    if (failed("addAttribute wireNormal")) return status;

    // Both start on, so a new pin shapes and tints at once. Freeze on means that the strands hold
    // the wire's shape; freeze off gives them their rest pose back.
    for (auto [attribute, name, shortName] : {std::tuple{&ia_freeze, "freeze", "fz"}, std::tuple{&ia_draw, "draw", "dw"}}) {
        *attribute = numeric.create(name, shortName, MFnNumericData::kBoolean, 1.0, &status);
        report(status, __LINE__);
        numeric.setWritable(true);
        numeric.setReadable(true);
        numeric.setKeyable(true);
        report(addAttribute(*attribute), __LINE__);
    }

    oa_furChanged = numeric.create("furChanged", "fc", MFnNumericData::kBoolean, 0.0, &status);
    if (failed("create oa_furChanged attribute")) return status;
    numeric.setWritable(false);
    numeric.setReadable(true);
    numeric.setConnectable(true);
    numeric.setKeyable(false);
    status = addAttribute(oa_furChanged);
    if (failed("addAttribute oa_furChanged")) return status;

    // The defaults repeat the initial values of mPinRoot and mPinTip, so strands shaped before the
    // first evaluation get the same colours as after it. Change both places together.
    for (auto [attribute, name, r, g, b] : {std::tuple{&ia_pinRootColor, "pinRootColor", 0.3f, 0.6f, 1.0f},
                                            std::tuple{&ia_pinTipColor, "pinTipColor", 1.0f, 1.0f, 1.0f}}) {
        *attribute = numeric.createColor(name, name, &status);
        report(status, __LINE__);
        numeric.setDefault(r, g, b);
        numeric.setWritable(true);
        numeric.setReadable(false);
        numeric.setConnectable(true);
        numeric.setKeyable(true);
        report(addAttribute(*attribute), __LINE__);
    }

    ia_selectedStrandsChanged = numeric.create("selectedStrandsChanged", "ssc", MFnNumericData::kBoolean, 0.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_selectedStrandsChanged), __LINE__);

    // The pinned strands in their flat form, saved with the scene.
    ia_bindings = YmMavoWireStoredBindings::createAttribute(status);
    report(status, __LINE__);
    report(addAttribute(ia_bindings), __LINE__);

    // ia_bindings appears in none of these lists, so writing the map does not by itself cause an
    // evaluation. After a brush stroke the tool command flips selectedStrandsChanged for that
    // purpose.
    for (const MObject* a : {&ia_fullControlMode, &ia_pinRootColor, &ia_pinTipColor, &ia_freeze, &ia_draw}) {
        attributeAffects(*a, oa_furChanged);
        attributeAffects(*a, aDummyOut);
    }
    status = attributeAffects(ia_wireCurve, oa_furChanged);
    if (failed("attributeAffects")) return status;
    for (const MObject* a : {&aDrawingEnabled, &ia_densityChanged, &ia_fullInfluenceColour, &ia_noInfluenceColour,
                             &ia_drawSelectedTips, &ia_wireNormal, &ia_selectedStrandsChanged}) {
        status = attributeAffects(*a, aDummyOut);
        if (failed("attributeAffects")) return status;
    }
    // The tool command's toggle must also reach the groom.
    attributeAffects(ia_selectedStrandsChanged, oa_furChanged);
    return MStatus::kSuccess;
}

// Returns kUnknownParameter for plugs other than its two outputs, which hands them to Maya's
// default handling. After an exception the result is kFailure and the plug is not marked clean
// here.
MStatus YmMavoWirePinNode::compute(const MPlug& plug, MDataBlock& block) {
    // Nothing thrown by the groom or the host may leave an evaluation.
    try {
        MStatus status;
        if (plug == aDummyOut) {
            // The dummy output has no value to work out. Reading the inputs makes Maya evaluate
            // whatever drives them.
            for (const MObject* a : {&ia_selectedStrandsChanged, &ia_fullInfluenceColour, &ia_noInfluenceColour,
                                     &ia_drawSelectedTips}) {
                block.inputValue(*a, &status);
                report(status, __LINE__);
            }
            status = block.setClean(plug);
            if (!status) status.perror("YmMavoWirePinNode::compute setClean");
            return status;
        }
        if (plug == oa_furChanged) return computeFurChanged(plug, block);
        return MStatus::kUnknownParameter;
    } catch (const std::exception& e) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode::compute() - " << e.what() << std::endl;
    } catch (...) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode::compute() - the evaluation failed" << std::endl;
    }
    return MStatus::kFailure;
}

// The result is the changed groom itself; furChanged gets no value and is just marked clean. The
// order matters: the colours come first because drawColors() and the shaping read them from
// members, then the bindings, which both walk, then the tint and last the pose.
MStatus YmMavoWirePinNode::computeFurChanged(const MPlug& plug, MDataBlock& block) {
    // The host may evaluate this node while the fur node re-roots the strands beside it.
    YmMavoFurNode::settleRerootOf(mFur);
    MStatus status;
    const float3& tip = block.inputValue(ia_pinTipColor, &status).asFloat3();
    mPinTip = YMavoColour3<float>(tip[0], tip[1], tip[2]);
    const float3& root = block.inputValue(ia_pinRootColor, &status).asFloat3();
    mPinRoot = YMavoColour3<float>(root[0], root[1], root[2]);
    block.inputValue(ia_selectedStrandsChanged, &status);
    // The saved map is read at the first evaluation. A map already filled by then, by strands
    // pinned earlier in the session, is newer than the stored one and wins. The flag is set before
    // the read, so a failed read is not repeated at each evaluation.
    if (!mBindingsRead) {
        mBindingsRead = true;
        if (mBindings.empty()) {
            YmMavoWireStoredBindings::read(block, ia_bindings, mBindings, "YmMavoWirePinNode::compute()");
        }
    }
    drawColors(block.inputValue(ia_draw, &status).asBool());
    if (block.inputValue(ia_freeze, &status).asBool()) {
        // mStrandIndices lives in memory alone, so it is empty in a reopened scene and is rebuilt
        // here. Negative entries are dropped because the cast would turn -1 into the largest
        // unsigned long.
        if (mFur && mStrandIndices.empty()) {
            MFnIntArrayData ids(block.inputValue(ia_selectedStrandIDs, &status).data());
            if (status) {
                const MIntArray list = ids.array();
                for (unsigned i = 0; i < list.length(); ++i)
                    if (list[i] >= 0) mStrandIndices.push_back(static_cast<unsigned long>(list[i]));
            }
        }
        bool shaped = true;
        if (block.inputValue(ia_fullControlMode, &status).asBool()) {
            shaped = shapeInFullControl(block);
        } else {
            // The normal mode uses wire 0 and ignores the others. The transformed curve has its
            // world matrix applied, so its control points are world positions. Without an element
            // 0 shaped stays true: a pin with no wire is not an error.
            MArrayDataHandle wires = block.inputArrayValue(ia_wireCurve, &status);
            if (status && wires.elementCount() > 0 && wires.jumpToElement(0)) {
                shaped = shapeFromWire(wires.inputValue().asNurbsCurveTransformed());
            }
        }
        // The shapers also return false for other reasons, such as a wrong number of wires.
        // Testing the matrix again tells them apart: without an inverse the evaluation fails and
        // the plug is not marked clean, otherwise it ends normally below.
        if (!shaped && mFur) {
            Yhmat3<double> inverse;
            if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) return MStatus::kFailure;
        }
    } else {
        restoreHair();
    }
    status = block.setClean(plug);
    if (!status) status.perror("YmMavoWirePinNode::compute setClean");
    return status;
}

// Marking the map as read keeps a later evaluation from going back to the attribute when the map
// has been emptied on purpose. A change to mBindings that is not followed by this call is missing
// from the saved scene.
void YmMavoWirePinNode::storeBindings() {
    YmMavoWireStoredBindings::store(thisMObject(), ia_bindings, mBindings);
    mBindingsRead = true;
}

// Shapes the strands outside an evaluation, where there is no data block, by reading the plug
// itself. A missing connection counts as success, since there is nothing to shape.
bool YmMavoWirePinNode::shapeHairFromCurve() {
    MPlug element = MPlug(thisMObject(), ia_wireCurve).elementByLogicalIndex(0);
    MPlugArray connected;
    element.connectedTo(connected, true, true);
    if (connected.length() == 0) return true;
    // A handle taken from a plug must be given back with destructHandle(). The curve data comes
    // from it, so the shaping has to finish in between.
    MDataHandle handle = element.asMDataHandle();
    const bool shaped = shapeFromWire(handle.asNurbsCurveTransformed());
    element.destructHandle(handle);
    return shaped;
}

// Brings the wire into the groom's space once and bends each pinned strand after it. The early
// returns lie before startUpdatingStrands(), so no update is left open. Only a matrix without an
// inverse gives false; no fur, no curve or unreadable curve data gives true.
bool YmMavoWirePinNode::shapeFromWire(const MObject& wireData) {
    if (!mFur || wireData.isNull()) return true;
    Yhmat3<double> inverse;
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode::shapeHairFromCurve() - " << kNoInverse << std::endl;
        return false;
    }
    MStatus status;
    MFnNurbsCurve curve(wireData, &status);
    if (!status) return true;
    MPointArray cvs;
    // Object space is right here: the curve is bare data whose points are already world positions,
    // and asking for world space would need a DAG path.
    report(curve.getCVs(cvs, MSpace::kObject), __LINE__);
    const Yhmat3<double>& m = mFur->surfaceMatrix();
    wb::PinShape shape;
    for (unsigned i = 0; i < cvs.length(); ++i)
        shape.wire.push_back(YmMavoWireCurves::toGroom(cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w, inverse));
    // A normal goes from world to the groom's space by the transpose of the matrix's linear part.
    const Yvec3<double> wn(m(0, 0) * mWireNormal.x + m(0, 1) * mWireNormal.y + m(0, 2) * mWireNormal.z,
                           m(1, 0) * mWireNormal.x + m(1, 1) * mWireNormal.y + m(1, 2) * mWireNormal.z,
                           m(2, 0) * mWireNormal.x + m(2, 1) * mWireNormal.y + m(2, 2) * mWireNormal.z);
    // The added term keeps the divisor from being zero. Until moveWire() has run, mWireNormal is
    // (0, 0, 0) and the result is a zero vector instead of NaN.
    shape.wireNormal = wn / (wn.length() + Ymath<double>::Min);
    shape.tint = MPlug(thisMObject(), ia_draw).asBool();
    shape.pinRoot = mPinRoot;
    shape.pinTip = mPinTip;

    mFur->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    for (const auto& [index, binding] : mBindings) {
        YMavoStrand* s = wb::strandAt(*mFur, index);
        if (!s) continue;
        const std::size_t n = binding.pinnedPositions.size();
        // Strand and wire are matched point by point, so the counts must agree. With strands
        // pinned at 10 vertices and a wire of 12 control points, the first strand found ends the
        // loop. Strands shaped before a mismatch stay in changed and are still reported.
        if (shape.wire.size() != n) {
            yMavoMsg << yMavoError
                     << "YmMavoWirePinNode::shapeHairFromCurve() : Number of CVs in strand does not equalt CVs in "
                        "input curve ----- "
                     << "numVertices = " << n << ", curveVertices.length() = " << shape.wire.size() << std::endl;
            break;
        }
        // The evenly spaced points are worked out when the first strand shorter than its
        // pinnedLength turns up, and later strands share them. This works because each strand that
        // gets here has as many points as the wire.
        if (binding.pinnedLength > double(s->length()) && shape.resampled.empty())
            YmMavoWireCurves::equalArcLengthPoints(wireData, n, 1e-5, inverse, false, shape.resampled);
        if (wb::shapeAfterWire(*s, binding, shape)) changed.push_back(s);
    }
    mFur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
    return true;
}

// Strand k of mStrandIndices takes the shape of wire k, sampled at as many points as the strand
// has vertices. No strands, a wrong number of wires or a matrix without an inverse gives false; a
// single missing strand or wire is skipped.
bool YmMavoWirePinNode::shapeInFullControl(MDataBlock& block) {
    if (!mFur || mFur->numStrands() == 0) return false;
    MStatus status;
    MArrayDataHandle wires = block.inputArrayValue(ia_wireCurve, &status);
    const unsigned count = status ? wires.elementCount() : 0u;
    // The values are thrown away. Reading them makes Maya bring the wires up to date before the
    // curves are sampled through their nodes below.
    for (unsigned i = 0; i < count; ++i, wires.next()) wires.inputValue().asNurbsCurve();
    if (count != mStrandIndices.size()) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode Error: something wrong in full control mode!" << std::endl;
        return false;
    }
    Yhmat3<double> inverse;
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode::shapeHairFromCurveInFullControl() - " << kNoInverse << std::endl;
        return false;
    }
    mFur->startUpdatingStrands();
    std::vector<YMavoStrand*> changed;
    const MPlug array(thisMObject(), ia_wireCurve);
    for (unsigned i = 0; i < count; ++i) {
        YMavoStrand* s = wb::strandAt(*mFur, mStrandIndices[i]);
        MPlugArray sources;
        array.elementByLogicalIndex(i).connectedTo(sources, true, false);
        if (!s || sources.length() == 0) continue;
        std::vector<Yvec3<double>> points;
        if (!YmMavoWireCurves::equalArcLengthPoints(sources[0].node(), s->numVertices(), 1e-5, inverse, false, points))
            continue;
        if (wb::placeOnPoints(*s, points)) changed.push_back(s);
    }
    mFur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged);
    return true;
}

// The strands' present vertices become their rest pose, so call this before the wire has bent
// them. The map is stored once the loop has completed it, and shaping comes last because it walks
// the map. Null entries are skipped.
void YmMavoWirePinNode::addStrands(const std::vector<YMavoStrand*>& strands, bool fullControl) {
    MIntArray ids;
    for (const YMavoStrand* s : strands) {
        if (!s) continue;
        const unsigned long index = static_cast<unsigned long>(s->index());
        ids.append(static_cast<int>(index));
        YmMavoWirePinStrandInfo& b = mBindings[index];
        const Yvec3<float>* v = s->vertices();
        b.pinnedPositions.assign(v, v + s->numVertices());
        b.influence = 1.0;
        mStrandIndices.push_back(index);
    }
    report(MPlug(thisMObject(), ia_fullControlMode).setValue(fullControl), __LINE__);
    MFnIntArrayData data;
    report(MPlug(thisMObject(), ia_selectedStrandIDs).setValue(data.create(ids)), __LINE__);
    storeBindings();
    shapeHairFromCurve();
}

// wb::brush() changes mBindings for one dab and returns the strands to report. A matrix without an
// inverse is refused before any change. With freeze off, the new weights are stored but the wire
// does not shape the strands yet.
void YmMavoWirePinNode::addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, MPoint& centre, float radius,
                                           float fallOff, std::vector<YMavoStrand*>& strands) {
    if (!mFur) return;
    Yhmat3<double> inverse;
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWirePinNode::addOrRemoveStrands() - " << kNoInverse << std::endl;
        return;
    }
    wb::BrushDab dab;
    dab.mode = mode;
    // Measured in the world, as the tool's search found the strands.
    dab.centre = Yvec3<float>(float(centre.x / centre.w), float(centre.y / centre.w), float(centre.z / centre.w));
    dab.toWorld = &mFur->surfaceMatrix();
    dab.radius = radius;
    dab.fallOff = fallOff;
    dab.releaseBelow = 0.001;
    dab.restoreColours = true;
    std::vector<unsigned long> indices;
    for (const YMavoStrand* s : strands)
        if (s) indices.push_back(static_cast<unsigned long>(s->index()));
    mFur->startUpdatingStrands();
    mFur->stopUpdatingStrands(wb::brush(*mFur, mBindings, dab, indices),
                              YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
    storeBindings();
    if (MPlug(thisMObject(), ia_freeze).asBool()) shapeHairFromCurve();
}

// With restoreOnly the given rest poses are put back and the node ends with no pins. Otherwise the
// strands pinned now are released first, then the given map takes over and the wire shapes its
// strands. If 4 and 9 are pinned and the given map holds 4 alone, 9 goes back to rest and 4 is
// shaped again.
void YmMavoWirePinNode::setStrandInfluenceData(const YmMavoWireBindings& data, bool restoreOnly) {
    const YmMavoWireBindings copy = data;  // `data` may be the node's own map
    std::vector<YMavoStrand*> changed;
    if (mFur) {
        mFur->startUpdatingStrands();
        changed = restoreOnly ? wb::restore(*mFur, copy, true, false) : wb::restore(*mFur, mBindings, true, true);
    }
    mBindings.clear();
    if (!restoreOnly) mBindings = copy;
    storeBindings();
    if (mFur) mFur->stopUpdatingStrands(changed, YMavoFur::PositionsChanged | YMavoFur::ColoursChanged);
    if (!restoreOnly) shapeHairFromCurve();
}

// Gives what the last moveWire() recorded, not the curve's present state. Before the first move
// the list is empty and the normal is zero, so callers must allow for that.
void YmMavoWirePinNode::getWirePositionAndNormal(std::vector<MPoint>& positions, MVector& normal) const {
    positions = mWirePositions;
    normal = mWireNormal;
}

// Writes position i to control point i, so the curve needs at least as many control points as
// there are positions. It also records positions and normal for undo and redo. Unless exactly one
// curve is connected, it reports and changes nothing.
void YmMavoWirePinNode::moveWire(const std::vector<MPoint>& positions, const MVector& normal) {
    const MPlug element = MPlug(thisMObject(), ia_wireCurve).elementByLogicalIndex(0);
    MPlugArray connected;
    element.connectedTo(connected, true, true);
    if (connected.length() != 1) {
        yMavoMsg << yMavoError << "Did not find exactly one NURBS curve connected into " << element.name().asChar()
                 << std::endl;
        return;
    }
    MDagPath path;
    report(MDagPath::getAPathTo(connected[0].node(), path), __LINE__);
    MStatus status;
    MFnNurbsCurve curve(path, &status);
    report(status, __LINE__);
    mWirePositions.clear();
    for (std::size_t i = 0; i < positions.size(); ++i) {
        report(curve.setCV(static_cast<unsigned>(i), positions[i], MSpace::kWorld), __LINE__);
        mWirePositions.push_back(positions[i]);
    }
    report(curve.updateCurve(), __LINE__);
    MObject transform = path.transform();
    report(YmMavoHelpers::setCurvePivot(transform), __LINE__);
    mWireNormal = normal;
}

// The bindings stay, so switching freeze on again shapes the same strands. The tint is left to
// drawColors().
void YmMavoWirePinNode::restoreHair() {
    if (!mFur) return;
    mFur->startUpdatingStrands();
    mFur->stopUpdatingStrands(wb::restore(*mFur, mBindings, false, false), YMavoFur::PositionsChanged);
}

void YmMavoWirePinNode::drawColors(bool pin) {
    if (!mFur) return;
    mFur->startUpdatingStrands();
    for (const auto& [index, binding] : mBindings)
        if (YMavoStrand* s = wb::strandAt(*mFur, index)) wb::pinColours(*s, binding.influence, pin, mPinRoot, mPinTip);
    mFur->stopUpdatingStrands(YMavoFur::ColoursChanged);
}

// A connection to another kind of node leaves mFur as it was. Creating a pin relies on this call:
// the connection must exist before addStrands(), or nothing is shaped. kUnknownParameter lets Maya
// do its own connection work.
MStatus YmMavoWirePinNode::connectionMade(const MPlug& plug, const MPlug& otherPlug, bool) {
    if (plug == oa_furChanged)
        if (YmMavoFurNode* furNode = YmMavoFurNode::furNode(otherPlug.node())) mFur = furNode->fur(false);
    return MStatus::kUnknownParameter;
}

// Takes the tint off, since the fur node will no longer pull this node to do it. mFur and the
// bindings are kept.
MStatus YmMavoWirePinNode::connectionBroken(const MPlug& plug, const MPlug&, bool) {
    if (plug == oa_furChanged) drawColors(false);
    return MStatus::kUnknownParameter;
}

// Draws nothing itself. Reading aDummyOut runs the dummy branch of compute() when that plug is
// dirty, which brings the drawing inputs up to date.
void YmMavoWirePinNode::draw(M3dView&, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!mFur) return;
    MStatus status;
    MPlug(thisMObject(), aDummyOut).asDouble(&status);
    report(status, __LINE__);
}
