// Curve velocities from the control vertices of two frames, and the cache of the previous frame.
#include "CurveVelocities.h"

#include <maya/MArrayDataBuilder.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MAnimControl.h>
#include <maya/MDGContext.h>
#include <maya/MDGMessage.h>
#include <maya/MDGModifier.h>
#include <maya/MDataBlock.h>
#include <maya/MDataHandle.h>
#include <maya/MEvaluationManager.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MFnNurbsCurve.h>
#include <maya/MFnTypedAttribute.h>
#include <maya/MFnVectorArrayData.h>
#include <maya/MMatrix.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxNode.h>
#include <maya/MTime.h>
#include <maya/MVector.h>
#include <maya/MVectorArray.h>

#include "../inc/DynamicAttrUtils.h"
#include "MayaWindMotionUtils.h"

namespace {

/// A homogeneous point made Cartesian when its fourth coordinate is not 1.
MPoint Cartesian(const MPoint& p) {
    // The fourth coordinate divides the other three, so (2, 4, 6, 2) becomes (1, 2, 3) and
    // rational vertices can be subtracted like plain ones. A zero w is passed through unchanged,
    // since dividing by it would give infinities.
    return p.w != 1.0 && p.w != 0.0 ? MPoint(p.x / p.w, p.y / p.w, p.z / p.w) : p;
}

// Matches the whole array and its elements alike: `inSrcCurves[3]` is compared through its array
// plug, `inSrcCurves` directly.
bool IsSetPlug(const MPlug& plug, const MObject& attribute) {
    return plug.isElement() ? plug.array() == attribute : plug == attribute;
}

/// The world-space control vertices of a curve data object, or false.
bool WorldControlVertices(MPointArray& points, const MDataHandle& element) {
    MObject data = element.asNurbsCurve();
    MStatus status;
    MFnNurbsCurve fn(data, &status);
    if (!status) return false;
    if (!fn.getCVs(points, MSpace::kObject)) return false;
    // The handle carries the curve's transform, so object-space vertices become world ones without
    // a DAG path. A curve moved only by its transform therefore still gets velocities, although
    // its own vertices stay put.
    const MMatrix& matrix = element.geometryTransformMatrix();
    for (unsigned k = 0; k < points.length(); ++k) points[k] = points[k] * matrix;
    return true;
}

}  // namespace

// Holds a reference, not a copy: the time attribute may be created after this object, but the
// referenced `MObject` must outlive it and be filled in before `updateAllVelocities` reads the
// time.
CurveVelocitiesNodeAttr::CurveVelocitiesNodeAttr(MObject& timeAttribute) : m_timeAttribute(timeAttribute) {}

// The dependency between the two arrays is not declared here; `setDependentsDirty` reports it
// element by element. On failure the first error is reported and returned, which may leave
// `inSrcCurves` added without its counterpart.
MStatus CurveVelocitiesNodeAttr::initialize() {
    MStatus status;
    MFnTypedAttribute fn;
    m_inSrcCurves = fn.create("inSrcCurves", "", MFnData::kNurbsCurve, MObject::kNullObj, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnTypedAttribute::create");
        return status;
    }
    fn.setArray(true);
    fn.setStorable(false);
    fn.setWritable(true);
    // A disconnected element is deleted rather than left empty, so the array does not fill up with
    // unused inputs as curves come and go.
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    if (!(status = MPxNode::addAttribute(m_inSrcCurves))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    // From here on `fn` works on the new attribute, so the setters below no longer touch
    // `inSrcCurves`.
    m_outVelocities = fn.create("outVelocities", "", MFnData::kVectorArray, MObject::kNullObj, &status);
    if (!status) {
        TRELIX_REPORT(status, "MFnTypedAttribute::create");
        return status;
    }
    fn.setArray(true);
    fn.setStorable(false);
    fn.setWritable(false);
    // `updateAllVelocities` fills the array through an `MArrayDataBuilder`, which Maya allows only
    // on attributes with this setting.
    fn.setUsesArrayDataBuilder(true);
    fn.setDisconnectBehavior(MFnAttribute::kDelete);
    if (!(status = MPxNode::addAttribute(m_outVelocities))) {
        TRELIX_REPORT(status, "MPxNode::addAttribute");
        return status;
    }
    return MS::kSuccess;
}

// Success without a registration leaves no callback id in the cache, so `DeregisterCallbacks` has
// only the time-change callback to remove.
MStatus CurveVelocitiesNodeAttr::RegisterNodeDirtyPlugCallback(MObject&, void (*)(MObject&, MPlug&, void*),
                                                               CurveVelocitiesCache&) {
    return MS::kSuccess;
}

MStatus CurveVelocitiesNodeAttr::RegisterTimeChangedCallback(MObject& node, void (*callback)(MTime&, void*),
                                                             CurveVelocitiesCache& cache) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return status;
    // The callback receives the node's user object as a raw pointer, so it has to be removed
    // before that object is destroyed. The cache keeps the id for `DeregisterCallbacks`.
    cache.timeChangedCallback = MDGMessage::addTimeChangeCallback(callback, fn.userNode(), &status);
    return status;
}

MStatus CurveVelocitiesNodeAttr::DeregisterCallbacks(CurveVelocitiesCache& cache) {
    const MStatus status = MMessage::removeCallback(cache.timeChangedCallback);
    // The id is cleared even when the removal fails, so the cache never keeps an id that was
    // already handed to Maya for removal.
    cache.timeChangedCallback = 0;
    return status;
}

bool CurveVelocitiesNodeAttr::checkDirtyPlug(unsigned& index, MPlug plug) const {
    // The index is written before the test, so the caller gets a value even when the result is
    // false.
    index = plug.isElement() ? plug.logicalIndex() : 0xFFFFFFFFu;
    return IsSetPlug(plug, m_inSrcCurves);
}

MStatus CurveVelocitiesNodeAttr::connectCurve(MObject curve, MObject node, MDGModifier& modifier) {
    MStatus status;
    MFnDependencyNode fnNode(node, &status);
    if (!status) return status;
    MFnDependencyNode fnCurve(curve, &status);
    if (!status) return status;
    MPlug worldSpace = fnCurve.findPlug("worldSpace", true, &status);
    if (!status) return status;
    worldSpace = worldSpace.elementByLogicalIndex(0, &status);
    if (!status) return status;
    MPlug inputs(node, m_inSrcCurves);
    const unsigned connected = inputs.numConnectedElements();
    // Gaps are not reused: with elements 0, 2 and 5 connected, the new curve gets 6. The same
    // logical index is used for the output, which is how `updateAllVelocities` pairs a curve with
    // its velocities.
    const unsigned index = connected ? inputs.connectionByPhysicalIndex(connected - 1).logicalIndex() + 1 : 0;
    MPlug input = inputs.elementByLogicalIndex(index, &status);
    if (!status) return status;
    MPlug output = MPlug(node, m_outVelocities).elementByLogicalIndex(index, &status);
    if (!status) return status;
    MPlug velocities;
    // The modifier goes to the helper as well, and the two connections below are only queued. They
    // take effect in the final `doIt`, so an earlier error returns with neither made.
    if (!(status = GetCurveVelocitiesPlug(velocities, curve, &modifier, true))) return status;
    if (!(status = modifier.connect(worldSpace, input))) return status;
    if (!(status = modifier.connect(output, velocities))) return status;
    return modifier.doIt();
}

// Both loops only queue edits. The graph does not change while they run, so the connected-element
// counts and physical indices they walk by stay valid until the following `doIt`.
MStatus CurveVelocitiesNodeAttr::disconnectAllCurves(MObject node, MDGModifier& modifier, bool run) {
    MStatus status;
    MPlug outputs(node, m_outVelocities);
    for (unsigned k = 0; k < outputs.numConnectedElements(); ++k) {
        MPlug element = outputs.connectionByPhysicalIndex(k);
        MPlugArray destinations;
        element.connectedTo(destinations, false, true, &status);
        if (!status) {
            TRELIX_REPORT(status, "MPlug::connectedTo");
            return status;
        }
        for (unsigned d = 0; d < destinations.length(); ++d) {
            MObject destinationNode = destinations[d].node();
            // This takes the whole attribute off the destination node, not just the connection
            // into it.
            if (!(status = modifier.removeAttribute(destinationNode, destinations[d].attribute()))) {
                TRELIX_REPORT(status, "MDGModifier::removeAttribute");
                return status;
            }
        }
    }
    if (!run) return MS::kSuccess;
    if (!(status = modifier.doIt())) {
        TRELIX_REPORT(status, "MDGModifier::doIt()");
        return status;
    }
    MPlug inputs(node, m_inSrcCurves);
    for (unsigned k = 0; k < inputs.numConnectedElements(); ++k) {
        MPlug element = inputs.connectionByPhysicalIndex(k);
        MPlugArray sources;
        element.connectedTo(sources, true, false, &status);
        if (!status) {
            TRELIX_REPORT(status, "MPlug::connectedTo");
            return status;
        }
        for (unsigned s = 0; s < sources.length(); ++s) {
            if (!(status = modifier.disconnect(sources[s], element))) {
                TRELIX_REPORT(status, "MDGModifier::removeAttribute");
                return status;
            }
        }
    }
    // The modifier has already run once above; a repeated `doIt` executes only the operations
    // queued since, here the disconnections.
    if (!(status = modifier.doIt())) {
        TRELIX_REPORT(status, "MDGModifier::doIt()");
        return status;
    }
    return MS::kSuccess;
}

MStatus CurveVelocitiesNodeAttr::setDependentsDirty(const MPlug& plug, MPlugArray& affected, MObject node) {
    bool all = false;
    unsigned index = 0;
    // An element compares equal to its array's attribute, so elements are told apart first.
    if (plug.isElement()) {
        if (!(plug.array() == m_inSrcCurves)) return MS::kFailure;
        index = plug.logicalIndex();
    } else if (plug == m_inSrcCurves) {
        all = true;
    } else {
        return MS::kFailure;
    }
    // While Maya builds the evaluation graph, outputs that nothing reads are left out, so no
    // dependencies are recorded for them. Outside construction the outputs are reported whether
    // connected or not.
    const bool constructing = MEvaluationManager::graphConstructionActive();
    MPlug outputs(node, m_outVelocities);
    const bool anyConnected = outputs.numConnectedElements() > 0;
    if (!constructing || anyConnected) affected.append(outputs);
    // A single input dirties its own counterpart: `inSrcCurves[3]` gives the range 3 to 4 and so
    // `outVelocities[3]`, next to the array plug appended above.
    const unsigned first = all ? 0 : index;
    const unsigned last = all ? outputs.numElements() : index + 1;
    for (unsigned i = first; i < last; ++i) {
        if (constructing && !anyConnected) continue;
        MStatus status;
        MPlug element = outputs.elementByLogicalIndex(i, &status);
        if (status) affected.append(element);
    }
    return MS::kSuccess;
}

MStatus CurveVelocitiesNodeAttr::compute(const MPlug& plug, MDataBlock& data, CurveVelocitiesCache& cache) {
    if (!IsSetPlug(plug, m_outVelocities)) return MS::kFailure;
    updateAllVelocities(data, cache);
    return MS::kSuccess;
}

MStatus CurveVelocitiesNodeAttr::updateAllVelocities(MDataBlock& data, CurveVelocitiesCache& cache) {
    MStatus status;
    const double t = data.inputValue(m_timeAttribute, &status).asTime().as(MTime::kSeconds);
    if (!status) return status;
    // Frames 1/24 s apart give a rate of 24, so a vertex that moved 0.5 units gets 12 units per
    // second. A time equal to or before the cached one gives 0, which avoids a division by zero
    // and makes the velocities zero.
    const double rate = cache.lastTime < t ? 1.0 / (t - cache.lastTime) : 0.0;
    MArrayDataHandle inputs = data.inputArrayValue(m_inSrcCurves, &status);
    if (!status) return status;
    MArrayDataHandle outputs = data.outputArrayValue(m_outVelocities, &status);
    if (!status) return status;
    const unsigned n = inputs.elementCount();
    MArrayDataBuilder builder(&data, m_outVelocities, n, &status);
    if (!status) return status;
    std::vector<MPointArray> positions(n);
    // Entries added here are empty, so a curve seen for the first time fails the length test below
    // and gets zero velocities.
    cache.cachedPositions.resize(n);
    for (unsigned k = 0; k < n; ++k) {
        if (!inputs.jumpToArrayElement(k)) break;
        // The cache is indexed by physical position `k`, the output by logical index. With inputs
        // 0 and 4, the second curve uses cache entry 1 and writes `outVelocities[4]`.
        const unsigned logical = inputs.elementIndex();
        MDataHandle element = inputs.inputValue();
        // The difference is taken in world space and then brought back into the curve's frame. As
        // an `MVector` it is affected by the matrix's rotation and scale but not by its
        // translation.
        const MMatrix inverse = element.geometryTransformMatrix().inverse();
        WorldControlVertices(positions[k], element);
        MVectorArray velocities(positions[k].length(), MVector::zero);
        const MPointArray& previous = cache.cachedPositions[k];
        // Vertices are paired by index, which makes sense only while their number is unchanged.
        // After a change in the count the velocities stay at the zeros they were created with.
        if (previous.length() == positions[k].length()) {
            for (unsigned i = 0; i < velocities.length(); ++i) {
                const MVector d = Cartesian(positions[k][i]) - Cartesian(previous[i]);
                velocities[i] = (d * rate) * inverse;
            }
        }
        MFnVectorArrayData fnData;
        MObject value = fnData.create(velocities, &status);
        if (!status) return status;
        MDataHandle out = builder.addElement(logical, &status);
        if (!status) return status;
        out.setMObject(value);
    }
    outputs.set(builder);
    // One run fills the outputs of all curves, so requests for the other elements need no run of
    // their own. Another run at the same time would find `lastTime` equal to `t` and turn the
    // velocities to zero.
    outputs.setAllClean();
    // The cache moves on only after the outputs are set, so an error return above leaves the
    // earlier positions and their time paired.
    cache.cachedPositions.swap(positions);
    cache.lastTime = t;
    return MS::kSuccess;
}

void CurveVelocitiesNodeAttr::updateCachedPositions(MObject node, const MTime& time, CurveVelocitiesCache& cache) {
    const MTime previous = time - MTime(1.0, time.unit());
    const double p = previous.as(MTime::kSeconds);
    // In forward playback the last evaluation already stored the previous frame: going from frame
    // 10 to 11 at 24 fps, both times are 10/24 s and nothing is read. A jump from 10 to 50 differs
    // by 39/24 s and reads frame 49.
    if (std::abs(cache.lastTime - p) < 0.001) return;
    MDGContext context(previous);
    MPlug inputs(node, m_inSrcCurves);
    const unsigned connected = inputs.numConnectedElements();
    cache.cachedPositions.resize(connected);
    for (unsigned i = 0; i < connected; ++i) {
        MPlug element = inputs.connectionByPhysicalIndex(i);
        MObject value;
        cache.cachedPositions[i].clear();
        // The timed read is the one this SDK release offers without a context guard.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
        const MStatus read = element.getValue(value, context);
#pragma GCC diagnostic pop
        // A failed read leaves the entry empty, so the curve gets zero velocities at the next
        // evaluation rather than ones measured from stale positions.
        if (!read) continue;
        MFnNurbsCurve fn(value);
        MPointArray points;
        if (fn.getCVs(points, MSpace::kWorld)) cache.cachedPositions[i] = points;
    }
    cache.lastTime = p;
}

void CurveVelocitiesNodeAttr::updateCachedPositions(MObject node, MPlug& plug, CurveVelocitiesCache& cache) {
    if (!IsSetPlug(plug, m_inSrcCurves)) return;
    updateCachedPositions(node, MAnimControl::currentTime(), cache);
}
