#pragma once
// The older guide-curve deformer node: it binds one fur node's groom to its guide curves (keeping the
// binding in a bind-pose file beside the scene), restores that binding in a reopened scene, and moves the
// groom's strands with the curves in its own evaluation, which the fur node's deformer stage requests
// through `computeUpdate`. Its `update` feeds the fur node's `updateDeformers`.
#include "YMavoGuideCurveDeformer.h"

#include <orvo/Ybbox3.h>
#include "YParallelTask.h"

#include "YmMavoNodeAttributes.h"

#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MDagPath.h>
#include <maya/MDrawContext.h>
#include <maya/MFrameContext.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MTypeId.h>
#include <maya/MUserData.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>


/// The bounding box of the current-pose control points of a range of guide curves.
class ComputeCurvesBoundingBoxTask
    : public YParallelTask<std::map<int, YMavoGCDCurve>::const_iterator, Ybbox3<float>> {
public:
    using Iterator = std::map<int, YMavoGCDCurve>::const_iterator;
    ComputeCurvesBoundingBoxTask() = default;
    ~ComputeCurvesBoundingBoxTask() override = default;
    /// Strict comparisons: a NaN coordinate moves neither bound of its axis.
    Ybbox3<float> evaluate(Iterator begin, Iterator end) override;
    void combine(const Ybbox3<float>& box) override;
    const Ybbox3<float>& box() const { return m_box; }

    /// The box of every curve of the map, in `threads` consecutive chunks run on a thread each
    /// (at most one chunk per curve; chunk i takes ceil(remaining / (chunks - i)) curves), joined and
    /// combined in chunk order.
    static Ybbox3<float> run(const std::map<int, YMavoGCDCurve>& curves, unsigned threads);

private:
    Ybbox3<float> m_box;
};

namespace YGL4 {
class SimpleShapes;
}  // namespace YGL4

class YmMavoGuideCurveDeformerNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoGuideCurveDeformerNode"
    static const MTypeId id;        ///< 0x115713

    enum BindingState : unsigned { kUnbound = 0, kBound = 1, kError = 2 };

    YmMavoGuideCurveDeformerNode();
    ~YmMavoGuideCurveDeformerNode() override;

    void postConstructor() override {}
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    bool isBounded() const override { return false; }
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;

    static void* creator();
    static MStatus initialize();
    static MStatus initializeAttributes();
    static MStatus initializeDeprecatedAttributes();
    /// The node behind obj when it is of this type, else null.
    static YmMavoGuideCurveDeformerNode* guideCurveDeformerNode(MObject obj);

    /// The node's core deformer.
    virtual YMavoGuideCurveDeformer* guideCurveDeformer() { return &mDeformer; }
    const YMavoGuideCurveDeformer* guideCurveDeformer() const { return &mDeformer; }

    /// The fur node's request that the node deform the groom again: the node is marked as updating,
    /// its `triggerUpdate` plug is set when trigger is true, and its `update` plug is pulled. Fails,
    /// touching nothing, for an object that is not a node of this type.
    static MStatus computeUpdate(MObject node, bool trigger);
    /// Whether a request is being served; the node's evaluation of `update` does nothing otherwise.
    bool updateRequested() const { return mUpdateRequested; }
    /// How often `update` was evaluated, and how many of those evaluations served a request.
    std::uint64_t computeCount() const { return mComputeCount; }
    std::uint64_t requestCount() const { return mRequestCount; }

    BindingState bindingState() const { return mBindingState; }
    /// Finds the fur node `update` feeds and attaches its groom to the deformer.
    MStatus getFur();
    /// The name of a new bind-pose file, relative to the scene's folder; empty when the scene has none.
    MString makeBindPoseFilePath();
    MStatus getAttributes(MDataBlock& block);
    /// Sets the deformer's clumps from the fur node's clump list (or its clump region's).
    MStatus getFurNodeAttributes();
    MStatus saveAttributes(MDataBlock& block);
    MObject furShapeNodeObj() const { return mFurNodeObj; }
    /// The box of the current-pose curves, after the node is brought up to date; `threads` 0 takes the
    /// hardware's thread count.
    Ybbox3<float> curvesBoundingBox(unsigned threads = 0);

    // ---- Drawing (shared by both viewports) ----
    /// The five shapes: current-pose and bind-pose strands, current-pose and bind-pose curves, bindings.
    static constexpr int kNumDrawShapes = 5;
    /// Brings the node up to date and its shapes with it; false when there is nothing to draw. The
    /// switches come out in the drawing order.
    bool prepareShapes(bool switches[kNumDrawShapes]);
    /// Draws the shapes whose switches are on, with the given matrices (world to view, projection).
    void drawShapes(const MMatrix& modelView, const MMatrix& projection, const bool switches[kNumDrawShapes]);
    bool shapesBuilt() const { return mShapesBuilt; }
    const YGL4::SimpleShapes& shapes() const { return *mShapes; }

    static MObject ia_time, ia_currentPoseNurbs, ia_clumpRegionName, ia_clumpPreservation, ia_clumpSensitivity,
        ia_envelope, ia_wetnessBias, ia_wetnessPower, ia_wetnessShortLength, ia_wetnessLongLength,
        ia_wetnessScragglePower, ia_expandedBindingRadius, ia_expandedBindingCount, ia_expandedBindingPower,
        ia_expandedBindingKey, ia_smoothingRadius, ia_smoothingCount, ia_smoothingPower, ia_smoothingKey,
        ia_desiredBindPoseFileName, ia_bindPoseFileName, ia_triggerUpdate, ca_update, ia_drawCurrentPoseStrands,
        ia_drawBindPoseStrands, ia_drawCurrentPoseNurbs, ia_drawBindPoseNurbs, ia_drawBindings, ia_strandFilter,
        ia_showClump, ia_curvesFollowSurface, ia_mayaLive, ia_prmanLive, ia_rebind;
    static MObject ioa_attributesContainBindingPose_DEPRECATED, ia_bindMethod_DEPRECATED,
        ia_bindRejectLength_DEPRECATED, ia_drawBoundStrands_DEPRECATED, ia_ignoreCurveRoot_DEPRECATED,
        ia_expandedBindingClumpPreservation_DEPRECATED, ia_dirty_DEPRECATED;

protected:
    bool mUpdateRequested = false;

private:
    MStatus computeUpdatePlug(const MPlug& plug, MDataBlock& block);
    void enterErrorState(MDataBlock& block);
    /// Reports a severe issue; in a batch session inside a farm job the process ends here.
    void severeIssue(const char* reason, int line);
    std::string nodeName() const;

    YMavoGuideCurveDeformer mDeformer;
    // The clump-preservation entries the deformer's table was last sampled from.
    YmMavoNodeAttributes::RampSamples mClumpPreservationSamples;
    MObject mFurNodeObj;
    BindingState mBindingState = kUnbound;
    bool mComputeGuard = false;
    std::uint64_t mComputeCount = 0;
    std::uint64_t mRequestCount = 0;
    bool mMayaLive = true;
    std::string mDesiredBindFileName;
    std::string mClumpRegionName;
    std::set<std::pair<std::string, std::string>> mCurveSources;
    void buildShapes(const YMavoFur& fur, int strandFilter, bool showClump);

    bool mShapesDirty = true;
    bool mShapesBuilt = false;
    int mDrawnStrandFilter = -1;
    bool mDrawnShowClump = false;
    std::unique_ptr<YGL4::SimpleShapes> mShapes;
    Ybbox3<float> mCurvesBoundingBox;
    bool mCurvesBoundingBoxDirty = false;
};

/// What one Viewport 2.0 draw of an older guide-curve deformer node needs; kept from frame to frame,
/// deleted by the renderer when a preparation replaces it.
class GuideCurveDeformerDrawUserData : public MUserData {
public:
    GuideCurveDeformerDrawUserData() : MUserData(false) {}
    ~GuideCurveDeformerDrawUserData() override = default;

    YmMavoGuideCurveDeformerNode* node = nullptr;
    /// Current-pose strands, bind-pose strands, current-pose curves, bind-pose curves, bindings.
    bool switches[YmMavoGuideCurveDeformerNode::kNumDrawShapes] = {};
};

class ymGuideCurveDeformerNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* creator(const MObject& obj);
    ~ymGuideCurveDeformerNodeDrawOverride() override = default;

    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    static void draw(const MHWRender::MDrawContext& context, const MUserData* data);

private:
    explicit ymGuideCurveDeformerNodeDrawOverride(const MObject& obj);
};
