#ifndef MAYAUSD_FILEIO_PRIM_READER_ARGS_H
#define MAYAUSD_FILEIO_PRIM_READER_ARGS_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/jobs/jobArgs.h>

#include <pxr/base/gf/interval.h>
#include <pxr/pxr.h>
#include <pxr/usd/usd/prim.h>

PXR_NAMESPACE_OPEN_SCOPE

/// What a prim reader is given: its prim and the import job's arguments. It refers to both; the
/// import job keeps them alive while its readers run.
class UsdMayaPrimReaderArgs {
public:
    MAYAUSD_CORE_PUBLIC
    UsdMayaPrimReaderArgs(const UsdPrim& prim, const UsdMayaJobImportArgs& jobArgs);

    MAYAUSD_CORE_PUBLIC
    const UsdPrim& GetUsdPrim() const;

    MAYAUSD_CORE_PUBLIC
    const UsdMayaJobImportArgs& GetJobArguments() const { return _jobArgs; }

    /// The frames to import animated data over; empty for none.
    MAYAUSD_CORE_PUBLIC
    GfInterval GetTimeInterval() const;

private:
    const UsdPrim& _prim;
    const UsdMayaJobImportArgs& _jobArgs;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
