#pragma once
// The locator node that owns one groom: its attributes, its staged update and the small services other
// code reaches a groom through. Groom logic lives in the core libraries; this class only adapts them to Maya.
#include "YMavoFur.h"
#include "YMavoFurOwner.h"
#include "YMavoOverlappedJob.h"

#include <maya/MDataBlock.h>
#include <maya/MDoubleArray.h>
#include <maya/MIntArray.h>
#include <maya/MObject.h>
#include <maya/MPlug.h>
#include <maya/MPlugArray.h>
#include <maya/MPxLocatorNode.h>
#include <maya/MStatus.h>
#include <maya/MString.h>
#include <maya/MTypeId.h>

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>
#include <ymsRibGen.h>

#include <array>
#include <map>
#include <set>
#include <tuple>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Files, growth surface, bounding box, scene callbacks and owner view.
#include <maya/MBoundingBox.h>
#include <maya/MMessage.h>
#include <maya/MNodeMessage.h>
#include <orvo/Ybbox3.h>

// Paint meshes connected through per-vertex attributes.
#include <maya/MDGModifier.h>
#include <maya/MSelectionList.h>

class YmMavoFurNodeSieves;
class YGLMavoFur;
class YmGLMavoFur;
class YMavoGuideCurveDeformer;
// Node types that attach through the connection arrays (YmMavoAttachedNodes.h).
class YmMavoGuideCurveDeformerNode;
class YmMavoGCDeformerNode;
class YmMavoDebrisNode;
class YmMavoStrandSelectNode;
class ymsMavoRibGen;

class YmMavoFurNode : public MPxLocatorNode, public YMavoFurOwner {
public:
    YmMavoFurNode();
    ~YmMavoFurNode() override;
    YmMavoFurNode(const YmMavoFurNode&) = delete;
    YmMavoFurNode& operator=(const YmMavoFurNode&) = delete;

    static void* creator();
    static MStatus initialize();
    static MStatus initializeAttributes();
    static MStatus initializeDeprecatedAttributes();

    void postConstructor() override;
    MStatus compute(const MPlug& plug, MDataBlock& block) override;
    MStatus setDependentsDirty(const MPlug& plug, MPlugArray& affected) override;
    SchedulingType schedulingType() const override;

    // The owner operations the groom calls back into.
    void ownerActivateUpdate(const YMavoStrand* const* strands, std::size_t count, unsigned int flags) override;
    void ownerUpdate() override;
    const Yhmat3<float>* projectionMatrix() const override;
    const Yhmat3<float>* modelViewMatrix() const override;
    const std::uint32_t* viewport() const override;

    // The groom; with pull set, the staged update runs first when the node is dirty. Either way a
    // re-rooting of its strands running beside the host's evaluation has ended on return.
    YMavoFur* fur(bool pull);
    // A node connected into `furChanged` that keeps what it made of the groom's strands by strand index and
    // vertex: told at the end of every update that changed the strand count or the vertices per strand
    // (a density or a `cvsPerStrand` change, their undo and redo), after the resampling, so that it takes
    // the change in before anything reads the groom rather than at its own next evaluation.
    class StrandChangeFollower {
    public:
        virtual void furStrandsChanged() = 0;
        // Before such a change the fur keeps the groom as it stands under `key` (see keepOrTakeBackGroom):
        // the follower keeps what it holds of the strands under the same key. `live` lists every key the
        // fur still keeps; what the follower keeps under any other may go.
        virtual void furGroomKept(std::uint64_t key, const std::vector<std::uint64_t>& live) = 0;
        // The fur took back the groom it kept under `key`, instead of resampling or regrowing its strands:
        // the follower takes back what it kept under that key. False when it kept nothing there; it then
        // follows the change as any other.
        virtual bool furGroomTakenBack(std::uint64_t key) = 0;

    protected:
        ~StrandChangeFollower() = default;
    };
    // Returns once a re-rooting of fur's strands running beside the host's evaluation has ended: for
    // nodes that keep the groom from a connection and read or move its strands in their evaluation,
    // which the host may run while the fur node pulls its deformers. Nothing for a null or foreign fur.
    static void settleRerootOf(const YMavoFur* fur) noexcept;
    // The fur node behind a Maya object, or null for a null object or a node of another type.
    static YmMavoFurNode* furNode(MObject node);
    // Whether the node's groomFilePath names anything (the file itself is not checked).
    static bool isGroomFilePathValid(MObject node);
    // Copies a whole groom into the fur node behind node; the address copyFurFnPtr publishes.
    static MStatus CopyFurObjectToMayaNode(MObject& node, const YMavoFur& src);
    // The live fur node whose groom or node object sits at an address read from a plug, or null. Addresses
    // that come from scene data are only ever compared against this, never followed.
    static YmMavoFurNode* liveNodeOwningFur(const void* furAddress);

    // Which kind of evaluation is running: 0 none, 1 bake, 2 interactive, 3 render archive.
    std::int32_t& computationContext() { return mComputationContext; }
    // Whether the next evaluation should run the staged update; a null block reads through plugs.
    bool suggestUpdateComputation(MDataBlock* block) const;

    // The stages run by the most recent updates, in order, while recording is on (for diagnostics).
    void recordStageTrace(bool on);
    const std::vector<std::string>& stageTrace() const { return mStageTrace; }

    // The value XOR-ed into ribGenCheck so that a reader can verify the ribGenFunc address beside it.
    static constexpr std::uint64_t kRibGenCheckConstant = kYmsRibGenCheckConstant;

    // The node's one RIB generator for a path to the node or its transform, made on first use. The node
    // does not own it: the generator clears the slot through mavoRibGen() when it is destroyed. Defined
    // with the generator, in the RIB generation library.
    static ymsMavoRibGen* ymsRibGenCreate(const MDagPath& path);
    ymsMavoRibGen*& mavoRibGen() { return mRibGen; }

    static const MString typeName;
    static const MTypeId id;
    // Type ids of the plug-in data types some attributes carry.
    static const MTypeId deformerDataId;
    static const MTypeId clumpAttributeDataId;

    // One attribute object per attribute, current ones first, in declaration order.
    static MObject ia_phase;
    static MObject oa_furPtr;
    static MObject oa_copyFurFnPtr;
    static MObject ia_groomFilePath;
    static MObject ia_groomFileCompressionLevel;
    static MObject ia_writeGroomFileFormatVersion;
    static MObject ia_transformStrands;
    static MObject ia_wrapStrandsToSurface;
    static MObject ia_strandsUpdateFilePath;
    static MObject ia_strandsUpdateFileCompressionLevel;
    static MObject ia_strandsUpdateFileFormatVersionForWriting;
    static MObject ia_fractionOfStrands;
    static MObject ia_writeVisibleStrandsOnly;
    static MObject ia_timeSource;
    static MObject ia_growthIsEnabled;
    static MObject ia_growthSeed;
    static MObject ia_growthJitter;
    static MObject ia_growthNumNeighbors;
    static MObject ia_growthPreserveLength;
    static MObject ia_masterDensity;
    static MObject ia_groomDensityScale;
    static MObject ia_renderDensityScale;
    static MObject ia_displayDensityScale;
    static MObject ia_width;
    static MObject ia_tipScale;
    static MObject ia_tipScaleOffset;
    static MObject ia_cvsPerStrand;
    static MObject ia_rootExtensionNumSegments;
    static MObject ia_rootExtensionLength;
    static MObject ia_rootExtensionMinSurfaceAngle;
    static MObject ia_drawingEnabled;
    static MObject ia_renderingEnabled;
    static MObject ia_shouldDrawStrandConvexHull;
    static MObject ia_shouldDrawStrandFrames;
    static MObject ia_shouldDrawStrandVertices;
    static MObject ia_shouldDrawSubDividedF1Faces;
    static MObject ia_shouldDrawStrandTangents;
    static MObject ia_shouldDrawRootExtensions;
    static MObject ia_shouldDrawSelection;
    static MObject ia_strandTangentScale;
    static MObject ia_displayRootColour;
    static MObject ia_displayTipColour;
    static MObject ia_isColoured;
    static MObject ia_strandColoursHaveChanged;
    static MObject ia_hideEdgesPerStrand;
    static MObject ia_displayProperty;
    static MObject ia_strandFilter;
    static MObject ia_showStrandsInMaya;
    static MObject ia_showStrandsInRender;
    static MObject ia_showDebrisInMaya;
    static MObject ia_showDebrisInRender;
    static MObject ia_surfaceShadingEnabled;
    static MObject ia_colour;
    static MObject ia_backfaceColour;
    static MObject ia_shadowWeight;
    static MObject ia_furShadingEnabled;
    static MObject ia_shouldDrawStrandsMultiSampled;
    static MObject ia_disableNonIdleActionStrandsMultiSample;
    static MObject ia_shouldDrawStrandWidth;
    static MObject ia_disableNonIdleActionStrandWidth;
    static MObject ia_shouldDrawStrandTipScale;
    static MObject ia_disableNonIdleActionStrandTipScale;
    static MObject ia_eumelaninPheomelaninMix;
    static MObject ia_melaninDensity;
    static MObject ia_absorptionCoefficient;
    static MObject ia_medullaRatio;
    static MObject ia_alphaR;
    static MObject ia_betaR;
    static MObject ia_betaTT;
    static MObject ia_betaTRT;
    static MObject ia_useOsmBilinear;
    static MObject ia_disableNonIdleActionOsmBilinear;
    static MObject ia_useSphericalGaussian;
    static MObject ia_fragmentOutput;
    static MObject ia_deviceType;
    static MObject ia_cspLutPath;
    static MObject ia_useR;
    static MObject ia_useTT;
    static MObject ia_useTRT;
    static MObject ia_useFBackDirect;
    static MObject ia_zinkeDb;
    static MObject ia_useGR;
    static MObject ia_useGTT;
    static MObject ia_useGTRT;
    static MObject ia_useFBackIndirect;
    static MObject ia_zinkeDf;
    static MObject ia_dravikShadingMode;
    static MObject ia_dravikRoughness;
    static MObject ia_uvSetName;
    static MObject ia_renderCurveInterpolation;
    static MObject ia_renderRibbons;
    static MObject ia_renderOutputDensityScalePrimvars;
    static MObject ia_renderOutputIDPrimvars;
    static MObject ia_renderOutputWidthPrimvars;
    static MObject ia_renderOutputColourPrimvars;
    static MObject ia_renderOutputMapIDAndSurfaceUVPrimvars;
    static MObject ia_renderOutputHairLengthPrimvars;
    static MObject ia_renderOutputGroomHairLengthPrimvars;
    static MObject ia_renderOutputBasePrimvars;
    static MObject ia_renderOutputBaseNPrimvars;
    static MObject ia_renderOutputCrefBasePrimvars;
    static MObject ia_renderOutputCrefPrimvars;
    static MObject ia_renderOutputCurTanUPrimvars;
    static MObject ia_renderOutputFuzzCosinePrimvars;
    static MObject ia_renderOutputWetnessPrimvars;
    static MObject ia_renderOutputFaceAreaRatioPrimvars;
    static MObject ia_renderOutputGlobalStrandClumpIndexPrimvars;
    static MObject ia_renderAncestorGroomFilePath;
    static MObject ia_renderFullStatsOn;
    static MObject ia_renderCVStep;
    static MObject ia_renderFuzzOn;
    static MObject ia_renderFuzzProfile;
    static MObject ia_renderLODOn;
    static MObject ia_renderLODThresholdArea;
    static MObject ia_renderLODAggressiveness;
    static MObject ia_renderLODConservation;
    static MObject ia_renderLODMaxTransition;
    static MObject ia_renderLODMaxScaling;
    static MObject ia_renderSuperFibreOn;
    static MObject ia_renderSuperFibreWidthScale;
    static MObject ia_renderPeripheralReductionMode;
    static MObject ia_renderPeripheralReductionCVStep;
    static MObject ia_renderPeripheralReductionMargin;
    static MObject ia_renderBackFaceReductionMode;
    static MObject ia_renderBackFaceReductionCVStep;
    static MObject ia_renderBackFaceReductionAngle;
    static MObject ia_renderMinGroomHairLength;
    static MObject ia_ignoreTime;
    static MObject ia_storeGroomPositionsInMemory;
    static MObject ia_shapeResizingScale;
    static MObject ia_widthResizingScale;
    static MObject ia_flowFromStrandBlur;
    static MObject oa_flowFromStrandArray;
    static MObject ia_hackRenderWithRecycledUVs;
    static MObject ia_hackRootCVOffsetScale;
    static MObject ia_hackSkipFirstEdge;
    static MObject ia_hackBoundingBoxExpansion;
    static MObject ia_hackRetraction;
    static MObject ia_internalFurDataHasChanged;
    static MObject ca_update;
    static MObject ca_updateStrandColours;
    static MObject ca_bindDeformer;
    static MObject ca_bindSkinCtrl;
    static MObject ia_deformerIndex;
    static MObject ia_time;
    static MObject ia_inputMesh;
    static MObject ia_arnoldMaterial;
    static MObject ia_arnoldMatte;
    static MObject ia_arnoldOpaque;
    static MObject ia_arnoldSelfShadows;
    static MObject ia_fromDebrisNodes;
    static MObject ia_fromStrandSelectNodes;
    static MObject ia_fromDeformerNodes;
    static MObject ia_deformers;
    static MObject ia_fromSkinningNodes;
    static MObject ia_fromToolNodes;
    static MObject ia_paintMesh_densityScales;
    static MObject ia_paintMesh_widthScales;
    static MObject ca_updateFromPaintMeshes;
    static MObject ia_skinMesh_wetnessValues;
    static MObject ia_skinMesh_flexibilityValues;
    static MObject ia_skinMesh_maskEnablementValues;
    static MObject ca_updateFromSkinMeshes;
    static MObject ca_ymsRibGenFunc;
    static MObject ca_ymsRibGenCheck;
    static MObject ia_useMaskStrands;
    static MObject ia_maskStrands;
    static MObject ia_wireCurve;
    static MObject ia_wireNormal;
    static MObject ia_colourSource;
    static MObject ia_zappedStrands;
    static MObject ia_separatedStrands;
    static MObject ia_nonDeformableStrands;
    static MObject ia_clumpIndexArray;
    static MObject ia_clumpCurveCVs;
    static MObject ia_clumpCurveNumCVs;
    static MObject oa_enabledStrandVertices;
    static MObject oa_enabledStrandIndices;
    static MObject oa_enabledStrandRootFrames;
    static MObject oa_interleavedStrandBakeData;
    static MObject ia_volumeSelectorMeshes;
    static MObject oa_volumeSelectorPositionsToFields;
    static MObject oa_volumeSelectorVelocitiesToFields;
    static MObject oa_volumeSelectorMassesToFields;
    static MObject oa_volumeSelectorDeltaTimesToFields;
    static MObject oa_volumeSelectorDataToFields;
    static MObject ia_volumeSelectorForceFromFields;
    static MObject ia_intersectorMeshes;
    static MObject ia_intersectorCacheMode;
    static MObject ia_intersectorMinStrandLength;
    static MObject ia_intersectorMaxStrandLength;
    static MObject ia_intersectorStrandsWithRerootState;
    static MObject ia_intersectorStrandsWithDeformState;
    static MObject ia_intersectorExcludedStrands;
    static MObject ia_intersectorDoCut;
    static MObject oa_intersectorCachedStrandCuts;
    static MObject oa_intersectorLiveStrandCuts;
    static MObject oa_arch_furDagPath;
    static MObject oa_arch_mapUDim;
    static MObject oa_arch_renderInitialDensity;
    static MObject oa_arch_strandVerticesAction;
    static MObject oa_arch_serializedStrandAttrNames;
    static MObject oa_arch_serializedStrandAttrFlags;
    static MObject oa_arch_serializedStrandAttrData;
    static MObject oa_arch_meshDagPath;
    static MObject oa_arch_meshBaseXForm;
    static MObject oa_arch_meshBaseXFormInv;
    static MObject oa_arch_globalStrandClumpIndices;
    static MObject oa_arch_intersectorCount;
    static MObject oa_arch_intersectorDagPathPerMesh;
    static MObject oa_arch_GCDCount;
    static MObject oa_arch_GCDNamePerNode;
    static MObject oa_arch_GCDDagPathPerNode;
    static MObject oa_arch_skinningNodesCount;
    static MObject oa_arch_skinningNodesDagPathPerNode;
    static MObject oa_arch_debrisCount;
    static MObject oa_arch_debrisNamePerNode;
    static MObject oa_arch_debrisDagPathPerNode;
    static MObject ia_debug1;
    static MObject ia_debug2;
    static MObject ia_debug3;
    static MObject oa_strandToPaintMeshVertexMap_DEPRECATED;
    static MObject ia_lastSavedMavoVersion_DEPRECATED;
    static MObject ia_isDynamic_DEPRECATED;
    static MObject oa_ribRenderable_DEPRECATED;
    static MObject ia_paintMeshWetnessValues_DEPRECATED;
    static MObject ia_skinMeshClumpDensityScales_DEPRECATED;
    static MObject ia_transformStrandsMode_DEPRECATED;
    static MObject ia_proxy_DEPRECATED;
    static MObject ia_renderSuperFibreWidth_DEPRECATED;
    static MObject ia_useTangentConvexHull_DEPRECATED;
    static MObject ia_onlyRecordBoundingBox_DEPRECATED;
    static MObject ia_renderBackFaceReductionProfile_DEPRECATED;
    static MObject ia_renderOutputFaceAreasToken_DEPRECATED;
    static MObject ia_updateFileFractionOfStrands_DEPRECATED;
    static MObject ia_NONAME01_DEPRECATED;
    static MObject oa_readGroomFileFormatVersion_DEPRECATED;
    static MObject oa_readUpdateFileFormatVersion_DEPRECATED;
    static MObject oa_readMaruvelYCFFileFormatVersion_DEPRECATED;
    static MObject ia_controlCurves_DEPRECATED;
    static MObject ia_controlVertices_DEPRECATED;
    static MObject ia_controlVerticesStrandIndices_DEPRECATED;
    static MObject oa_volumeSelectionStrands_DEPRECATED;
    static MObject ia_useEnabledFaces_DEPRECATED;
    static MObject ia_enabledFaces_DEPRECATED;
    static MObject ia_clumpSetValues_DEPRECATED;
    static MObject ia_clumpSetIds_DEPRECATED;
    static MObject ia_clumpReferenceFrames_DEPRECATED;
    static MObject ia_clumpSetNames_DEPRECATED;
    static MObject oa_deformersAreAllowed_DEPRECATED;
    static MObject ca_strandRootsHaveChanged_DEPRECATED;
    static MObject ia_patchesAreLocked_DEPRECATED;
    static MObject ia_patchEdgeCountMin_DEPRECATED;
    static MObject ia_dravikAbsorptionCoefficient_DEPRECATED;
    static MObject ia_patchEdgeCountMax_DEPRECATED;
    static MObject ia_colourPatches_DEPRECATED;
    static MObject ia_dravikColorToAbsorption_DEPRECATED;
    static MObject ia_renderDetailFunctionOn_DEPRECATED;
    static MObject ia_renderGroomSHBake_DEPRECATED;
    static MObject ia_renderGroomSHScalp_DEPRECATED;
    static MObject ia_renderOmitFromScalpSH_DEPRECATED;
    static MObject ia_volumeSelectorOperation_DEPRECATED;
    static MObject ia_renderMemoryMode_DEPRECATED;
    static MObject ia_strandsMaruvelYCFFilePath_DEPRECATED;
    static MObject ia_strandsMaruvelYCFFileCompressionErrorThreshold_DEPRECATED;
    static MObject ia_strandsMaruvelYCFFileFormatVersionForWriting_DEPRECATED;
    static MObject ia_volumeSelectorForceFromMaruvelFields_DEPRECATED;
    static MObject ia_strandsBakeFilePath_DEPRECATED;
    static MObject ia_strandsBakeObjectPath_DEPRECATED;
    static MObject ia_useBakePackedCurves_DEPRECATED;

private:
    friend class YmMavoFurNodeSieves;
    MStatus compute_update(const MPlug& plug, MDataBlock& block);
    void readUpdateInputs(MDataBlock& block, const std::string& prefix);
    void runStages(MDataBlock& block);
    void handOverGroomSettings(MDataBlock& block);
    // Tells the followers on `furChanged` of a change of the groom's strand count or vertex count.
    void tellStrandChangeFollowers();
    std::size_t mFollowedStrands = 0, mFollowedVertices = 0;
    // The followers on `furChanged`, in connection order.
    std::vector<StrandChangeFollower*> strandChangeFollowers() const;

    // Grooms kept from before a change of density or vertices per strand (YmMavoFurNode_kept.cpp). A change
    // that a later update asks to go back on, with the groom still exactly as the change left it (nothing
    // edited since, or every edit since undone exactly), takes the kept groom back: an undo, or a value
    // typed back, gives the strands bit for bit where resampling or regrowing them would not.
    struct KeptGroom;
    // Called in a groom-phase update before growth: keeps the groom before a change, or takes a kept one
    // back.
    void keepOrTakeBackGroom(MDataBlock& block);
    // Told of a set of density or vertices per strand (an undo or redo among them) while tool nodes are on
    // the fur, or while another such change waits for the groom's pull: the tool nodes' pending edits land
    // on the strands they were made on, and an update the groom already waits for runs at the settings from
    // before this set, so that each change is made on the strands the one before it gave, whether or not
    // the groom was pulled between them, and undoing one gives the groom it gave again (a kept groom). The
    // change itself runs at the next pull.
    void settleStrandChange(const MObject& attribute);
    // The density and vertex-count settings of the fur shape.
    struct StrandSettings {
        double masterDensity = 0.0;
        double groomDensityScale = 0.0;
        int cvs = 0;
    };
    // The vertices per strand an update makes the strands at: the held value while a set's settling runs.
    int cvsPerStrandSetting(MDataBlock& block) const;
    // The plugs' values at the last update or set message: what a set message's value replaced.
    StrandSettings mStrandSettingsSeen;
    bool mStrandSettingsSeenIsSet = false;
    // The vertices per strand the last update read (mMasterDensity and mGroomDensityScale for the density).
    int mCvsPerStrandRead = 0;
    // While set, the update runs at these settings rather than the plugs' (settleStrandChange).
    const StrandSettings* mHeldStrandSettings = nullptr;
    // Takes back the groom kept for the settings asked whose change gave the groom of fingerprint `now`.
    bool takeBackKeptGroom(std::uint64_t now, int cvs);
    // Called at the end of an update: fingerprints the groom the change gave and notes the settings.
    void finishKeptGroom(MDataBlock& block);
    std::vector<std::shared_ptr<KeptGroom>> mKeptGrooms;  // oldest first
    std::shared_ptr<KeptGroom> mKeptPending;              // kept in this update, fingerprinted at its end
    bool mKeptGroomTakenBack = false;                     // this update took a kept groom back
    bool mKeptBasisIsSet = false;                         // the settings below are those of the groom
    double mKeptBasisDensity = 0.0;
    int mKeptBasisCvs = 0;
    std::uint64_t mNextKeptKey = 1;
    // What to draw and the hair shader's parameters, handed to the drawer at the end of an update.
    void handOverViewportSettings(MDataBlock& block);
    void traceStage(const char* name);

    // The stages of the update, in the order runStages calls them for each phase.
    MStatus compute_update_groomLoad(MDataBlock& block);
    MStatus compute_update_subdBuilding(MDataBlock& block);
    MStatus compute_update_masking(MDataBlock& block);
    MStatus compute_update_grow(MDataBlock& block);
    MStatus compute_update_debris(MDataBlock& block);
    MStatus compute_update_tools(MDataBlock& block);
    MStatus compute_update_postExperimental(MDataBlock& block);
    MStatus compute_update_colours(MDataBlock& block);
    MStatus compute_update_shotSculpt(MDataBlock& block);
    MStatus compute_update_skinMeshMaps(MDataBlock& block);
    MStatus compute_update_play(MDataBlock& block);
    /// True when an element of `deformers` is fed by a connection (no plug is evaluated).
    bool deformerIsConnected() const;
    MStatus compute_update_deformers(MDataBlock& block);
    MStatus compute_update_skinning(MDataBlock& block);
    MStatus compute_update_volumeSelection(MDataBlock& block);
    MStatus compute_update_intersectors(MDataBlock& block);
    MStatus compute_update_record(MDataBlock& block);
    MStatus compute_update_boundingBox(MDataBlock& block);

    YMavoFur mFur;
    /// The play stage's re-rooting while the deformers are pulled. Every way back into the node
    /// during that pull (compute, dirty propagation, attribute and connection messages) lets it end
    /// first; what it threw is the play stage's to report.
    YMavoOverlappedJob mReroot;
    void settleReroot() noexcept { mReroot.settle(); }

    // Evaluation guards.
    bool mIsComputing = false;
    bool mIsPullingToolNodes = false;
    std::int32_t mComputationContext = 2;

    // Values remembered between updates.
    double mPreviousTime = -1000000.0;
    double mPreviousRebuildTime = -999999.0;
    std::uint64_t mInputMeshStamp = 0;
    MString mUVSetName;
    double mMasterDensity = 10.0;
    double mGroomDensityScale = 1.0;
    double mGroomDensity = 0.0;
    std::int64_t mGrowthSeed = 0;
    float mShapeResizingScale = 1.0f;
    std::int32_t mRootExtensionNumSegments = 0;
    float mRootExtensionLength = 0.0f;
    float mRootExtensionMinSurfaceAngle = 0.0f;
    std::string mColouredPropertyName;
    ymsMavoRibGen* mRibGen = nullptr;

public:
    // State flags and decision inputs; the decision tables are bound to them.
    bool mMasterDensityChanged = false, mGroomDensityScaleChanged = false, mGrowthSeedChanged = false;
    bool mGroomIsFresh = false, mGroomIsJustLoaded = false, mGroomIsReadBetweenComputes = false;
    bool mPhaseIsGroom = false, mPhaseIsPlay = false, mPhaseIsRecord = false;
    bool mGroomFilePathIsValid = false, mUpdateFilePathIsValid = false, mCurveFilePathIsValid = false,
         mBakeFilePathIsValid = false;
    bool mSurfaceHasChanged = false, mStrandScaleHasChanged = false, mTransformStrands = false,
         mWrapStrandsInMemory = false, mGrowthIsEnabled = false, mHasDeformerNodes = false;
    bool mSnapshotIsSet = false, mWrapDataIsCaptured = false;
    bool mStrandsAreValid = false;
    bool mSubdIsBuilt = false;

private:
    std::unique_ptr<YmMavoFurNodeSieves> mSieves;

    // Checksums of applied strand lists; all bits set means none applied yet.
    std::uint64_t mMaskChecksum = ~std::uint64_t(0);
    std::uint64_t mZappedChecksum = ~std::uint64_t(0);
    std::uint64_t mSeparatedChecksum = ~std::uint64_t(0);
    std::uint64_t mNonDeformableChecksum = ~std::uint64_t(0);

    Yhmat3<float> mProjectionMatrix;
    Yhmat3<float> mModelViewMatrix;
    std::array<std::uint32_t, 4> mViewport{{0, 0, 0, 0}};

    bool mRecordStageTrace = false;
    std::vector<std::string> mStageTrace;

    // ---- Groom and update files, growth surface, bounding box, scene callbacks and owner view ----
public:
    enum Phase { kPhaseGroom = 0, kPhasePlay = 1, kPhaseRecord = 2 };
    MStatus writeGroomFile(Phase phase, MString& path, short compressionLevel);
    MStatus readGroomFile(Phase phase, const MString& path);
    MStatus writeUpdateFile(Phase phase, const MString& path, float fractionOfStrands, short compressionLevel);
    MStatus readUpdateFile(Phase phase, const MString& path);

    static MStatus BuildSubdFromPlug(YmMavoFurNode& node, MDataBlock& block, const MPlug& meshPlug,
                                     const MString& uvSetName, YMavoFur::RebuildF1DataList rebuildF1Data,
                                     bool& topologyRebuilt);
    static MStatus ForceUpdateSubdUVs(YmMavoFurNode& node, MDataBlock* block);
    int updateMapUDim();
    MObject surfaceMeshShape();

    bool isBounded() const override;
    MBoundingBox boundingBox() const override;

    void addCallbacks();
    void removeCallbacks();
    static void CleanUpCallback(void* clientData);
    static void LoadingCallback(void* clientData);
    static void SavingCallback(void* clientData);
    static void ExportingCallback(void* clientData);
    static void AttributeChangedCallback(MNodeMessage::AttributeMessage message, MPlug& plug, MPlug& otherPlug,
                                         void* clientData);
    static void BeforeImportCallback(void* clientData);
    static void BeforeCreateReferenceCallback(void* clientData);
    static void AfterImportCallback(void* clientData);
    static void AfterCreateReferenceCallback(void* clientData);
    static void RemovedCallback(MObject& node, void* clientData);
    // Undoing a deletion brings the node back; its groom file then stays.
    static void AddedCallback(MObject& node, void* clientData);
    // Registers (and removes) the plug-in-wide callbacks above, as the plug-in's load and unload do.
    static MStatus addPluginCallbacks();
    static MStatus removePluginCallbacks();

    // The value a strand-list checksum holds while its list has not been applied to the current strands;
    // no checksum of a list, the empty list included, ever has it.
    static constexpr std::uint64_t kStrandListNotApplied = ~std::uint64_t(0);
    std::array<std::uint64_t, 4> strandListChecksums() const {
        return {{mMaskChecksum, mZappedChecksum, mSeparatedChecksum, mNonDeformableChecksum}};
    }
    const Ybbox3<float>& cachedBoundingBox() const { return mBoundingBox; }
    // The groom's viewport drawer, made with the node; its GL objects go with the node.
    YGLMavoFur& glFur();
    // The same drawer by address, as the translator and the drawing code ask for it (never null).
    YGLMavoFur* furGpi();
    // Playing without strand transformation, before the play stage has produced strands to show.
    bool waitingForPlayStrands() const;

    // Drawing in Maya's legacy viewport.
    void draw(M3dView& view, const MDagPath& path, M3dView::DisplayStyle style,
              M3dView::DisplayStatus status) override;

private:
    float updateFileTime() const;
    void settleWrapData();
    void removeGroomFileOfDeletedNode();
    // Before a save or an export: the groom file at the default path, which groomFilePath then names.
    void writeGroomForSceneFile();
    // "YmMavoFurNode::compute(ca_update) - [node] - [local time] - ", the start of every stage message.
    std::string stageMessagePrefix() const;
    mutable Ybbox3<float> mBoundingBox;
    std::vector<MCallbackId> mCallbackIds;
    bool mSkipNextAttributeChange = false;
    // Set when the node is deleted with ymMavoDeleteGroomWithNode on: the groom file to remove once the
    // deletion can no longer be undone (the node is destroyed).
    std::string mGroomFileToRemove;
    std::unique_ptr<YmGLMavoFur> mGLFur;

    // ---- Strand lists, deformers and skinning ----
public:
    // The strand lists as commands and the render archive read them: the mask only while it is in use.
    MIntArray maskStrands() const;
    MIntArray zappedStrands() const;
    MIntArray separatedStrands() const;
    MIntArray nonDeformableStrands() const;
    // Adds to the zapped list (sorted, without repeats) and disables those roots at once.
    MStatus addZappedStrands(const MIntArray& strandIds);
    // Re-enables the roots of the zapped strands and empties the list.
    MStatus clearZappedStrands();
    // Strand states were set by hand (strands taken out of a list, or an edit undone): the zapped,
    // separated and non-deformable lists apply again at the next evaluation, also when they hold what
    // was applied last.
    void strandStatesChanged() {
        mZappedChecksum = mSeparatedChecksum = mNonDeformableChecksum = kStrandListNotApplied;
    }
    // The clumps and clump curves of a clump region (empty name: the unnamed region). With a block (inside
    // the node's compute) only the unnamed region is reachable. Stored data that does not hold together
    // reads as nothing, with a message.
    std::vector<std::vector<unsigned long>> clumps(const MString& region, MDataBlock* block) const;
    // Packed clump records (a count, then that many strand indices, record after record) as clumps. A
    // count that is negative or runs past the end makes the whole array damaged: false, with the
    // position of that count in damagedAt and no clumps.
    static bool unpackClumpRecords(const MIntArray& records, std::vector<std::vector<unsigned long>>& clumps,
                                   std::size_t& damagedAt);
    bool clumps(const std::vector<std::vector<unsigned long>>& lists, const MString& region, MDataBlock* block);
    std::vector<std::vector<Yvec3<float>>> clumpCurves(const MString& region, MDataBlock* block) const;
    bool clumpCurves(const std::vector<std::vector<Yvec3<float>>>& curves, const MString& region, MDataBlock* block);

    // Moving one kind of strand value to or from a paint mesh's per-vertex array.
    enum PaintMeshType { kPaintDensityScale = 1, kPaintWidthScale = 2, kPaintWetness = 3, kPaintFlexibility = 4,
                         kPaintMaskEnabled = 5 };
    MStatus transferStrandValuesToArtisanMeshVertexArray(MObject mesh, PaintMeshType type, MDoubleArray& values);
    MObject findConnectedPaintMeshNodeObj() const;
    // CRC-32C of seed, master density and groom density scale: what the strand-to-vertex map depends on.
    std::uint32_t furNodeStamp() const;
    // Rebuilds the strand-to-paint-mesh-vertex map; failure also when it is current already.
    MStatus makeStrandToPaintMeshVertexMap();
    MStatus transferPaintMeshVertexArrayToStrandValues(MDataBlock& block, PaintMeshType type);
    const std::vector<std::int32_t>& strandToPaintMeshVertex() const { return mStrandToPaintMeshVertex; }

    // The checksum that decides whether a strand list must be applied again: CRC-32C of the entries that
    // name strands of a groom of numStrands strands, each as four bytes, least significant first.
    static std::uint32_t strandListChecksum(const MIntArray& list, std::size_t numStrands);

    MStatus applyZappedStrands(MDataBlock& block);
    MStatus applySeparatedStrands(MDataBlock& block);
    MStatus applyNonDeformableStrands(MDataBlock& block);

    // What a volume selector does to the strands it picks; read from the selector node's attributes.
    struct VolumeSelectionSettings {
        std::int32_t operation = 0;  // 0 none, 1 root disable, 2 root enable, 3 make wet, 4 make flexible
        bool isGlobal = false;
        float wetnessMin = 0.0f;
        float wetnessMax = 0.85f;
        float flexibilityMin = 0.0f;
        float flexibilityMax = 1.0f;
    };
    using VertexSelection = std::set<std::tuple<unsigned long, unsigned long, unsigned long>>;

    unsigned int getNumIntersectorMeshNodes() const;
    unsigned int getNumVolumeSelectorMeshNodes() const;
    unsigned int getNumVolumeSelectorFieldNodes() const;
    // The node feeding the element at logical index i, or the null object.
    MObject getIntersectorMeshNode(unsigned int i) const;
    MObject getVolumeSelectorMeshNode(unsigned int i) const;
    MObject getVolumeSelectorFieldNode(unsigned int i) const;

    // Strand index -> first segment crossing any intersector mesh.
    MStatus collectStrandsFromIntersectorMeshes(MDataBlock& block, std::map<unsigned long, unsigned long>& cuts);
    // One selection and one settings record per connected selector, in the order of the array's elements.
    MStatus collectStrandsFromVolumeSelectorMeshes(MDataBlock& block, std::vector<VertexSelection>& selections,
                                                   std::vector<VolumeSelectionSettings>& settings);
    MStatus collectStrandsFromVolumeSelectorFieldsForces(MDataBlock& block, std::vector<VertexSelection>& selections,
                                                         std::vector<VolumeSelectionSettings>& settings);

    // What one derived strand output takes, made of `vertices` vertices of `strands` strands: what the
    // data block keeps of it once made, and its peak while it is made (the kept bytes among them).
    struct OutputBytes {
        std::uint64_t kept = 0, peak = 0;
    };
    // The bytes of `output` (one of the enabled strands' vertices, indices or root frames, the bake
    // records or the volume fields' data); zero for any other attribute.
    static OutputBytes outputBytes(const MObject& output, std::uint64_t vertices, std::uint64_t strands);
    // The bytes the derived outputs connected to other nodes take when the graph pulls them after an
    // evaluation of `strands` strands of `verticesPerStrand` vertices: each one's kept bytes, beside the
    // largest making of any. An output no connection pulls is weighed when it is pulled.
    std::uint64_t strandOutputBytes(std::size_t verticesPerStrand, std::size_t strands) const;
    // Whether `strands` strands of `verticesPerStrand` vertices fit in what the process can still take
    // through an evaluation (grown and drawn, their connected outputs pulled, and `scratch` bytes more
    // for the change that makes them); when not, `why` names the strands and the bytes.
    bool evaluationFits(std::size_t verticesPerStrand, std::size_t strands, std::uint64_t scratch,
                        std::string& why) const;

private:
    MStatus compute_bindDeformer(MDataBlock& block);
    MStatus compute_bindDeformer_doBind(MDataBlock& block, YMavoGuideCurveDeformer& deformer,
                                        const MString& regionName);
    MStatus compute_bindDeformer_getIndexList(MDataBlock& block, const MString& regionName, std::vector<int>& list);
    MStatus compute_bindSkinningController(MDataBlock& block);
    // The groom's root positions (first vertices) in world space, for comparison with meshes read there.
    std::vector<Yvec3<float>> worldRootPositions(bool surfacePositions) const;
    MStatus updateStrandColours(MDataBlock& block);
    MStatus transferSkinMeshVertexArraysToStrandValues(MDataBlock& block);
    MStatus compute_updateFromSkinMeshes(const MPlug& plug, MDataBlock& block);
    // The derived strand outputs; false when the plug is none of them.
    bool computeStrandOutput(const MPlug& plug, MDataBlock& block);
    // Whether `output`, made of `vertices` vertices of `strands` strands, fits in what the process can
    // still take now; when not, the node warns with its name, the output's and the bytes.
    bool outputFits(const MObject& output, std::uint64_t vertices, std::uint64_t strands) const;
    MStatus compute_enabledStrandVertices(const MPlug& plug, MDataBlock& block);
    MStatus compute_enabledStrandIndices(const MPlug& plug, MDataBlock& block);
    MStatus compute_enabledStrandRootFrames(const MPlug& plug, MDataBlock& block);
    MStatus compute_interleavedStrandBakeData(const MPlug& plug, MDataBlock& block);
    MStatus compute_flowFromStrandArray(const MPlug& plug, MDataBlock& block);
    MStatus compute_volumeSelectorDataToFields(const MPlug& plug, MDataBlock& block);
    // The render-export outputs; false when the plug is none of them.
    bool computeArchOutput(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_furDagPath(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_mapUDim(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_renderInitialDensity(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_strandVerticesAction(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_serializedStrandAttributes(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_meshData(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_globalStrandClumpIndices(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_intersectorData(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_skinningNodesData(const MPlug& plug, MDataBlock& block);
    MStatus compute_updateStrandColours(const MPlug& plug, MDataBlock& block);

    std::vector<std::int32_t> mStrandToPaintMeshVertex;
    std::uint64_t mPaintMeshStamp = 0;
    std::uint32_t mFurNodeStamp = 0;

    // ---- Paint and skin meshes connected through attributes named like strand attributes ----
public:
    // Called by the paint command with its own modifier.
    MStatus setupPaintMeshConnections(MObject paintMesh, MDGModifier& modifier,
                                      const std::set<std::string>& attributeNames);
    MStatus deletePaintMeshConnections(MDGModifier& modifier, MSelectionList* affected);
    MStatus setupSkinMeshConnections(MDGModifier& modifier, const std::set<std::string>& attributeNames);
    MStatus deleteSkinMeshConnections(MDGModifier& modifier);
    // Brings the painted values of the paintable attributes marked as painted (all of them on the first
    // update after the node is made) into the strands.
    MStatus UpdateDirtyStrandAttributes(MDataBlock& block, std::vector<unsigned int>& strandToVertex);
    const std::vector<unsigned int>& paintStrandVertices() const { return mPaintStrandVertices; }
    const std::vector<unsigned int>& paintVertexStrands() const { return mPaintVertexStrands; }
    const std::vector<unsigned int>& skinVertexStrands() const { return mSkinVertexStrands; }

private:
    MStatus compute_updateFromPaintMeshes(const MPlug& plug, MDataBlock& block);
    // Newly grown strands have never seen the painted values: every connected paintable attribute is
    // marked as painted, and the strand-to-vertex map, made for the old roots, is dropped.
    void repaintNewStrands();

    std::vector<unsigned int> mPaintStrandVertices;
    std::vector<unsigned int> mPaintVertexStrands;
    std::vector<unsigned int> mSkinVertexStrands;
    bool mPaintUpdateAll = true;

    // ---- Coming back to the groom phase ----
    // Set for the first update in the groom phase after play or record.
    bool mGroomIsReturning = false;

    // ---- Nodes attached through the connection arrays ----
public:
    // The attached nodes of one type, read afresh from the connections, in the order of the array's
    // physical elements; with renderableOnly, only nodes whose whole path would be rendered. The GC
    // deformer list stops at the first failure and returns it; the others drop the faulty element only.
    MStatus guideCurveDeformerNodes(std::vector<YmMavoGuideCurveDeformerNode*>& nodes, bool renderableOnly);
    MStatus guideCurveDeformerNodes(std::vector<YmMavoGCDeformerNode*>& nodes, bool renderableOnly);
    MStatus debrisNodes(std::vector<YmMavoDebrisNode*>& nodes, bool renderableOnly);
    MStatus strandSelectNodes(std::vector<YmMavoStrandSelectNode*>& nodes, bool renderableOnly);
    // A debris node connected into fromDebrisNodes is linked to this node's groom, and unlinked when
    // the connection goes; any other node there is refused with a message.
    MStatus connectionMade(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;
    MStatus connectionBroken(const MPlug& plug, const MPlug& otherPlug, bool asSrc) override;

private:
    MStatus compute_arch_GCDData(const MPlug& plug, MDataBlock& block);
    MStatus compute_arch_debrisData(const MPlug& plug, MDataBlock& block);
};
