#pragma once
// `ymBraidDeformer`: the fly-away deformer settings of one braid curve: envelope, profile bias, the
// tip guide curves that drive the fly-aways and the guides' reference pose. Its output
// `DeformerParams` drives the curve's copy, which drives the braid core node's deformer input.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

class MayaDeformerOutputAttr;

class MayaBraidDeformerNode : public MPxLocatorNode {
public:
    MayaBraidDeformerNode();
    ~MayaBraidDeformerNode() override;
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    /// Gives the curve `DeformerParams` when it lacks it, drives it from the node and hands it on to
    /// the core node the curve feeds.
    static MStatus ConnectCurve(MObject curve, MObject deformerNode, MDGModifier& modifier);
    static MStatus DisconnectAllCurves(MObject deformerNode, MDGModifier& modifier);
    static MayaDeformerOutputAttr& GetAllDeformerAttributes();
    /// The node of the first destination of the node's `DeformerParams`; failure, `curve` untouched,
    /// when it feeds none.
    static MStatus GetConnectedBraidCurve(MObject& curve, const MObject& deformerNode);
    /// The node's current guides moved into the reference pose of the braid its curve feeds, x, y, z
    /// per point; empty when the core node cannot compute it. Fails when the node feeds no curve,
    /// the curve no core node, or the guides cannot be read.
    static MStatus ComputeGuidesRefPose(MFloatArray& refCVs, const MObject& deformerNode);
    static void DeleteConnectedDeformerAttributes(MObject& node, MDGModifier& modifier, void* clientData);

    static const MTypeId id;
    static MObject s_inFlyAwayTipGuides;
    static MObject s_inRefGuideCVs;

private:
    MCallbackId m_aboutToDelete = 0;
};
