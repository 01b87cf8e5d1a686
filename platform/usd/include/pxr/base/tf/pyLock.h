#ifndef PXR_BASE_TF_PY_LOCK_H
#define PXR_BASE_TF_PY_LOCK_H

#include "pxr/pxr.h"
#include "pxr/base/tf/api.h"

#include <Python.h>

PXR_NAMESPACE_OPEN_SCOPE

/// Holds the Python interpreter lock for the scope it lives in; taking it again on a thread that
/// already holds it is allowed.
class TfPyLock {
public:
    /// Takes the lock.
    TF_API TfPyLock();
    /// Gives the lock back when this object holds it.
    TF_API ~TfPyLock();
    TfPyLock(const TfPyLock &) = delete;
    TfPyLock &operator=(const TfPyLock &) = delete;

    /// Takes the lock again after Release(); a held lock is not taken twice.
    TF_API void Acquire();
    /// Gives the lock back; nothing when it is not held.
    TF_API void Release();

private:
    PyGILState_STATE _gilState;
    bool _acquired;
};

PXR_NAMESPACE_CLOSE_SCOPE

#endif
