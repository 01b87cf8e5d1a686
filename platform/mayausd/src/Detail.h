#pragma once
// The layer's private side: registry access for the jobs, the built-in writers and readers, and
// the export and import jobs that the stand-in plug-in's commands run.
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <maya/MDagPath.h>
#include <maya/MStatus.h>

#include <map>
#include <string>
#include <vector>

namespace MayaUsdInternal {

void subscribeToWriters();
void subscribeToReaders();
void subscribeToExportChasers();
void subscribeToImportChasers();

// The writer registered for a Maya type (null when none); the registered type names.
PXR_NS::UsdMayaPrimWriterRegistry::WriterFactoryFn findWriter(const std::string& mayaType);
std::vector<std::string> writerTypes();
std::vector<std::string> readerTypes();

// maya-usd's own writers (transforms, meshes, NURBS curves), by Maya type; null for other types.
PXR_NS::UsdMayaPrimWriterRegistry::WriterFactoryFn builtinWriter(const std::string& mayaType);
// The reader of prims without a registered reader: a transform named after the prim.
PXR_NS::UsdMayaPrimReaderRegistry::ReaderFactoryFn fallbackReaderFactory();
// Registers maya-usd's own readers (meshes, transforms) once.
void registerBuiltinReaders();

struct JobArgsAccess {
    using ChaserArgMap = std::map<std::string, std::map<std::string, std::string>>;
    static PXR_NS::UsdMayaJobExportArgs exportArgs(std::vector<std::string> chasers, ChaserArgMap args,
                                                   std::string file, std::vector<double> times) {
        return PXR_NS::UsdMayaJobExportArgs(std::move(chasers), std::move(args), std::move(file),
                                            std::move(times));
    }
    static PXR_NS::UsdMayaJobImportArgs importArgs(std::vector<std::string> chasers, ChaserArgMap args,
                                                   PXR_NS::GfInterval interval) {
        return PXR_NS::UsdMayaJobImportArgs(std::move(chasers), std::move(args), interval);
    }
};

struct ExportJob {
    // With `roots`, only the DAG objects at or under one of them, and their ancestors, are exported.
    static MStatus run(const PXR_NS::UsdMayaJobExportArgs& args, const std::vector<MDagPath>* roots = nullptr);
};

struct ImportJob {
    // The file to read and the job's arguments; the top-level DAG paths made are added to created.
    static MStatus run(const std::string& file, const PXR_NS::UsdMayaJobImportArgs& args,
                       std::vector<std::string>* created);
};

}  // namespace MayaUsdInternal
