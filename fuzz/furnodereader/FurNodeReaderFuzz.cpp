// Feeds arbitrary usda text through the prim readers as maya-usd's import job runs them: every prim
// in stage order, by the reader registered for its type at the time it is read (a fur-node prim
// re-types the plain mesh it grows on into fur geometry), in a session holding the real fur node.
// Groom poses whose arrays do not fit their counts, widths, groom-file paths, fur-geometry types
// that name the reader's own type and connection lists of any value must be read or refused, never
// read past or followed without end; a fur-node prim that is read leaves a fur node under its
// transform.
#include <FuzzFurNode.h>
#include <FuzzImportArgs.h>
#include <FuzzQuiet.h>
#include <FuzzUsdStage.h>
#include <maya/MArgList.h>
#include <maya/MDagPath.h>
#include <maya/MFnDagNode.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MPxCommand.h>
#include <mayasim/Scripting.h>
#include <mayasim/Session.h>
#include <mayausdsim/Registries.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>
#include <mayaUsd/fileio/primReaderRegistry.h>

#include <pxr/usd/usd/prim.h>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "MavoUsdFurAccess.h"
#include "YMMapManager.h"
#include "YmMavoFurNode.h"
#include "utils/MavoUtils.h"
#include "schema/furNode.h"
#include "FuzzSeeds.h"

PXR_NAMESPACE_USING_DIRECTIVE

namespace {

// ymMavo's "ymMavoInfo -version", which ymMavoUsd compares with its own build before it follows an
// address: here both halves are one build.
class BuildInfo : public MPxCommand {
public:
    static void* creator() { return new BuildInfo; }
    MStatus doIt(const MArgList&) override {
        setResult(MString(MavoUsd::buildStamp()));
        return MS::kSuccess;
    }
};

mayasim::Session& session() {
    static mayasim::Session* s = [] {
        // Both plug-ins keep grooms on the heap, as they select at load.
        YMMapManager::useWhichAllocator() = 0;
        MavoUtils::UseHeapStorage();
        auto* made = new mayasim::Session();
        fuzzfur::registerFurNodeTypes();
        mayasim::registerCommand("ymMavoInfo", BuildInfo::creator);
        mayausdsim::subscribeToRegistries();
        return made;
    }();
    return *s;
}

// True when the input was taken; false when it was refused.
bool readsIn(const std::uint8_t* data, std::size_t size) {
    static const bool ready = [] {
        fuzzquiet::once();
        return true;
    }();
    (void)ready;
    mayasim::Session& s = session();
    UsdStageRefPtr stage = fuzzusd::StageFromInput(data, size, MAVO_SCHEMA_RESOURCES);
    if (!stage) return false;
    // The first byte picks the import interval: none, a closed range, or everything.
    const UsdMayaJobImportArgs& jobArgs = fuzzusd::ImportArgsFor(data[0]);
    std::vector<UsdPrim> prims;
    for (const UsdPrim& prim : stage->Traverse()) {
        prims.push_back(prim);
        if (prims.size() >= 24) break;
    }
    UsdMayaPrimReaderContext::ObjectRegistry made;
    bool readFur = false;
    std::vector<std::unique_ptr<UsdMayaPrimReaderArgs>> args;
    for (const UsdPrim& prim : prims) {
        const bool isFurNode = bool(jentra::MavoUsdFurNode(prim));
        const UsdMayaPrimReaderRegistry::ReaderFactoryFn factory =
            UsdMayaPrimReaderRegistry::FindOrFallback(prim.GetTypeName());
        if (!factory) continue;
        args.push_back(std::make_unique<UsdMayaPrimReaderArgs>(prim, jobArgs));
        const UsdMayaPrimReaderSharedPtr reader = factory(*args.back());
        if (!reader) continue;
        UsdMayaPrimReaderContext context(&made);
        if (!reader->Read(context) || !isFurNode) continue;
        const auto transform = made.find(prim.GetPath().GetString());
        if (transform == made.end()) __builtin_trap();
        MDagPath path;
        if (!MDagPath::getAPathTo(transform->second, path) || !path.extendToShape()) __builtin_trap();
        if (MFnDependencyNode(path.node()).typeId() != YmMavoFurNode::id) __builtin_trap();
        readFur = true;
    }
    s.resetScene();
    mayasim::clearMessages();
    return readFur;
}

}  // namespace

MAVO_FUZZ_READER(readsIn)
