#pragma once
// `ymBraidDebris`: one set of debris scattering settings that braid curves share. Its output
// `DebrisParams` drives one `DebrisParams<n>` set on each curve it serves, and from there the
// debris input of the braid core node the curve feeds.
#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include <cstdint>

class MayaDebrisOutputAttr;

class MayaBraidDebrisNode : public MPxLocatorNode {
public:
    MayaBraidDebrisNode();
    ~MayaBraidDebrisNode() override;
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    /// Gives the curve the node's next free `DebrisParams<n>` set, drives it from the node and hands
    /// it on to the core node the curve feeds.
    static MStatus ConnectCurve(MObject curve, MObject debrisNode, MDGModifier& modifier);
    /// Disconnects the node from every curve and removes the curves' sets it drove.
    static MStatus DisconnectAllCurves(MObject debrisNode, MDGModifier& modifier);
    static MayaDebrisOutputAttr& GetAllDebrisAttributes();
    static void DeleteConnectedDebrisAttributes(MObject& node, MDGModifier& modifier, void* clientData);

    /// The packed `DebrisFrameAndSeed` word: the seed above bit 5, the axis pair (a multiple of 4)
    /// and the flip (0 to 3) below it.
    static std::int32_t PackFrameAndSeed(std::int32_t seed, short frontUpVectors, short frontUpFlip);

    static const MTypeId id;

private:
    MCallbackId m_aboutToDelete = 0;
};

/// Whether the node is a braid debris node.
bool IsBraidDebrisNode(const MObject& node);
