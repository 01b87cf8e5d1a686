#pragma once
// Per-control-vertex velocities of the curves connected to a node: the difference between each
// curve's control vertices now and at the previous frame, divided by the time between them in
// seconds and expressed in the curve's own frame. The previous positions live in a per-instance
// cache that a time-change callback keeps at the frame before the current one.
#include <cfloat>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MObject.h>
#include <maya/MPointArray.h>
#include <maya/MStatus.h>

/// The previous positions of one node instance's curves.
struct CurveVelocitiesCache {
    /// Seconds; the lowest double until the first evaluation.
    double lastTime = -DBL_MAX;
    /// One entry per connected curve, its world-space control vertices at `lastTime`.
    std::vector<MPointArray> cachedPositions;
    MCallbackId timeChangedCallback = 0;
};

/// The attribute pair `inSrcCurves` (curve inputs) and `outVelocities` (vector arrays) of one node
/// class, bound to that class's time attribute. One instance per node class.
class CurveVelocitiesNodeAttr {
public:
    explicit CurveVelocitiesNodeAttr(MObject& timeAttribute);
    CurveVelocitiesNodeAttr(const CurveVelocitiesNodeAttr&) = delete;
    CurveVelocitiesNodeAttr& operator=(const CurveVelocitiesNodeAttr&) = delete;

    /// Adds both arrays to the node class being initialised.
    MStatus initialize();

    MObject& getInputCurvesAttr() { return m_inSrcCurves; }
    MObject& getOutputVelocitiesAttr() { return m_outVelocities; }

    /// Registers nothing: the cache is refreshed from the time change alone.
    static MStatus RegisterNodeDirtyPlugCallback(MObject& node, void (*callback)(MObject&, MPlug&, void*),
                                                 CurveVelocitiesCache& cache);
    /// Registers `callback` for time changes with the node's user object as client data.
    static MStatus RegisterTimeChangedCallback(MObject& node, void (*callback)(MTime&, void*),
                                               CurveVelocitiesCache& cache);
    static MStatus DeregisterCallbacks(CurveVelocitiesCache& cache);

    /// Whether the plug (or its array) is `inSrcCurves`; `index` is its logical index, or the
    /// largest unsigned value when it is not an element.
    bool checkDirtyPlug(unsigned& index, MPlug plug) const;

    /// Connects the curve's `worldSpace[0]` to the next `inSrcCurves` element (one past the last
    /// connected one, or 0) and that element's velocities to the curve's `CurveVelocities`
    /// (created when missing), and runs the modifier.
    MStatus connectCurve(MObject curve, MObject node, MDGModifier& modifier);
    /// Removes the `CurveVelocities` attribute of every curve fed, then disconnects every source,
    /// running the modifier after each step. Without `run` (the modifier of the node's own deletion,
    /// which runs it and breaks the node's connections itself) the removals are only queued.
    MStatus disconnectAllCurves(MObject node, MDGModifier& modifier, bool run = true);
    /// Failure when the plug is not the set's input; else appends the velocities it drives.
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected, MObject node);
    /// Failure when the plug is not (an element of) `outVelocities`; else computes them all.
    MStatus compute(const MPlug& plug, MDataBlock& data, CurveVelocitiesCache& cache);
    MStatus updateAllVelocities(MDataBlock& data, CurveVelocitiesCache& cache);
    /// Caches the curves' positions at the frame before `time`, unless the cache holds it already.
    void updateCachedPositions(MObject node, const MTime& time, CurveVelocitiesCache& cache);
    /// The same at the current time, when the plug is (an element of) `inSrcCurves`.
    void updateCachedPositions(MObject node, MPlug& plug, CurveVelocitiesCache& cache);

    /// Time-change callback of node class `Node`: the client data is the node instance, which
    /// offers `cache()`, `thisMObject()` and the class's shared set `velocitiesAttr()`.
    template <typename Node>
    static void UpdateCachedPositionsTimeCallback(MTime& time, void* clientData) {
        if (!clientData) return;
        Node* node = static_cast<Node*>(clientData);
        Node::velocitiesAttr().updateCachedPositions(node->thisMObject(), time, node->cache());
    }
    /// Plug callback of node class `Node`: the client data is the cache.
    template <typename Node>
    static void UpdateCachedPositionsCallback(MObject& node, MPlug& plug, void* clientData) {
        if (!clientData) return;
        Node::velocitiesAttr().updateCachedPositions(node, plug, *static_cast<CurveVelocitiesCache*>(clientData));
    }

private:
    MObject& m_timeAttribute;
    MObject m_inSrcCurves;
    MObject m_outVelocities;
};
