#pragma once
// The older braid node: one NURBS curve in, a three-strand braid out as three path curves, three
// start profiles, three strand surfaces and a hull mesh. The geometry is Ybraid's; this node reads
// its attributes into the braid, keeps the stretch lock and answers the output plugs.
#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MColor.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MUserData.h>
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
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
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

    /// The base curve's frames: per sample a red tangent, green normal and blue binormal of length
    /// `scale`, in one GL_LINES batch; the current colour is kept.
    void drawReferenceFrames(float scale) const;
    /// The three strand paths as GL_LINE_STRIPs in the current colour.
    void drawProxyStrands() const;
    /// Brings the braid up to date (reads computeBraid).
    void triggerCompute() const;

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

/// What a Viewport 2.0 frame draws of a braid node, read when the frame is prepared.
class BraidDrawUserData : public MUserData {
public:
    BraidDrawUserData() : MUserData(false) {}
    ~BraidDrawUserData() override = default;

    YmMavoBraidNode* node = nullptr;
    bool displayProxy = false;
    bool colourSet = false;
    MColor colour{0.0f, 0.0f, 0.0f, 1.0f};
    bool displayFrames = false;
    float axisScale = 1.0f;
};

class ymBraidNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymBraidNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymBraidNodeDrawOverride(const MObject& obj);
};
