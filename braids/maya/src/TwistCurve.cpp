/*
 * Turns pairs of source and twist curves into sampled normals along the source curve, and builds
 * and connects new twist curves. A set of array attributes on a node ties this together: element i
 * of the source and twist inputs yields element i of the normal values and parameters, so one
 * logical index runs through dirtying, computing and connecting. `initialize` has to fill the
 * attribute objects before the other members use them. Scene edits go through a modifier supplied
 * by the caller, which can therefore undo them.
 */
#include "TwistCurve.h"

#include <algorithm>
#include <vector>

#include <maya/MArrayDataHandle.h>
#include <maya/MDGModifier.h>
#include <maya/MDagModifier.h>
#include <maya/MDagPath.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MDoubleArray.h>
#include <maya/MEvaluationManager.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnDoubleArrayData.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnNurbsCurveData.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPoint.h>
#include <maya/MPointArray.h>
#include <maya/MPxNode.h>
#include <maya/MStringArray.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaBraidUtils.h"
#include "core/CurveGenerator.h"

namespace {

constexpr unsigned kOwnsSourceCurves = 0x1;
// Marks a plug that is the whole array and not one of its elements. Adding 1 to it would wrap to
// 0, so it has to be tested before any index arithmetic.
constexpr unsigned kNoIndex = 0xFFFFFFFFu;
const char* const kTwistedCurvePath = "twistedCurvePath";

/// A typed array attribute of the set: empty short name, not storable, deleted on disconnect.
MStatus CreateArray(MObject& attr, const char* name, MFnData::Type type, bool writable) {
    MStatus status;
    MFnTypedAttribute fn;
    attr = fn.create(name, "", type, MObject::kNullObj, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnTypedAttribute::create");
        return status;
    }
    fn.setArray(true);
    // Values come from connections or from `compute`, so they are not saved with the scene.
    fn.setStorable(false);
    fn.setWritable(writable);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    status = MPxNode::addAttribute(attr);
    if (!status) TRELIX_REPORT(status, "MPxNode::addAttribute");
    return status;
}

/// The point in Cartesian form.
MPoint Cartesian(const MPoint& p) { return p.w != 1.0 && p.w != 0.0 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : p; }

}  // namespace

// Splits each non-empty knot span into `s` equal steps and adds the end of the curve. For degree
// 3, knots 0,0,0,1,2,2,2 and `s` = 2, there are 7 - 6 + 1 = 2 spans and the result is 0, 0.5, 1,
// 1.5, 2. The result is empty if `s` is 0, the degree is below 1 or there are fewer knots than the
// degree.
void ComputeNormalSampleParams(MDoubleArray& params, const MFnNurbsCurve& curve, unsigned int s) {
    const int d = curve.degree();
    const int k = curve.numKnots();
    const int m = std::max(k - 2 * d + 1, 0);
    if (s == 0 || d < 1 || k < d) {
        params.setLength(0);
        return;
    }
    // Room for the case where no span is empty; the real length is set at the end.
    params.setLength(static_cast<unsigned>(m) * s + 1);
    // In Maya's knot layout the curve's range starts at knot `d - 1`, so the loop takes the span
    // ends from knot `d` onwards.
    double previous = curve.knot(static_cast<unsigned>(d - 1));
    unsigned at = 0;
    for (int j = d; j < d + m; ++j) {
        const double knot = curve.knot(static_cast<unsigned>(j));
        // A repeated knot encloses an empty span, which would only add the same parameter `s`
        // times.
        if (knot == previous) continue;
        const double step = (knot - previous) / s;
        double value = previous;
        for (unsigned q = 0; q < s; ++q) {
            params[at++] = value;
            value += step;
        }
        // Each span restarts from its exact knot, so rounding from the repeated additions does not
        // carry into the next span.
        previous = knot;
    }
    params[at++] = previous;
    params.setLength(at);
}

// Records `path` in a string attribute on the twist curve, adding the attribute on first use. With
// a modifier the edits go through it and can be undone by its owner; with null they are made
// directly and leave no undo record.
MStatus UpdateSrcCurvePath(MObject& twistCurve, const MString& path, MDGModifier* modifier) {
    MStatus status;
    MFnDependencyNode fn(twistCurve, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::MFnDependencyNode");
        return status;
    }
    MPlug plug;
    if (fn.hasAttribute(kTwistedCurvePath)) {
        plug = fn.findPlug(kTwistedCurvePath, false, &status);
    } else {
        MFnTypedAttribute fnAttr;
        MObject attribute = fnAttr.create(kTwistedCurvePath, "", MFnData::kString, MObject::kNullObj, &status);
        if (!status) return status;
        fnAttr.setStorable(true);
        fnAttr.setWritable(true);
        fnAttr.setKeyable(true);
        if (modifier) {
            // The addition has to be executed here, because `findPlug` below finds the attribute
            // only once it exists on the node.
            if (!(status = modifier->addAttribute(twistCurve, attribute)) || !(status = modifier->doIt())) return status;
        } else if (!(status = fn.addAttribute(attribute))) {
            return status;
        }
        plug = fn.findPlug(kTwistedCurvePath, false, &status);
    }
    if (!status) return status;
    if (!modifier) return plug.setString(path);
    if (!(status = modifier->newPlugValueString(plug, path))) return status;
    return modifier->doIt();
}

// Given a pointer, the set shares the caller's source attribute, which must outlive it and be
// created by the caller. Given null, it allocates its own, and the flag makes `initialize` create
// the attribute and the destructor free it.
TwistCurveNodeAttr::TwistCurveNodeAttr(MObject* sourceCurves)
    : m_sourceCurves(sourceCurves ? sourceCurves : new MObject), m_flags(sourceCurves ? 0u : kOwnsSourceCurves) {}

TwistCurveNodeAttr::~TwistCurveNodeAttr() {
    if (m_flags & kOwnsSourceCurves) delete m_sourceCurves;
}

// Inputs are writable and outputs are not. No `attributeAffects` is declared here, so the
// dependency of the outputs on the inputs is expressed by `setDependentsDirty`.
MStatus TwistCurveNodeAttr::initialize() {
    MStatus status;
    if ((m_flags & kOwnsSourceCurves) && !(status = CreateArray(*m_sourceCurves, "inSrcCurves", MFnData::kNurbsCurve, true)))
        return status;
    if (!(status = CreateArray(m_twistCurves, "inTwistCurves", MFnData::kNurbsCurve, true))) return status;
    if (!(status = CreateArray(m_normalValues, "outNormalValues", MFnData::kVectorArray, false))) return status;
    return CreateArray(m_normalParams, "outNormalParams", MFnData::kDoubleArray, false);
}

// A change of `inTwistCurves[2]` marks both output arrays and element 2 of each, leaving other
// elements alone. A change of a whole input array marks the elements up to the shorter output
// count. Plugs of other attributes return `kFailure` with `affected` untouched.
MStatus TwistCurveNodeAttr::setDependentsDirty(const MPlug& plug, MPlugArray& affected, const MObject& node) const {
    MPlug taken = plug;
    unsigned index = kNoIndex;
    if (taken.isElement()) {
        index = taken.logicalIndex();
        taken = taken.array();
    }
    const MObject attribute = taken.attribute();
    if (attribute != *m_sourceCurves && attribute != m_twistCurves) return MS::kFailure;
    // While Maya builds its evaluation graph, an output without connected elements is left out,
    // which keeps unused outputs from adding dependencies. At other times both outputs are marked.
    const bool constructing = MEvaluationManager::graphConstructionActive();
    const MPlug values(node, m_normalValues), params(node, m_normalParams);
    const bool valuesEligible = !constructing || values.numConnectedElements() != 0;
    const bool paramsEligible = !constructing || params.numConnectedElements() != 0;
    if (valuesEligible) affected.append(values);
    if (paramsEligible) affected.append(params);
    unsigned first = index, last = index == kNoIndex ? 0 : index + 1;
    if (index == kNoIndex) {
        first = 0;
        last = std::min(values.numElements(), params.numElements());
    }
    for (unsigned i = first; i < last; ++i) {
        MStatus status;
        if (valuesEligible) {
            MPlug element = values.elementByLogicalIndex(i, &status);
            if (status) affected.append(element);
        }
        if (paramsEligible) {
            MPlug element = params.elementByLogicalIndex(i, &status);
            if (status) affected.append(element);
        }
    }
    return MS::kSuccess;
}

// Works on one element at a time: whole-array plugs and attributes other than the two outputs
// return `kFailure`.
MStatus TwistCurveNodeAttr::compute(const MPlug& plug, MDataBlock& data) const {
    if (!plug.isElement()) return MS::kFailure;
    const MObject array = plug.array().attribute();
    const unsigned index = plug.logicalIndex();
    if (array == m_normalValues)
        updateNormalValues(data, index);
    else if (array == m_normalParams)
        updateNormalParams(data, index);
    else
        return MS::kFailure;
    data.setClean(plug);
    return MS::kSuccess;
}

// Needs only the source curve. Its untransformed form is enough, because knot parameters do not
// depend on the space the CVs are in.
MStatus TwistCurveNodeAttr::updateNormalParams(MDataBlock& data, unsigned int index) const {
    MStatus status;
    MArrayDataHandle sources = data.inputArrayValue(*m_sourceCurves, &status);
    if (!status) return status;
    MArrayDataHandle outputs = data.outputArrayValue(m_normalParams, &status);
    if (!status) return status;
    if (!(status = sources.jumpToElement(index))) return status;
    if (!(status = outputs.jumpToElement(index))) return status;
    MDataHandle source = sources.inputValue(&status);
    if (!status) return status;
    MFnNurbsCurve curve(source.asNurbsCurve(), &status);
    if (!status) return status;
    MDoubleArray params;
    // Must use the same sampling as `updateNormalValues`, since value k belongs to parameter k in
    // the two output arrays.
    ComputeNormalSampleParams(params, curve, m_samplesPerSpan);
    MObject value = MFnDoubleArrayData().create(params, &status);
    if (!status) return status;
    MDataHandle out = outputs.outputValue(&status);
    if (!status) return status;
    out.set(value);
    return MS::kSuccess;
}

// At each sample, takes the vector from the source point to the twist point, keeps its part
// perpendicular to the source tangent, and brings that into the source curve's local space. Both
// curves are read at the same parameter, so they need matching parameter ranges; curves from
// `GenerateNewTwistCurve` reuse the source knots.
MStatus TwistCurveNodeAttr::updateNormalValues(MDataBlock& data, unsigned int index) const {
    MStatus status;
    MArrayDataHandle sources = data.inputArrayValue(*m_sourceCurves, &status);
    if (!status) return status;
    MArrayDataHandle twists = data.inputArrayValue(m_twistCurves, &status);
    if (!status) return status;
    MArrayDataHandle outputs = data.outputArrayValue(m_normalValues, &status);
    if (!status) return status;
    // The jumps are by logical index, so an element missing from an input ends the update before
    // the output is set.
    if (!(status = sources.jumpToElement(index))) return status;
    if (!(status = twists.jumpToElement(index))) return status;
    if (!(status = outputs.jumpToElement(index))) return status;
    MDataHandle sourceHandle = sources.inputValue(&status);
    if (!status) return status;
    MDataHandle twistHandle = twists.inputValue(&status);
    if (!status) return status;
    // Both curves are read with their transforms applied, so that their points can be subtracted
    // even under different parents.
    MFnNurbsCurve source(sourceHandle.asNurbsCurveTransformed(), &status);
    if (!status) return status;
    MFnNurbsCurve twist(twistHandle.asNurbsCurveTransformed(), &status);
    if (!status) return status;
    const MMatrix geometry = sourceHandle.geometryTransformMatrix();
    MDoubleArray params;
    ComputeNormalSampleParams(params, source, m_samplesPerSpan);
    MVectorArray normals(params.length());
    for (unsigned k = 0; k < params.length(); ++k) {
        MPoint a, b;
        source.getPointAtParam(params[k], a);
        twist.getPointAtParam(params[k], b);
        const MVector tangent = source.tangent(params[k]);
        const MVector v = Cartesian(b) - Cartesian(a);
        // The double cross product removes the part of `v` along the tangent. For tangent (1,0,0)
        // and `v` (3,4,0) the first product is (0,0,4) and the second (0,4,0).
        MVector n = (tangent ^ v) ^ tangent;
        // With the matrix on the left the vector is multiplied as a column, which for a rotation
        // is the inverse turn, from world back to local. Under uneven scale it also keeps the
        // normal perpendicular to the local tangent, which `n * geometry` would not.
        n = geometry * n;
        const double lengthSquared = n * n;
        // Where the curves meet, or `v` runs along the tangent, there is no direction to
        // normalise; the tiny vector is kept, avoiding a division by zero.
        if (lengthSquared > 1e-20) n /= std::sqrt(lengthSquared);
        normals[k] = n;
    }
    MObject value = MFnVectorArrayData().create(normals, &status);
    if (!status) return status;
    MDataHandle out = outputs.outputValue(&status);
    if (!status) return status;
    out.set(value);
    return MS::kSuccess;
}

// `index` is overwritten on every call, also when the answer is false, and is `kNoIndex` for a
// plug that is not an element. `plug` is a copy, so replacing it with its array does not affect
// the caller.
bool TwistCurveNodeAttr::plugIsAffectingNormals(unsigned int& index, MPlug plug, const MObject&) const {
    index = kNoIndex;
    if (plug.isElement()) {
        index = plug.logicalIndex();
        plug = plug.array();
    }
    const MObject attribute = plug.attribute();
    return attribute == *m_sourceCurves || attribute == m_twistCurves;
}

// Follows the incoming connection of one source element. An unconnected element still returns
// success and leaves `sourceCurve` as it was, so callers should pass a null object and test it.
MStatus TwistCurveNodeAttr::findSrcCurve(MObject& sourceCurve, MObject node, unsigned int index) const {
    MStatus status;
    MPlug element = MPlug(node, *m_sourceCurves).elementByLogicalIndex(index, &status);
    if (!status) return status;
    MPlugArray sources;
    element.connectedTo(sources, true, false, &status);
    if (!status) return status;
    if (sources.length() != 0) sourceCurve = sources[0].node();
    return MS::kSuccess;
}

// Closes the loop for one index: the twist curve's world-space output feeds the node, and the
// node's two outputs feed the sampled normal plugs on the source curve. The source must already be
// connected at `index`, because it is found through that connection.
MStatus TwistCurveNodeAttr::connectTwistCurve(MObject twistCurve, MObject node, unsigned int index,
                                              MDGModifier& modifier) const {
    MObject sourceCurve;
    MStatus status = findSrcCurve(sourceCurve, node, index);
    if (!status) return status;
    MDagPath sourcePath;
    // Covers the unconnected element, for which `findSrcCurve` reports success with a null object.
    if (sourceCurve.isNull() || !MDagPath::getAPathTo(sourceCurve, sourcePath)) return MS::kFailure;
    const MString path = sourcePath.fullPathName();
    if (path.length() == 0) return MS::kFailure;
    MPlug world = MFnDependencyNode(twistCurve).findPlug("worldSpace", false, &status);
    if (!status) return status;
    // `worldSpace` is an array with one element per instance; the first instance is used.
    world = world.elementByLogicalIndex(0, &status);
    if (!status) return status;
    const MPlug twistInput = MPlug(node, m_twistCurves).elementByLogicalIndex(index, &status);
    if (!status) return status;
    const MPlug values = MPlug(node, m_normalValues).elementByLogicalIndex(index, &status);
    if (!status) return status;
    const MPlug params = MPlug(node, m_normalParams).elementByLogicalIndex(index, &status);
    if (!status) return status;
    MPlug curveValues, curveParams;
    if (!(status = GetSampledNormalPlugs(curveValues, curveParams, sourceCurve, &modifier))) return status;
    // The three connections are queued and then run by a single `doIt`, after all the plugs have
    // been found, so a failed lookup above leaves none of them made.
    if (!(status = modifier.connect(world, twistInput))) return status;
    if (!(status = modifier.connect(values, curveValues))) return status;
    if (!(status = modifier.connect(params, curveParams))) return status;
    if (!(status = modifier.doIt())) return status;
    UpdateSrcCurvePath(twistCurve, path, &modifier);
    return MS::kSuccess;
}

// Creates the shape first, then computes its CVs in world space from the source curve and stores
// them in the space of the new parent. Every step runs through `modifier`, and an error returns at
// once with earlier steps still applied, leaving the caller to undo them.
MStatus TwistCurveNodeAttr::GenerateNewTwistCurve(MObject& twistCurve, MObject sourceCurve, double offset,
                                                  MDagModifier& modifier) {
    MStatus status;
    MFnDagNode fnSource(sourceCurve, &status);
    if (!status) return status;
    const MString shapeName = fnSource.name() + "_twist";
    const MString transformName = MFnDagNode(fnSource.parent(0)).name() + "_twist";
    MDagPath path;
    if (!(status = fnSource.getPath(path))) return status;
    const MString sourcePath = path.fullPathName();
    const MMatrix world = path.inclusiveMatrix();
    MDagPath parentPath = path;
    // Removes the shape and its transform, leaving the group that holds the source. For a source
    // at the top level the path becomes empty, and `toParent` is the identity.
    parentPath.pop(2);
    const MMatrix toParent = parentPath.length() ? parentPath.inclusiveMatrixInverse() : MMatrix();

    // For a shape type, the DAG modifier also creates a transform and returns that, which is why
    // the shape is looked up as a child further down.
    MObject transform = modifier.createNode("nurbsCurve", MObject::kNullObj, &status);
    if (!status) {
        TRELIX_REPORT(status, "MDagModifier::createNode");
        return status;
    }
    if (parentPath.length() && !(status = modifier.reparentNode(transform, parentPath.node()))) {
        TRELIX_REPORT(status, "MDagModifier::reparentNode");
        return status;
    }
    if (!(status = modifier.renameNode(transform, transformName))) {
        TRELIX_REPORT(status, "MDagModifier::renameNode");
        return status;
    }
    // The nodes have to exist before a function set can be attached and the child read.
    if (!(status = modifier.doIt())) {
        TRELIX_REPORT(status, "MDagModifier::doIt");
        return status;
    }
    MFnDagNode fnTransform(transform, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDagNode::MFnDagNode");
        return status;
    }
    twistCurve = transform;
    if (fnTransform.childCount() != 0) {
        twistCurve = fnTransform.child(0);
        if (!(status = modifier.renameNode(twistCurve, shapeName)) || !(status = modifier.doIt())) {
            TRELIX_REPORT(status, "MDagModifier::renameNode");
            return status;
        }
    }

    MFnNurbsCurve fnCurve(sourceCurve, &status);
    if (!status) return status;
    MPointArray cvs;
    fnCurve.getCVs(cvs, MSpace::kObject);
    MDoubleArray knots;
    fnCurve.getKnots(knots);
    const unsigned degree = static_cast<unsigned>(fnCurve.degree());
    // Maya stores CVs + degree - 1 knots, so 7 knots at degree 3 mean 5 CVs. Limiting this to the
    // CVs actually read keeps the loop inside `cvs`.
    const int count = static_cast<int>(knots.length()) - static_cast<int>(degree) + 1;
    const unsigned c = count > 0 ? std::min(static_cast<unsigned>(count), cvs.length()) : 0u;
    std::vector<double> points(4 * std::size_t(c));
    for (unsigned k = 0; k < c; ++k) {
        const MPoint p = cvs[k] * world;
        points[4 * k] = p.x;
        points[4 * k + 1] = p.y;
        points[4 * k + 2] = p.z;
        points[4 * k + 3] = p.w;
    }
    std::vector<double> out(3 * std::size_t(c), 0.0);
    MVectorArray normalValues;
    MDoubleArray normalParams;
    GetSampledNormal(&normalValues, &normalParams, sourceCurve);
    // Values and parameters are used in pairs, so the shorter array decides; without sampled
    // normals `n` is 0.
    const unsigned n = std::min(normalValues.length(), normalParams.length());
    std::vector<double> normals(3 * std::size_t(n)), params(n);
    for (unsigned k = 0; k < n; ++k) {
        for (int a = 0; a < 3; ++a) normals[3 * k + a] = normalValues[k][a];
        params[k] = normalParams[k];
    }
    std::vector<double> knotValues(knots.length());
    for (unsigned k = 0; k < knots.length(); ++k) knotValues[k] = knots[k];
    // Row 1 of the matrix is the source's local Y axis in world space, as Maya multiplies row
    // vectors.
    const double up[3] = {world(1, 0), world(1, 1), world(1, 2)};
    // The casts view the flat buffers as packed rows: 3 doubles per output point and normal, 4 per
    // input CV.
    if (c != 0)
        orvo::trelix::GenerateTwistCurve(reinterpret_cast<double(*)[3]>(out.data()),
                                         reinterpret_cast<const double(*)[4]>(points.data()), c, knotValues.data(),
                                         degree, up, n, reinterpret_cast<const double(*)[3]>(normals.data()),
                                         params.data(), offset);
    MPointArray twistCVs(c);
    // The generated points are in world space, while the shape sits below the source's parent
    // group, so they are moved into that group's space.
    for (unsigned k = 0; k < c; ++k) twistCVs[k] = MPoint(out[3 * k], out[3 * k + 1], out[3 * k + 2], 1.0) * toParent;

    MFnNurbsCurveData fnData;
    MObject data = fnData.create(&status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurveData::create");
        return status;
    }
    MFnNurbsCurve fnNew;
    // Passing `data` as the parent builds the curve as geometry data and adds no further DAG node.
    // Reusing the source's knots and degree gives both curves the same parameters, which the
    // normal sampling relies on.
    fnNew.create(twistCVs, knots, degree, MFnNurbsCurve::kOpen, false, false, data, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnNurbsCurve::create");
        return status;
    }
    // Setting the shape's `create` input is what hands it the geometry built above.
    MPlug create = MFnDependencyNode(twistCurve).findPlug("create", false, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnDependencyNode::findPlug");
        return status;
    }
    if (!(status = modifier.newPlugValue(create, data)) || !(status = modifier.doIt())) {
        TRELIX_REPORT(status, "MDGModifier::newPlugValue");
        return status;
    }
    UpdateSrcCurvePath(twistCurve, sourcePath, &modifier);
    return MS::kSuccess;
}

// An unconnected element leaves `sourceCurve` null, and the failed `MFnDagNode` in
// `GenerateNewTwistCurve` then supplies the error status.
MStatus TwistCurveNodeAttr::generateTwistCurve(MObject& twistCurve, MObject node, unsigned int index, double offset,
                                               MDagModifier& modifier) const {
    MObject sourceCurve;
    const MStatus status = findSrcCurve(sourceCurve, node, index);
    if (!status) return status;
    return GenerateNewTwistCurve(twistCurve, sourceCurve, offset, modifier);
}

// Makes one twist curve for each source element but does not connect it; that is the work of
// `connectTwistCurve`. The first error stops the loop, with curves made so far still in the scene
// and in `names`.
MStatus TwistCurveNodeAttr::generateAllTwistCurves(MStringArray* names, MObject node, double offset,
                                                   MDagModifier& modifier) const {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return status;
    MPlug sources = fn.findPlug(*m_sourceCurves, false, &status);
    if (!status) return status;
    for (unsigned k = 0; k < sources.numElements(); ++k) {
        MObject sourceCurve, twistCurve;
        // Elements may be sparse, so the position is turned into a logical index: with elements 0
        // and 5 present, `k` = 1 asks for element 5.
        if (!(status = findSrcCurve(sourceCurve, node, sources.elementByPhysicalIndex(k).logicalIndex())))
            return status;
        if (!(status = GenerateNewTwistCurve(twistCurve, sourceCurve, offset, modifier))) return status;
        MDagPath path;
        if (names && MDagPath::getAPathTo(twistCurve, path)) names->append(path.partialPathName());
    }
    return MS::kSuccess;
}
