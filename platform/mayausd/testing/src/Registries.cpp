#include "mayausdsim/Registries.h"

#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>

#include "Detail.h"

namespace mayausdsim {

std::string pluginDirectory() { return MAYAUSDSIM_PLUGIN_DIR; }

void subscribeToRegistries() {
    MayaUsdInternal::subscribeToWriters();
    MayaUsdInternal::subscribeToReaders();
    MayaUsdInternal::subscribeToExportChasers();
    MayaUsdInternal::subscribeToImportChasers();
}

std::vector<std::string> writerTypes() { return MayaUsdInternal::writerTypes(); }
std::vector<std::string> readerTypes() { return MayaUsdInternal::readerTypes(); }
std::vector<std::string> exportChasers() {
    return PXR_NS::UsdMayaExportChaserRegistry::GetInstance().GetAllRegisteredChasers();
}
std::vector<std::string> importChasers() {
    return PXR_NS::UsdMayaImportChaserRegistry::GetInstance().GetAllRegisteredChasers();
}

PXR_NS::UsdMayaJobImportArgs importArgs(const PXR_NS::GfInterval& interval) {
    return MayaUsdInternal::JobArgsAccess::importArgs({}, {}, interval);
}

}  // namespace mayausdsim
