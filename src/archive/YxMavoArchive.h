#pragma once
// The render archive of one fur node: what a renderer needs to rebuild the node's groom, as plain
// values that travel as a typed name-value map and its flat string.

#include <orvo/Yhmat3.h>
#include <orvo/Yvec3.h>

#include <cstdint>
#include <string>
#include <vector>

#include "YMavoColour3.h"
#include "YMavoFur.h"
#include "YMavoPrimVar.h"

class YNameValueMap;
namespace YMavoSkinning {
class ControllerInterface;
}

/// The render archive of one fur node. The Maya side fills it and writes it into a map; the
/// render side reads a map back into its own archive. Members that travel in the map bear the
/// name of their key. Used by one thread at a time; there is no locking.
class YxMavoArchive {
public:
    /// The upper bounds a map read is held to: an edited archive string cannot make the reader
    /// allocate beyond them. The motion-sample bound is the curves' 8-bit motion-key count.
    static constexpr int kMaxMotionSamples = 255;
    static constexpr int kMaxNodesPerFamily = 4096;

    /// One debris node.
    struct DebrisData {
        int deformationStyle = 2;  ///< 0 rigid, 1 flexible, anything else neither
        int inputMode = 1;
        bool instancingOn = true;
        std::string objDirectoryPath;
        int seed = 0;
        float yPositionLow = 0.5f, yPositionHigh = 1.0f;
        float xRotationLow = 0.0f, xRotationHigh = 0.0f;
        float yRotationLow = 0.0f, yRotationHigh = 0.0f;
        float zRotationLow = 0.0f, zRotationHigh = 0.0f;
        float scaleLow = 1.0f, scaleHigh = 1.0f;
        float xScaleLow = 1.0f, xScaleHigh = 1.0f;
        float yScaleLow = 1.0f, yScaleHigh = 1.0f;
        float zScaleLow = 1.0f, zScaleHigh = 1.0f;
        std::string scaleWeights;
        float scales = 1.0f;
        float density = 1.0f;
        std::vector<int> strandIndices;
        std::string rmanAttributes;
        std::string tarvoRibNuggetNames;
        bool outputStrandTokens = false;
        bool outputInstanceTokens = false;
        bool outputMeshTokens = true;
        bool outputGTOChannelTokens = true;
        std::string outputGTOChannelPrimvarNames;
        bool useLocalRotations = true;
    };

    /// One guide-curve deformer; the per-sample lists hold one entry per motion sample.
    struct DeformerData {
        std::string bindFileName;
        std::vector<int> strandClumpIndices;
        int on = 0;  ///< nonzero: the deformer takes part in rendering
        float expandedBindingRadius = 0.0f;
        int expandedBindingCount = 10;
        float expandedBindingPower = 1.0f;
        int expandedBindingKey = 1;
        float smoothingRadius = 0.0f;
        int smoothingCount = 10;
        float smoothingPower = 1.0f;
        int smoothingKey = 1;
        float clumpSensitivty = 2.0f;
        std::vector<float> clumpPreservationCurve;
        std::vector<int> nurbsCVCounts;
        std::vector<std::vector<Yvec3<float>>> nurbsCVs;
        float envelopeDefault = 1.0f;
        float wetnessBiasDefault = 0.0f;
        float wetnessPowerDefault = 0.0f;
        float wetnessShortLengthDefault = 0.0f;
        float wetnessLongLengthDefault = 2.0f;
        float wetnessScragglePowerDefault = 0.0f;
        std::vector<float> envelope;
        std::vector<float> wetnessBias;
        std::vector<float> wetnessPower;
        std::vector<float> wetnessShortLength;
        std::vector<float> wetnessLongLength;
        std::vector<float> wetnessScragglePower;
    };

    /// One skinning node; the per-sample lists hold one entry per motion sample.
    struct SkinningData {
        int mode = 0;    ///< 0 curves, 1 surface, 2 cage
        int degree = 2;  ///< curve degree of the bindings
        std::vector<std::uint32_t> bindings;
        std::vector<float> envelopes;
        std::vector<float> clingPower;
        std::vector<float> wetnessBias;
        std::vector<float> guidesRerootRatio;
        std::vector<std::vector<float>> controlCVs;
        std::vector<Yhmat3<double>> worldXform;
        std::vector<std::vector<Yvec3<float>>> defProfiles;

        /// A new controller of the record's mode (the caller owns it), or null for another mode.
        YMavoSkinning::ControllerInterface* makeNewSkinningController() const;
    };

    YxMavoArchive();
    virtual ~YxMavoArchive();
    YxMavoArchive(const YxMavoArchive&) = delete;
    YxMavoArchive& operator=(const YxMavoArchive&) = delete;

    /// The archive's own groom.
    YMavoFur& fur() { return m_fur; }
    const YMavoFur& fur() const { return m_fur; }

    /// Mode 1: the archive carries per-sample data and may be written. Mode 2 counts as none.
    void setMotionModeToUseSamples() { motionMode = 1; }
    void setMotionModeToResolved() { motionMode = 2; }

    /// The sample whose time is nearest `time` (the earlier on a tie); -1 without samples.
    long long nearestMotionSampleIndexAtTime(float time) const;
    /// Applies the density and width factors and the reduction override texts.
    void applyAttributeOverrides();
    /// Lets every strand attribute of the groom export itself into strandPrimVars.
    void pushRenderableStrandAttrsToPrimVars();

    /// Writes the archive's keys into `map`; false (nothing written) outside motion mode 1.
    bool serialize(YNameValueMap& map) const;
    /// serialize() for a renderer, as every export writes the archive: false, with `map` left empty
    /// and a warning naming the node and why, for an archive no renderer can render from (a phase
    /// neither groom nor play, no groom file, a value that is no finite number).
    bool serializeForRender(YNameValueMap& map) const;
    /// Reads `map` into this archive, which should be new. Missing keys take their defaults with
    /// messages; false only when a count of the map lies outside the bounds above (the families
    /// concerned are then left empty and the caller should not render the archive).
    bool deserialize(YNameValueMap& map, bool report);

    /// The build string this library writes and compares with.
    static const std::string& ownBuildString();

private:
    YMavoFur m_fur;

public:
    // Header.
    std::string mapFormatName;
    std::string archiveBuild;
    int furPhase = 0;  ///< 0 groom, 1 play, 2 record, -1 other
    bool furFullStatsOn = true;
    int motionMode = 0;
    bool motionWrapToSurface = false;
    float minTime = 0.0f, maxTime = 0.0f;
    int numMotionSamples = 0;
    std::vector<float> timeList;
    std::vector<float> shutterTimeList;

    // Identity, files and basic render settings.
    std::string furName;
    std::string furDagPath;
    bool furShowStrandsInPRMan = true;
    bool furShowDebrisInPRMan = true;
    std::string furGroomFilePath;
    std::string furAncestorGroomFilePath;
    std::string furUpdateFilePath;
    bool furMaskStrandIndicesValid = false;
    std::vector<int> furMaskStrandIndices;
    int furMapUDim = 0;
    int furMapIDRepresentation = 1;
    float furRenderDensity = 0.0f;
    float furRenderWidth = 0.0f;
    float renderDensityOverrideScale = 1.0f;
    float renderWidthOverrideScale = 1.0f;
    float furRenderTipScale = 1.0f;
    float furRenderTipScaleOffset = 0.0f;
    float furGlobalRenderMinWidth = 0.0f;
    float furMinGroomHairLength = 0.0f;
    int rootExtensionSegments = 0;
    float rootExtensionLength = 0.0f;
    float rootExtensionMinSurfaceAngle = 0.0f;

    // Strand data.
    int furStrandVerticesAction = 0;  ///< 0 ignored, 1 rerooted, 2 update file, 3 from the map
    std::string furStrandVertexColoursAction;
    std::vector<std::uint64_t> furEnabledStrandIndices;
    std::vector<Yvec3<float>> furEnabledStrandVertices;
    std::vector<YMavoColour3<unsigned char>> furEnabledStrandVertexColours;
    std::vector<std::string> furSerializedStrandAttrNames;
    std::vector<std::uint32_t> furSerializedStrandAttrFlagsAndTypeId;
    std::vector<std::uint32_t> furSerializedStrandAttrData;

    // Growth and shaping.
    bool furGrowthIsEnabled = true;
    int furGrowthSeed = 0;
    float furGrowthJitter = 0.0f;
    int furGrowthNumNeighbors = 3;
    bool furGrowthPreserveLength = false;
    bool furHackRenderWithRecycledUVs = false;
    int furHackRootCVOffsetMethod = 1;
    float furRootCVOffsetScale = 0.0f;
    bool furHackSkipFirstEdge = false;
    float furBoundingBoxExpansion = 0.0f;
    float furRetraction = 0.0f;
    std::vector<std::uint64_t> furZappedStrandIndices;
    std::vector<std::uint64_t> furSeparatedStrandIndices;
    std::vector<std::uint64_t> furNonDeformableStrandIndices;
    std::string furRiCurveInterpolation = "RI_CUBIC";
    bool furRibbons = false;
    bool furLocalDensityCRefOnly = false;
    float furLocalDensityRadius = 0.2f;
    float localDensityScale = 1.0f;
    int furLocalDensitySubSamples = 5;
    float localRotationRadius = 1.0f;
    float furShapeResizingScaleDefault = 1.0f;
    float furWidthResizingScaleDefault = 1.0f;
    std::vector<float> furShapeResizingScaleList;
    std::vector<float> furWidthResizingScaleList;
    std::string furMeshDagPath;
    std::vector<std::string> furVH0List;

    // Shaders and output tokens.
    std::string furTarvoSurfaceShaderName;
    std::string furTarvoDisplacementShaderName;
    std::string furTarvoVolumeShaderName;
    std::string furTarvoRibNuggetName;
    std::string furTarvoShaderObjectName;
    std::string furTarvoShaderParameter;
    bool furOutputIDsToken = true;
    bool furOutputDensityScalesToken = false;
    bool furOutputWidthsToken = true;
    bool furOutputColour = false;
    bool furOutputMapIDsAndSurfaceUVsToken = true;
    bool furOutputHairLengthsToken = true;
    bool furOutputGroomHairLengthsToken = true;
    bool furOutputBaseToken = true;
    bool furOutputBaseNToken = true;
    bool furOutputCrefBaseToken = true;
    bool furOutputCrefToken = false;
    bool furOutputCurTanUToken = true;
    bool furOutputFuzzCosinesToken = true;
    bool furOutputWetnessValuesToken = true;
    bool furOutputFaceAreaRatiosToken = true;
    bool furOutputGlobalStrandClumpIndicesToken = false;
    bool furOutputLocalDensitiesToken = false;
    std::vector<int> furGlobalStrandClumpIndices;
    YMavoPrimVar::PerStrandPrimVars strandPrimVars;

    // Level of detail, fuzz and reduction.
    int furCVStep = 1;
    bool furFuzzOn = false;
    float furFuzzProfile = 0.0f;
    bool furLODOn = false;
    float furLODThresholdArea = 0.0f;
    float furLODAggressiveness = 0.0f;
    float furLODConservation = 0.0f;
    float furLODMaxTransition = 0.0f;
    float furLODMaxScaling = 0.0f;
    float furSuperFibreWidthScale = 1.0f;
    bool furSuperFibreOn = false;
    int furPeripheralReductionMode = 0;
    int furPeripheralReductionCVStep = 3;
    float furPeripheralReductionMargin = 0.1f;
    int furBackFaceReductionMode = 0;
    int furBackFaceReductionCVStep = 1;
    float furBackFaceReductionAngle = 45.0f;
    std::string peripheralReductionOverride;
    std::string backFaceReductionOverride;

    // Connected nodes.
    int numDebrisNodes = 0;
    std::vector<std::string> debrisNameList;
    std::vector<std::string> debrisDagPathList;
    std::vector<DebrisData> debrisData;
    int numGuideCurveDeformerNodes = 0;
    std::vector<std::string> guideCurveDeformerNameList;
    std::vector<std::string> guideCurveDeformerDagPathList;
    std::vector<DeformerData> deformerData;
    int numSkinningNodes = 0;
    std::vector<std::string> skinningNodesDagPathPerNode;
    std::vector<SkinningData> skinningData;
    Yhmat3<double> skinWorldMatrix;
    int numIntersectorMeshes = 0;
    std::vector<std::string> intersectorDagPathList;
    bool intersectorDoCut = false;
    std::vector<int> intersectorCachedStrandCuts;
    std::vector<std::string> intersectorSubdTopoList;
    std::vector<std::string> intersectorSubdVH0List;

private:
    // The map steps, one file each: header and groom keys; debris and deformer keys; skinning
    // and intersector keys. Each read gives false when it met an out-of-bounds count.
    void serializeGroom(YNameValueMap& map) const;
    void serializeDebrisAndDeformers(YNameValueMap& map) const;
    void serializeSkinningAndIntersectors(YNameValueMap& map) const;
    bool deserializeGroom(YNameValueMap& map);
    bool deserializeDebrisAndDeformers(YNameValueMap& map);
    bool deserializeSkinningAndIntersectors(YNameValueMap& map);
    void reportRenderInfo(bool report) const;
    // Why a packed array of the archive (strand vertices, guide curves, skinning controls and profiles)
    // cannot be rendered from: a value that is no finite number. Empty when every value is finite.
    std::string packedValueNotFinite() const;
};
