#ifndef PXR_USD_SDF_DECLARE_HANDLES_H
#define PXR_USD_SDF_DECLARE_HANDLES_H

#include "pxr/pxr.h"
#include "pxr/base/tf/declarePtrs.h"

PXR_NAMESPACE_OPEN_SCOPE

/// Layers are owned through typeRefPtr and referred to through typeHandle (a weak pointer).
#define SDF_DECLARE_HANDLES(cls)                                                                  \
    TF_DECLARE_WEAK_AND_REF_PTRS(cls);                                                            \
    typedef TfWeakPtr<cls> cls##Handle;                                                           \
    typedef TfWeakPtr<const cls> cls##ConstHandle;                                                \
    typedef std::vector<cls##Handle> cls##HandleVector;                                           \
    typedef std::vector<cls##ConstHandle> cls##ConstHandleVector

PXR_NAMESPACE_CLOSE_SCOPE

#endif
