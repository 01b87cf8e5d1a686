// The archive model: construction, motion samples, overrides, the skinning controller of a
// record, and the order of the map steps.
#include "YxMavoArchive.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <limits>

#include "YMavoHelpers.h"
#include "YMavoMsg.h"
#include "YMavoSkinningCageCtrl.h"
#include "YMavoSkinningCurvesCtrl.h"
#include "YMavoSkinningSurfaceCtrl.h"
#include "YMavoStrandAttributes.h"
#include "YNameValueMap.h"
#include "YxArchiveBuildInfo.h"

YxMavoArchive::YxMavoArchive() : m_fur(nullptr, 12) {}

YxMavoArchive::~YxMavoArchive() = default;

const std::string& YxMavoArchive::ownBuildString() {
    static const std::string build(kYxArchiveBuildString);
    return build;
}

long long YxMavoArchive::nearestMotionSampleIndexAtTime(float time) const {
    if (numMotionSamples <= 0) return -1;
    long long best = -1;
    float bestDistance = std::numeric_limits<float>::max();
    // The count comes from numMotionSamples; the list is never read past its end.
    const std::size_t n = std::min(static_cast<std::size_t>(numMotionSamples), timeList.size());
    for (std::size_t i = 0; i < n; ++i) {
        const float d = std::fabs(timeList[i] - time);
        if (best < 0 || d < bestDistance) {
            best = static_cast<long long>(i);
            bestDistance = d;
        }
    }
    return best;
}

namespace {
// A value text's item that reads as a number that is no finite one ("nan", "-inf"); the base64 texts of
// packed arrays hold no such item.
bool textSaysNotFinite(std::string item) {
    if (!item.empty() && (item[0] == '-' || item[0] == '+')) item.erase(0, 1);
    for (char& c : item) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return item == "nan" || item == "inf" || item == "infinity" || item.rfind("nan(", 0) == 0;
}

int reductionModeOf(const std::string& text) {
    if (text == "Cull") return 1;
    if (text == "SuperFibre") return 2;
    return 0;
}
}  // namespace

void YxMavoArchive::applyAttributeOverrides() {
    furRenderDensity *= renderDensityOverrideScale;
    furRenderWidth *= renderWidthOverrideScale;
    if (!peripheralReductionOverride.empty()) furPeripheralReductionMode = reductionModeOf(peripheralReductionOverride);
    if (!backFaceReductionOverride.empty()) furBackFaceReductionMode = reductionModeOf(backFaceReductionOverride);
}

void YxMavoArchive::pushRenderableStrandAttrsToPrimVars() {
    const YMavoStrandAttributes& table = m_fur.attributes();
    for (std::size_t i = 0; i < table.size(); ++i) table.attribute(i)->exportAsPrimVar(strandPrimVars);
}

YMavoSkinning::ControllerInterface* YxMavoArchive::SkinningData::makeNewSkinningController() const {
    switch (mode) {
        case 0: {
            auto* c = new YMavoSkinning::CurvesController();
            c->setDegreeForBindings(static_cast<unsigned int>(degree));
            return c;
        }
        case 1: return new YMavoSkinning::SurfaceController();
        case 2: return new YMavoSkinning::CageController();
        default: return nullptr;
    }
}

bool YxMavoArchive::serialize(YNameValueMap& map) const {
    if (motionMode != 1) {
        yMavoMsg << yMavoError
                 << "YxMavoArchive::toNameValueMap() -- Must set a valid motion mode prior to calling this method.\n"
                 << std::endl;
        return false;
    }
    serializeGroom(map);
    serializeDebrisAndDeformers(map);
    serializeSkinningAndIntersectors(map);
    return true;
}

namespace {
bool allFinite(const std::vector<float>& values) {
    return std::all_of(values.begin(), values.end(), [](float v) { return std::isfinite(v); });
}
bool allFinite(const std::vector<Yvec3<float>>& values) {
    return std::all_of(values.begin(), values.end(), [](const Yvec3<float>& v) {
        return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
    });
}
template <typename T>
bool everySampleFinite(const std::vector<std::vector<T>>& samples) {
    return std::all_of(samples.begin(), samples.end(), [](const std::vector<T>& s) { return allFinite(s); });
}
}  // namespace

std::string YxMavoArchive::packedValueNotFinite() const {
    // The arrays travel packed as base64, where no text says "nan": each is checked as the values it holds.
    if (!allFinite(furEnabledStrandVertices)) return "its strand vertices are not all finite numbers";
    for (std::size_t k = 0; k < deformerData.size(); ++k)
        if (!everySampleFinite(deformerData[k].nurbsCVs) ||
            !allFinite(deformerData[k].clumpPreservationCurve))
            return "the curves of guide-curve deformer " + std::to_string(k) + " are not all finite numbers";
    for (std::size_t k = 0; k < skinningData.size(); ++k)
        if (!everySampleFinite(skinningData[k].controlCVs) || !everySampleFinite(skinningData[k].defProfiles))
            return "the controls or deformation profile of skinning node " + std::to_string(k) +
                   " are not all finite numbers";
    return std::string();
}

bool YxMavoArchive::serializeForRender(YNameValueMap& map) const {
    // What the renderer could not render from is not written: a phase that is neither groom nor play, no
    // groom file to read the strands from (a render wall ends the render on it), or a value that is no
    // finite number (a width, a density, a deformer's key), which would pose or size the strands as NaN.
    std::string why;
    if (furPhase != 0 && furPhase != 1)
        why = "its phase is neither groom nor play";
    else if (furGroomFilePath.empty())
        why = "it names no groom file (the groom was never saved)";
    else
        why = packedValueNotFinite();
    if (why.empty()) {
        if (!serialize(map)) return false;
        for (auto entry = map.begin(); why.empty() && entry != map.end(); ++entry)
            for (const std::string& item : map.split(entry->second))
                if (textSaysNotFinite(item)) {
                    why = "its " + entry->first + " is not a finite number (" + item + ")";
                    break;
                }
    }
    if (why.empty()) return true;
    map = YNameValueMap();
    yMavoMsg << yMavoWarn << "YxMavoArchive::serializeForRender() -- Fur node '" << furDagPath << "': " << why
             << "; the render archive is not written and nothing is rendered for it." << std::endl;
    return false;
}

bool YxMavoArchive::deserialize(YNameValueMap& map, bool report) {
    bool inBounds = deserializeGroom(map);
    inBounds = deserializeDebrisAndDeformers(map) && inBounds;
    inBounds = deserializeSkinningAndIntersectors(map) && inBounds;
    reportRenderInfo(report);
    return inBounds;
}

void YxMavoArchive::reportRenderInfo(bool report) const {
    if (YMavoHelpers::compareBuildStringVersion(archiveBuild, ownBuildString()) == 3) {
        yMavoMsg << yMavoWarn
                 << "\nThe plug-in used to rib-gen this archive is newer than the plug-in that's reading it -"
                 << std::endl;
        report = true;
    }
    if (!report) return;
    yMavoMsg << yMavoInfo << "\nMavo Render Info -\n"
             << ".... Fur node DAG path [" << furDagPath << "]\n"
             << ".... Mavo archive build:\"" << archiveBuild << "\"\n"
             << ".... Mavo plug-in build:\"" << ownBuildString() << "\"\n"
             << ".... Mavo motion mode: " << (motionMode == 1 ? "UseTimeSampledMemberData" : "None") << std::endl;
    yMavoMsg << yMavoInfo << "\n" << std::endl;
}
