// The header and groom keys of the archive map, with the per-strand primitive variables and
// the legacy strand-attribute keys of older maps.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "YMavoMsg.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "detail/YxArchiveText.h"

namespace {
using YNV = YNameValueMap;

// serializeGroom() writes kFormat003 and no other. A map without a "formatName" key is read as
// kFormat001, and 001 and 002 are treated alike: they select the older names of the two
// resizing-scale keys in deserializeGroom().
const char* kFormat001 = "nameValueMapFormat001";
const char* kFormat002 = "nameValueMapFormat002";
const char* kFormat003 = "nameValueMapFormat003";

// deserializeGroom() matches these texts exactly to turn them back into numbers, so a change here
// must be made there too. "unknown" is not one of the texts it tests for, so a phase such as 7 is
// written as "unknown" and comes back as -1.
const char* phaseText(int phase) {
    switch (phase) {
        case 0: return "groom";
        case 1: return "play";
        case 2: return "record";
        default: return "unknown";
    }
}

// The counterpart of the text comparison in deserializeGroom(). An action outside 1 to 3 is
// written as "strandVerticesIgnored", which reads back as 0 without a message, whereas a text the
// reader does not know gives 0 with an error.
const char* vertexActionText(int action) {
    switch (action) {
        case 1: return "strandVerticesRerooted";
        case 2: return "strandVerticesFromUpdateFile";
        case 3: return "strandVerticesFromTokens";
        default: return "strandVerticesIgnored";
    }
}

// One family of per-strand primitive variables: the variables in which every strand owns at most
// one value, written as a count, their names and one packed value list.
template <typename T>
void writePrimVars(YNameValueMap& map, const std::map<std::string, YMavoPrimVar::PrimVarData<T>>& family,
                   const char* countKey, const char* namesKey, const char* valuesKey) {
    // The names are settled in a first pass so that the count, the name list and the values all
    // cover the same variables in the same order, the sorted order of the map.
    std::vector<std::string> names;
    std::size_t total = 0;
    for (const auto& kv : family) {
        const auto& offsets = kv.second.offsets;
        bool qualifies = true;
        // A strand's values run from its offset to the next strand's offset, and the last strand's
        // run to the end of the value list. With offsets {0, 1, 1} and two values the strands own
        // 1, 0 and 1 values, so the variable qualifies; with offsets {0, 2} and three values
        // strand 0 owns two, and it does not.
        for (std::size_t i = 0; qualifies && i < offsets.size(); ++i) {
            const std::size_t end = i + 1 < offsets.size() ? offsets[i + 1] : kv.second.values.size();
            // An offset that decreases disqualifies the variable too. That test stands first so
            // that the unsigned difference is taken only when it cannot wrap.
            qualifies = end >= offsets[i] && end - offsets[i] <= 1;
        }
        // A variable with several values on some strand is left out of the archive without a
        // message.
        if (!qualifies) continue;
        names.push_back(kv.first);
        // Adds the strand count, not the number of stored values, because a strand without a value
        // still takes a slot in the packed list.
        total += offsets.size();
    }
    // With nothing to write, not even a zero count goes into the map; the reader takes the missing
    // count as 0.
    if (names.empty()) return;
    std::vector<T> values;
    values.reserve(total);
    for (const std::string& name : names) {
        const auto& var = family.at(name);
        for (std::size_t i = 0; i < var.offsets.size(); ++i) {
            // A null result is filled with T(), so that position i in a variable's part of the
            // list stays strand i. An int variable with the values 7, none, 9 is packed as 7, 0,
            // 9, and after reading, the middle strand owns a real 0: the difference between no
            // value and a default one does not survive the trip.
            const T* v = var.getValuesForStrand(i);
            values.push_back(v ? *v : T());
        }
    }
    // No length is stored per variable. The even split in readPrimVars() therefore relies on all
    // names of a family covering the same number of strands: two names over three strands give six
    // values, 0 to 2 for the first name and 3 to 5 for the second.
    map.setInt(countKey, static_cast<int>(names.size()));
    map.setStringList(namesKey, names);
    map.setString(valuesKey, YxArchiveText::pack(values));
}

// Reads one family: the values are shared evenly between the names, strand i of name k taking
// value k * S + i.
template <typename T>
bool readPrimVars(YNameValueMap& map, int count, std::map<std::string, YMavoPrimVar::PrimVarData<T>>& family,
                  const char* namesKey, const char* valuesKey) {
    // Stands before the two mandatory lookups, since a family that was not written has neither
    // names nor values in the map. The family is left as it was.
    if (count == 0) return true;
    // The count comes from the map, so it is held to its bound before a list is requested with it.
    // The false result makes deserializeGroom() return false, with this family left untouched.
    if (count < 0 || count > YxMavoArchive::kMaxNodesPerFamily) {
        yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - primitive variable count " << count
                 << " of " << namesKey << " is out of range" << std::endl;
        return false;
    }
    const std::vector<std::string> names = map.getStringList(namesKey, count, YNV::Mandatory, "");
    const std::vector<T> values = YxArchiveText::unpack<T>(map.getString(valuesKey, YNV::Mandatory, ""));
    // Also keeps the division below from dividing by zero.
    if (names.empty()) return true;
    // Integer division drops a remainder, which keeps each range inside the list. Seven values for
    // two names give three each, 0 to 2 and 3 to 5, and the seventh is not used; fewer values than
    // names give each variable an empty list.
    const std::size_t perName = values.size() / names.size();
    for (std::size_t k = 0; k < names.size(); ++k) {
        // Finds or creates the entry. If a name occurs twice in the list, the later range replaces
        // the earlier one.
        auto& var = family[names[k]];
        var.reset();
        var.values.assign(values.begin() + static_cast<std::ptrdiff_t>(k * perName),
                          values.begin() + static_cast<std::ptrdiff_t>((k + 1) * perName));
        var.offsets.resize(perName);
        // Identity offsets give each strand exactly one value, the last one ending at
        // values.size(). A variable read this way passes the test in writePrimVars() again.
        for (std::size_t i = 0; i < perName; ++i) var.offsets[i] = i;
        var.gathering = false;
    }
    return true;
}

// One legacy attribute block: the byte count as a little-endian word, the default byte 255 and
// the bytes.
void appendLegacyBlock(std::vector<unsigned char>& out, const std::vector<unsigned char>& bytes) {
    // The count covers the data bytes alone, not itself or the default byte. Shifting fixes the
    // byte order whatever the host: 300 bytes give 44, 1, 0, 0. An empty list still makes a block
    // of five bytes, 0, 0, 0, 0, 255.
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<unsigned char>(n >> (8 * b)));
    out.push_back(255);
    out.insert(out.end(), bytes.begin(), bytes.end());
}
}  // namespace

// Called by serialize() once it has checked the motion mode. The key texts are the contract with
// deserializeGroom(), so a key renamed on one side alone silently reads as its default or as
// missing. The override scales and override texts get no key here: density, width and reduction
// modes carry what applyAttributeOverrides() has folded into them before the write.
void YxMavoArchive::serializeGroom(YNameValueMap& map) const {
    using YxArchiveText::pack;
    map.setString("formatName", kFormat003);
    // The build of the running library is written, not the archiveBuild member, so an archive that
    // was read and is written again bears the build of its last writer. The same text goes under
    // "ribGenBuild", which the reader tries when "archiveBuild" is missing or empty.
    map.setString("archiveBuild", ownBuildString());
    map.setString("ribGenBuild", ownBuildString());
    map.setBool("furFullStatsOn", furFullStatsOn);
    map.setString("furPhase", phaseText(furPhase));
    map.setInt("motionMode", motionMode);
    map.setBool("motionWrapToSurface", motionWrapToSurface);
    map.setFloat("minTime", minTime);
    map.setFloat("maxTime", maxTime);
    // The reader uses this count in the play phase only; in the groom phase it takes one sample
    // whatever is written here.
    map.setInt("numMotionSamples", numMotionSamples);
    // The reader keeps just the first and last of these times and spaces the samples evenly
    // between them.
    map.setFloatList("shutterTimeList", shutterTimeList);
    map.setFloatList("timeList", timeList);
    map.setString("furName", furName);
    map.setString("furDagPath", furDagPath);
    map.setBool("furShowStrandsInPRMan", furShowStrandsInPRMan);
    map.setBool("furShowDebrisInPRMan", furShowDebrisInPRMan);
    map.setString("furGroomFilePath", furGroomFilePath);
    map.setString("furAncestorGroomFilePath", furAncestorGroomFilePath);
    map.setString("furUpdateFilePath", furUpdateFilePath);
    map.setBool("furMaskStrandIndicesValid", furMaskStrandIndicesValid);
    map.setIntList("furMaskStrandIndices", furMaskStrandIndices);
    map.setInt("furMapUDim", furMapUDim);
    map.setInt("furMapIDRepresentation", furMapIDRepresentation);
    map.setFloat("furRenderDensity", furRenderDensity);
    map.setFloat("furRenderWidth", furRenderWidth);
    map.setFloat("furRenderTipScale", furRenderTipScale);
    map.setFloat("furRenderTipScaleOffset", furRenderTipScaleOffset);
    map.setFloat("furGlobalRenderMinWidth", furGlobalRenderMinWidth);
    map.setFloat("furMinGroomHairLength", furMinGroomHairLength);
    map.setString("furStrandVerticesAction", vertexActionText(furStrandVerticesAction));
    map.setString("furStrandVertexColoursAction", furStrandVertexColoursAction);
    // Written in every phase, while the reader takes these three arrays back in the groom phase
    // alone.
    map.setString("furEnabledStrandIndices", pack(furEnabledStrandIndices));
    map.setString("furEnabledStrandVertices", pack(furEnabledStrandVertices));
    map.setString("furEnabledStrandVertexColours", pack(furEnabledStrandVertexColours));
    // This list decides how the reader treats strand attributes: when it is empty, the two packed
    // arrays below are not read and the legacy keys are tried instead.
    map.setStringList("furSerializedStrandAttrNames", furSerializedStrandAttrNames);
    map.setString("furSerializedStrandAttrFlagsAndTypeId", pack(furSerializedStrandAttrFlagsAndTypeId));
    map.setString("furSerializedStrandAttrData", pack(furSerializedStrandAttrData));
    map.setBool("furGrowthIsEnabled", furGrowthIsEnabled);
    map.setInt("furGrowthSeed", furGrowthSeed);
    map.setFloat("furGrowthJitter", furGrowthJitter);
    map.setInt("furGrowthNumNeighbors", furGrowthNumNeighbors);
    map.setBool("furGrowthPreserveLength", furGrowthPreserveLength);
    map.setBool("furHackRenderWithRecycledUVs", furHackRenderWithRecycledUVs);
    map.setInt("furHackRootCVOffsetMethod", furHackRootCVOffsetMethod);
    map.setFloat("furRootCVOffsetScale", furRootCVOffsetScale);
    map.setBool("furHackSkipFirstEdge", furHackSkipFirstEdge);
    map.setFloat("furBoundingBoxExpansion", furBoundingBoxExpansion);
    map.setFloat("furRetraction", furRetraction);
    map.setString("furZappedStrandIndices", pack(furZappedStrandIndices));
    map.setString("furSeparatedStrandIndices", pack(furSeparatedStrandIndices));
    map.setString("furNonDeformableStrandIndices", pack(furNonDeformableStrandIndices));
    map.setString("furRiCurveInterpolation", furRiCurveInterpolation);
    map.setBool("furRibbons", furRibbons);
    map.setBool("furLocalDensityCRefOnly", furLocalDensityCRefOnly);
    map.setFloat("furLocalDensityRadius", furLocalDensityRadius);
    map.setInt("furLocalDensitySubSamples", furLocalDensitySubSamples);
    // The names ending in "Default" belong to the format name written above. A reader that sees
    // one of the two older format names looks for "furShapeResizingScale" and
    // "furWidthResizingScale" instead.
    map.setFloat("furShapeResizingScaleDefault", furShapeResizingScaleDefault);
    map.setFloat("furWidthResizingScaleDefault", furWidthResizingScaleDefault);
    map.setFloatList("furShapeResizingScaleList", furShapeResizingScaleList);
    map.setFloatList("furWidthResizingScaleList", furWidthResizingScaleList);
    map.setString("furMeshDagPath", furMeshDagPath);
    map.setStringList("furVH0List", furVH0List);
    map.setString("furTarvoSurfaceShaderName", furTarvoSurfaceShaderName);
    map.setString("furTarvoDisplacementShaderName", furTarvoDisplacementShaderName);
    map.setString("furTarvoVolumeShaderName", furTarvoVolumeShaderName);
    map.setString("furTarvoRibNuggetName", furTarvoRibNuggetName);
    map.setString("furTarvoShaderObjectName", furTarvoShaderObjectName);
    map.setString("furTarvoShaderParameter", furTarvoShaderParameter);
    map.setBool("furOutputIDsToken", furOutputIDsToken);
    map.setBool("furOutputDensityScalesToken", furOutputDensityScalesToken);
    map.setBool("furOutputWidthsToken", furOutputWidthsToken);
    map.setBool("furOutputColour", furOutputColour);
    map.setBool("furOutputMapIDsAndSurfaceUVsToken", furOutputMapIDsAndSurfaceUVsToken);
    map.setBool("furOutputHairLengthsToken", furOutputHairLengthsToken);
    map.setBool("furOutputGroomHairLengthsToken", furOutputGroomHairLengthsToken);
    map.setBool("furOutputBaseToken", furOutputBaseToken);
    map.setBool("furOutputBaseNToken", furOutputBaseNToken);
    map.setBool("furOutputCrefBaseToken", furOutputCrefBaseToken);
    map.setBool("furOutputCrefToken", furOutputCrefToken);
    map.setBool("furOutputCurTanUToken", furOutputCurTanUToken);
    map.setBool("furOutputFuzzCosinesToken", furOutputFuzzCosinesToken);
    map.setBool("furOutputWetnessValuesToken", furOutputWetnessValuesToken);
    map.setBool("furOutputFaceAreaRatiosToken", furOutputFaceAreaRatiosToken);
    map.setBool("furOutputGlobalStrandClumpIndicesToken", furOutputGlobalStrandClumpIndicesToken);
    map.setBool("furOutputLocalDensitiesToken", furOutputLocalDensitiesToken);
    map.setString("furGlobalStrandClumpIndices", pack(furGlobalStrandClumpIndices));
    // Each family writes its three keys together or none of them.
    writePrimVars(map, strandPrimVars.intPrimVars, "furStrandIntPrimVarCount", "furStrandIntPrimVarNames",
                  "furStrandIntPrimVarValues");
    writePrimVars(map, strandPrimVars.floatPrimVars, "furStrandFloatPrimVarCount", "furStrandFloatPrimVarNames",
                  "furStrandFloatPrimVarValues");
    writePrimVars(map, strandPrimVars.vectorPrimVars, "furStrandVectorPrimVarCount",
                  "furStrandVectorPrimVarNames", "furStrandVectorPrimVarValues");
    map.setInt("furCVStep", furCVStep);
    map.setBool("furFuzzOn", furFuzzOn);
    map.setFloat("furFuzzProfile", furFuzzProfile);
    map.setBool("furLODOn", furLODOn);
    map.setFloat("furLODThresholdArea", furLODThresholdArea);
    map.setFloat("furLODAggressiveness", furLODAggressiveness);
    map.setFloat("furLODConservation", furLODConservation);
    map.setFloat("furLODMaxScaling", furLODMaxScaling);
    map.setFloat("furLODMaxTransition", furLODMaxTransition);
    map.setBool("furSuperFibreOn", furSuperFibreOn);
    map.setFloat("furSuperFibreWidthScale", furSuperFibreWidthScale);
    // The step, margin and angle are written even when their mode is 0, but the reader then skips
    // them and the members keep their initial values.
    map.setInt("furPeripheralReductionMode", furPeripheralReductionMode);
    map.setInt("furPeripheralReductionCVStep", furPeripheralReductionCVStep);
    map.setFloat("furPeripheralReductionMargin", furPeripheralReductionMargin);
    map.setInt("furBackFaceReductionMode", furBackFaceReductionMode);
    map.setInt("furBackFaceReductionCVStep", furBackFaceReductionCVStep);
    map.setFloat("furBackFaceReductionAngle", furBackFaceReductionAngle);
}

// The order matters. The format name, phase, motion mode and sample count are read first because
// later branches and per-sample lists depend on them. An out-of-bounds count does not stop the
// read; it is remembered in inBounds. The archive should be new, since several members are
// assigned only in some branches and the legacy branch appends to a list without clearing it.
bool YxMavoArchive::deserializeGroom(YNameValueMap& map) {
    using YxArchiveText::unpack;
    bool inBounds = true;
    mapFormatName = map.getString("formatName", YNV::Optional, kFormat001);
    archiveBuild = map.getString("archiveBuild", YNV::Optional, "");
    // Falls back to the second build key and then to a fixed text, so archiveBuild is not empty
    // when reportRenderInfo() compares and prints it.
    if (archiveBuild.empty()) archiveBuild = map.getString("ribGenBuild", YNV::Optional, "");
    if (archiveBuild.empty()) archiveBuild = "UNKNOWN";
    furFullStatsOn = map.getBool("furFullStatsOn", YNV::Optional, true);
    const std::string phase = map.getString("furPhase", YNV::Mandatory, "");
    // A missing or unknown phase becomes -1. Neither the groom nor the play branches below then
    // apply, so no strand vertices are read and a new archive keeps a sample count of 0.
    furPhase = phase == "groom" ? 0 : phase == "play" ? 1 : phase == "record" ? 2 : -1;
    // This gives a message only: the read goes on and the return value does not change. The path
    // is looked up in the map because the furDagPath member is not read until further down.
    if (furPhase == 2) {
        const auto dag = map.find("furDagPath");
        yMavoMsg << yMavoError << "Cannot render Fur node " << (dag != map.end() ? dag->second : std::string())
                 << " in record phase." << std::endl;
    }
    motionMode = map.getInt("motionMode", YNV::Optional, 1);
    motionWrapToSurface = map.getBool("motionWrapToSurface", YNV::Optional, false);
    minTime = map.getFloat("minTime", YNV::Optional, 0.0f);
    maxTime = map.getFloat("maxTime", YNV::Optional, 0.0f);

    // In any other motion mode the sample count and both time lists stay as they were, and so do
    // the mesh path and the per-sample lists further down.
    if (motionMode == 1) {
        if (furPhase == 1) numMotionSamples = map.getInt("numMotionSamples", YNV::Optional, 1);
        else if (furPhase == 0) numMotionSamples = 1;
        // Checked before the count sizes any list. Zero is accepted; 256 or -1 is reported,
        // replaced by 0 and makes the method return false, so what follows works with no samples.
        if (numMotionSamples < 0 || numMotionSamples > kMaxMotionSamples) {
            yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - Fur node motion sample count "
                     << numMotionSamples << " is outside 0 to " << kMaxMotionSamples << std::endl;
            numMotionSamples = 0;
            inBounds = false;
        }
        timeList = map.getFloatList("timeList", numMotionSamples, YNV::Optional, 0.0f);
        const std::vector<float> shutter = map.getFloatList("shutterTimeList", -1, YNV::Optional, 0.0f);
        // An empty list stands for a shutter from 0 to 0, and a single time serves as both ends.
        const float first = shutter.empty() ? 0.0f : shutter.front();
        const float last = shutter.size() < 2 ? first : shutter.back();
        const int n = numMotionSamples;
        shutterTimeList.assign(static_cast<std::size_t>(n), 0.0f);
        for (int i = 0; i < n; ++i) {
            // t runs from 0 at the first sample to 1 at the last; the n > 1 test avoids dividing
            // by zero for a single sample, which gets the first time. A shutter from -0.25 to 0.25
            // with three samples gives -0.25, 0 and 0.25.
            const float t = n > 1 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
            shutterTimeList[static_cast<std::size_t>(i)] = t * last + (1.0f - t) * first;
        }
        // The sizes must agree because both lists are indexed together, and n must not be 0
        // because the last index is n - 1.
        if (n != 0 && timeList.size() == static_cast<std::size_t>(n)) {
            const std::size_t e = static_cast<std::size_t>(n - 1);
            // The offset is the mean gap between the two lists at their first and last samples;
            // the times are then rebuilt as shutter times plus that offset, which makes them
            // evenly spaced. With shutter times -0.25, 0, 0.25 and a timeList of 9.75, 10.1,
            // 10.25, both gaps are 10 and the list becomes 9.75, 10, 10.25.
            const float offset = ((timeList[e] - shutterTimeList[e]) + (timeList[0] - shutterTimeList[0])) * 0.5f;
            for (std::size_t i = 0; i < timeList.size(); ++i) timeList[i] = shutterTimeList[i] + offset;
        }
        // Poses are read at these times (update files are chosen by them): a time that is not a
        // finite number names no pose, so the archive is refused rather than posed at it.
        const auto finite = [](const std::vector<float>& list) {
            return std::all_of(list.begin(), list.end(), [](float v) { return std::isfinite(v); });
        };
        // The shutter list as read is tested as well, because shutterTimeList is built from its
        // two ends and would not show a bad value between them.
        if (!finite(shutter) || !finite(timeList) || !finite(shutterTimeList)) {
            const auto dag = map.find("furDagPath");
            yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - Fur node "
                     << (dag != map.end() ? dag->second : std::string())
                     << " motion sample times (timeList, shutterTimeList) are not all finite numbers" << std::endl;
            // The count is cleared together with the lists so that they agree and the per-sample
            // reads below ask for no samples.
            numMotionSamples = 0;
            timeList.clear();
            shutterTimeList.clear();
            inBounds = false;
        }
    }

    furName = map.getString("furName", YNV::Optional, "NULL");
    furDagPath = map.getString("furDagPath", YNV::Optional, "NULL");
    furShowStrandsInPRMan = map.getBool("furShowStrandsInPRMan", YNV::Optional, true);
    furShowDebrisInPRMan = map.getBool("furShowDebrisInPRMan", YNV::Optional, true);
    furGroomFilePath = map.getString("furGroomFilePath", YNV::Mandatory, "");
    furAncestorGroomFilePath = map.getString("furAncestorGroomFilePath", YNV::Optional, "");
    furUpdateFilePath = map.getString("furUpdateFilePath", YNV::Optional, "");
    furMaskStrandIndicesValid = map.getBool("furMaskStrandIndicesValid", YNV::Optional, false);
    // Without the flag a list in the map is ignored, so a mask that holds no strands can be told
    // from no mask at all.
    if (furMaskStrandIndicesValid) furMaskStrandIndices = map.getIntList("furMaskStrandIndices", -1, YNV::Optional, 0);
    // The default for a missing key is not always the member's initial value: a new archive has
    // furMapUDim 0, furRenderWidth 0 and furOutputCrefToken false, but a map without those keys
    // yields 10, 1 and true.
    furMapUDim = map.getInt("furMapUDim", YNV::Optional, 10);
    furMapIDRepresentation = map.getInt("furMapIDRepresentation", YNV::Optional, 1);
    furRenderDensity = map.getFloat("furRenderDensity", YNV::Mandatory, 0.0f);
    furRenderWidth = map.getFloat("furRenderWidth", YNV::Optional, 1.0f);
    furRenderTipScale = map.getFloat("furRenderTipScale", YNV::Optional, 1.0f);
    furRenderTipScaleOffset = map.getFloat("furRenderTipScaleOffset", YNV::Optional, 0.0f);
    furGlobalRenderMinWidth = map.getFloat("furGlobalRenderMinWidth", YNV::Optional, 0.0f);
    furMinGroomHairLength = map.getFloat("furMinGroomHairLength", YNV::Optional, 0.0f);

    // A missing key reads as an empty text, which is none of the four known ones, so it is
    // reported as undefined and the action stays 0.
    const std::string action = map.getString("furStrandVerticesAction", YNV::Optional, "");
    furStrandVerticesAction = 0;
    if (action == "strandVerticesRerooted") furStrandVerticesAction = 1;
    else if (action == "strandVerticesFromUpdateFile") furStrandVerticesAction = 2;
    else if (action == "strandVerticesFromTokens") furStrandVerticesAction = 3;
    else if (action != "strandVerticesIgnored")
        yMavoMsg << yMavoError << "Fur node " << furDagPath << " --" << " strand vertex action is undefined"
                 << std::endl;
    furStrandVertexColoursAction = map.getString("furStrandVertexColoursAction", YNV::Optional,
                                                 "strandVertexColoursIgnored");
    // In the other phases these arrays are skipped even when the map holds them.
    if (furPhase == 0) {
        map.getTypedVector("furEnabledStrandIndices", furEnabledStrandIndices);
        map.getTypedVector("furEnabledStrandVertices", furEnabledStrandVertices);
        map.getTypedVector("furEnabledStrandVertexColours", furEnabledStrandVertexColours);
    }

    furSerializedStrandAttrNames = map.getStringList("furSerializedStrandAttrNames", -1, YNV::Optional, "");
    if (!furSerializedStrandAttrNames.empty()) {
        map.getTypedVector("furSerializedStrandAttrFlagsAndTypeId", furSerializedStrandAttrFlagsAndTypeId);
        map.getTypedVector("furSerializedStrandAttrData", furSerializedStrandAttrData);
    } else {
        // Older maps hold two byte lists under keys that depend on the phase. They are rebuilt
        // here into the names, type words and data words that newer maps carry, so later code
        // meets one form.
        std::vector<unsigned char> a, b;
        if (furPhase == 0) {
            map.getTypedVector("furStrandDensityScales2", a);
            map.getTypedVector("furStrandWidthScales2", b);
            furSerializedStrandAttrNames = {"DensityScale", "WidthScale"};
        } else if (furPhase == 1) {
            map.getTypedVector("furStrandWetnessValues2", a);
            map.getTypedVector("furStrandFlexibilityValues2", b);
            furSerializedStrandAttrNames = {"Wetness", "Flexibility"};
        }
        // Puts 12 in the upper sixteen bits and 0x10 in the lower, 0x000C0010. The word is
        // appended twice, one for each of the two blocks.
        const std::uint32_t word = (12u << 16) | 0x10u;
        furSerializedStrandAttrFlagsAndTypeId.push_back(word);
        furSerializedStrandAttrFlagsAndTypeId.push_back(word);
        std::vector<unsigned char> bytes;
        // The blocks must follow the order of the names set above: a belongs to the first name and
        // b to the second.
        appendLegacyBlock(bytes, a);
        appendLegacyBlock(bytes, b);
        // Rounds the byte count up to whole words and zeroes them first, so the padding is
        // defined. Lists of 2 and 3 bytes make blocks of 7 and 8, together 15 bytes in 4 words
        // with one zero byte at the end. The second block follows the first directly and need not
        // start on a word. Two empty lists still give 10 bytes, so the copy is never of nothing.
        furSerializedStrandAttrData.assign((bytes.size() + 3) / 4, 0u);
        std::memcpy(furSerializedStrandAttrData.data(), bytes.data(), bytes.size());
    }

    furGrowthIsEnabled = map.getBool("furGrowthIsEnabled", YNV::Optional, true);
    furGrowthSeed = map.getInt("furGrowthSeed", YNV::Optional, 0);
    furGrowthJitter = map.getFloat("furGrowthJitter", YNV::Optional, 0.0f);
    furGrowthNumNeighbors = map.getInt("furGrowthNumNeighbors", YNV::Optional, 3);
    furGrowthPreserveLength = map.getBool("furGrowthPreserveLength", YNV::Optional, false);
    furHackRenderWithRecycledUVs = map.getBool("furHackRenderWithRecycledUVs", YNV::Optional, false);
    furHackRootCVOffsetMethod = map.getInt("furHackRootCVOffsetMethod", YNV::Optional, 1);
    furRootCVOffsetScale = map.getFloat("furRootCVOffsetScale", YNV::Optional, 0.0f);
    furHackSkipFirstEdge = map.getBool("furHackSkipFirstEdge", YNV::Optional, false);
    furRetraction = map.getFloat("furRetraction", YNV::Optional, 0.0f);
    furBoundingBoxExpansion = map.getFloat("furBoundingBoxExpansion", YNV::Optional, 0.0f);
    // Unlike the enabled-strand arrays above, these three index lists are read in every phase.
    map.getTypedVector("furZappedStrandIndices", furZappedStrandIndices);
    map.getTypedVector("furSeparatedStrandIndices", furSeparatedStrandIndices);
    map.getTypedVector("furNonDeformableStrandIndices", furNonDeformableStrandIndices);

    furRiCurveInterpolation = map.getString("furRiCurveInterpolation", YNV::Optional, "RI_CUBIC");
    furRibbons = map.getBool("furRibbons", YNV::Optional, false);
    furLocalDensityCRefOnly = map.getBool("furLocalDensityCRefOnly", YNV::Optional, false);
    furLocalDensityRadius = map.getFloat("furLocalDensityRadius", YNV::Optional, 0.2f);
    furLocalDensitySubSamples = map.getInt("furLocalDensitySubSamples", YNV::Optional, 5);
    // The member is a std::string, so this compares text, not pointers. The older formats have one
    // scale for all samples and leave the per-sample lists empty; any other format name, even an
    // unfamiliar one, takes the newer keys.
    if (mapFormatName == kFormat001 || mapFormatName == kFormat002) {
        furShapeResizingScaleDefault = map.getFloat("furShapeResizingScale", YNV::Optional, 1.0f);
        furWidthResizingScaleDefault = map.getFloat("furWidthResizingScale", YNV::Optional, 1.0f);
    } else {
        furShapeResizingScaleDefault = map.getFloat("furShapeResizingScaleDefault", YNV::Optional, 1.0f);
        furWidthResizingScaleDefault = map.getFloat("furWidthResizingScaleDefault", YNV::Optional, 1.0f);
        if (motionMode == 1) {
            // Needs the sample count already checked or reset above, since one scale is requested
            // per sample.
            furShapeResizingScaleList =
                map.getFloatList("furShapeResizingScaleList", numMotionSamples, YNV::Optional, 1.0f);
            furWidthResizingScaleList =
                map.getFloatList("furWidthResizingScaleList", numMotionSamples, YNV::Optional, 1.0f);
        }
    }
    if (motionMode == 1) {
        furMeshDagPath = map.getString("furMeshDagPath", YNV::Optional, "");
        furVH0List = map.getStringList("furVH0List", numMotionSamples, YNV::Mandatory, "");
    }

    furTarvoSurfaceShaderName = map.getString("furTarvoSurfaceShaderName", YNV::Optional, "");
    furTarvoDisplacementShaderName = map.getString("furTarvoDisplacementShaderName", YNV::Optional, "");
    furTarvoVolumeShaderName = map.getString("furTarvoVolumeShaderName", YNV::Optional, "");
    furTarvoRibNuggetName = map.getString("furTarvoRibNuggetName", YNV::Optional, "");
    furTarvoShaderObjectName = map.getString("furTarvoShaderObjectName", YNV::Optional, "");
    furTarvoShaderParameter = map.getString("furTarvoShaderParameter", YNV::Optional, "");

    furOutputIDsToken = map.getBool("furOutputIDsToken", YNV::Optional, true);
    furOutputDensityScalesToken = map.getBool("furOutputDensityScalesToken", YNV::Optional, false);
    furOutputWidthsToken = map.getBool("furOutputWidthsToken", YNV::Optional, true);
    furOutputColour = map.getBool("furOutputColour", YNV::Optional, false);
    furOutputMapIDsAndSurfaceUVsToken = map.getBool("furOutputMapIDsAndSurfaceUVsToken", YNV::Optional, true);
    furOutputHairLengthsToken = map.getBool("furOutputHairLengthsToken", YNV::Optional, true);
    furOutputGroomHairLengthsToken = map.getBool("furOutputGroomHairLengthsToken", YNV::Optional, true);
    furOutputBaseToken = map.getBool("furOutputBaseToken", YNV::Optional, true);
    furOutputBaseNToken = map.getBool("furOutputBaseNToken", YNV::Optional, true);
    furOutputCrefBaseToken = map.getBool("furOutputCrefBaseToken", YNV::Optional, true);
    furOutputCrefToken = map.getBool("furOutputCrefToken", YNV::Optional, true);
    furOutputCurTanUToken = map.getBool("furOutputCurTanUToken", YNV::Optional, true);
    furOutputFuzzCosinesToken = map.getBool("furOutputFuzzCosinesToken", YNV::Optional, true);
    furOutputWetnessValuesToken = map.getBool("furOutputWetnessValuesToken", YNV::Optional, true);
    furOutputFaceAreaRatiosToken = map.getBool("furOutputFaceAreaRatiosToken", YNV::Optional, true);
    furOutputGlobalStrandClumpIndicesToken =
        map.getBool("furOutputGlobalStrandClumpIndicesToken", YNV::Optional, false);
    furOutputLocalDensitiesToken = map.getBool("furOutputLocalDensitiesToken", YNV::Optional, false);
    map.getTypedVector("furGlobalStrandClumpIndices", furGlobalStrandClumpIndices);

    // Maps without these variables lack the counts, and 0 makes readPrimVars() return at once.
    const int intCount = map.getInt("furStrandIntPrimVarCount", YNV::Optional, 0);
    const int floatCount = map.getInt("furStrandFloatPrimVarCount", YNV::Optional, 0);
    const int vectorCount = map.getInt("furStrandVectorPrimVarCount", YNV::Optional, 0);
    // The call stands to the left of && so that it runs even when an earlier check has failed; the
    // other way round, one bad count would leave the remaining families unread.
    inBounds = readPrimVars(map, intCount, strandPrimVars.intPrimVars, "furStrandIntPrimVarNames",
                            "furStrandIntPrimVarValues") && inBounds;
    inBounds = readPrimVars(map, floatCount, strandPrimVars.floatPrimVars, "furStrandFloatPrimVarNames",
                            "furStrandFloatPrimVarValues") && inBounds;
    inBounds = readPrimVars(map, vectorCount, strandPrimVars.vectorPrimVars, "furStrandVectorPrimVarNames",
                            "furStrandVectorPrimVarValues") && inBounds;

    furCVStep = map.getInt("furCVStep", YNV::Optional, 1);
    // A zero or negative step is raised to 1 with a warning, so code that uses furCVStep after a
    // read can rely on at least 1. This does not count as out of bounds.
    if (furCVStep <= 0) {
        yMavoMsg << yMavoWarn << "Clamping cv-step " << furCVStep << " to 1." << std::endl;
        furCVStep = 1;
    }
    furFuzzOn = map.getBool("furFuzzOn", YNV::Optional, false);
    furFuzzProfile = map.getFloat("furFuzzProfile", YNV::Optional, 0.0f);
    furLODOn = map.getBool("furLODOn", YNV::Optional, false);
    furLODThresholdArea = map.getFloat("furLODThresholdArea", YNV::Optional, 22500.0f);
    furLODAggressiveness = map.getFloat("furLODAggressiveness", YNV::Optional, 0.5f);
    furLODConservation = map.getFloat("furLODConservation", YNV::Optional, 0.01f);
    furLODMaxScaling = map.getFloat("furLODMaxScaling", YNV::Optional, 100.0f);
    furLODMaxTransition = map.getFloat("furLODMaxTransition", YNV::Optional, 0.1f);
    furSuperFibreOn = map.getBool("furSuperFibreOn", YNV::Optional, false);
    furSuperFibreWidthScale = map.getFloat("furSuperFibreWidthScale", YNV::Optional, 1.0f);
    furPeripheralReductionMode = map.getInt("furPeripheralReductionMode", YNV::Optional, 0);
    // With mode 0 the step and margin keep their initial values, so the step stays 3 in a new
    // archive; with a nonzero mode and no key for it, the step becomes 1.
    if (furPeripheralReductionMode != 0) {
        furPeripheralReductionCVStep = map.getInt("furPeripheralReductionCVStep", YNV::Optional, 1);
        furPeripheralReductionMargin = map.getFloat("furPeripheralReductionMargin", YNV::Optional, 0.1f);
    }
    furBackFaceReductionMode = map.getInt("furBackFaceReductionMode", YNV::Optional, 0);
    if (furBackFaceReductionMode != 0) {
        furBackFaceReductionCVStep = map.getInt("furBackFaceReductionCVStep", YNV::Optional, 1);
        furBackFaceReductionAngle = map.getFloat("furBackFaceReductionAngle", YNV::Optional, 45.0f);
    }
    // False here means a bad sample count, sample times that are not finite, or a bad
    // primitive-variable count. deserialize() still reads the other key groups and combines their
    // results with this one.
    return inBounds;
}
