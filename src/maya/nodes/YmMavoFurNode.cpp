// Construction, destruction and the small services of the fur node.
#include "YmMavoFurNode.h"
#include "YmMavoLightManager.h"

#include "YmGLMavoFur.h"
#include "YMavoCopyFur.h"
#include "YMavoMsg.h"
#include "YmMavoFurNodeSieves.h"
#include "YmMavoPaintUtils.h"

#include <maya/MDataHandle.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>

#include <mutex>
#include <unordered_set>

const MString YmMavoFurNode::typeName("ymMavoFurNode");
const MTypeId YmMavoFurNode::id(0x1157, 0);
const MTypeId YmMavoFurNode::deformerDataId(0x12CF43);
const MTypeId YmMavoFurNode::clumpAttributeDataId(0x115705);

namespace {

// Every fur node alive in the process. Addresses read back from plugs are checked against it before use,
// so an address that did not come from a live node is never followed.
std::mutex& liveNodesMutex() {
    static std::mutex mutex;
    return mutex;
}
std::unordered_set<const YmMavoFurNode*>& liveNodes() {
    static std::unordered_set<const YmMavoFurNode*> nodes;
    return nodes;
}

}  // namespace

YmMavoFurNode::YmMavoFurNode() : mFur(this, 12), mSieves(new YmMavoFurNodeSieves(*this)) {
    yMavoMsg << yMavoDebug << "YmMavoFurNode::YmMavoFurNode()" << std::endl;
    // The drawer makes no GL objects until it first draws, so it can be made here, context or not.
    mGLFur = std::make_unique<YmGLMavoFur>(mFur);
    // The scene's lights are tracked while at least one fur node exists.
    YmMavoLightManager::instance().enable();
    std::lock_guard<std::mutex> lock(liveNodesMutex());
    liveNodes().insert(this);
}

YmMavoFurNode::~YmMavoFurNode() {
    settleReroot();
    removeCallbacks();
    removeGroomFileOfDeletedNode();
    YmMavoLightManager::instance().disable();
    std::lock_guard<std::mutex> lock(liveNodesMutex());
    liveNodes().erase(this);
}

void* YmMavoFurNode::creator() { return new YmMavoFurNode; }

MStatus YmMavoFurNode::initialize() {
    // Grooms reached through furPtr by the paint utilities are checked against the live nodes first.
    YmMavoPaintUtils::SetLiveGroomCheck([](const void* address) { return liveNodeOwningFur(address) != nullptr; });
    const MStatus attributes = initializeAttributes();
    if (!attributes) attributes.pAPIerror("src/maya/nodes/YmMavoFurNode", __LINE__);
    const MStatus deprecated = initializeDeprecatedAttributes();
    if (!deprecated) deprecated.pAPIerror("src/maya/nodes/YmMavoFurNode", __LINE__);
    return MStatus::kSuccess;
}

void YmMavoFurNode::postConstructor() {
    // The RIB hooks must keep the values this build gave them.
    MPlug(thisMObject(), ca_ymsRibGenFunc).setLocked(true);
    MPlug(thisMObject(), ca_ymsRibGenCheck).setLocked(true);
    // Registered here rather than in the constructor: only now does the node have an object to watch.
    addCallbacks();
}

YMavoFur* YmMavoFurNode::fur(bool pull) {
    // A reader may be evaluated by the host during the play stage's pull of the deformers, while the
    // re-rooting still writes the strands beside it.
    settleReroot();
    if (pull) {
        // Reading the plug is what makes Maya run the staged update when it is dirty.
        MPlug(thisMObject(), ca_update).asBool();
    }
    return &mFur;
}

void YmMavoFurNode::settleRerootOf(const YMavoFur* fur) noexcept {
    if (fur == nullptr) return;
    if (auto* node = dynamic_cast<YmMavoFurNode*>(fur->owner())) node->settleReroot();
}

YmMavoFurNode* YmMavoFurNode::furNode(MObject node) {
    if (node.isNull()) return nullptr;
    MStatus status;
    MFnDagNode fn(node, &status);
    if (!status) {
        status.pAPIerror("src/maya/nodes/YmMavoFurNode", __LINE__);
        // Dependency nodes that are not in the DAG still have a type name worth comparing.
    }
    MFnDependencyNode depFn(node, &status);
    if (!status || depFn.typeName() != typeName) return nullptr;
    return dynamic_cast<YmMavoFurNode*>(depFn.userNode());
}

bool YmMavoFurNode::isGroomFilePathValid(MObject node) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return false;
    const MPlug plug = fn.findPlug(ia_groomFilePath, true, &status);
    if (!status || plug.attribute().isNull()) return false;
    return plug.asString().length() > 0;
}

YmMavoFurNode* YmMavoFurNode::liveNodeOwningFur(const void* furAddress) {
    if (!furAddress) return nullptr;
    std::lock_guard<std::mutex> lock(liveNodesMutex());
    for (const YmMavoFurNode* node : liveNodes()) {
        if (static_cast<const void*>(&node->mFur) == furAddress) return const_cast<YmMavoFurNode*>(node);
    }
    return nullptr;
}

MStatus YmMavoFurNode::CopyFurObjectToMayaNode(MObject& node, const YMavoFur& src) {
    MStatus status;
    MFnDependencyNode fn(node, &status);
    if (!status) return status;
    const MPlug plug = fn.findPlug(MString("furPtr"), true, &status);
    if (!status) return status;
    MDataHandle handle = plug.asMDataHandle(&status);
    void* address = status ? handle.asAddr() : nullptr;
    plug.destructHandle(handle);
    // The address is only used once it is known to be the groom of a live fur node.
    YmMavoFurNode* owner = liveNodeOwningFur(address);
    if (!owner) return MStatus::kFailure;
    if (&owner->mFur != &src) YMavoCopyFur::Copy(owner->mFur, src);
    return MStatus::kSuccess;
}

void YmMavoFurNode::recordStageTrace(bool on) {
    mRecordStageTrace = on;
    mStageTrace.clear();
}

void YmMavoFurNode::traceStage(const char* name) {
    if (mRecordStageTrace) mStageTrace.emplace_back(name);
}

// The attribute objects, filled when the node type registers.
MObject YmMavoFurNode::ia_phase;
MObject YmMavoFurNode::oa_furPtr;
MObject YmMavoFurNode::oa_copyFurFnPtr;
MObject YmMavoFurNode::ia_groomFilePath;
MObject YmMavoFurNode::ia_groomFileCompressionLevel;
MObject YmMavoFurNode::ia_writeGroomFileFormatVersion;
MObject YmMavoFurNode::ia_transformStrands;
MObject YmMavoFurNode::ia_wrapStrandsToSurface;
MObject YmMavoFurNode::ia_strandsUpdateFilePath;
MObject YmMavoFurNode::ia_strandsUpdateFileCompressionLevel;
MObject YmMavoFurNode::ia_strandsUpdateFileFormatVersionForWriting;
MObject YmMavoFurNode::ia_fractionOfStrands;
MObject YmMavoFurNode::ia_writeVisibleStrandsOnly;
MObject YmMavoFurNode::ia_timeSource;
MObject YmMavoFurNode::ia_growthIsEnabled;
MObject YmMavoFurNode::ia_growthSeed;
MObject YmMavoFurNode::ia_growthJitter;
MObject YmMavoFurNode::ia_growthNumNeighbors;
MObject YmMavoFurNode::ia_growthPreserveLength;
MObject YmMavoFurNode::ia_masterDensity;
MObject YmMavoFurNode::ia_groomDensityScale;
MObject YmMavoFurNode::ia_renderDensityScale;
MObject YmMavoFurNode::ia_displayDensityScale;
MObject YmMavoFurNode::ia_width;
MObject YmMavoFurNode::ia_tipScale;
MObject YmMavoFurNode::ia_tipScaleOffset;
MObject YmMavoFurNode::ia_cvsPerStrand;
MObject YmMavoFurNode::ia_rootExtensionNumSegments;
MObject YmMavoFurNode::ia_rootExtensionLength;
MObject YmMavoFurNode::ia_rootExtensionMinSurfaceAngle;
MObject YmMavoFurNode::ia_drawingEnabled;
MObject YmMavoFurNode::ia_renderingEnabled;
MObject YmMavoFurNode::ia_shouldDrawStrandConvexHull;
MObject YmMavoFurNode::ia_shouldDrawStrandFrames;
MObject YmMavoFurNode::ia_shouldDrawStrandVertices;
MObject YmMavoFurNode::ia_shouldDrawSubDividedF1Faces;
MObject YmMavoFurNode::ia_shouldDrawStrandTangents;
MObject YmMavoFurNode::ia_shouldDrawRootExtensions;
MObject YmMavoFurNode::ia_shouldDrawSelection;
MObject YmMavoFurNode::ia_strandTangentScale;
MObject YmMavoFurNode::ia_displayRootColour;
MObject YmMavoFurNode::ia_displayTipColour;
MObject YmMavoFurNode::ia_isColoured;
MObject YmMavoFurNode::ia_strandColoursHaveChanged;
MObject YmMavoFurNode::ia_hideEdgesPerStrand;
MObject YmMavoFurNode::ia_displayProperty;
MObject YmMavoFurNode::ia_strandFilter;
MObject YmMavoFurNode::ia_showStrandsInMaya;
MObject YmMavoFurNode::ia_showStrandsInRender;
MObject YmMavoFurNode::ia_showDebrisInMaya;
MObject YmMavoFurNode::ia_showDebrisInRender;
MObject YmMavoFurNode::ia_surfaceShadingEnabled;
MObject YmMavoFurNode::ia_colour;
MObject YmMavoFurNode::ia_backfaceColour;
MObject YmMavoFurNode::ia_shadowWeight;
MObject YmMavoFurNode::ia_furShadingEnabled;
MObject YmMavoFurNode::ia_shouldDrawStrandsMultiSampled;
MObject YmMavoFurNode::ia_disableNonIdleActionStrandsMultiSample;
MObject YmMavoFurNode::ia_shouldDrawStrandWidth;
MObject YmMavoFurNode::ia_disableNonIdleActionStrandWidth;
MObject YmMavoFurNode::ia_shouldDrawStrandTipScale;
MObject YmMavoFurNode::ia_disableNonIdleActionStrandTipScale;
MObject YmMavoFurNode::ia_eumelaninPheomelaninMix;
MObject YmMavoFurNode::ia_melaninDensity;
MObject YmMavoFurNode::ia_absorptionCoefficient;
MObject YmMavoFurNode::ia_medullaRatio;
MObject YmMavoFurNode::ia_alphaR;
MObject YmMavoFurNode::ia_betaR;
MObject YmMavoFurNode::ia_betaTT;
MObject YmMavoFurNode::ia_betaTRT;
MObject YmMavoFurNode::ia_useOsmBilinear;
MObject YmMavoFurNode::ia_disableNonIdleActionOsmBilinear;
MObject YmMavoFurNode::ia_useSphericalGaussian;
MObject YmMavoFurNode::ia_fragmentOutput;
MObject YmMavoFurNode::ia_deviceType;
MObject YmMavoFurNode::ia_cspLutPath;
MObject YmMavoFurNode::ia_useR;
MObject YmMavoFurNode::ia_useTT;
MObject YmMavoFurNode::ia_useTRT;
MObject YmMavoFurNode::ia_useFBackDirect;
MObject YmMavoFurNode::ia_zinkeDb;
MObject YmMavoFurNode::ia_useGR;
MObject YmMavoFurNode::ia_useGTT;
MObject YmMavoFurNode::ia_useGTRT;
MObject YmMavoFurNode::ia_useFBackIndirect;
MObject YmMavoFurNode::ia_zinkeDf;
MObject YmMavoFurNode::ia_dravikShadingMode;
MObject YmMavoFurNode::ia_dravikRoughness;
MObject YmMavoFurNode::ia_uvSetName;
MObject YmMavoFurNode::ia_renderCurveInterpolation;
MObject YmMavoFurNode::ia_renderRibbons;
MObject YmMavoFurNode::ia_renderOutputDensityScalePrimvars;
MObject YmMavoFurNode::ia_renderOutputIDPrimvars;
MObject YmMavoFurNode::ia_renderOutputWidthPrimvars;
MObject YmMavoFurNode::ia_renderOutputColourPrimvars;
MObject YmMavoFurNode::ia_renderOutputMapIDAndSurfaceUVPrimvars;
MObject YmMavoFurNode::ia_renderOutputHairLengthPrimvars;
MObject YmMavoFurNode::ia_renderOutputGroomHairLengthPrimvars;
MObject YmMavoFurNode::ia_renderOutputBasePrimvars;
MObject YmMavoFurNode::ia_renderOutputBaseNPrimvars;
MObject YmMavoFurNode::ia_renderOutputCrefBasePrimvars;
MObject YmMavoFurNode::ia_renderOutputCrefPrimvars;
MObject YmMavoFurNode::ia_renderOutputCurTanUPrimvars;
MObject YmMavoFurNode::ia_renderOutputFuzzCosinePrimvars;
MObject YmMavoFurNode::ia_renderOutputWetnessPrimvars;
MObject YmMavoFurNode::ia_renderOutputFaceAreaRatioPrimvars;
MObject YmMavoFurNode::ia_renderOutputGlobalStrandClumpIndexPrimvars;
MObject YmMavoFurNode::ia_renderAncestorGroomFilePath;
MObject YmMavoFurNode::ia_renderFullStatsOn;
MObject YmMavoFurNode::ia_renderCVStep;
MObject YmMavoFurNode::ia_renderFuzzOn;
MObject YmMavoFurNode::ia_renderFuzzProfile;
MObject YmMavoFurNode::ia_renderLODOn;
MObject YmMavoFurNode::ia_renderLODThresholdArea;
MObject YmMavoFurNode::ia_renderLODAggressiveness;
MObject YmMavoFurNode::ia_renderLODConservation;
MObject YmMavoFurNode::ia_renderLODMaxTransition;
MObject YmMavoFurNode::ia_renderLODMaxScaling;
MObject YmMavoFurNode::ia_renderSuperFibreOn;
MObject YmMavoFurNode::ia_renderSuperFibreWidthScale;
MObject YmMavoFurNode::ia_renderPeripheralReductionMode;
MObject YmMavoFurNode::ia_renderPeripheralReductionCVStep;
MObject YmMavoFurNode::ia_renderPeripheralReductionMargin;
MObject YmMavoFurNode::ia_renderBackFaceReductionMode;
MObject YmMavoFurNode::ia_renderBackFaceReductionCVStep;
MObject YmMavoFurNode::ia_renderBackFaceReductionAngle;
MObject YmMavoFurNode::ia_renderMinGroomHairLength;
MObject YmMavoFurNode::ia_ignoreTime;
MObject YmMavoFurNode::ia_storeGroomPositionsInMemory;
MObject YmMavoFurNode::ia_shapeResizingScale;
MObject YmMavoFurNode::ia_widthResizingScale;
MObject YmMavoFurNode::ia_flowFromStrandBlur;
MObject YmMavoFurNode::oa_flowFromStrandArray;
MObject YmMavoFurNode::ia_hackRenderWithRecycledUVs;
MObject YmMavoFurNode::ia_hackRootCVOffsetScale;
MObject YmMavoFurNode::ia_hackSkipFirstEdge;
MObject YmMavoFurNode::ia_hackBoundingBoxExpansion;
MObject YmMavoFurNode::ia_hackRetraction;
MObject YmMavoFurNode::ia_internalFurDataHasChanged;
MObject YmMavoFurNode::ca_update;
MObject YmMavoFurNode::ca_updateStrandColours;
MObject YmMavoFurNode::ca_bindDeformer;
MObject YmMavoFurNode::ca_bindSkinCtrl;
MObject YmMavoFurNode::ia_deformerIndex;
MObject YmMavoFurNode::ia_time;
MObject YmMavoFurNode::ia_inputMesh;
MObject YmMavoFurNode::ia_arnoldMaterial;
MObject YmMavoFurNode::ia_arnoldMatte;
MObject YmMavoFurNode::ia_arnoldOpaque;
MObject YmMavoFurNode::ia_arnoldSelfShadows;
MObject YmMavoFurNode::ia_fromDebrisNodes;
MObject YmMavoFurNode::ia_fromStrandSelectNodes;
MObject YmMavoFurNode::ia_fromDeformerNodes;
MObject YmMavoFurNode::ia_deformers;
MObject YmMavoFurNode::ia_fromSkinningNodes;
MObject YmMavoFurNode::ia_fromToolNodes;
MObject YmMavoFurNode::ia_paintMesh_densityScales;
MObject YmMavoFurNode::ia_paintMesh_widthScales;
MObject YmMavoFurNode::ca_updateFromPaintMeshes;
MObject YmMavoFurNode::ia_skinMesh_wetnessValues;
MObject YmMavoFurNode::ia_skinMesh_flexibilityValues;
MObject YmMavoFurNode::ia_skinMesh_maskEnablementValues;
MObject YmMavoFurNode::ca_updateFromSkinMeshes;
MObject YmMavoFurNode::ca_ymsRibGenFunc;
MObject YmMavoFurNode::ca_ymsRibGenCheck;
MObject YmMavoFurNode::ia_useMaskStrands;
MObject YmMavoFurNode::ia_maskStrands;
MObject YmMavoFurNode::ia_wireCurve;
MObject YmMavoFurNode::ia_wireNormal;
MObject YmMavoFurNode::ia_colourSource;
MObject YmMavoFurNode::ia_zappedStrands;
MObject YmMavoFurNode::ia_separatedStrands;
MObject YmMavoFurNode::ia_nonDeformableStrands;
MObject YmMavoFurNode::ia_clumpIndexArray;
MObject YmMavoFurNode::ia_clumpCurveCVs;
MObject YmMavoFurNode::ia_clumpCurveNumCVs;
MObject YmMavoFurNode::oa_enabledStrandVertices;
MObject YmMavoFurNode::oa_enabledStrandIndices;
MObject YmMavoFurNode::oa_enabledStrandRootFrames;
MObject YmMavoFurNode::oa_interleavedStrandBakeData;
MObject YmMavoFurNode::ia_volumeSelectorMeshes;
MObject YmMavoFurNode::oa_volumeSelectorPositionsToFields;
MObject YmMavoFurNode::oa_volumeSelectorVelocitiesToFields;
MObject YmMavoFurNode::oa_volumeSelectorMassesToFields;
MObject YmMavoFurNode::oa_volumeSelectorDeltaTimesToFields;
MObject YmMavoFurNode::oa_volumeSelectorDataToFields;
MObject YmMavoFurNode::ia_volumeSelectorForceFromFields;
MObject YmMavoFurNode::ia_intersectorMeshes;
MObject YmMavoFurNode::ia_intersectorCacheMode;
MObject YmMavoFurNode::ia_intersectorMinStrandLength;
MObject YmMavoFurNode::ia_intersectorMaxStrandLength;
MObject YmMavoFurNode::ia_intersectorStrandsWithRerootState;
MObject YmMavoFurNode::ia_intersectorStrandsWithDeformState;
MObject YmMavoFurNode::ia_intersectorExcludedStrands;
MObject YmMavoFurNode::ia_intersectorDoCut;
MObject YmMavoFurNode::oa_intersectorCachedStrandCuts;
MObject YmMavoFurNode::oa_intersectorLiveStrandCuts;
MObject YmMavoFurNode::oa_arch_furDagPath;
MObject YmMavoFurNode::oa_arch_mapUDim;
MObject YmMavoFurNode::oa_arch_renderInitialDensity;
MObject YmMavoFurNode::oa_arch_strandVerticesAction;
MObject YmMavoFurNode::oa_arch_serializedStrandAttrNames;
MObject YmMavoFurNode::oa_arch_serializedStrandAttrFlags;
MObject YmMavoFurNode::oa_arch_serializedStrandAttrData;
MObject YmMavoFurNode::oa_arch_meshDagPath;
MObject YmMavoFurNode::oa_arch_meshBaseXForm;
MObject YmMavoFurNode::oa_arch_meshBaseXFormInv;
MObject YmMavoFurNode::oa_arch_globalStrandClumpIndices;
MObject YmMavoFurNode::oa_arch_intersectorCount;
MObject YmMavoFurNode::oa_arch_intersectorDagPathPerMesh;
MObject YmMavoFurNode::oa_arch_GCDCount;
MObject YmMavoFurNode::oa_arch_GCDNamePerNode;
MObject YmMavoFurNode::oa_arch_GCDDagPathPerNode;
MObject YmMavoFurNode::oa_arch_skinningNodesCount;
MObject YmMavoFurNode::oa_arch_skinningNodesDagPathPerNode;
MObject YmMavoFurNode::oa_arch_debrisCount;
MObject YmMavoFurNode::oa_arch_debrisNamePerNode;
MObject YmMavoFurNode::oa_arch_debrisDagPathPerNode;
MObject YmMavoFurNode::ia_debug1;
MObject YmMavoFurNode::ia_debug2;
MObject YmMavoFurNode::ia_debug3;
MObject YmMavoFurNode::oa_strandToPaintMeshVertexMap_DEPRECATED;
MObject YmMavoFurNode::ia_lastSavedMavoVersion_DEPRECATED;
MObject YmMavoFurNode::ia_isDynamic_DEPRECATED;
MObject YmMavoFurNode::oa_ribRenderable_DEPRECATED;
MObject YmMavoFurNode::ia_paintMeshWetnessValues_DEPRECATED;
MObject YmMavoFurNode::ia_skinMeshClumpDensityScales_DEPRECATED;
MObject YmMavoFurNode::ia_transformStrandsMode_DEPRECATED;
MObject YmMavoFurNode::ia_proxy_DEPRECATED;
MObject YmMavoFurNode::ia_renderSuperFibreWidth_DEPRECATED;
MObject YmMavoFurNode::ia_useTangentConvexHull_DEPRECATED;
MObject YmMavoFurNode::ia_onlyRecordBoundingBox_DEPRECATED;
MObject YmMavoFurNode::ia_renderBackFaceReductionProfile_DEPRECATED;
MObject YmMavoFurNode::ia_renderOutputFaceAreasToken_DEPRECATED;
MObject YmMavoFurNode::ia_updateFileFractionOfStrands_DEPRECATED;
MObject YmMavoFurNode::ia_NONAME01_DEPRECATED;
MObject YmMavoFurNode::oa_readGroomFileFormatVersion_DEPRECATED;
MObject YmMavoFurNode::oa_readUpdateFileFormatVersion_DEPRECATED;
MObject YmMavoFurNode::oa_readMaruvelYCFFileFormatVersion_DEPRECATED;
MObject YmMavoFurNode::ia_controlCurves_DEPRECATED;
MObject YmMavoFurNode::ia_controlVertices_DEPRECATED;
MObject YmMavoFurNode::ia_controlVerticesStrandIndices_DEPRECATED;
MObject YmMavoFurNode::oa_volumeSelectionStrands_DEPRECATED;
MObject YmMavoFurNode::ia_useEnabledFaces_DEPRECATED;
MObject YmMavoFurNode::ia_enabledFaces_DEPRECATED;
MObject YmMavoFurNode::ia_clumpSetValues_DEPRECATED;
MObject YmMavoFurNode::ia_clumpSetIds_DEPRECATED;
MObject YmMavoFurNode::ia_clumpReferenceFrames_DEPRECATED;
MObject YmMavoFurNode::ia_clumpSetNames_DEPRECATED;
MObject YmMavoFurNode::oa_deformersAreAllowed_DEPRECATED;
MObject YmMavoFurNode::ca_strandRootsHaveChanged_DEPRECATED;
MObject YmMavoFurNode::ia_patchesAreLocked_DEPRECATED;
MObject YmMavoFurNode::ia_patchEdgeCountMin_DEPRECATED;
MObject YmMavoFurNode::ia_dravikAbsorptionCoefficient_DEPRECATED;
MObject YmMavoFurNode::ia_patchEdgeCountMax_DEPRECATED;
MObject YmMavoFurNode::ia_colourPatches_DEPRECATED;
MObject YmMavoFurNode::ia_dravikColorToAbsorption_DEPRECATED;
MObject YmMavoFurNode::ia_renderDetailFunctionOn_DEPRECATED;
MObject YmMavoFurNode::ia_renderGroomSHBake_DEPRECATED;
MObject YmMavoFurNode::ia_renderGroomSHScalp_DEPRECATED;
MObject YmMavoFurNode::ia_renderOmitFromScalpSH_DEPRECATED;
MObject YmMavoFurNode::ia_volumeSelectorOperation_DEPRECATED;
MObject YmMavoFurNode::ia_renderMemoryMode_DEPRECATED;
MObject YmMavoFurNode::ia_strandsMaruvelYCFFilePath_DEPRECATED;
MObject YmMavoFurNode::ia_strandsMaruvelYCFFileCompressionErrorThreshold_DEPRECATED;
MObject YmMavoFurNode::ia_strandsMaruvelYCFFileFormatVersionForWriting_DEPRECATED;
MObject YmMavoFurNode::ia_volumeSelectorForceFromMaruvelFields_DEPRECATED;
MObject YmMavoFurNode::ia_strandsBakeFilePath_DEPRECATED;
MObject YmMavoFurNode::ia_strandsBakeObjectPath_DEPRECATED;
MObject YmMavoFurNode::ia_useBakePackedCurves_DEPRECATED;
