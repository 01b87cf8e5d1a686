// Edited archive strings built into a render fur and posed at their motion samples, as the
// procedural does: skinning records, intersector meshes and cuts, debris strands and local
// densities reach the groom from the string, and none of their counts or indices may make the
// render side read or write past what it holds. The seeds name a small groom of eight strands
// bound to one controller of each kind; it is copied to a fixed path on the first input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "FuzzQuiet.h"
#include "FuzzRenderPose.h"
#include "RenderFurSupport.h"
#include "YNameValueMap.h"
#include "YxMavoFur.h"
#include "FuzzSeeds.h"

namespace {

const char* const kGroomPath = "/tmp/mavo-fuzz-renderpose/groom.mv";
// The density the seeds' groom was written with.
constexpr float kSeedDensity = 20.0f;

bool setUp() {
    fuzzquiet::silence();
    return fuzzpose::stageGroom(MAVO_RENDERPOSE_GROOM, "/tmp/mavo-fuzz-renderpose", kGroomPath);
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    if (!ready) return false;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        YNameValueMap map(text);
        if (!fuzzpose::worthPosing(map, kGroomPath, "", kSeedDensity)) return false;
    }
    renderfurtest::PlainRenderFur fur;
    fur.construct(text, "");
    if (!fur.archiveInBounds()) return false;
    for (int j = 0; j < fur.numMotionSamples; ++j) fur.buildMotionPoseAtSample(j, false);
    std::vector<float> densities;
    std::vector<Yvec3<float>> gradients;
    if (fur.furOutputLocalDensitiesToken)
        fur.buildLocalDensitiesAtCurrentPose(densities, gradients, fur.fur().strands().data(), fur.fur().numStrands());
    return true;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
