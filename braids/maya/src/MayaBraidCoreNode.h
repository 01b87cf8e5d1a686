#pragma once
// The braid core node: one braid set for all braid curves connected to it. It evaluates lazily:
// a plug change only sets bits in the node's dirty word and in the dirty word of the braid it
// concerns, and the work happens when an output is pulled. Its outputs hand the braids to Maya as
// NURBS curves (one per final strand, one per fly-away guide) and meshes (strand hulls, bounding
// hulls). The braid index is the logical index of the braid's element in the input curve array,
// everywhere: slots, dirty words and output elements.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <maya/MApiNamespace.h>
#include <maya/MBoundingBox.h>
#include <maya/MPxDrawOverride.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MUserData.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include "MayaBraidUtils.h"
#include "MayaDebrisUtils.h"
#include "MayaDeformerUtils.h"
#include "MayaWindMotionUtils.h"

class DebrisPrototypeCache;
class TwistCurveNodeAttr;

namespace orvo::trelix {
class BraidSet;
}

/// Resamples each fly-away guide (3 floats a point, `counts` points each, one after another) in
/// place: a guide of more than 4 points becomes n + 1 points, n its length in segment lengths
/// rounded up and kept within [3, points - 1], spaced uniformly in point index; shorter guides
/// stay as they are. A count that runs past the points becomes 0.
void ResampleFlyAwayGuides(std::vector<float>& points, std::vector<std::uint32_t>& counts, float segmentLength);

class MayaBraidCoreNode : public MPxLocatorNode {
public:
    /// Bits of the node and per-braid dirty words.
    enum DirtyBits : std::uint32_t {
        kDirtyBraidInput = 0x1,
        kDirtyRebuildStrands = 0x2,
        kDirtyStrandGeometry = 0x4,
        kDirtyDebrisInput = 0x8,
        kDirtyDebrisInstances = 0x10,
        kDirtyDeformerInput = 0x20,
        kDirtyDeformerBinding = 0x40,
        kDirtyWindInput = 0x80,
        kDirtyWindSetup = 0x100,
        kDirtyTubes = 0x200,
        kDirtyFibers = 0x400,
        kDirtyDebrisBake = 0x800,
        /// Bookkeeping of the viewport update: what the braid's GL buffers hold now.
        kTubesUploaded = 0x1000,
        kFibersUploaded = 0x2000,
        kDebrisUploaded = 0x8000,
        kDirtyBoundingHull = 0x10000,
        kDirtyScalpGeometry = 0x20000,
        kDirtyScalpConnections = 0x40000,
        kDirtyReadRefData = 0x80000,
        /// The fly-away guide options: only the guides are made again.
        kDirtyFlyAwayGuides = 0x100000,
    };
    /// The braid index that stands for every braid.
    static constexpr unsigned kAllBraids = 0xFFFFFFFFu;
    /// The prototype id of a debris slot without debris.
    static constexpr std::uint32_t kNoPrototype = 0xFFFFFFFFu;

    class Internals;

    MayaBraidCoreNode();
    ~MayaBraidCoreNode() override;

    static void* creator();
    static MStatus initialize();
    static MTypeId getTypeId();

    static const MString typeName;
    static const MTypeId id;
    /// The shortest segment FlyAwayGuideSegmentLength holds (the attribute's minimum).
    static constexpr double kFlyAwayGuideShortestSegment = 0.1;
    static const MString drawClassification;

    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    MStatus preEvaluation(const MDGContext& context, const MEvaluationNode& evaluationNode) override;
    bool isBounded() const override;
    MBoundingBox boundingBox() const override;
    bool excludeAsLocator() const override;
    /// The legacy viewport: brings the braids up to date and draws them, outside selection.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;

    /// Brings every braid and its viewport buffers up to date: pulls outUpToDate, runs the scalp,
    /// debris, deformer and wind steps, uploads what the braids' dirty words ask for and reads
    /// DisplayScalp. Needs the viewport's GL context current.
    void checkAndUpdateBraids();
    /// Draws every braid with the view and projection matrices (row-vector order) into the current
    /// GL context; `wireframe` draws the tubes as silhouettes.
    void drawGL(const MMatrix& view, const MMatrix& projection, bool wireframe);
    /// Releases every GL buffer the node holds, and asks for every braid to be uploaded again.
    void clearGL();
    /// The debris instances the viewport holds for debris slot `slot` of braid `braid`.
    std::uint64_t getDebrisInstanceCount(unsigned braid, unsigned slot) const;
    /// The same per prototype mesh: the instances each of the slot's instance drawers holds.
    std::vector<std::uint64_t> getDebrisInstanceCounts(unsigned braid, unsigned slot) const;
    /// The GL buffer names the node's braid records hold now (tubes, fibers, debris instances).
    std::vector<std::uint32_t> getGLBufferNames() const;

    /// The dirty bits `plug` stands for; `braid` becomes the braid it concerns (kAllBraids for all).
    std::uint32_t getDirtyFlagsFromPlug(unsigned& braid, const MPlug& plug) const;
    /// The braid set, read-only (the renderer side reads inputs and results from it).
    const orvo::trelix::BraidSet& getAllBraids() const;
    std::uint32_t getNodeDirtyFlags() const;
    /// The dirty word of braid `index`, 0 past the slots.
    std::uint32_t getBraidDirtyFlags(unsigned index) const;
    /// With a list, every update step that does work appends its name (the order the braid set is
    /// asked for work); null stops the recording.
    void setUpdateTrace(std::vector<std::string>* trace);
    /// The node's debris prototypes, and the prototype id that debris slot `slot` of braid `braid`
    /// draws (kNoPrototype for none).
    const DebrisPrototypeCache& getDebrisPrototypes() const;
    std::uint32_t getDebrisPrototypeId(unsigned braid, unsigned slot) const;

    static MayaBraidPropertiesAttr& GetAllBraidAttributes();
    static MayaWindMotionInputAttr& GetAllWindMotionAttributes();
    static MayaDebrisInputAttr& GetAllDebrisAttributes();
    static MayaDeformerInputAttr& GetAllDeformerAttributes();
    static TwistCurveNodeAttr& GetTwistCurveAttributes();
    static MObject& GetScalpMeshAttribute();
    static MObject& GetScalpMeshClipMaskAttribute();
    static MObject& GetArnoldMaterial();

    /// Queues the connections of `curve` into input `braid` of `coreNode` on the modifier; the first
    /// failing attribute set's status is returned and what earlier sets queued stays queued.
    static MStatus ConnectCurve(MObject curve, MObject coreNode, unsigned braid, MDGModifier& modifier);
    static MStatus DisconnectCurve(MObject curve, MObject coreNode, unsigned braid, MDGModifier& modifier);
    /// The core node fed by the curve's `worldSpace[0]` (any of its destinations) and the input
    /// element it feeds; failure, outputs untouched, when there is none.
    static MStatus GetConnectedBraidCoreNode(MObject& coreNode, unsigned& braid, MObject curve);

    /// Makes the current curves and scalp connections the reference pose and stores it on the
    /// curves; the number of curves written, or -1 (nothing changed) while the topology is locked.
    int initRefAttributesFromCurrentPose();
    bool refCurvesAreUpToDate() const;
    /// Moves fly-away guides given on the current pose (per-guide point counts `counts`) into the
    /// reference pose of braid `braidIndex`, in place; true at once for no points, false (points
    /// unchanged) when the braid set cannot compute it.
    bool computeFlyAwayGuidesInRefPose(MPointArray& points, const std::vector<unsigned>& counts,
                                       unsigned long braidIndex) const;
    /// Breaks every twist-curve connection of every core node of the scene and makes it again, so
    /// that the twist normals are pulled through fresh connections.
    static MStatus ResetAllTwistCurveConnections();

    /// Why the node's last evaluation left braid `braid` out of what the exports read, each reason
    /// naming the braid: an input the node could not read (a curve that is not finite, a sample
    /// array that is not connected), its strands (refused by a sample or hull bound, or a curve that
    /// gives none), and with `bakedDebris` the debris slots its placement or its last bake left out.
    /// Empty when nothing of it was left out or there is no such braid; the exports pull the
    /// outputs first, so the answer holds whether or not the node evaluated before.
    std::vector<std::string> leftOutOfExport(unsigned braid, bool bakedDebris) const;

    /// Makes the fly-away clumpings of the braids this node evaluates next take their work from `spent`
    /// (picoseconds of one core, summed on), one export's budget shared by its braids and nodes, until
    /// called again with null; forgets which braids' guides were left out.
    void shareFlyAwayGuideWork(std::uint64_t* spent);
    /// Why the braid's fly-away guides were left out of the shared budget since then; empty when not.
    std::string flyAwayGuidesLeftOut(unsigned braid) const;

    /// Writes the fibers of every braid to an Alembic archive; false, with the writer's reason in
    /// `error`, when it cannot be written. The reason of each braid written without its fibers
    /// (refused by a memory or work bound) is appended to `refusals`.
    bool exportFibersAsAlembicFile(const char* path, unsigned flags, std::vector<std::string>& refusals,
                                   std::string& error) const;

private:
    friend class MayaBraidCoreNodeDrawOverride;
    std::unique_ptr<Internals> m_internals;
};

/// What prepareForDraw hands the draw callback: the node's internals (not owned) and the frame's
/// display style.
class BraidCoreUserData : public MUserData {
public:
    BraidCoreUserData() : MUserData(false) {}
    ~BraidCoreUserData() override;

    MayaBraidCoreNode::Internals* internals = nullptr;
    std::uint32_t displayStyle = 0;
};

/// Viewport 2.0 drawing of the core node: the node draws itself with the braid programs.
class MayaBraidCoreNodeDrawOverride : public MHWRender::MPxDrawOverride {
public:
    static MHWRender::MPxDrawOverride* Creator(const MObject& obj);
    ~MayaBraidCoreNodeDrawOverride() override;

    MHWRender::DrawAPI supportedDrawAPIs() const override;
    MMatrix transform(const MDagPath& objPath, const MDagPath& cameraPath) const override;
    MBoundingBox boundingBox(const MDagPath& objPath, const MDagPath& cameraPath) const override;
    bool isBounded(const MDagPath& objPath, const MDagPath& cameraPath) const override;
    bool isTransparent() const override;
    MUserData* prepareForDraw(const MDagPath& objPath, const MDagPath& cameraPath,
                              const MHWRender::MFrameContext& frameContext, MUserData* oldData) override;
    bool traceCallSequence() const override;
    void handleTraceMessage(const MString& message) const override;

    static const MString registrantId;

private:
    explicit MayaBraidCoreNodeDrawOverride(const MObject& obj);
};
