#pragma once
// The per-curve inputs of the coil node. Every input curve keeps its coil settings and scale samples as
// dynamic attributes of its own shape, and feeds curve, settings and samples into the node through three
// array attributes that share one logical index per curve. This is the one description of them: it makes
// the node's arrays and the curves' attributes, connects and disconnects a curve, reads the connected
// values into the coil solver's records, and tells which curve and which input a dirty plug belongs to.
#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>
#include <maya/MStatus.h>

#include "YDiscreteCoils.h"

/// Sets `plug` to the curve's CoilProperties plug, adding the compound with its twelve defaults when the
/// curve lacks it (through `modifier`, executed at once, when one is given). Fails for anything that is
/// not a NURBS curve shape.
MStatus GetCurveCoilPropsPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);
/// The same for the curve's CoilScalingSamples (a double array of parameter, radius scale, pitch scale
/// triples).
MStatus GetCurveCoilScalingSamplesPlug(MPlug& plug, MObject& curve, MDGModifier* modifier);

class CoilPropsAttr {
public:
    enum Kind : unsigned { CurveInput = 1, PropertiesInput = 2, SamplesInput = 4 };

    CoilPropsAttr();
    ~CoilPropsAttr();
    CoilPropsAttr(const CoilPropsAttr&) = delete;
    CoilPropsAttr& operator=(const CoilPropsAttr&) = delete;

    /// Adds inCurve, CoilScalingSamples and CoilProperties to the coil node type being initialised.
    MStatus initialize();

    /// The smallest logical index after `after` (counting with unsigned wrap, so ~0u starts at 0) whose
    /// inCurve element is not connected.
    unsigned getNextFreePlugIdx(MObject node, unsigned after) const;
    /// Queues (and partly runs: creating a curve's attributes runs the modifier) the three connections of
    /// one curve at `index`; an older CoilProperties layout is migrated first. Fails without a change
    /// when the curve's worldSpace[0] is missing or already connected.
    MStatus connectCurve(MObject curve, MObject node, unsigned index, MDGModifier& modifier) const;
    /// Queues the removal of the three connections of one curve at `index`.
    MStatus disconnectCurve(MObject curve, MObject node, unsigned index, MDGModifier& modifier) const;

    MArrayDataHandle getInputCurveHandle(MDataBlock& block) const;
    /// The logical index of the inCurve element at physical position `position`, or -1.
    int getCurvePlugIdx(MDataBlock& block, unsigned position) const;
    /// False when the element `index` is absent; the curve comes in world space.
    bool getCoilCurveData(YDiscreteCoils::CurveData& out, MDataBlock& block, unsigned index) const;
    bool getCoilProperties(YDiscreteCoils::CoilProperties& out, MDataBlock& block, unsigned index) const;
    /// Whole finite triples only, in parameter order, scales held above the floor.
    bool getCoilScalingSamples(YDiscreteCoils::PropScaleSamples& out, MDataBlock& block,
                               unsigned index) const;
    /// Maps a plug of one of the three arrays (an element or a child of one) to its index and kind.
    bool checkDirtyPlug(unsigned& index, unsigned& kind, const MPlug& plug) const;

    const MObject& inCurve() const;
    const MObject& scalingSamples() const;
    const MObject& properties() const;

private:
    MObject* m_attrs;  // inCurve, CoilScalingSamples, CoilProperties, then its twelve children
};
