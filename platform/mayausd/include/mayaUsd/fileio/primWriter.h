#ifndef MAYAUSD_FILEIO_PRIM_WRITER_H
#define MAYAUSD_FILEIO_PRIM_WRITER_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>
#include <mayaUsd/utils/util.h>

#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/prim.h>
#include <pxr/usd/usd/stage.h>
#include <pxr/usd/usd/timeCode.h>

#include <maya/MDagPath.h>
#include <maya/MFnDependencyNode.h>
#include <maya/MObject.h>

#include <memory>

PXR_NAMESPACE_OPEN_SCOPE

class UsdMayaWriteJobContext;

/// Base of the prim writers: one per exported Maya node, made when the export job starts.
class UsdMayaPrimWriter {
public:
    /// A DAG node must come with a function set made from its DAG path.
    MAYAUSD_CORE_PUBLIC
    UsdMayaPrimWriter(const MFnDependencyNode& depNodeFn, const SdfPath& usdPath,
                      UsdMayaWriteJobContext& jobCtx);

    MAYAUSD_CORE_PUBLIC
    virtual ~UsdMayaPrimWriter();

    /// Runs at the default time, then at each exported frame ascending.
    MAYAUSD_CORE_PUBLIC
    virtual void Write(const UsdTimeCode& usdTime);

    /// Runs once for every writer after the last Write, before the stage is saved.
    MAYAUSD_CORE_PUBLIC
    virtual void PostExport();

    MAYAUSD_CORE_PUBLIC
    virtual bool ExportsGprims() const;

    MAYAUSD_CORE_PUBLIC
    virtual bool ShouldPruneChildren() const;

    MAYAUSD_CORE_PUBLIC
    virtual const SdfPathVector& GetModelPaths() const;

    /// For a DAG writer, its DAG path to its prim path; empty for a DG writer.
    MAYAUSD_CORE_PUBLIC
    virtual const UsdMayaUtil::MDagPathMap<SdfPath>& GetDagToUsdPathMapping() const;

    MAYAUSD_CORE_PUBLIC
    const MDagPath& GetDagPath() const;

    MAYAUSD_CORE_PUBLIC
    const MObject& GetMayaObject() const;

    MAYAUSD_CORE_PUBLIC
    const SdfPath& GetUsdPath() const;

    MAYAUSD_CORE_PUBLIC
    const UsdPrim& GetUsdPrim() const;

    MAYAUSD_CORE_PUBLIC
    const UsdStageRefPtr& GetUsdStage() const;

protected:
    MAYAUSD_CORE_PUBLIC
    const UsdMayaJobExportArgs& _GetExportArgs() const;

    UsdPrim _usdPrim;
    UsdMayaWriteJobContext& _writeJobCtx;

private:
    const MDagPath _dagPath;
    const MObject _mayaObject;
    const SdfPath _usdPath;
    const UsdMayaUtil::MDagPathMap<SdfPath> _baseDagToUsdPaths;
};

typedef std::shared_ptr<UsdMayaPrimWriter> UsdMayaPrimWriterSharedPtr;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
