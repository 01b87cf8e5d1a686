#pragma once
// `ymBraidWindMotion`: one set of wind settings shared by the braid curves it drives, and the
// velocities of those curves' control vertices. Its `WindMotionParams` drives each curve's copy and
// its velocities each curve's `CurveVelocities`; both go on into the braid core node.
#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MMessage.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

#include "CurveVelocities.h"

class MayaWindMotionOutputAttr;

class MayaBraidWindMotionNode : public MPxLocatorNode {
public:
    MayaBraidWindMotionNode();
    ~MayaBraidWindMotionNode() override;
    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    /// Connects the node's wind output and velocities to the curve (and on into the core node the
    /// curve feeds); the first failure is returned.
    static MStatus ConnectCurve(MObject curve, MObject windNode, MDGModifier& modifier);
    /// Removes the curve attributes the node drives and disconnects its curve inputs.
    static MStatus DisconnectAllCurves(MObject windNode, MDGModifier& modifier);
    /// The node of the first destination of the node's `WindMotionParams`.
    static MStatus GetConnectedBraidCurve(MObject& curve, const MObject& windNode);
    static MayaWindMotionOutputAttr& GetAllWindMotionAttributes();
    static CurveVelocitiesNodeAttr& GetAllCurveVelocitiesAttributes();
    /// What the velocity callbacks reach the node through.
    static CurveVelocitiesNodeAttr& velocitiesAttr() { return GetAllCurveVelocitiesAttributes(); }
    CurveVelocitiesCache& cache() { return *m_cache; }

    /// The node-added and file-read callbacks of the node type; at load and unload.
    static void RegisterGlobalCallbacks();
    static void DeregisterGlobalCallbacks();
    static void NodeAddedCallback(MObject& node, void* clientData);
    static void BeforeFileReadCallback(void* clientData);
    static void AfterFileReadCallback(void* clientData);
    static void DeleteConnectedWindMotionAttributes(MObject& node, MDGModifier& modifier, void* clientData);

    static const MTypeId id;
    static MObject s_inMayaTime;

private:
    std::unique_ptr<CurveVelocitiesCache> m_cache;
    MCallbackId m_aboutToDelete = 0;
};
