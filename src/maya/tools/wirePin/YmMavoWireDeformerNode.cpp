/*
 * Moves the strands bound to a NURBS wire by the wire's displacement from its rest curve, and
 * draws those strands. Pulling the wireChanged output runs compute(), which reads the curves,
 * samples the displacement once per vertex position and applies it through the bindings. The
 * editing methods change mBindings and then call storeBindings(), which writes them to the node
 * and drops the packed layout that compute() builds from them. The methods that reshape the wire
 * call setUpReference() afterwards, so that the new shape counts as no displacement. Both
 * viewports go through prepareDrawing(), rebuildLines() and drawLines() in that order, and the
 * first of these evaluates the node.
 */
#include "YmMavoWireDeformerNode.h"

#include <GL/gl.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDrawContext.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MGlobal.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MVector.h>

#include <exception>
#include <limits>

#include "YGL4.h"
#include "YGLMavo.h"
#include "YMavoFur.h"
#include "YMavoMsg.h"
#include "YMavoStrand.h"
#include "YMavoWire.h"
#include "YmMavoDrawMatrices.h"
#include "YmMavoFurNode.h"
#include "YmMavoHelpers.h"
#include "YmMavoNodeHelpers.h"
#include "YmMavoWireCurves.h"
#include "YmMavoWireStoredBindings.h"

namespace wb = YMavoWireBinding;

namespace {

const char* const kThisFile = "src/maya/tools/wirePin/YmMavoWireDeformerNode";

// Passes on a failed status with its line number and then lets the caller continue. A caller that
// must stop on failure has to test the status itself as well.
void report(const MStatus& status, int line) {
    if (!status) status.pAPIerror(kThisFile, line);
}

// Bindings are keyed by strand index rather than by pointer, so strands are translated here before
// they reach the binding functions. Null entries are dropped, so the result can be shorter than
// the input.
std::vector<unsigned long> indicesOf(const std::vector<YMavoStrand*>& strands) {
    std::vector<unsigned long> out;
    for (const YMavoStrand* s : strands)
        if (s) out.push_back(static_cast<unsigned long>(s->index()));
    return out;
}

}  // namespace

const MString YmMavoWireDeformerNode::typeName("ymMavoWireDeformerNode");
// The prefix and the number combine as (0x1157 << 8) | 14, which gives 0x11570E. Binary scenes
// identify the node type by this value, so changing it would stop them from finding the node.
const MTypeId YmMavoWireDeformerNode::id(0x1157, 14);
// The draw override has to be registered under this same string, or Viewport 2.0 will not pair it
// with the node.
const MString YmMavoWireDeformerNode::drawClassification("drawdb/geometry/ymFurWireDeformerNode");

MObject YmMavoWireDeformerNode::ia_wireCurve, YmMavoWireDeformerNode::ia_freeze, YmMavoWireDeformerNode::ia_draw,
    YmMavoWireDeformerNode::ia_selectedStrandsChanged, YmMavoWireDeformerNode::oa_wireChanged,
    YmMavoWireDeformerNode::ia_referenceCurve, YmMavoWireDeformerNode::ia_bindings;

YmMavoWireDeformerNode::YmMavoWireDeformerNode() : mWire(std::make_unique<YMavoWire>()) {}
YmMavoWireDeformerNode::~YmMavoWireDeformerNode() = default;

void* YmMavoWireDeformerNode::creator() { return new YmMavoWireDeformerNode; }

// Runs when the node type is registered, not for each node. Every attribute must be created and
// added before attributeAffects() can name it, which is why the dependencies are declared last.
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

    // On by default. On is the state in which the strands follow the wire; off makes compute()
    // restore them instead.
    ia_freeze = numeric.create("freeze", "fdf", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_freeze), __LINE__);

    ia_draw = numeric.create("draw", "dw", MFnNumericData::kBoolean, 1.0, &status);
    report(status, __LINE__);
    numeric.setReadable(true);
    report(addAttribute(ia_draw), __LINE__);

    // Carries no information of its own: compute() reads it and discards the value. Its use is as
    // a trigger, since setting it dirties wireChanged.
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

    // The wire at its rest: the hidden reference curve's object-space geometry when the tool made one, else
    // the wire as the first evaluation found it, kept here (and saved) for a deformer made by a script.
    ia_referenceCurve = typed.create("referenceWireCurve", "rwc", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    report(status, __LINE__);
    typed.setHidden(true);
    typed.setStorable(true);
    typed.setConnectable(true);
    report(addAttribute(ia_referenceCurve), __LINE__);

    // The bindings in their flat form, saved with the scene.
    ia_bindings = YmMavoWireStoredBindings::createAttribute(status);
    report(status, __LINE__);
    report(addAttribute(ia_bindings), __LINE__);

    // A change to one of these inputs dirties wireChanged, so the next pull runs compute() again.
    // The bindings attribute is not in the list, so storing bindings does not by itself call for a
    // new evaluation.
    for (const MObject* input : {&ia_wireCurve, &ia_freeze, &ia_draw, &ia_selectedStrandsChanged, &ia_referenceCurve})
        report(attributeAffects(*input, oa_wireChanged), __LINE__);
    return MStatus::kSuccess;
}

// Returns the groom already held, or else takes the first fur node that this node's wireChanged
// feeds. A groom that is found is kept in mFur, while a miss is not remembered, so later calls
// search again until a fur node is connected.
YMavoFur* YmMavoWireDeformerNode::findFur() {
    if (mFur) {
        // The host may evaluate this node while the fur node re-roots the strands beside it.
        YmMavoFurNode::settleRerootOf(mFur);
        return mFur;
    }
    std::vector<YmMavoFurNode*> furNodes;
    const MStatus found = YmMavoNodeHelpers::findFurNodesByConnection(thisMObject(), "wireChanged", furNodes,
                                                                      YmMavoNodeHelpers::kAsSource);
    if (!found || furNodes.empty()) return nullptr;
    mFur = furNodes.front()->fur(false);
    return mFur;
}

// Tells the groom which strands a batch touched and, through the flags, what changed in them. Does
// nothing while no groom is held.
void YmMavoWireDeformerNode::closeBatch(const std::vector<YMavoStrand*>& strands, unsigned int flags) {
    if (mFur) mFur->stopUpdatingStrands(strands, flags);
}

// The result of an evaluation is its side effect on the groom's strands: no value is written to
// wireChanged, which is only marked clean. Any other plug is turned away with kUnknownParameter.
MStatus YmMavoWireDeformerNode::compute(const MPlug& plug, MDataBlock& block) {
    if (plug != oa_wireChanged) return MStatus::kUnknownParameter;
    // Nothing thrown by the groom or the host may leave an evaluation.
    try {
        MStatus status;
        // The flag goes up before the read, so a read that throws is not repeated at each
        // evaluation. storeBindings() raises it too, so bindings that an editing method has just
        // written are not read back over the map in memory.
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
        // This branch comes before the checks on the wire and the reference, so with freeze off
        // the evaluation succeeds even when the groom, the wire or the rest is absent.
        if (!freeze) {
            if (fur) closeBatch(wb::restore(*fur, mBindings, false, false), YMavoFur::PositionsChanged);
            return block.setClean(plug);
        }
        const MObject wire = updateWire(block);
        MObject reference = block.inputValue(ia_referenceCurve, &status).asNurbsCurve();
        // The order of the tests matters: takeReference() dereferences the groom and copies the
        // wire, so both must be known to exist before it is called. It runs only when no rest is
        // held yet, and fills `reference` on success.
        if (!fur || wire.isNull() || (reference.isNull() && !takeReference(block, *fur, wire, reference))) {
            yMavoMsg << yMavoError << " YmMavoWireDeformer: wire initialized fails! " << std::endl;
            return MStatus::kFailure;
        }
        Yhmat3<double> inverse;
        if (!wb::invertGroomMatrix(fur->surfaceMatrix(), inverse)) {
            yMavoMsg << yMavoError << "YmMavoWireDeformerNode::compute() - the groom's matrix cannot be inverted; "
                     << "the wire cannot move its strands" << std::endl;
            return MStatus::kFailure;
        }
        mWire->wireCurve = wire;
        mWire->referenceCurve = reference;
        if (!mWire->hasCurves()) {
            yMavoMsg << yMavoError << " YmMavoWireDeformer: wire initialized fails! " << std::endl;
            return MStatus::kFailure;
        }
        // The wire is measured once per vertex fraction of the groom; every bound strand shares the values.
        const std::size_t n = fur->numVerticesPerStrand();
        std::vector<Yvec3<double>> offsets(n);
        for (std::size_t i = 0; i < n; ++i) {
            // Vertex positions are spread evenly over 0 to 1. With n = 5 the fractions are 0,
            // 0.25, 0.5, 0.75 and 1; with n = 1 the single vertex gets 0, which avoids dividing
            // zero by zero.
            const double fraction = n > 1 ? static_cast<double>(i) / static_cast<double>(n - 1) : 0.0;
            const MVector d = mWire->offset(fraction, false);
            // A displacement is a difference between two points, so it is transformed as a
            // direction. If the groom is merely moved 10 units along x, an offset of (0, 1, 0)
            // stays (0, 1, 0); transformed as a point it would become (-10, 1, 0).
            offsets[i] = y_xformdir(Yvec3<double>(d.x, d.y, d.z), inverse);
        }
        // The batch is opened only after the last check that can return early, so no failed check
        // leaves it open.
        fur->startUpdatingStrands();
        // The packed layout depends on both the bindings and the vertex count per strand, so a
        // change in either rebuilds it. While the user only drags the wire, neither changes and
        // the layout is reused.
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
    // Only the two handlers arrive here, since each path through the try block returns on its own.
    return MStatus::kFailure;
}

bool YmMavoWireDeformerNode::takeReference(MDataBlock& block, const YMavoFur& fur, const MObject& wire,
                                           MObject& reference) {
    // With no strands the rest is not taken and compute() fails. A later evaluation that finds
    // strands takes it then, from the wire as it stands at that time.
    if (fur.numStrands() == 0) return false;
    // A deformer made without the tool (createNode and connectAttr from a script) has no rest curve: the
    // wire as this first evaluation sees it becomes its rest, kept in the node's own attribute, saved with
    // the scene. No node is made here: the graph is not edited from inside an evaluation.
    MStatus status;
    // A curve that lives outside the DAG needs a data object to hold it, so one is created first
    // and given to copy() as the parent.
    MFnNurbsCurveData dataFn;
    MObject data = dataFn.create(&status);
    if (!status) return false;
    MFnNurbsCurve().copy(wire, data, &status);
    if (!status) return false;
    MDataHandle handle = block.outputValue(ia_referenceCurve, &status);
    if (!status) return false;
    handle.set(data);
    report(block.setClean(ia_referenceCurve), __LINE__);
    // Reading the value back through the block gives the caller the curve the node now holds, and
    // a store that did not take effect shows up as a null object.
    reference = block.inputValue(ia_referenceCurve, &status).asNurbsCurve();
    return bool(status) && !reference.isNull();
}

// Must follow every change to mBindings. Without it compute() could go on using the old packed
// layout, and the scene would be saved with the old bindings.
void YmMavoWireDeformerNode::storeBindings() {
    mPackedValid = false;
    YmMavoWireStoredBindings::store(thisMObject(), ia_bindings, mBindings);
    mBindingsRead = true;
}

void YmMavoWireDeformerNode::setStrands(const std::vector<YMavoStrand*>& strands) {
    // A deformer a script made knows its groom only through its connection.
    if (!findFur() || mFur->numStrands() == 0) return;
    wb::bindStrands(*mFur, mBindings, indicesOf(strands), true);
    storeBindings();
}

void YmMavoWireDeformerNode::addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode, MPoint& centre, float radius,
                                                float fallOff, const std::vector<YMavoStrand*>& strands) {
    if (!findFur() || mFur->numStrands() == 0) return;
    Yhmat3<double> inverse;
    // Tested before the batch is opened, so a refused dab has nothing to close and leaves the
    // bindings as they were.
    if (!wb::invertGroomMatrix(mFur->surfaceMatrix(), inverse)) {
        yMavoMsg << yMavoError << "YmMavoWireDeformerNode::addOrRemoveStrands() - the groom's matrix cannot be "
                 << "inverted" << std::endl;
        return;
    }
    wb::BrushDab dab;
    dab.mode = mode;
    // Measured in the world, as the tool's search found the strands.
    dab.centre = Yvec3<float>(float(centre.x / centre.w), float(centre.y / centre.w), float(centre.z / centre.w));
    // The dab borrows the groom's matrix by pointer, so it must not be kept beyond the groom's
    // lifetime.
    dab.toWorld = &mFur->surfaceMatrix();
    dab.radius = radius;
    dab.fallOff = fallOff;
    dab.releaseBelow = 1e-4;
    dab.recordLength = true;
    mFur->startUpdatingStrands();
    closeBatch(wb::brush(*mFur, mBindings, dab, indicesOf(strands)), YMavoFur::PositionsChanged);
    storeBindings();
}

void YmMavoWireDeformerNode::addOrRemoveStrands(YmMavoWireMode::AddOrRemoveMode mode,
                                                const std::vector<YMavoStrand*>& strands) {
    if (!findFur() || mFur->numStrands() == 0) return;
    if (mode == YmMavoWireMode::kAdd) {
        // A strand bound outright follows the wire at once, as the tool's creation binds it.
        wb::bindStrands(*mFur, mBindings, indicesOf(strands), true);
    } else if (mode == YmMavoWireMode::kRemove) {
        // A dab of full weight everywhere takes every influence to 0 and so releases every given strand.
        wb::BrushDab dab;
        dab.mode = YmMavoWireMode::kRemove;
        // With an infinite radius no distance can put a strand outside the brush, so the centre
        // and the matrix are left at their defaults.
        dab.radius = std::numeric_limits<float>::infinity();
        dab.releaseBelow = 1e-4;
        mFur->startUpdatingStrands();
        closeBatch(wb::brush(*mFur, mBindings, dab, indicesOf(strands)), YMavoFur::PositionsChanged);
    } else {
        // Any other mode leaves before storeBindings(), so the bindings and the packed layout
        // remain as they were.
        return;
    }
    storeBindings();
}

void YmMavoWireDeformerNode::setStrandInfluenceData(const YmMavoWireBindings& data, bool restoreOnly) {
    const YmMavoWireBindings copy = data;  // `data` may be the node's own map
    // The old bindings are the record of which strands were moved, so restore() must run before
    // the map is cleared; otherwise a strand absent from the new data would stay displaced.
    // Without a groom the restore is skipped, but the bindings are still replaced and stored.
    if (findFur()) {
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
    // The arguments ask for incoming connections only. A rest that takeReference() wrote into the
    // attribute has no source, so this block is then skipped.
    if (referencePlug.connectedTo(old, true, false) && old.length() > 0) {
        report(modifier.disconnect(old[0], referencePlug), __LINE__);
        MFnDagNode oldShape(old[0].node());
        if (oldShape.parentCount() > 0) report(modifier.deleteNode(oldShape.parent(0)), __LINE__);
        report(modifier.doIt(), __LINE__);
    }
    MPlugArray sources;
    if (!input.connectedTo(sources, true, false) || sources.length() == 0) return MStatus::kFailure;
    MObject curveNode = sources[0].node();
    const MStatus made = mWire->wireSetup(curveNode);
    if (!made) return made;
    MDGModifier connect;
    // Right after wireSetup(), mWire->referenceCurve is a curve node with plugs to connect.
    // compute() later puts curve data in the same member, so it can be treated as a node only
    // here. The "local" plug gives the shape's object-space geometry, without the transforms above
    // it.
    report(connect.connect(MFnDependencyNode(mWire->referenceCurve).findPlug("local", true), referencePlug),
           __LINE__);
    return connect.doIt();
}

MStatus YmMavoWireDeformerNode::setUpReference(const std::vector<MPoint>& rest) {
    const MStatus made = setUpReference();
    if (!made || rest.empty()) return made;
    MPlugArray sources;
    MPlug(thisMObject(), ia_referenceCurve).connectedTo(sources, true, false);
    MDagPath path;
    if (sources.length() == 0 || !MDagPath::getAPathTo(sources[0].node(), path)) return MStatus::kFailure;
    MStatus status;
    MFnNurbsCurve curve(path, &status);
    if (!status) return status;
    // The points are matched to control points one by one, so the counts must agree: 8 saved
    // points for a curve with 7 CVs is a failure. The new copy then stays connected, in the shape
    // of the current wire.
    if (curve.numCVs() != int(rest.size())) return MStatus::kFailure;
    MPointArray points;
    for (const MPoint& p : rest) points.append(p);
    // Object space matches what referencePoints() returns, so points saved with it go back
    // unchanged.
    report(status = curve.setCVs(points, MSpace::kObject), __LINE__);
    if (status) report(status = curve.updateCurve(), __LINE__);
    return status;
}

// Reads the attribute's value rather than a curve node, so it works both for a connected copy and
// for a rest stored on the node itself. An empty result means no rest or a failed read, and
// setUpReference(rest) takes an empty list as nothing to put back.
std::vector<MPoint> YmMavoWireDeformerNode::referencePoints() const {
    std::vector<MPoint> out;
    MStatus status;
    const MObject data = MPlug(thisMObject(), ia_referenceCurve).asMObject(&status);
    if (!status || data.isNull()) return out;
    MFnNurbsCurve curve(data, &status);
    MPointArray points;
    if (!status || !curve.getCVs(points, MSpace::kObject)) return out;
    for (unsigned i = 0; i < points.length(); ++i) out.push_back(points[i]);
    return out;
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
    status = YmMavoWireCurves::layAlongStrand(curve, *strand, false);
    report(status, __LINE__);
    // Remembered by index, as the bindings are, so no strand pointer is held between calls.
    mWireStrand = static_cast<long>(strand->index());
    // Has to come after the control points have moved. With the old reference still in place, the
    // change of shape would count as displacement and the next evaluation would move the bound
    // strands by it.
    report(setUpReference(), __LINE__);
    MObject transform = curve.transform();
    return YmMavoHelpers::setCurvePivot(transform);
}

// The transformed getter applies the matrix that travels with the curve data. A read that fails
// gives a null object, which compute() treats as having no wire.
MObject YmMavoWireDeformerNode::updateWire(MDataBlock& block) const {
    MStatus status;
    MDataHandle handle = block.inputValue(ia_wireCurve, &status);
    if (!status) return MObject::kNullObj;
    return handle.asNurbsCurveTransformed();
}

// Compares the lengths recorded in the bindings, not the strands' present ones, and skips bindings
// whose strand cannot be found. With lengths 3, 5 and 5 at indices 2, 4 and 9, `best` goes from 0
// to 3 to 5 and the last 5 fails the strict test, so strand 4 is returned.
YMavoStrand* YmMavoWireDeformerNode::pickLongestStrandAsWire() {
    if (!findFur()) return nullptr;
    YMavoStrand* longest = nullptr;
    double best = 0.0;
    for (const auto& [index, binding] : mBindings) {
        YMavoStrand* s = wb::strandAt(*mFur, index);
        if (s && binding.pinnedLength > best) {
            best = binding.pinnedLength;
            longest = s;
        }
    }
    return longest;
}

MStatus YmMavoWireDeformerNode::reshapeWire() {
    YMavoStrand* strand = pickLongestStrandAsWire();
    MPlugArray sources;
    MPlug(thisMObject(), ia_wireCurve).connectedTo(sources, true, false);
    if (!strand || sources.length() == 0) return MStatus::kFailure;
    MDagPath curve;
    MStatus status = MDagPath::getAPathTo(sources[0].node(), curve);
    report(status, __LINE__);
    if (!status) return status;
    const MString transform = MFnDagNode(curve.transform()).name();
    // The length lock is lifted so that the control points can be moved freely. The script works
    // on the selection, so the curve is selected in the same command, which replaces the user's
    // selection. The last argument keeps the command out of the undo queue.
    report(MGlobal::executeCommand("select -r " + transform + "; setCurveLengthLock 0;", false, false), __LINE__);
    // With `true`, CV 0 stays where it is and the strand's shape is carried to it. For a root at
    // (0, 0, 0), a vertex at (0, 2, 0) and CV 0 at (5, 0, 0), the matching control point lands on
    // (5, 2, 0).
    status = YmMavoWireCurves::layAlongStrand(curve, *strand, true);
    report(status, __LINE__);
    report(MGlobal::executeCommand("select -r " + transform + "; setCurveLengthLock 1;", false, false), __LINE__);
    // Tested only after the command that restores the lock, so a failed lay does not skip that
    // command.
    if (!status) return status;
    return setUpReference();
}

// Const for the node's own members only: the wire object behind mWire has its reference curve
// replaced by the attribute's current value, so the answer does not depend on an earlier
// evaluation.
double YmMavoWireDeformerNode::correspondingParameter(const MPoint& point, bool reportIt) const {
    MStatus status;
    const MObject data = MPlug(thisMObject(), ia_referenceCurve).asMObject(&status);
    if (!status || data.isNull()) return -1.0;
    mWire->referenceCurve = data;
    return mWire->correspondingParameter(point, reportIt);
}

bool YmMavoWireDeformerNode::prepareDrawing() {
    // Reading the output evaluates the node, so the bound strands follow a wire the user drags.
    MStatus status;
    MPlug(thisMObject(), oa_wireChanged).asBool(&status);
    report(status, __LINE__);
    // Read after the evaluation above, so the strands follow the wire even when their lines are
    // switched off.
    if (!MPlug(thisMObject(), ia_draw).asBool()) return false;
    return findFur() != nullptr;
}

bool YmMavoWireDeformerNode::rebuildLines() {
    // Cleared before any return, so a failed rebuild does not leave the previous lines to be
    // drawn.
    mLines.clear();
    if (!mFur) return false;
    const std::size_t count = mFur->numStrands();
    mLines.begin(GL_LINES);
    for (const auto& [index, binding] : mBindings) {
        // Bindings of strands the groom no longer has stay, undrawn.
        if (index >= count) continue;
        const YMavoStrand* strand = mFur->strand(index);
        if (!strand) continue;
        const float g = float(binding.influence);
        const Yvec4<float> grey(g, g, g, 1.0f);
        const Yvec3<float>* v = strand->vertices();
        // GL_LINES takes vertices in pairs, so inner vertices are sent twice: a strand of 4
        // vertices gives 3 segments and 6 line vertices. A strand with a single vertex adds
        // nothing.
        for (std::size_t i = 1; i < strand->numVertices(); ++i) {
            mLines.vertex(v[i - 1], grey);
            mLines.vertex(v[i], grey);
        }
    }
    return mLines.end();
}

void YmMavoWireDeformerNode::drawLines(const double* modelView, const double* projection, bool lessOrEqualDepth) {
    mLines.draw(modelView, projection, lessOrEqualDepth, 2.0f);
}

// The legacy viewport's entry point. The lines are built between beginGL() and endGL() because
// that needs a current context, and endGL() is reached whether or not there was anything to draw.
void YmMavoWireDeformerNode::draw(M3dView& view, const MDagPath&, M3dView::DisplayStyle, M3dView::DisplayStatus) {
    if (!prepareDrawing()) return;
    YGL4::Globals::get()->init();
    view.beginGL();
    if (rebuildLines()) {
        MMatrix viewMatrix, projectionMatrix;
        report(view.modelViewMatrix(viewMatrix), __LINE__);
        report(view.projectionMatrix(projectionMatrix), __LINE__);
        double modelView[16], projection[16];
        YmMavoDrawMatrices::groomToCamera(mFur->surfaceMatrix(), viewMatrix, 1.0, modelView);
        YmMavoDrawMatrices::flatten(projectionMatrix, projection);
        drawLines(modelView, projection, false);
    }
    view.endGL();
}

// The final `false` says the override is not always dirty, so the renderer calls prepareForDraw()
// when the node has been marked dirty rather than for every frame.
ymWireDeformerNodeDrawOverride::ymWireDeformerNodeDrawOverride(const MObject& obj)
    : MPxDrawOverride(obj, &ymWireDeformerNodeDrawOverride::draw, false) {}

MHWRender::MPxDrawOverride* ymWireDeformerNodeDrawOverride::creator(const MObject& obj) {
    return new ymWireDeformerNodeDrawOverride(obj);
}

// Evaluates the node and wraps it in a record, because the static draw callback receives no node
// of its own. A null return, for a foreign node, draw switched off or no groom, makes draw() leave
// at once.
MUserData* ymWireDeformerNodeDrawOverride::prepareForDraw(const MDagPath& objPath, const MDagPath&,
                                                          const MHWRender::MFrameContext&, MUserData* oldData) {
    yMavoGLInit();
    MStatus status;
    const MFnDagNode fn(objPath, &status);
    auto* node = status ? dynamic_cast<YmMavoWireDeformerNode*>(fn.userNode()) : nullptr;
    if (node == nullptr || !node->prepareDrawing()) return nullptr;
    // The record of the last frame is reused when it was made for this node; one returned in its place, or
    // null, the renderer deletes itself, so it is never deleted here.
    auto* data = dynamic_cast<WireDeformerDrawUserData*>(oldData);
    if (data == nullptr || data->node != node) data = new WireDeformerDrawUserData;
    data->node = node;
    return data;
}

void ymWireDeformerNodeDrawOverride::draw(const MHWRender::MDrawContext& context, const MUserData* userData) {
    const auto* data = dynamic_cast<const WireDeformerDrawUserData*>(userData);
    if (data == nullptr || data->node == nullptr || data->node->fur() == nullptr) return;
    YGL4::Globals::get()->init();
    // Built in the callback rather than in prepareForDraw(), because rebuildLines() needs a
    // current GL context. The lines therefore show the strands and influences as they are at the
    // moment of drawing.
    if (!data->node->rebuildLines()) return;
    double modelView[16], projection[16];
    // The strands are drawn where the groom puts them in the world, whatever the locator's own transform.
    YmMavoDrawMatrices::groomToCamera(data->node->fur()->surfaceMatrix(),
                                      context.getMatrix(MHWRender::MFrameContext::kViewMtx), 0.998, modelView);
    YmMavoDrawMatrices::flatten(context.getMatrix(MHWRender::MFrameContext::kProjectionMtx), projection);
    data->node->drawLines(modelView, projection, true);
}
