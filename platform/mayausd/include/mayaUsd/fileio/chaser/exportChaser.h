#ifndef MAYAUSD_FILEIO_CHASER_EXPORT_CHASER_H
#define MAYAUSD_FILEIO_CHASER_EXPORT_CHASER_H

#include <mayaUsd/base/api.h>

#include <pxr/base/tf/declarePtrs.h>
#include <pxr/base/tf/refBase.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/timeCode.h>

PXR_NAMESPACE_OPEN_SCOPE

/// Base of the export chasers: code that a job's chaser list names and that runs after the
/// writers, at the default time, after each frame and at the end of the export.
class UsdMayaExportChaser : public TfRefBase {
public:
    ~UsdMayaExportChaser() override {}

    MAYAUSD_CORE_PUBLIC
    virtual bool ExportDefault();

    MAYAUSD_CORE_PUBLIC
    virtual bool ExportFrame(const UsdTimeCode& time);

    MAYAUSD_CORE_PUBLIC
    virtual bool PostExport();
};

typedef TfRefPtr<UsdMayaExportChaser> UsdMayaExportChaserRefPtr;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
