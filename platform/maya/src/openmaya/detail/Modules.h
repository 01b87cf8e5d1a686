#pragma once
// Module description files: the folders of MAYA_MODULE_PATH are read once, at start-up, and each
// module that applies to this Maya (release, platform) adds its plug-ins and scripts folders to the
// search paths and sets the variables its description names.
#include <string>
#include <vector>

namespace MayaInternal {

struct ModuleFolders {
    std::vector<std::string> plugins;
    std::vector<std::string> scripts;
    std::vector<std::string> icons;
};

// What the module descriptions of MAYA_MODULE_PATH add; read on the first call.
const ModuleFolders& moduleFolders();

// What the descriptions in the files of `directories` add for a Maya of `release`.
ModuleFolders readModuleFolders(const std::vector<std::string>& directories, const std::string& release);

}  // namespace MayaInternal
