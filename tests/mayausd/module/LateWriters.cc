// A library whose writer and chasers register from registry functions, loaded by a test after the
// registries were first subscribed to: its functions must run as it loads.
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>

PXR_NAMESPACE_USING_DIRECTIVE

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, lateWriter) {
    UsdMayaPrimWriterRegistry::Register("lateType",
                                        [](const MFnDependencyNode& fn, const SdfPath& path,
                                           UsdMayaWriteJobContext& ctx) {
                                            return std::make_shared<UsdMayaPrimWriter>(fn, path, ctx);
                                        });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaExportChaserRegistry, lateExportChaser) {
    UsdMayaExportChaserRegistry::GetInstance().RegisterFactory(
        "lateExport", [](const UsdMayaExportChaserRegistry::FactoryContext&) { return new UsdMayaExportChaser; });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaImportChaserRegistry, lateImportChaser) {
    UsdMayaImportChaserRegistry::GetInstance().RegisterFactory(
        "lateImport", [](const UsdMayaImportChaserRegistry::FactoryContext&) { return new UsdMayaImportChaser; });
}
