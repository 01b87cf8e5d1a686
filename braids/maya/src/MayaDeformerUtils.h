#pragma once
// The fly-away deformer settings of a braid in their three attribute forms: the output
// `DeformerParams` of a braid deformer node, the dynamic `DeformerParams` on the braid curve it
// drives, and the braid core node's per-curve input array `DeformerParams`. Guide control vertices
// are stored relative to the first one (the offset), in floats.
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MStatus.h>

namespace orvo::trelix {
struct DeformerData;
struct DeformerProperties;
}  // namespace orvo::trelix

/// Number of deformer parameters, the children of every `DeformerParams`.
constexpr unsigned kDeformerParamCount = 6;

/// Declares the input form (`Input` true: writable children, the compound a writable array) or the
/// output form (read-only guides in a single read-only compound) and adds the compound to the node
/// class being initialised.
template <bool Input>
MStatus AddStaticDeformerAttributes(MObject& envelope, MObject& profileBias, MObject& guidesVertexCount,
                                    MObject& guidesCVs, MObject& refGuidesCVs, MObject& guidesOffset,
                                    MObject& compound);
/// Adds the stored, keyable `DeformerParams` to the curve (through the modifier, run at once, when
/// one is given).
MStatus AddDynamicDeformerAttributes(MObject& curve, MDGModifier* modifier);

/// The braid deformer node's output `DeformerParams`.
class MayaDeformerOutputAttr {
public:
    MayaDeformerOutputAttr();
    ~MayaDeformerOutputAttr();
    MayaDeformerOutputAttr(const MayaDeformerOutputAttr&) = delete;
    MayaDeformerOutputAttr& operator=(const MayaDeformerOutputAttr&) = delete;

    MStatus initialize();
    /// Writes the children, the guide points relative to the first one, and marks each clean.
    void setOutputDeformerProperties(MDataBlock& data, const orvo::trelix::DeformerProperties& properties,
                                     const MIntArray& guidesVertexCount, const MPointArray& guidesCVs,
                                     const MFloatArray& refGuidesCVs) const;
    MStatus setAttributeAffects(const MObject& attribute) const;
    MPlug getOutputPlug(MObject node) const;
    bool checkOutputPlug(const MPlug& plug) const;
    /// The guides on the node's output, the offset added back.
    MStatus getOutputGuidesData(std::vector<unsigned int>& guidesVertexCount, MPointArray& guidesCVs,
                                MObject deformerNode) const;
    MStatus connectCurve(MObject curve, MObject deformerNode, MDGModifier& modifier) const;
    /// Without `run` the removals are only queued (for a modifier its caller runs).
    MStatus disconnectAllCurves(MObject deformerNode, MDGModifier& modifier, bool run = true) const;

private:
    MObject* m_attrs;
};

/// The braid core node's deformer input `DeformerParams`, one element per input curve.
class MayaDeformerInputAttr {
public:
    MayaDeformerInputAttr();
    ~MayaDeformerInputAttr();
    MayaDeformerInputAttr(const MayaDeformerInputAttr&) = delete;
    MayaDeformerInputAttr& operator=(const MayaDeformerInputAttr&) = delete;

    MStatus initialize();
    MArrayDataHandle getInputDeformerHandle(MStatus& status, MDataBlock& data) const;
    /// Reads the current element: envelope, bias and the guide points (the offset, less the
    /// matrix's translation when one is given, added back); while the record is unbound also the
    /// guides' vertex counts and reference points. Always true.
    bool getInputDeformerProperties(orvo::trelix::DeformerData& data, std::vector<unsigned int>& guidesVertexCount,
                                    std::vector<float>& refGuidesCVs, MArrayDataHandle& elements,
                                    const double (*matrix)[4]) const;
    /// Whether the plug lies inside `DeformerParams`; `curveIndex` its element, 0xFFFFFFFF for none.
    bool checkDirtyPlug(unsigned int& curveIndex, const MPlug& plug) const;
    MStatus connectCurve(MObject curve, MObject coreNode, unsigned int curveIndex, MDGModifier& modifier) const;
    MStatus disconnectCurve(MObject curve, MObject coreNode, unsigned int curveIndex, MDGModifier& modifier) const;

    MObject& getDeformerParamsAttr() const { return m_attrs[kDeformerParamCount]; }

private:
    MObject* m_attrs;
};
