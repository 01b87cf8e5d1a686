// The debris and guide-curve deformer keys of the archive map: a count, then parallel lists
// with one entry per node, or one per node and motion sample (sample-major).
#include "YMavoMsg.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "detail/YxArchiveText.h"

namespace {
using YNV = YNameValueMap;
using YxArchiveText::at;
using YxArchiveText::atBool;
using YxArchiveText::pack;
using YxArchiveText::unpack;

// Maps a style number to the text stored in the map: 0 gives "rigid", 1 gives "flexible" and any
// other number gives "unknown". The reader turns the text back with its own comparison chain, so a
// style added here needs a matching branch there. The result points to a string literal, so it
// stays valid and nobody frees it.
const char* styleText(int style) { return style == 0 ? "rigid" : style == 1 ? "flexible" : "unknown"; }

// A family count read from the map, held to the archive's bound; out of bounds it is reported
// and read as 0, so the family stays empty.
int boundedCount(YNameValueMap& map, const char* key, bool& inBounds) {
    // Asked for as Optional with 0, the value both callers treat as an empty family.
    const int n = map.getInt(key, YNV::Optional, 0);
    // The limit itself is accepted; only a larger count is refused. A negative count passes
    // through unchanged, and the callers test for a value above zero before they size anything
    // from it.
    if (n > YxMavoArchive::kMaxNodesPerFamily) {
        yMavoMsg << yMavoError << "YxMavoArchive::deserialize() - " << key << " " << n << " is above "
                 << YxMavoArchive::kMaxNodesPerFamily << std::endl;
        // Set to false here and never back to true, so one flag can run through several calls and
        // still remember an earlier failure.
        inBounds = false;
        // With 0 the caller skips its whole family, so no list is requested and no record is
        // allocated from the refused count.
        return 0;
    }
    return n;
}

// Gathers one field of every record into a list.
template <typename R, typename F>
auto collect(const std::vector<R>& records, F field) {
    // The element type follows what the accessor returns, with reference and const stripped. The
    // call to front() sits inside decltype and is never executed, so an empty record list is fine
    // and yields an empty result.
    std::vector<std::decay_t<decltype(field(records.front()))>> out;
    out.reserve(records.size());
    // Record order is kept, so entry k of each gathered list belongs to record k. The reader
    // relies on this when it puts the lists back together by index.
    for (const R& r : records) out.push_back(field(r));
    return out;
}
}  // namespace

// Turns the record vectors into one list per field: two debris records with seeds 7 and 9 become a
// debrisSeedList of 7, 9. The counts and the name and path lists come from their own members, not
// from the records, so they must agree with the record vectors before the call. Each key spelled
// here is looked up again in deserializeDebrisAndDeformers, so a renamed key must change in both
// places.
void YxMavoArchive::serializeDebrisAndDeformers(YNameValueMap& map) const {
    const auto& d = debrisData;
    map.setInt("numDebrisNodes", numDebrisNodes);
    map.setStringList("debrisNameList", debrisNameList);
    map.setStringList("debrisDagPathList", debrisDagPathList);
    // The explicit std::string makes collect build a list of strings; without it the element type
    // would be const char*. A style other than 0 or 1 is written as "unknown" and comes back as 2,
    // so a stored 5 does not survive the round trip as 5.
    map.setStringList("debrisDeformationStyleList",
                      collect(d, [](const DebrisData& r) { return std::string(styleText(r.deformationStyle)); }));
    map.setIntList("debrisInputModeList", collect(d, [](const DebrisData& r) { return r.inputMode; }));
    map.setBoolList("debrisInstancingOnList", collect(d, [](const DebrisData& r) { return r.instancingOn; }));
    map.setStringList("debrisObjDirectoryPathList", collect(d, [](const DebrisData& r) { return r.objDirectoryPath; }));
    map.setIntList("debrisSeedList", collect(d, [](const DebrisData& r) { return r.seed; }));
// Shorthand for a float list gathered from one record field. It uses the local names map and d, so
// it only works inside this function, and it is undefined again after its last use.
#define YX_DEBRIS_FLOAT(key, field) map.setFloatList(key, collect(d, [](const DebrisData& r) { return r.field; }))
    YX_DEBRIS_FLOAT("debrisYPositionLowList", yPositionLow);
    YX_DEBRIS_FLOAT("debrisYPositionHighList", yPositionHigh);
    YX_DEBRIS_FLOAT("debrisXRotationLowList", xRotationLow);
    YX_DEBRIS_FLOAT("debrisXRotationHighList", xRotationHigh);
    YX_DEBRIS_FLOAT("debrisYRotationLowList", yRotationLow);
    YX_DEBRIS_FLOAT("debrisYRotationHighList", yRotationHigh);
    YX_DEBRIS_FLOAT("debrisZRotationLowList", zRotationLow);
    YX_DEBRIS_FLOAT("debrisZRotationHighList", zRotationHigh);
    YX_DEBRIS_FLOAT("debrisScaleLowList", scaleLow);
    YX_DEBRIS_FLOAT("debrisScaleHighList", scaleHigh);
    YX_DEBRIS_FLOAT("debrisXScaleLowList", xScaleLow);
    YX_DEBRIS_FLOAT("debrisXScaleHighList", xScaleHigh);
    YX_DEBRIS_FLOAT("debrisYScaleLowList", yScaleLow);
    YX_DEBRIS_FLOAT("debrisYScaleHighList", yScaleHigh);
    YX_DEBRIS_FLOAT("debrisZScaleLowList", zScaleLow);
    YX_DEBRIS_FLOAT("debrisZScaleHighList", zScaleHigh);
    map.setStringList("debrisScaleWeightsList", collect(d, [](const DebrisData& r) { return r.scaleWeights; }));
    YX_DEBRIS_FLOAT("debrisScalesList", scales);
    YX_DEBRIS_FLOAT("debrisDensityList", density);
#undef YX_DEBRIS_FLOAT
    // The strand indices are themselves a list per node, so each node's list is packed into one
    // text to keep one entry per node. The reader reverses this with unpack<int>.
    map.setStringList("debrisStrandIndicesList", collect(d, [](const DebrisData& r) { return pack(r.strandIndices); }));
    map.setStringList("debrisRmanAttributesList", collect(d, [](const DebrisData& r) { return r.rmanAttributes; }));
    map.setStringList("debrisTarvoRibNuggetNamesList",
                      collect(d, [](const DebrisData& r) { return r.tarvoRibNuggetNames; }));
    map.setBoolList("debrisOutputStrandTokensList", collect(d, [](const DebrisData& r) { return r.outputStrandTokens; }));
    map.setBoolList("debrisOutputInstanceTokensList",
                    collect(d, [](const DebrisData& r) { return r.outputInstanceTokens; }));
    map.setBoolList("debrisOutputMeshTokensList", collect(d, [](const DebrisData& r) { return r.outputMeshTokens; }));
    map.setBoolList("debrisOutputGTOChannelTokensList",
                    collect(d, [](const DebrisData& r) { return r.outputGTOChannelTokens; }));
    map.setStringList("debrisOutputGTOChannelPrimvarNamesList",
                      collect(d, [](const DebrisData& r) { return r.outputGTOChannelPrimvarNames; }));
    map.setBoolList("debrisUseLocalRotations", collect(d, [](const DebrisData& r) { return r.useLocalRotations; }));

    const auto& g = deformerData;
    const std::size_t nG = g.size();
    // A zero or negative sample count becomes 0 before the unsigned conversion. The per-sample
    // lists are then empty, and the inner loop below does not run.
    const std::size_t s = numMotionSamples > 0 ? static_cast<std::size_t>(numMotionSamples) : 0;
    map.setInt("numGuideCurveDeformerNodes", numGuideCurveDeformerNodes);
    map.setStringList("guideCurveDeformerNameList", guideCurveDeformerNameList);
    map.setStringList("guideCurveDeformerDagPathList", guideCurveDeformerDagPathList);
    // Samples a record lacks keep these presized values: an empty text and zeros.
    std::vector<std::string> cvs(nG * s);
    // Each list has the full size of nodes times samples from the start, so a record with too few
    // samples cannot shift the entries of the records after it.
    std::vector<float> envelope(nG * s, 0.0f), bias(nG * s, 0.0f), power(nG * s, 0.0f), shortLength(nG * s, 0.0f),
        longLength(nG * s, 0.0f), scraggle(nG * s, 0.0f);
    for (std::size_t k = 0; k < nG; ++k) {
        const DeformerData& r = g[k];
        for (std::size_t j = 0; j < s; ++j) {
            // Sample-major position: all nodes of sample 0 come first, then all nodes of sample 1.
            // With 3 deformers and 2 samples, deformer 2 at sample 1 lands at 1 * 3 + 2 = 5, the
            // last of 6 entries. The reader uses the same formula, so the two must change
            // together.
            const std::size_t idx = j * nG + k;
            // The control points of one deformer at one sample are packed into a single text. The
            // size test comes first because a record may hold fewer samples than numMotionSamples.
            if (j < r.nurbsCVs.size()) cvs[idx] = pack(r.nurbsCVs[j]);
            envelope[idx] = at(r.envelope, j, 0.0f);
            bias[idx] = at(r.wetnessBias, j, 0.0f);
            power[idx] = at(r.wetnessPower, j, 0.0f);
            shortLength[idx] = at(r.wetnessShortLength, j, 0.0f);
            longLength[idx] = at(r.wetnessLongLength, j, 0.0f);
            scraggle[idx] = at(r.wetnessScragglePower, j, 0.0f);
        }
    }
    // The switch is reduced to a bool here and restored as 1 or 0, so a nonzero value such as 5
    // comes back as 1.
    map.setBoolList("guideCurveDeformerOnList", collect(g, [](const DeformerData& r) { return r.on != 0; }));
    map.setStringList("guideCurveDeformerBindFileNameList", collect(g, [](const DeformerData& r) { return r.bindFileName; }));
    map.setStringList("guideCurveDeformerStrandClumpIndicesList",
                      collect(g, [](const DeformerData& r) { return pack(r.strandClumpIndices); }));
// Like the debris shorthand, but over g and with the setter as a parameter, because integer and
// float fields alternate below. The setter has to suit the field and match the getter the reader
// uses for that key.
#define YX_GCD(setter, key, field) map.setter(key, collect(g, [](const DeformerData& r) { return r.field; }))
    YX_GCD(setFloatList, "guideCurveDeformerExpandedBindingRadiusList", expandedBindingRadius);
    YX_GCD(setIntList, "guideCurveDeformerExpandedBindingCountList", expandedBindingCount);
    YX_GCD(setFloatList, "guideCurveDeformerExpandedBindingPowerList", expandedBindingPower);
    YX_GCD(setIntList, "guideCurveDeformerExpandedBindingKeyList", expandedBindingKey);
    YX_GCD(setFloatList, "guideCurveDeformerSmoothingRadiusList", smoothingRadius);
    YX_GCD(setIntList, "guideCurveDeformerSmoothingCountList", smoothingCount);
    YX_GCD(setFloatList, "guideCurveDeformerSmoothingPowerList", smoothingPower);
    YX_GCD(setIntList, "guideCurveDeformerSmoothingKeyList", smoothingKey);
    // The spelling of this key is part of the stored format: the reader asks for exactly the same
    // text.
    YX_GCD(setFloatList, "guideCurveDeformerClumpSensitivtyList", clumpSensitivty);
    map.setStringList("guideCurveDeformerClumpPreservationCurveList",
                      collect(g, [](const DeformerData& r) { return pack(r.clumpPreservationCurve); }));
    YX_GCD(setFloatList, "guideCurveDeformerEnvelopeDefaultList", envelopeDefault);
    YX_GCD(setFloatList, "guideCurveDeformerWetnessBiasDefaultList", wetnessBiasDefault);
    YX_GCD(setFloatList, "guideCurveDeformerWetnessPowerDefaultList", wetnessPowerDefault);
    YX_GCD(setFloatList, "guideCurveDeformerWetnessShortLengthDefaultList", wetnessShortLengthDefault);
    YX_GCD(setFloatList, "guideCurveDeformerWetnessLongLengthDefaultList", wetnessLongLengthDefault);
    YX_GCD(setFloatList, "guideCurveDeformerWetnessScragglePowerDefaultList", wetnessScragglePowerDefault);
#undef YX_GCD
    // Control point counts are stored once per deformer, not per sample, so this list has one
    // packed text per node while the control point list after it has one per node and sample.
    map.setStringList("guideCurveDeformerNurbsCVCountsList",
                      collect(g, [](const DeformerData& r) { return pack(r.nurbsCVCounts); }));
    map.setStringList("guideCurveDeformerNurbsCVsList", cvs);
    map.setFloatList("guideCurveDeformerEnvelopeList", envelope);
    map.setFloatList("guideCurveDeformerWetnessBiasList", bias);
    map.setFloatList("guideCurveDeformerWetnessPowerList", power);
    map.setFloatList("guideCurveDeformerWetnessShortLengthList", shortLength);
    map.setFloatList("guideCurveDeformerWetnessLongLengthList", longLength);
    map.setFloatList("guideCurveDeformerWetnessScragglePowerList", scraggle);
}

// Rebuilds the records from the parallel lists, debris first and then deformers. It uses
// motionMode, numMotionSamples and mapFormatName without reading them from the map, so they must
// already hold this archive's values. The result is false only when a family count was above the
// bound. One refused family does not stop the other from being read, and the result says nothing
// about missing keys.
bool YxMavoArchive::deserializeDebrisAndDeformers(YNameValueMap& map) {
    bool inBounds = true;
    numDebrisNodes = boundedCount(map, "numDebrisNodes", inBounds);
    // Emptying before the later resize makes every record freshly constructed. The fallbacks below
    // depend on that: without it, an entry missing from a list would keep a value from an earlier
    // load.
    debrisData.clear();
    if (numDebrisNodes > 0) {
        const long n = numDebrisNodes;
        debrisNameList = map.getStringList("debrisNameList", n, YNV::Mandatory, "");
        debrisDagPathList = map.getStringList("debrisDagPathList", n, YNV::Mandatory, "");
        debrisData.resize(static_cast<std::size_t>(n));
        const auto styles = map.getStringList("debrisDeformationStyleList", n, YNV::Mandatory, "");
        const auto inputModes = map.getIntList("debrisInputModeList", n, YNV::Optional, 1);
        const auto instancing = map.getBoolList("debrisInstancingOnList", n, YNV::Optional, true);
        const auto objDirs = map.getStringList("debrisObjDirectoryPathList", n, YNV::Mandatory, "");
        const auto seeds = map.getIntList("debrisSeedList", n, YNV::Mandatory, 0);
        // The order of these keys must match the order of the field pointers in the record loop,
        // since the two are paired by position only.
        const char* floatKeys[] = {"debrisYPositionLowList", "debrisYPositionHighList", "debrisXRotationLowList",
                                   "debrisXRotationHighList", "debrisYRotationLowList", "debrisYRotationHighList",
                                   "debrisZRotationLowList", "debrisZRotationHighList", "debrisScaleLowList",
                                   "debrisScaleHighList", "debrisXScaleLowList", "debrisXScaleHighList",
                                   "debrisYScaleLowList", "debrisYScaleHighList", "debrisZScaleLowList",
                                   "debrisZScaleHighList"};
        std::vector<std::vector<float>> floats;
        // The outer index of floats is the key and the inner one is the node, so floats[2][k] is
        // the low X rotation of node k.
        for (const char* key : floatKeys) floats.push_back(map.getFloatList(key, n, YNV::Mandatory, 0.0f));
        const auto scaleWeights = map.getStringList("debrisScaleWeightsList", n, YNV::Optional, "0.0 1.0 1 1.0 1.0 1");
        const auto scales = map.getFloatList("debrisScalesList", n, YNV::Optional, 1.0f);
        const auto density = map.getFloatList("debrisDensityList", n, YNV::Optional, 1.0f);
        const auto strands = map.getStringList("debrisStrandIndicesList", n, YNV::Mandatory, "");
        const auto rman = map.getStringList("debrisRmanAttributesList", n, YNV::Mandatory, "");
        const auto nuggets = map.getStringList("debrisTarvoRibNuggetNamesList", n, YNV::Mandatory, "");
        const auto outStrand = map.getBoolList("debrisOutputStrandTokensList", n, YNV::Optional, false);
        const auto outInstance = map.getBoolList("debrisOutputInstanceTokensList", n, YNV::Optional, false);
        const auto outMesh = map.getBoolList("debrisOutputMeshTokensList", n, YNV::Optional, true);
        const auto outGTO = map.getBoolList("debrisOutputGTOChannelTokensList", n, YNV::Optional, true);
        const auto gtoNames = map.getStringList("debrisOutputGTOChannelPrimvarNamesList", n, YNV::Optional, "");
        const auto localRot = map.getBoolList("debrisUseLocalRotations", n, YNV::Optional, true);
        for (std::size_t k = 0; k < debrisData.size(); ++k) {
            DebrisData& r = debrisData[k];
            // An entry a short list lacks leaves the record's construction value.
            const std::string style = at(styles, k, std::string(styleText(r.deformationStyle)));
            // Any text other than the two known ones, including an empty one, becomes 2, which
            // styleText writes as "unknown".
            r.deformationStyle = style == "rigid" ? 0 : style == "flexible" ? 1 : 2;
            r.inputMode = at(inputModes, k, r.inputMode);
            r.instancingOn = atBool(instancing, k, r.instancingOn);
            r.objDirectoryPath = at(objDirs, k, r.objDirectoryPath);
            r.seed = at(seeds, k, r.seed);
            // Pointers to this record's fields in the order of floatKeys: index 2 is
            // debrisXRotationLowList there and xRotationLow here. The array is rebuilt for each
            // record because the addresses differ.
            float* fields[] = {&r.yPositionLow, &r.yPositionHigh, &r.xRotationLow, &r.xRotationHigh,
                               &r.yRotationLow, &r.yRotationHigh, &r.zRotationLow, &r.zRotationHigh,
                               &r.scaleLow,     &r.scaleHigh,     &r.xScaleLow,    &r.xScaleHigh,
                               &r.yScaleLow,    &r.yScaleHigh,    &r.zScaleLow,    &r.zScaleHigh};
            // The loop runs to the number of keys, so a key added without a matching pointer would
            // index past the end of fields. The current field value serves as the fallback.
            for (std::size_t f = 0; f < floats.size(); ++f) *fields[f] = at(floats[f], k, *fields[f]);
            r.scaleWeights = at(scaleWeights, k, r.scaleWeights);
            r.scales = at(scales, k, r.scales);
            r.density = at(density, k, r.density);
            // Unlike the plain fields, a missing entry is unpacked as an empty text here, so the
            // construction value is replaced in either case.
            r.strandIndices = unpack<int>(at(strands, k, std::string()));
            r.rmanAttributes = at(rman, k, r.rmanAttributes);
            r.tarvoRibNuggetNames = at(nuggets, k, r.tarvoRibNuggetNames);
            r.outputStrandTokens = atBool(outStrand, k, r.outputStrandTokens);
            r.outputInstanceTokens = atBool(outInstance, k, r.outputInstanceTokens);
            r.outputMeshTokens = atBool(outMesh, k, r.outputMeshTokens);
            r.outputGTOChannelTokens = atBool(outGTO, k, r.outputGTOChannelTokens);
            r.outputGTOChannelPrimvarNames = at(gtoNames, k, r.outputGTOChannelPrimvarNames);
            r.useLocalRotations = atBool(localRot, k, r.useLocalRotations);
        }
    }

    numGuideCurveDeformerNodes = boundedCount(map, "numGuideCurveDeformerNodes", inBounds);
    // Cleared before the early return, so a map without deformers leaves no old records behind,
    // and the later resize constructs fresh ones.
    deformerData.clear();
    // The flag is returned instead of true because the debris count may already have been refused.
    if (numGuideCurveDeformerNodes <= 0) return inBounds;
    const long n = numGuideCurveDeformerNodes;
    const std::size_t nG = static_cast<std::size_t>(n);
    const bool motion = motionMode == 1;
    // Outside motion mode 1 the sample count is taken as 0, whatever numMotionSamples says, and
    // the per-sample lists are not requested.
    const std::size_t s = motion ? static_cast<std::size_t>(numMotionSamples) : 0;
    // Expected length of the per-sample lists, for example 3 deformers * 2 samples = 6.
    const long ns = static_cast<long>(nG * s);
    // An exact comparison: any other format name, including an empty one, takes the path with
    // separate default and per-sample keys.
    const bool format001 = mapFormatName == "nameValueMapFormat001";
    guideCurveDeformerNameList = map.getStringList("guideCurveDeformerNameList", n, YNV::Mandatory, "");
    guideCurveDeformerDagPathList = map.getStringList("guideCurveDeformerDagPathList", n, YNV::Mandatory, "");
    deformerData.resize(nG);
    const auto on = map.getBoolList("guideCurveDeformerOnList", n, YNV::Mandatory, false);
    const auto bindFiles = map.getStringList("guideCurveDeformerBindFileNameList", n, YNV::Mandatory, "");
    const auto clumps = map.getStringList("guideCurveDeformerStrandClumpIndicesList", n, YNV::Mandatory, "");
    const auto ebRadius = map.getFloatList("guideCurveDeformerExpandedBindingRadiusList", n, YNV::Optional, 0.0f);
    const auto ebCount = map.getIntList("guideCurveDeformerExpandedBindingCountList", n, YNV::Optional, 1);
    const auto ebPower = map.getFloatList("guideCurveDeformerExpandedBindingPowerList", n, YNV::Optional, 1.0f);
    const auto ebKey = map.getIntList("guideCurveDeformerExpandedBindingKeyList", n, YNV::Optional, 0);
    const auto smRadius = map.getFloatList("guideCurveDeformerSmoothingRadiusList", n, YNV::Optional, 0.0f);
    const auto smCount = map.getIntList("guideCurveDeformerSmoothingCountList", n, YNV::Optional, 1);
    const auto smPower = map.getFloatList("guideCurveDeformerSmoothingPowerList", n, YNV::Optional, 1.0f);
    const auto smKey = map.getIntList("guideCurveDeformerSmoothingKeyList", n, YNV::Optional, 0);
    const auto sensitivity = map.getFloatList("guideCurveDeformerClumpSensitivtyList", n, YNV::Mandatory, 0.0f);
    const auto preservation = map.getStringList("guideCurveDeformerClumpPreservationCurveList", n, YNV::Mandatory, "");
    // The six envelope and wetness quantities: defaults per deformer and, in motion mode 1,
    // per deformer and sample. Format 001 keeps one value per deformer under the per-sample keys.
    static const char* const kDefaultKeys[6] = {
        "guideCurveDeformerEnvelopeDefaultList", "guideCurveDeformerWetnessBiasDefaultList",
        "guideCurveDeformerWetnessPowerDefaultList", "guideCurveDeformerWetnessShortLengthDefaultList",
        "guideCurveDeformerWetnessLongLengthDefaultList", "guideCurveDeformerWetnessScragglePowerDefaultList"};
    // Same order as kDefaultKeys and as the two pointer arrays in the record loop. The index q
    // selects one quantity in all of these tables, so a change of order must be made in every one.
    static const char* const kSampleKeys[6] = {
        "guideCurveDeformerEnvelopeList", "guideCurveDeformerWetnessBiasList", "guideCurveDeformerWetnessPowerList",
        "guideCurveDeformerWetnessShortLengthList", "guideCurveDeformerWetnessLongLengthList",
        "guideCurveDeformerWetnessScragglePowerList"};
    // Only wetness bias and wetness power, at q 1 and 2, are mandatory. The table serves both
    // formats, so the same two are mandatory under the format 001 keys.
    static const YNV::Required kDefaultRequired[6] = {YNV::Optional, YNV::Mandatory, YNV::Mandatory,
                                                      YNV::Optional, YNV::Optional, YNV::Optional};
    // The envelope defaults to 1 and the wetness quantities to 0. The per-sample request below
    // repeats this choice with its test on q == 0.
    static const float kDefaultValue[6] = {1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f};
    std::vector<float> defaults[6], samples[6];
    for (int q = 0; q < 6; ++q) {
        if (format001) {
            // The per-sample key is read with length n instead of ns, and its values go into
            // defaults. The samples lists stay empty for this format, so the records get no
            // per-sample values even in motion mode 1.
            defaults[q] = map.getFloatList(kSampleKeys[q], n, kDefaultRequired[q], kDefaultValue[q]);
        } else {
            defaults[q] = map.getFloatList(kDefaultKeys[q], n, kDefaultRequired[q], kDefaultValue[q]);
            if (motion) samples[q] = map.getFloatList(kSampleKeys[q], ns, YNV::Optional, q == 0 ? 1.0f : 0.0f);
        }
    }
    std::vector<std::string> cvCounts, cvs;
    // Control points are read in either format; only the six quantities above depend on the format
    // name.
    if (motion) {
        cvCounts = map.getStringList("guideCurveDeformerNurbsCVCountsList", n, YNV::Mandatory, "");
        cvs = map.getStringList("guideCurveDeformerNurbsCVsList", ns, YNV::Mandatory, "");
    }
    for (std::size_t k = 0; k < nG; ++k) {
        DeformerData& r = deformerData[k];
        r.on = atBool(on, k, r.on != 0) ? 1 : 0;
        r.bindFileName = at(bindFiles, k, r.bindFileName);
        r.strandClumpIndices = unpack<int>(at(clumps, k, std::string()));
        r.expandedBindingRadius = at(ebRadius, k, r.expandedBindingRadius);
        r.expandedBindingCount = at(ebCount, k, r.expandedBindingCount);
        r.expandedBindingPower = at(ebPower, k, r.expandedBindingPower);
        r.expandedBindingKey = at(ebKey, k, r.expandedBindingKey);
        r.smoothingRadius = at(smRadius, k, r.smoothingRadius);
        r.smoothingCount = at(smCount, k, r.smoothingCount);
        r.smoothingPower = at(smPower, k, r.smoothingPower);
        r.smoothingKey = at(smKey, k, r.smoothingKey);
        r.clumpSensitivty = at(sensitivity, k, r.clumpSensitivty);
        r.clumpPreservationCurve = unpack<float>(at(preservation, k, std::string()));
        // Pointers in the order of kDefaultKeys, so q = 3 pairs
        // guideCurveDeformerWetnessShortLengthDefaultList with wetnessShortLengthDefault.
        float* defaultFields[6] = {&r.envelopeDefault, &r.wetnessBiasDefault, &r.wetnessPowerDefault,
                                   &r.wetnessShortLengthDefault, &r.wetnessLongLengthDefault,
                                   &r.wetnessScragglePowerDefault};
        std::vector<float>* sampleFields[6] = {&r.envelope, &r.wetnessBias, &r.wetnessPower,
                                               &r.wetnessShortLength, &r.wetnessLongLength, &r.wetnessScragglePower};
        for (int q = 0; q < 6; ++q) *defaultFields[q] = at(defaults[q], k, *defaultFields[q]);
        // Without motion the sample vectors and control points keep their construction state, and
        // only the defaults above are filled in.
        if (!motion) continue;
        r.nurbsCVCounts = unpack<int>(at(cvCounts, k, std::string()));
        // Sized to s up front, so nurbsCVs can be assigned by index and has one element per sample
        // even where the text is missing. The six quantity vectors grow by push_back instead and
        // may end up shorter.
        r.nurbsCVs.assign(s, {});
        for (std::size_t j = 0; j < s; ++j) {
            // The inverse of the writer's layout: with 3 deformers, deformer 1 takes entries 1, 4,
            // 7 and so on.
            const std::size_t idx = j * nG + k;
            r.nurbsCVs[j] = unpack<Yvec3<float>>(at(cvs, idx, std::string()));
            // A sample without an entry is left out; readers use the default value for it.
            for (int q = 0; q < 6; ++q)
                if (idx < samples[q].size()) sampleFields[q]->push_back(samples[q][idx]);
        }
    }
    return inBounds;
}
