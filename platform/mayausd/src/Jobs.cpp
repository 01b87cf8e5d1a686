// The export and import jobs, in the order maya-usd documents: writers are made in DAG order (their
// prims are defined then), each writer writes at the default time and then at every frame
// ascending, each export chaser runs its default step once and its frame step after every frame,
// and all writers' then all chasers' PostExport run at the end before the stage is saved. An import
// reads prims in stage order with the reader that the registry finds or falls back to, then runs
// the import chasers once.
#include <mayaUsd/fileio/chaser/exportChaserRegistry.h>
#include <mayaUsd/fileio/chaser/importChaserRegistry.h>
#include <mayaUsd/fileio/primReaderRegistry.h>
#include <mayaUsd/fileio/primWriterRegistry.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/usd/usd/primRange.h>
#include <pxr/usd/usd/stage.h>

#include <maya/MAnimControl.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MGlobal.h>
#include <maya/MItDag.h>
#include <maya/MTime.h>

#include <set>

#include "Detail.h"

namespace MayaUsdInternal {

using namespace PXR_NS;

namespace {

void error(const std::string& text) { MGlobal::displayError(MString(text.c_str())); }

// Whether `path` is `root` or lies under it.
bool within(const std::string& path, const std::string& root) {
    return path == root || path.compare(0, root.size() + 1, root + "|") == 0;
}

}  // namespace

MStatus ExportJob::run(const UsdMayaJobExportArgs& args, const std::vector<MDagPath>* roots) {
    std::vector<std::string> rootNames;
    if (roots)
        for (const MDagPath& r : *roots) rootNames.push_back(r.fullPathName().asChar());
    if (args.file.empty()) {
        error("mayaUSDExport: no file given (-file)");
        return MStatus::kInvalidParameter;
    }
    subscribeToWriters();
    subscribeToExportChasers();
    UsdStageRefPtr stage = UsdStage::CreateNew(args.file);
    if (!stage) {
        error("mayaUSDExport: cannot create the stage " + args.file);
        return MStatus::kFailure;
    }
    UsdMayaWriteJobContext context(args, stage);

    // Writers in DAG order, parents first; a writer that prunes its children ends the walk below it.
    std::vector<UsdMayaPrimWriterSharedPtr> writers;
    UsdMayaUtil::MDagPathMap<SdfPath> dagToUsd;
    MItDag it(MItDag::kDepthFirst);
    for (; !it.isDone(); it.next()) {
        MDagPath path;
        it.getPath(path);
        if (path.length() == 0) continue;
        MFnDagNode fn(path);
        // The scene's default nodes (the startup cameras) are not exported, nor anything under them.
        if (fn.isDefaultNode()) {
            it.prune();
            continue;
        }
        if (roots) {
            const std::string name = path.fullPathName().asChar();
            bool inside = false, above = false;
            for (const std::string& r : rootNames) {
                inside = inside || within(name, r);
                above = above || within(r, name);
            }
            if (!inside && !above) {
                it.prune();
                continue;
            }
        }
        const std::string type = fn.typeName().asChar();
        UsdMayaPrimWriterRegistry::WriterFactoryFn factory = findWriter(type);
        if (!factory) factory = builtinWriter(type);
        if (!factory) continue;
        UsdMayaPrimWriterSharedPtr writer = factory(fn, context.ConvertDagToUsdPath(path), context);
        if (!writer) continue;
        for (const auto& entry : writer->GetDagToUsdPathMapping()) dagToUsd[entry.first] = entry.second;
        writers.push_back(writer);
        if (writer->ShouldPruneChildren()) it.prune();
    }

    std::vector<UsdMayaExportChaserRefPtr> chasers;
    UsdMayaExportChaserRegistry::FactoryContext chaserContext(stage, dagToUsd, args);
    for (const std::string& name : args.chaserNames) {
        UsdMayaExportChaserRefPtr chaser = UsdMayaExportChaserRegistry::GetInstance().Create(name, chaserContext);
        if (chaser) {
            chasers.push_back(chaser);
        } else {
            error("Failed to create chaser: " + name);
        }
    }

    const MTime before = MAnimControl::currentTime();
    for (const auto& w : writers) w->Write(UsdTimeCode::Default());
    for (const auto& c : chasers) c->ExportDefault();
    std::vector<double> times = args.timeSamples;
    std::sort(times.begin(), times.end());
    times.erase(std::unique(times.begin(), times.end()), times.end());
    for (double t : times) {
        MAnimControl::setCurrentTime(MTime(t, MTime::uiUnit()));
        for (const auto& w : writers) w->Write(UsdTimeCode(t));
        for (const auto& c : chasers) c->ExportFrame(UsdTimeCode(t));
    }
    for (const auto& w : writers) w->PostExport();
    for (const auto& c : chasers) c->PostExport();
    MAnimControl::setCurrentTime(before);
    stage->Save();
    return MStatus::kSuccess;
}

MStatus ImportJob::run(const std::string& file, const UsdMayaJobImportArgs& args, std::vector<std::string>* created) {
    registerBuiltinReaders();
    subscribeToReaders();
    subscribeToImportChasers();
    UsdStageRefPtr stage = file.empty() ? UsdStageRefPtr() : UsdStage::Open(file);
    if (!stage) {
        error("mayaUSDImport: cannot open the stage " + file);
        return MStatus::kFailure;
    }
    UsdMayaPrimReaderContext::ObjectRegistry made;
    MDagPathArray topDagPaths;
    SdfPathVector topPrims;
    std::set<SdfPath> pruned;
    // Readers whose post-read step runs once every prim under theirs was read.
    std::vector<std::pair<SdfPath, UsdMayaPrimReaderSharedPtr>> pending;
    std::vector<UsdPrim> prims;
    for (const UsdPrim& prim : stage->Traverse()) prims.push_back(prim);
    std::vector<std::unique_ptr<UsdMayaPrimReaderArgs>> readerArgs;
    for (const UsdPrim& prim : prims) {
        bool skip = false;
        for (SdfPath p = prim.GetPath().GetParentPath(); !p.IsEmpty(); p = p.GetParentPath())
            if (pruned.count(p)) skip = true;
        if (skip) continue;
        while (!pending.empty() && !prim.GetPath().HasPrefix(pending.back().first)) {
            UsdMayaPrimReaderContext ctx(&made);
            pending.back().second->PostReadSubtree(ctx);
            pending.pop_back();
        }
        UsdMayaPrimReaderRegistry::ReaderFactoryFn factory = UsdMayaPrimReaderRegistry::FindOrFallback(prim.GetTypeName());
        readerArgs.push_back(std::make_unique<UsdMayaPrimReaderArgs>(prim, args));
        UsdMayaPrimReaderSharedPtr reader = factory(*readerArgs.back());
        if (!reader) continue;
        UsdMayaPrimReaderContext ctx(&made);
        reader->Read(ctx);
        if (ctx.GetPruneChildren()) pruned.insert(prim.GetPath());
        if (reader->HasPostReadSubtree()) pending.emplace_back(prim.GetPath(), reader);
        if (prim.GetPath().GetParentPath() == SdfPath::AbsoluteRootPath()) {
            auto m = made.find(prim.GetPath().GetString());
            MDagPath dag;
            if (m != made.end() && MDagPath::getAPathTo(m->second, dag)) {
                topDagPaths.append(dag);
                topPrims.push_back(prim.GetPath());
                if (created) created->push_back(dag.fullPathName().asChar());
            }
        }
    }
    while (!pending.empty()) {
        UsdMayaPrimReaderContext ctx(&made);
        pending.back().second->PostReadSubtree(ctx);
        pending.pop_back();
    }

    Usd_PrimFlagsPredicate predicate;
    UsdMayaImportChaserRegistry::FactoryContext chaserContext(predicate, stage, topDagPaths, topPrims, args);
    for (const std::string& name : args.chaserNames) {
        UsdMayaImportChaserRefPtr chaser =
            UsdMayaImportChaserRegistry::GetInstance().Create(name.c_str(), chaserContext);
        if (!chaser) {
            error("Failed to create import chaser: " + name);
            continue;
        }
        chaser->PostImport(predicate, stage, topDagPaths, topPrims, args);
    }
    return MStatus::kSuccess;
}

}  // namespace MayaUsdInternal
