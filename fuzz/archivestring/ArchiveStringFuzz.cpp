// Edited archive strings (the procedural's `args`) through the map parser and the archive
// reader: nothing may crash, read out of bounds or allocate what a count merely announces; what
// the reader accepts is consistent and writes back out. Strings that name the staged groom (and
// optionally its update files), or no file at all, are then rendered: set as `args` on a
// MavoArnoldProcedural node and expanded by the Arnold layer's render, which runs the procedural's
// Init, NumNodes, GetNode and Cleanup as the renderer does, so the times, samples and update-file
// choices they hold reach the motion pose and the curves drawn from it. The seeds `pose*` name
// them. The groom is the render-pose target's; update files of frames 1, 2 and 3 are written
// beside it on the first input.
#include <ai.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzRenderPose.h"
#include "YMavoFur.h"
#include "YMavoGroomFileIO.h"
#include "YMavoStrand.h"
#include "YMavoUpdateFileIO.h"
#include "YNameValueMap.h"
#include "YxMavoArchive.h"
#include "arnoldsim/ArnoldSim.h"
#include "FuzzSeeds.h"

namespace {

const char* const kFolder = "/tmp/mavo-fuzz-archivestring";
const char* const kGroomPath = "/tmp/mavo-fuzz-archivestring/groom.mv";
const char* const kUpdatePattern = "/tmp/mavo-fuzz-archivestring/groom.#.mvu";
// The density the staged groom was written with.
constexpr float kSeedDensity = 20.0f;

void check(bool condition) {
    if (!condition) __builtin_trap();
}

void checkConsistent(const YxMavoArchive& a) {
    check(a.numMotionSamples >= 0 && a.numMotionSamples <= YxMavoArchive::kMaxMotionSamples);
    check(a.debrisData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    check(a.deformerData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    check(a.skinningData.size() <= static_cast<std::size_t>(YxMavoArchive::kMaxNodesPerFamily));
    const std::size_t s = static_cast<std::size_t>(a.numMotionSamples);
    for (const auto& d : a.deformerData) {
        check(d.nurbsCVs.size() <= s);
        check(d.envelope.size() <= s);
    }
    for (const auto& r : a.skinningData) {
        check(r.controlCVs.size() <= s);
        check(r.worldXform.size() <= s);
    }
}

// The groom and its update files of frames 1 to 3 (every vertex above the root leans a little
// further each frame), each written in a folder of this process and renamed into place: runs of
// other trees may read them meanwhile.
bool stagePoseFiles() {
    fuzzquiet::silence();
    if (!fuzzpose::stageGroom(MAVO_RENDERPOSE_GROOM, kFolder, kGroomPath)) return false;
    YMavoFur fur(nullptr, 12);
    if (YMavoGroomFileIO::read(fur, kGroomPath, 1.0f) != 0 || fur.numStrands() == 0) return false;
    std::string scratch = std::string(kFolder) + "/stage.XXXXXX";
    if (!::mkdtemp(&scratch[0])) return false;
    bool ok = true;
    for (int frame = 1; frame <= 3 && ok; ++frame) {
        fur.startUpdatingStrands();
        const std::size_t v = fur.numVerticesPerStrand();
        for (std::size_t s = 0; s < fur.numStrands(); ++s)
            for (std::size_t i = 1; i < v; ++i) fur.strand(s)->vertices()[i].x += 0.01f * static_cast<float>(i);
        fur.stopUpdatingStrands(2);
        const std::string name = "groom.000" + std::to_string(frame) + ".mvu";
        ok = YMavoUpdateFileIO::write(fur, scratch + "/groom.#.mvu", 1.0f, static_cast<float>(frame), 1, 0) == 0 &&
             std::rename((scratch + "/" + name).c_str(), (std::string(kFolder) + "/" + name).c_str()) == 0;
    }
    ::rmdir(scratch.c_str());
    return ok;
}

// The procedural's whole path over an archive string, as a render runs it: one procedural node
// whose `args` is the string, expanded in a universe of its own. Whatever the string holds, the
// procedural keeps its node (Init answers 1, one node), emits one curves node named after it, and
// what that node carries is consistent: as many points as its curves' counts add up to, at most
// 255 keys, at least one radius and no more than points, and no array left mapped.
void render(const std::string& text) {
    static const bool ready = [] {
        if (!stagePoseFiles()) return false;
        if (!std::getenv("MAVO_FUZZ_MESSAGES")) arnoldsim::echoMessages(false);
        std::string error;
        return arnoldsim::loadPlugin(MAVO_ARNOLD_PROCEDURAL_PATH, error);
    }();
    if (!ready) return;
    {
        YNameValueMap map(text);
        const bool namesNoFile = map.getString("furGroomFilePath", YNameValueMap::Optional, "").empty() &&
                                 map.getString("furAncestorGroomFilePath", YNameValueMap::Optional, "").empty() &&
                                 map.getString("furUpdateFilePath", YNameValueMap::Optional, "").empty();
        if (!namesNoFile && !fuzzpose::worthPosing(map, kGroomPath, kUpdatePattern, kSeedDensity)) return;
    }
    arnoldsim::clearMessages();
    const long mapsBefore = arnoldsim::openArrayMaps();
    AtUniverse* universe = AiUniverse();
    AtNode* procedural = AiNode(universe, AtString("MavoArnoldProcedural"), AtString("fuzz@mavo"));
    check(procedural != nullptr);
    AiNodeSetStr(procedural, AtString("args"), AtString(text.c_str()));
    const std::vector<arnoldsim::Expansion> expansions = arnoldsim::render(universe, 1);
    check(expansions.size() == 1 && expansions[0].initResult == 1 && expansions[0].numNodes == 1 &&
          expansions[0].nodes.size() == 1);
    const AtNode* curves = expansions[0].nodes[0];
    check(curves != nullptr && AiNodeIs(curves, AtString("curves")) &&
          std::string(AiNodeGetName(curves)) == "fuzz@mavo/curves");
    const AtArray* points = AiNodeGetArray(curves, AtString("points"));
    const AtArray* counts = AiNodeGetArray(curves, AtString("num_points"));
    const AtArray* radius = AiNodeGetArray(curves, AtString("radius"));
    if (points != nullptr && AiArrayGetNumElements(points) > 0) {
        check(AiArrayGetType(points) == AI_TYPE_VECTOR);
        check(AiArrayGetNumKeys(points) >= 1 && AiArrayGetNumKeys(points) <= 255);
        check(counts != nullptr && AiArrayGetType(counts) == AI_TYPE_UINT && AiArrayGetNumKeys(counts) == 1);
        unsigned long long total = 0;
        const auto* n = static_cast<const std::uint32_t*>(AiArrayMapConst(counts));
        for (std::uint32_t i = 0; i < AiArrayGetNumElements(counts); ++i) total += n[i];
        AiArrayUnmapConst(counts);
        check(total == AiArrayGetNumElements(points));
        check(radius != nullptr && AiArrayGetType(radius) == AI_TYPE_FLOAT && AiArrayGetNumElements(radius) >= 1 &&
              AiArrayGetNumElements(radius) <= AiArrayGetNumElements(points));
    }
    AiUniverseDestroy(universe);
    check(arnoldsim::openArrayMaps() == mapsBefore);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool quiet = fuzzquiet::silence();
    (void)quiet;
    const std::string text(reinterpret_cast<const char*>(data), size);
    YNameValueMap map(text);
    YxMavoArchive archive;
    const bool inBounds = archive.deserialize(map, false);
    checkConsistent(archive);
    if (!inBounds) return false;
    // What was accepted writes out again and reads back just as consistently.
    archive.setMotionModeToUseSamples();
    YNameValueMap again;
    check(archive.serialize(again));
    YNameValueMap reread(again.flatString());
    YxMavoArchive second;
    second.deserialize(reread, false);
    checkConsistent(second);
    render(text);
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
