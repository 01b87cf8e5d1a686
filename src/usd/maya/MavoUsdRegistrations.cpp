// The plug-in's table of prim writers, prim readers and chasers. Each registers from a registry
// function that USD runs when maya-usd first subscribes to that registry (at once when it
// subscribed before this library was loaded). Factories never refuse: a writer checks its node
// itself.
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>

#include <memory>

#include "MavoDebrisPrimWriter.h"
#include "MavoExportChaser.h"
#include "MavoFurNodePrimWriter.h"
#include "MavoFurPrimReaders.h"
#include "MavoImportChaser.h"
#include "MavoSkinningPrimWriters.h"
#include "TrelixBraidCurvesReader.h"
#include "TrelixExportChaser.h"
#include "TrelixPrimWriters.h"
#include "schema/BraidCurves.h"
#include "schema/LegacyBraidCurves.h"
#include "schema/furGeo.h"
#include "schema/furNode.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

template <class Writer>
UsdMayaPrimWriterRegistry::WriterFactoryFn writerFactory() {
    return [](const MFnDependencyNode& node, const SdfPath& path, UsdMayaWriteJobContext& context) {
        return std::make_shared<Writer>(node, path, context);
    };
}

}  // namespace

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, MavoFurNodePrimWriter) {
    UsdMayaPrimWriterRegistry::Register("ymMavoFurNode", writerFactory<MavoUsd::MavoFurNodePrimWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, MavoDebrisPrimWriter) {
    UsdMayaPrimWriterRegistry::Register("ymMavoDebrisNode", writerFactory<MavoUsd::MavoDebrisPrimWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, MavoGCDeformerPrimWriter) {
    UsdMayaPrimWriterRegistry::Register("ymMavoGCDeformer", writerFactory<MavoUsd::MavoGCDeformerPrimWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, MavoSkinningPrimWriter) {
    UsdMayaPrimWriterRegistry::Register("ymMavoFurSkinningNode", writerFactory<MavoUsd::MavoSkinningPrimWriter>(),
                                        false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, TrelixDebrisWriter) {
    UsdMayaPrimWriterRegistry::Register("ymBraidDebris", writerFactory<TrelixUsd::DebrisWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, TrelixDeformerWriter) {
    UsdMayaPrimWriterRegistry::Register("ymBraidDeformer", writerFactory<TrelixUsd::DeformerWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimWriterRegistry, TrelixWindMotionWriter) {
    UsdMayaPrimWriterRegistry::Register("ymBraidWindMotion", writerFactory<TrelixUsd::WindMotionWriter>(), false);
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimReaderRegistry, MavoFurGeoPrimReader) {
    UsdMayaPrimReaderRegistry::Register<jentra::MavoUsdFurGeo>(
        [](const UsdMayaPrimReaderArgs& args) { return std::make_shared<MavoUsd::MavoFurGeoPrimReader>(args); });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimReaderRegistry, MavoFurNodePrimReader) {
    UsdMayaPrimReaderRegistry::Register<jentra::MavoUsdFurNode>(
        [](const UsdMayaPrimReaderArgs& args) { return std::make_shared<MavoUsd::MavoFurNodePrimReader>(args); });
}

// The current braid-curves type and its older name are read alike.
TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimReaderRegistry, TrelixBraidCurvesReader) {
    UsdMayaPrimReaderRegistry::Register<jentra::trelix::usd::BraidCurves>(
        [](const UsdMayaPrimReaderArgs& args) { return std::make_shared<TrelixUsd::BraidCurvesReader>(args); });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaPrimReaderRegistry, TrelixLegacyBraidCurvesReader) {
    UsdMayaPrimReaderRegistry::Register<jentra::trelix::usd::LegacyBraidCurves>(
        [](const UsdMayaPrimReaderArgs& args) { return std::make_shared<TrelixUsd::BraidCurvesReader>(args); });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaExportChaserRegistry, MavoExportChaser) {
    UsdMayaExportChaserRegistry::GetInstance().RegisterFactory(
        "mavo", [](const UsdMayaExportChaserRegistry::FactoryContext& context) {
            return new MavoUsd::MavoExportChaser(context);
        });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaExportChaserRegistry, TrelixExportChaser) {
    UsdMayaExportChaserRegistry::GetInstance().RegisterFactory(
        "trelix", [](const UsdMayaExportChaserRegistry::FactoryContext& context) {
            return new TrelixUsd::ExportChaser(context);
        });
}

TF_REGISTRY_FUNCTION_WITH_TAG(UsdMayaImportChaserRegistry, MavoImportChaser) {
    UsdMayaImportChaserRegistry::GetInstance().RegisterFactory("Mavo", &MavoUsd::_ImportChaserFactory_Mavo, false);
}
