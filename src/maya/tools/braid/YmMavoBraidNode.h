#pragma once
// The older braid node: one NURBS curve in, a three-strand braid out as three path curves, three
// start profiles, three strand surfaces and a hull mesh. The geometry is Ybraid's; this node reads
// its attributes into the braid, keeps the stretch lock and answers the output plugs.
#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <memory>

class Ybraid;

class YmMavoBraidNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoBraidNode"
    static const MTypeId id;        ///< 0x115706

    YmMavoBraidNode();
    ~YmMavoBraidNode() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus connectionMade(const MPlug&, const MPlug&, bool) override { return MStatus::kUnknownParameter; }
    MStatus connectionBroken(const MPlug&, const MPlug&, bool) override { return MStatus::kUnknownParameter; }
    bool isBounded() const override { return true; }
    MBoundingBox boundingBox() const override;

    static void* creator();
    static MStatus initialize();
    /// The braid node behind obj, or null for anything else.
    static YmMavoBraidNode* braidNode(const MObject& obj);

    const Ybraid& braid() const;
    /// Whether the last braid evaluation was refused (no braid for these settings); the reason is
    /// in the message stream and the outputs then stay empty.
    bool refused() const;
    /// Evaluations of the braid since the node was made (for tests of the evaluation count).
    unsigned braidEvaluations() const;

    static MObject ia_Curve, ia_CableLength, ia_BraidPortion, ia_CableWidth, ia_StrandSize, ia_StrandAngle,
        ia_StrandFlip, ia_StrandFlatten, ia_TailScale, ia_FreqScale, ia_ShowStrand, ia_ShowHull, ia_InternalFace,
        ia_HullTaper, ia_HullSqueeze, ia_Segments, ia_HullWidth, ia_HullHeight, ia_DisplayFrame, ia_AxisScale,
        ia_DisplayProxy, ia_ProxyColor, oa_Path1, oa_Path2, oa_Path3, oa_Profile1, oa_Profile2, oa_Profile3,
        oa_Strand1, oa_Strand2, oa_Strand3, oa_Hull, ca_Braid, ca_BoundingBox, ia_Lock, ia_Stretch, ia_renderBraids,
        ia_RenderMode, ia_braidId, ia_surfaceU, ia_surfaceV, ia_UpVector, ia_Twist, ia_Squeeze,
        oa_LockedStretchRevs;

    struct Internals;

private:
    std::unique_ptr<Internals> m;
};
