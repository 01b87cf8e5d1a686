#pragma once
// `ymBraidController`: the root of a braid layout tree built from Maya connections. One NURBS curve
// on `inCurve`, with its sampled normals and radii, becomes the tree's root strand; the node keeps a
// copy of the curve in `cachedCurve` and takes part in the braid link (`inBraid`/`outBraid`).
#include <memory>

#include <maya/MApiNamespace.h>
#include <maya/MPxNode.h>
#include <maya/MStatus.h>
#include <maya/MTypeId.h>

class MayaBraidNodeAttrs;

class MayaBraidControlNode : public MPxNode {
public:
    class Internals;

    MayaBraidControlNode();
    ~MayaBraidControlNode() override;
    MStatus compute(const MPlug& plug, MDataBlock& data) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    /// The braid-library object of this node (the root the braid link publishes).
    Internals& internals() { return *m_internals; }

    static MayaBraidNodeAttrs s_braidAttrs;
    static MObject s_inCurve;
    static MObject s_inNormalValues;
    static MObject s_inNormalParams;
    static MObject s_inRadiusValues;
    static MObject s_inRadiusParams;
    static MObject s_radiusStart;
    static MObject s_radiusEnd;
    static MObject s_twistAngleStart;
    static MObject s_cachedCurve;

private:
    std::unique_ptr<Internals> m_internals;
};
