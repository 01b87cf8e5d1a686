// The coil node's per-curve arrays, the curves' own coil attributes, their connection and migration, and
// the readers of the connected values.
#include "YmMavoCoilProps.h"

#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnCompoundAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNumericAttribute.h>
#include <maya/MFnNumericData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>

#include <cmath>
#include <vector>

#include "YCoilCurve.h"

namespace {

// Names the source in the errors that COIL_CHECK reports through pAPIerror.
const char* const kThisFile = "src/maya/tools/coil/YmMavoCoilProps";

// Evaluates its argument once, reports a failure and returns it from the enclosing function, so it
// fits only functions that return MStatus. The do/while shell makes it a single statement; the
// unbraced if/else in connectCurve relies on that.
#define COIL_CHECK(status)                              \
    do {                                                \
        const MStatus coilStatus_ = (status);           \
        if (!coilStatus_) {                             \
            coilStatus_.pAPIerror(kThisFile, __LINE__); \
            return coilStatus_;                         \
        }                                               \
    } while (false)

// The default and the hard limits of one child attribute. Integer children use the same record,
// with whole values held as doubles.
struct ChildSpec {
    double value;
    double min, max;  // NaN: none
};

// NaN marks a missing limit because 0 is a real limit for several children. NaN compares unequal
// even to itself, so the test must be std::isnan and not ==.
constexpr double kNone = NAN;
// Indexed in step with kCoilPropertyNames, and getCoilProperties reads the children by the same
// positions. Entry 5, for instance, is RootPhase: default 0, held within -1 and 1. Entry 1,
// NaturalPitch, has no limits, so it may go negative. Reordering here means reordering the names
// and that reader too.
const ChildSpec kChildSpecs[kCoilPropertyCount] = {
    {1.0, 0.0, kNone}, {1.0, kNone, kNone}, {0.065, 0.0, kNone},   {8.0, 0.0, kNone},
    {4.0, 0.0, kNone}, {0.0, -1.0, 1.0},    {0.0, 0.0, kNone},     {0.0, 0.0, 5.0},
    {0.0, 0.0, 1.0},   {0.0, 0.0, kNone},   {32.0, 10.0, 10000.0}, {1.0, 0.0, 10.0}};

// The node keeps none of the per-curve values (they come through connections from the curves, which
// keep them); the curves store theirs.
enum class Side { Node, Curve };

// Builds one child from its table entry. On failure the caller must go by `status`, not by the
// returned object.
MObject makeChild(std::size_t k, Side side, MStatus& status) {
    MFnNumericAttribute n;
    const MFnNumericData::Type type = yCoilPropertyIsInt(k) ? MFnNumericData::kInt : MFnNumericData::kDouble;
    MObject a = n.create(kCoilPropertyNames[k], "", type, kChildSpecs[k].value, &status);
    if (!status) return a;
    if (!std::isnan(kChildSpecs[k].min)) n.setMin(kChildSpecs[k].min);
    if (!std::isnan(kChildSpecs[k].max)) n.setMax(kChildSpecs[k].max);
    n.setWritable(true);
    n.setStorable(side == Side::Curve);
    if (side == Side::Curve) n.setKeyable(true);
    return a;
}

// The twelve children, then the compound over them; the handles go to `handles` (compound first) when
// given.
MObject makeCoilPropsCompound(Side side, MObject* handles, MStatus& status) {
    // The children are made before the compound, so a failure among them ends the work with a null
    // object and no half-built compound.
    MObject children[kCoilPropertyCount];
    for (std::size_t k = 0; k < kCoilPropertyCount; ++k) {
        children[k] = makeChild(k, side, status);
        if (!status) return MObject::kNullObj;
    }
    MFnCompoundAttribute c;
    MObject compound = c.create("CoilProperties", "", &status);
    if (!status) return MObject::kNullObj;
    for (const MObject& child : children) {
        // The order of these calls fixes each child's index in the compound. connectCurve depends
        // on it when it writes property k through child(k).
        status = c.addChild(child);
        if (!status) return MObject::kNullObj;
    }
    c.setWritable(true);
    c.setStorable(side == Side::Curve);
    if (side == Side::Node) {
        // On the node the compound is an array with one element per curve. kDelete removes an
        // element when its connection is broken, so the logical indices can have gaps and readers
        // must look elements up by logical index.
        c.setArray(true);
        c.setHidden(true);
        c.setDisconnectBehavior(MFnAttribute::kDelete);
    }
    // initialize passes m_attrs + 2 here, so the compound lands in slot 2 and child k in slot 3 +
    // k. Curve-side callers pass null and find the attributes by name instead.
    if (handles) {
        handles[0] = compound;
        for (std::size_t k = 0; k < kCoilPropertyCount; ++k) handles[1 + k] = children[k];
    }
    return compound;
}

// There is no default data object, so a curve whose samples were never set has no array to read.
// getCoilScalingSamples treats that case as an empty sample list.
MObject makeSamplesAttr(Side side, MStatus& status) {
    MFnTypedAttribute t;
    MObject a = t.create("CoilScalingSamples", "", MFnData::kDoubleArray, MObject::kNullObj, &status);
    if (!status) return a;
    t.setWritable(true);
    t.setStorable(side == Side::Curve);
    if (side == Side::Node) {
        t.setArray(true);
        t.setHidden(true);
        t.setDisconnectBehavior(MFnAttribute::kDelete);
    }
    return a;
}

// Adds `attr` to the curve through the modifier (run at once) or directly.
MStatus addToCurve(MFnDependencyNode& fn, const MObject& attr, MDGModifier* modifier) {
    // The addition has to be executed now, because curvePlug looks the attribute up by name
    // straight afterwards. doIt also executes whatever the caller queued earlier in the same
    // modifier, such as the inCurve connection from connectCurve.
    if (modifier) {
        MStatus s = modifier->addAttribute(fn.object(), attr);
        if (!s) return s;
        return modifier->doIt();
    }
    return fn.addAttribute(attr);
}

// Finds one of the two curve attributes by name and adds it first when it is missing. Presence is
// judged by name alone: an existing CoilProperties in an older layout is returned as it stands,
// which is why connectCurve migrates it before asking for the plug.
MStatus curvePlug(MPlug& plug, MObject& curve, MDGModifier* modifier, bool properties) {
    MStatus status;
    // Attaching the function set serves as the type test; an object that is not a NURBS curve
    // fails here, before anything is added to it.
    MFnNurbsCurve curveFn(curve, &status);
    COIL_CHECK(status);
    MFnDependencyNode fn(curve, &status);
    COIL_CHECK(status);
    const char* name = properties ? "CoilProperties" : "CoilScalingSamples";
    if (!fn.hasAttribute(name)) {
        const MObject attr = properties ? makeCoilPropsCompound(Side::Curve, nullptr, status)
                                        : makeSamplesAttr(Side::Curve, status);
        COIL_CHECK(status);
        COIL_CHECK(addToCurve(fn, attr, modifier));
    }
    plug = fn.findPlug(name, true, &status);
    COIL_CHECK(status);
    return MStatus::kSuccess;
}

// The numeric, non-array children of a compound plug as the migration reads them; `numeric` marks,
// per child, whether it was one.
void readChildren(const MPlug& compound, std::vector<YCoilPropertyChild>& children,
                  std::vector<bool>& numeric) {
    // Both vectors gain one entry per child, numeric or not, so index i means the same child in
    // each. A child that is not numeric keeps only its name.
    const unsigned count = compound.numChildren();
    for (unsigned i = 0; i < count; ++i) {
        const MPlug child = compound.child(i);
        MStatus status;
        MFnNumericAttribute n(child.attribute(), &status);
        YCoilPropertyChild c;
        c.name = MFnAttribute(child.attribute()).name().asChar();
        // The status test comes first so that unitType is asked only of a function set that
        // attached.
        const bool isNumeric = status && !child.isArray() && n.unitType() != MFnNumericData::kInvalid;
        if (isNumeric) {
            const MFnNumericData::Type type = n.unitType();
            c.kind = type == MFnNumericData::kDouble ? YCoilPropertyChild::Double
                     : type == MFnNumericData::kInt  ? YCoilPropertyChild::Int
                                                     : YCoilPropertyChild::OtherNumeric;
            // The exact Maya type is kept beside the coarser kind, so that connectCurve can
            // recreate a leftover attribute with the type it had.
            c.hostType = int(type);
            // Integer children are read as doubles as well; a 32-bit int fits a double exactly.
            c.value = child.asDouble();
        }
        children.push_back(c);
        numeric.push_back(isNumeric);
    }
}

// Asks for the array only once the plug is known to be an element, since no other plug has one.
bool isElementOf(const MPlug& plug, const MObject& array) {
    return plug.isElement() && plug.array().attribute() == array;
}

}  // namespace

// Fifteen handles: slots 0 to 2 hold the three arrays, slots 3 to 14 the twelve children. The
// object owns this block, so a copy would delete it twice; the class forbids copying.
CoilPropsAttr::CoilPropsAttr() : m_attrs(new MObject[3 + kCoilPropertyCount]) {}
CoilPropsAttr::~CoilPropsAttr() {
    delete[] m_attrs;
}

const MObject& CoilPropsAttr::inCurve() const {
    return m_attrs[0];
}
const MObject& CoilPropsAttr::scalingSamples() const {
    return m_attrs[1];
}
const MObject& CoilPropsAttr::properties() const {
    return m_attrs[2];
}

// Fills the handle slots that all other methods read, so it must succeed before any of them is
// used.
MStatus CoilPropsAttr::initialize() {
    MStatus status;
    MFnTypedAttribute t;
    m_attrs[0] = t.create("inCurve", "", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    COIL_CHECK(status);
    t.setArray(true);
    t.setHidden(true);
    t.setWritable(true);
    // The geometry comes from the connected curve, so the node has nothing of its own to save with
    // the scene.
    t.setStorable(false);
    t.setDisconnectBehavior(MFnAttribute::kDelete);
    COIL_CHECK(MPxNode::addAttribute(m_attrs[0]));
    m_attrs[1] = makeSamplesAttr(Side::Node, status);
    COIL_CHECK(status);
    COIL_CHECK(MPxNode::addAttribute(m_attrs[1]));
    makeCoilPropsCompound(Side::Node, m_attrs + 2, status);
    COIL_CHECK(status);
    // Adding the compound brings its children with it; they need no addAttribute calls of their
    // own.
    COIL_CHECK(MPxNode::addAttribute(m_attrs[2]));
    return MStatus::kSuccess;
}

MStatus GetCurveCoilPropsPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return curvePlug(plug, curve, modifier, true);
}

MStatus GetCurveCoilScalingSamplesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier) {
    return curvePlug(plug, curve, modifier, false);
}

// With elements 0, 1 and 3 connected, `after` = ~0u wraps to 0 and the search stops at 2; `after`
// = 2 starts at 3 and stops at 4. Passing each result back in yields successive free indices.
unsigned CoilPropsAttr::getNextFreePlugIdx(MObject node, unsigned after) const {
    const MPlug array(node, inCurve());
    unsigned index = after + 1u;
    // Connected elements exist, so the search ends within their count of steps.
    while (array.elementByLogicalIndex(index).isConnected()) ++index;
    return index;
}

// Tests the curve, queues its geometry, then its samples, then migrates and connects its settings.
// Refusals up to the connection test return quietly and leave the modifier untouched. A later
// failure returns with the steps so far still in the modifier; nothing is undone here.
MStatus CoilPropsAttr::connectCurve(MObject curve, MObject node, unsigned index,
                                    MDGModifier& modifier) const {
    MStatus status;
    MFnDependencyNode curveFn(curve, &status);
    if (!status) return status;
    const MPlug worldSpace = curveFn.findPlug("worldSpace", true, &status);
    if (!status || !worldSpace.isArray()) return MStatus::kFailure;
    // worldSpace has one element per instance of the shape, and the first instance is the one that
    // feeds the node.
    const MPlug source = worldSpace.elementByLogicalIndex(0, &status);
    if (!status) return status;
    // A curve whose geometry already feeds a plug (this node or any other) is not taken.
    if (source.isConnected()) return MStatus::kFailure;

    // The same logical index is used for all three arrays. The readers rely on this to pair a
    // curve with its settings and samples.
    COIL_CHECK(modifier.connect(source, MPlug(node, inCurve()).elementByLogicalIndex(index)));

    MPlug samples;
    COIL_CHECK(GetCurveCoilScalingSamplesPlug(samples, curve, &modifier));
    COIL_CHECK(modifier.connect(samples, MPlug(node, scalingSamples()).elementByLogicalIndex(index)));

    // An older layout of the settings is rebuilt in the current one, keeping the values whose names
    // survive; the others come back as attributes of their own, with their values.
    const MPlug old = curveFn.findPlug("CoilProperties", true, &status);
    // A curve without the compound fails the lookup and skips the migration; the call after this
    // block then creates the compound with its defaults.
    if (status && old.isCompound()) {
        std::vector<YCoilPropertyChild> children;
        std::vector<bool> numeric;
        readChildren(old, children, numeric);
        // A curve already in the current layout is left alone, so its values and any connections
        // to them survive.
        if (!yCoilPropertiesCurrent(children, numeric)) {
            std::vector<YCoilPropertyChild> kept;
            for (std::size_t i = 0; i < children.size(); ++i)
                if (numeric[i]) kept.push_back(children[i]);
            // Only the numeric children take part. Their values were copied out above, because
            // removing the old compound destroys them.
            const YCoilPropertyMigration migration = yCoilMigrateProperties(kept);
            // The removal must be executed before the new compound is requested. Both have the
            // same name, so curvePlug would otherwise find the old attribute and add nothing.
            COIL_CHECK(modifier.removeAttribute(curve, old.attribute()));
            COIL_CHECK(modifier.doIt());
            MPlug current;
            COIL_CHECK(GetCurveCoilPropsPlug(current, curve, &modifier));
            // Properties the old layout did not have are skipped and keep the defaults from
            // kChildSpecs.
            for (std::size_t k = 0; k < kCoilPropertyCount; ++k) {
                if (!migration.has[k]) continue;
                const MPlug child = current.child(unsigned(k));
                // Each child is written by its own type. The cast to int drops any fraction, so
                // 40.7 would be stored as 40.
                if (yCoilPropertyIsInt(k))
                    COIL_CHECK(modifier.newPlugValueInt(child, int(migration.value[k])));
                else
                    COIL_CHECK(modifier.newPlugValueDouble(child, migration.value[k]));
            }
            // The old value is passed as the new attribute's default, so the curve shows it
            // without a separate step to set it.
            for (const YCoilPropertyChild& left : migration.leftovers) {
                MFnNumericAttribute n;
                const MObject attr =
                    n.create(left.name.c_str(), "", MFnNumericData::Type(left.hostType), left.value, &status);
                COIL_CHECK(status);
                COIL_CHECK(modifier.addAttribute(curve, attr));
            }
            // Applies the values and leftovers before the settings are connected below.
            COIL_CHECK(modifier.doIt());
        }
    }

    MPlug props;
    // Fetches the plug afresh, since `old` may refer to an attribute that has just been removed.
    // The connection that follows is only queued, so the caller still has to run the modifier.
    COIL_CHECK(GetCurveCoilPropsPlug(props, curve, &modifier));
    COIL_CHECK(modifier.connect(props, MPlug(node, properties()).elementByLogicalIndex(index)));
    return MStatus::kSuccess;
}

// Only queues the three disconnections; the caller runs them. The attributes stay on the curve, so
// its settings are still there if it is connected again.
MStatus CoilPropsAttr::disconnectCurve(MObject curve, MObject node, unsigned index,
                                       MDGModifier& modifier) const {
    MStatus status;
    MPlug props;
    // No modifier is passed because a connected curve already has the attribute and the call
    // merely looks it up. The same holds for the samples below.
    COIL_CHECK(GetCurveCoilPropsPlug(props, curve, nullptr));
    COIL_CHECK(modifier.disconnect(props, MPlug(node, properties()).elementByLogicalIndex(index)));
    MPlug samples;
    COIL_CHECK(GetCurveCoilScalingSamplesPlug(samples, curve, nullptr));
    COIL_CHECK(modifier.disconnect(samples, MPlug(node, scalingSamples()).elementByLogicalIndex(index)));
    MFnDependencyNode curveFn(curve, &status);
    COIL_CHECK(status);
    const MPlug worldSpace = curveFn.findPlug("worldSpace", true, &status);
    if (!status || !worldSpace.isArray()) return MStatus::kFailure;
    COIL_CHECK(modifier.disconnect(worldSpace.elementByLogicalIndex(0),
                                   MPlug(node, inCurve()).elementByLogicalIndex(index)));
    return MStatus::kSuccess;
}

MArrayDataHandle CoilPropsAttr::getInputCurveHandle(MDataBlock& block) const {
    return block.inputArrayValue(inCurve());
}

// Translates a dense position into a sparse logical index. With elements at 0, 2 and 5, position 1
// gives 2 and position 3 gives -1.
int CoilPropsAttr::getCurvePlugIdx(MDataBlock& block, unsigned position) const {
    MArrayDataHandle curves = block.inputArrayValue(inCurve());
    if (position >= curves.elementCount()) return -1;
    if (!curves.jumpToArrayElement(position)) return -1;
    return int(curves.elementIndex());
}

bool CoilPropsAttr::getCoilCurveData(YDiscreteCoils::CurveData& out, MDataBlock& block,
                                     unsigned index) const {
    MArrayDataHandle curves = block.inputArrayValue(inCurve());
    // jumpToElement takes a logical index, unlike jumpToArrayElement in getCurvePlugIdx, which
    // takes a position.
    if (!curves.jumpToElement(index)) return false;
    // The worldSpace data carries the curve's matrix, and this call returns the curve with that
    // matrix applied. Reading the points in object space below therefore gives world positions;
    // kWorld would need a DAG path, which plain curve data does not have.
    const MObject data = curves.inputValue().asNurbsCurveTransformed();
    MStatus status;
    MFnNurbsCurve fn(data, &status);
    if (!status) return false;
    MPointArray cvs;
    MDoubleArray knots;
    // Both reads must succeed before `out` is touched, so a false return leaves the caller's
    // record as it was.
    if (!fn.getCVs(cvs, MSpace::kObject) || !fn.getKnots(knots)) return false;
    out.cvs.resize(cvs.length());
    for (unsigned i = 0; i < cvs.length(); ++i)
        out.cvs[i] = Yvec4<double>(cvs[i].x, cvs[i].y, cvs[i].z, cvs[i].w);
    // Knots stay in Maya's convention, with count = CVs + degree - 1: a cubic with 8 CVs has 10
    // knots, two fewer than the common textbook form.
    out.knots.resize(knots.length());
    for (unsigned i = 0; i < knots.length(); ++i) out.knots[i] = knots[i];
    out.degree = fn.degree();
    return true;
}

// Returns false only when the curve has no settings element at this index, and then leaves `out`
// unchanged.
bool CoilPropsAttr::getCoilProperties(YDiscreteCoils::CoilProperties& out, MDataBlock& block,
                                      unsigned index) const {
    MArrayDataHandle all = block.inputArrayValue(properties());
    if (!all.jumpToElement(index)) return false;
    MDataHandle h = all.inputValue();
    // The targets follow the order of children 0 to 8; exchanging two entries would silently
    // exchange two properties.
    double* doubles[] = {&out.NaturalRadius,      &out.NaturalPitch,      &out.LinearMassDensity,
                         &out.BendingStiffness,   &out.TwistingStiffness, &out.RootPhase,
                         &out.RootBlendingLength, &out.Heterogeneity,     &out.PerversionDensity};
    for (std::size_t k = 0; k < 9; ++k) *doubles[k] = h.child(m_attrs[3 + k]).asDouble();
    // Data handles do not convert between types, so children 9 and 10 must be the ones makeChild
    // creates as ints and the rest must be doubles.
    out.Seed = h.child(m_attrs[3 + 9]).asInt();
    // A negative count read from a scene is no count: the solve refuses it with its reason.
    const int samples = h.child(m_attrs[3 + 10]).asInt();
    // A stored -5 becomes 0 here; a bare cast would turn it into 4294967291 samples.
    out.NumSamples = samples > 0 ? std::uint32_t(samples) : 0u;
    out.OutputCVDensity = h.child(m_attrs[3 + 11]).asDouble();
    return true;
}

bool CoilPropsAttr::getCoilScalingSamples(YDiscreteCoils::PropScaleSamples& out, MDataBlock& block,
                                          unsigned index) const {
    MArrayDataHandle all = block.inputArrayValue(scalingSamples());
    if (!all.jumpToElement(index)) return false;
    MStatus status;
    MFnDoubleArrayData fn(all.inputValue().data(), &status);
    // A missing array is a valid state, meaning no scaling. The lists are cleared so no samples
    // from an earlier curve linger, and the result is still true; false is kept for an absent
    // element.
    if (!status) {
        out.scales.clear();
        out.params.clear();
        return true;
    }
    const MDoubleArray array = fn.array();
    std::vector<double> values(array.length());
    for (unsigned i = 0; i < array.length(); ++i) values[i] = array[i];
    YDiscreteCoils::ReadPropScaleSamples(values.data(), values.size(), out);
    return true;
}

// Leaves `index` and `kind` untouched when it returns false, as it does for a whole array or a
// foreign plug. A dirty child of CoilProperties[3] gives index 3 and kind 2. The kinds are
// separate bits, so several can be combined in one mask per curve.
bool CoilPropsAttr::checkDirtyPlug(unsigned& index, unsigned& kind, const MPlug& plug) const {
    // A child of the settings compound is not an element itself; its parent is, and that carries
    // the logical index.
    const MPlug p = plug.isChild() ? plug.parent() : plug;
    if (!p.isElement()) return false;
    unsigned k = 0;
    if (isElementOf(p, inCurve()))
        k = CurveInput;
    else if (isElementOf(p, properties()))
        k = PropertiesInput;
    else if (isElementOf(p, scalingSamples()))
        k = SamplesInput;
    else
        return false;
    index = p.logicalIndex();
    kind = k;
    return true;
}
