// The curve attribute manipulator: slots, children, the ribbon the parameter handles slide on, the
// connections into the curve's samples, and the conversions between slot values and handles.
#include "CurveAttrManip.h"

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <maya/MAngle.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnCircleSweepManip.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDistanceManip.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnManip3D.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsSurface.h>
#include <maya/MFnNurbsSurfaceData.h>
#include <maya/MFnPointOnSurfaceManip.h>
#include <maya/MFnToggleManip.h>
#include <maya/MFnTransform.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnUnitAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MPlug.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MTransformationMatrix.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidUtils.h"
#include "core/CurveFrameCache.h"

namespace {

// Lets a user edit the normal and radius samples of a NURBS curve through handles grouped in
// slots. Attaching loads the stored samples into the input arrays, then connects the outputs to
// the curve's sample plugs, so from there `compute` supplies what the curve holds. Conversion
// callbacks place the handles from the input values and turn a dragged parameter handle back into
// a curve parameter. Detaching evaluates the outputs once more before breaking the connections and
// removing the helper attributes. The slot list, curve path and frame cache are shared by all
// these steps.
constexpr double kPi = 3.14159265358979323846;

/// The attached curve in world space, as the frame cache reads it.
class WorldCurve : public orvo::trelix::CurveEvaluator {
public:
    // Built from a DAG path rather than a bare node, because the function set needs a path to
    // answer world-space queries.
    explicit WorldCurve(const MDagPath& path) : m_fn(path) {}
    void pointAt(double param, double out[3]) const override {
        MPoint p;
        m_fn.getPointAtParam(param, p, MSpace::kWorld);
        out[0] = p.x, out[1] = p.y, out[2] = p.z;
    }
    void tangentAt(double param, double out[3]) const override {
        const MVector t = m_fn.tangent(param, MSpace::kWorld);
        out[0] = t.x, out[1] = t.y, out[2] = t.z;
    }

private:
    MFnNurbsCurve m_fn;
};

// Position and direction values of a manipulator travel as a `k3Double` data object, while a plain
// number such as the curve parameter fits in `MManipData` directly.
MManipData Triple(double x, double y, double z) {
    MFnNumericData fn;
    MObject data = fn.create(MFnNumericData::k3Double);
    fn.setData(x, y, z);
    return MManipData(data);
}

MManipData Triple(const MPoint& p) {
    return Triple(p.x, p.y, p.z);
}

MManipData Triple(const MVector& v) {
    return Triple(v.x, v.y, v.z);
}

// `snprintf` bounds the text to 64 bytes including the terminator. Format "manipParam_%u" with
// slot 3 gives "manipParam_3".
MString Printed(const char* format, unsigned slot) {
    char text[64];
    std::snprintf(text, sizeof(text), format, slot);
    return MString(text);
}

}  // namespace

// The four child manipulators that edit one sample. `paramConversionIndex` starts at a sentinel
// and receives a real index when the parameter handle is wired, so an unwired slot is not matched
// by a normal callback index.
struct EditSlot {
    MDagPath paramManip;
    MDagPath toggleManip;
    MDagPath radiusManip;
    MDagPath angleManip;
    std::uint32_t paramConversionIndex = 0xFFFFFFFFu;
};

// State of one attached curve. `editSlots` gets its size at construction and keeps it, so a slot
// number below `numEdits` is a valid index for the life of the container.
class CurveAttrManip::Internals {
public:
    explicit Internals(std::uint32_t slots) : numEdits(slots), editSlots(slots) {}

    orvo::trelix::CurveFrameCache frames;
    std::uint32_t numEdits;
    MDagPath curvePath;
    // The same modifier makes the connections on attach and breaks them on detach.
    MDGModifier modifier;
    std::vector<EditSlot> editSlots;
    // Slot where the next index lookup starts. `FindSlot` moves it, so it holds the slot matched
    // last.
    std::uint32_t editCursor = 0;
    // True once the connections to the curve have been queued and executed. Detaching tests it so
    // that an attach that stopped early does not try to break connections that were not made.
    bool connected = false;
};

const MTypeId CurveAttrManip::id(0x11B2FC);
const char* const CurveAttrManip::typeName = "ymCurveAttrManip";
// The factory takes a type name and no slot count, so the count passes through this static. It has
// to be set before each creation; later changes do not affect containers that already exist.
std::uint32_t CurveAttrManip::s_maxNumEdits = 0;
MObject CurveAttrManip::inRadiusScale;
MObject CurveAttrManip::inParamValues;
MObject CurveAttrManip::inToggleValues;
MObject CurveAttrManip::inRadiusValues;
MObject CurveAttrManip::inAngleValues;
MObject CurveAttrManip::outParamValues;
MObject CurveAttrManip::outRadiusValues;
MObject CurveAttrManip::outNormalValues;

CurveAttrManip::CurveAttrManip() : m_internals(new Internals(s_maxNumEdits)) {}

// Detaching here hands the final sample values to the curve while the output attributes can still
// be evaluated.
CurveAttrManip::~CurveAttrManip() {
    disconnectCurrentNode();
}

void* CurveAttrManip::creator() {
    return new CurveAttrManip;
}

MTypeId CurveAttrManip::getTypeId() {
    return id;
}

unsigned CurveAttrManip::numEdits() const {
    return m_internals->numEdits;
}

// `which` selects the handle: 0 parameter, 1 toggle, 2 radius, 3 angle. A slot or selector out of
// range yields an empty path instead of an out-of-bounds read.
MDagPath CurveAttrManip::slotManip(unsigned slot, unsigned which) const {
    if (slot >= m_internals->numEdits) return MDagPath();
    const EditSlot& s = m_internals->editSlots[slot];
    const MDagPath* paths[] = {&s.paramManip, &s.toggleManip, &s.radiusManip, &s.angleManip};
    return which < 4 ? *paths[which] : MDagPath();
}

unsigned CurveAttrManip::editCursor() const {
    return m_internals->editCursor;
}

MStatus CurveAttrManip::initialize() {
    MStatus status = MPxManipContainer::initialize();
    if (!status) {
        TRELIX_REPORT(status, "MPxManipContainer::initialize");
        return status;
    }
    MFnNumericAttribute fnNum;
    MFnUnitAttribute fnUnit;
    MFnTypedAttribute fnTyped;
    // Inputs are writable so that handles and connections can drive them, and not storable because
    // the curve's sample plugs are the place the values are read from on attach.
    auto input = [&](MFnAttribute& fn, bool array) {
        fn.setArray(array);
        fn.setStorable(false);
        fn.setWritable(true);
        fn.setReadable(true);
        fn.setKeyable(false);
    };
    // Outputs come from `compute` alone, so they refuse incoming connections and are not saved.
    auto output = [&](MFnAttribute& fn) {
        fn.setStorable(false);
        fn.setWritable(false);
        fn.setReadable(true);
        fn.setKeyable(false);
    };
    // Every later step in this chain tests `status` first, so the first failure skips the rest and
    // reaches the single report below with its own error code.
    inRadiusScale = fnNum.create("inRadiusScale", "", MFnNumericData::kDouble, 1.0, &status);
    if (status) input(fnNum, false);
    if (status) inParamValues = fnNum.create("inParamValues", "", MFnNumericData::kDouble, 0.0, &status);
    if (status) input(fnNum, true);
    if (status) inToggleValues = fnNum.create("inToggleValues", "", MFnNumericData::kBoolean, 0.0, &status);
    if (status) input(fnNum, true);
    if (status) inRadiusValues = fnNum.create("inRadiusValues", "", MFnNumericData::kDouble, 1.0, &status);
    if (status) input(fnNum, true);
    if (!status) {
        TRELIX_REPORT(status, "MFnNumericAttribute::create");
        return status;
    }
    // An angle attribute rather than a plain double, so the value carries its unit. Readers ask
    // for radians explicitly and do not depend on the user's angle setting.
    inAngleValues = fnUnit.create("inAngleValues", "", MFnUnitAttribute::kAngle, 0.0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnUnitAttribute::create");
        return status;
    }
    input(fnUnit, true);
    outParamValues = fnTyped.create("outParamValues", "", MFnData::kDoubleArray, MObject::kNullObj, &status);
    if (status) output(fnTyped);
    if (status) outRadiusValues = fnTyped.create("outRadiusValues", "", MFnData::kDoubleArray, MObject::kNullObj, &status);
    if (status) output(fnTyped);
    if (status) outNormalValues = fnTyped.create("outNormalValues", "", MFnData::kVectorArray, MObject::kNullObj, &status);
    if (status) output(fnTyped);
    if (!status) {
        TRELIX_REPORT(status, "MFnTypedAttribute::create");
        return status;
    }
    // Attributes must belong to the node before `attributeAffects` can relate them, hence two
    // separate loops.
    for (MObject* attr : {&inRadiusScale, &inParamValues, &inToggleValues, &inRadiusValues, &inAngleValues,
                          &outParamValues, &outRadiusValues, &outNormalValues}) {
        status = addAttribute(*attr);
        if (!status) {
            TRELIX_REPORT(status, "MPxNode::addAttribute");
            return status;
        }
    }
    // Which outputs become dirty when an input changes. A radius edit touches just the radii and
    // an angle edit just the normals, but moving a parameter or flipping a toggle dirties all
    // three, since it can change which samples exist, where they lie and which frame their normal
    // comes from. An output missing here would keep its old value after an edit.
    const std::pair<MObject*, MObject*> affects[] = {
        {&inRadiusValues, &outRadiusValues}, {&inAngleValues, &outNormalValues},
        {&inParamValues, &outParamValues},   {&inParamValues, &outRadiusValues},
        {&inParamValues, &outNormalValues},  {&inToggleValues, &outParamValues},
        {&inToggleValues, &outRadiusValues}, {&inToggleValues, &outNormalValues},
    };
    for (const auto& [from, to] : affects) {
        status = attributeAffects(*from, *to);
        if (!status) {
            TRELIX_REPORT(status, "MPxNode::attributeAffects");
            return status;
        }
    }
    return MS::kSuccess;
}

// Makes four handles for each slot, spare ones included, because the slot count is fixed before
// the curve is attached. They get their values and connections later, in `connectToDependNode`.
MStatus CurveAttrManip::createChildren() {
    for (unsigned i = 0; i < m_internals->numEdits; ++i) {
        EditSlot& slot = m_internals->editSlots[i];
        // The value's name is the manipulator's without its leading "manip".
        const MString param = Printed("manipParam_%u", i), toggle = Printed("manipToggle_%u", i);
        const MString radius = Printed("manipRadius_%u", i), angle = Printed("manipAngle_%u", i);
        // `substring` takes an inclusive end index, hence the `- 1`. "manipParam_3" has 12
        // characters, and positions 5 to 11 give "Param_3".
        slot.paramManip = addPointOnSurfaceManip(param, param.substring(5, param.length() - 1));
        MFnPointOnSurfaceManip fnParam(slot.paramManip);
        // The surface exists just to constrain the handle to the curve, so neither it nor its
        // arrows are drawn.
        fnParam.setDrawSurface(false);
        fnParam.setDrawArrows(false);
        fnParam.setParameters(0.0, 0.0);
        slot.toggleManip = addToggleManip(toggle, toggle.substring(5, toggle.length() - 1));
        slot.radiusManip = addDistanceManip(radius, radius.substring(5, radius.length() - 1));
        slot.angleManip = addCircleSweepManip(angle, angle.substring(5, angle.length() - 1));
    }
    return MS::kSuccess;
}

// Attaches the container to a curve shape. The path is stored first because the helpers below read
// it, then stored samples are loaded, then the curve is connected, and last the handles are wired
// slot by slot. A failure returns at once; the path is kept, so the destructor still cleans up
// what was added to the curve.
MStatus CurveAttrManip::connectToDependNode(const MObject& node) {
    Internals& in = *m_internals;
    MStatus status = MDagPath::getAPathTo(node, in.curvePath);
    if (!status) {
        TRELIX_REPORT(status, "MDagPath::getAPathTo");
        return status;
    }
    // The parent's transformation is fetched before anything is added to the curve, so a shape
    // without a usable transform fails early. It is applied to the parameter handles further down.
    MFnDagNode fnDag(in.curvePath, &status);
    MObject parent;
    if (status) parent = fnDag.parent(0, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDagNode::parent");
        return status;
    }
    MFnTransform fnTransform(parent, &status);
    MTransformationMatrix transformation;
    if (status) transformation = fnTransform.transformation(&status);
    if (!status) {
        TRELIX_REPORT(status, "MFnTransform::transformation");
        return status;
    }
    // Loading must come before connecting. Once connected, the curve's sample plugs are driven by
    // this node's outputs, so reading them would return what this node computes from inputs not
    // yet filled.
    if (!(status = initializeWithCurrentNode())) return status;
    if (!(status = connectCurrentNode())) return status;

    MFnDependencyNode fnCurve(in.curvePath.node());
    // The surface attribute is added by `connectCurrentNode`, so this lookup depends on the call
    // above having succeeded.
    MPlug surfacePlug = fnCurve.findPlug("dummyAttr_surface", true, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    MPlug params(thisMObject(), inParamValues), toggles(thisMObject(), inToggleValues);
    MPlug radii(thisMObject(), inRadiusValues), angles(thisMObject(), inAngleValues);
    for (unsigned i = 0; i < in.numEdits; ++i) {
        EditSlot& slot = in.editSlots[i];
        MFnPointOnSurfaceManip fnParam(slot.paramManip);
        // A stored sample outside the domain keeps its hidden, unwired handle.
        if (fnParam.isVisible(nullptr)) {
            if (!(status = fnParam.connectToSurfacePlug(surfacePlug))) {
                TRELIX_REPORT(status, "MFnPointOnSurfaceManip::connectToSurfacePlug");
                return status;
            }
            MPlug param = params.elementByLogicalIndex(i, &status);
            if (!status) {
                TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
                return status;
            }
            // The parameter handle holds a pair (u, v), while the plug wants one number, so a
            // conversion is needed instead of a direct connection. The returned index is stored
            // because the callback receives nothing else to tell slots apart.
            slot.paramConversionIndex = addManipToPlugConversionCallback(
                param, static_cast<manipToPlugConversionCallback>(&CurveAttrManip::manipToPlugParamValue));
            // The ribbon lies in the curve's object space.
            fnParam.set(transformation);
        }
        // Maya's callback type is a pointer to a member of the base container, so the derived
        // member pointer is cast once here instead of at each registration.
        auto toManip = [&](unsigned index, MManipData (CurveAttrManip::*callback)(unsigned)) {
            addPlugToManipConversionCallback(index, static_cast<plugToManipConversionCallback>(callback));
        };
        MPlug toggle = toggles.elementByLogicalIndex(i, &status);
        MFnToggleManip fnToggle(slot.toggleManip);
        // The element lookup and the connection share one status, so a failed lookup skips the
        // connection and is reported with it. The radius and angle handles follow the same
        // pattern.
        if (status) status = fnToggle.connectToTogglePlug(toggle);
        if (!status) {
            TRELIX_REPORT(status, "MFnToggleManip::connectToTogglePlug");
            return status;
        }
        // The toggle value is connected directly, but its position is computed. That callback also
        // sets the visibility and scale of the slot's other handles.
        toManip(fnToggle.startPointIndex(), &CurveAttrManip::plugToManipTogglePos);
        MPlug radius = radii.elementByLogicalIndex(i, &status);
        MFnDistanceManip fnRadius(slot.radiusManip);
        if (status) status = fnRadius.connectToDistancePlug(radius);
        if (!status) {
            TRELIX_REPORT(status, "MFnDistanceManip::connectToDistancePlug");
            return status;
        }
        // The radius handle starts at the curve point and is pulled along the side vector, which
        // is turned by the slot's angle.
        toManip(fnRadius.startPointIndex(), &CurveAttrManip::plugToManipRadiusPos);
        toManip(fnRadius.directionIndex(), &CurveAttrManip::plugToManipRadiusDir);
        MPlug angle = angles.elementByLogicalIndex(i, &status);
        MFnCircleSweepManip fnAngle(slot.angleManip);
        if (status) status = fnAngle.connectToAnglePlug(angle);
        if (!status) {
            TRELIX_REPORT(status, "MFnCircleSweepManip::connectToAnglePlug");
            return status;
        }
        // Centre, axis, start and end together define the circle. Centre and axis follow the
        // sample along the curve; start and end fix the direction from which the sweep angle is
        // measured.
        toManip(fnAngle.centerIndex(), &CurveAttrManip::plugToManipCirclePos);
        toManip(fnAngle.axisIndex(), &CurveAttrManip::plugToManipCircleNormal);
        toManip(fnAngle.startCircleIndex(), &CurveAttrManip::plugToManipCircleStart);
        toManip(fnAngle.endCircleIndex(), &CurveAttrManip::plugToManipCircleEnd);
    }
    // Maya expects this after the handles are connected and the conversions registered, and before
    // the base class's `connectToDependNode`.
    finishAddingManips();
    MPxManipContainer::connectToDependNode(node);
    return MS::kSuccess;
}

// Computes the curve's frames and fills the slots from the stored samples. It writes to this
// node's inputs and handles and leaves the curve unchanged.
MStatus CurveAttrManip::initializeWithCurrentNode() {
    Internals& in = *m_internals;
    MStatus status;
    {
        MFnNurbsCurve fnCurve(in.curvePath);
        MDoubleArray knots;
        fnCurve.getKnots(knots);
        std::vector<double> knotList(knots.length());
        for (unsigned k = 0; k < knots.length(); ++k) knotList[k] = knots[k];
        const int degree = fnCurve.degree(), spans = fnCurve.numSpans();
        // Degree and span count are signed in the API. Clamping at zero keeps a negative value
        // from wrapping to a huge unsigned number.
        in.frames.computeCurveNormals(WorldCurve(in.curvePath), knotList, degree > 0 ? unsigned(degree) : 0u,
                                      spans > 0 ? unsigned(spans) : 0u, 4);
    }
    // A curve the frames cannot be taken on has nothing to edit.
    if (in.frames.empty()) return MS::kFailure;
    MObject curve = in.curvePath.node();
    MVectorArray normals;
    MDoubleArray normalParams, radii;
    // Normals come with their parameters, while the radii are fetched without theirs. Radius i is
    // therefore paired with normal i by index.
    if (!(status = GetSampledNormal(&normals, &normalParams, curve))) return status;
    if (!(status = GetSampledRadius(&radii, nullptr, curve))) return status;
    // First and last frame parameters bound the editable range. `front` and `back` need a
    // non-empty list, which the check above ensures.
    const double minP = in.frames.sampleParams.front(), maxP = in.frames.sampleParams.back();
    MPlug params(thisMObject(), inParamValues), toggles(thisMObject(), inToggleValues);
    MPlug radiusPlugs(thisMObject(), inRadiusValues), angles(thisMObject(), inAngleValues);
    const WorldCurve world(in.curvePath);
    for (unsigned i = 0; i < in.numEdits; ++i) {
        EditSlot& slot = in.editSlots[i];
        MPlug param, toggle, radius, angle;
        const std::pair<MPlug*, MPlug*> elements[] = {
            {&param, &params}, {&toggle, &toggles}, {&radius, &radiusPlugs}, {&angle, &angles}};
        for (const auto& [element, array] : elements) {
            *element = array->elementByLogicalIndex(i, &status);
            if (!status) {
                TRELIX_REPORT(status, "MPlug::elementByLogicalIndex");
                return status;
            }
        }
        MFnToggleManip fnToggle(slot.toggleManip);
        fnToggle.setLength(0.0);
        MFnPointOnSurfaceManip fnParam(slot.paramManip);
        // A radius list shorter than the normal list falls back to 1.0 for the missing entries.
        const double r = radii.length() > i ? radii[i] : 1.0;
        // Angle for spare slots, and for a stored parameter that has no matching normal.
        double A = kPi;
        if (i < normalParams.length()) {
            const double p = normalParams[i];
            if (normals.length() > i) {
                double t[3], ref[3], b[3];
                in.frames.frameAtParam(world, p, t, ref, b);
                const double n[3] = {normals[i].x, normals[i].y, normals[i].z};
                // The stored normal is a world vector, but the handle edits an angle, so the
                // normal is expressed as a rotation within the curve's frame at `p`.
                // `getSampleData` and `compute` go back from angle to vector.
                A = orvo::trelix::AngleOfNormal(n, ref, b);
            }
            param.setDouble(p);
            radius.setDouble(r);
            angle.setMAngle(MAngle(A, MAngle::kRadians));
            toggle.setBool(true);
            fnToggle.setToggle(true);
            if (minP <= p && p <= maxP)
                fnParam.setParameters(0.0, p);
            else
                fnParam.setVisible(false);
        } else {
            // Spare slots start switched off at a point inside or on the ends of the range,
            // provided the fraction lies in 0 to 1. With a range of 2 to 6 and a fraction of 0.25,
            // the parameter is 2 + 0.25 * 4 = 3.
            const double p = minP + orvo::trelix::SpareSlotFraction(i) * (maxP - minP);
            param.setDouble(p);
            toggle.setBool(false);
            radius.setDouble(1.0);
            angle.setMAngle(MAngle(A, MAngle::kRadians));
            fnParam.setParameters(0.0, p);
            fnToggle.setToggle(false);
        }
        MFnCircleSweepManip fnAngle(slot.angleManip);
        // The handles are set along with the plugs so that both agree before they are connected.
        fnAngle.setAngle(MAngle(A, MAngle::kRadians));
        fnAngle.setDrawAsArc(false);
    }
    return MS::kSuccess;
}

// Adds the helper attributes to the curve and connects this node's outputs to the curve's sample
// plugs. Attributes that already exist are kept as they are, and the ribbon surface is built just
// when its attribute is added.
MStatus CurveAttrManip::connectCurrentNode() {
    Internals& in = *m_internals;
    MStatus status;
    MObject curve = in.curvePath.node(&status);
    if (!status) {
        TRELIX_REPORT(status, "MDagPath::node");
        return status;
    }
    MFnDependencyNode fnCurve(curve);
    if (!fnCurve.hasAttribute("dummyAttr_u")) {
        MFnNumericAttribute fnNum;
        MObject attr = fnNum.create("dummyAttr_u", "", MFnNumericData::kDouble, 0.0, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNumericAttribute::create");
            return status;
        }
        // Not storable, so the helper's value is not written with the scene;
        // `disconnectCurrentNode` removes the attribute itself.
        fnNum.setStorable(false);
        fnNum.setWritable(true);
        fnNum.setKeyable(true);
        if (!(status = fnCurve.addAttribute(attr))) {
            TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
            return status;
        }
    }
    if (!fnCurve.hasAttribute("dummyAttr_surface")) {
        MFnTypedAttribute fnTyped;
        MObject attr = fnTyped.create("dummyAttr_surface", "", MFnData::kNurbsSurface, MObject::kNullObj, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnTypedAttribute::create");
            return status;
        }
        fnTyped.setStorable(false);
        fnTyped.setWritable(true);
        fnTyped.setKeyable(false);
        if (!(status = fnCurve.addAttribute(attr))) {
            TRELIX_REPORT(status, "MFnDependencyNode::addAttribute");
            return status;
        }
        MPlug plug = fnCurve.findPlug("dummyAttr_surface", true, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
            return status;
        }
        // Passing a data object as the parent makes `MFnNurbsSurface::create` build plain geometry
        // data that a plug can hold, rather than a new surface in the scene.
        MFnNurbsSurfaceData fnData;
        MObject data = fnData.create(&status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNurbsSurfaceData::create");
            return status;
        }
        // The ribbon: the curve's CVs as row u = 0 and an offset row at u = 1, so that along the
        // first row the surface's v is the curve parameter.
        MFnNurbsCurve fnShape(curve);
        MPointArray cvs;
        MDoubleArray knots;
        fnShape.getCVs(cvs, MSpace::kObject);
        fnShape.getKnots(knots);
        std::vector<double> points(3 * cvs.length());
        for (unsigned k = 0; k < cvs.length(); ++k) {
            // The surface is created non-rational, so weighted points are divided through first:
            // (2, 4, 6) with weight 2 becomes (1, 2, 3). A weight of zero skips the division and
            // uses the raw coordinates.
            const MPoint p = cvs[k].w != 0.0 && cvs[k].w != 1.0 ? MPoint(cvs[k].x / cvs[k].w, cvs[k].y / cvs[k].w,
                                                                         cvs[k].z / cvs[k].w)
                                                                 : MPoint(cvs[k].x, cvs[k].y, cvs[k].z);
            points[3 * k] = p.x, points[3 * k + 1] = p.y, points[3 * k + 2] = p.z;
        }
        std::vector<double> offset;
        orvo::trelix::RibbonOffsetRow(offset, points.data(), cvs.length());
        MPointArray ribbon;
        // Maya reads surface points with v varying fastest, so the whole curve row goes in first
        // and the whole offset row second. Interleaving them would scramble the surface.
        for (unsigned k = 0; k < cvs.length(); ++k) ribbon.append(MPoint(points[3 * k], points[3 * k + 1], points[3 * k + 2]));
        for (unsigned k = 0; k < cvs.length(); ++k) ribbon.append(MPoint(offset[3 * k], offset[3 * k + 1], offset[3 * k + 2]));
        // Two rows of degree 1 need 2 + 1 - 1 = 2 knots in u. In v the curve's own knots are
        // reused, which is what makes v equal to the curve parameter.
        MDoubleArray uKnots;
        uKnots.append(0.0);
        uKnots.append(1.0);
        const MFnNurbsCurve::Form curveForm = fnShape.form();
        // The v direction repeats the curve's form, so a closed or periodic curve gives a ribbon
        // that closes the same way. A form outside these three stays invalid.
        MFnNurbsSurface::Form formV = MFnNurbsSurface::kInvalid;
        if (curveForm == MFnNurbsCurve::kOpen) formV = MFnNurbsSurface::kOpen;
        if (curveForm == MFnNurbsCurve::kClosed) formV = MFnNurbsSurface::kClosed;
        if (curveForm == MFnNurbsCurve::kPeriodic) formV = MFnNurbsSurface::kPeriodic;
        MFnNurbsSurface fnSurface;
        fnSurface.create(ribbon, uKnots, knots, 1, unsigned(fnShape.degree()), MFnNurbsSurface::kOpen, formV, false,
                         data, &status);
        if (!status) {
            TRELIX_REPORT(status, "MFnNurbsSurface::create");
            return status;
        }
        if (!(status = plug.setValue(data))) {
            TRELIX_REPORT(status, "MPlug::setValue");
            return status;
        }
    }
    MPlug normalValues, normalParams, radiusValues, radiusParams, braidRadius;
    // All plugs are looked up before the first connection is queued, so a failed lookup leaves
    // nothing half connected.
    if (!(status = GetSampledNormalPlugs(normalValues, normalParams, curve, nullptr))) return status;
    if (!(status = GetSampledRadiusPlugs(radiusValues, radiusParams, curve, nullptr))) return status;
    if (!(status = GetCurveBraidNodeRadiusPlug(braidRadius, curve, 0, nullptr))) return status;
    const MObject self = thisMObject();
    // One parameter output drives both parameter plugs, so radius and normal samples share the
    // same positions from here on. The fifth connection runs the other way and brings the braid's
    // radius in as the display scale.
    in.modifier.connect(MPlug(self, outParamValues), radiusParams);
    in.modifier.connect(MPlug(self, outParamValues), normalParams);
    in.modifier.connect(MPlug(self, outRadiusValues), radiusValues);
    in.modifier.connect(MPlug(self, outNormalValues), normalValues);
    in.modifier.connect(braidRadius, MPlug(self, inRadiusScale));
    in.modifier.doIt();
    in.connected = true;
    return MS::kSuccess;
}

// Forces evaluation of the curve's sample plugs, chosen by bit: 1 for both parameter arrays, 2 for
// normals, 4 for radii. A value of 7 asks for all of them.
void CurveAttrManip::pullOnAttributes(unsigned flags) {
    MObject curve = m_internals->curvePath.node();
    MPlug normalValues, normalParams, radiusValues, radiusParams;
    if (!GetSampledNormalPlugs(normalValues, normalParams, curve, nullptr)) return;
    if (!GetSampledRadiusPlugs(radiusValues, radiusParams, curve, nullptr)) return;
    // Reading a plug as data makes the host evaluate what drives it.
    if (flags & 0x1) {
        normalParams.asMObject();
        radiusParams.asMObject();
    }
    if (flags & 0x2) normalValues.asMObject();
    if (flags & 0x4) radiusValues.asMObject();
}

MStatus CurveAttrManip::disconnectCurrentNode() {
    Internals& in = *m_internals;
    // Never attached: there is no curve to hand values to.
    if (!in.curvePath.isValid()) return MS::kSuccess;
    // Must happen while the connections still exist. Maya evaluates lazily, so an edit nobody has
    // read yet would not reach the curve's plugs once they are disconnected.
    pullOnAttributes(7);
    MStatus status;
    MObject curve = in.curvePath.node(&status);
    if (!status) {
        TRELIX_REPORT(status, "MDagPath::node");
        return status;
    }
    MPlug normalValues, normalParams, radiusValues, radiusParams, braidRadius;
    if (!(status = GetSampledNormalPlugs(normalValues, normalParams, curve, nullptr))) return status;
    if (!(status = GetSampledRadiusPlugs(radiusValues, radiusParams, curve, nullptr))) return status;
    if (!(status = GetCurveBraidNodeRadiusPlug(braidRadius, curve, 0, nullptr))) return status;
    // These mirror the connections made in `connectCurrentNode`; a connection added there needs
    // its counterpart here.
    if (in.connected) {
        const MObject self = thisMObject();
        MDGModifier& m = in.modifier;
        m.disconnect(MPlug(self, outParamValues), radiusParams);
        m.disconnect(MPlug(self, outParamValues), normalParams);
        m.disconnect(MPlug(self, outRadiusValues), radiusValues);
        m.disconnect(MPlug(self, outNormalValues), normalValues);
        m.disconnect(braidRadius, MPlug(self, inRadiusScale));
        m.doIt();
        in.connected = false;
    }
    MFnDependencyNode fnCurve(curve);
    for (const char* name : {"dummyAttr_u", "dummyAttr_surface"}) {
        // An attach that stopped early may have added one helper attribute or none, so a missing
        // one is skipped rather than treated as an error.
        if (!fnCurve.hasAttribute(name)) continue;
        MObject attr = fnCurve.attribute(name, &status);
        if (status) status = fnCurve.removeAttribute(attr);
        if (!status) {
            TRELIX_REPORT(status, "MFnDependencyNode::removeAttribute");
            return status;
        }
    }
    return MS::kSuccess;
}

// Turns the slot arrays into the sample arrays the curve reads. A request for one output fills all
// three, which keeps parameters, radii and normals the same length and in the same order.
MStatus CurveAttrManip::compute(const MPlug& plug, MDataBlock& data) {
    if (plug != outParamValues && plug != outRadiusValues && plug != outNormalValues)
        return MPxManipContainer::compute(plug, data);
    MStatus status;
    MArrayDataHandle params = data.inputArrayValue(inParamValues, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::inputArrayValue");
        return status;
    }
    MArrayDataHandle toggles = data.inputArrayValue(inToggleValues, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::inputArrayValue");
        return status;
    }
    MArrayDataHandle radii = data.inputArrayValue(inRadiusValues, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::inputArrayValue");
        return status;
    }
    MArrayDataHandle angles = data.inputArrayValue(inAngleValues, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDataBlock::inputArrayValue");
        return status;
    }
    // Walked together in stored order, up to the shortest array.
    unsigned n = params.elementCount();
    for (unsigned count : {toggles.elementCount(), radii.elementCount(), angles.elementCount()})
        if (count < n) n = count;
    std::vector<double> p(n), r(n), a(n);
    std::vector<bool> on(n);
    for (unsigned k = 0; k < n; ++k) {
        p[k] = params.inputValue().asDouble();
        on[k] = toggles.inputValue().asBool();
        r[k] = radii.inputValue().asDouble();
        a[k] = angles.inputValue().asAngle().asRadians();
        params.next();
        toggles.next();
        radii.next();
        angles.next();
    }
    std::vector<orvo::trelix::CurveAttrSample> samples;
    // Without an attached curve there is nothing to take frames from, so the outputs become empty
    // arrays rather than an error.
    if (m_internals->curvePath.isValid())
        samples = orvo::trelix::SwitchedOnSamples(m_internals->frames, WorldCurve(m_internals->curvePath), p, on, r, a);
    MDoubleArray outParams, outRadii;
    MVectorArray outNormals;
    for (const orvo::trelix::CurveAttrSample& s : samples) {
        outParams.append(s.param);
        outRadii.append(s.radius);
        outNormals.append(MVector(s.normal[0], s.normal[1], s.normal[2]));
    }
    MFnDoubleArrayData fnDoubles;
    MFnVectorArrayData fnVectors;
    // Entries of a braced list are evaluated left to right, so each `create` sees the status of
    // the one before and is skipped after a failure.
    const std::pair<MObject*, MObject> outputs[] = {
        {&outParamValues, fnDoubles.create(outParams, &status)},
        {&outRadiusValues, status ? fnDoubles.create(outRadii, &status) : MObject()},
        {&outNormalValues, status ? fnVectors.create(outNormals, &status) : MObject()},
    };
    if (!status) {
        TRELIX_REPORT(status, "MFnData::create");
        return status;
    }
    for (const auto& [attr, value] : outputs) {
        MDataHandle handle = data.outputValue(*attr, &status);
        if (!status) {
            TRELIX_REPORT(status, "MDataBlock::outputValue");
            return status;
        }
        handle.setMObject(value);
        // Marking all three clean lets Maya serve the other two outputs without running this
        // again.
        handle.setClean();
    }
    return MS::kSuccess;
}

// Computes the world-space vectors a handle needs and returns whether the slot is switched on.
// Null outputs are skipped, so callers pay just for what they ask for. With `useAngle` false the
// slot's angle is taken as zero, giving directions that depend on the curve frame alone.
bool CurveAttrManip::getSampleData(MPoint* point, MVector* tangent, MVector* normal, MVector* side, unsigned slot,
                                   bool useAngle) const {
    const Internals& in = *m_internals;
    const MObject self = thisMObject();
    const bool active = MPlug(self, inToggleValues).elementByLogicalIndex(slot).asBool();
    const double end = in.frames.empty() ? 0.0 : in.frames.sampleParams.back();
    // A switched-off slot is placed at the end of the curve whatever parameter it stores, which
    // gathers the unused toggles in one spot. With no frames the parameter falls back to 0.
    const double Z = active ? MPlug(self, inParamValues).elementByLogicalIndex(slot).asDouble() : end;
    const WorldCurve world(in.curvePath);
    double v[3];
    if (point) {
        in.frames.positionAtParam(world, Z, v);
        *point = MPoint(v[0], v[1], v[2]);
    }
    if (tangent) {
        in.frames.tangentAtParam(world, Z, v);
        *tangent = MVector(v[0], v[1], v[2]);
    }
    if (normal || side) {
        const double A =
            useAngle ? MPlug(self, inAngleValues).elementByLogicalIndex(slot).asMAngle().asRadians() : 0.0;
        double t[3], r[3], b[3];
        in.frames.frameAtParam(world, Z, t, r, b);
        if (normal) {
            orvo::trelix::NormalAtAngle(v, r, b, A);
            *normal = MVector(v[0], v[1], v[2]);
        }
        if (side) {
            orvo::trelix::SideAtAngle(v, r, b, A);
            *side = MVector(v[0], v[1], v[2]);
        }
    }
    return active;
}

// The plug's own value, without the display scale from `inRadiusScale`.
double CurveAttrManip::getSampleRadius(unsigned slot) const {
    return MPlug(thisMObject(), inRadiusValues).elementByLogicalIndex(slot).asDouble();
}

namespace {

/// The slot whose child manipulator owns `index`, searched from the cursor with wrap-around; the
/// cursor stays on a match and comes back to where it began on a miss.
template <typename IndexOf>
bool FindSlot(std::vector<EditSlot>& slots, std::uint32_t& cursor, unsigned index, IndexOf indexOf) {
    // With four slots and the cursor at 2, the order tried is 2, 3, 0, 1. Starting at the last
    // match makes repeated queries for the same slot cheap. The number of tries is capped at the
    // slot count, so an unknown index ends the loop, and an empty list returns false immediately.
    const std::uint32_t count = std::uint32_t(slots.size());
    for (std::uint32_t tries = 0; tries < count; ++tries) {
        if (cursor >= count) cursor = 0;
        if (indexOf(slots[cursor]) == index) return true;
        cursor = cursor + 1 == count ? 0 : cursor + 1;
    }
    return false;
}

}  // namespace

// Places the toggle and, as a side effect, updates the slot's other handles: their visibility
// follows the toggle, and the circle and radius handle take the current scale. This is how
// switching a slot on brings its handles into view.
MManipData CurveAttrManip::plugToManipTogglePos(unsigned index) {
    Internals& in = *m_internals;
    if (!FindSlot(in.editSlots, in.editCursor, index,
                  [](EditSlot& s) { return MFnToggleManip(s.toggleManip).startPointIndex(); }))
        return MManipData(MObject::kNullObj);
    const unsigned slot = in.editCursor;
    EditSlot& edit = in.editSlots[slot];
    MPoint point;
    MVector tangent, normal;
    const bool active = getSampleData(&point, &tangent, &normal, nullptr, slot, true);
    MFnPointOnSurfaceManip(edit.paramManip).setVisible(active);
    MFnDistanceManip fnRadius(edit.radiusManip);
    fnRadius.setVisible(active);
    MFnCircleSweepManip fnAngle(edit.angleManip);
    fnAngle.setVisible(active);
    // Off slots sit one tangent vector past the end of the curve, clear of the samples being
    // edited.
    if (!active) return Triple(point + tangent);
    const double s = MPlug(thisMObject(), inRadiusScale).asDouble();
    const double rr = getSampleRadius(slot);
    // The radius value stays in its own units while the handles are drawn scaled. With s = 0.5 and
    // a radius of 2, the circle has radius 1 and the toggle sits 1 unit from the curve point, on
    // the side opposite the normal.
    fnAngle.setRadius(s * rr);
    fnRadius.setScalingFactor(s);
    return Triple(point - s * rr * normal);
}

namespace {

/// The slot that owns `index` by the kind of index `indexOf` reads, then `value` of that slot; the
/// null object when no slot owns it.
template <typename IndexOf, typename Value>
MManipData SlotValue(std::vector<EditSlot>& slots, std::uint32_t& cursor, unsigned index, IndexOf indexOf,
                     Value value) {
    // Shared by the five callbacks below, which differ in the index they compare and the value
    // they return. On a match the cursor is the slot number, so it is passed on directly.
    if (!FindSlot(slots, cursor, index, indexOf)) return MManipData(MObject::kNullObj);
    return value(cursor);
}

}  // namespace

MManipData CurveAttrManip::plugToManipRadiusPos(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnDistanceManip(s.radiusManip).startPointIndex(); },
        [&](unsigned slot) {
            MPoint point;
            getSampleData(&point, nullptr, nullptr, nullptr, slot, true);
            return Triple(point);
        });
}

MManipData CurveAttrManip::plugToManipRadiusDir(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnDistanceManip(s.radiusManip).directionIndex(); },
        [&](unsigned slot) {
            // The side vector is taken with the angle applied, so the radius handle swings around
            // the curve as the angle changes.
            MVector side;
            getSampleData(nullptr, nullptr, nullptr, &side, slot, true);
            return Triple(side);
        });
}

MManipData CurveAttrManip::plugToManipCirclePos(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnCircleSweepManip(s.angleManip).centerIndex(); },
        [&](unsigned slot) {
            MPoint point;
            getSampleData(&point, nullptr, nullptr, nullptr, slot, true);
            return Triple(point);
        });
}

MManipData CurveAttrManip::plugToManipCircleNormal(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnCircleSweepManip(s.angleManip).axisIndex(); },
        [&](unsigned slot) {
            // The circle lies across the curve, so its axis is the curve's tangent at the sample.
            MVector tangent;
            getSampleData(nullptr, &tangent, nullptr, nullptr, slot, true);
            return Triple(tangent);
        });
}

// The circle's start and end do not turn with the angle: the point minus r and minus b.
MManipData CurveAttrManip::plugToManipCircleStart(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnCircleSweepManip(s.angleManip).startCircleIndex(); },
        [&](unsigned slot) {
            MPoint point;
            MVector normal;
            // The final `false` leaves the angle out. If the start turned with the angle, the
            // sweep would be measured from a moving reference.
            getSampleData(&point, nullptr, &normal, nullptr, slot, false);
            return Triple(point + normal);
        });
}

MManipData CurveAttrManip::plugToManipCircleEnd(unsigned index) {
    return SlotValue(
        m_internals->editSlots, m_internals->editCursor, index,
        [](EditSlot& s) { return MFnCircleSweepManip(s.angleManip).endCircleIndex(); },
        [&](unsigned slot) {
            MPoint point;
            MVector side;
            getSampleData(&point, nullptr, nullptr, &side, slot, false);
            return Triple(point + side);
        });
}

// Converts a dragged parameter handle into a curve parameter. The u value is dropped because it
// merely runs across the ribbon, from the curve to its offset row; v is the parameter. A handle at
// (0.3, 2.5) gives 2.5.
MManipData CurveAttrManip::manipToPlugParamValue(unsigned index) {
    for (EditSlot& slot : m_internals->editSlots) {
        if (slot.paramConversionIndex != index) continue;
        double u = 0.0, v = 0.0;
        MFnPointOnSurfaceManip(slot.paramManip).getParameters(u, v);
        return MManipData(v);
    }
    // Reached when no slot registered this index; the plug then receives 0.
    return MManipData(0.0);
}
