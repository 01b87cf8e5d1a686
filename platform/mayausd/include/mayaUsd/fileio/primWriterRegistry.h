#ifndef MAYAUSD_FILEIO_PRIM_WRITER_REGISTRY_H
#define MAYAUSD_FILEIO_PRIM_WRITER_REGISTRY_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/primWriter.h>

#include <pxr/base/tf/registryManager.h>
#include <pxr/pxr.h>
#include <pxr/usd/sdf/path.h>

#include <maya/MFnDependencyNode.h>

#include <functional>
#include <string>

PXR_NAMESPACE_OPEN_SCOPE

/// Prim-writer factories by Maya node type name. Plug-ins fill it from registry functions keyed by
/// this type, which run when an export job first subscribes to it.
struct UsdMayaPrimWriterRegistry {
    typedef std::function<UsdMayaPrimWriterSharedPtr(const MFnDependencyNode&, const SdfPath&,
                                                     UsdMayaWriteJobContext&)>
        WriterFactoryFn;

    MAYAUSD_CORE_PUBLIC
    static void Register(const std::string& mayaType, WriterFactoryFn fn, bool fromPython = false);
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
