// Evaluation of the fur node: which plug runs what, and the staged update behind `update`.
#include <maya/MArrayDataHandle.h>
#include <maya/MDataHandle.h>
#include <maya/MFnAttribute.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MTime.h>

#include <cmath>
#include <string>

#include "YEnvVars.h"
#include "YMavoFurGrowth.h"
#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoStrandChecks.h"
#include "YmMavoFurNode.h"
#include "YmMavoFurNodeSieves.h"
#include "YmMavoHelpers.h"
#include "YmMavoPaintUtils.h"

namespace {

// Changed unless equal; a NaN on either side counts as a change.
bool differs(double a, double b) { return !(a == b); }

// Restores a flag on every way out of a scope, exceptions included.
class FlagGuard {
public:
    FlagGuard(bool& flag, bool value) : m_flag(flag), m_previous(flag) { m_flag = value; }
    ~FlagGuard() { m_flag = m_previous; }
    FlagGuard(const FlagGuard&) = delete;
    FlagGuard& operator=(const FlagGuard&) = delete;

private:
    bool& m_flag;
    bool m_previous;
};

}  // namespace

MPxNode::SchedulingType YmMavoFurNode::schedulingType() const {
    // Nodes of this type are evaluated one at a time: the update writes the process-wide message stream
    // and light tracking, and its re-entry guard is a plain per-node flag, so evaluating two fur nodes at
    // once is not safe. Other node types still run in parallel beside it.
    return MPxNode::kSerial;
}

MStatus YmMavoFurNode::compute(const MPlug& plug, MDataBlock& block) {
    settleReroot();
    // Read on every call so that the check can be switched on in a running session.
    bool checkNans = false;
    YEnvVars::getBoolEnvVar("MAVO_DEBUG_NANS", checkNans);
    if (plug == oa_furPtr || plug == oa_copyFurFnPtr) {
        MStatus status;
        MDataHandle out = block.outputValue(plug, &status);
        if (!status) return status;
        void* address = plug == oa_furPtr ? static_cast<void*>(&mFur)
                                          : reinterpret_cast<void*>(&YmMavoFurNode::CopyFurObjectToMayaNode);
        out.setAddr(address);
        block.setClean(plug);
        return MStatus::kSuccess;
    }
    MStatus status = MStatus::kSuccess;
    if (plug == ca_update) status = compute_update(plug, block);
    // Binding a deformer or a skinning controller to the groom, on demand of the binding commands.
    else if (plug == ca_bindDeformer) status = compute_bindDeformer(block);
    else if (plug == ca_bindSkinCtrl) status = compute_bindSkinningController(block);
    else if (plug == ca_updateStrandColours) status = compute_updateStrandColours(plug, block);
    else if (plug == ca_updateFromSkinMeshes) status = compute_updateFromSkinMeshes(plug, block);
    else if (plug == ca_updateFromPaintMeshes) status = compute_updateFromPaintMeshes(plug, block);
    else if (!computeArchOutput(plug, block) && !computeStrandOutput(plug, block))
        // Not an output of this node's own: Maya keeps the stored value.
        return MStatus::kUnknownParameter;
    // Any operation may have written vertices, so each is followed by the check when it is asked for.
    if (checkNans && YMavoHelpers::furHasNans(mFur))
        yMavoMsg << yMavoError << "Fur has NaNs after evaluating " << plug.name().asChar() << std::endl;
    return status;
}

MStatus YmMavoFurNode::setDependentsDirty(const MPlug& plug, MPlugArray& affected) {
    settleReroot();
    // Paint meshes feed the node through attributes named like strand attributes: a change marks that
    // strand attribute as painted and waits for the paint update.
    if (YmMavoPaintUtils::SetDirtyStrandAttrFromPlug(plug, mFur)) {
        affected.append(MPlug(thisMObject(), ca_updateFromPaintMeshes));
        return MStatus::kSuccess;
    }
    MStatus status;
    const MFnAttribute attribute(plug.attribute(), &status);
    if (status && attribute.name() == "DisplayedProperty") {
        affected.append(MPlug(thisMObject(), ca_updateStrandColours));
        return MStatus::kSuccess;
    }
    return MPxNode::setDependentsDirty(plug, affected);
}

bool YmMavoFurNode::suggestUpdateComputation(MDataBlock* block) const {
    const MObject self = thisMObject();
    auto boolOf = [&](const MObject& attribute) {
        return block ? block->inputValue(attribute).asBool() : MPlug(self, attribute).asBool();
    };
    auto shortOf = [&](const MObject& attribute) {
        return block ? block->inputValue(attribute).asShort() : MPlug(self, attribute).asShort();
    };
    switch (mComputationContext) {
    case 0:
        return false;
    case 1:
        return true;
    case 2: {
        if (shortOf(ia_phase) == 0) return true;
        if (!boolOf(MPxLocatorNode::visibility)) return false;
        if (!boolOf(ia_drawingEnabled)) return false;
        const bool strands = boolOf(ia_showStrandsInMaya);
        const bool debris = boolOf(ia_showDebrisInMaya);
        if (!strands && !debris) return false;
        return shortOf(MPxNode::state) == 0;
    }
    case 3:
        if (boolOf(MPxLocatorNode::isTemplated) || !boolOf(ia_renderingEnabled)) return false;
        return boolOf(ia_showStrandsInRender) || boolOf(ia_showDebrisInRender);
    default:
        return true;
    }
}

MStatus YmMavoFurNode::compute_update(const MPlug& plug, MDataBlock& block) {
    const double start = YMavoHelpers::seconds();
    // A stage that pulls a node reading this node's update again gets the groom as it stands.
    if (mIsComputing) return MStatus::kSuccess;
    FlagGuard computing(mIsComputing, true);
    const std::string prefix = "YmMavoFurNode::compute(ca_update) - [" + std::string(name().asChar()) + "] - [" +
                               YMavoHelpers::timeString() + "]";
    yMavoMsg << yMavoDebug << std::string(117, '{') << std::endl << prefix << std::endl;

    readUpdateInputs(block, prefix);
    runStages(block);
    yMavoMsg << yMavoDebug << prefix << " - Internal Values" << std::endl;
    handOverGroomSettings(block);
    tellStrandChangeFollowers();
    finishKeptGroom(block);
    handOverViewportSettings(block);
    yMavoMsg << yMavoDebug << prefix << " - Done - " << (YMavoHelpers::seconds() - start) << " seconds" << std::endl
             << std::string(117, '}') << std::endl;

    MStatus status;
    MDataHandle out = block.outputValue(plug, &status);
    if (status) out.set(true);
    else status.pAPIerror("src/maya/nodes/YmMavoFurNode_compute", __LINE__);
    status = block.setClean(plug);
    if (!status) status.pAPIerror("src/maya/nodes/YmMavoFurNode_compute", __LINE__);
    return MStatus::kSuccess;
}

void YmMavoFurNode::readUpdateInputs(MDataBlock& block, const std::string& prefix) {
    const double time = block.inputValue(ia_time).asTime().value();
    const bool timeHasChanged = differs(time, mPreviousTime);
    mPreviousTime = time;

    const MString uvSetName = block.inputValue(ia_uvSetName).asString();
    const bool uvSetNameHasChanged = uvSetName != mUVSetName;
    mUVSetName = uvSetName;

    // A groom read since the last compute (its path set, a scene imported or referenced) is just loaded
    // in this one, as one the compute reads itself.
    mGroomIsJustLoaded = mGroomIsReadBetweenComputes;
    mGroomIsReadBetweenComputes = false;

    // The strand settings as the plugs hold them; an update a set's settling pulls runs at those from
    // before the set (settleStrandChange).
    mStrandSettingsSeen.masterDensity = block.inputValue(ia_masterDensity).asDouble();
    mStrandSettingsSeen.groomDensityScale = block.inputValue(ia_groomDensityScale).asDouble();
    mStrandSettingsSeen.cvs = block.inputValue(ia_cvsPerStrand).asInt();
    mStrandSettingsSeenIsSet = true;
    const StrandSettings& settings = mHeldStrandSettings ? *mHeldStrandSettings : mStrandSettingsSeen;
    const double masterDensity = settings.masterDensity;
    mMasterDensityChanged = differs(masterDensity, mMasterDensity);
    mMasterDensity = masterDensity;

    const double groomDensityScale = settings.groomDensityScale;
    mGroomDensityScaleChanged = differs(groomDensityScale, mGroomDensityScale);
    mGroomDensityScale = groomDensityScale;
    mGroomDensity = groomDensityScale * masterDensity;

    mFur.renderDensity() = static_cast<float>(block.inputValue(ia_renderDensityScale).asDouble() * masterDensity);
    mFur.displayDensityScale(static_cast<float>(block.inputValue(ia_displayDensityScale).asDouble()));

    const std::int64_t seed = block.inputValue(ia_growthSeed).asInt();
    mGrowthSeedChanged = seed != mGrowthSeed;
    mGrowthSeed = seed;
    mGrowthIsEnabled = block.inputValue(ia_growthIsEnabled).asBool();

    const short phase = block.inputValue(ia_phase).asShort();
    // Leaving the groom phase moves the surface out of world space into the mesh's frame, even with the
    // mesh standing still; otherwise the strands would stay in world space until the mesh first moves.
    const bool surfaceLeavesWorldSpace = mPhaseIsGroom && phase != 0;
    // Coming back from play or record, the groom returns to the groom pose in world space.
    mGroomIsReturning = phase == 0 && (mPhaseIsPlay || mPhaseIsRecord);
    mPhaseIsGroom = phase == 0;
    mPhaseIsPlay = phase == 1;
    mPhaseIsRecord = phase == 2;

    mGroomFilePathIsValid = block.inputValue(ia_groomFilePath).asString().length() > 0;
    mUpdateFilePathIsValid = block.inputValue(ia_strandsUpdateFilePath).asString().length() > 0;
    mCurveFilePathIsValid = false;
    mBakeFilePathIsValid = false;

    mTransformStrands = block.inputValue(ia_transformStrands).asBool();
    mWrapStrandsInMemory = block.inputValue(ia_wrapStrandsToSurface).asBool() &&
                           block.inputValue(ia_storeGroomPositionsInMemory).asBool();

    mRootExtensionNumSegments = block.inputValue(ia_rootExtensionNumSegments).asInt();
    mRootExtensionLength = static_cast<float>(block.inputValue(ia_rootExtensionLength).asDouble());
    mRootExtensionMinSurfaceAngle = static_cast<float>(block.inputValue(ia_rootExtensionMinSurfaceAngle).asDouble());

    // The deformer arrays are looked at as they stand, without pulling their connections.
    MArrayDataHandle updateDeformers = block.outputArrayValue(ia_fromDeformerNodes);
    MArrayDataHandle deformers = block.outputArrayValue(ia_deformers);
    mHasDeformerNodes = updateDeformers.elementCount() > 0 || deformers.elementCount() > 0;

    mSurfaceHasChanged = false;
    mGroomIsFresh = mFur.numStrands() == 0;

    const bool ignoreTime = block.inputValue(ia_ignoreTime).asBool();
    // A changed stamp (counts or world-space points) means the surface must follow the mesh.
    const std::uint32_t inputMeshStamp = YmMavoHelpers::meshStamp(block.inputValue(ia_inputMesh).asMesh());
    const bool inputMeshHasChanged = inputMeshStamp != mInputMeshStamp;
    mInputMeshStamp = inputMeshStamp;

    const double rebuildTime = block.inputValue(ia_time).asTime().value();
    const bool previousRebuildTimeHasChanged = differs(rebuildTime, mPreviousRebuildTime);
    mPreviousRebuildTime = rebuildTime;

    mSurfaceHasChanged = (timeHasChanged && previousRebuildTimeHasChanged && !ignoreTime && !mPhaseIsGroom) ||
                         inputMeshHasChanged || uvSetNameHasChanged || surfaceLeavesWorldSpace ||
                         mGroomIsReturning;
    yMavoMsg << yMavoDebug << prefix << " - surfaceChanged:" << int(mSurfaceHasChanged)
             << " = timeHasChanged:" << int(timeHasChanged)
             << " && previousRebuildTimeHasChanged:" << int(previousRebuildTimeHasChanged)
             << " && !ignoreTime:" << int(!ignoreTime) << " && !phaseIsGroom:" << int(!mPhaseIsGroom)
             << "   ||   inputMeshHasChanged:" << int(inputMeshHasChanged)
             << "   ||   uvSetNameHasChanged:" << int(uvSetNameHasChanged) << std::endl;

    const float shapeResizingScale = block.inputValue(ia_shapeResizingScale).asFloat();
    mStrandScaleHasChanged = differs(shapeResizingScale, mShapeResizingScale);
    mShapeResizingScale = shapeResizingScale;

    if (!block.inputValue(ia_storeGroomPositionsInMemory).asBool() || mFur.strandsSnapshotSize() == 0)
        mSnapshotIsSet = false;

    // Keep the wrap data consistent with what the settings now ask for.
    if (mPhaseIsPlay && mTransformStrands) {
        if (mWrapStrandsInMemory && !mWrapDataIsCaptured) {
            mSurfaceHasChanged = true;
            mSnapshotIsSet = false;
        } else if (!mWrapStrandsInMemory && mWrapDataIsCaptured) {
            mSurfaceHasChanged = true;
        }
    } else if (!mWrapStrandsInMemory && mWrapDataIsCaptured) {
        mSurfaceHasChanged = true;
    }
}

void YmMavoFurNode::runStages(MDataBlock& block) {
    compute_update_groomLoad(block);
    compute_update_subdBuilding(block);
    compute_update_masking(block);
    if (mPhaseIsGroom) {
        keepOrTakeBackGroom(block);
        compute_update_grow(block);
        compute_update_debris(block);
        // Tool edits still pending after a change of the strands land once the change is complete (see
        // finishKeptGroom).
        if (!mKeptPending) compute_update_tools(block);
        compute_update_postExperimental(block);
        compute_update_colours(block);
    } else if (mPhaseIsPlay || mPhaseIsRecord) {
        compute_update_shotSculpt(block);
        compute_update_skinMeshMaps(block);
        compute_update_play(block);
        compute_update_deformers(block);
        compute_update_skinning(block);
        compute_update_volumeSelection(block);
        compute_update_intersectors(block);
        compute_update_debris(block);
        if (mPhaseIsRecord) compute_update_record(block);
        else compute_update_postExperimental(block);
        compute_update_colours(block);
    }
    compute_update_boundingBox(block);
}

void YmMavoFurNode::handOverGroomSettings(MDataBlock& block) {
    const int cvs = cvsPerStrandSetting(block);
    mCvsPerStrandRead = cvs;
    const std::size_t strands = mFur.numStrands();
    std::string why;
    // Resampling to a new vertex count holds the new vertices beside the old ones, which what the
    // process can take already leaves out; a count whose strands the process cannot hold leaves them as
    // they are (a count past the strand indices is refused by the fur itself).
    if (cvs > 0 && std::size_t(cvs) != mFur.numVerticesPerStrand() &&
        (strands == 0 || std::uint64_t(cvs) <= 0xFFFFFFFFull / strands) &&
        !evaluationFits(std::size_t(cvs), strands, 0, why)) {
        yMavoMsg << yMavoWarn << "YmMavoFurNode [" << name().asChar() << "]: cvsPerStrand " << cvs << ": "
                 << why << " The strands keep their " << mFur.numVerticesPerStrand() << " vertices."
                 << std::endl;
    } else {
        mFur.numVerticesPerStrand(static_cast<std::size_t>(cvs));
    }
    // A width or tip scale that no float holds as a number (NaN, or past the float range) would give every
    // drawn, exported and rendered width as NaN or infinite: the fur keeps the value it has, said by name.
    const auto finiteOr = [&](const char* attribute, double value, float kept) {
        const float f = static_cast<float>(value);
        if (std::isfinite(f)) return f;
        yMavoMsg << yMavoWarn << "YmMavoFurNode [" << name().asChar() << "]: " << attribute << " " << value
                 << " is not a finite number within single precision; the fur keeps " << kept << "."
                 << std::endl;
        return kept;
    };
    mFur.width(finiteOr("width", block.inputValue(ia_width).asDouble(), mFur.width()));
    mFur.widthResizingScale(finiteOr("widthResizingScale", block.inputValue(ia_widthResizingScale).asFloat(),
                                     mFur.widthResizingScale()));
    mFur.tipScale(finiteOr("tipScale", block.inputValue(ia_tipScale).asDouble(), mFur.tipScale()));
    mFur.tipScaleOffset(
        finiteOr("tipScaleOffset", block.inputValue(ia_tipScaleOffset).asDouble(), mFur.tipScaleOffset()));
    if (mPhaseIsGroom) {
        mFur.updateRootExtensions(mRootExtensionLength, mRootExtensionMinSurfaceAngle,
                                  static_cast<unsigned long>(mRootExtensionNumSegments));
    }
    mFur.lodOn() = block.inputValue(ia_renderLODOn).asBool();
    mFur.lodThresholdArea() = block.inputValue(ia_renderLODThresholdArea).asFloat();
    mFur.lodAggressiveness() = block.inputValue(ia_renderLODAggressiveness).asFloat();
    mFur.lodConservation() = block.inputValue(ia_renderLODConservation).asFloat();
    mFur.lodMaxTransition() = block.inputValue(ia_renderLODMaxTransition).asFloat();
    mFur.lodMaxScaling() = block.inputValue(ia_renderLODMaxScaling).asFloat();
}
