#pragma once
// The debris node: it puts small prototype meshes (debris) onto the strands of the one fur node its
// `toFurNode` output feeds. The instances live in a debris object that the fur of that fur node owns;
// the node chooses the strands (its input modes), keeps the user's manual edits as net counts per
// strand, hands the placement ranges to the debris object and keeps copies of its inputs (the kept
// members) to tell a change that needs a new placement from one that only moves the instances.
#include <maya/MApiNamespace.h>
#include <maya/M3dView.h>
#include <maya/MBoundingBox.h>
#include <maya/MDagPath.h>
#include <maya/MIntArray.h>
#include <maya/MMatrix.h>
#include <maya/MObject.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTime.h>
#include <maya/MTypeId.h>

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "YMavoDebris.h"

class YmMavoFurNode;

class YmMavoDebrisNode : public MPxLocatorNode {
public:
    static const MString typeName;  ///< "ymMavoDebrisNode"
    static const MTypeId id;        ///< 0x115711

    YmMavoDebrisNode();
    ~YmMavoDebrisNode() override;

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    SchedulingType schedulingType() const override { return kUntrusted; }
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;
    bool isBounded() const override { return true; }
    MBoundingBox boundingBox() const override;

    static void* creator();
    static MStatus initialize();

    // ---- Link to the fur node (called by the fur node's connection callbacks) ----
    /// Makes the node's debris object in furNode's groom (an older one in another groom is deleted);
    /// false for a null fur node or when the groom made none.
    bool linkToFurNode(YmMavoFurNode* furNode);
    /// Deletes the debris object from its groom and forgets the fur node.
    bool unlinkFromFurNode();
    YmMavoFurNode* linkedFurNode() const { return mLinkedFurNode; }

    // ---- Accessors ----
    YmMavoFurNode* furNode() const { return mLinkedFurNode; }
    YMavoDebris* debris() const { return mCoreDebris; }
    /// The surface transformation of the groom holding the debris object; null without one.
    const Yhmat3<double>* furLocalToWorld() const;
    int numDebrisInstancesOnStrand(int strand) const;
    std::size_t numDebrisInstancesOnAllStrands() const;
    int numRenderableDebrisInstances() const;
    /// One strand index per instance, in ascending strand order, after bringing the node up to date.
    std::vector<int> allStrandIndices();
    /// Manual edits apply unless `ignoreEdits` is on or the mode reads a particle file.
    bool manualEditsOK() const;
    /// How often the node evaluated a plug other than its archive outputs at the normal node state.
    std::uint64_t computeCount() const { return mComputeCount; }
    /// How many new placements (a new debris object) and refreshes (edits applied, instances moved)
    /// the evaluations made.
    std::uint64_t rebuildCount() const { return mRebuildCount; }
    std::uint64_t refreshCount() const { return mRefreshCount; }
    /// The net manual edit count per strand.
    const std::map<int, int>& manualEditCounts() const { return mManualEditCounts; }

    // ---- Particle files ----
    MStatus addInstancesFromGTOFile(MDataBlock* block, const MString* path);
    MStatus putInstancesIntoGTOFile(MDataBlock* block, const MString* path);
    /// The file to open for a stored path: `#` stands for the current frame, and a relative path is
    /// taken against the scene's folder. Empty when the path is empty.
    MString resolveGTOFilePath(MString path) const;

    // ---- Keeping instances across an unlink ----
    MStatus transferInstancesToStrandUVsAttribute(MDataBlock* block);
    MStatus transferStrandUVsAttributeToManualEditsAttributes(MDataBlock* block);
    MStatus clearAttributesThatCreateDebrisInstances(bool additions, bool removals, bool peltMesh,
                                                    bool storedStrandIds, bool strandUVs, bool gtoFilePath,
                                                    bool transferUVs, YMavoDebris::InputMode mode,
                                                    MDataBlock* block);

    /// Builds the two programs of the node's deformation style that are not built yet, in the GL context
    /// current now; the other style's stay as they are.
    void createGLShaders();

    // ---- GL buffers of the instances (legacy viewport) ----
    /// Sizes of the buffer layouts: kElements counts floats or indices, kBytes bytes.
    enum SizeType { kElements = 0, kBytes = 1 };
    static std::size_t SizeOfVector3(SizeType t);
    std::size_t flexible_arrayBuffer_verticesOffset(SizeType t) const;
    std::size_t flexible_arrayBuffer_normalsOffset(SizeType t) const;
    std::size_t flexible_arrayBuffer_size(SizeType t) const;
    std::size_t flexible_triangleElementBuffer_size(SizeType t) const;
    std::size_t flexible_lineElementBuffer_size(SizeType t) const;
    std::size_t rigid_arrayBuffer_prototypeVerticesOffset(SizeType t, std::size_t p) const;
    std::size_t rigid_arrayBuffer_prototypeNormalsOffset(SizeType t, std::size_t p) const;
    std::size_t rigid_arrayBuffer_prototypeInstanceTransformXOffset(SizeType t, std::size_t p) const;
    std::size_t rigid_arrayBuffer_prototypeInstanceTransformYOffset(SizeType t, std::size_t p) const;
    std::size_t rigid_arrayBuffer_prototypeInstanceTransformZOffset(SizeType t, std::size_t p) const;
    std::size_t rigid_arrayBuffer_size(SizeType t, std::size_t p) const;
    std::size_t rigid_triangleElementBuffer_size(SizeType t, std::size_t p) const;
    std::size_t rigid_lineElementBuffer_size(SizeType t, std::size_t p) const;

    /// Refills the buffers of the node's style in the GL context current now from the debris object, and
    /// releases that context's buffers of the other style. Does nothing without a current context.
    void updateGLBuffers();
    /// Releases the flexible pair and/or the per-prototype buffers of the context current now.
    void deleteGLBuffers(bool releaseFlexible, bool releaseRigid);
    /// Buffer names of the context current now (0 or empty when it has none).
    unsigned flexibleArrayBufferID() const;
    unsigned flexibleElementBufferID() const;
    std::vector<unsigned> rigidArrayBufferIDs() const;
    std::vector<unsigned> rigidElementBufferIDs() const;
    std::uint32_t flexibleNumVertices() const { return mFlexibleNumVertices; }
    std::uint32_t flexibleNumTriangleIndices() const { return mFlexibleNumTriangleIndices; }
    std::size_t rigidNumPrototypes() const { return mRigidNumPrototypes; }
    const std::vector<std::uint32_t>& rigidNumInstances() const { return mRigidNumInstances; }
    /// The largest distance of a prototype's level-1 point from the origin, at the last buffer update.
    float prototypeRadius() const { return mPrototypeRadius; }
    /// The largest distance of any level-1 point of the debris's prototypes from their origin: how far an
    /// instance of scale 1 reaches from where it is placed. 0 without debris.
    static float farthestPrototypePoint(const YMavoDebris* debris);
    /// How many buffer updates the draws made.
    std::uint64_t glBufferUpdateCount() const { return mGLBufferUpdates; }
    /// The colour the last buffer draw handed to the programs.
    const float* drawColour() const { return mDrawColour; }

    /// CRC-32C of the stored strand ids, one little-endian word each; 0 for none.
    static std::uint32_t storedStrandIdsChecksum(const MIntArray& ids);
    /// The ramp entries as "position value interpolation " triples, in the ramp's order; the checksum
    /// is the CRC-32C of (position bits, value bits, interpolation) words per entry, 0 for none.
    static MString scaleWeightsText(const MObject& node, std::uint32_t* checksum);

    // Placement inputs.
    static MObject ia_time, ia_useLocalRotations, ia_fromPeltMesh, ia_inputMode,
        ia_instanceGeometryOBJDirectoryPath, ia_instanceGeometryBakeFilePath_DEPRECATED,
        ia_instanceLocationsGTOFilePath_DEPRECATED, ia_deformationStyle, ia_seed, ia_yPositionLow,
        ia_yPositionHigh, ia_xRotationLow, ia_xRotationHigh, ia_yRotationLow, ia_yRotationHigh, ia_zRotationLow,
        ia_zRotationHigh, ia_scaleLow, ia_scaleHigh, ia_xScaleLow, ia_xScaleHigh, ia_yScaleLow, ia_yScaleHigh,
        ia_zScaleLow, ia_zScaleHigh, ia_scaleWeights;
    // Outputs, render and display settings.
    static MObject ca_update, ca_transfer_strandUVs, oa_toFurNode, oa_furNodeName, ia_renderDensity,
        ia_renderInstancingOn, ia_renderOutputStrandPrimvars, ia_renderOutputInstancePrimvars,
        ia_renderOutputMeshPrimvars, ia_renderOutputGTOChannelPrimvars, ia_renderOutputGTOChannelPrimvarNames,
        ia_showStrands, ia_showStrandIDs, ia_showDebrisAll, ia_showDebrisAdded, ia_showDebrisRemoved,
        ia_showAsRendered, ia_displayColour;
    // Manual edits, archive outputs, deprecated inputs.
    static MObject ia_reset, ia_temporaryCommunication_addStrandIDs, ia_temporaryCommunication_removeStrandIDs,
        ca_manualEdits_addStrandIDs, ca_manualEdits_removeStrandIDs, ia_ignoreManualEdits, oa_arch_scaleWeights,
        oa_arch_strandIndices, ia_displayTwoSidedLighting_DEPRECATED, ia_storedStrandIDs_DEPRECATED,
        oa_outStrandIDs_DEPRECATED, ia_peltMeshStrandUVs_DEPRECATED;

private:
    struct GLBufferSet;
    // The buffer set of the context current now, made on first use there; null without a context.
    GLBufferSet* currentGLBuffers();
    const GLBufferSet* currentGLBuffersIfAny() const;
    void drawGLBuffersAsTriangles(M3dView& view);
    void drawGLBuffersAsVertices(M3dView& view);
    static void drawGLSolidBox(const MBoundingBox& box);
    // The model-view of the debris meshes, lines and labels: the fur's local-to-world, then the camera's
    // inverse (row-vector convention).
    MMatrix debrisModelView(M3dView& view) const;
    void drawStrandLabelsAndLines(M3dView& view, const MDagPath& path);

    MStatus computeInit(MDataBlock& block);
    MStatus rebuildDebris(const MPlug& plug, MDataBlock& block);
    MStatus updateDebris(const MPlug& plug, MDataBlock& block, bool force);
    MStatus addInstancesAccordingToInputMode(MDataBlock& block);
    MStatus addInstancesToAllStrands();
    MStatus addInstancesFromPeltMesh(MDataBlock& block);
    MStatus addInstancesFromPeltMeshStrandUVs_DEPRECATED(MDataBlock& block);
    MStatus addInstancesFromStoredStrandIDsAttribute_DEPRECATED(MDataBlock& block);
    void addInstancesFromTemporaryCommunicationAttributes(MDataBlock& block);
    void addInstancesFromManualEditAttributes(MDataBlock& block);
    MStatus outputAllData(MDataBlock& block);
    // Hands the kept settings to the debris object and loads its prototypes.
    bool configureCoreDebris(MDataBlock& block);
    // One instance on strand s, counted as a manual edit when it was placed.
    bool addCountedInstance(int strand);
    void count(int strand, int delta);
    bool changeDetected(MDataBlock& block, bool& rebuild, bool& refresh, bool& force);
    std::string nodeName() const;
    void callOwnerUpdate();

    YmMavoFurNode* mLinkedFurNode = nullptr;
    YMavoDebris* mCoreDebris = nullptr;
    bool mInitialised = false;
    std::int64_t mKeptSeed = 0;
    float mKeptRenderDensity = 1.0f;
    double mKeptRanges[16] = {};
    MString mKeptScaleWeightsText;
    std::uint64_t mKeptScaleWeightsChecksum = 0;
    std::string mKeptObjDirectoryPath, mKeptBakeFilePath, mKeptGtoFilePath;
    int mPeltMeshCounts[3] = {0, 0, 0};
    std::uint64_t mKeptStoredStrandIdsChecksum = 0;
    short mKeptInputMode = 0;
    int mKeptDeformationStyle = 0;
    MObject mKeptPeltMesh;
    std::map<int, int> mManualEditCounts;
    bool mManualEditsActive = false;
    // Whether `addTweaks` and `remTweaks` hold the counts as they are now.
    bool mManualEditsWritten = false;
    MTime mLastTime;
    std::uint64_t mComputeCount = 0;
    std::uint64_t mRebuildCount = 0, mRefreshCount = 0;
    // The particle-file paths already reported as unreadable, so that each is reported once.
    std::set<std::string> mReportedGtoPaths;

    // Drawing state: buffer layouts at the last update (the same in every context), the buffer sets of
    // the contexts the node drew in, and the show switches as the last draw saw them.
    std::uint32_t mFlexibleNumVertices = 0, mFlexibleNumTriangleIndices = 0;
    std::size_t mRigidNumPrototypes = 0;
    std::vector<int> mRigidNumVertices, mRigidNumTriangleIndices;
    std::vector<std::uint32_t> mRigidNumInstances;
    float mPrototypeRadius = 0.0f;
    std::vector<std::unique_ptr<GLBufferSet>> mGLBufferSets;
    bool mDrawnShowStrands = false, mDrawnShowStrandIds = false, mDrawnShowDebrisAll = true,
         mDrawnShowAsRendered = true;
    // Raised by every display change a draw sees, so that each context's buffers follow it.
    std::uint64_t mDisplayGeneration = 0;
    float mDisplayColourRGB[3] = {0.0f, 0.0f, 0.0f};
    float mDrawColour[4] = {0.5f, 0.5f, 0.5f, 1.0f};
    bool mTwoSidedLighting = true;
    bool mDrawnSelected = false;
    std::uint64_t mGLBufferUpdates = 0;
};
