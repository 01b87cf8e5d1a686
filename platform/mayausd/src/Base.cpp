// The base classes' default behaviour and the small value classes.
#include <mayaUsd/fileio/chaser/exportChaser.h>
#include <mayaUsd/fileio/chaser/importChaser.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>
#include <mayaUsd/fileio/primReader.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>
#include <mayaUsd/fileio/primWriter.h>
#include <mayaUsd/fileio/writeJobContext.h>

#include <pxr/base/tf/diagnostic.h>

#include <maya/MFnDagNode.h>

#include <cctype>
#include <memory>

#include "Detail.h"

PXR_NAMESPACE_OPEN_SCOPE

UsdMayaJobExportArgs::UsdMayaJobExportArgs(std::vector<std::string> chasers,
                                           std::map<std::string, ChaserArgs> chaserArgs, std::string file_,
                                           std::vector<double> times)
    : chaserNames(std::move(chasers)),
      allChaserArgs(std::move(chaserArgs)),
      file(std::move(file_)),
      timeSamples(std::move(times)) {}

UsdMayaJobImportArgs::UsdMayaJobImportArgs(std::vector<std::string> chasers,
                                           std::map<std::string, ChaserArgs> chaserArgs, GfInterval interval)
    : chaserNames(std::move(chasers)), allChaserArgs(std::move(chaserArgs)), timeInterval(interval) {}

// --- Write job context ----------------------------------------------------------------------------

UsdMayaWriteJobContext::UsdMayaWriteJobContext(const UsdMayaJobExportArgs& args, const UsdStageRefPtr& stage)
    : _args(args), _stage(stage) {}

namespace {

// A prim name from a Maya node name: characters USD refuses in names become "_".
std::string primName(const std::string& mayaName) {
    std::string out = mayaName;
    const size_t colon = out.find_last_of(':');
    if (colon != std::string::npos) out = out.substr(colon + 1);  // namespaces are dropped
    for (char& c : out)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_')) c = '_';
    if (out.empty() || std::isdigit(static_cast<unsigned char>(out[0]))) out = "_" + out;
    return out;
}

// True when the node is the only shape under its transform, which the export merges into one prim.
bool mergesIntoParent(const MDagPath& path) {
    if (!path.node().hasFn(MFn::kShape)) return false;
    MDagPath parent = path;
    if (!parent.pop() || parent.length() == 0) return false;
    if (!parent.node().hasFn(MFn::kTransform)) return false;
    MFnDagNode fn(parent);
    unsigned int shapes = 0;
    for (unsigned int i = 0; i < fn.childCount(); ++i)
        if (fn.child(i).hasFn(MFn::kShape)) ++shapes;
    return shapes == 1;
}

}  // namespace

SdfPath UsdMayaWriteJobContext::ConvertDagToUsdPath(const MDagPath& dagPath) const {
    MDagPath path = dagPath;
    if (!path.isValid() || path.length() == 0) return SdfPath();
    if (mergesIntoParent(path)) path.pop();
    std::vector<std::string> names;
    for (MDagPath p = path; p.length() > 0; p.pop()) names.push_back(primName(MFnDagNode(p).name().asChar()));
    SdfPath out = SdfPath::AbsoluteRootPath();
    for (auto it = names.rbegin(); it != names.rend(); ++it) out = out.AppendChild(TfToken(*it));
    return out;
}

const UsdMayaJobExportArgs& UsdMayaWriteJobContext::GetArgs() const { return _args; }
const UsdStageRefPtr& UsdMayaWriteJobContext::GetUsdStage() const { return _stage; }

// --- Prim writer ----------------------------------------------------------------------------------

namespace {

MDagPath dagPathOf(const MFnDependencyNode& fn) {
    MDagPath path;
    const MObject node = fn.object();
    if (!node.hasFn(MFn::kDagNode)) return path;
    // A DAG node's function set made from its path knows that path; one made from the node alone
    // is the node's first path.
    const MFnDagNode* dag = dynamic_cast<const MFnDagNode*>(std::addressof(fn));
    if (dag) {
        dag->getPath(path);
    } else {
        MFnDagNode(node).getPath(path);
    }
    return path;
}

UsdMayaUtil::MDagPathMap<SdfPath> baseMapping(const MDagPath& path, const SdfPath& usdPath) {
    UsdMayaUtil::MDagPathMap<SdfPath> m;
    if (path.isValid() && !usdPath.IsEmpty()) m[path] = usdPath;
    return m;
}

}  // namespace

UsdMayaPrimWriter::UsdMayaPrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                                     UsdMayaWriteJobContext& jobCtx)
    : _writeJobCtx(jobCtx),
      _dagPath(dagPathOf(depNodeFn)),
      _mayaObject(depNodeFn.object()),
      _usdPath(usdPath),
      _baseDagToUsdPaths(baseMapping(_dagPath, usdPath)) {}

UsdMayaPrimWriter::~UsdMayaPrimWriter() = default;

void UsdMayaPrimWriter::Write(const UsdTimeCode&) {}
void UsdMayaPrimWriter::PostExport() {}
bool UsdMayaPrimWriter::ExportsGprims() const { return false; }
bool UsdMayaPrimWriter::ShouldPruneChildren() const { return false; }

const SdfPathVector& UsdMayaPrimWriter::GetModelPaths() const {
    static const SdfPathVector* none = new SdfPathVector;
    return *none;
}

const UsdMayaUtil::MDagPathMap<SdfPath>& UsdMayaPrimWriter::GetDagToUsdPathMapping() const {
    return _baseDagToUsdPaths;
}

const MDagPath& UsdMayaPrimWriter::GetDagPath() const { return _dagPath; }
const MObject& UsdMayaPrimWriter::GetMayaObject() const { return _mayaObject; }
const SdfPath& UsdMayaPrimWriter::GetUsdPath() const { return _usdPath; }
const UsdPrim& UsdMayaPrimWriter::GetUsdPrim() const { return _usdPrim; }
const UsdStageRefPtr& UsdMayaPrimWriter::GetUsdStage() const { return _writeJobCtx.GetUsdStage(); }
const UsdMayaJobExportArgs& UsdMayaPrimWriter::_GetExportArgs() const { return _writeJobCtx.GetArgs(); }

// --- Prim reader ----------------------------------------------------------------------------------

UsdMayaPrimReaderArgs::UsdMayaPrimReaderArgs(const UsdPrim& prim, const UsdMayaJobImportArgs& jobArgs)
    : _prim(prim), _jobArgs(jobArgs) {}

const UsdPrim& UsdMayaPrimReaderArgs::GetUsdPrim() const { return _prim; }
GfInterval UsdMayaPrimReaderArgs::GetTimeInterval() const { return _jobArgs.timeInterval; }

UsdMayaPrimReaderContext::UsdMayaPrimReaderContext(ObjectRegistry* pathNodeMap)
    : _prune(false), _pathNodeMap(pathNodeMap) {}

MObject UsdMayaPrimReaderContext::GetMayaNode(const SdfPath& path, bool findAncestors) const {
    if (!_pathNodeMap) return MObject::kNullObj;
    for (SdfPath p = path; !p.IsEmpty() && p != SdfPath::AbsoluteRootPath(); p = p.GetParentPath()) {
        auto it = _pathNodeMap->find(p.GetString());
        if (it != _pathNodeMap->end()) return it->second;
        if (!findAncestors) break;
    }
    return MObject::kNullObj;
}

void UsdMayaPrimReaderContext::RegisterNewMayaNode(const std::string& path, const MObject& mayaNode) const {
    if (_pathNodeMap) (*_pathNodeMap)[path] = mayaNode;
}

bool UsdMayaPrimReaderContext::GetPruneChildren() const { return _prune; }
void UsdMayaPrimReaderContext::SetPruneChildren(bool prune) { _prune = prune; }

UsdMayaPrimReader::UsdMayaPrimReader(const UsdMayaPrimReaderArgs& args) : _args(args) {}
bool UsdMayaPrimReader::HasPostReadSubtree() const { return false; }
void UsdMayaPrimReader::PostReadSubtree(UsdMayaPrimReaderContext&) {}
const UsdMayaPrimReaderArgs& UsdMayaPrimReader::_GetArgs() { return _args; }

// --- Chasers --------------------------------------------------------------------------------------

bool UsdMayaExportChaser::ExportDefault() { return true; }
bool UsdMayaExportChaser::ExportFrame(const UsdTimeCode&) { return true; }
bool UsdMayaExportChaser::PostExport() { return true; }

bool UsdMayaImportChaser::PostImport(Usd_PrimFlagsPredicate&, const UsdStagePtr&, const MDagPathArray&,
                                     const SdfPathVector&, const UsdMayaJobImportArgs&) {
    return true;
}
bool UsdMayaImportChaser::Redo() { return true; }
bool UsdMayaImportChaser::Undo() { return true; }

PXR_NAMESPACE_CLOSE_SCOPE
