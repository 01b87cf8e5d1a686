#ifndef MAYAUSD_FILEIO_PRIM_READER_REGISTRY_H
#define MAYAUSD_FILEIO_PRIM_READER_REGISTRY_H

#include <mayaUsd/base/api.h>
#include <mayaUsd/fileio/primReader.h>
#include <mayaUsd/fileio/primReaderArgs.h>
#include <mayaUsd/fileio/primReaderContext.h>

#include <pxr/base/tf/diagnostic.h>
#include <pxr/base/tf/registryManager.h>
#include <pxr/base/tf/type.h>
#include <pxr/pxr.h>

#include <functional>
#include <typeinfo>

PXR_NAMESPACE_OPEN_SCOPE

/// Prim-reader factories by USD schema type. Plug-ins fill it from registry functions keyed by
/// this type, which run when an import job first subscribes to it.
struct UsdMayaPrimReaderRegistry {
    typedef std::function<UsdMayaPrimReaderSharedPtr(const UsdMayaPrimReaderArgs&)> ReaderFactoryFn;

    MAYAUSD_CORE_PUBLIC
    static void Register(const TfType& type, ReaderFactoryFn fn, bool fromPython = false);

    /// Registers fn for the schema type T, which must be known to the type system.
    template <typename T>
    static void Register(ReaderFactoryFn fn, bool fromPython = false) {
        if (TfType t = TfType::Find<T>()) {
            Register(t, fn, fromPython);
        } else {
            TF_CODING_ERROR("Cannot register unknown TfType: %s.", typeid(T).name());
        }
    }

    /// The factory of the type named usdTypeName (or of its nearest registered base); null when
    /// there is none.
    MAYAUSD_CORE_PUBLIC
    static ReaderFactoryFn Find(const TfToken& usdTypeName);

    /// As Find, but never null: prims of a type without a reader become transforms.
    MAYAUSD_CORE_PUBLIC
    static ReaderFactoryFn FindOrFallback(const TfToken& usdTypeName);
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
