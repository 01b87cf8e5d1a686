#pragma once
// The wind parameters of a braid in their three attribute forms: the output of a wind-motion node,
// the dynamic copy on each braid curve it drives (with the curve's control-vertex velocities), and
// the braid core node's per-braid input array `AllMotionParams`. Wind flows node -> curve -> core.
#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

namespace orvo::trelix {
struct WindMotionData;
struct WindMotionProperties;
}  // namespace orvo::trelix

/// Number of wind parameters, the children of every `WindMotionParams`.
constexpr unsigned kWindMotionParamCount = 18;

/// Declares the eighteen children and `WindMotionParams` on the node class being initialised: the
/// input form (`Input` true; with both velocity pointers also `CurveVelocities` and the array
/// `AllMotionParams`, which alone is added) or the output form (`Input` false, read-only).
template <bool Input>
MStatus AddStaticWindMotionAttributes(MObject* const* children, MObject& params, MObject* velocities,
                                      MObject* allParams);
/// Adds the dynamic, stored and keyable `WindMotionParams` to `node` (through the modifier, run at
/// once, when one is given).
MStatus AddDynamicWindMotionAttributes(MObject& node, MDGModifier* modifier);
/// The curve's `CurveVelocities` plug, created first (typed vector array) when `create` is set and
/// the curve lacks it.
MStatus GetCurveVelocitiesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier, bool create);

/// The braid core node's wind input: `AllMotionParams`, one element per braid.
class MayaWindMotionInputAttr {
public:
    MayaWindMotionInputAttr();
    ~MayaWindMotionInputAttr();
    MayaWindMotionInputAttr(const MayaWindMotionInputAttr&) = delete;
    MayaWindMotionInputAttr& operator=(const MayaWindMotionInputAttr&) = delete;

    MStatus initialize();
    MArrayDataHandle getInputWindMotionHandle(MStatus& status, MDataBlock& block) const;
    /// Whether the plug lies inside `AllMotionParams`; `index` its element, 0xFFFFFFFF for none.
    bool checkDirtyPlug(unsigned& index, const MPlug& plug) const;
    /// Whether element `index` of the node's `AllMotionParams` takes its parameters from a connection.
    /// An element whose curve was disconnected keeps the values it last received; it is no wind input.
    bool isElementFed(const MObject& node, unsigned index) const;
    /// Reads the handle's current element: the eighteen parameters and the velocities.
    bool getInputWindMotionProperties(orvo::trelix::WindMotionData& data, MArrayDataHandle& handle) const;
    /// Queues the curve's wind connections into element `index`, when a wind node drives the curve.
    MStatus connectCurve(MObject curve, MObject braidNode, unsigned index, MDGModifier& modifier);
    MStatus disconnectCurve(MObject curve, MObject braidNode, unsigned index, MDGModifier& modifier);
    /// The element of the curve's braid core node that takes the curve's wind, when the curve feeds
    /// a core node and the element is there.
    static bool GetCurveElement(MPlug& element, MObject curve);

    MObject& getAllMotionParamsAttr() { return m_attrs[20]; }

private:
    MObject* m_attrs;
};

/// The wind-motion node's output `WindMotionParams`.
class MayaWindMotionOutputAttr {
public:
    MayaWindMotionOutputAttr();
    ~MayaWindMotionOutputAttr();
    MayaWindMotionOutputAttr(const MayaWindMotionOutputAttr&) = delete;
    MayaWindMotionOutputAttr& operator=(const MayaWindMotionOutputAttr&) = delete;

    MStatus initialize();
    MStatus setAttributeAffects(const MObject& input);
    MPlug getOutputPlug(MObject node) const;
    bool checkOutputPlug(const MPlug& plug) const;
    void setOutputWindMotionProperties(MDataBlock& block, const orvo::trelix::WindMotionProperties& properties) const;
    /// Connects the node's `WindMotionParams` to the curve's (added when missing) and runs the
    /// modifier; when the curve feeds a braid core node, queues the curve's wind connections into it.
    MStatus connectCurve(MObject curve, MObject windNode, MDGModifier& modifier);
    /// Removes the dynamic `WindMotionParams` of every curve the node drives, one run each; without
    /// `run` (the modifier of the node's own deletion) the removals are only queued.
    MStatus disconnectAllCurves(MObject windNode, MDGModifier& modifier, bool run = true);
    /// Removes, with their connections, the core node elements that take the wind of the curves the
    /// node drives; without `run` the removals are only queued.
    MStatus removeCoreElements(MObject windNode, MDGModifier& modifier, bool run = true);

private:
    MObject* m_attrs;
};
