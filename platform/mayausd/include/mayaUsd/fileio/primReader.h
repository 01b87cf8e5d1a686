#ifndef MAYAUSD_FILEIO_PRIM_READER_H
#define MAYAUSD_FILEIO_PRIM_READER_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/pxr.h>

#include <memory>

PXR_NAMESPACE_OPEN_SCOPE

/// Base of the prim readers: one per imported prim, in stage order.
class UsdMayaPrimReader {
public:
    MAYAUSD_CORE_PUBLIC
    UsdMayaPrimReader(const UsdMayaPrimReaderArgs&);
    virtual ~UsdMayaPrimReader() {}

    /// Makes the Maya nodes of the prim; true on success.
    MAYAUSD_CORE_PUBLIC
    virtual bool Read(UsdMayaPrimReaderContext& context) = 0;

    MAYAUSD_CORE_PUBLIC
    virtual bool HasPostReadSubtree() const;

    /// Runs after the prims under this one were read, when HasPostReadSubtree says so.
    MAYAUSD_CORE_PUBLIC
    virtual void PostReadSubtree(UsdMayaPrimReaderContext& context);

protected:
    MAYAUSD_CORE_PUBLIC
    const UsdMayaPrimReaderArgs& _GetArgs();

private:
    const UsdMayaPrimReaderArgs _args;
};

typedef std::shared_ptr<UsdMayaPrimReader> UsdMayaPrimReaderSharedPtr;

PXR_NAMESPACE_CLOSE_SCOPE

#endif
