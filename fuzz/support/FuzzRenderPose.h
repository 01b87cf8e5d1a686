#pragma once
// For the fuzz targets that pose edited archive strings over a small groom, as the procedural
// does: the groom is copied to a fixed path (which the seeds name) on the first input, and inputs
// whose work grows with a value rather than with their size are left out.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>

#include "YNameValueMap.h"

namespace fuzzpose {

/// Makes `folder` and copies `source` to `target` inside it, written beside the path and renamed
/// onto it: runs of other trees may read it meanwhile. Nothing of the environment may end the
/// process or start a debugger.
inline bool stageGroom(const char* source, const char* folder, const std::string& target) {
    for (const char* name : {"YT_ALF_EXEC", "PLOW_TASK_ID", "MAVO_USE_DEBUGGER", "MAVO_DEBUG_OUT_NAME_VALUE_FILE",
                             "MAVO_DEBUG_EXCLUSIVE_NAME"})
        ::unsetenv(name);
    ::mkdir(folder, 0755);
    std::ifstream in(source, std::ios::binary);
    std::string temp = target + ".XXXXXX";
    const int fd = ::mkstemp(&temp[0]);
    if (fd < 0) return false;
    ::close(fd);
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out << in.rdbuf();
        if (!out) return false;
    }
    return ::chmod(temp.c_str(), 0644) == 0 && ::rename(temp.c_str(), target.c_str()) == 0;
}

/// True for an archive worth posing over the staged groom: it names that groom (and no other
/// ancestor), no update file or `updatePattern`, the groom's own density, one of a few strands
/// per unit or one the render side refuses (any other grows hundreds of strands), a density
/// radius that does not reach across the groom, and few samples.
inline bool worthPosing(YNameValueMap& map, const std::string& groomPath, const std::string& updatePattern,
                        float seedDensity) {
    const std::string groom = map.getString("furGroomFilePath", YNameValueMap::Optional, "");
    const std::string ancestor = map.getString("furAncestorGroomFilePath", YNameValueMap::Optional, "");
    const std::string update = map.getString("furUpdateFilePath", YNameValueMap::Optional, "");
    const float density = map.getFloat("furRenderDensity", YNameValueMap::Optional, 0.0f);
    const float radius = map.getFloat("furLocalDensityRadius", YNameValueMap::Optional, 0.2f);
    const int samples = map.getInt("numMotionSamples", YNameValueMap::Optional, 1);
    const bool ownDensity = std::fabs(density - seedDensity) <= 0.01f;
    // Densities the render side refuses before growing are cheap, and worth reaching: those that
    // are not finite or negative, and those whose count no fur holds.
    const bool refusedDensity = !(density >= 0.0f) || density >= 1.0e12f;
    return groom == groomPath && (ancestor.empty() || ancestor == groomPath) &&
           (update.empty() || (!updatePattern.empty() && update == updatePattern)) &&
           (ownDensity || refusedDensity || (density >= 0.0f && density <= 2.0f)) && radius <= 2.0f && samples <= 4;
}

}  // namespace fuzzpose
