#ifndef MAYAUSD_FILEIO_WRITE_JOB_CONTEXT_H
#define MAYAUSD_FILEIO_WRITE_JOB_CONTEXT_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>

#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/stage.h>

#include <maya/MDagPath.h>

namespace MayaUsdInternal {
struct ExportJob;
}

PXR_NAMESPACE_OPEN_SCOPE

/// What the prim writers of one export job share: the stage, the job's arguments and the naming
/// of DAG nodes as prim paths.
class UsdMayaWriteJobContext {
public:
    /// The prim path the job gives a DAG node: its full path name with "|" as "/", a shape that is
    /// its transform's only shape merged into the transform's prim.
    MAYAUSD_CORE_PUBLIC
    SdfPath ConvertDagToUsdPath(const MDagPath& dagPath) const;

    MAYAUSD_CORE_PUBLIC
    const UsdMayaJobExportArgs& GetArgs() const;

    MAYAUSD_CORE_PUBLIC
    const UsdStageRefPtr& GetUsdStage() const;

private:
    friend struct MayaUsdInternal::ExportJob;
    UsdMayaWriteJobContext(const UsdMayaJobExportArgs& args, const UsdStageRefPtr& stage);
    const UsdMayaJobExportArgs& _args;
    UsdStageRefPtr _stage;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
