#pragma once
// A folder of debris prototypes for the tests that place debris: one OBJ, a unit cube standing on the
// origin (y from 0 to 1), so that an instance's extent along its strand is easy to reason about.
#include <sys/stat.h>

#include <string>

#include "TempDir.h"

namespace mavotest {

/// Makes `folder` (when it is not there) with "cube.obj" in it and returns the folder.
inline std::string writeDebrisPrototypeFolder(const std::string& folder) {
    mkdir(folder.c_str(), 0755);
    writeFile(folder + "/cube.obj",
              "v -0.5 0 -0.5\nv 0.5 0 -0.5\nv 0.5 1 -0.5\nv -0.5 1 -0.5\n"
              "v -0.5 0 0.5\nv 0.5 0 0.5\nv 0.5 1 0.5\nv -0.5 1 0.5\n"
              "f 1 4 3 2\nf 5 6 7 8\nf 1 2 6 5\nf 4 8 7 3\nf 1 5 8 4\nf 2 3 7 6\n");
    return folder;
}

}  // namespace mavotest
