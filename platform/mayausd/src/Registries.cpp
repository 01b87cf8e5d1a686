// The four registries. Each is filled by the registry functions keyed by its type, which USD's
// registry manager runs when the registry is first subscribed to: every look-up subscribes first,
// so functions recorded before the look-up have run by the time it answers, and functions of a
// library loaded later run as soon as that library records them.
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/usd/usd/schemaRegistry.h>

#include <map>
#include <string>
#include <vector>

#include "Detail.h"

PXR_NAMESPACE_OPEN_SCOPE

namespace {

std::map<std::string, UsdMayaPrimWriterRegistry::WriterFactoryFn>& writers() {
    static auto* m = new std::map<std::string, UsdMayaPrimWriterRegistry::WriterFactoryFn>;
    return *m;
}

std::map<TfType, UsdMayaPrimReaderRegistry::ReaderFactoryFn>& readers() {
    static auto* m = new std::map<TfType, UsdMayaPrimReaderRegistry::ReaderFactoryFn>;
    return *m;
}

std::map<std::string, UsdMayaExportChaserRegistry::FactoryFn>& exportChasers() {
    static auto* m = new std::map<std::string, UsdMayaExportChaserRegistry::FactoryFn>;
    return *m;
}

std::map<std::string, UsdMayaImportChaserRegistry::FactoryFn>& importChasers() {
    static auto* m = new std::map<std::string, UsdMayaImportChaserRegistry::FactoryFn>;
    return *m;
}

}  // namespace

// --- Prim writers ---------------------------------------------------------------------------------

void UsdMayaPrimWriterRegistry::Register(const std::string& mayaType, WriterFactoryFn fn, bool) {
    if (!fn) return;
    // A type keeps the first writer registered for it, until the library that registered it from
    // a registry function unloads.
    if (!writers().emplace(mayaType, std::move(fn)).second)
        TF_CODING_ERROR("Multiple prim writers for Maya type %s", mayaType.c_str());
    else
        TfRegistryManager::GetInstance().AddFunctionForUnload([mayaType] { writers().erase(mayaType); });
}

// --- Prim readers ---------------------------------------------------------------------------------

void UsdMayaPrimReaderRegistry::Register(const TfType& type, ReaderFactoryFn fn, bool) {
    if (!fn || !type) return;
    if (!readers().emplace(type, std::move(fn)).second)
        TF_CODING_ERROR("Multiple prim readers for type %s", type.GetTypeName().c_str());
    else
        TfRegistryManager::GetInstance().AddFunctionForUnload([type] { readers().erase(type); });
}

UsdMayaPrimReaderRegistry::ReaderFactoryFn UsdMayaPrimReaderRegistry::Find(const TfToken& usdTypeName) {
    MayaUsdInternal::subscribeToReaders();
    const TfType type = UsdSchemaRegistry::GetTypeFromSchemaTypeName(usdTypeName);
    if (!type) return nullptr;
    // The type's own reader, else the nearest ancestor's.
    std::vector<TfType> ancestors;
    type.GetAllAncestorTypes(&ancestors);
    for (const TfType& t : ancestors) {
        auto it = readers().find(t);
        if (it != readers().end()) return it->second;
    }
    return nullptr;
}

UsdMayaPrimReaderRegistry::ReaderFactoryFn UsdMayaPrimReaderRegistry::FindOrFallback(
    const TfToken& usdTypeName) {
    if (ReaderFactoryFn fn = Find(usdTypeName)) return fn;
    return MayaUsdInternal::fallbackReaderFactory();
}

// --- Export chasers -------------------------------------------------------------------------------

UsdMayaExportChaserRegistry::FactoryContext::FactoryContext(const UsdStagePtr& stage,
                                                            const DagToUsdMap& dagToUsdMap,
                                                            const UsdMayaJobExportArgs& jobArgs)
    : _stage(stage), _dagToUsdMap(dagToUsdMap), _jobArgs(jobArgs) {}

UsdStagePtr UsdMayaExportChaserRegistry::FactoryContext::GetStage() const { return _stage; }

const UsdMayaExportChaserRegistry::FactoryContext::DagToUsdMap&
UsdMayaExportChaserRegistry::FactoryContext::GetDagToUsdMap() const {
    return _dagToUsdMap;
}

const UsdMayaJobExportArgs& UsdMayaExportChaserRegistry::FactoryContext::GetJobArgs() const { return _jobArgs; }

UsdMayaExportChaserRegistry::UsdMayaExportChaserRegistry() = default;
UsdMayaExportChaserRegistry::~UsdMayaExportChaserRegistry() = default;

UsdMayaExportChaserRegistry& UsdMayaExportChaserRegistry::GetInstance() {
    static auto* registry = new UsdMayaExportChaserRegistry;
    return *registry;
}

bool UsdMayaExportChaserRegistry::RegisterFactory(const std::string& name, FactoryFn fn) {
    if (!fn) return false;
    if (!exportChasers().emplace(name, std::move(fn)).second) return false;
    TfRegistryManager::GetInstance().AddFunctionForUnload([name] { exportChasers().erase(name); });
    return true;
}

UsdMayaExportChaserRefPtr UsdMayaExportChaserRegistry::Create(const std::string& name,
                                                              const FactoryContext& context) const {
    MayaUsdInternal::subscribeToExportChasers();
    auto it = exportChasers().find(name);
    if (it == exportChasers().end()) return UsdMayaExportChaserRefPtr();
    return TfCreateRefPtr(it->second(context));
}

std::vector<std::string> UsdMayaExportChaserRegistry::GetAllRegisteredChasers() const {
    MayaUsdInternal::subscribeToExportChasers();
    std::vector<std::string> names;
    for (const auto& entry : exportChasers()) names.push_back(entry.first);
    return names;
}

// --- Import chasers -------------------------------------------------------------------------------

UsdMayaImportChaserRegistry::FactoryContext::FactoryContext(Usd_PrimFlagsPredicate&, const UsdStagePtr& stage,
                                                            const MDagPathArray& dagPaths,
                                                            const SdfPathVector& sdfPaths,
                                                            const UsdMayaJobImportArgs& jobArgs)
    : _stage(stage), _dagPaths(dagPaths), _sdfPaths(sdfPaths), _jobArgs(jobArgs) {}

UsdStagePtr UsdMayaImportChaserRegistry::FactoryContext::GetStage() const { return _stage; }
const MDagPathArray& UsdMayaImportChaserRegistry::FactoryContext::GetImportedDagPaths() const { return _dagPaths; }
const SdfPathVector& UsdMayaImportChaserRegistry::FactoryContext::GetImportedPrims() const { return _sdfPaths; }
const UsdMayaJobImportArgs& UsdMayaImportChaserRegistry::FactoryContext::GetJobArgs() const { return _jobArgs; }

UsdMayaImportChaserRegistry& UsdMayaImportChaserRegistry::GetInstance() {
    static auto* registry = new UsdMayaImportChaserRegistry;
    return *registry;
}

bool UsdMayaImportChaserRegistry::RegisterFactory(const char* name, FactoryFn fn, bool) {
    if (!fn || !name) return false;
    if (!importChasers().emplace(name, std::move(fn)).second) return false;
    const std::string key(name);
    TfRegistryManager::GetInstance().AddFunctionForUnload([key] { importChasers().erase(key); });
    return true;
}

UsdMayaImportChaserRefPtr UsdMayaImportChaserRegistry::Create(const char* name,
                                                              const FactoryContext& context) const {
    MayaUsdInternal::subscribeToImportChasers();
    auto it = name ? importChasers().find(name) : importChasers().end();
    if (it == importChasers().end()) return UsdMayaImportChaserRefPtr();
    return TfCreateRefPtr(it->second(context));
}

std::vector<std::string> UsdMayaImportChaserRegistry::GetAllRegisteredChasers() const {
    MayaUsdInternal::subscribeToImportChasers();
    std::vector<std::string> names;
    for (const auto& entry : importChasers()) names.push_back(entry.first);
    return names;
}

PXR_NAMESPACE_CLOSE_SCOPE

namespace MayaUsdInternal {

using namespace PXR_NS;

void subscribeToWriters() { TfRegistryManager::GetInstance().SubscribeTo<UsdMayaPrimWriterRegistry>(); }
void subscribeToReaders() { TfRegistryManager::GetInstance().SubscribeTo<UsdMayaPrimReaderRegistry>(); }
void subscribeToExportChasers() { TfRegistryManager::GetInstance().SubscribeTo<UsdMayaExportChaserRegistry>(); }
void subscribeToImportChasers() { TfRegistryManager::GetInstance().SubscribeTo<UsdMayaImportChaserRegistry>(); }

UsdMayaPrimWriterRegistry::WriterFactoryFn findWriter(const std::string& mayaType) {
    subscribeToWriters();
    auto it = writers().find(mayaType);
    return it == writers().end() ? nullptr : it->second;
}

std::vector<std::string> writerTypes() {
    subscribeToWriters();
    std::vector<std::string> names;
    for (const auto& entry : writers()) names.push_back(entry.first);
    return names;
}

std::vector<std::string> readerTypes() {
    subscribeToReaders();
    std::vector<std::string> names;
    for (const auto& entry : readers()) names.push_back(entry.first.GetTypeName());
    return names;
}

}  // namespace MayaUsdInternal
