#pragma once
// The GC deformer node: it reads animated guide curves and settings into its core guide-curve deformer
// and hands that deformer to the fur node as `ymMavoDeformerData` on its `deformer` output, connected
// into the fur node's `deformers`. The fur node binds and deforms; this node never moves a strand. For
// the render archive it also publishes the arch_ outputs, and it can draw what its deformer holds.
#include <orvo/Ybbox3.h>

#include "YmMavoNodeAttributes.h"

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MArrayDataHandle.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MObject.h>
#include <maya/MPlugArray.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include <memory>

class YMavoGuideCurveDeformer;
namespace YGL4 {
class SimpleShapes;
class SimpleVertexColorShaders;
}  // namespace YGL4

class YmMavoGCDeformerNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoGCDeformer"
    static const MTypeId id;        ///< 0x12CF4D

    YmMavoGCDeformerNode();
    ~YmMavoGCDeformerNode() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    SchedulingType schedulingType() const override { return kParallel; }
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return true; }
    MBoundingBox boundingBox() const override;

    static void* creator();
    static MStatus initialize();
    /// The GC deformer node behind obj, or null for anything else.
    static YmMavoGCDeformerNode* gcDeformerNode(MObject obj);

    /// The node's core deformer, shared with every deformer data value published from it.
    const std::shared_ptr<YMavoGuideCurveDeformer>& deformer() const { return mDeformer; }
    /// What the node draws, after its `deformer` is brought up to date.
    Ybbox3<float> curvesBoundingBox() const;

    /// Reads every input into the deformer and the node.
    MStatus getAttributes(MDataBlock& block);
    /// Reads `currentPoseNurbs` into the deformer's guide curves; at bind time they are rebuilt.
    MStatus getInputCurves(MDataBlock& block, bool bindTime);

    // ---- Drawing (shared by both viewports) ----
    bool shapesBuilt() const { return mShapesBuilt; }
    /// Records the four shapes from the deformer and uploads them.
    void buildShapes();
    /// Draws the shapes whose switches are on, with the given matrices (world to view, projection).
    void drawShapes(const double* modelView, const double* projection, const bool switches[4]);
    /// The one program every node of this type draws with; built at the first draw.
    static YGL4::SimpleVertexColorShaders& sharedShaders();
    YGL4::SimpleShapes& shapes() { return *mShapes; }

    static MObject ia_time, ia_currentPoseNurbs, ia_clumpRegionName, ia_clumpPreservation, ia_envelope,
        ia_wetnessBias, ia_wetnessPower, ia_wetnessShortLength, ia_wetnessLongLength, ia_wetnessScragglePower,
        ia_expandedBindingRadius, ia_expandedBindingCount, ia_expandedBindingPower, ia_expandedBindingKey,
        ia_smoothingRadius, ia_smoothingCount, ia_smoothingPower, ia_smoothingKey, ia_bindFileName;
    static MObject oa_deformer;
    static MObject ia_drawBindPoseStrands, ia_drawCurrentPoseNurbs, ia_drawBindPoseNurbs, ia_drawBindings;
    static MObject ia_mayaLive, ia_prmanLive, ia_rebind, ia_isBound;
    static MObject oa_arch_clumpPreservationCurve, oa_arch_deformationProfile, oa_arch_curvesCVCounts,
        oa_arch_curvesCVs, oa_arch_curvesWorldXform, oa_arch_isEnabled;

private:
    MStatus computeDeformer(const MPlug& plug, MDataBlock& block);
    MStatus computeArchiveCurves(MDataBlock& block);
    /// The `currentPoseNurbs` array; a failure is reported.
    MArrayDataHandle inputCurves(MDataBlock& block, MStatus& status);
    void reportError(const char* text, const MStatus* status) const;

    std::shared_ptr<YMavoGuideCurveDeformer> mDeformer;
    // The clump-preservation entries the deformer's table was last sampled from.
    YmMavoNodeAttributes::RampSamples mClumpPreservationSamples;
    MString mClumpRegionName;
    mutable Ybbox3<float> mCurvesBoundingBox;
    mutable bool mBoundingBoxDirty = false;
    bool mMayaLive = true;
    bool mPrmanLive = false;
    bool mShapesBuilt = false;
    std::unique_ptr<YGL4::SimpleShapes> mShapes;
};

/// What one Viewport 2.0 draw of a GC deformer node needs; kept from frame to frame, deleted by the
/// renderer when a preparation replaces it.
class GCDeformerDrawUserData : public MUserData {
public:
    GCDeformerDrawUserData() : MUserData(false) {}
    ~GCDeformerDrawUserData() override = default;

    YmMavoGCDeformerNode* node = nullptr;
    bool drawBindPoseStrands = false;
    bool drawCurrentPoseNurbs = false;
    bool drawBindPoseNurbs = false;
    bool drawBindings = false;
};

class ymGCDeformerNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymGCDeformerNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymGCDeformerNodeDrawOverride(const MObject& obj);
};
