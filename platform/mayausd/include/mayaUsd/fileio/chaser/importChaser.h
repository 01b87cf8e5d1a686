#ifndef MAYAUSD_FILEIO_CHASER_IMPORT_CHASER_H
#define MAYAUSD_FILEIO_CHASER_IMPORT_CHASER_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>

#include <pxr/base/tf/declarePtrs.h>
#include <pxr/base/tf/refBase.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>
#include <pxr/usd/usd/common.h>
#include <pxr/usd/usd/primFlags.h>
#include <pxr/usd/usd/stage.h>

#include <maya/MDagPathArray.h>

PXR_NAMESPACE_OPEN_SCOPE

TF_DECLARE_REF_PTRS(UsdMayaImportChaser);

/// Base of the import chasers: code that a job's chaser list names and that runs once after
/// every prim reader.
class UsdMayaImportChaser : public TfRefBase {
public:
    ~UsdMayaImportChaser() override {}

    MAYAUSD_CORE_PUBLIC
    virtual bool PostImport(Usd_PrimFlagsPredicate& returnPredicate, const UsdStagePtr& stage,
                            const MDagPathArray& dagPaths, const SdfPathVector& sdfPaths,
                            const UsdMayaJobImportArgs& jobArgs);

    MAYAUSD_CORE_PUBLIC
    virtual bool Redo();

    MAYAUSD_CORE_PUBLIC
    virtual bool Undo();
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
