// Edited archive strings built into a render fur and posed at their motion samples, as the
// procedural does: skinning records, intersector meshes and cuts, debris strands and local
// densities reach the groom from the string, and none of their counts or indices may make the
// render side read or write past what it holds. The seeds name a small groom of eight strands
// bound to one controller of each kind; it is copied to a fixed path on the first input.
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "FuzzQuiet.h"
#include "RenderFurSupport.h"
#include "YNameValueMap.h"
#include "YxMavoFur.h"

namespace {

const char* const kGroomPath = "/tmp/mavo-fuzz-renderpose/groom.mv";
// The density the seeds' groom was written with.
constexpr float kSeedDensity = 20.0f;

bool setUp() {
    fuzzquiet::silence();
    // Nothing of the environment may end the process or start a debugger.
    for (const char* name : {"YT_ALF_EXEC", "PLOW_TASK_ID", "MAVO_USE_DEBUGGER", "MAVO_DEBUG_OUT_NAME_VALUE_FILE",
                             "MAVO_DEBUG_EXCLUSIVE_NAME"})
        ::unsetenv(name);
    ::mkdir("/tmp/mavo-fuzz-renderpose", 0755);
    // Written beside the path and renamed onto it: runs of other trees may read it meanwhile.
    std::ifstream in(MAVO_RENDERPOSE_GROOM, std::ios::binary);
    std::string temp = std::string(kGroomPath) + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return false;
    ::close(fd);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!out) return false;
    }
    return ::chmod(temp.c_str(), 0644) == 0 && ::rename(temp.c_str(), kGroomPath) == 0;
}

// Inputs whose work grows with a value rather than with their size are left out: a render
// density that grows strands (the seeds' groom holds far fewer than its density would give, so
// any other density above a few strands per unit grows hundreds), a density radius that reaches
// across the groom, many samples, or files other than the seeds' groom.
bool worthPosing(YNameValueMap& map) {
    const std::string groom = map.getString("furGroomFilePath", YNameValueMap::Optional, "");
    const std::string ancestor = map.getString("furAncestorGroomFilePath", YNameValueMap::Optional, "");
    const std::string update = map.getString("furUpdateFilePath", YNameValueMap::Optional, "");
    const float density = map.getFloat("furRenderDensity", YNameValueMap::Optional, 0.0f);
    const float radius = map.getFloat("furLocalDensityRadius", YNameValueMap::Optional, 0.2f);
    const int samples = map.getInt("numMotionSamples", YNameValueMap::Optional, 1);
    const bool seedDensity = std::fabs(density - kSeedDensity) <= 0.01f;
    return groom == kGroomPath && (ancestor.empty() || ancestor == kGroomPath) && update.empty() &&
           (seedDensity || (density >= 0.0f && density <= 2.0f)) && radius <= 2.0f && samples <= 4;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = setUp();
    if (!ready) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    {
        YNameValueMap map(text);
        if (!worthPosing(map)) return 0;
    }
    renderfurtest::PlainRenderFur fur;
    fur.construct(text, "");
    if (!fur.archiveInBounds()) return 0;
    for (int j = 0; j < fur.numMotionSamples; ++j) fur.buildMotionPoseAtSample(j, false);
    std::vector<float> densities;
    std::vector<Yvec3<float>> gradients;
    if (fur.furOutputLocalDensitiesToken)
        fur.buildLocalDensitiesAtCurrentPose(densities, gradients, fur.fur().strands().data(), fur.fur().numStrands());
    return 0;
}
