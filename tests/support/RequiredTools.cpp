/*
 * Tells from the environment whether the tests must have their outside tools, and finds an
 * executable by name on PATH.
 */
#include "mavotest/RequiredTools.h"

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <sstream>

namespace mavotest {

bool toolsRequired() {
    const char* v = std::getenv("MAVO_REQUIRE_TOOLS");
    return v != nullptr && std::strcmp(v, "1") == 0;
}

std::string findOnPath(const std::string& name) {
    // A name with a slash is already a path, so it is refused and the search stays within PATH's
    // folders.
    if (name.empty() || name.find('/') != std::string::npos) return std::string();
    const char* path = std::getenv("PATH");
    std::istringstream dirs(path ? path : "");
    std::string dir;
    while (std::getline(dirs, dir, ':')) {
        if (dir.empty()) continue;  // an empty entry would mean the working folder: not a tool's place
        const std::string candidate = dir + "/" + name;
        if (access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::string();
}

}  // namespace mavotest
