#pragma once
#include <vector>
// The debris settings of a braid in their three attribute forms: the output `DebrisParams` of a
// braid debris node, one dynamic `DebrisParams<n>` per debris node on each braid curve it serves
// (n the curve's slot for that node, every child named with the same n), and the braid core node's
// input `inDebrisParams[n].DebrisParams[c]`, c the curve's input index on the core node. Debris
// flows node -> curve -> core node.
#include <cstddef>

#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>
#include <maya/MString.h>

namespace orvo::trelix {
struct DebrisData;
struct DebrisProperties;
}  // namespace orvo::trelix

/// Number of debris parameters, the children of every debris compound.
constexpr unsigned kDebrisParamCount = 10;

/// Declares the output form (`Input` false: ten writable, unstored children in the read-only,
/// hidden compound `DebrisParams`) and adds the compound to the node class being initialised.
template <bool Input>
MStatus AddStaticDebrisAttributes(MObject& density, MObject& tiltAngle, MObject& spinAngle, MObject& maxDepth,
                                  MObject& scaleMin, MObject& scaleMax, MObject& scaleDistrBalance,
                                  MObject& scaleDistrBias, MObject& frameAndSeed, MObject& prototypeFilePath,
                                  MObject& compound);
/// Adds the stored, keyable `DebrisParams<slot>` to the curve (through the modifier, run at once,
/// when one is given).
MStatus AddDynamicDebrisAttributes(MObject& curve, unsigned int slot, MDGModifier* modifier);

/// The braid debris node's output `DebrisParams`.
class MayaDebrisOutputAttr {
public:
    MayaDebrisOutputAttr();
    ~MayaDebrisOutputAttr();
    MayaDebrisOutputAttr(const MayaDebrisOutputAttr&) = delete;
    MayaDebrisOutputAttr& operator=(const MayaDebrisOutputAttr&) = delete;

    MStatus initialize();
    /// Sets the ten children from the record and the path, marking each clean (not the compound).
    void setOutputDebrisProperties(MDataBlock& data, const orvo::trelix::DebrisProperties& properties,
                                   const MString& prototypeFilePath) const;
    MStatus setAttributeAffects(const MObject& attribute) const;
    MPlug getOutputPlug(MObject node) const;
    /// Whether the plug, or the compound it is a child of, is `DebrisParams`.
    bool checkOutputPlug(const MPlug& plug) const;
    /// Connects the node's output to the curve's lowest slot that is missing or undriven (added
    /// when missing) and runs the modifier; when the curve feeds a braid core node, queues the
    /// slot's connection into it.
    MStatus connectCurve(MObject curve, MObject debrisNode, MDGModifier& modifier) const;
    /// Removes every curve compound the node drives, one modifier run each.
    /// Without `run` the removals are only queued (for a modifier its caller runs).
    MStatus disconnectAllCurves(MObject debrisNode, MDGModifier& modifier, bool run = true) const;

private:
    MObject* m_attrs;
};

/// The braid core node's debris input `inDebrisParams`.
class MayaDebrisInputAttr {
public:
    class Internals;

    MayaDebrisInputAttr();
    ~MayaDebrisInputAttr();
    MayaDebrisInputAttr(const MayaDebrisInputAttr&) = delete;
    MayaDebrisInputAttr& operator=(const MayaDebrisInputAttr&) = delete;

    /// Debris slots are numbered below this. The connect commands take a curve's lowest free slot,
    /// so a scene's slot numbers stay near its count of debris nodes per curve; a number past it
    /// (an edited scene, a script's connection) is refused with a message, not sized by.
    static constexpr unsigned kMaxDebrisSlots = 1024;

    /// The slot number of a curve attribute named "DebrisParams<n>" (decimal digits only), or false.
    static bool parseSlotName(const MString& name, unsigned& slot);

    MStatus initialize();
    /// The logical indices of the elements of `inDebrisParams`, ascending, below kMaxDebrisSlots;
    /// elements past the limit are left out with one error naming the first of them.
    std::vector<unsigned> getDebrisSlots(MDataBlock& data) const;
    /// The curves of debris slot `slot` (one element per curve). On a failed jump `status` says
    /// so and the outer handle is returned.
    MArrayDataHandle getInputDebrisHandle(MStatus& status, MDataBlock& data, unsigned int slot) const;
    /// Reads the handle's current element into the record; `prototypeFilePath` points at the path
    /// inside the data block. Always true.
    bool getInputDebrisProperties(orvo::trelix::DebrisData& data, MString*& prototypeFilePath,
                                  MArrayDataHandle& curves) const;
    /// Whether the plug lies inside `inDebrisParams`: `slot` the outer element, `curveIndex` the
    /// curve element (0xFFFFFFFF where the plug does not say).
    bool checkDirtyPlug(unsigned int& slot, unsigned int& curveIndex, const MPlug& plug) const;
    /// Queues the connections of every driven `DebrisParams<n>` of the curve (at most 64) into
    /// curve element `curveIndex` of the core node's slots.
    MStatus connectCurve(MObject curve, MObject coreNode, unsigned int curveIndex, MDGModifier& modifier) const;
    MStatus connectCurveSingleDebris(MObject curve, MObject coreNode, unsigned int curveIndex, unsigned int slot,
                                     MDGModifier& modifier) const;
    /// Queues the disconnection of the curve's slots from the core node; the curve keeps them.
    MStatus disconnectCurve(MObject curve, MObject coreNode, unsigned int curveIndex, MDGModifier& modifier) const;

    MObject& getInDebrisParamsAttr() const;
    /// The curve elements `DebrisParams` inside each slot of `inDebrisParams`.
    MObject& getCurveDebrisParamsAttr() const;
    const Internals& internals() const { return *m_internals; }

private:
    Internals* m_internals;
};
